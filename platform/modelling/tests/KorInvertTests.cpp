// Tests of the invert operator: every code on a bicubic face against the
// reparametrised input (sampled), orientation relative to a reference on the
// cube and on wires, one shell, the gap limit and refused construction; the
// orientation flags without copies on the faces of the unit cube (sewn, and
// as loose faces with mixed orientations) by the outward normal test: after
// the reversals every face's normal points the way the reference face's
// does, relative to the cube's centre.
#include "KorInvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrUtils.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"

namespace {

// Holds the objects make_result hands out and deletes them at scope end. The tests leave through
// ASSERT macros, which return at once, so a delete at the end of a test body would be skipped on
// failure.
struct InvertResults {
  KorArray<KorObject*> items;
  ~InvertResults() {
    for (KorObject* o : items) delete o;
  }
  KorBrContainer* at(std::size_t i) const { return KorBrContainer::cast(items[i]); }
};

// The shell cast is tried first and the face cast is the fallback, so the result may hold its face
// inside a shell or directly. The container must have a member 0.
KorBrFace* invert_first_face(const KorBrContainer* container) {
  KorCgEntity* member = container->member(0);
  if (KorBrShell* shell = KorBrShell::cast(member)) return shell->face(0);
  return KorBrFace::cast(member);
}

// Uses EXPECT because googletest's ASSERT macros return without a value and cannot stand in a
// function that returns one.
Kor3dVector invert_face_normal(const KorBrFace* face, const KorUVPar& uv) {
  Kor3dVector n;
  EXPECT_TRUE(face->oriented_normal(uv, n));
  return n;
}

// ru and rv reverse a parameter and ex exchanges the two; each of these alone turns Su x Sv round.
// The normal field is about the oriented normal instead: code 2 reverses u and still expects +1,
// so the face's orientation has to change along with its surface, while code 10 has the same map
// and expects -1.
struct InvertCodeCase {
  int code;
  bool ru, rv, ex;
  int normal;  // +1 kept, -1 flipped, 0 along Su x Sv
};

class KorInvertCodes : public ::testing::TestWithParam<InvertCodeCase> {};

TEST_P(KorInvertCodes, ReparametrisesTheBicubicFaceExactly) {
  const InvertCodeCase c = GetParam();
  KorBtContainer input;
  KorBrShell* shell = KorBrTest_make_shell(KorBrTest_make_bicubic_face(), 1);
  ASSERT_TRUE(input.add_member(shell).ok());
  // Points into the input, which keeps ownership. The comparisons below hold only if make_result
  // works on a copy and leaves this face as it was.
  const KorBrFace* before = shell->face(0);
  bool ok = false;
  KorInvert invert(c.code, nullptr, 0.001, ok);
  ASSERT_TRUE(ok);
  InvertResults results;
  KorArray<KorBrContainer*> inputs;
  inputs.append(&input);
  ASSERT_TRUE(invert.make_result(inputs, results.items).ok());
  ASSERT_EQ(results.items.size(), 1u);
  const KorBrFace* after = invert_first_face(results.at(0));
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->check_validity().ok());
  EXPECT_EQ(before->orientation(), 1);  // the input is left alone
  // Forty-nine interior samples, u from 0.1 to 0.9 and v from 0.05 to 0.95. The two ranges differ
  // so that confusing u with v shows up even where i equals j, except at the middle.
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      const double u = 0.1 + 0.8 * i / 6.0, v = 0.05 + 0.9 * j / 6.0;
      // Reverse u, reverse v, then exchange: S'(u, v) = S(g(u, v)).
      double a = c.ex ? v : u, b = c.ex ? u : v;
      // The reversals act on the source coordinates, after the exchange has picked them. For code
      // 14 (ru and ex) the target (0.1, 0.05) gives a = 0.05 and b = 0.1, then a = 0.95, so the
      // result at (0.1, 0.05) must be the input's point at (0.95, 0.1).
      if (c.ru) a = 1.0 - a;
      if (c.rv) b = 1.0 - b;
      const KorUVPar source(a, b), target(u, v);
      EXPECT_LT((after->position(target) - before->position(source)).length(), 1e-12) << c.code;
      const Kor3dVector n0 = invert_face_normal(before, source), n1 = invert_face_normal(after, target);
      // Code 17 promises no sign relative to the input, so its oriented normal is compared with
      // the result's own surface normal. The other codes are compared with the input's oriented
      // normal at the matching point.
      if (c.normal == 0)
        EXPECT_LT((n1 - after->normal(target)).length(), 1e-12);
      else
        EXPECT_LT((n1 - n0 * double(c.normal)).length(), 1e-9) << c.code;
    }
  EXPECT_EQ(invert.get_changed_entity_count(), 1);
  int regions = 0, changed = 0;
  invert.get_region_counts(regions, changed);
  EXPECT_EQ(regions, 1);
  EXPECT_EQ(changed, 1);
}

// Codes 1 and 3 are absent because they need a reference and this test passes null. Codes 2 and 4
// to 9 cover the seven parameter changes with the normal kept, 10 to 16 repeat them with it
// flipped, and 0 and 17 leave the parameters alone.
INSTANTIATE_TEST_SUITE_P(
    AllParameterCodes, KorInvertCodes,
    ::testing::Values(InvertCodeCase{0, false, false, false, -1}, InvertCodeCase{2, true, false, false, 1},
                      InvertCodeCase{4, false, true, false, 1}, InvertCodeCase{5, false, false, true, 1},
                      InvertCodeCase{6, true, true, false, 1}, InvertCodeCase{7, true, false, true, 1},
                      InvertCodeCase{8, false, true, true, 1}, InvertCodeCase{9, true, true, true, 1},
                      InvertCodeCase{10, true, false, false, -1}, InvertCodeCase{11, false, true, false, -1},
                      InvertCodeCase{12, false, false, true, -1}, InvertCodeCase{13, true, true, false, -1},
                      InvertCodeCase{14, true, false, true, -1}, InvertCodeCase{15, false, true, true, -1},
                      InvertCodeCase{16, true, true, true, -1}, InvertCodeCase{17, false, false, false, 0}));

// The cube with its first face turned inwards: code 1 with another face as
// reference turns it back, code 3 turns every face inwards.
TEST(KorInvert, OrientsTheCubeLikeTheReference) {
  for (const int code : {1, 3}) {
    KorBtContainer input;
    KorBrShell* cube = KorBrTest_make_unit_cube();
    ASSERT_TRUE(input.add_member(cube).ok());
    // Toggling the flag makes this one face disagree with the other five, whichever value it had.
    cube->face(0)->set_reversed_to_shell_normal(!cube->face(0)->reversed_to_shell_normal());
    bool ok = false;
    KorInvert invert(code, cube->face(2), 0.001, ok);
    ASSERT_TRUE(ok);
    InvertResults results;
    KorArray<KorBrContainer*> inputs;
    inputs.append(&input);
    ASSERT_TRUE(invert.make_result(inputs, results.items).ok());
    const KorBrShell* shell = KorBrShell::cast(results.at(0)->member(0));
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->n_faces(), 6u);
    const Kor3dPoint centre(0.5, 0.5, 0.5);
    for (std::size_t f = 0; f < 6; ++f) {
      const KorBrFace* face = shell->face(f);
      const KorUVPar mid(0.5 * (face->uv_min().u() + face->uv_max().u()),
                         0.5 * (face->uv_min().v() + face->uv_max().v()));
      // The % operator is the dot product. From the cube's centre to a face's middle the vector is
      // perpendicular to the face and 0.5 long, so the sign alone tells outward from inward.
      const double outward = invert_face_normal(face, mid) % (face->position(mid) - centre);
      EXPECT_GT(code == 1 ? outward : -outward, 0.0) << "code " << code << " face " << f;
    }
    // Code 1 turns just face 0. Code 3 turns the reference first and the rest must follow it
    // inwards; face 0 points inwards already, which leaves five changes.
    EXPECT_EQ(invert.get_changed_entity_count(), code == 1 ? 1 : 5);
    int regions = 0, changed = 0;
    invert.get_region_counts(regions, changed);
    EXPECT_EQ(regions, 1);
    EXPECT_EQ(changed, 1);
  }
}

// Two wires of one edge each meeting head to head: code 1 turns the second.
TEST(KorInvert, OrientsWireEdgesHeadToTail) {
  // Declared before the container so that it is destroyed after it: the wires are made on this
  // face's geometry.
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  KorBtContainer input;
  KorBrWire* first = KorBrTest_make_isoparametric_wire(face->geometry(), 1, 0.0);         // (0,0) -> (1,0)
  KorBrWire* second = KorBrTest_make_isoparametric_wire(face->geometry(), 0, 1.0, true);  // (1,1) -> (1,0)
  ASSERT_TRUE(input.add_member(first).ok());
  ASSERT_TRUE(input.add_member(second).ok());
  bool ok = false;
  // Here the reference is an edge. It keeps its direction and ends at (1,0), where the second edge
  // ends too, so the second has to be turned to run from (1,0) to (1,1).
  KorInvert invert(1, first->edge(0), 0.001, ok);
  ASSERT_TRUE(ok);
  InvertResults results;
  KorArray<KorBrContainer*> inputs;
  inputs.append(&input);
  ASSERT_TRUE(invert.make_result(inputs, results.items).ok());
  const KorBrWire* a = KorBrWire::cast(results.at(0)->member(0));
  const KorBrWire* b = KorBrWire::cast(results.at(0)->member(1));
  ASSERT_TRUE(a && b);
  Kor3dPoint a_end, b_start;
  ASSERT_TRUE(a->edge(0)->end_point(a_end));
  ASSERT_TRUE(b->edge(0)->start_point(b_start));
  EXPECT_LT((a_end - b_start).length(), 1e-9);
  EXPECT_TRUE(b->edge(0)->check_validity().ok());
  EXPECT_EQ(invert.get_changed_entity_count(), 1);
}

// The gap tolerance decides what is connected: two squares 0.1 apart.
TEST(KorInvert, OneShellNeedsEveryFaceConnected) {
  for (const double gap : {0.01, 0.2}) {
    KorBtContainer input;
    KorBrFace* left = KorBrTest_make_planar_square();
    KorBrFace* right = KorBrTest_make_planar_square();
    ASSERT_TRUE(right->transform(Kor3dTransform::translation(Kor3dVector(1.1, 0.0, 0.0))).ok());
    ASSERT_TRUE(input.add_member(KorBrTest_make_shell(left)).ok());
    ASSERT_TRUE(input.add_member(KorBrTest_make_shell(right, 1)).ok());
    bool ok = false;
    KorInvert invert(1, left, gap, ok);
    invert.set_one_shell(true);
    InvertResults results;
    KorArray<KorBrContainer*> inputs;
    inputs.append(&input);
    const KorResult r = invert.make_result(inputs, results.items);
    // With a gap of 0.01 the squares stay separate and the one-shell demand fails the whole run.
    // Nothing is handed out then, so the caller has nothing to delete.
    if (gap < 0.1) {
      EXPECT_TRUE(r.failed());
      EXPECT_TRUE(results.items.empty());
      continue;
    }
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(results.items.size(), 1u);
    const KorBrShell* shell = KorBrShell::cast(results.at(0)->member(0));
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->n_faces(), 2u);
    EXPECT_EQ(shell->face(0)->orientation(), shell->face(1)->orientation());
  }
}

TEST(KorInvert, RefusesBadConstruction) {
  KorBrFace face;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Codes outside 0 to 17 are refused, as are codes 1 and 3 without a reference, while a gap of 0
  // is accepted. The NaN row matters because NaN compares false with everything, so a test for gap
  // < 0 alone would let it through.
  struct Case {
    int code;
    KorCgEntity* reference;
    double gap;
    bool ok;
  } cases[] = {{0, nullptr, 0.0, true},   {1, nullptr, 0.1, false},  {3, nullptr, 0.1, false},
               {1, &face, 0.1, true},     {18, nullptr, 0.1, false}, {-1, nullptr, 0.1, false},
               {2, nullptr, -1.0, false}, {2, nullptr, nan, false}};
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a constructor that leaves ok unwritten
    // fails the case.
    bool ok = !c.ok;
    KorInvert invert(c.code, c.reference, c.gap, ok);
    EXPECT_EQ(ok, c.ok) << c.code << " " << c.gap;
    KorArray<KorObject*> results;
    if (!c.ok) {
      EXPECT_TRUE(invert.make_result(KorArray<KorBrContainer*>(), results).failed());
    }
  }
}

TEST(KorInvert, ShortestDirectedEdge) {
  KorBtContainer input;
  input.add_member(KorBrTest_make_shell(KorBrTest_make_planar_square(0.25)));
  KorBrDirEdge* diredge = nullptr;
  double length = 0.0;
  ASSERT_TRUE(KorGt_find_shortest_diredge(&input, diredge, length).ok());
  EXPECT_NE(diredge, nullptr);
  EXPECT_NEAR(length, 0.25, 1e-12);
  KorBtContainer empty;
  EXPECT_TRUE(KorGt_find_shortest_diredge(&empty, diredge, length).failed());
  // The pointer still held the edge found by the first call, so this shows that a failing call
  // resets it.
  EXPECT_EQ(diredge, nullptr);
  EXPECT_TRUE(KorGt_find_shortest_diredge(nullptr, diredge, length).failed());
}

// +1 when the face's oriented normal at its box middle points away from the cube's centre.
int invert_outward_sign(const KorBrFace* face, bool reverse) {
  KorInterval u, v;
  KorBrUtils::KorBrFace_GetUVRanges(face, u, v);
  const KorUVPar at(u.mid(), v.mid());
  Kor3dVector n;
  face->oriented_normal(at, n);
  // The flag is applied to the normal, not to the face, so a proposed reversal can be judged
  // without changing the input.
  if (reverse) n = -n;
  return n % (face->geometry()->position(at) - Kor3dPoint(0.5, 0.5, 0.5)) > 0.0 ? 1 : -1;
}

TEST(KorInvertFlags, LooseFacesWithMixedOrientationsAllComeToAgree) {
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  ASSERT_EQ(faces.size(), 6u);
  KorArray<KorCgEntity*> entities;
  // Leaves out face 5. The loose faces share no shell, so agreement has to spread between
  // neighbours whose borders coincide within the gap of 1e-6.
  for (std::size_t i = 0; i < 5; ++i) entities.append(faces[i]);  // an open box
  for (std::size_t reference = 0; reference < 5; ++reference) {
    bool ok = false;
    const KorInvert invert(1, faces[reference], 1e-6, ok);
    ASSERT_TRUE(ok);
    KorArray<KorArray<bool>> result;
    ASSERT_TRUE(invert.make_orientation_flags(entities, result).ok());
    ASSERT_EQ(result.size(), 5u);
    // Code 1 keeps the reference as it is, which makes its present side the one the other faces
    // are measured against.
    EXPECT_FALSE(result[reference][0]);
    const int want = invert_outward_sign(faces[reference], false);
    int flips = 0;
    for (std::size_t i = 0; i < 5; ++i) {
      ASSERT_EQ(result[i].size(), 1u);
      EXPECT_EQ(invert_outward_sign(faces[i], result[i][0]), want) << reference << " " << i;
      flips += result[i][0] ? 1 : 0;
    }
    // Guards the test itself: if the faces already agreed, all-false flags would pass the loop
    // above.
    EXPECT_GT(flips, 0);
    // Code 3 flips the reference first: every flag turns round.
    const KorInvert flipped(3, faces[reference], 1e-6, ok);
    ASSERT_TRUE(ok);
    KorArray<KorArray<bool>> turned;
    ASSERT_TRUE(flipped.make_orientation_flags(entities, turned).ok());
    ASSERT_EQ(turned.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      ASSERT_EQ(turned[i].size(), 1u);
      EXPECT_NE(turned[i][0], result[i][0]) << reference << " " << i;
    }
  }
  // Includes face 5, which was not among the entities; the operator only borrowed the others.
  for (std::size_t i = 0; i < faces.size(); ++i) delete faces[i];
}

TEST(KorInvertFlags, SewnCubeAgreesAndFarFacesAreNotReached) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  std::unique_ptr<KorBrFace> far(KorBrTest_make_planar_square(0.5));
  ASSERT_TRUE(far->transform(Kor3dTransform::translation(Kor3dVector(5, 5, 5))).ok());
  KorArray<KorCgEntity*> entities;
  for (std::size_t i = 0; i < cube->n_faces(); ++i) entities.append(cube->face(i));
  entities.append(far.get());
  entities.append(cube.get());
  bool ok = false;
  const KorInvert invert(1, cube->face(2), 1e-6, ok);
  ASSERT_TRUE(ok);
  KorArray<KorArray<bool>> result;
  ASSERT_TRUE(invert.make_orientation_flags(entities, result).ok());
  // One entry per entity in input order: 0 to 5 are the cube's faces, 6 the distant square and 7
  // the shell. The entry stays but is empty for a face the reference does not reach and for the
  // shell passed as an entity.
  ASSERT_EQ(result.size(), 8u);
  for (std::size_t i = 0; i < 6; ++i) {
    ASSERT_EQ(result[i].size(), 1u);
    EXPECT_FALSE(result[i][0]);
  }
  EXPECT_TRUE(result[6].empty());
  EXPECT_TRUE(result[7].empty());
}

TEST(KorInvertFlags, RefusesOtherCodesReferencesAndTolerances) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square());
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  const KorArray<KorCgEntity*> entities{face.get()};
  KorArray<KorArray<bool>> result;
  bool ok = false;
  // Code 0 is valid for construction and for make_result, but the flags are refused for it.
  const KorInvert other_code(0, face.get(), 1e-6, ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(other_code.make_orientation_flags(entities, result).ok());
  EXPECT_TRUE(result.empty());
  const KorInvert shell_reference(1, cube.get(), 1e-6, ok);
  EXPECT_FALSE(shell_reference.make_orientation_flags(entities, result).ok());
  // A temporary is enough here, since only the value written to ok is looked at.
  KorInvert(1, face.get(), -1.0, ok);
  EXPECT_FALSE(ok);
  const KorInvert refused(1, face.get(), NAN, ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(refused.make_orientation_flags(entities, result).ok());
}

}  // namespace
