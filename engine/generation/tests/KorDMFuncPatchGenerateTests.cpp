// The patch-generation function: its parameter record (round trip, short
// arrays), the clamping and change rules of set_parameter, the corners of
// the four-corner patch and the refusals that keep them, face generation on a
// bicubic face cut by a crossing curve (kept side, new edge on the curve by
// sampling), the static steps and undo and redo under a cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCMCache.h"
#include "KorCgControlPointSurface.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncPatchGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTestDatabase.h"
#include "KorSSIResult.h"
#include "KorScIterators.h"
#include "KorScScan.h"
#include "KorSectionsResult.h"

namespace {

using PgLines = std::vector<std::pair<std::string, int>>;

// Shared fixture for the tests: one modifier with a set and the patch function attached to it.
// Members are destroyed in reverse order of declaration, so the function goes first and the
// control, to which both sets hold a pointer, goes last. Keep the control above the sets when
// adding members.
struct PgScene {
  // The type is the role under which the set is attached, and get_parameter later reports it as
  // object_type. Tests that need stored objects pass a database, and tests that need undo pass a
  // cache. Without a cache nothing can be undone.
  explicit PgScene(KorDM::ObjectType type = 1, KorExtendedDbObj* db = nullptr, KorCMCache* cache = nullptr)
      : control(db), modifier(nullptr, nullptr, nullptr, cache) {
    set.attach_to_modifier(&modifier, type);
    modifier.attach_static_function(&function);
  }
  // Wraps the entity in an object and puts it into the set that also receives the generated
  // patches. The raw pointer is returned for use as picked object or boundary, and the tests don't
  // delete it themselves.
  KorDMObject* add(KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, nullptr);
    set.add_object(object, true, false);
    return object;
  }
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet set{&control, 1, 1};
  // A second set that is not attached to the modifier. Input objects placed here stay apart from
  // the set that receives the result, so membership in the first set says something about the
  // generated patch alone.
  KorDMObjectSet sources{&control, 1, 1};
  KorDMFuncPatchGenerate function;
};

// Builds a record with the fields that most tests vary. The tolerance fields and object_type keep
// their defaults, so the absolute tolerance is 0.5 unless a test changes it afterwards.
KorDMFuncPatchGenerateParameter pg_record(KorDMObjectSet* set, int mode, int order = 4, int rep_type = 1) {
  KorDMFuncPatchGenerateParameter record;
  record.object_set = set;
  record.mode = mode;
  record.order = order;
  record.rep_type = rep_type;
  return record;
}

// ---- parameter record ------------------------------------------------------------------

TEST(KorDMFuncPatchGenerateParameter, DefaultsAreTheSessionsStartingValues) {
  // The record is const and nothing is assigned, so the checks below see the member defaults
  // themselves. A change to one of them also changes what pg_record hands to the other tests.
  const KorDMFuncPatchGenerateParameter record;
  EXPECT_EQ(record.object_set, nullptr);
  EXPECT_EQ(record.object_type, 0);
  EXPECT_EQ(record.order, 4);
  EXPECT_EQ(record.mode, 1);
  EXPECT_EQ(record.rep_type, 1);
  EXPECT_FALSE(record.use_relative_tolerance);
  EXPECT_EQ(record.relative_tolerance, 1);
  EXPECT_EQ(record.tolerance, 0.5);
}

// Writes a record into arrays, reads it into a fresh one and clones that. The values set here
// differ from the defaults in all seven fields, so a field that either direction forgets shows up
// as a default in the comparison.
TEST(KorDMFuncPatchGenerateParameter, RecordsRoundTripThroughTheirArrays) {
  KorDMFuncPatchGenerateParameter record;
  record.object_type = 2;
  record.order = 7;
  record.mode = 2;
  record.rep_type = 3;
  record.use_relative_tolerance = true;
  record.relative_tolerance = 12;
  record.tolerance = 0.025;
  // The first pair of arrays starts with a stale 9 in it. The record has nothing to put there, and
  // the checks after get_data show that it empties the arrays instead of leaving or extending what
  // the caller passed.
  KorArray<int> ints1{9};
  KorArray<double> doubles1{9.0};
  KorArray<int> ints2;
  KorArray<double> doubles2;
  ASSERT_TRUE(record.get_data(ints1, doubles1, ints2, doubles2));
  EXPECT_TRUE(ints1.empty());
  EXPECT_TRUE(doubles1.empty());
  KorDMFuncPatchGenerateParameter read;
  ASSERT_TRUE(read.set_data(ints1, doubles1, ints2, doubles2));
  // Cloning the record that was read, not the one that was written, lets one loop check both the
  // reading and the copying against the same source values. The unique_ptr owns the clone.
  std::unique_ptr<KorDMFuncPatchGenerateParameter> copy(read.clone());
  for (const KorDMFuncPatchGenerateParameter* r : {&read, copy.get()}) {
    EXPECT_EQ(r->object_type, record.object_type);
    EXPECT_EQ(r->order, record.order);
    EXPECT_EQ(r->mode, record.mode);
    EXPECT_EQ(r->rep_type, record.rep_type);
    EXPECT_EQ(r->use_relative_tolerance, record.use_relative_tolerance);
    EXPECT_EQ(r->relative_tolerance, record.relative_tolerance);
    EXPECT_EQ(r->tolerance, record.tolerance);
  }
  EXPECT_EQ(read.get_current_version(), 1);
  EXPECT_EQ(read.get_current_subversion(), 0);
}

// Content for the second pair of arrays, the pair that carries the record's data. The test passes
// the first pair empty, as get_data leaves it.
struct PgShortCase {
  const char* name;
  KorArray<int> ints;
  KorArray<double> doubles;
};

class KorDMFuncPatchGenerateParameterShort : public ::testing::TestWithParam<PgShortCase> {};

// Order 9 and tolerance 0.75 are neither defaults nor values found in the case arrays. If set_data
// stored some fields before noticing the bad input, one of the two final checks would fail.
TEST_P(KorDMFuncPatchGenerateParameterShort, IsRefusedAndLeavesTheRecord) {
  KorAssertionRecorder recorder;
  KorDMFuncPatchGenerateParameter record;
  record.order = 9;
  record.tolerance = 0.75;
  EXPECT_FALSE(record.set_data({}, {}, GetParam().ints, GetParam().doubles));
  // An expected report pairs a source stem with the place in that source where the assertion
  // stands. Editing the function's source so that an assertion moves requires new numbers here and
  // in the other expectations of this kind, even when the behaviour is unchanged.
  EXPECT_EQ(recorder.stems_and_lines(), (PgLines{{"kordmfuncpatchgenerate", 658}}));
  EXPECT_EQ(record.order, 9);
  EXPECT_EQ(record.tolerance, 0.75);
}

// FiveInts is one integer short of the six that the other two cases supply, and NoDouble lacks the
// tolerance. NaNTolerance has the full lengths, so it is the value itself that gets refused.
INSTANTIATE_TEST_SUITE_P(Arrays, KorDMFuncPatchGenerateParameterShort,
                         ::testing::Values(PgShortCase{"FiveInts", {1, 5, 1, 1, 0}, {0.1}},
                                           PgShortCase{"NoDouble", {1, 5, 1, 1, 0, 1}, {}},
                                           PgShortCase{"NaNTolerance", {1, 5, 1, 1, 0, 1}, {std::nan("")}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- set_parameter ----------------------------------------------------------------------

struct PgClampCase {
  const char* name;
  // The values handed in, followed by the values expected after clamping. The expected ones are
  // checked twice: in the caller's record, which set_parameter rewrites, and in a record filled by
  // get_parameter.
  int order, mode, rep_type;
  int want_order, want_mode, want_rep_type;
};

class KorDMFuncPatchGenerateClamp : public ::testing::TestWithParam<PgClampCase> {};

// The first call on a function answers false even where it had to clamp, because the answer
// concerns a change against earlier settings and there are none yet. A clamped input is therefore
// no failure, and the caller learns of it from its own record.
TEST_P(KorDMFuncPatchGenerateClamp, StoresTheClampedValuesAndShowsThemToTheCaller) {
  const PgClampCase& c = GetParam();
  PgScene scene;
  auto record = pg_record(&scene.set, c.mode, c.order, c.rep_type);
  EXPECT_FALSE(scene.function.set_parameter(record));
  EXPECT_EQ(record.order, c.want_order);
  EXPECT_EQ(record.mode, c.want_mode);
  EXPECT_EQ(record.rep_type, c.want_rep_type);
  KorDMFuncPatchGenerateParameter read;
  scene.function.get_parameter(read);
  EXPECT_EQ(read.object_set, &scene.set);
  // The record went in with object_type 0. The 1 read back comes from the role under which the
  // scene attached its set, not from the caller's field.
  EXPECT_EQ(read.object_type, 1);
  EXPECT_EQ(read.order, c.want_order);
  EXPECT_EQ(read.mode, c.want_mode);
  EXPECT_EQ(read.rep_type, c.want_rep_type);
}

// Together the cases fix the ranges: order 2 to 16, mode 1 to 2, rep_type 1 to 3. For example
// order 20 becomes 16 and order 1 becomes 2, while the other two fields of the same record pass
// through untouched. InRange shows that 6, 2, 3 are left alone.
INSTANTIATE_TEST_SUITE_P(
    Values, KorDMFuncPatchGenerateClamp,
    ::testing::Values(PgClampCase{"OrderAbove", 20, 1, 2, 16, 1, 2}, PgClampCase{"OrderBelow", 1, 1, 1, 2, 1, 1},
                      PgClampCase{"ModeAbove", 4, 5, 1, 4, 2, 1}, PgClampCase{"ModeBelow", 4, 0, 1, 4, 1, 1},
                      PgClampCase{"RepBelow", 4, 1, 0, 4, 1, 1}, PgClampCase{"RepAbove", 4, 2, 7, 4, 2, 3},
                      PgClampCase{"InRange", 6, 2, 3, 6, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct PgChangeCase {
  const char* name;
  // Edits a copy of the accepted record. The second argument is another valid set, needed by the
  // case that swaps the set and ignored by the rest.
  std::function<void(KorDMFuncPatchGenerateParameter&, KorDMObjectSet& other)> change;
  // The expected answer of the second set_parameter call. False stands both for a record without a
  // change and for a refused one, so the reports are needed to tell the two apart.
  bool changed;
  PgLines reports;
  bool stored;  // the change is visible through get_parameter afterwards
};

class KorDMFuncPatchGenerateChange : public ::testing::TestWithParam<PgChangeCase> {};

// Sets a first record, applies one edit and sets the result again. The first call must answer
// false, since otherwise the second answer could not be put down to the edit.
TEST_P(KorDMFuncPatchGenerateChange, ALaterCallAnswersWhetherAValueChanged) {
  PgScene scene;
  KorDMObjectSet other(&scene.control, 1, 1);
  auto record = pg_record(&scene.set, 1, 4, 1);
  record.tolerance = 0.5;
  ASSERT_FALSE(scene.function.set_parameter(record));
  // The recorder is created after the first call, so the expected reports belong to the second
  // call alone.
  KorAssertionRecorder recorder;
  // The original record stays unedited because it is what get_parameter has to return when the
  // second call is refused.
  auto next = record;
  GetParam().change(next, other);
  EXPECT_EQ(scene.function.set_parameter(next), GetParam().changed);
  EXPECT_EQ(recorder.stems_and_lines(), GetParam().reports);
  KorDMFuncPatchGenerateParameter read;
  scene.function.get_parameter(read);
  // An accepted edit must be read back, while a refused one must leave the earlier settings whole.
  // For the NaN tolerance this choice also keeps the comparison meaningful, as NaN never compares
  // equal to itself. The object_type is left out since the function does not take it from the
  // record.
  const KorDMFuncPatchGenerateParameter& want = GetParam().stored ? next : record;
  EXPECT_EQ(read.object_set, want.object_set);
  EXPECT_EQ(read.order, want.order);
  EXPECT_EQ(read.mode, want.mode);
  EXPECT_EQ(read.rep_type, want.rep_type);
  EXPECT_EQ(read.use_relative_tolerance, want.use_relative_tolerance);
  EXPECT_EQ(read.relative_tolerance, want.relative_tolerance);
  EXPECT_EQ(read.tolerance, want.tolerance);
}

const PgLines kPgNone;
// Changing the set and changing the mode are refused by the same assertion, so both cases share
// this expectation. Once a first record is in, set and mode are fixed for that function.
const PgLines kPgOtherSetOrMode{{"kordmfuncpatchgenerate", 252}};

// One edit per case, so a wrong answer points to one field. RelativeValue counts as a change
// although the relative flag is still off, and ObjectTypeIsNotRead answers false without a report.
// The last four cases are refusals: they answer false, report once and store nothing.
INSTANTIATE_TEST_SUITE_P(
    Changes, KorDMFuncPatchGenerateChange,
    ::testing::Values(
        PgChangeCase{"Nothing", [](auto&, auto&) {}, false, kPgNone, true},
        PgChangeCase{"Order", [](auto& r, auto&) { r.order = 5; }, true, kPgNone, true},
        PgChangeCase{"RepType", [](auto& r, auto&) { r.rep_type = 2; }, true, kPgNone, true},
        PgChangeCase{"Tolerance", [](auto& r, auto&) { r.tolerance = 0.25; }, true, kPgNone, true},
        PgChangeCase{"RelativeFlag", [](auto& r, auto&) { r.use_relative_tolerance = true; }, true, kPgNone, true},
        PgChangeCase{"RelativeValue", [](auto& r, auto&) { r.relative_tolerance = 3; }, true, kPgNone, true},
        PgChangeCase{"ObjectTypeIsNotRead", [](auto& r, auto&) { r.object_type = 7; }, false, kPgNone, true},
        PgChangeCase{"OtherSet", [](auto& r, auto& other) { r.object_set = &other; }, false, kPgOtherSetOrMode, false},
        PgChangeCase{"OtherMode", [](auto& r, auto&) { r.mode = 2; }, false, kPgOtherSetOrMode, false},
        PgChangeCase{"NoSet", [](auto& r, auto&) { r.object_set = nullptr; }, false,
                     PgLines{{"kordmfuncpatchgenerate", 223}}, false},
        PgChangeCase{"NaNTolerance", [](auto& r, auto&) { r.tolerance = std::nan(""); }, false,
                     PgLines{{"kordmfuncpatchgenerate", 224}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The scene attaches its set under type 2 while the record still says 0. Reading back 2 shows that
// the type is looked up from the attachment, with a value other than the scene's usual 1.
TEST(KorDMFuncPatchGenerate, ReportsTheTypeUnderWhichTheSetIsAttached) {
  PgScene scene(2);
  auto record = pg_record(&scene.set, 1);
  scene.function.set_parameter(record);
  KorDMFuncPatchGenerateParameter read;
  scene.function.get_parameter(read);
  EXPECT_EQ(read.object_type, 2);
}

// ---- set_points ---------------------------------------------------------------------------

double pg_distance_to_line(const Kor3dPoint& p, const Kor3dPoint& origin, const Kor3dVector& direction) {
  // Here % is the dot product. The part of d along the direction is removed and the length of the
  // rest is the distance. With d = (3, 4, 0) and direction (2, 0, 0) the factor is 6 / 4 = 1.5,
  // the part removed is (3, 0, 0) and the distance is 4. Dividing by the squared length lets the
  // direction have a length other than one, but it must not be null.
  const Kor3dVector d = p - origin;
  return (d - direction * ((d % direction) / direction.sq_length())).length();
}

// The two points are opposite corners of the patch, and the directions say where its sides run.
// The checks rebuild the rule from geometry and do not repeat the function's formula; the worked
// example at the end then pins actual coordinates.
TEST(KorDMFuncPatchGenerate, TwoPointsGiveCornersAlongTheDirectionsLiftedHalfTheRise) {
  struct Case {
    Kor3dPoint a, b;
    Kor3dDirection d1, d2;
  };
  const Case cases[] = {
      {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 1, 1), Kor3dDirection(1, 0, 0), Kor3dDirection(0, 1, 0)},
      {Kor3dPoint(1, -2, 3), Kor3dPoint(4, 2, 1), Kor3dDirection(1, 1, 0), Kor3dDirection(-1, 1, 0.5)},
  };
  // The second case covers a falling diagonal in a tilted frame. Its normal is along (0.5, -0.5,
  // 2), the diagonal is (3, 4, -2), and their product divided by the normal's length gives a rise
  // of about -2.12, so the side corners move by about -1.06.
  for (const Case& c : cases) {
    PgScene scene;
    auto record = pg_record(&scene.set, 1);
    scene.function.set_parameter(record);
    ASSERT_TRUE(scene.function.set_points(KorArray<Kor3dPoint>{c.a, c.b}, c.d1, c.d2));
    const KorArray<Kor3dPoint>& corners = scene.function.points();
    ASSERT_EQ(corners.size(), 4u);
    // The given points take the places 0 and 3, which lie diagonally across the patch. The side
    // corners 1 and 2 are the ones computed from the directions.
    EXPECT_EQ(corners[0], c.a);
    EXPECT_EQ(corners[3], c.b);
    // Between two directions, * is the cross product. Its length is below one when they are not
    // perpendicular, so it has to be normalised before a dot product with it can be read as a
    // height.
    Kor3dVector n = c.d1 * c.d2;
    n.normalize();
    const double half_rise = 0.5 * ((c.b - c.a) % n);
    // Taken back by the lift, each side corner lies on its direction's line
    // through C0; both stand half the diagonal's rise above C0.
    for (const auto& [corner, dir] : {std::pair{corners[1], c.d1}, std::pair{corners[2], c.d2}}) {
      // Without subtracting the lift first, the corner would be off its line by the half rise, and
      // the check would fail for a diagonal that leaves the plane of the directions.
      EXPECT_NEAR(pg_distance_to_line(corner - n * half_rise, c.a, dir.vector()), 0.0, 1e-12);
      // The height above the first corner is half the diagonal's rise for both side corners, so
      // neither side of the patch takes the whole rise alone.
      EXPECT_NEAR((corner - c.a) % n, half_rise, 1e-12);
    }
  }
  // The worked example: diagonal (0,0,0)-(2,1,1) along x and y.
  PgScene scene;
  auto record = pg_record(&scene.set, 1);
  scene.function.set_parameter(record);
  scene.function.set_points(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 1, 1)}, Kor3dDirection(1, 0, 0),
                            Kor3dDirection(0, 1, 0));
  // The normal is z and the rise is 1, so the lift is 0.5. The diagonal reaches 2 along x and 1
  // along y, which gives (2, 0, 0.5) and (0, 1, 0.5). These numbers come out exactly, hence
  // equality in place of a tolerance.
  EXPECT_EQ(scene.function.points()[1], Kor3dPoint(2, 0, 0.5));
  EXPECT_EQ(scene.function.points()[2], Kor3dPoint(0, 1, 0.5));
}

// Points are given in order around the outline but stored in rows, so the third given point lands
// at index 3 and the fourth at index 2. Code that reads the corners in stored order as an outline
// would get a crossed quadrilateral.
TEST(KorDMFuncPatchGenerate, ThreeOrFourPointsRunAroundThePatch) {
  PgScene scene;
  auto record = pg_record(&scene.set, 1);
  scene.function.set_parameter(record);
  const Kor3dPoint p0(0, 0, 0), p1(1, 0, 0.2), p2(1.3, 1, 0.5), p3(-0.1, 1.1, 0.4);
  ASSERT_TRUE(scene.function.set_points(KorArray<Kor3dPoint>{p0, p1, p2}, Kor3dDirection(), Kor3dDirection()));
  // A copy, since the corners are replaced by the second call further down. With three points the
  // missing corner is p0 + p2 - p1, here (0.3, 1, 0.3).
  KorArray<Kor3dPoint> c = scene.function.points();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0], p0);
  EXPECT_EQ(c[1], p1);
  EXPECT_EQ(c[3], p2);
  // A parallelogram: the diagonals share their midpoint.
  EXPECT_LT(((c[0] + c[3]) * 0.5).distance((c[1] + c[2]) * 0.5), 1e-15);
  // The same function accepts new points after the first ones. The fourth point now replaces the
  // corner that was computed before, so the result need not be a parallelogram any more.
  ASSERT_TRUE(scene.function.set_points(KorArray<Kor3dPoint>{p0, p1, p2, p3}, Kor3dDirection(), Kor3dDirection()));
  c = scene.function.points();
  EXPECT_EQ(c[0], p0);
  EXPECT_EQ(c[1], p1);
  EXPECT_EQ(c[3], p2);
  EXPECT_EQ(c[2], p3);
}

// The bilinear patch over the corners, evaluated by the test itself.
Kor3dPoint pg_bilinear(const KorArray<Kor3dPoint>& c, double u, double v) {
  // Corner 1 lies at u = 0, v = 1 and corner 2 at u = 1, v = 0, so index 1 is reached along v and
  // index 2 along u. At u = 1, v = 0 the weights are 0, 0, 1, 0. Swapping the middle two would
  // compare against a patch with its parameters exchanged.
  const Kor3dVector p = c[0].vector() * ((1 - u) * (1 - v)) + c[1].vector() * ((1 - u) * v) +
                        c[2].vector() * (u * (1 - v)) + c[3].vector() * (u * v);
  return Kor3dPoint() + p;
}

struct PgCornerPatchCase {
  const char* name;
  KorArray<Kor3dPoint> points;
  // These matter for the case with two points. The cases with three or four points pass default
  // directions, because their points already settle the shape.
  Kor3dDirection d1, d2;
  int rep_type;
  int order;
};

class KorDMFuncPatchGenerateCornerPatch : public ::testing::TestWithParam<PgCornerPatchCase> {};

// Checks that the requested form and order change the representation but not the shape: whatever
// the degree, the surface must agree with the plain bilinear formula over its corners.
TEST_P(KorDMFuncPatchGenerateCornerPatch, IsTheBilinearPatchOverTheCornersInTheFormAsked) {
  const PgCornerPatchCase& c = GetParam();
  PgScene scene;
  auto record = pg_record(&scene.set, 1, c.order, c.rep_type);
  scene.function.set_parameter(record);
  KorAssertionRecorder recorder;
  ASSERT_TRUE(scene.function.set_points(c.points, c.d1, c.d2));
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
  const KorArray<Kor3dPoint> corners = scene.function.points();
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  KorDMObject* patch = scene.function.new_patches()[0];
  EXPECT_TRUE(scene.set.is_member(patch));
  const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(patch->get_working_entity());
  ASSERT_NE(surface, nullptr);
  // Form 1 must give a Bezier surface, and the other form among these cases must give a control
  // point surface that is not one. Both pass the more general cast above, so this line is what
  // tells them apart.
  EXPECT_EQ(dynamic_cast<const KorCgBezierSurface*>(surface) != nullptr, c.rep_type == 1);
  // The degree is one below the order in both directions. Order 2 is thus the bilinear patch
  // itself, and order 6 the same patch written with degree 5.
  EXPECT_EQ(surface->degree_u(), c.order - 1);
  EXPECT_EQ(surface->degree_v(), c.order - 1);
  // The parameter range is read from the surface so that the check does not depend on it being the
  // unit square. The fractions u and v are mapped into it, while the bilinear formula takes them
  // as they are.
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      const double u = i / 6.0, v = j / 6.0;
      const Kor3dPoint at = surface->position(KorUVPar(lo.u() + u * (hi.u() - lo.u()), lo.v() + v * (hi.v() - lo.v())));
      EXPECT_LT(at.distance(pg_bilinear(corners, u, v)), 1e-12) << u << " " << v;
    }
  // The static steps report the patch.
  bool run = true;
  // Starts as true so that the false expected below must have been written by init. With a patch
  // in place init, doit and exit answer true, unlike for a function without corners.
  bool references = true;
  EXPECT_TRUE(scene.function.init(run, references));
  EXPECT_FALSE(references);
  EXPECT_TRUE(scene.function.doit(references));
  EXPECT_TRUE(scene.function.exit());
}

// The cases cover two, three and four given points, both control point forms and orders from 2,
// the lowest allowed, up to 6. The four-point corners are not a parallelogram, so the patch has a
// real twist to reproduce.
INSTANTIATE_TEST_SUITE_P(Points, KorDMFuncPatchGenerateCornerPatch,
                         ::testing::Values(PgCornerPatchCase{"TwoBezier",
                                                             {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 1, 1)},
                                                             Kor3dDirection(1, 0, 0),
                                                             Kor3dDirection(0, 1, 0),
                                                             1,
                                                             4},
                                           PgCornerPatchCase{
                                               "ThreeBSpline",
                                               {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0.2), Kor3dPoint(1.3, 1, 0.5)},
                                               Kor3dDirection(),
                                               Kor3dDirection(),
                                               2,
                                               3},
                                           PgCornerPatchCase{"FourBezier",
                                                             {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0.2),
                                                              Kor3dPoint(1.3, 1, 0.5), Kor3dPoint(-0.1, 1.1, 0.4)},
                                                             Kor3dDirection(),
                                                             Kor3dDirection(),
                                                             1,
                                                             6},
                                           PgCornerPatchCase{"FourBilinear",
                                                             {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0.2),
                                                              Kor3dPoint(1.3, 1, 0.5), Kor3dPoint(-0.1, 1.1, 0.4)},
                                                             Kor3dDirection(),
                                                             Kor3dDirection(),
                                                             1,
                                                             2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Form 3 gives a mesh in place of a control point surface. The four corners are not a
// parallelogram: corner 0 minus 1 minus 2 plus 3 is (0.5, 0, 1), so the patch is curved and a
// wrong vertex can't hide in a plane.
TEST(KorDMFuncPatchGenerate, AMeshPatchHasItsVerticesOnTheBilinearPatch) {
  PgScene scene;
  auto record = pg_record(&scene.set, 1, 4, 3);
  record.tolerance = 0.01;
  scene.function.set_parameter(record);
  ASSERT_TRUE(scene.function.set_points(
      KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0.5), Kor3dPoint(2.5, 2, 1.5), Kor3dPoint(0, 2, 0)},
      Kor3dDirection(), Kor3dDirection()));
  const KorArray<Kor3dPoint> corners = scene.function.points();
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  const auto* mesh = dynamic_cast<const KorScScan*>(scene.function.new_patches()[0]->get_working_entity());
  ASSERT_NE(mesh, nullptr);
  // A mesh of the whole patch needs at least its four corners. The check also keeps the loop below
  // from passing with nothing to measure.
  ASSERT_GT(mesh->n_vertices(), 3u);
  double worst = 0.0;
  // Vertices are reached through the mesh faces, so one shared by several faces is measured more
  // than once, which does not alter a maximum.
  for (KorScMeshFaceIterator it(mesh); !it.done(); it.next())
    for (std::size_t k = 0; k < it.current_item()->n_vertices(); ++k) {
      const KorScVertex* vertex = it.current_item()->vertex(k);
      // The vertex's own uv goes straight into the bilinear formula, so the test checks position
      // and parameters together. It measures vertices and not the flat faces between them, which
      // is why the bound can be far below the meshing tolerance of 0.01.
      worst = std::max(worst, vertex->point().distance(pg_bilinear(corners, vertex->uv().u(), vertex->uv().v())));
    }
  EXPECT_LT(worst, 1e-12);
}

// The session's modifier works under its cache: the replaced patch stays
// with the cache for undo.
TEST(KorDMFuncPatchGenerate, NewCornersReplaceThePatchAndUndoBringsTheFirstBack) {
  KorCMCache cache;
  PgScene scene(1, nullptr, &cache);
  auto record = pg_record(&scene.set, 1, 4, 1);
  scene.function.set_parameter(record);
  // Work has to happen between open_step and close_step to belong to a step. The number given here
  // is the one that undo_redo later takes to return to the state after this step.
  ASSERT_TRUE(cache.open_step(1));
  ASSERT_TRUE(
      scene.function.set_points(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)},
                                Kor3dDirection(), Kor3dDirection()));
  ASSERT_TRUE(cache.close_step());
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  // This pointer is compared and looked up again after the patch has been replaced. That relies on
  // the cache keeping the replaced object, so the same test without a cache would not be valid.
  KorDMObject* first = scene.function.new_patches()[0];
  ASSERT_TRUE(cache.open_step(2));
  ASSERT_TRUE(
      scene.function.set_points(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 1), Kor3dPoint(2, 2, 1)},
                                Kor3dDirection(), Kor3dDirection()));
  ASSERT_TRUE(cache.close_step());
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  KorDMObject* second = scene.function.new_patches()[0];
  // New corners produce a new object and do not reshape the old one. Anyone holding the earlier
  // pointer therefore holds a patch that is no longer in the set.
  EXPECT_NE(second, first);
  EXPECT_FALSE(scene.set.is_member(first));
  EXPECT_TRUE(scene.set.is_member(second));
  // Going back to step 1 has to restore two things together: the function's own list of patches
  // and the membership in the set. The original object must return, not an equal copy.
  ASSERT_TRUE(cache.undo_redo(1));
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  EXPECT_EQ(scene.function.new_patches()[0], first);
  EXPECT_TRUE(scene.set.is_member(first));
  EXPECT_FALSE(scene.set.is_member(second));
  // Going forward to step 2 brings the second patch back into both places, again as the same
  // object.
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_EQ(scene.function.new_patches()[0], second);
  EXPECT_TRUE(scene.set.is_member(second));
}

struct PgPointsRefusal {
  const char* name;
  int mode;
  KorArray<Kor3dPoint> points;
  Kor3dDirection d1, d2;
  // Where the refusal is reported. Bad points or directions share one place, while the wrong mode
  // has its own.
  int report;
};

class KorDMFuncPatchGeneratePointsRefusal : public ::testing::TestWithParam<PgPointsRefusal> {};

// In corner mode valid corners are set first, so there is something that a refused call could
// damage. In face mode nothing can be set beforehand, and the corners must simply stay empty.
TEST_P(KorDMFuncPatchGeneratePointsRefusal, KeepsTheCorners) {
  const PgPointsRefusal& c = GetParam();
  PgScene scene;
  auto record = pg_record(&scene.set, c.mode);
  scene.function.set_parameter(record);
  KorArray<Kor3dPoint> before;
  if (c.mode == 1) {
    ASSERT_TRUE(
        scene.function.set_points(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)},
                                  Kor3dDirection(), Kor3dDirection()));
    // A copy taken before the refused call. Holding a reference would compare the function's
    // corners with themselves.
    before = scene.function.points();
  }
  // Created after the valid setup, so the single expected report must come from the refused call.
  KorAssertionRecorder recorder;
  EXPECT_FALSE(scene.function.set_points(c.points, c.d1, c.d2));
  EXPECT_EQ(recorder.stems_and_lines(), (PgLines{{"kordmfuncpatchgenerate", c.report}}));
  EXPECT_EQ(scene.function.points(), before);
}

const double kPgNaN = std::nan("");
const double kPgInf = std::numeric_limits<double>::infinity();

// A direction holding the given components as they are. The public
// constructors normalise (and turn a non-finite vector into the null
// direction), so this is how a corrupted direction handed over by a caller
// is made.
Kor3dDirection pg_raw_direction(double x, double y, double z) {
  // Copying raw bytes over the object is defined only for a trivially copyable type, and the size
  // check makes sure that three doubles fill it exactly. If the direction ever gains a member or
  // changes its layout, compilation stops here instead of the tests running on garbage.
  static_assert(std::is_trivially_copyable_v<Kor3dDirection> && sizeof(Kor3dDirection) == 3 * sizeof(double));
  const double raw[3] = {x, y, z};
  Kor3dDirection direction;
  // The cast to void* tells the compiler that overwriting a class object bytewise is intended. No
  // constructor runs on the values, so a NaN, an infinity or a null vector stays as given.
  std::memcpy(static_cast<void*>(&direction), raw, sizeof raw);
  return direction;
}

// Between two and four points are accepted, so one and five are the nearest counts outside.
// Parallel directions such as x and -x have a null cross product and so no normal for the lift,
// and collinear points span no area. FaceMode passes good points, which leaves the mode as the
// reason for its refusal.
INSTANTIATE_TEST_SUITE_P(
    Inputs, KorDMFuncPatchGeneratePointsRefusal,
    ::testing::Values(PgPointsRefusal{"OnePoint", 1, {Kor3dPoint(0, 0, 0)}, Kor3dDirection(), Kor3dDirection(), 310},
                      PgPointsRefusal{"FivePoints",
                                      1,
                                      {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0),
                                       Kor3dPoint(0, 1, 0), Kor3dPoint(0.5, 0.5, 0)},
                                      Kor3dDirection(),
                                      Kor3dDirection(),
                                      310},
                      PgPointsRefusal{"ParallelDirections",
                                      1,
                                      {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 1, 1)},
                                      Kor3dDirection(1, 0, 0),
                                      Kor3dDirection(-1, 0, 0),
                                      310},
                      PgPointsRefusal{"NaNDirection",
                                      1,
                                      {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 1, 1)},
                                      Kor3dDirection(1, 0, 0),
                                      pg_raw_direction(0, kPgNaN, 0),
                                      310},
                      PgPointsRefusal{"InfiniteDirection",
                                      1,
                                      {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 1, 1)},
                                      pg_raw_direction(kPgInf, 0, 0),
                                      Kor3dDirection(0, 1, 0),
                                      310},
                      PgPointsRefusal{"NullDirection",
                                      1,
                                      {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 1, 1)},
                                      Kor3dDirection(1, 0, 0),
                                      pg_raw_direction(0, 0, 0),
                                      310},
                      PgPointsRefusal{"NaNPoint",
                                      1,
                                      {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(kPgNaN, 1, 0)},
                                      Kor3dDirection(),
                                      Kor3dDirection(),
                                      310},
                      PgPointsRefusal{"CollinearPoints",
                                      1,
                                      {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 1), Kor3dPoint(3, 3, 3)},
                                      Kor3dDirection(),
                                      Kor3dDirection(),
                                      310},
                      PgPointsRefusal{"FaceMode",
                                      2,
                                      {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)},
                                      Kor3dDirection(),
                                      Kor3dDirection(),
                                      301}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- face generation --------------------------------------------------------------------

// A bicubic Bezier patch over [0, 1]^2, about 3 x 3 with bulges.
KorCgBezierSurface* pg_bicubic() {
  // The control points are evenly spaced in x and y, and the height is a product of a sine and a
  // cosine scaled by 0.6. Position in the plane is therefore linear in the parameters and just the
  // height bends, so a point in uv is easy to picture on the face. The caller owns the surface
  // returned.
  KorArray<Kor3dPoint> net;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) net.append(Kor3dPoint(i, j, 0.6 * std::sin(1.3 * i + 0.4) * std::cos(0.8 * j)));
  return new KorCgBezierSurface(3, 3, net, nullptr, false);
}

// A cubic spline through 201 points of the surface along the uv path.
KorCgCurve* pg_curve_on(const KorCgSurface& surface, const std::function<KorUVPar(double)>& path) {
  // The curve meets the surface at the sampled points but is a fit in space, not a surface curve,
  // so the function has to bring it onto the surface itself. The caller takes over the raw
  // pointer.
  KorArray<Kor3dPoint> points;
  for (int i = 0; i <= 200; ++i) points.append(surface.position(path(i / 200.0)));
  KorCgSplineCurve* curve = nullptr;
  // ASSERT_TRUE returns without a value and can't be used in a function with a result, so a failed
  // fit is recorded with EXPECT_TRUE and the function carries on to its return.
  EXPECT_TRUE(KelCgCrvConvertPolygonToSpline(points, curve, 3).ok());
  return curve;
}

KorUVPar pg_crossing(double s) {
  return KorUVPar(s, 0.45 + 0.1 * std::sin(4.0 * s));
}

// Largest distance from the curve of 61 samples of each new loop piece (not
// on the border of the uv box): S(c(t)) and the edge's space curve.
double pg_new_edge_distance(const KorBrFace& face, const KorCgCurve& curve, bool& found) {
  // The result alone can't tell a perfect edge from no edge, since both give a distance of 0. The
  // flag makes that difference, so callers must check it along with the distance.
  found = false;
  double worst = 0.0;
  KorArray<KorBrDirEdge*> diredges;
  face.get_diredges(diredges);
  for (const KorBrDirEdge* d : diredges) {
    // The midpoint of the piece decides whether it is an old border or a new edge. An end point
    // would not do, because a new edge may start and end on the border.
    const KorUVPar m = d->surface_curve(0)->uv(d->interval().param(0.5));
    // Measures the distance to the nearest side of the unit square, so the helper suits faces on
    // surfaces with that parameter range, such as those from pg_bicubic.
    if (std::min({m.u(), 1.0 - m.u(), m.v(), 1.0 - m.v()}) < 1e-6) continue;
    found = true;
    for (int i = 0; i <= 60; ++i) {
      // The edge exists twice, as a curve in the parameters of the surface and as a curve in
      // space, and each is sampled over its own range. Checking one alone would miss the case
      // where the two have drifted apart.
      for (const Kor3dPoint& p : {d->surface_curve(0)->position(d->interval().param(i / 60.0)),
                                  d->edge()->geometry()->position(d->edge()->range().param(i / 60.0))}) {
        double t = 0.0, dist = 0.0;
        EXPECT_TRUE(KelCgCrvDistPt(&curve, p, 1e-12, t, dist).ok());
        worst = std::max(worst, dist);
      }
    }
  }
  return worst;
}

struct PgSideCase {
  const char* name;
  // A parameter point on the side to keep, followed by one across the curve that must be trimmed
  // away. Checking both shows that the face was cut and that the right part survived.
  KorUVPar picked;
  KorUVPar other;
  // Picks a face built on the surface in place of the bare surface, since both kinds of object are
  // accepted as input.
  bool as_face;
};

class KorDMFuncPatchGenerateFace : public ::testing::TestWithParam<PgSideCase> {};

TEST_P(KorDMFuncPatchGenerateFace, KeepsThePickedSideWithItsNewEdgeOnTheCurve) {
  const PgSideCase& c = GetParam();
  PgScene scene;
  std::unique_ptr<KorCgBezierSurface> surface(pg_bicubic());
  // The two branches have unrelated pointer types as far as the conditional operator is concerned,
  // so both are cast to the common base. Each takes a clone, and the local surface remains
  // available for building the curve.
  KorCgEntity* picked_entity = c.as_face ? static_cast<KorCgEntity*>(new KorBrFace(surface->clone(), true))
                                         : static_cast<KorCgEntity*>(surface->clone());
  auto* picked = new KorDMObject(picked_entity, nullptr);
  // The picked object and the boundary go into the unattached set, which shows that the inputs
  // need not belong to the set that receives the new face.
  scene.sources.add_object(picked, true, false);
  KorCgEntity* curve_entity = pg_curve_on(*surface, pg_crossing);
  auto* boundary = new KorDMObject(curve_entity, nullptr);
  scene.sources.add_object(boundary, true, false);
  auto record = pg_record(&scene.set, 2);
  scene.function.set_parameter(record);
  ASSERT_TRUE(
      scene.function.set_face_generation(picked, c.picked, KorArray<KorDMObject*>{boundary}, Kor3dDirection(0, 0, 1)));
  // The argument false asks for the new faces without storing them in a database; this scene has
  // none.
  const KorArray<KorDMObject*>& patches = scene.function.get_new_surfaces(false);
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_TRUE(scene.set.is_member(patches[0]));
  const KorBrFace* face = KorBrFace::cast(patches[0]->get_working_entity());
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->check_validity().ok());
  EXPECT_TRUE(face->param_in_face(c.picked));
  EXPECT_FALSE(face->param_in_face(c.other));
  bool found = false;
  // The bound covers both the projection of the fitted curve onto the surface and the fit of the
  // new edge, so it is much looser than the bounds for corner patches.
  EXPECT_LE(pg_new_edge_distance(*face, *static_cast<const KorCgCurve*>(boundary->get_working_entity()), found), 0.001);
  EXPECT_TRUE(found);
  // Mode 2 is complete with the call: the steps have nothing to run.
  EXPECT_FALSE(scene.function.doit(false));
  // In corner mode doit and exit answer true once a patch exists. In face mode they answer false
  // even after success, so false from them must not be read as a failed generation.
  EXPECT_FALSE(scene.function.exit());
}

// The same crossing curve is used with a pick on either side of it, so a function that kept a
// fixed side would fail one of the first two cases. The last case starts from a face and picks at
// another u.
INSTANTIATE_TEST_SUITE_P(Sides, KorDMFuncPatchGenerateFace,
                         ::testing::Values(PgSideCase{"SurfaceBelow", KorUVPar(0.5, 0.1), KorUVPar(0.5, 0.9), false},
                                           PgSideCase{"SurfaceAbove", KorUVPar(0.5, 0.9), KorUVPar(0.5, 0.1), false},
                                           PgSideCase{"FaceBelow", KorUVPar(0.3, 0.05), KorUVPar(0.3, 0.95), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A null pointer and an object that holds a surface come before the real boundary. Each is
// reported and skipped, and the remaining curve still trims the face.
TEST(KorDMFuncPatchGenerate, LeavesMissingBoundaryCurvesOutOfTheTrim) {
  PgScene scene;
  std::unique_ptr<KorCgBezierSurface> surface(pg_bicubic());
  KorDMObject* picked = scene.add(surface->clone());
  KorDMObject* not_a_curve = scene.add(surface->clone());
  KorDMObject* boundary = scene.add(pg_curve_on(*surface, pg_crossing));
  auto record = pg_record(&scene.set, 2);
  scene.function.set_parameter(record);
  KorAssertionRecorder recorder;
  ASSERT_TRUE(scene.function.set_face_generation(
      picked, KorUVPar(0.5, 0.9), KorArray<KorDMObject*>{nullptr, not_a_curve, boundary}, Kor3dDirection(0, 0, 1)));
  // Both unusable entries are reported from the same place, once per entry.
  EXPECT_EQ(recorder.stems_and_lines(), (PgLines{{"kordmfuncpatchgenerate", 464}, {"kordmfuncpatchgenerate", 464}}));
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  // A second generation on the same function is refused.
  recorder.clear();
  EXPECT_FALSE(scene.function.set_face_generation(picked, KorUVPar(0.5, 0.1), KorArray<KorDMObject*>{boundary},
                                                  Kor3dDirection(0, 0, 1)));
  EXPECT_EQ(recorder.stems_and_lines(), (PgLines{{"kordmfuncpatchgenerate", 365}}));
  // The refused second call leaves the face of the first one in place, although it asked for the
  // other side.
  EXPECT_EQ(scene.function.new_patches().size(), 1u);
}

// Boundaries given as curves on another surface object equal to the picked
// one (a surface curve, a section, a surface intersection whose second curve
// lies on it) are put onto the picked face's surface.
struct PgSurfaceCurveCase {
  const char* name;
  // Turns the curve on the twin surface into the boundary entity for the case. The flat surface in
  // the second argument is used by the intersection case, which needs another surface for its
  // first curve.
  std::function<KorCgEntity*(KorBrSurfaceCurve* on_twin, const KorCgSurface* elsewhere)> wrap;
};

class KorDMFuncPatchGenerateSurfaceCurve : public ::testing::TestWithParam<PgSurfaceCurveCase> {};

TEST_P(KorDMFuncPatchGenerateSurfaceCurve, TrimsByTheCurveOnTheEqualSurface) {
  PgScene scene;
  std::unique_ptr<KorCgBezierSurface> surface(pg_bicubic());
  // Equal in shape to the picked surface but a separate object. Recognising the surface by its
  // address would fail here, which is the situation under test.
  std::unique_ptr<KorCgBezierSurface> twin(pg_bicubic());
  // A flat patch at height 5, well above the bicubic one, whose control heights stay within 0.6 of
  // zero. A curve on it can't be mistaken for one on the picked surface.
  const KorArray<Kor3dPoint> flat{Kor3dPoint(0, 0, 5), Kor3dPoint(1, 0, 5), Kor3dPoint(0, 1, 5), Kor3dPoint(1, 1, 5)};
  std::unique_ptr<KorCgBezierSurface> elsewhere(new KorCgBezierSurface(1, 1, flat, nullptr, false));
  KorDMObject* picked = scene.add(surface->clone());
  KorArray<Kor3dPoint> uv_points;
  // The parameter curve is built from points with u in x, v in y and 0 in z. It runs from v = 0 to
  // v = 1 with u between 0.6 and 0.7, so it crosses the face the other way from pg_crossing, and
  // the picks lie at u = 0.1 and u = 0.9.
  for (int i = 0; i <= 40; ++i) uv_points.append(Kor3dPoint(0.6 + 0.1 * std::sin(3.0 * i / 40.0), i / 40.0, 0.0));
  KorCgSplineCurve* uv_curve = nullptr;
  ASSERT_TRUE(KelCgCrvConvertPolygonToSpline(uv_points, uv_curve, 3).ok());
  std::unique_ptr<KorCgSplineCurve> owned(uv_curve);
  auto* on_twin = new KorBrSplSurfaceCurve(twin.get(), *uv_curve);
  // The measure: the same curve on the picked surface.
  const KorBrSplSurfaceCurve expected(surface.get(), *uv_curve);
  KorDMObject* boundary = scene.add(GetParam().wrap(on_twin, elsewhere.get()));
  auto record = pg_record(&scene.set, 2);
  scene.function.set_parameter(record);
  ASSERT_TRUE(scene.function.set_face_generation(picked, KorUVPar(0.1, 0.5), KorArray<KorDMObject*>{boundary},
                                                 Kor3dDirection(0, 0, 1)));
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  const KorBrFace* face = KorBrFace::cast(scene.function.new_patches()[0]->get_working_entity());
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->param_in_face(KorUVPar(0.1, 0.5)));
  EXPECT_FALSE(face->param_in_face(KorUVPar(0.9, 0.5)));
  bool found = false;
  // Measured against the curve laid on the picked face's own source surface, not against the
  // boundary object, because a section or an intersection is not itself the curve to compare with.
  EXPECT_LE(pg_new_edge_distance(*face, expected, found), 0.001);
  EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KorDMFuncPatchGenerateSurfaceCurve,
    ::testing::Values(PgSurfaceCurveCase{"SurfaceCurve",
                                         [](KorBrSurfaceCurve* c, const KorCgSurface*) -> KorCgEntity* { return c; }},
                      PgSurfaceCurveCase{"Section",
                                         [](KorBrSurfaceCurve* c, const KorCgSurface*) -> KorCgEntity* {
                                           // The section holds the surface curve, so the function
                                           // has to take the curve out before it can trim by it.
                                           return new KorSectionsResult(c);
                                         }},
                      PgSurfaceCurveCase{"Intersection",
                                         [](KorBrSurfaceCurve* c, const KorCgSurface* other) -> KorCgEntity* {
                                           // A straight line in the parameters of the flat
                                           // surface, from corner to corner. It serves as the
                                           // first curve of the intersection and is of no use for
                                           // the trim.
                                           auto* first = KorBrSplSurfaceCurve::make_segment(other, KorUVPar(0, 0),
                                                                                            KorUVPar(1, 1), 0.0, 1.0);
                                           // The usable curve is given second on purpose. A
                                           // function that looked at the first curve alone would
                                           // find one on a foreign surface.
                                           return new KorSSIResult(first, c);
                                         }}),
    [](const auto& info) { return std::string(info.param.name); });

struct PgFaceRefusal {
  const char* name;
  int mode;
  // The two flags choose what is picked: nothing, or the boundary curve itself. With both false a
  // proper surface is picked and the fault lies in another field.
  bool null_object;
  bool curve_object;
  KorUVPar par;
  // Defaults to z, the valid direction used by the successful tests, so just the cases about a bad
  // direction need to name one.
  Kor3dDirection direction = Kor3dDirection::z_dir();
};

class KorDMFuncPatchGenerateFaceRefusal : public ::testing::TestWithParam<PgFaceRefusal> {};

TEST_P(KorDMFuncPatchGenerateFaceRefusal, MakesNothing) {
  const PgFaceRefusal& c = GetParam();
  PgScene scene;
  std::unique_ptr<KorCgBezierSurface> surface(pg_bicubic());
  // The boundary is a good crossing curve in all cases, which leaves the one bad input as the
  // reason for the refusal.
  KorDMObject* boundary = scene.add(pg_curve_on(*surface, pg_crossing));
  KorDMObject* picked = c.null_object ? nullptr : (c.curve_object ? boundary : scene.add(surface->clone()));
  auto record = pg_record(&scene.set, c.mode);
  scene.function.set_parameter(record);
  KorAssertionRecorder recorder;
  EXPECT_FALSE(scene.function.set_face_generation(picked, c.par, KorArray<KorDMObject*>{boundary}, c.direction));
  EXPECT_EQ(recorder.stems_and_lines(), (PgLines{{"kordmfuncpatchgenerate", 365}}));
  EXPECT_TRUE(scene.function.new_patches().empty());
  // Besides the empty list of patches, the function must not hold on to a face from the refused
  // call.
  EXPECT_EQ(scene.function.face(), nullptr);
}

// CornerMode has valid input and the wrong mode. The NaN and infinite directions come from
// pg_raw_direction, because the normal constructors would replace them before the function could
// see them.
INSTANTIATE_TEST_SUITE_P(Inputs, KorDMFuncPatchGenerateFaceRefusal,
                         ::testing::Values(PgFaceRefusal{"CornerMode", 1, false, false, KorUVPar(0.5, 0.9)},
                                           PgFaceRefusal{"NoObject", 2, true, false, KorUVPar(0.5, 0.9)},
                                           PgFaceRefusal{"CurveObject", 2, false, true, KorUVPar(0.5, 0.9)},
                                           PgFaceRefusal{"NaNParameter", 2, false, false, KorUVPar(kPgNaN, 0.9)},
                                           PgFaceRefusal{"NaNDirection", 2, false, false, KorUVPar(0.5, 0.9),
                                                         pg_raw_direction(0, 0, kPgNaN)},
                                           PgFaceRefusal{"InfiniteDirection", 2, false, false, KorUVPar(0.5, 0.9),
                                                         pg_raw_direction(0, -kPgInf, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The input passes the checks, unlike in the refusal cases above, and the failure comes from the
// trim itself. That is why the report comes from a different place.
TEST(KorDMFuncPatchGenerate, ATrimThatCutsNothingOffFails) {
  PgScene scene;
  std::unique_ptr<KorCgBezierSurface> surface(pg_bicubic());
  KorDMObject* picked = scene.add(surface->clone());
  // A short curve in the middle of the face: its ends are too far from the
  // boundary to be extended.
  KorDMObject* boundary = scene.add(pg_curve_on(*surface, [](double s) { return KorUVPar(0.4 + 0.2 * s, 0.5); }));
  auto record = pg_record(&scene.set, 2);
  scene.function.set_parameter(record);
  KorAssertionRecorder recorder;
  EXPECT_FALSE(scene.function.set_face_generation(picked, KorUVPar(0.5, 0.9), KorArray<KorDMObject*>{boundary},
                                                  Kor3dDirection(0, 0, 1)));
  EXPECT_EQ(recorder.stems_and_lines(), (PgLines{{"kordmfuncpatchgenerate", 573}}));
  // A face that was not cut must not be handed out as a result, so the list stays empty.
  EXPECT_TRUE(scene.function.new_patches().empty());
}

TEST(KorDMFuncPatchGenerate, StoresTheNewFacesOnlyWhenAsked) {
  // Declared before the scene so that it is destroyed after it; the scene's control keeps a
  // pointer to it.
  KorDMTestDatabase db;
  PgScene scene(1, &db);
  std::unique_ptr<KorCgBezierSurface> surface(pg_bicubic());
  KorDMObject* picked = scene.add(surface->clone());
  KorDMObject* boundary = scene.add(pg_curve_on(*surface, pg_crossing));
  auto record = pg_record(&scene.set, 2);
  scene.function.set_parameter(record);
  ASSERT_TRUE(scene.function.set_face_generation(picked, KorUVPar(0.5, 0.9), KorArray<KorDMObject*>{boundary},
                                                 Kor3dDirection(0, 0, 1)));
  // Asking with false must leave the face without a database key. The pointer is kept so that the
  // same object can be looked at again after the storing call.
  const KorDMObject* patch = scene.function.get_new_surfaces(false)[0];
  EXPECT_EQ(patch->get_db_item_key(true), nullptr);
  // The result is not needed here. The call is made for its effect, which is to store the faces
  // that were already generated.
  scene.function.get_new_surfaces(true);
  EXPECT_NE(patch->get_db_item_key(true), nullptr);
  EXPECT_EQ(patch->get_db_obj(), &db);
}

// ---- static steps -----------------------------------------------------------------------

TEST(KorDMFuncPatchGenerate, InitTellsReferencesAndReportsASetOfNoRole) {
  struct Case {
    KorDM::ObjectType type;
    bool references;
    PgLines reports;
  };
  // A set of type 3 is not attached: the lookup reports that too.
  for (const Case& c : {Case{1, false, {}}, Case{2, true, {}},
                        Case{3, false, {{"kordmobjectset_i", 129}, {"kordmfuncpatchgenerate", 593}}}}) {
    PgScene scene(c.type);
    auto record = pg_record(&scene.set, 1);
    scene.function.set_parameter(record);
    KorAssertionRecorder recorder;
    bool run = true;
    // Set to the opposite of the expected answer, and run to true, so a step that forgot to write
    // either one would fail the checks.
    bool references = !c.references;
    // No patch yet: nothing to run.
    EXPECT_FALSE(scene.function.init(run, references));
    EXPECT_FALSE(run);
    EXPECT_EQ(references, c.references);
    EXPECT_EQ(recorder.stems_and_lines(), c.reports);
    // With no corners set there is no patch, so doit answers false as init did, whatever the type
    // of the set.
    EXPECT_FALSE(scene.function.doit(references));
  }
}

TEST(KorDMFuncPatchGenerate, DeletedFunctionIsInvalidAndASecondDeleteIsReported) {
  // Stands alone without a scene, as deletion needs neither a modifier nor a set.
  KorDMFuncPatchGenerate function;
  EXPECT_TRUE(function.is_valid());
  function.delete_object();
  // Deleting marks the object as invalid but does not free it, so the local variable can still be
  // asked about its state and is destroyed normally at the end of the test.
  EXPECT_FALSE(function.is_valid());
  EXPECT_TRUE(function.is_physically_deletable());
  KorAssertionRecorder recorder;
  function.delete_object();
  // Checks that the expected report is among those recorded, not that it is the sole one, so
  // further reports from the second deletion would not fail the test.
  EXPECT_TRUE(recorder.contains("kordmfuncpatchgenerate", 158));
}

// ---- undo and redo ----------------------------------------------------------------------

TEST(KorDMFuncPatchGenerate, CornersAndOrderComeBackWithUndoAndRedo) {
  KorCMCache cache;
  PgScene scene(1, nullptr, &cache);
  const KorArray<Kor3dPoint> first{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)};
  const KorArray<Kor3dPoint> second{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 1), Kor3dPoint(2, 3, 1), Kor3dPoint(0, 3, 0)};
  ASSERT_TRUE(cache.open_step(1));
  // Set inside the first step, so order 4 belongs to the state that the later undo returns to.
  auto record = pg_record(&scene.set, 1, 4);
  scene.function.set_parameter(record);
  scene.function.set_points(first, Kor3dDirection(), Kor3dDirection());
  ASSERT_TRUE(cache.close_step());
  const KorArray<Kor3dPoint> corners1 = scene.function.points();
  ASSERT_TRUE(cache.open_step(2));
  scene.function.set_points(second, Kor3dDirection(), Kor3dDirection());
  record.order = 6;
  // New corners and a new order fall into the same step. One undo therefore has to take both back,
  // and one redo has to bring both again.
  EXPECT_TRUE(scene.function.set_parameter(record));
  ASSERT_TRUE(cache.close_step());
  const KorArray<Kor3dPoint> corners2 = scene.function.points();
  // Makes sure that the two states differ. If they were equal, the comparisons below would pass
  // without undo doing anything.
  ASSERT_NE(corners1, corners2);
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(scene.function.points(), corners1);
  EXPECT_EQ(scene.function.order(), 4);
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_EQ(scene.function.points(), corners2);
  EXPECT_EQ(scene.function.order(), 6);
}

// The face mode counterpart of the corner patch test: here undo has to leave the function with no
// patch at all, not with an earlier one.
TEST(KorDMFuncPatchGenerate, NewFacesLeaveAndReturnWithUndoAndRedo) {
  KorCMCache cache;
  PgScene scene(1, nullptr, &cache);
  std::unique_ptr<KorCgBezierSurface> surface(pg_bicubic());
  KorDMObject* picked = scene.add(surface->clone());
  KorDMObject* boundary = scene.add(pg_curve_on(*surface, pg_crossing));
  auto record = pg_record(&scene.set, 2);
  // The inputs and the parameters are set before any step is open, so they stay in place when the
  // generation is undone.
  scene.function.set_parameter(record);
  ASSERT_TRUE(cache.open_step(1));
  ASSERT_TRUE(scene.function.set_face_generation(picked, KorUVPar(0.5, 0.9), KorArray<KorDMObject*>{boundary},
                                                 Kor3dDirection(0, 0, 1)));
  ASSERT_TRUE(cache.close_step());
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  KorDMObject* patch = scene.function.new_patches()[0];
  // Step 0 stands for the state before the first step. The pointer kept above remains usable for
  // the membership check because the cache holds the face that was taken out.
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_TRUE(scene.function.new_patches().empty());
  EXPECT_FALSE(scene.set.is_member(patch));
  ASSERT_TRUE(cache.undo_redo(1));
  ASSERT_EQ(scene.function.new_patches().size(), 1u);
  // Redo must return the same face object and not generate an equal one, so pointers taken before
  // the undo are good again.
  EXPECT_EQ(scene.function.new_patches()[0], patch);
  EXPECT_TRUE(scene.set.is_member(patch));
}

}  // namespace
