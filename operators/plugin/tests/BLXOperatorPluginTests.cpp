// The plug-in frame (BLXOperatorPlugin.h, BLXPluginModule.h) through the
// component runtime: the probe module, built on the frame as every operator
// plug-in is, is created by class identifier and checked for the creators its
// module frame exports and registers, its operator identifier, its
// construction, its attach order with localizations, the refusal of a repeated
// component type, the early checks of a run with their state codes, the input
// and end-of-run steps and the hand-over of results between runs.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <ostream>
#include <string>

#include "BLXApproximationMappingParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCellRestructuringParameters.h"
#include "BLXErrors.h"
#include "BLXIPluginProbeOperator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "KorBrContainer.h"
#include "KorBrTestShapes.h"
#include "KorObjectDependency.h"

namespace {
using ErrorHandle = DRX_var<DRXError>;

DRXGetClassObjectFunction ModuleEntry() {
  static void* handle = dlopen(BLX_PLUGIN_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
  return handle ? reinterpret_cast<DRXGetClassObjectFunction>(dlsym(handle, "DRXDllGetClassObject")) : nullptr;
}

class PluginFrame : public ::testing::Test {
 protected:
  BLXITopologicalOperator_var Create() {
    void* pointer = nullptr;
    const HRESULT hr =
        DRXCreateInstance(CLSID_BLXFactoryAccessKorPluginProbe, nullptr, 0, IID_BLXITopologicalOperator, &pointer);
    EXPECT_EQ(hr, S_OK) << DRXGetCreateInstanceDiagnostic().c_str();
    return DRXAdopt(static_cast<BLXITopologicalOperator*>(pointer));
  }

  // Top data of a model that stored the own component at `stored` (-1: no entry).
  void Attach(BLXITopologicalOperator* op, short stored) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXPluginProbeParameters, stored);
    DRXTopData topData(configuration);
    op->SetTopData(&topData);
  }

  void GiveFactory(BLXITopologicalOperator* op) {
    DRXGeoFactory_var given(factory);
    op->SetFactory(given);
  }

  // A body holding a shell of one planar square face.
  BLXBody_var SquareBody() {
    BLXBody_var body = BLXBodyFixtures::ShellBody(factory, KorBrTest_make_planar_square(2.0));
    EXPECT_NE(body.get(), nullptr);
    return body;
  }

  static BLXOperatorPluginAccess* Access(BLXITopologicalOperator* op) {
    return dynamic_cast<BLXOperatorPluginAccess*>(op);
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// What BLX_PLUGIN_MODULE writes beyond the module contract (which the module
// contract test checks for every module): the class factory makes the plug-in
// with its operation view, refuses when the object cannot be allocated, and
// the module exports and registers the plug-in's creators.
TEST_F(PluginFrame, ModuleFrameMakesExportsAndRegistersThePlugin) {
  DRXGetClassObjectFunction entry = ModuleEntry();
  ASSERT_NE(entry, nullptr) << dlerror();
  void* pointer = nullptr;
  ASSERT_EQ(entry(CLSID_BLXFactoryAccessKorPluginProbe, IID_IClassFactory, &pointer), S_OK);
  IClassFactory_var classFactory = DRXAdopt(static_cast<IClassFactory*>(pointer));
  EXPECT_EQ(classFactory->LockServer(1), S_OK);
  void* object = nullptr;
  ASSERT_EQ(classFactory->CreateInstance(nullptr, IID_BLXITopologicalOperator, &object), S_OK);
  BLXITopologicalOperator_var op = DRXAdopt(static_cast<BLXITopologicalOperator*>(object));
  EXPECT_EQ(op->GetRefCount(), 1u);
  EXPECT_EQ(classFactory->CreateInstance(nullptr, IID_BLXIPluginProbeOperator, &object), S_OK);
  BLXIPluginProbeOperator_var view = DRXAdopt(static_cast<BLXIPluginProbeOperator*>(object));
  EXPECT_EQ(view->GetBehaviour(), -1);

  DRXFailAllocationAfter(0);
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(classFactory->CreateInstance(nullptr, IID_BLXITopologicalOperator, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  DRXClearAllocationFailure();

  void* handle = dlopen(BLX_PLUGIN_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  for (const char* name :
       {"CreateBOABLXITopologicalOperatorBLXCLAKorPluginProbe", "CreateTIEBLXIPluginProbeOperatorBLXCLAKorPluginProbe",
        "CreateTIEIClassFactoryBLXCLAKorPluginProbeClassFactory"})
    EXPECT_NE(dlsym(handle, name), nullptr) << name;
  dlclose(handle);  // drops this extra reference only; the module stays loaded
  EXPECT_NE(DRXDictionary::Lookup("BLXCLAKorPluginProbe", IID_BLXITopologicalOperator), nullptr);
  EXPECT_NE(DRXDictionary::Lookup("BLXCLAKorPluginProbe", IID_BLXIPluginProbeOperator), nullptr);
  EXPECT_NE(DRXDictionary::Lookup("BLXCLAKorPluginProbeClassFactory", IID_IClassFactory), nullptr);
}

TEST_F(PluginFrame, OperatorIdentifierAndConstruction) {
  BLXITopologicalOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_STREQ(op->IsA(), "BLXCLAKorPluginProbe");
  EXPECT_TRUE(op->IsAKindOf("BLXCLAPluginProbe"));
  EXPECT_TRUE(op->IsAKindOf("BLXTopOperator"));
  EXPECT_TRUE(op->IsAKindOf("BLXITopologicalOperator"));
  ASSERT_NE(op->GetOperatorId(), nullptr);
  EXPECT_EQ(*op->GetOperatorId(), "BLXCLAKorPluginProbe");
  BLXITopologicalOperator_var other = Create();
  EXPECT_EQ(op->GetOperatorId(), other->GetOperatorId());

  // The operation view is a view of the same object, made once.
  BLXIPluginProbeOperator_var view(op.get());
  ASSERT_NE(view.get(), nullptr);
  EXPECT_TRUE(view->IsEqual(op));
  EXPECT_EQ(BLXIPluginProbeOperator_var(op.get()).get(), view.get());

  // Nothing attached before the first top data; the adaptor is bound.
  BLXOperatorPluginAccess* access = Access(op);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->GetOwnComponent(), nullptr);
  EXPECT_EQ(access->GetAdaptor().get_operator(), dynamic_cast<BLXTopOperator*>(op.get()));
  EXPECT_EQ(view->GetAttachResult(), 1);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(op->GetStoredVersion(), -1);
}

struct AttachCase {
  short stored;  // -1: new model
  int behaviour;
  double tolerance;  // of SetApproximationParameters(2.0) after mapping
  bool specialized;
};

void PrintTo(const AttachCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class PluginFrameAttach : public PluginFrame, public ::testing::WithParamInterface<AttachCase> {};

TEST_P(PluginFrameAttach, AttachOrderVersionsAndLocalizations) {
  const AttachCase& c = GetParam();
  BLXPluginProbeLog log;
  {
    BLXITopologicalOperator_var op = Create();
    ASSERT_NE(op.get(), nullptr);
    BLXIPluginProbeOperator_var view(op.get());
    view->SetLocalizationLog(&log);
    Attach(op, c.stored);
    EXPECT_EQ(view->GetAttachResult(), S_OK);
    EXPECT_EQ(view->GetBehaviour(), c.behaviour);
    EXPECT_EQ(op->GetStoredVersion(), c.stored < 0 ? 2 : c.stored);
    EXPECT_EQ(log.made, 3);
    EXPECT_EQ(log.localized, 3);
    EXPECT_EQ(log.ownVersionSeen, c.stored < 0 ? 2 : c.stored);

    BLXApproximationParameters approximation;
    approximation.SetTolerance(2.0);
    op->SetApproximationParameters(approximation);
    EXPECT_EQ(op->GetApproximationParameters().GetTolerance(), c.tolerance);
    op->SetCellRestructuringParameters(BLXCellRestructuringParameters());
    EXPECT_EQ(op->GetCellRestructuringParameters().UseSpecializedInsteadOfGenericOperator(), c.specialized);

    // Six components, the own one first; listed last attached first.
    DRXRawCollPV versions;
    ASSERT_EQ(op->GetAllOperatorComponentVersions(versions), S_OK);
    ASSERT_EQ(versions.Size(), 6);
    std::unique_ptr<BLXUtlAlgorithmVersion> own(static_cast<BLXUtlAlgorithmVersion*>(versions[6]));
    EXPECT_EQ(own->GetComponentId(), GUID_BLXPluginProbeParameters);
    EXPECT_EQ(own->GetVersion(), 2);
    std::unique_ptr<BLXUtlAlgorithmVersion> approximationVersion(static_cast<BLXUtlAlgorithmVersion*>(versions[4]));
    EXPECT_EQ(approximationVersion->GetComponentId(), BLXApproximationMappingParameters::ComponentId());
    for (int i : {1, 2, 3, 5}) delete static_cast<BLXUtlAlgorithmVersion*>(versions[i]);
  }
  EXPECT_EQ(log.destroyed, 3);
}

INSTANTIATE_TEST_SUITE_P(OwnVersions, PluginFrameAttach,
                         ::testing::Values(AttachCase{0, 10, 0.25, false}, AttachCase{1, 11, 0.25, true},
                                           AttachCase{2, 12, 2.0, true}, AttachCase{-1, 12, 2.0, true}),
                         [](const auto& info) {
                           return info.param.stored < 0 ? std::string("NewModel")
                                                        : "V" + std::to_string(info.param.stored);
                         });

TEST_F(PluginFrame, RepeatedComponentTypeIsRefusedAndNothingLeaks) {
  BLXPluginProbeLog log;
  BLXAssertionRecorder hooks;
  {
    BLXITopologicalOperator_var op = Create();
    BLXIPluginProbeOperator_var view(op.get());
    view->SetRepeatAttachment(true);
    view->SetLocalizationLog(&log);
    Attach(op, -1);
    EXPECT_EQ(view->GetAttachResult(), E_FAIL);
    EXPECT_GE(hooks.Count(), 1);
    // Attached before the refusal: own, data and approximation mappings.
    EXPECT_EQ(log.made, 4);
    EXPECT_EQ(log.destroyed, 2);  // the refused localization and the one never reached
    EXPECT_EQ(view->GetBehaviour(), 12);

    // A later top data attaches again and is refused at once (the own type is there).
    Attach(op, -1);
    EXPECT_EQ(view->GetAttachResult(), E_FAIL);
    EXPECT_EQ(log.made, 8);
    EXPECT_EQ(log.destroyed, 6);
  }
  EXPECT_EQ(log.destroyed, log.made);
}

struct EarlyCheckCase {
  const char* name;
  bool factory;
  short stored;     // 3 is above the head version
  int checkCode;    // the input check's answer
  bool outputLeft;  // a first run's result is left in place
  int state;
  const char* errorClass;  // null for success
  int errorNumber;
};

void PrintTo(const EarlyCheckCase& c, std::ostream* os) {
  *os << c.name;
}

class PluginFrameEarlyChecks : public PluginFrame, public ::testing::WithParamInterface<EarlyCheckCase> {};

TEST_P(PluginFrameEarlyChecks, StateCodesInTheirOrder) {
  const EarlyCheckCase& c = GetParam();
  BLXAssertionRecorder hooks;
  BLXITopologicalOperator_var op = Create();
  BLXIPluginProbeOperator_var view(op.get());
  Attach(op, c.stored);
  if (c.factory) GiveFactory(op);
  BLXBody_var input = SquareBody();
  view->SetInput(input);
  BLXBody_var first;
  if (c.outputLeft) {
    ASSERT_EQ(op->Run(), 0);
    ASSERT_EQ(op->GetOutputBody(first), S_OK);
  }
  view->SetCheckCode(c.checkCode);

  EXPECT_EQ(op->Run(), c.state);
  ErrorHandle error = DRXAdopt(op->GetState());
  if (!c.errorClass) {
    EXPECT_EQ(error.get(), nullptr);
    return;
  }
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), c.errorClass);
  EXPECT_EQ(dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber(), c.errorNumber);
  BLXBody_var output;
  if (c.outputLeft) {
    ASSERT_EQ(op->GetOutputBody(output), S_OK);
    EXPECT_EQ(output.get(), first.get());  // the first result stays in place
  } else {
    EXPECT_EQ(op->GetOutputBody(output), E_FAIL);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, PluginFrameEarlyChecks,
    ::testing::Values(EarlyCheckCase{"Success", true, -1, 0, false, 0, nullptr, 0},
                      EarlyCheckCase{"NoFactory", false, -1, 0, false, 2, "BLXInputError", 2},
                      EarlyCheckCase{"NoFactoryBeforeComponent", false, 3, 9, false, 2, "BLXInputError", 2},
                      EarlyCheckCase{"OutputLeft", true, -1, 0, true, 3, "BLXInternalError", 1},
                      EarlyCheckCase{"OutputBeforeInput", true, -1, 7, true, 3, "BLXInternalError", 1},
                      EarlyCheckCase{"VersionAboveHead", true, 3, 0, false, 4, "BLXInternalError", 2},
                      EarlyCheckCase{"ComponentBeforeInput", true, 3, 7, false, 4, "BLXInternalError", 2},
                      EarlyCheckCase{"InputCheckCode", true, -1, 7, false, 7, "BLXInputError", 3}),
    [](const auto& info) { return std::string(info.param.name); });

int MemberCount(const BLXBody* body) {
  const KorBtContainer* container = BLXGetBodyContainer(body);
  return container ? static_cast<int>(container->size()) : -1;
}

TEST_F(PluginFrame, EachRunResultHoldsOnlyItsOwnResult) {
  for (bool clearModel : {false, true}) {
    BLXITopologicalOperator_var op = Create();
    BLXIPluginProbeOperator_var view(op.get());
    view->SetClearModel(clearModel);
    Attach(op, -1);
    GiveFactory(op);
    BLXBody_var input = SquareBody();
    view->SetInput(input);

    BLXBody_var first;
    BLXBody_var second;
    ASSERT_EQ(op->Run(), 0);
    ASSERT_EQ(op->GetResult(first), S_OK);
    ASSERT_EQ(op->Run(), 0);
    ASSERT_EQ(op->GetResult(second), S_OK);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(MemberCount(first), 1) << clearModel;
    EXPECT_EQ(MemberCount(second), 1) << clearModel;
    EXPECT_EQ(MemberCount(input), 1);

    BLXTopAdaptor& adaptor = Access(op)->GetAdaptor();
    EXPECT_EQ(adaptor.n_input_containers(), clearModel ? 1 : 2);
    // The copies of every run kept in the model are recorded per run.
    EXPECT_EQ(adaptor.dependency_recorder()->n_separators(), clearModel ? 1 : 2);
  }
}

TEST_F(PluginFrame, UntakenResultGoesWithTheOperator) {
  BLXITopologicalOperator_var op = Create();
  BLXIPluginProbeOperator_var view(op.get());
  Attach(op, -1);
  GiveFactory(op);
  BLXBody_var input = SquareBody();
  view->SetInput(input);
  ASSERT_EQ(op->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(op->GetOutputBody(result), S_OK);
  view = nullptr;
  op = nullptr;
  EXPECT_TRUE(result->IsDisposed());
  EXPECT_FALSE(input->IsDisposed());
}

TEST_F(PluginFrame, RefusedCellRestructuringEndsTheRunWithSixAndReports) {
  BLXAssertionRecorder hooks;
  BLXITopologicalOperator_var op = Create();
  BLXIPluginProbeOperator_var view(op.get());
  Attach(op, -1);
  GiveFactory(op);
  BLXBody_var input = SquareBody();
  view->SetInput(input);
  BLXCellRestructuringParameters cells;
  cells.SetCellRestructuringEnabled(true);
  cells.SetRestructuringType(7);  // no such restructuring
  op->SetCellRestructuringParameters(cells);
  EXPECT_EQ(op->Run(), 6);
  // Reported on the plug-in's behalf, at the position the plug-in gave.
  EXPECT_EQ(hooks.CountOf("BLXCLAKorPluginProbe", 166), 1);
  BLXBody_var output;
  EXPECT_EQ(op->GetOutputBody(output), E_FAIL);
  EXPECT_EQ(MemberCount(input), 1);
}

TEST_F(PluginFrame, UnusableInputGivesTwo) {
  BLXITopologicalOperator_var op = Create();
  BLXIPluginProbeOperator_var view(op.get());
  Attach(op, -1);
  GiveFactory(op);
  BLXBody_var empty = factory->CreateBody();  // no kernel content
  view->SetInput(empty);
  EXPECT_EQ(op->Run(), 2);
  ErrorHandle error = DRXAdopt(op->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
}
}  // namespace
