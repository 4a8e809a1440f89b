// The generation in an engine session, below the operator: the settings read
// from the inputs (flags that count only as exactly 1, smoothing only when on),
// the entities lent to the session and handed back, and what smoothing off
// means for a fitted result.
#include "BLXSurfaceGenerationSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BLXCLASurfaceGeneration.h"
#include "KorBrContainer.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"

namespace {
// A minimal concrete operator that exists for its setters and getters. The overrides fill in the
// abstract methods with neutral values, so that settings can be read from real inputs without the
// component runtime; its Run does no work.
class SurfaceGenerationInputs : public BLXCLASurfaceGeneration {
 public:
  const DRXString* GetOperatorId() override { return nullptr; }
  int Run() override { return 0; }

 protected:
  HRESULT AttachOperatorComponentParameters() override { return S_OK; }
  BLXOperatorComponentParameters* CreateOperatorParameters() override { return nullptr; }
};

// The first members are the raw inputs as a caller sets them, the last three the values expected
// in the settings after reading.
struct SettingsCase {
  const char* name;
  unsigned char doSmoothing;
  double factor;
  unsigned char relative, project;
  double smoothing;
  bool useRelative, projectInPlane;
};

class SurfaceGenerationSettingsTable : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SurfaceGenerationSettingsTable, FlagsAndSmoothingAsTheGeneratorGetsThem) {
  const SettingsCase& c = GetParam();
  SurfaceGenerationInputs inputs;
  inputs.SetDoSmoothing(c.doSmoothing);
  inputs.SetSmoothingFactor(c.factor);
  inputs.SetUseRelativeTolerance(c.relative);
  inputs.SetProjectInPlane(c.project);
  // This and the next two values are the same in every row and differ from the defaults (1, 0.1
  // and 2), so a setting that was not carried over would show.
  inputs.SetRelativeTolerance(7);
  inputs.SetTolerance(0.25);
  inputs.SetOrder(5);
  DRXListValDRXMathVector vectors;
  vectors.Append(DRXMathVector(1, 2, 3));
  inputs.SetPlaneVectors(&vectors);
  const BLXSurfaceGenerationSettings s = BLXReadSurfaceGenerationSettings(inputs);
  EXPECT_EQ(s.smoothingFactor, c.smoothing);
  EXPECT_EQ(s.useRelativeTolerance, c.useRelative);
  EXPECT_EQ(s.projectInPlane, c.projectInPlane);
  EXPECT_EQ(s.relativeTolerance, 7);
  EXPECT_EQ(s.tolerance, 0.25);
  EXPECT_EQ(s.order, 5);
  ASSERT_EQ(s.planeVectors.size(), 1u);
  // The settings hold the vectors in an array counted from 0, unlike the operator's lists, which
  // start at 1.
  EXPECT_EQ(s.planeVectors[0].z(), 3.0);
}

// The flags are not read alike. A relative or project flag of 2 counts as off, while a smoothing
// flag of 9 counts as on and lets the factor 2.5 through. With smoothing off, the factor 5 becomes
// 0.
INSTANTIATE_TEST_SUITE_P(Table, SurfaceGenerationSettingsTable,
                         ::testing::Values(SettingsCase{"SmoothingOffFactor5", 0, 5.0, 0, 0, 0.0, false, false},
                                           SettingsCase{"RelativeFlag2IsOff", 0, 0.0, 2, 2, 0.0, false, false},
                                           SettingsCase{"FlagsOf1Count", 1, 5.0, 1, 1, 5.0, true, true},
                                           SettingsCase{"AnyNonZeroSmoothingIsOn", 9, 2.5, 0, 0, 2.5, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The list is left as it was, its entities unchanged and still the caller's
// (deleted here once each), every session object gone; an empty list makes
// no session at all.
TEST(SurfaceGenerationSession, LendsTheEntitiesAndHandsThemBack) {
  const int before = KorDMObject::n_registered();
  // The test owns both curves through unique_ptr. If the session deleted or kept one of them, it
  // would be deleted twice at the end of the test.
  std::unique_ptr<KorCgBezierCurve> a(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(4, 1, 0)}));
  std::unique_ptr<KorCgBezierCurve> b(
      new KorCgBezierCurve({Kor3dPoint(0, 3, 0), Kor3dPoint(2, 4, 0), Kor3dPoint(4, 3, 0)}));
  KorArray<KorCgEntity*> entities;
  entities.append(a.get());
  entities.append(b.get());
  entities.append(a.get());  // listed twice: one object of the session
  BLXSurfaceGenerationSettings settings;
  settings.order = 4;
  // The returned surface belongs to the caller and outlives the session that made it, so it is
  // used here after that session is gone.
  std::unique_ptr<KorCgEntity> made(BLXGenerateSurfaceInSession(entities, settings));
  EXPECT_NE(dynamic_cast<KorCgBezierSurface*>(made.get()), nullptr);
  ASSERT_EQ(entities.size(), 3u);
  EXPECT_EQ(entities[0], a.get());
  EXPECT_EQ(entities[1], b.get());
  EXPECT_EQ(entities[2], a.get());
  EXPECT_EQ(b->n_control_points(), 3u);
  EXPECT_EQ(b->control_point(1).distance(Kor3dPoint(2, 4, 0)), 0.0);
  EXPECT_EQ(KorDMObject::n_registered(), before);

  // Clears the pointers from the list; the curves themselves stay with their owners. The session
  // count is taken afterwards, so the first call's session is not part of the comparison.
  entities.clear();
  const int sessions = BLXSurfaceGenerationSessionsMade();
  EXPECT_EQ(BLXGenerateSurfaceInSession(entities, settings), nullptr);
  EXPECT_EQ(KorDMObject::n_registered(), before);
  EXPECT_EQ(BLXSurfaceGenerationSessionsMade(), sessions);
}

// Types are plain integers here, as the settings hold them, so rows can carry values outside the
// interface's enumerations. The flag at the end tells the succeeding rows from those that must
// give no surface.
struct LendingCase {
  const char* name;
  int generationType, surfaceType;
  std::vector<Kor3dPoint> region;
  bool surface;  // a surface results
};

class SurfaceGenerationLending : public ::testing::TestWithParam<LendingCase> {};

// Whether the generation succeeds, fails or makes no surface, the entities
// lent from a container come back to it unchanged, in their places, the
// list keeps its entries and the one session the call made is gone with
// every object.
TEST_P(SurfaceGenerationLending, EntitiesStayInTheirContainerOnEveryPath) {
  const LendingCase& c = GetParam();
  // Kept apart from the curves as the reference for the final comparison, which would prove
  // nothing if it read the same objects twice.
  const std::vector<std::vector<Kor3dPoint>> poles = {{Kor3dPoint(0, 0, 1), Kor3dPoint(4, 1, 1)},
                                                      {Kor3dPoint(0, 3, 1), Kor3dPoint(2, 4, 1), Kor3dPoint(4, 3, 1)}};
  KorBtContainer container;
  std::vector<const KorCgBezierCurve*> curves;
  for (const auto& p : poles) {
    KorArray<Kor3dPoint> points;
    for (const Kor3dPoint& q : p) points.append(q);
    auto* curve = new KorCgBezierCurve(points);
    curves.push_back(curve);
    ASSERT_TRUE(container.add_member(curve).ok());
  }
  KorArray<KorCgEntity*> entities;
  // The list now points to the container's own curves, in the container's order. Since the
  // container goes on owning them, the list must not be used to delete them.
  ASSERT_TRUE(KorBt_extract_from_container(&container, entities, nullptr, true, false).ok());
  BLXSurfaceGenerationSettings settings;
  settings.generationType = c.generationType;
  settings.surfaceType = c.surfaceType;
  // The plane is z = 1, where the curves and the region points already lie, so projection does not
  // move the region.
  settings.planePositions.append(Kor3dPoint(0, 0, 1));
  settings.planeVectors.append(Kor3dVector(0, 0, 1));
  for (const Kor3dPoint& q : c.region) settings.regionPoints.append(q);
  settings.projectInPlane = true;
  // Both counts are taken once the container and the settings are complete, so that a difference
  // can only come from the call below.
  const int objects = KorDMObject::n_registered();
  const int sessions = BLXSurfaceGenerationSessionsMade();
  std::unique_ptr<KorCgEntity> made(BLXGenerateSurfaceInSession(entities, settings));
  // The cast gives null for a null result as well as for an entity that is no surface, so both
  // count as no surface.
  EXPECT_EQ(dynamic_cast<KorCgSurface*>(made.get()) != nullptr, c.surface);
  // Unlike the empty list, these inputs do open a session even when the generation then fails, and
  // exactly one.
  EXPECT_EQ(BLXSurfaceGenerationSessionsMade(), sessions + 1);
  EXPECT_EQ(KorDMObject::n_registered(), objects);
  ASSERT_EQ(entities.size(), curves.size());
  ASSERT_EQ(container.size(), curves.size());
  for (std::size_t k = 0; k < curves.size(); ++k) {
    SCOPED_TRACE(k);
    // Comparing pointers shows that the very same objects came back, not equal copies; the control
    // points below show that they were not altered in the meantime.
    EXPECT_EQ(entities[k], curves[k]);
    EXPECT_EQ(container.member(k), curves[k]);
    ASSERT_EQ(curves[k]->n_control_points(), poles[k].size());
    for (std::size_t i = 0; i < poles[k].size(); ++i) EXPECT_EQ(curves[k]->control_point(i).distance(poles[k][i]), 0.0);
  }
}

// Two rows succeed, one per generation type. The other three end without a surface for different
// reasons: an unknown generation type, a result that is a tessellation, and a region with too few
// points.
INSTANTIATE_TEST_SUITE_P(Table, SurfaceGenerationLending,
                         ::testing::Values(LendingCase{"AutomaticPatch", 1, 1, {}, true},
                                           LendingCase{
                                               "RegionPatch", 2, 2, {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}}, true},
                                           LendingCase{"GenerationType3", 3, 1, {}, false},
                                           LendingCase{"TessellatedResult", 1, 3, {}, false},
                                           LendingCase{"RegionOfTwoPoints", 2, 1, {{0, 0, 1}, {4, 0, 1}}, false}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
