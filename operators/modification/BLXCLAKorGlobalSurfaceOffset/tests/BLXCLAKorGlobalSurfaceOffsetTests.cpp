// The global surface-offset operator through the component runtime: identity
// and defaults, the stored versions of its own component in a run (refusal
// above the head, the offset algorithm told to the kernel through the result
// edges), the localization copied at attachment, the input refusals and the
// ownership of the run's shells and lists on failing runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "BLXApproximationMappingParameters.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXGlobalSurfaceOffsetParameters.h"
#include "BLXIGlobalSurfaceOffsetOperator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "DRXMath.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorSb.h"

using namespace BLXBodyFixtures;

namespace {
using ModuleErrorHandle = DRX_var<DRXError>;

// Sets an environment variable for the scope and puts the old value back.
class ScopedModuleEnv {
 public:
  ScopedModuleEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedModuleEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// The wave z = 0.87 sin(x) sin(y) over [0, 4]^2 cut at x = 2, y = 2 into
// four faces sewn into one shell: smooth seams.
KorBrShell* ModuleWaveShell() {
  KorCgSplineSurface* wave = KorBrTest_make_wave_surface(12, 4.0);
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      KorCgSplineSurface* part = wave->clone();
      part->trim_extend(KorInterval(2.0 * i, 2.0 * i + 2.0), KorInterval(2.0 * j, 2.0 * j + 2.0));
      faces.append(new KorBrFace(part, true));
    }
  delete wave;
  KorBrShell* shell = nullptr;
  KorBr_CreateShell(faces, shell);
  return shell;
}

class GlobalOffsetModule : public ::testing::Test {
 protected:
  BLXIGlobalSurfaceOffsetOperator_var Create(short stored = -1, short mappingStored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXGlobalSurfaceOffsetParameters, stored);
    if (mappingStored != -1) configuration->SetVersion(BLXApproximationMappingParameters::ComponentId(), mappingStored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIGlobalSurfaceOffsetOperator, op, f, &topData)) || !op)
      return nullptr;
    return BLXIGlobalSurfaceOffsetOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIGlobalSurfaceOffsetOperator* op) {
    return BLXITopologicalOperator_var(op);
  }
  static BLXTopOperator* Top(BLXIGlobalSurfaceOffsetOperator* op) {
    return dynamic_cast<BLXTopOperator*>(Base(op).get());
  }

  BLXBody_var Square(double size = 10.0) { return ShellBody(factory, KorBrTest_make_planar_square(size)); }
  // The quarter cylinder of radius 20 and height 10: an inward offset of 25
  // folds it.
  BLXBody_var Cylinder() { return ShellBody(factory, KorBrTest_make_quarter_cylinder_face(20.0, 10.0)); }
  BLXBody_var Wave() { return EntityBody(factory, ModuleWaveShell()); }

  int RunOn(BLXIGlobalSurfaceOffsetOperator* op, std::initializer_list<BLXBody_var> bodies) {
    DRXListValBLXBody_var list;
    for (const BLXBody_var& b : bodies) list.Append(b);
    op->SetSurfaceList(list);
    BLXITopologicalOperator_var base = Base(op);
    const int state = base->Run();
    ModuleErrorHandle error = DRXAdopt(base->GetState());
    return state;
  }

  // Takes the result body, so that the next run may start.
  static void TakeResult(BLXIGlobalSurfaceOffsetOperator* op) {
    BLXBody_var taken;
    EXPECT_EQ(Base(op)->GetResult(taken), S_OK);
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(GlobalOffsetModule, IdentityAndDefaults) {
  BLXIGlobalSurfaceOffsetOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_NE(base->GetOperatorId(), nullptr);
  EXPECT_EQ(*base->GetOperatorId(), "BLXCLAKorGlobalSurfaceOffset");
  EXPECT_STREQ(base->IsA(), "BLXCLAKorGlobalSurfaceOffset");
  EXPECT_TRUE(base->IsAKindOf("BLXCLAGlobalSurfaceOffset"));
  EXPECT_EQ(base->GetStoredVersion(), 2);

  EXPECT_EQ(op->GetSurfaceList().Size(), 0);
  EXPECT_EQ(op->GetG0ToleranceLength(), 0.005);
  EXPECT_EQ(op->GetG1ToleranceAngle(), 0.00873);
  EXPECT_EQ(op->GetChangeOffsetDirectionList(), nullptr);
  EXPECT_EQ(op->GetCreateSideSurfaces(), 0);
  EXPECT_EQ(op->GetOffsetDistance(), 1.0);
  EXPECT_EQ(op->GetResultConstraint(), 1);
  EXPECT_EQ(op->GetApproximationToleranceLength(), 0.01);
  EXPECT_EQ(op->GetApproximationPriorityValue(), 0);
  EXPECT_EQ(op->GetDeltaOrder(), 2);
  EXPECT_EQ(op->GetCalculateDeviationList(), 1);
  EXPECT_EQ(op->GetSpecificApproximationFlag(), 1);
  EXPECT_EQ(op->GetLargestDeviation(), 0.0);
  EXPECT_EQ(op->GetDeviationList(), nullptr);
  EXPECT_EQ(op->GetDeviationPositionList(), nullptr);
  double first = 7.0, second = 7.0;
  EXPECT_EQ(op->GetLargestEdgeDeviation(first, second), 0);
  EXPECT_EQ(first, 7.0);
  // The view forwards both ways; output setters take the lists over.
  op->SetDeltaOrder(3);
  EXPECT_EQ(op->GetDeltaOrder(), 3);
  auto* list = new DRXRawColldouble();
  list->Append(1.5);
  op->SetDeviationList(list);
  EXPECT_EQ(op->GetDeviationList(), list);
  op->SetDeviationList(new DRXRawColldouble());  // the first list goes
  op->SetEdgeDeviationList(new DRXRawColldouble(), nullptr);
  DRXRawColldouble* a = nullptr;
  DRXRawColldouble* b = nullptr;
  EXPECT_EQ(op->GetEdgeDeviationList(a, b), 1);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

TEST_F(GlobalOffsetModule, StoredVersionAboveTheHeadEndsWith4) {
  BLXIGlobalSurfaceOffsetOperator_var op = Create(BLXGlobalSurfaceOffsetParameters::HeadVersion + 1);
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(RunOn(op, {Square()}), 4);
  EXPECT_EQ(op->GetDeviationList(), nullptr);
}

// The offset algorithm the kernel is told shows on the smooth wave: the
// default offsets the faces one by one (seams part a little); 4 joins the
// seams on one curve; 5 also gives them common tangent planes.
TEST_F(GlobalOffsetModule, StoredVersionAndEnvironmentChooseTheOffsetAlgorithm) {
  struct Seams {
    double gap;
    double angle;
  };
  auto run = [&](short stored, const char* env) {
    ScopedModuleEnv scoped("WKTR19HF10GlobalOffset", env);
    BLXIGlobalSurfaceOffsetOperator_var op = Create(stored);
    op->SetOffsetDistance(0.5);
    op->SetSpecificApproximationFlag(0);
    EXPECT_EQ(RunOn(op, {Wave()}), 0);
    Seams s{-1.0, -1.0};
    EXPECT_EQ(op->GetLargestEdgeDeviation(s.gap, s.angle), 1);
    return s;
  };
  const Seams apart = run(0, "1");
  const Seams joined = run(1, "1");
  const Seams joinedStill = run(2, nullptr);
  const Seams tangent = run(2, "1");
  EXPECT_GT(apart.gap, 1e-9);
  EXPECT_LT(joined.gap, 1e-9);
  EXPECT_LT(joinedStill.gap, 1e-9);
  EXPECT_NEAR(joinedStill.angle, joined.angle, 1e-12);
  EXPECT_LT(tangent.gap, 1e-9);
  EXPECT_LT(tangent.angle, joined.angle / 3);
}

TEST_F(GlobalOffsetModule, EnvironmentSetBetweenTwoRunsSwitchesTheAlgorithm) {
  BLXIGlobalSurfaceOffsetOperator_var op = Create();
  op->SetOffsetDistance(0.5);
  op->SetSpecificApproximationFlag(0);
  double gap = 0.0, angle[2] = {0.0, 0.0};
  {
    ScopedModuleEnv scoped("WKTR19HF10GlobalOffset", nullptr);
    ASSERT_EQ(RunOn(op, {Wave()}), 0);
    op->GetLargestEdgeDeviation(gap, angle[0]);
  }
  {
    ScopedModuleEnv scoped("WKTR19HF10GlobalOffset", "");
    TakeResult(op);
    ASSERT_EQ(RunOn(op, {Wave()}), 0);
    op->GetLargestEdgeDeviation(gap, angle[1]);
  }
  EXPECT_LT(angle[1], angle[0] / 3);
}

TEST_F(GlobalOffsetModule, LocalizationCopiesTheInputsAtAttachmentOnly) {
  // Mapping stored version 0, flag 1 and constraint 1 at attachment: mode 1
  // and the precision forced to the tolerance length.
  BLXIGlobalSurfaceOffsetOperator_var op = Create(-1, 0);
  ASSERT_NE(op.get(), nullptr);
  auto* mapping = dynamic_cast<BLXApproximationMappingParameters*>(
      Top(op)->GetComponentParameters(BLXTopOperator::ApproximationMapping));
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(static_cast<int>(mapping->GetApproximationMode()), 1);
  EXPECT_TRUE(mapping->GetChangePrecision());
  EXPECT_EQ(mapping->GetPrecision(), 0.01);
  EXPECT_FALSE(mapping->GetChangeTolerance());

  // Turning the flag off afterwards reaches the kernel (no order increase:
  // the kernel's own cubic orders) but not the localization.
  op->SetSpecificApproximationFlag(0);
  op->SetApproximationToleranceLength(0.5);
  ASSERT_EQ(RunOn(op, {Square()}), 0);
  EXPECT_EQ(mapping->GetPrecision(), 0.01);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const auto* surface = dynamic_cast<const KorCgSplineSurface*>(BLXGetBodyFirstFace(result)->geometry());
  // A plane offsets exactly into a plane unless orders are asked for.
  EXPECT_EQ(surface, nullptr);

  BLXIGlobalSurfaceOffsetOperator_var raised = Create(-1, 0);
  raised->SetDeltaOrder(3);
  ASSERT_EQ(RunOn(raised, {Wave()}), 0);
  BLXBody_var raisedResult;
  ASSERT_EQ(Base(raised)->GetResult(raisedResult), S_OK);
  const auto* spline = dynamic_cast<const KorCgSplineSurface*>(BLXGetBodyFirstFace(raisedResult)->geometry());
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->degree_u(), 3 + 3);  // bicubic input, order 4 + 3
  EXPECT_EQ(spline->degree_v(), 3 + 3);
}

struct RefusalCase {
  const char* what;
  void (*set)(BLXIGlobalSurfaceOffsetOperator*);
};

class GlobalOffsetRefusals : public GlobalOffsetModule, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GlobalOffsetRefusals, GiveTwoAndLeaveTheOutputs) {
  BLXIGlobalSurfaceOffsetOperator_var op = Create();
  GetParam().set(op);
  EXPECT_EQ(RunOn(op, {Square()}), 2) << GetParam().what;
  EXPECT_EQ(op->GetDeviationList(), nullptr);
  EXPECT_EQ(op->GetLargestDeviation(), 0.0);
  BLXBody_var result;
  EXPECT_NE(Base(op)->GetResult(result), S_OK);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, GlobalOffsetRefusals,
    ::testing::Values(
        RefusalCase{"NaN distance", [](BLXIGlobalSurfaceOffsetOperator* op) { op->SetOffsetDistance(kNaN); }},
        RefusalCase{"infinite distance", [](BLXIGlobalSurfaceOffsetOperator* op) { op->SetOffsetDistance(kInf); }},
        RefusalCase{"NaN angle", [](BLXIGlobalSurfaceOffsetOperator* op) { op->SetG1ToleranceAngle(kNaN); }},
        RefusalCase{"negative delta order", [](BLXIGlobalSurfaceOffsetOperator* op) { op->SetDeltaOrder(-1); }},
        RefusalCase{"delta order past the largest order",
                    [](BLXIGlobalSurfaceOffsetOperator* op) { op->SetDeltaOrder(KorSb::max_degree() + 2); }},
        RefusalCase{"NaN tolerance length",
                    [](BLXIGlobalSurfaceOffsetOperator* op) { op->SetApproximationToleranceLength(kNaN); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(GlobalOffsetModule, EmptyListAndBodiesWithoutShellsAreRefused) {
  BLXIGlobalSurfaceOffsetOperator_var op = Create();
  DRXListValBLXBody_var none;
  op->SetSurfaceList(none);
  EXPECT_EQ(Base(op)->Run(), 2);
  ModuleErrorHandle error = DRXAdopt(Base(op)->GetState());
  // A body holding no shell: the loop offsets nothing and no result body is made.
  BLXIGlobalSurfaceOffsetOperator_var other = Create();
  EXPECT_EQ(RunOn(other, {factory->CreateBody()}), 2);
  EXPECT_EQ(other->GetDeviationList(), nullptr);
}

// A failing shell after a good one: the good shell's offset and the run's
// lists are released (the sanitizer's leak check sees the rest), the
// outputs of the earlier successful run stay.
TEST_F(GlobalOffsetModule, AFailingShellReleasesWhatTheRunMadeAndKeepsTheOutputs) {
  BLXIGlobalSurfaceOffsetOperator_var op = Create();
  op->SetOffsetDistance(2.0);
  ASSERT_EQ(RunOn(op, {Square(), Cylinder()}), 0);
  DRXRawColldouble* kept = op->GetDeviationList();
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->Size(), 2);
  TakeResult(op);

  // Inward by 25 the radius-20 cylinder folds.
  DRXRawCollint directions;
  directions.Append(1);
  directions.Append(-1);
  op->SetChangeOffsetDirectionList(&directions);
  op->SetOffsetDistance(25.0);
  EXPECT_EQ(RunOn(op, {Square(30.0), Cylinder()}), 6);
  EXPECT_EQ(op->GetDeviationList(), kept);
  EXPECT_EQ(kept->Size(), 2);
  BLXBody_var result;
  EXPECT_NE(Base(op)->GetResult(result), S_OK);
  EXPECT_EQ(op->GetChangeOffsetDirectionList(), &directions);  // still the caller's
  op->SetChangeOffsetDirectionList(nullptr);
}

}  // namespace
