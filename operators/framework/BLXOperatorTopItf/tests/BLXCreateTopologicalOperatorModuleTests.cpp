// Tests of the operator factory and the version services with a real operator
// module: the test operator module (built on the operator base) is loaded
// through the module dictionary by its own class identifier, to which the
// class of an operation hands its creation on.
#include "BLXCreateTopologicalOperator.h"
#include "BLXOperatorInterfaces.h"
#include "BLXOperatorVersionServices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXErrors.h"
#include "BLXFakeOperator.h"
#include "BLXITestOperator.h"

namespace {
// Identifiers and head versions of the shared parameter components; persisted
// keys, fixed for every operator.
struct ComponentVersion {
  // Written exactly as DRXGuidToText prints an identifier, in upper case with dashes, because the
  // last test of this file compares the texts and not the binary identifiers.
  const char* id;
  short head;
};
// These five stand in the order in which the operator attaches them, after its own parameters. The
// version list returns them in reverse. Raising a component's head version means raising the
// number here as well.
const ComponentVersion kDataMapping{"430CD0D4-19F7-46F7-AB61-B3DAAB41912E", 8};
const ComponentVersion kApproximationMapping{"167D2BEC-DFDF-4116-987B-70D6B099F58B", 3};
const ComponentVersion kCellRestructuringMapping{"D06E4EE2-C89A-456D-A943-982B13ED25B0", 5};
const ComponentVersion kResultQualitiesMapping{"F737AE61-E768-406F-9BDE-814FECE4DCB7", 1};
const ComponentVersion kOpaqueBehaviour{"E506EF36-460C-4233-89D0-853C2ACF6655", 2};
// The test operator's own parameters: head version 2, behaviour 10 + version.
const short kOwnHead = 2;

std::string Text(const GUID& g) {
  return DRXGuidToText(g);
}

class FactoryWithModule : public ::testing::Test {
 protected:
  // The forwarding is set up after the reset, so each test starts from a cleared fake that passes
  // the request for the surface offset class on to the test operator module.
  void SetUp() override {
    FakeWorld().Reset();
    DRXClearCreateInstanceSwitches();
    ServeOperatorClassesWithFake();
    // The surface-offset class hands its creation on to the test operator module.
    FakeWorld().creation = BLXFakeCreation::Forward;
    FakeWorld().forwardTo = CLSID_BLXTestOperator;
  }
  void TearDown() override { DRXClearCreateInstanceSwitches(); }

  // Creates the operator through the public factory call. A fatal assertion cannot be used in a
  // function that returns a value, so a failure is only recorded here and each caller has to check
  // the handle before using it.
  BLXITopologicalOperator_var Create(DRXTopData* topData) {
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXISurfaceOffset2Operator, op, geoFactory, topData), S_OK)
        << DRXGetCreateInstanceDiagnostic().c_str();
    // Expects exactly one request since the list was last cleared, and for the class of the
    // operation, not for the class it is forwarded to. A test that calls Create repeatedly must
    // empty the list in between.
    EXPECT_EQ(FakeWorld().requests, (std::vector<CLSID>{CLSID_BLXFactoryAccessKorSurfaceOffset2}));
    return op;
  }

  DRXGeoFactory_var geoFactory = DRXAdopt(new DRXGeoFactory());
  // The test framework builds a new fixture for each test, so every test begins with its own
  // configuration, with no versions left by another one.
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
};

// ---- creation by interface identifier ---------------------------------------

struct PresetCase {
  const char* name;
  short preset;  // -1: the model holds no version yet
  // Version expected both from the operator and in the configuration after creation.
  short stored;
  // Follows from the stored version as 10 + version, so stored version 1 gives 11 and a new model,
  // which takes head version 2, gives 12.
  int behaviour;
};

// The version found in the configuration wins over the head version: with 1 preset, the operator
// reports 1, behaves as 11 and leaves the entry at 1. Only where no entry exists is the head
// version 2 written.
TEST_F(FactoryWithModule, TheStoredVersionOfThePresetConfigurationIsReplayed) {
  const std::vector<PresetCase> cases = {
      {"new model", -1, kOwnHead, 12},
      {"version 0", 0, 0, 10},
      {"version 1", 1, 1, 11},
      {"head version", 2, 2, 12},
  };
  for (const PresetCase& c : cases) {
    FakeWorld().requests.clear();
    DRX_var<DRXSoftwareConfiguration> config = DRXAdopt(new DRXSoftwareConfiguration());
    if (c.preset >= 0) config->SetVersion(GUID_BLXTestOperatorParameters, c.preset);
    // Declared before the operator handle, and so destroyed after it at the end of each round.
    DRXTopData topData(config);
    // Has to exist before Create, because it is the creation that must pass without raising an
    // assertion.
    BLXAssertionRecorder hooks;

    BLXITopologicalOperator_var op = Create(&topData);
    ASSERT_TRUE(op) << c.name;
    EXPECT_EQ(hooks.Count(), 0) << c.name;
    EXPECT_EQ(op->GetStoredVersion(), c.stored) << c.name;
    // Compares addresses: the operator works on the caller's configuration itself, which is how a
    // new model receives its versions.
    EXPECT_EQ(op->GetSoftwareConfiguration(), config.get()) << c.name;
    EXPECT_EQ(config->GetVersion(GUID_BLXTestOperatorParameters), c.stored) << c.name;
    BLXITestOperator_var test = op.get();
    ASSERT_TRUE(test) << c.name;
    EXPECT_EQ(test->GetBehaviour(), c.behaviour) << c.name;
  }
}

TEST_F(FactoryWithModule, ANewModelTakesTheHeadVersionOfEveryComponent) {
  DRXTopData topData(configuration);
  BLXITopologicalOperator_var op = Create(&topData);
  ASSERT_TRUE(op);
  // One entry for the test operator's own parameters plus the five shared components.
  EXPECT_EQ(configuration->GetEntryCount(), 6);
  EXPECT_EQ(configuration->GetVersion(GUID_BLXTestOperatorParameters), kOwnHead);
  for (const ComponentVersion& c :
       {kDataMapping, kApproximationMapping, kCellRestructuringMapping, kResultQualitiesMapping, kOpaqueBehaviour})
    EXPECT_EQ(configuration->GetVersion(DRXGuidFromText(c.id)), c.head) << c.id;
}

// The test operator notes whether a factory was present when its components were attached. A 0
// there, together with a factory that can be read afterwards, proves the order of the two calls.
TEST_F(FactoryWithModule, TopDataIsSetBeforeTheFactory) {
  DRXTopData topData(configuration);
  BLXITopologicalOperator_var op = Create(&topData);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->GetRefCount(), 1u);  // the handle holds the only reference
  BLXITestOperator_var test = op.get();
  ASSERT_TRUE(test);
  EXPECT_EQ(test->GetFactorySeenAtAttachment(), 0);  // attached without a factory
  DRXGeoFactory_var stored;
  EXPECT_EQ(op->GetFactory(stored), S_OK);
  EXPECT_EQ(stored.get(), geoFactory.get());
  EXPECT_STREQ(op->GetOperatorId()->c_str(), BLX_TEST_OPERATOR_ID);
}

TEST_F(FactoryWithModule, AStoredVersionAboveTheHeadIsRefused) {
  // Gives version 3 where the operator knows versions up to 2, as in a model stored by a newer
  // program.
  configuration->SetVersion(GUID_BLXTestOperatorParameters, kOwnHead + 1);
  DRXTopData topData(configuration);
  BLXAssertionRecorder hooks;
  // Creation itself succeeds: the refusal shows in the hook and in the run.
  BLXITopologicalOperator_var op = Create(&topData);
  ASSERT_TRUE(op);
  EXPECT_TRUE(hooks.Contains("BLXOperatorComponentParameters", 145));
  EXPECT_EQ(op->GetStoredVersion(), -1);  // no registered own component
  BLXITestOperator_var test = op.get();
  ASSERT_TRUE(test);
  BLXBody_var input = geoFactory->CreateBody();
  test->SetInput(input);

  // The run codes in these tests tell the causes apart: 0 is success, 2 a missing geometry
  // factory, 3 an output body still in place and 4 the refused version.
  EXPECT_EQ(op->Run(), 4);
  DRXError* state = op->GetState();
  ASSERT_NE(state, nullptr);
  auto* internal = dynamic_cast<BLXInternalError*>(state);
  ASSERT_NE(internal, nullptr) << state->IsA();
  EXPECT_EQ(internal->GetErrorNumber(), 2);
  // GetState hands out a reference that the caller has to give back. The pointer named internal
  // refers to the same object, so there is one release, and it comes after the last use of either.
  state->Release();
  BLXBody_var result;
  EXPECT_EQ(op->GetResult(result), E_FAIL);
  EXPECT_FALSE(result);
}

TEST_F(FactoryWithModule, TheResultIsHandedOverOnce) {
  DRXTopData topData(configuration);
  BLXITopologicalOperator_var op = Create(&topData);
  ASSERT_TRUE(op);
  BLXITestOperator_var test = op.get();
  ASSERT_TRUE(test);
  BLXBody_var input = geoFactory->CreateBody();
  test->SetInput(input);

  ASSERT_EQ(op->Run(), 0);
  EXPECT_EQ(op->GetState(), nullptr);
  // A second run before the result is taken finds the output body in place.
  EXPECT_EQ(op->Run(), 3);
  DRXError* state = op->GetState();
  ASSERT_NE(state, nullptr);
  auto* internal = dynamic_cast<BLXInternalError*>(state);
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(internal->GetErrorNumber(), 1);
  state->Release();

  BLXBody_var result;
  EXPECT_EQ(op->GetResult(result), S_OK);
  ASSERT_TRUE(result);
  // Taking the result moves it out of the operator but leaves the body in the geometry factory.
  EXPECT_TRUE(geoFactory->Contains(result));
  EXPECT_EQ(result->GetContent(), input->GetContent());
  BLXBody_var again;
  EXPECT_EQ(op->GetResult(again), E_FAIL);
  EXPECT_FALSE(again);

  // Once taken, the operator runs again.
  EXPECT_EQ(op->Run(), 0);
}

TEST_F(FactoryWithModule, AResultNeverTakenIsDisposedOfWithTheOperator) {
  DRXTopData topData(configuration);
  BLXITopologicalOperator_var op = Create(&topData);
  ASSERT_TRUE(op);
  BLXITestOperator_var test = op.get();
  ASSERT_TRUE(test);
  BLXBody_var input = geoFactory->CreateBody();
  test->SetInput(input);
  ASSERT_EQ(op->Run(), 0);
  BLXBody_var output;
  // Looks at the output without taking it over. GetResult would hand the body to the caller, and
  // the operator would then no longer dispose of it.
  ASSERT_EQ(op->GetOutputBody(output), S_OK);
  ASSERT_TRUE(output);
  // Both handles refer to the same operator, so both must be cleared before it is destroyed. The
  // handle on the output body stays, which keeps the body object alive for the checks below.
  test = nullptr;
  op = nullptr;
  EXPECT_TRUE(output->IsDisposed());
  EXPECT_FALSE(geoFactory->Contains(output));
  EXPECT_TRUE(geoFactory->Contains(input));
}

TEST_F(FactoryWithModule, WithoutFactoryTheOperatorHasNoConfigurationAndNoFactory) {
  BLXITopologicalOperator_var op;
  ASSERT_EQ(BLXCreateTopologicalOperatorAndDontSetFactory(IID_BLXISurfaceOffset2Operator, op), S_OK);
  ASSERT_TRUE(op);
  // This way of creating passes no top data, and the configuration would have come from there.
  EXPECT_EQ(op->GetSoftwareConfiguration(), nullptr);
  DRXGeoFactory_var stored;
  EXPECT_EQ(op->GetFactory(stored), E_FAIL);
  // Components are attached and registered all the same, at their head behaviour.
  BLXITestOperator_var test = op.get();
  ASSERT_TRUE(test);
  EXPECT_EQ(test->GetBehaviour(), 12);
  EXPECT_EQ(op->Run(), 2);  // no geometry factory
  DRXError* state = op->GetState();
  ASSERT_NE(state, nullptr);
  state->Release();
}

// ---- version services --------------------------------------------------------

TEST_F(FactoryWithModule, OperatorVersionIsTheOwnComponentsHeadVersion) {
  // Has to start as null, since the service refuses a pointer that is already set.
  const BLXUtlAlgorithmVersion* version = nullptr;
  ASSERT_EQ(BLXOperatorVersionServices::GetOperatorVersion(IID_BLXISurfaceOffset2Operator, version), S_OK);
  ASSERT_NE(version, nullptr);
  // The interface of the operation goes in, but the identifier that comes back is that of the
  // operator's own parameter component.
  EXPECT_EQ(Text(version->GetComponentId()), Text(GUID_BLXTestOperatorParameters));
  EXPECT_EQ(version->GetVersion(), kOwnHead);
  delete version;
}

TEST_F(FactoryWithModule, AllComponentVersionsComeLastAttachedFirst) {
  DRXRawCollPV versions;
  ASSERT_EQ(BLXOperatorVersionServices::GetAllOperatorComponentVersions(IID_BLXISurfaceOffset2Operator, versions),
            S_OK);
  std::vector<std::pair<std::string, short>> got;
  // The list holds untyped pointers whose objects belong to the caller. Each one is cast back,
  // copied into a comparable pair and then deleted.
  for (void* v : versions) {
    auto* version = static_cast<const BLXUtlAlgorithmVersion*>(v);
    got.emplace_back(Text(version->GetComponentId()), version->GetVersion());
    delete version;
  }
  // Reverse order of attachment: the component attached last comes first and the operator's own
  // parameters, attached first, come last.
  const std::vector<std::pair<std::string, short>> expected = {
      {kOpaqueBehaviour.id, kOpaqueBehaviour.head},
      {kResultQualitiesMapping.id, kResultQualitiesMapping.head},
      {kCellRestructuringMapping.id, kCellRestructuringMapping.head},
      {kApproximationMapping.id, kApproximationMapping.head},
      {kDataMapping.id, kDataMapping.head},
      {Text(GUID_BLXTestOperatorParameters), kOwnHead},
  };
  EXPECT_EQ(got, expected);
}
}  // namespace
