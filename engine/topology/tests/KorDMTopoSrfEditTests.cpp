// Editing the surface mesh: gluing two squares and taking them apart again,
// the refusals of gluing (nothing changes), inserting and removing vertices
// on an edge, and replacing a vertex of a face.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoParams.h"
#include "KorSb.h"
#include "KorScFailure.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// TwoSquares hands these settings to the manager before it adds an object, so both squares enter
// the mesh under the same values. The arguments are positional.
KorDMParam::Topo edit_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// A flat clamped bicubic of 7 x 7 control points over [0, 1]^2 covering
// [x0, x0 + 6] x [0, 6] in the plane z = 0.
KorCgSplineSurface* edit_square(double x0) {
  // Degree 3 with 5 knot values and single inner knots gives 4 spans, hence 4 + 3 = 7 functions
  // per direction. The loops below must supply 7 x 7 points to match, so change both together.
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 5, 1);
  KorArray<Kor3dPoint> pts;
  // The inner index i runs fastest and drives x, so u follows x and v follows y. Swapping the
  // loops would exchange the two directions, and the side numbers and vertex positions the tests
  // rely on would no longer fit.
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(x0 + i, j, 0.0));
  return new KorCgSplineSurface(b, b, pts, nullptr, true);
}

// Nothing here frees the entity separately once the object has it. Whoever calls this must end the
// object with delete_object, after taking it out of a manager it was added to.
KorDMObject* edit_object(double x0) {
  KorCgEntity* entity = edit_square(x0);
  return new KorDMObject(entity, nullptr);
}

// Gives null for a null edge, an edge without an attribute and an attribute of another type, since
// dynamic_cast passes null through. The result points into the attribute, so fetch it again after
// an operation that may replace the edge.
KorDMSrfCont* edit_rec(const KorScEdge* edge) {
  auto* a = edge ? dynamic_cast<KorDMSrfContAttrib*>(edge->attribute()) : nullptr;
  return a ? &a->srf_cont() : nullptr;
}

// The vertex counterpart of edit_rec, with the same null results. The pointer allows changes: the
// replacement test appends entries through it.
KorDMSrfCorner* edit_corner(const KorScVertex* v) {
  auto* a = v ? dynamic_cast<KorDMSrfCornerAttrib*>(v->attribute()) : nullptr;
  return a ? &a->srf_corner() : nullptr;
}

// The objects of a corner's entries (boundary corners also hold empty slots).
std::vector<KorDMObject*> edit_corner_objects(const KorScVertex* v) {
  // Duplicates are kept, so an object entered twice at a corner is listed twice. That is why the
  // gluing test checks that the two objects differ besides counting them.
  std::vector<KorDMObject*> objects;
  auto* a = v ? dynamic_cast<KorDMSrfCornerAttrib*>(v->attribute()) : nullptr;
  if (a)
    for (const KorDMCornerObjData* d : a->srf_corner().objects)
      if (d && d->object) objects.push_back(d->object);
  return objects;
}

// Takes the first face of the adjuster, enough here because a square has one face. Editing may put
// a new face in place of the old one, so the tests call this again after an edit instead of
// keeping the earlier pointer.
KorScFace* edit_face_of(const KorDMObject* o) {
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjust*>(o->get_topo_adjuster());
  return adjuster && !adjuster->get_faces().is_empty() ? adjuster->get_faces()[0] : nullptr;
}

// Two squares side by side: A over x in [0, 6], B over [6, 12]. A's u-max
// edge (vertices 1 -> 2) meets B's u-min edge (vertices 3 -> 0).
struct TwoSquares {
  // The member initialisers have already created the manager and both objects when this body runs.
  // With levels of 1 the squares stay apart although their sides coincide at x = 6, so a test
  // starts with 4 + 4 = 8 vertices.
  TwoSquares() {
    topo->set_parameter(edit_settings());
    topo->connect_all(1, 1, 1, 1, nullptr);
    topo->add_object(a, false);
    topo->add_object(b, false);
  }
  // The objects leave the manager before they are deleted, and the manager goes last because
  // remove_object still needs it. An object that a test adds itself is not covered and must be
  // removed before this runs.
  ~TwoSquares() {
    topo->remove_object(a, false);
    topo->remove_object(b, false);
    a->delete_object(false);
    b->delete_object(false);
    topo->delete_object(false);
  }
  KorScMesh* mesh() const { return topo->surface_topo(); }
  // Looks up faces and edges at the time of the call, so it works on the current mesh. Note that
  // glue_edges takes the offset between the two levels, unlike the parameter order here.
  bool glue(KorDM::PosInfo pos = 2, KorDM::TanInfo tan = 2, Kor3dVector offset = Kor3dVector(), double angle = 0.0) {
    KorScFace* fa = edit_face_of(a);
    KorScFace* fb = edit_face_of(b);
    // The vertices are paired by position: A's 1 and B's 0 lie at (6, 0), A's 2 and B's 3 at (6,
    // 6). B's edge runs 3 -> 0 around its face, so its ends are passed in reverse to keep the
    // sides from being glued crosswise.
    return topo->glue_edges(fa, fa->vertex(1)->find_adj_edge(fa->vertex(2)), fa->vertex(1), fa->vertex(2), fb,
                            fb->vertex(3)->find_adj_edge(fb->vertex(0)), fb->vertex(0), fb->vertex(3), pos, offset, tan,
                            angle, 1, 1);
  }
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  KorDMObject* a = edit_object(0.0);
  KorDMObject* b = edit_object(6.0);
};

// The mesh as counts and per edge (object1, object2, levels) for "nothing changed" checks.
std::string edit_mesh_state(const KorScMesh* mesh) {
  std::string s = std::to_string(mesh->n_vertices()) + "/" + std::to_string(mesh->n_edges()) + "/" +
                  std::to_string(mesh->n_faces());
  // An edge with a record adds its two side numbers and its position and tangent levels: the glued
  // edge reads " 2:4:22". The text follows the iteration order, so equal strings also mean that
  // the edges are still visited in the same sequence.
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorDMSrfCont* r = edit_rec(it.current_item());
    if (!r) {
      s += " -";
      continue;
    }
    s += ' ';
    s += std::to_string(r->srf_edge_info1) + ":" + std::to_string(r->srf_edge_info2) + ":" +
         std::to_string(r->cont_info.pos_info) + std::to_string(r->cont_info.tan_info);
  }
  return s;
}

}  // namespace

// ---- gluing and taking apart ------------------------------------------------------------------

TEST(KorDMTopoSrfEditGlue, TwoSquaresShareOneEdgeWithTheRequestedLevelsAndBothCornersHoldBothObjects) {
  KorAssertionRecorder recorder;
  TwoSquares s;
  ASSERT_EQ(s.mesh()->n_vertices(), 8u);
  ASSERT_TRUE(s.glue(2, 2));
  // Two pairs of corners merge, 8 - 2 = 6, and two edges become one, 8 - 1 = 7.
  EXPECT_EQ(s.mesh()->n_vertices(), 6u);
  EXPECT_EQ(s.mesh()->n_edges(), 7u);
  EXPECT_EQ(s.mesh()->n_faces(), 2u);
  EXPECT_TRUE(s.mesh()->check().ok());
  KorScFace* fa = edit_face_of(s.a);
  KorScFace* fb = edit_face_of(s.b);
  ASSERT_NE(fb, nullptr);
  KorScEdge* shared = fa->vertex(1)->find_adj_edge(fa->vertex(2));
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->is_inner());
  EXPECT_TRUE(fb->contains(fa->vertex(1)) && fb->contains(fa->vertex(2)));
  const KorDMSrfCont* r = edit_rec(shared);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->object1, s.a);
  EXPECT_EQ(r->object2, s.b);
  // Sides are numbered from 1 in face order: A's edge 1 -> 2 has index 1 and number 2, B's edge 3
  // -> 0 has index 3 and number 4.
  EXPECT_EQ(r->srf_edge_info1, 2);
  EXPECT_EQ(r->srf_edge_info2, 4);
  EXPECT_EQ(r->cont_info.pos_info, 2);
  EXPECT_EQ(r->cont_info.tan_info, 2);
  EXPECT_EQ(r->cont_info.cur_info, 1);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(r->cont_info.fixed1[k] || r->cont_info.fixed2[k]);
  // The samples pair points of both sides: measured on the surfaces themselves.
  ASSERT_GE(r->data.samples.size(), 2u);
  const auto* sa = dynamic_cast<const KorCgSurface*>(s.a->get_working_entity());
  const auto* sb = dynamic_cast<const KorCgSurface*>(s.b->get_working_entity());
  for (const KorDMSrfContSingleData* d : r->data.samples) {
    ASSERT_TRUE(d->par1 && d->par2);
    EXPECT_LT(sa->position(d->par1->get_uv()).distance(sb->position(d->par2->get_uv())), 1e-9);
  }
  for (int k = 1; k <= 2; ++k) {
    const std::vector<KorDMObject*> objects = edit_corner_objects(fa->vertex(static_cast<std::size_t>(k)));
    ASSERT_EQ(objects.size(), 2u) << k;
    EXPECT_NE(objects[0], objects[1]);
  }
  // The other six edges stay one-sided with their own objects.
  int one_sided = 0;
  // Two faces with four edges give 8 visits. The shared edge is met once from each face and
  // skipped both times, which leaves 6.
  for (KorScFace* f : {fa, fb})
    for (std::size_t i = 0; i < 4; ++i) {
      const KorDMSrfCont* x = edit_rec(f->edge(i));
      ASSERT_NE(x, nullptr);
      if (f->edge(i) == shared) continue;
      EXPECT_EQ(x->object1, f == fa ? s.a : s.b);
      EXPECT_EQ(x->object2, nullptr);
      ++one_sided;
    }
  EXPECT_EQ(one_sided, 6);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMTopoSrfEditGlue, AFreedSharedEdgeIsTakenApartBackToFourVerticesEach) {
  KorAssertionRecorder recorder;
  TwoSquares s;
  ASSERT_TRUE(s.glue(2, 2));
  KorScFace* fa = edit_face_of(s.a);
  KorScEdge* shared = fa->vertex(1)->find_adj_edge(fa->vertex(2));
  // A live connection is left intact.
  s.topo->disconnect_edge(shared);
  EXPECT_EQ(s.mesh()->n_vertices(), 6u);
  // Resetting the levels is what frees the edge: the same disconnect_edge call that had no effect
  // above now splits it. Do not use the shared pointer after that; the loop below reads the edges
  // from the faces again.
  edit_rec(shared)->cont_info.reset();
  s.topo->disconnect_edge(shared);
  EXPECT_EQ(s.mesh()->n_vertices(), 8u);
  EXPECT_EQ(s.mesh()->n_edges(), 8u);
  EXPECT_TRUE(s.mesh()->check().ok());
  for (KorDMObject* o : {s.a, s.b}) {
    KorScFace* f = edit_face_of(o);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->n_vertices(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(f->edge(i)->is_boundary());
      const KorDMSrfCont* r = edit_rec(f->edge(i));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->object1, o);
      EXPECT_EQ(r->object2, nullptr);
      EXPECT_EQ(r->srf_edge_info1, static_cast<int>(i + 1));
      EXPECT_EQ(edit_corner_objects(f->vertex(i)), std::vector<KorDMObject*>{o});
    }
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMTopoSrfEditGlue, RefusedGluesChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    // Selects the branch of the switch below; 7 is handled by default.
    int kind;
    int line;  // 0: refused without report
  };
  const Case cases[] = {
      {"non-finite offset", 0, 4801},         {"non-finite angle", 1, 4801},
      {"pinch: two sides of one face", 2, 0}, {"edge not of the face", 3, 4804},
      {"vertices not the edge's", 4, 4803},   {"third face onto a shared edge", 5, 4802},
      {"replacement refused", 6, 5022},       {"same edge twice", 7, 4802},
  };
  for (const Case& c : cases) {
    // A fresh pair for each case, so a refusal that did leave a trace could not affect the next
    // one.
    TwoSquares s;
    KorDMObject* third = nullptr;
    if (c.kind == 5) {
      ASSERT_TRUE(s.glue());
      // Covers x in [-6, 0]. It must be in the mesh before the snapshot is taken, or adding it
      // would itself count as a change.
      third = edit_object(-6.0);
      s.topo->add_object(third, false);
    }
    // The snapshot and the recorder both come after the setup, so they see the refused call and
    // not the successful glue of the third-face case.
    const std::string before = edit_mesh_state(s.mesh());
    KorAssertionRecorder recorder;
    KorScFace* fa = edit_face_of(s.a);
    KorScFace* fb = edit_face_of(s.b);
    KorScEdge* ea = fa->vertex(1)->find_adj_edge(fa->vertex(2));
    KorScEdge* eb = fb->vertex(3)->find_adj_edge(fb->vertex(0));
    // Starts as true so that the check for false can pass only if the call really returned a
    // refusal.
    bool glued = true;
    switch (c.kind) {
      case 0:
        glued = s.glue(2, 2, Kor3dVector(nan, 0, 0));
        break;
      case 1:
        glued = s.glue(2, 2, Kor3dVector(), nan);
        break;
      // A's sides y = 0 and y = 6, with the ends matched as 0 to 3 and 1 to 2, so the request
      // itself is consistent and what is refused is joining a face to itself.
      case 2:
        glued = s.topo->glue_edges(fa, fa->vertex(0)->find_adj_edge(fa->vertex(1)), fa->vertex(0), fa->vertex(1), fa,
                                   fa->vertex(2)->find_adj_edge(fa->vertex(3)), fa->vertex(3), fa->vertex(2), 2,
                                   Kor3dVector(), 1, 0.0, 1, 1);
        break;
      // The edge ea belongs to A, but B's face is passed along with it.
      case 3:
        glued = s.topo->glue_edges(fb, ea, fa->vertex(1), fa->vertex(2), fb, eb, fb->vertex(0), fb->vertex(3), 2,
                                   Kor3dVector(), 1, 0.0, 1, 1);
        break;
      // The edge ea joins vertices 1 and 2, while 2 and 3 are named as its ends.
      case 4:
        glued = s.topo->glue_edges(fa, ea, fa->vertex(2), fa->vertex(3), fb, eb, fb->vertex(0), fb->vertex(3), 2,
                                   Kor3dVector(), 1, 0.0, 1, 1);
        break;
      case 5: {
        // The third square's u-max edge onto the edge A and B already share.
        KorScFace* fc = edit_face_of(third);
        glued =
            s.topo->glue_edges(fa, ea, fa->vertex(1), fa->vertex(2), fc, fc->vertex(1)->find_adj_edge(fc->vertex(2)),
                               fc->vertex(1), fc->vertex(2), 2, Kor3dVector(), 1, 0.0, 1, 1);
        break;
      }
      // The arguments are valid, so this one gets as far as creating a face, where the armed
      // failure strikes. The reset keeps a leftover failure from reaching later work.
      case 6:
        kor_sc_fail_next(KorScFailPoint::CreateFace, 1);
        glued = s.glue();
        kor_sc_fail_reset();
        break;
      default:
        glued = s.topo->glue_edges(fa, ea, fa->vertex(1), fa->vertex(2), fa, ea, fa->vertex(1), fa->vertex(2), 2,
                                   Kor3dVector(), 1, 0.0, 1, 1);
        break;
    }
    EXPECT_FALSE(glued) << c.name;
    if (c.line) {
      EXPECT_TRUE(recorder.contains("kordmtoposrf", c.line)) << c.name;
    }
    EXPECT_EQ(edit_mesh_state(s.mesh()), before) << c.name;
    // Comparing pointers is stricter than comparing the mesh text: a face rebuilt with equal
    // contents would fail here.
    EXPECT_EQ(edit_face_of(s.a), fa) << c.name;
    EXPECT_EQ(edit_face_of(s.b), fb) << c.name;
    EXPECT_TRUE(s.mesh()->check().ok()) << c.name;
    // The destructor of TwoSquares knows only A and B, so the third object has to leave the
    // manager while that still exists.
    if (third) {
      s.topo->remove_object(third, false);
      third->delete_object(false);
    }
  }
}

// ---- inserting, removing and replacing vertices ------------------------------------------------

TEST(KorDMTopoSrfEditVertices, TwoInsertedVerticesSplitTheEdgeIntoThreePiecesAndRemovalJoinsThemAgain) {
  KorAssertionRecorder recorder;
  TwoSquares s;
  KorScFace* face = edit_face_of(s.a);
  KorScVertex* v0 = face->vertex(0);
  KorScVertex* v1 = face->vertex(1);
  KorScEdge* edge = v0->find_adj_edge(v1);
  KorArray<KorScVertex*> fresh;
  // The vertices are created in the direction v0 -> v1, the order in which the face is expected to
  // list them. They start at a default point, and initialize_outer_vertex ties each one to A at
  // its parameter on the side v = 0.
  for (double u : {1.0 / 3.0, 2.0 / 3.0}) {
    fresh.append(s.mesh()->create_vertex(Kor3dPoint()));
    s.topo->initialize_outer_vertex(fresh.last(), s.a, KorUVPar(u, 0.0));
  }
  // A refused replacement leaves the face as it was.
  kor_sc_fail_next(KorScFailPoint::CreateFace, 1);
  EXPECT_FALSE(s.topo->insert_vertices(s.a, face, edge, fresh));
  kor_sc_fail_reset();
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 6343));
  EXPECT_EQ(face, edit_face_of(s.a));
  EXPECT_EQ(face->n_vertices(), 4u);
  // Dropping the expected report lets the later check for an empty recorder speak for the
  // successful insertion alone. The same two vertices are used again, so the refusal must have
  // left them usable.
  recorder.clear();

  ASSERT_TRUE(s.topo->insert_vertices(s.a, face, edge, fresh));
  EXPECT_EQ(face, edit_face_of(s.a));
  ASSERT_EQ(face->n_vertices(), 6u);
  EXPECT_EQ(face->vertex(0), v0);
  EXPECT_EQ(face->vertex(1), fresh[0]);
  EXPECT_EQ(face->vertex(2), fresh[1]);
  EXPECT_EQ(face->vertex(3), v1);
  const auto* surface = dynamic_cast<const KorCgSurface*>(s.a->get_working_entity());
  for (std::size_t i = 0; i < 3; ++i) {
    const KorDMSrfCont* r = edit_rec(face->edge(i));
    ASSERT_NE(r, nullptr) << i;
    EXPECT_EQ(r->object1, s.a);
    EXPECT_EQ(r->srf_edge_info1, 1);
    EXPECT_EQ(r->cont_info.pos_info, 1);
    // Each piece's samples lie on its third of the edge.
    ASSERT_GE(r->data.samples.size(), 2u);
    for (const KorDMSrfContSingleData* d : r->data.samples) {
      const KorUVPar uv = d->par1->get_uv();
      EXPECT_NEAR(uv.v(), 0.0, 1e-12);
      EXPECT_GE(uv.u(), i / 3.0 - 1e-9);
      EXPECT_LE(uv.u(), (i + 1) / 3.0 + 1e-9);
      EXPECT_NEAR(surface->position(uv).y(), 0.0, 1e-9);
    }
  }
  // Two more edges come before the untouched sides, so index i now holds side i - 1: indices 3, 4
  // and 5 carry the numbers 2, 3 and 4.
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(edit_rec(face->edge(i))->srf_edge_info1, static_cast<int>(i - 1));
  EXPECT_TRUE(recorder.empty());

  // Taking the first inserted vertex out again: the new edge spans [0, 2/3].
  EXPECT_FALSE(s.topo->remove_vertex(face, s.mesh()->first_vertex() == fresh[0] ? v1 : nullptr, 1, nullptr));
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 6528));
  recorder.clear();
  KorScVertex* gone = fresh[0];
  // Takes the vertex out of the face but not out of the mesh; the mesh's own remove_vertex below
  // does that, once the face no longer uses it.
  ASSERT_TRUE(s.topo->remove_vertex(face, gone, 1, nullptr));
  face = edit_face_of(s.a);
  ASSERT_EQ(face->n_vertices(), 5u);
  EXPECT_TRUE(s.mesh()->remove_vertex(gone));
  const KorDMSrfCont* joined = edit_rec(v0->find_adj_edge(fresh[1]));
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->srf_edge_info1, 1);
  // The last sample sits at the far end of the joined edge, so 2/3 shows that the piece was
  // sampled anew and did not keep the old end at 1/3.
  EXPECT_NEAR(joined->data.samples.last()->par1->get_uv().u(), 2.0 / 3.0, 1e-9);
  EXPECT_TRUE(s.mesh()->check().ok());
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMTopoSrfEditVertices, ReplacingAVertexOntoAnotherObjectsEdgeSharesThatEdge) {
  TwoSquares s;
  KorScFace* fa = edit_face_of(s.a);
  KorScFace* fb = edit_face_of(s.b);
  // B's corner entries move first (as gluing does), then B's face takes
  // A's vertices 1 and 2 in place of its own 0 and 3: the edge between them
  // becomes shared with B as its second side.
  KorScVertex* b0 = fb->vertex(0);
  KorScVertex* b3 = fb->vertex(3);
  KorScVertex* a1 = fa->vertex(1);
  KorScVertex* a2 = fa->vertex(2);
  // The pairs match by position, b0 with a1 at (6, 0) and b3 with a2 at (6, 6). Boundary corners
  // hold empty slots, which are skipped.
  for (auto [from, to] : {std::pair{b0, a1}, std::pair{b3, a2}})
    for (KorDMCornerObjData*& d : edit_corner(from)->objects)
      if (d) edit_corner(to)->append(d);
  s.topo->replace_vertex(fb, b0, a1);
  // The face is fetched again after each replacement, because the next call needs the one
  // currently in the mesh.
  fb = edit_face_of(s.b);
  EXPECT_TRUE(fb->contains(a1));
  s.topo->replace_vertex(fb, b3, a2);
  fb = edit_face_of(s.b);
  const KorDMSrfCont* r = edit_rec(a1->find_adj_edge(a2));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->object1, s.a);
  EXPECT_EQ(r->object2, s.b);
  EXPECT_EQ(r->srf_edge_info2, 4);
  // Two more of B's edges have changed an end, 0 -> 1 and 2 -> 3, so they too must still carry a
  // record.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(edit_rec(fb->edge(i)), nullptr);
  // The glued-away vertices have no edges left.
  EXPECT_EQ(b0->n_adj_edges(), 0u);
  EXPECT_EQ(b3->n_adj_edges(), 0u);
}
