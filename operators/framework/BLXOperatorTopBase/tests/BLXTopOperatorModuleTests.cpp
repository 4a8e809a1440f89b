// The operator base through the component runtime: the test operator module is
// created by class identifier (and, through the operator factory, by an
// operation's interface identifier), given a model's configuration, a factory
// and an input, run, and asked for its result, state and versions.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

#include "BLXApproximationMappingParameters.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXDataMappingParameters.h"
#include "BLXErrors.h"
#include "BLXITestOperator.h"
#include "BLXOpaqueOperationBehaviourParameters.h"
#include "BLXOperatorResultQualitiesMappingComponent.h"
#include "BLXTopBaseTestSupport.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"

using namespace BLXTopBaseTest;

namespace {
using ErrorHandle = DRX_var<DRXError>;

// The module's class-object entry, resolved from the module file itself.
DRXGetClassObjectFunction ModuleEntry() {
  // Opened once per process and not closed through this handle, so the returned entry stays valid.
  // RTLD_LOCAL keeps the module's symbols out of the global lookup, which is why the entry is
  // fetched from the handle.
  static void* handle = dlopen(BLX_TEST_OPERATOR_MODULE, RTLD_NOW | RTLD_LOCAL);
  return handle ? reinterpret_cast<DRXGetClassObjectFunction>(dlsym(handle, "DRXDllGetClassObject")) : nullptr;
}

// Serves an operation's class identifier by the test module.
HRESULT OperationServedByTestModule(const CLSID&, const IID& iid, void** out) {
  // The requested class identifier is ignored on purpose: the module's entry serves
  // CLSID_BLXTestOperator only, so passing on the operation's identifier would be refused.
  DRXGetClassObjectFunction entry = ModuleEntry();
  return entry ? entry(CLSID_BLXTestOperator, iid, out) : E_FAIL;
}

// The configuration entry under this identifier selects the behaviour of the own parameters: 0
// gives 10, 1 gives 11, and 2 or no entry gives 12.
const GUID kOwnId = GUID_BLXTestOperatorParameters;

// The framework builds a new fixture for each test, so bodies, configuration entries and journal
// do not carry over from one to the next.
class TopBaseTestOperatorModule : public ::testing::Test {
 protected:
  // A failure is recorded here but does not stop the test; the caller gets a null handle and has
  // to test it. DRXAdopt takes over the reference that came with the creation instead of adding
  // one.
  BLXITopologicalOperator_var Create() {
    void* pointer = nullptr;
    const HRESULT hr = DRXCreateInstance(CLSID_BLXTestOperator, nullptr, 0, IID_BLXITopologicalOperator, &pointer);
    EXPECT_EQ(hr, S_OK) << DRXGetCreateInstanceDiagnostic().c_str();
    return DRXAdopt(static_cast<BLXITopologicalOperator*>(pointer));
  }

  // A created operator with the model's configuration, then the factory.
  BLXITopologicalOperator_var Prepare(std::initializer_list<std::pair<GUID, short>> stored) {
    // Kept in the fixture so that a test can read back the versions that the attached components
    // write into it.
    configuration = MakeConfiguration(stored);
    BLXITopologicalOperator_var op = Create();
    if (!op) return op;
    // Local to this call, whereas the configuration and the journal it refers to are fixture
    // members and remain available afterwards.
    DRXTopData topData(configuration, &journal);
    op->SetTopData(&topData);
    // Follows the top data on purpose: the components are then attached while the operator has no
    // factory, which the tests see as GetFactorySeenAtAttachment returning 0.
    DRXGeoFactory_var given(factory);
    op->SetFactory(given);
    return op;
  }

  // Gives access to GetComponentParameters on the base class; the result is null if the object is
  // not a BLXTopOperator.
  static BLXTopOperator* Base(BLXITopologicalOperator* op) { return dynamic_cast<BLXTopOperator*>(op); }

  // Every input shares the fixture's content object, so a result can be traced back to its input
  // by comparing the content pointer.
  BLXBody_var Input() {
    BLXBody_var body = factory->CreateBody();
    body->SetContent(content);
    return body;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
  DRXCGMJournalList journal;
  std::shared_ptr<BLXBodyContent> content = std::make_shared<BLXBodyContent>();
};
}  // namespace

TEST_F(TopBaseTestOperatorModule, CreatedByClassIdentifier) {
  BLXITopologicalOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_STREQ(op->IsA(), "BLXTestOperator");
  EXPECT_TRUE(op->IsAKindOf("BLXTopOperator"));
  ASSERT_NE(op->GetOperatorId(), nullptr);
  EXPECT_EQ(*op->GetOperatorId(), BLX_TEST_OPERATOR_ID);
  // A second operator is needed to show that the identifier belongs to the module and not to the
  // instance.
  BLXITopologicalOperator_var other = Create();
  EXPECT_EQ(op->GetOperatorId(), other->GetOperatorId());  // one string per module

  // The operation interface is a view of the same object.
  BLXITestOperator_var view(op.get());
  ASSERT_NE(view.get(), nullptr);
  EXPECT_TRUE(view->IsEqual(op));
  // The three values are distinct: -1 before attachment, 0 when attached without a factory, 1 when
  // attached with one.
  EXPECT_EQ(view->GetFactorySeenAtAttachment(), -1);  // nothing attached yet
}

// Beyond the module contract (checked for every module by the module contract
// test): the operator the class factory makes, and the creators the module
// exports and registers.
TEST_F(TopBaseTestOperatorModule, ModuleMakesTheOperatorAndRegistersItsCreators) {
  // Bypasses the runtime's creation call and uses the class factory directly.
  DRXGetClassObjectFunction entry = ModuleEntry();
  ASSERT_NE(entry, nullptr) << dlerror();
  void* pointer = nullptr;
  ASSERT_EQ(entry(CLSID_BLXTestOperator, IID_IClassFactory, &pointer), S_OK);
  IClassFactory_var classFactory = DRXAdopt(static_cast<IClassFactory*>(pointer));
  EXPECT_EQ(classFactory->LockServer(1), S_OK);
  void* object = nullptr;
  ASSERT_EQ(classFactory->CreateInstance(nullptr, IID_BLXITopologicalOperator, &object), S_OK);
  BLXITopologicalOperator_var op = DRXAdopt(static_cast<BLXITopologicalOperator*>(object));
  // The object arrives with exactly one reference, which the handle has adopted. A higher count
  // would keep the operator alive after the handle is gone.
  EXPECT_EQ(op->GetRefCount(), 1u);

  // The module's creators are exported and registered at load.
  void* handle = dlopen(BLX_TEST_OPERATOR_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  // Looked up by plain name, which works because the module declares these functions extern "C". A
  // renamed creator has to be renamed here too.
  for (const char* name :
       {"CreateBOABLXITopologicalOperatorBLXTestOperator", "CreateTIEBLXITestOperatorBLXTestOperator",
        "CreateTIEIClassFactoryBLXTestOperatorClassFactory"})
    EXPECT_NE(dlsym(handle, name), nullptr) << name;
  dlclose(handle);  // drops this extra reference only; the module stays loaded
  // The lookups go by class name and interface, which tests the registration separately from the
  // exported symbols above.
  EXPECT_NE(DRXDictionary::Lookup("BLXTestOperator", IID_BLXITopologicalOperator), nullptr);
  EXPECT_NE(DRXDictionary::Lookup("BLXTestOperator", IID_BLXITestOperator), nullptr);
  EXPECT_NE(DRXDictionary::Lookup("BLXTestOperatorClassFactory", IID_IClassFactory), nullptr);
}

// Only the own parameters and the data mapping have a stored version here; the other components
// take the path for a missing entry.
TEST_F(TopBaseTestOperatorModule, TopDataBeforeFactoryAttachesAllTypes) {
  BLXITopologicalOperator_var op = Prepare({{kOwnId, 1}, {BLXDataMappingParameters::ComponentId(), 3}});
  ASSERT_NE(op.get(), nullptr);
  BLXITestOperator_var view(op.get());
  EXPECT_EQ(view->GetFactorySeenAtAttachment(), 0);
  EXPECT_EQ(op->GetSoftwareConfiguration(), configuration.get());
  EXPECT_EQ(op->GetJournal(), &journal);
  EXPECT_EQ(op->GetStoredVersion(), 1);
  EXPECT_EQ(view->GetBehaviour(), 11);
  // The data, approximation and cell restructuring localizations share one counter, so 3 means
  // that each ran once. A second attachment would raise it.
  EXPECT_EQ(view->GetLocalizationCount(), 3);

  BLXTopOperator* base = Base(op);
  ASSERT_NE(base, nullptr);
  auto* data = dynamic_cast<BLXDataMappingParameters*>(base->GetComponentParameters(1));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetVersion(), 3);
  EXPECT_NE(dynamic_cast<BLXOpaqueOperationBehaviourParameters*>(base->GetComponentParameters(5)), nullptr);
  // Components without an entry put their head version into the model.
  EXPECT_EQ(configuration->GetVersion(BLXCellRestructuringMappingParameters::ComponentId()), 5);
  EXPECT_EQ(configuration->GetVersion(BLXOpaqueOperationBehaviourParameters::ComponentId()), 2);

  DRXRawCollPV versions;
  // The list has one entry for each of the six component types, with the own parameters last.
  ASSERT_EQ(op->GetAllOperatorComponentVersions(versions), S_OK);
  ASSERT_EQ(versions.Size(), 6);
  // The list holds raw pointers that the caller has to free. The last entry is freed by this
  // handle and the other five by the loop below.
  std::unique_ptr<BLXUtlAlgorithmVersion> last(static_cast<BLXUtlAlgorithmVersion*>(versions[6]));
  EXPECT_EQ(last->GetComponentId(), kOwnId);
  // This is the head version, 2, and not the version 1 stored in the model, which GetStoredVersion
  // returned above.
  EXPECT_EQ(last->GetVersion(), 2);
  for (int i = 1; i <= 5; ++i) delete static_cast<BLXUtlAlgorithmVersion*>(versions[i]);

  const BLXUtlAlgorithmVersion* own = nullptr;
  // The version object passes to the caller here too, hence the delete at the end.
  ASSERT_EQ(op->GetOperatorVersion(own), S_OK);
  EXPECT_EQ(own->GetVersion(), 2);
  delete own;
}

struct OwnVersionCase {
  short stored;  // -1: no entry in the model
  int behaviour;
  // Tolerance read back after 2.0 has been set on the operator.
  double tolerance;
  bool reparametrization;
  bool specializedOperator;
};

// The fixture already derives from the framework's Test class, so only the parameter interface is
// added. TestWithParam would bring in that base a second time.
class TopBaseTestOperatorVersions : public TopBaseTestOperatorModule,
                                    public ::testing::WithParamInterface<OwnVersionCase> {};

TEST_P(TopBaseTestOperatorVersions, LocalizationsFollowTheOwnVersion) {
  const OwnVersionCase& c = GetParam();
  // A negative value leaves the entry out altogether instead of storing -1, as in a model that has
  // never held this operator.
  BLXITopologicalOperator_var op = c.stored < 0 ? Prepare({}) : Prepare({{kOwnId, c.stored}});
  ASSERT_NE(op.get(), nullptr);
  BLXITestOperator_var view(op.get());
  EXPECT_EQ(view->GetBehaviour(), c.behaviour);

  BLXApproximationParameters p;
  // Differs from the 0.25 that the approximation localization sets for version 0, so the value
  // read back tells whether the tolerance was replaced or passed through.
  p.SetTolerance(2.0);
  op->SetApproximationParameters(p);
  EXPECT_EQ(op->GetApproximationParameters().GetTolerance(), c.tolerance);

  BLXTopOperator* base = Base(op);
  auto* data = dynamic_cast<BLXDataMappingParameters*>(base->GetComponentParameters(1));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->IsReparametrizationEnabled(), c.reparametrization);

  BLXCellRestructuringParameters cells;
  // The choice of operator is made by the localization through the mapping component, so the
  // parameters go in with their defaults.
  op->SetCellRestructuringParameters(cells);
  EXPECT_EQ(op->GetCellRestructuringParameters().UseSpecializedInsteadOfGenericOperator(), c.specializedOperator);
}

// Version 0 is the only one with the fixed tolerance and without reparametrization. Versions 0 and
// 1 use the specialized operator and version 2 does not. A new model has to match the row of
// version 2, the head.
INSTANTIATE_TEST_SUITE_P(
    OwnVersions, TopBaseTestOperatorVersions,
    ::testing::Values(OwnVersionCase{0, 10, 0.25, false, true}, OwnVersionCase{1, 11, 2.0, true, true},
                      OwnVersionCase{2, 12, 2.0, true, false}, OwnVersionCase{-1, 12, 2.0, true, false}),
    [](const auto& info) { return info.param.stored < 0 ? std::string("NewModel") : VersionLabel(info.param.stored); });

TEST_F(TopBaseTestOperatorModule, RunHandsTheResultOverOnce) {
  BLXITopologicalOperator_var op = Prepare({});
  ASSERT_NE(op.get(), nullptr);
  BLXBody_var input = Input();
  // The view is needed only for this call; the operator itself keeps the input.
  BLXITestOperator_var(op.get())->SetInput(input);

  EXPECT_EQ(op->Run(), 0);
  // Code 0 leaves no error object, so there is nothing to adopt.
  EXPECT_EQ(op->GetState(), nullptr);
  BLXBody_var result;
  ASSERT_EQ(op->GetResult(result), S_OK);
  ASSERT_NE(result.get(), nullptr);
  EXPECT_NE(result.get(), input.get());
  // The run makes a new body but hands on the same content object, so the pointers are equal while
  // the bodies differ.
  EXPECT_EQ(result->GetContent(), content);
  EXPECT_TRUE(factory->Contains(result));

  BLXBody_var again;
  // The first GetResult took the body out of the operator, so a second call fails and leaves the
  // handle null.
  EXPECT_EQ(op->GetResult(again), E_FAIL);
  EXPECT_EQ(again.get(), nullptr);
  // Drops the operator, which disposes of a result it still holds, as
  // UntakenResultIsDisposedOfWithTheOperator shows.
  op = nullptr;
  EXPECT_FALSE(result->IsDisposed());  // taken results stay the caller's
}

TEST_F(TopBaseTestOperatorModule, SecondRunBeforeTakingTheResultGivesThree) {
  BLXITopologicalOperator_var op = Prepare({});
  ASSERT_NE(op.get(), nullptr);
  BLXBody_var input = Input();
  BLXITestOperator_var(op.get())->SetInput(input);
  ASSERT_EQ(op->Run(), 0);
  BLXBody_var first;
  // Unlike GetResult, this only looks at the body and leaves it with the operator, so the next run
  // still finds it there.
  ASSERT_EQ(op->GetOutputBody(first), S_OK);

  EXPECT_EQ(op->Run(), 3);
  ErrorHandle error = DRXAdopt(op->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInternalError");
  // The run's code 3 reaches the caller as internal error number 1; the two numberings are
  // separate.
  EXPECT_EQ(dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber(), 1);

  BLXBody_var result;
  ASSERT_EQ(op->GetResult(result), S_OK);
  // The refused run has left the earlier result in place, and it can still be taken.
  EXPECT_EQ(result.get(), first.get());
  // The run tests for a pending result before it creates a body, so the refused run adds none to
  // the factory.
  EXPECT_EQ(factory->GetBodyCount(), 2);  // the input and one result
  // Once the result is taken, the same operator can run again with the input it already has.
  EXPECT_EQ(op->Run(), 0);
}

TEST_F(TopBaseTestOperatorModule, StoredVersionAboveHeadIsRefused) {
  // Has to exist before Prepare, because the assertions are recorded while the components are
  // being attached.
  BLXAssertionRecorder hooks;
  // The module's head version is 2, so 3 stands for a model stored with a newer version than the
  // module knows.
  BLXITopologicalOperator_var op = Prepare({{kOwnId, 3}});
  ASSERT_NE(op.get(), nullptr);
  EXPECT_TRUE(hooks.Contains("BLXOperatorComponentParameters", 145));
  // Recorded once: the own parameters are the first step, and the attachment ends when that step
  // fails.
  EXPECT_EQ(hooks.CountOf("BLXTopOperator", 234), 1);
  BLXBody_var input = Input();
  BLXITestOperator_var(op.get())->SetInput(input);

  // The operator exists but has no own parameters, which Run tests before it looks at the input.
  // The input is valid, so 4 can only come from the missing component.
  EXPECT_EQ(op->Run(), 4);
  ErrorHandle error = DRXAdopt(op->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInternalError");
  // Code 4 is reported as internal error number 2, next to number 1 for code 3.
  EXPECT_EQ(dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber(), 2);
  BLXBody_var none;
  EXPECT_EQ(op->GetOutputBody(none), E_FAIL);
}

TEST_F(TopBaseTestOperatorModule, UnusableInputOrNoFactoryGivesTwo) {
  // Each case spoils one condition only. NoFactory, for instance, has a valid input, so its code 2
  // comes from the missing factory.
  struct Case {
    const char* name;
    bool withFactory;
    int input;  // 0 none, 1 of the operator's factory, 2 of another factory, 3 disposed
  };
  for (const Case& c : {Case{"NoFactory", false, 1}, Case{"NoInput", true, 0}, Case{"ForeignInput", true, 2},
                        Case{"DisposedInput", true, 3}}) {
    configuration = MakeConfiguration({});
    BLXITopologicalOperator_var op = Create();
    // Built without a journal, unlike in Prepare.
    DRXTopData topData(configuration);
    op->SetTopData(&topData);
    if (c.withFactory) {
      DRXGeoFactory_var given(factory);
      op->SetFactory(given);
    }
    // Lives until the end of the pass, so the foreign body is still intact during the run and is
    // refused for its factory alone.
    DRX_var<DRXGeoFactory> otherFactory = DRXAdopt(new DRXGeoFactory());
    BLXBody_var input;
    if (c.input == 1 || c.input == 3) input = Input();
    if (c.input == 2) input = otherFactory->CreateBody();
    if (c.input == 3) {
      // The destroy call works on separate handles, so input still refers to the disposed body
      // when it is given to the operator.
      DRXGeoFactory_var f(factory);
      BLXBody_var disposed(input);
      DestroyBLXBody(f, disposed);
    }
    BLXITestOperator_var(op.get())->SetInput(input);
    EXPECT_EQ(op->Run(), 2) << c.name;
    ErrorHandle error = DRXAdopt(op->GetState());
    ASSERT_NE(error.get(), nullptr) << c.name;
    // Code 2 is reported as an input error, whereas codes 3 and 4 give internal errors.
    EXPECT_STREQ(error->IsA(), "BLXInputError") << c.name;
  }
}

TEST_F(TopBaseTestOperatorModule, ResultQualityViolationThroughTheRun) {
  // The same violation is run under both stored versions of the quality component, so only that
  // version can explain the different outcomes.
  for (short qualityVersion : {short(1), short(0)}) {
    BLXITopologicalOperator_var op =
        Prepare({{BLXOperatorResultQualitiesMappingComponent::ComponentId(), qualityVersion}});
    ASSERT_NE(op.get(), nullptr);
    BLXApproximationParameters p;
    p.SetApproxEnabled(true);
    // The limit is 3 and the achieved order set below is 5, which gives code 24 when the check is
    // active.
    p.SetMaxOrderU(3);
    op->SetApproximationParameters(p);
    BLXOperatorResultQualities qualities;
    qualities.SetResultMaxOrderU(5);
    BLXBody_var input = Input();
    BLXITestOperator_var view(op.get());
    view->SetInput(input);
    view->SetResultQualities(qualities);

    const int code = op->Run();
    // Adopted before the branch, so the error object is released in either case; it is null after
    // a passing run.
    ErrorHandle error = DRXAdopt(op->GetState());
    if (qualityVersion == 0) {
      // Models that stored version 0 are not checked.
      EXPECT_EQ(code, 0);
      EXPECT_EQ(error.get(), nullptr);
      continue;
    }
    EXPECT_EQ(code, 24);
    ASSERT_NE(error.get(), nullptr);
    auto* productError = dynamic_cast<BLXProductError*>(error.get());
    ASSERT_NE(productError, nullptr);
    EXPECT_STREQ(error->IsA(), "BLXInputError");
    EXPECT_EQ(productError->GetErrorNumber(), 24);
    EXPECT_EQ(productError->GetSecondNumber(), 4);
    EXPECT_STREQ(productError->GetCatalogueName(), "BLXOperatorResultQualities");
    ASSERT_EQ(error->GetNLSParameterCount(), 2);
    // The arguments filled in by the quality check arrive in the same order, limit first and
    // achieved value second.
    EXPECT_EQ(error->GetNLSParameter(1), "3");
    EXPECT_EQ(error->GetNLSParameter(2), "5");
    BLXBody_var none;
    // The check comes before the body is created, so a violation leaves no output body behind.
    EXPECT_EQ(op->GetOutputBody(none), E_FAIL);
  }
}

TEST_F(TopBaseTestOperatorModule, UntakenResultIsDisposedOfWithTheOperator) {
  BLXITopologicalOperator_var op = Prepare({});
  ASSERT_NE(op.get(), nullptr);
  BLXBody_var input = Input();
  BLXITestOperator_var view(op.get());
  view->SetInput(input);
  ASSERT_EQ(op->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(op->GetOutputBody(result), S_OK);
  // The view refers to the same operator, so both handles have to be dropped before it is
  // destroyed.
  view = nullptr;
  op = nullptr;
  // The test's own handle keeps the body object readable, so its disposed state can still be
  // queried after the operator has gone.
  EXPECT_TRUE(result->IsDisposed());
  EXPECT_FALSE(factory->Contains(result));
  // Disposal covers the result only; an input stays with its factory.
  EXPECT_FALSE(input->IsDisposed());
}

// The operator factory creates by interface identifier: an operation that no
// module of the system implements is served here by the test module.
TEST_F(TopBaseTestOperatorModule, CreatedByInterfaceIdentifierThroughTheFactory) {
  // Static, so that a repeated run in the same process does not register the class a second time.
  // The registration is not undone and stays for the tests that follow.
  static const bool served = DRXRegisterClassObject(CLSID_BLXFactoryAccessKorLoft, OperationServedByTestModule);
  ASSERT_TRUE(served);
  configuration = MakeConfiguration({{kOwnId, 0}});
  DRXTopData topData(configuration, &journal);
  DRXGeoFactory_var given(factory);
  BLXITopologicalOperator_var op;
  // One call covers what Prepare does step by step: create the operator, give it the top data,
  // then the factory.
  ASSERT_EQ(BLXCreateTopologicalOperator(IID_BLXILoftOperator, op, given, &topData), S_OK);
  ASSERT_NE(op.get(), nullptr);
  // Checked before the view is made, so the count concerns only the handle filled by the creation
  // function.
  EXPECT_EQ(op->GetRefCount(), 1u);

  BLXITestOperator_var view(op.get());
  ASSERT_NE(view.get(), nullptr);
  // The top data came before the factory.
  EXPECT_EQ(view->GetFactorySeenAtAttachment(), 0);
  DRXGeoFactory_var set;
  EXPECT_EQ(op->GetFactory(set), S_OK);
  EXPECT_EQ(set.get(), factory.get());
  EXPECT_EQ(op->GetStoredVersion(), 0);
  EXPECT_EQ(view->GetBehaviour(), 10);

  BLXBody_var input = Input();
  view->SetInput(input);
  EXPECT_EQ(op->Run(), 0);
  BLXBody_var result;
  EXPECT_EQ(op->GetResult(result), S_OK);

  // Without a factory: components attached and registered, no configuration.
  BLXITopologicalOperator_var bare;
  ASSERT_EQ(BLXCreateTopologicalOperatorAndDontSetFactory(IID_BLXILoftOperator, bare), S_OK);
  EXPECT_EQ(bare->GetSoftwareConfiguration(), nullptr);
  // No configuration means no stored version, which is reported as -1.
  EXPECT_EQ(bare->GetStoredVersion(), -1);
  // Only the return code is tested, since the handle was already filled by the earlier query.
  EXPECT_EQ(bare->GetFactory(set), E_FAIL);
}
