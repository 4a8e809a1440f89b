// Faces as modelled objects: one half-edge object per directed edge in
// face-info order, edge curves trimmed to their edges (an overhanging Bezier
// curve becomes a spline cut to its range), loops connected edge to edge in
// the face's own topology, and deletion through a half-edge object.
#include <gtest/gtest.h>

#include <memory>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorDMControl.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"

namespace {

KorDMObject* face_object(KorBrFace* face, KorCMCache* cache = nullptr) {
  // The constructor sets the pointer variable it is given to null, so it is handed a local of the
  // base type. A KorBrFace* variable could not be bound to that parameter.
  KorCgEntity* entity = face;
  return new KorDMObject(entity, cache);
}

// The unit square whose first edge carries a degree-2 Bezier curve running
// from u = -0.5 to u = 1.5 along v = 0, used over [0.25, 0.75] (u from 0 to 1).
KorBrFace* square_with_overhanging_bezier(KorBrBezSurfaceCurve*& reference) {
  KorBrFace* face = KorBrTest_make_planar_square();
  KorBrDirEdge* first = face->boundary(0)->loop1()->diredge(0);
  // Evenly spaced control points make u linear in the parameter, u(t) = -0.5 + 2t. So t = 0.25
  // gives u = 0 and t = 0.75 gives u = 1, the two corners of the edge.
  const KorArray<KorUVPar> uv{KorUVPar(-0.5, 0.0), KorUVPar(0.5, 0.0), KorUVPar(1.5, 0.0)};
  auto* bezier = new KorBrBezSurfaceCurve(face->geometry(), uv);
  // The clone is taken before the curve goes into the edge, because making the modelled object
  // later replaces the edge's curve. The caller owns the clone and compares against it.
  reference = bezier->clone();
  EXPECT_TRUE(KorBr_replace_geometry(first, bezier, KorInterval(0.25, 0.75), true).ok());
  return face;
}

}  // namespace

TEST(KorDMObjectFace, OneHalfEdgeObjectPerDirectedEdgeInFaceInfoOrder) {
  KorAssertionRecorder recorder;
  // The plain square has four directed edges; the one with a hole has five, four outer ones and a
  // single edge around the hole.
  for (KorBrFace* brep : {KorBrTest_make_planar_square(), KorBrTest_make_square_with_hole(0.25)}) {
    KorArray<KorBrDirEdge*> diredges;
    brep->get_diredges(diredges);
    // The curve pointers are noted before the modelled object exists. Comparing them afterwards
    // shows that the very same curves are in use, and not equal copies.
    KorArray<KorBrSurfaceCurve*> curves;
    for (KorBrDirEdge* d : diredges) curves.append(d->geometry());
    KorDMObject* face = face_object(brep);
    const KorArray<KorDMObject*>& half_edges = face->get_half_edges();
    // A failed size check ends the test here, so the index loop below cannot run past the end of
    // either array.
    ASSERT_EQ(half_edges.size(), diredges.size());
    for (size_t i = 0; i < half_edges.size(); ++i) {
      EXPECT_TRUE(half_edges[i]->is_half_edge());
      EXPECT_EQ(half_edges[i]->get_related_dir_edge(), diredges[i]);
      // Curves already inside their edges are kept as they are.
      EXPECT_EQ(half_edges[i]->get_working_entity(), curves[i]);
      EXPECT_EQ(half_edges[i]->get_mother_face(), face);
    }
    KorDMTopo* topo = face->get_face_topo();
    ASSERT_NE(topo, nullptr);
    EXPECT_EQ(topo->get_marker_colour(), 24);
    EXPECT_EQ(topo->n_objects(), static_cast<int>(diredges.size()));
    // The face is in no set, so this call destroys it at once, together with its half-edge
    // objects.
    face->delete_object(false);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMObjectFace, LoopJointsAreConnectedAtPositionLevelTwo) {
  KorAssertionRecorder recorder;
  KorDMObject* face = face_object(KorBrTest_make_square_with_hole(0.25));
  const KorDMTopo* topo = face->get_face_topo();
  // Four joints of the outer loop, one of the single-edge hole with itself.
  const KorArray<BasicsTopoJoint> joints = basics_topo_joints(*topo);
  ASSERT_EQ(joints.size(), 5u);
  // Counted separately, because the loop alone would also pass if no joint took the self-joint
  // branch.
  int self_joints = 0;
  for (std::size_t i = 0; i < joints.size(); ++i) {
    const BasicsTopoJoint& c = joints[i];
    EXPECT_EQ(c.cont.pos_info, 2) << i;
    // Corners of the square: tangents meet at right angles; the circle is smooth.
    if (c.object1 == c.object2) {
      ++self_joints;
      // The hole's one edge closes on itself, so its joint must pair the two different ends of the
      // same object.
      EXPECT_NE(c.end1, c.end2);
      EXPECT_EQ(c.cont.tan_info, 2);
    } else {
      EXPECT_EQ(c.cont.tan_info, 1) << i;
    }
  }
  EXPECT_EQ(self_joints, 1);
  EXPECT_TRUE(recorder.empty());
  face->delete_object(false);
}

TEST(KorDMObjectFace, OverhangingBezierEdgeCurveEndsAsASplineCutToItsRange) {
  KorAssertionRecorder recorder;
  KorBrBezSurfaceCurve* reference_raw = nullptr;
  KorBrFace* brep = square_with_overhanging_bezier(reference_raw);
  // Takes over the clone, so that it is freed even when an assertion ends the test early.
  std::unique_ptr<KorBrBezSurfaceCurve> reference(reference_raw);
  // Making the modelled object is the step that cuts the curve; nothing after it changes the
  // geometry.
  KorDMObject* face = face_object(brep);
  const auto* curve = KorBrSurfaceCurve::cast(face->get_half_edges()[0]->get_working_entity());
  ASSERT_NE(curve, nullptr);
  // The cast gives null for a curve of another class, so a non-null result shows that the Bezier
  // curve was turned into a spline.
  EXPECT_NE(KorBrSplSurfaceCurve::cast(curve), nullptr);
  EXPECT_NEAR(curve->start_param(), 0.25, 1e-12);
  EXPECT_NEAR(curve->end_param(), 0.75, 1e-12);
  // The cut must keep the parameter of the Bezier curve and not rescale it to start at 0. Both
  // curves are therefore evaluated at the same t, including the two ends; at t = 0.4, for
  // instance, u must be -0.5 + 0.8 = 0.3.
  for (double t : {0.25, 0.4, 0.6, 0.75}) {
    EXPECT_LT(curve->position(t).distance(reference->position(t)), 1e-12) << t;
    EXPECT_NEAR(curve->uv(t).u(), -0.5 + 2.0 * t, 1e-12);
  }
  // The object and the directed edge must share one curve. If only the object took the spline, the
  // face would still carry the overhanging Bezier curve.
  EXPECT_EQ(face->get_half_edges()[0]->get_working_entity(),
            static_cast<const KorBrDirEdge*>(face->get_half_edges()[0]->get_related_dir_edge())->geometry());
  EXPECT_TRUE(recorder.empty());
  face->delete_object(false);
}

TEST(KorDMObjectFace, BezierEdgeCurveInsideItsRangeStaysBezier) {
  KorBrFace* brep = KorBrTest_make_planar_square();
  KorBrDirEdge* first = brep->boundary(0)->loop1()->diredge(0);
  // Here u runs from 0 to 1 over the parameter range 0 to 1, and the edge uses that whole range.
  // Nothing hangs over, so there is no reason to convert the curve.
  const KorArray<KorUVPar> uv{KorUVPar(0.0, 0.0), KorUVPar(0.5, 0.0), KorUVPar(1.0, 0.0)};
  ASSERT_TRUE(
      KorBr_replace_geometry(first, new KorBrBezSurfaceCurve(brep->geometry(), uv), KorInterval(0.0, 1.0), true).ok());
  KorDMObject* face = face_object(brep);
  EXPECT_NE(KorBrBezSurfaceCurve::cast(face->get_half_edges()[0]->get_working_entity()), nullptr);
  face->delete_object(false);
}

TEST(KorDMObjectFace, DeletingAHalfEdgeDeletesItsFaceOnceNoSetHoldsIt) {
  // Taken as a baseline, because the count covers the whole program and may include objects that
  // this test did not make.
  const int registered = KorDMObject::n_registered();
  KorDMControl control;
  KorDMObjectSet set(&control, 1, 1);
  KorDMObject* face = face_object(KorBrTest_make_planar_square());
  // Five new objects: the face itself and one for each of its four edges.
  EXPECT_EQ(KorDMObject::n_registered(), registered + 5);
  ASSERT_TRUE(set.add_object(face, true, false));
  // Deletion through a half-edge is passed on to the face and follows the face's rule, so the
  // half-edge must not vanish alone while the face is still a member.
  face->get_half_edges()[1]->delete_object(false);  // the face is still in a set
  EXPECT_EQ(KorDMObject::n_registered(), registered + 5);
  // Leaving the only set destroys the face and its four half-edge objects, so neither the face
  // pointer nor its half-edges may be used after this.
  ASSERT_TRUE(set.remove_object(face, true, false));
  EXPECT_EQ(KorDMObject::n_registered(), registered);
}

TEST(KorDMObjectFace, HalfEdgeAnswersItsFacesObjectType) {
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet set(&control, 1, 1);
  // The modifier is attached while the set is still empty, so the face receives its object type
  // when it is added below.
  ASSERT_TRUE(set.attach_to_modifier(&modifier, 1));
  KorDMObject* face = face_object(KorBrTest_make_planar_square());
  ASSERT_TRUE(set.add_object(face, true, false));
  // Only the face was added to the set. The half-edge gets the answer 1 through its mother face
  // and not through a membership of its own.
  EXPECT_EQ(face->get_half_edges()[3]->get_object_type(&modifier), 1);
  // The modifier gave the face its topology record.
  EXPECT_TRUE(face->get_face_topo()->has_parameter());
}

TEST(KorDMObjectFace, PropertyAndModeReachEveryHalfEdge) {
  KorAssertionRecorder recorder;
  KorDMObject* face = face_object(KorBrTest_make_planar_square());
  KorDMProperty* property = new KorDMPropertySymmetric(Kor3dPoint(), Kor3dVector(0, 1, 0));
  face->set_property(property);
  face->set_modeling_mode(2);
  for (KorDMObject* half_edge : face->get_half_edges()) {
    ASSERT_NE(half_edge->get_property(), nullptr);
    // Each half-edge must hold its own property object and not share the face's pointer; the type
    // check below shows that it is still of the same kind.
    EXPECT_NE(half_edge->get_property(), face->get_property());
    EXPECT_EQ(half_edge->get_property()->get_type(), 3);
    EXPECT_EQ(half_edge->get_modeling_mode(), 2);
  }
  EXPECT_TRUE(recorder.empty());
  face->delete_object(false);
}

TEST(KorDMObjectFace, FaceUnderCacheIsFreedWithTheCache) {
  const int registered = KorDMObject::n_registered();
  {
    KorCMCache cache;
    KorDMControl control;
    // Made on the heap so that it can be deleted inside the block, before the control and the
    // cache end.
    auto* set = new KorDMObjectSet(&control, 1, 1);
    KorDMObject* face = face_object(KorBrTest_make_square_with_hole(0.2), &cache);
    ASSERT_TRUE(cache.open_step(1));
    ASSERT_TRUE(set->add_object(face, true, false));
    ASSERT_TRUE(cache.close_step());
    ASSERT_TRUE(cache.open_step(2));
    // With the cache in use, leaving the last set makes the face invalid but does not free it.
    // That is why the pointer can still be read below and the removal undone.
    ASSERT_TRUE(set->remove_object(face, true, false));
    ASSERT_TRUE(cache.close_step());
    EXPECT_FALSE(face->is_valid());
    // The argument names the step to return to, not a number of steps. Code 1 is the state after
    // the addition and before the removal.
    ASSERT_TRUE(cache.undo_redo(1));
    EXPECT_TRUE(face->is_valid());
    EXPECT_EQ(face->get_half_edges().size(), 5u);
    delete set;
  }
  // All six objects, the face and its five half-edges, must be gone although the test never
  // deletes the face itself.
  EXPECT_EQ(KorDMObject::n_registered(), registered);
}
