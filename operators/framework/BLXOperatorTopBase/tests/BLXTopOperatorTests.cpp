// The base operator in process: state codes to error objects, attachment and
// registration of components, parameter mapping, output-body hand-over, run
// frame, result-quality check and version services.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BLXApproximationMappingParameters.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXDataMappingParameters.h"
#include "BLXErrors.h"
#include "BLXOpaqueOperationBehaviourParameters.h"
#include "BLXOperatorResultQualities.h"
#include "BLXOperatorResultQualitiesMappingComponent.h"
#include "BLXTestcaseRecorder.h"
#include "BLXTopBaseTestSupport.h"
#include "DRXAllocation.h"

using namespace BLXTopBaseTest;

namespace {
using ErrorHandle = DRX_var<DRXError>;

// Takes the state of `op` into a handle (the caller's reference).
ErrorHandle TakeState(BLXTopOperator& op) {
  // GetState gives its reference away and leaves the operator without a state, so a second call
  // for the same state yields a null handle. DRXAdopt takes the reference over as it is, so the
  // handle's release balances it.
  return DRXAdopt(op.GetState());
}

// The expected look of an error object. With a null className the other three values are not
// compared.
struct ErrorShape {
  const char* className;  // null: no error
  int number;
  int second;
  const char* catalogue;  // null: none
};

// The fatal assertions in here end this helper, not the test that called it. A caller that goes on
// to use the error has to check it for null itself.
void ExpectError(DRXError* error, const ErrorShape& expected) {
  if (!expected.className) {
    EXPECT_EQ(error, nullptr);
    return;
  }
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->IsA(), expected.className);
  // The numbers and the catalogue belong to BLXProductError, not to the DRXError interface used
  // here, so the cast is checked before they are read.
  auto* productError = dynamic_cast<BLXProductError*>(error);
  ASSERT_NE(productError, nullptr);
  EXPECT_EQ(productError->GetErrorNumber(), expected.number);
  EXPECT_EQ(productError->GetSecondNumber(), expected.second);
  // The null check comes first because the string comparison needs two real strings to give a
  // useful message. Without an expected catalogue the error must have none at all, so an empty
  // name would fail.
  if (expected.catalogue) {
    ASSERT_NE(productError->GetCatalogueName(), nullptr);
    EXPECT_STREQ(productError->GetCatalogueName(), expected.catalogue);
  } else {
    EXPECT_EQ(productError->GetCatalogueName(), nullptr);
  }
}

// Builds the message arguments counted from one: Arguments(2) gives "a1" and "a2", and
// Arguments(0) gives an empty list. The numbering matches the one-based GetNLSParameter.
DRXListValDRXUnicodeString Arguments(int count) {
  DRXListValDRXUnicodeString list;
  for (int i = 1; i <= count; ++i) list.Append(DRXUnicodeString(Label("a", i)));
  return list;
}

// gtest builds a new fixture for each test, so op starts without state, components or factory. The
// factory is separate and reaches the operator only in the tests that set it.
class TopBaseOperator : public ::testing::Test {
 protected:
  void TearDown() override {
    // Several tests arm an allocation failure and leave it to this call to disarm it. Without it,
    // a failure not yet used up could strike in a later test.
    DRXClearAllocationFailure();
    // The agent's counters are static and outlive the operator, so they are reset here to keep one
    // test's run frames out of the next test's counts.
    BLXUtlCheckPerformanceAgent::ResetCounters();
  }

  DRX_var<ProbeOperator> op = NewProbe();
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
};
}  // namespace

// ---- state codes -----------------------------------------------------------------------

struct StateCase {
  // The code given to SetState. The table covers zero, the fixed codes from 1 to 9, the rest up to
  // 20, negative codes and codes above 20.
  int code;
  // Passed to SetErrorClassification before the code is set. It decides the error class and
  // catalogue for codes above 20 and makes no difference to the lower codes in the table.
  int classification;
  ErrorShape expected;
};

class TopBaseStateCodes : public TopBaseOperator, public ::testing::WithParamInterface<StateCase> {};

// Runs one table row through SetState and compares the error object that comes out, then checks
// the message parameters and that the state has left the operator.
TEST_P(TopBaseStateCodes, CodeToErrorObject) {
  const StateCase& c = GetParam();
  // The classification has to come before the arguments, because setting it empties the argument
  // list. In the other order the rows that expect two parameters would find none.
  op->SetErrorClassification(c.classification);
  op->SetErrorArguments(Arguments(2));
  op->SetState(c.code);
  ErrorHandle error = TakeState(*op);
  ExpectError(error, c.expected);
  // Code 0 leaves no error, so there are no parameters to look at. The return also guards the
  // dereferences below when an error was expected but is missing.
  if (!error) return;
  // Message parameters: for classified codes above 20 only.
  const bool carries = c.code > 20 && c.classification != 0;
  // Code 25 with class 1 carries both arguments, while code 25 with class 0 carries none. Code 26
  // with class 5 falls back to internal error 8 and still carries both, since the rule asks for a
  // nonzero class and not for a known one.
  ASSERT_EQ(error->GetNLSParameterCount(), carries ? 2 : 0);
  if (carries) {
    EXPECT_EQ(error->GetNLSParameter(1), "a1");
    EXPECT_EQ(error->GetNLSParameter(2), "a2");
  }
  // The state was handed over.
  EXPECT_EQ(op->GetState(), nullptr);
}

// For classified codes the second number is the code less 20: 25 gives 5 and 40 gives 20. Classes
// 1, 2 and 3 choose input, internal and resource errors in the probe's catalogue, and class 4 an
// input error in the result-quality catalogue. Codes outside 1 to 9 that have no such class end as
// internal error 8. Code and class together name a test, because 25 and 26 appear twice.
INSTANTIATE_TEST_SUITE_P(
    Table, TopBaseStateCodes,
    ::testing::Values(
        StateCase{0, 0, {nullptr, 0, 0, nullptr}}, StateCase{1, 0, {"BLXInputError", 1, -1, nullptr}},
        StateCase{2, 0, {"BLXInputError", 2, -1, nullptr}}, StateCase{3, 0, {"BLXInternalError", 1, -1, nullptr}},
        StateCase{4, 0, {"BLXInternalError", 2, -1, nullptr}}, StateCase{5, 0, {"BLXInternalError", 3, -1, nullptr}},
        StateCase{6, 0, {"BLXResourceError", 1, -1, nullptr}}, StateCase{7, 0, {"BLXInputError", 3, -1, nullptr}},
        StateCase{8, 0, {"BLXInputError", 4, -1, nullptr}}, StateCase{9, 0, {"BLXInternalError", 7, -1, nullptr}},
        StateCase{10, 1, {"BLXInternalError", 8, -1, nullptr}}, StateCase{15, 4, {"BLXInternalError", 8, -1, nullptr}},
        StateCase{20, 1, {"BLXInternalError", 8, -1, nullptr}}, StateCase{-1, 0, {"BLXInternalError", 8, -1, nullptr}},
        StateCase{-3, 2, {"BLXInternalError", 8, -1, nullptr}}, StateCase{25, 0, {"BLXInternalError", 8, -1, nullptr}},
        StateCase{25, 1, {"BLXInputError", 25, 5, "BLXCLAKorProbe"}},
        StateCase{21, 2, {"BLXInternalError", 21, 1, "BLXCLAKorProbe"}},
        StateCase{40, 3, {"BLXResourceError", 40, 20, "BLXCLAKorProbe"}},
        StateCase{24, 4, {"BLXInputError", 24, 4, "BLXOperatorResultQualities"}},
        StateCase{31, 4, {"BLXInputError", 31, 11, "BLXOperatorResultQualities"}},
        StateCase{26, 5, {"BLXInternalError", 8, -1, nullptr}},
        StateCase{26, -1, {"BLXInternalError", 8, -1, nullptr}}),
    [](const auto& info) { return Label("Code", info.param.code) + Label("Class", info.param.classification); });

TEST_F(TopBaseOperator, ArgumentCountsForClassifiedCodes) {
  // One operator serves all four rounds. Setting the classification again at the start of each
  // round drops the arguments of the round before.
  for (int count : {0, 1, 5, 6}) {
    op->SetErrorClassification(1);
    op->SetErrorArguments(Arguments(count));
    BLXAssertionRecorder hooks;
    op->SetState(22);
    ErrorHandle error = TakeState(*op);
    ASSERT_NE(error.get(), nullptr);
    // More than five: the error is built without parameters.
    EXPECT_EQ(error->GetNLSParameterCount(), count <= 5 ? count : 0) << count;
    // The hook marks the refused list, so it is expected for 6 arguments and not for 0, 1 or 5.
    EXPECT_EQ(hooks.Contains("BLXTopOperator", 561), count > 5) << count;
    if (count == 5) {
      EXPECT_EQ(error->GetNLSParameter(5), "a5");
    }
  }
}

// Sets the two in the opposite order to the other tests. Code 23 with class 1 would carry three
// parameters if the list had survived the classification.
TEST_F(TopBaseOperator, ClassificationEmptiesTheArguments) {
  op->SetErrorArguments(Arguments(3));
  op->SetErrorClassification(1);
  op->SetState(23);
  ErrorHandle error = TakeState(*op);
  ASSERT_NE(error.get(), nullptr);
  EXPECT_EQ(error->GetNLSParameterCount(), 0);
}

// The lower layer's reason rides on the next state's error, whatever its
// class, without touching its key or parameters, and only on that state.
TEST_F(TopBaseOperator, DetailGoesWithTheNextStateOnly) {
  // The detail is set before the state because SetState builds the error object, and the text is
  // joined to it at that moment.
  op->SetErrorDetail("the result folds over itself");
  op->SetState(6);
  ErrorHandle resource = TakeState(*op);
  ASSERT_NE(resource.get(), nullptr);
  // The key is checked apart from the text: the detail shows up in the finished message, after a
  // colon and before the closing full stop, while the key and the parameter count stay those of
  // plain code 6.
  EXPECT_EQ(resource->GetMessageKey(), "Error_1");
  EXPECT_EQ(resource->GetNLSParameterCount(), 0);
  EXPECT_EQ(resource->GetNLSMessage(), "The result body could not be built: the result folds over itself.");

  // Sets the same code again without a new detail. The plain sentence shows that the first
  // SetState used the text up.
  op->SetState(6);
  ErrorHandle later = TakeState(*op);
  ASSERT_NE(later.get(), nullptr);
  EXPECT_EQ(later->GetNLSMessage(), "The result body could not be built.");

  op->SetErrorClassification(1);
  op->SetErrorArguments(Arguments(2));
  op->SetErrorDetail("the face could not be trimmed");
  op->SetState(22);
  ErrorHandle coded = TakeState(*op);
  ASSERT_NE(coded.get(), nullptr);
  // The detail is held beside the message arguments, so the count stays at the two that were given
  // and does not grow to three.
  EXPECT_EQ(coded->GetNLSParameterCount(), 2);
  EXPECT_EQ(static_cast<const BLXProductError*>(coded.get())->GetDetail(), "the face could not be trimmed");

  // A success consumes it too.
  op->SetErrorDetail("stale");
  // Code 0 builds no error that could carry the text, yet it must still drop it. Otherwise the
  // later code 6 would report a reason from an operation that had succeeded.
  op->SetState(0);
  op->SetState(6);
  ErrorHandle fresh = TakeState(*op);
  ASSERT_NE(fresh.get(), nullptr);
  EXPECT_EQ(static_cast<const BLXProductError*>(fresh.get())->GetDetail(), "");
}

// The first error is never fetched, so the null at the end comes from SetState(0) itself and not
// from a hand-over.
TEST_F(TopBaseOperator, SuccessClearsAnEarlierError) {
  op->SetState(5);
  op->SetState(0);
  EXPECT_EQ(op->GetState(), nullptr);
}

TEST_F(TopBaseOperator, ErrorThatCannotBeAllocatedLeavesNoState) {
  op->SetState(2);
  // The argument is the number of allocations that still succeed, so 0 makes the next one fail.
  // That is the error object for code 5.
  DRXFailAllocationAfter(0);
  op->SetState(5);
  // The error of code 2 must not stay behind either: a caller would otherwise be told of the
  // earlier failure in place of the present one.
  EXPECT_EQ(op->GetState(), nullptr);
}

// Follows one error through its reference count. It is 1 after creation and 2 after AddRef;
// SetState takes over that second reference without adding one, and the next SetState releases it,
// which brings the count back to 1.
TEST_F(TopBaseOperator, SetStateWithObjectTakesItAndReleasesThePrevious) {
  ErrorHandle previous = DRXAdopt<DRXError>(new BLXInputError(1));
  DRXError* given = previous.get();
  given->AddRef();  // the operator's reference
  op->SetState(given);
  // SetState takes the pointer by reference and sets it to null, so the caller cannot release a
  // reference it has given away.
  EXPECT_EQ(given, nullptr);
  EXPECT_EQ(previous->GetRefCount(), 2u);

  DRXError* next = new BLXInternalError(3);
  // A second plain pointer is needed for the comparison at the end, because the call below clears
  // next.
  DRXError* kept = next;
  op->SetState(next);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(previous->GetRefCount(), 1u);
  ErrorHandle state = TakeState(*op);
  EXPECT_EQ(state.get(), kept);
}

// ---- attachment ----------------------------------------------------------------------

TEST_F(TopBaseOperator, FreshOperatorHasNoComponents) {
  // Types 0 to 5 are the ones the operator knows. Asking for one that is not attached gives null
  // and is no error.
  for (int type = 0; type <= 5; ++type) EXPECT_EQ(op->GetComponentParameters(type), nullptr) << type;
  DRXRawCollPV versions;
  // An operator without components succeeds with an empty list. E_FAIL is kept for a list that is
  // not empty on entry or a version that cannot be made.
  EXPECT_EQ(op->GetAllOperatorComponentVersions(versions), S_OK);
  EXPECT_EQ(versions.Size(), 0);
}

// A null context is a valid input: the components are attached and registered, but there is no
// software configuration to read versions from.
TEST_F(TopBaseOperator, SetTopDataWithoutContextAttachesAndRegistersAll) {
  BLXAssertionRecorder hooks;
  op->SetTopData(nullptr);
  EXPECT_EQ(hooks.Count(), 0);
  EXPECT_EQ(op->attachCalls, 1);
  EXPECT_EQ(op->GetSoftwareConfiguration(), nullptr);
  EXPECT_NE(dynamic_cast<ProbeParameters*>(op->GetComponentParameters(0)), nullptr);
  EXPECT_NE(dynamic_cast<BLXDataMappingParameters*>(op->GetComponentParameters(1)), nullptr);
  EXPECT_NE(dynamic_cast<BLXApproximationMappingParameters*>(op->GetComponentParameters(2)), nullptr);
  EXPECT_NE(dynamic_cast<BLXCellRestructuringMappingParameters*>(op->GetComponentParameters(3)), nullptr);
  EXPECT_NE(dynamic_cast<BLXOperatorResultQualitiesMappingComponent*>(op->GetComponentParameters(4)), nullptr);
  EXPECT_NE(op->GetComponentParameters(5), nullptr);
  // Without a configuration there is no stored version, which is reported as -1. The component
  // still takes on its head behaviour, as the next check shows.
  EXPECT_EQ(op->GetStoredVersion(), -1);
  EXPECT_EQ(op->Own()->behaviour, 100 + ProbeParameters::HeadVersion);
}

TEST_F(TopBaseOperator, TopDataGivesConfigurationAndJournal) {
  // Stores the probe's component at version 1, below its head, so that behaviour 101 can be told
  // from the head's 100 + HeadVersion.
  auto configuration = MakeConfiguration({{ProbeParametersId, 1}});
  DRXCGMJournalList journal(configuration);
  DRXTopData topData(configuration, &journal);
  op->SetTopData(&topData);
  EXPECT_EQ(op->GetSoftwareConfiguration(), configuration.get());
  EXPECT_EQ(op->GetJournal(), &journal);
  EXPECT_EQ(op->GetStoredVersion(), 1);
  EXPECT_EQ(op->Own()->behaviour, 101);
  // Every other component was registered at its head version in the model.
  EXPECT_EQ(configuration->GetVersion(BLXDataMappingParameters::ComponentId()), 8);
  EXPECT_EQ(configuration->GetVersion(BLXCellRestructuringMappingParameters::ComponentId()), 5);

  // GetTopData fills a context with the same configuration and journal pointers, so an operator
  // can pass its own context on to another one.
  DRXTopData out;
  op->GetTopData(out);
  EXPECT_EQ(out.GetSoftwareConfiguration(), configuration.get());
  EXPECT_EQ(out.GetJournal(), &journal);
}

// Attachment is done once it has succeeded, but registration depends on the configuration and is
// repeated with each context. That is why the attach count stays at 1 while the component adapts
// twice.
TEST_F(TopBaseOperator, EverySetTopDataRegistersAgainButAttachesOnce) {
  op->SetTopData(nullptr);
  auto configuration = MakeConfiguration({{ProbeParametersId, 0}});
  DRXTopData topData(configuration);
  op->SetTopData(&topData);
  EXPECT_EQ(op->attachCalls, 1);
  EXPECT_EQ(op->GetStoredVersion(), 0);
  EXPECT_EQ(op->Own()->adaptCalls, 2);
}

TEST_F(TopBaseOperator, OwnComponentIsRegisteredFirst) {
  LocalizationLog log;
  // The own component, type 0, is attached last on purpose. Handled in plain attachment order, the
  // data mapping would localize before the own version was known.
  op->plan = {
      {1,
       [&] { return new RecordingLocalization<BLXDataMappingParametersLocalization, BLXDataMappingParameters>(&log); }},
      {2, nullptr},
      {0, nullptr}};
  auto configuration = MakeConfiguration({{ProbeParametersId, 2}});
  DRXTopData topData(configuration);
  op->SetTopData(&topData);
  // The data mapping localized against the own component's stored version.
  EXPECT_EQ(log.calls, 1);
  // The 2 comes from the configuration. Seeing it here means the own component was already
  // registered when the data mapping's localization ran.
  EXPECT_EQ(log.ownVersionSeen, 2);

  // Versions come last attached first, after the own component moved to the front.
  DRXRawCollPV versions;
  ASSERT_EQ(op->GetAllOperatorComponentVersions(versions), S_OK);
  ASSERT_EQ(versions.Size(), 3);
  // The order fits an exchange with the first entry: 1, 2, 0 becomes 0, 2, 1, and read from the
  // back that gives 1, 2, 0. Shifting the others along would give 2, 1, 0 instead.
  const GUID expected[] = {BLXDataMappingParameters::ComponentId(), BLXApproximationMappingParameters::ComponentId(),
                           ProbeParametersId};
  const short heads[] = {8, 3, ProbeParameters::HeadVersion};
  for (int i = 1; i <= 3; ++i) {
    // The list holds untyped pointers to objects the caller owns, so each is wrapped to be deleted
    // even when a check fails. The list is indexed from 1 and the arrays from 0.
    std::unique_ptr<BLXUtlAlgorithmVersion> version(static_cast<BLXUtlAlgorithmVersion*>(versions[i]));
    EXPECT_EQ(version->GetComponentId(), expected[i - 1]) << i;
    EXPECT_EQ(version->GetVersion(), heads[i - 1]) << i;
  }
  // The operator is a fixture member and would outlive the local log, so it is released here,
  // while the localization can still write to it.
  op = nullptr;  // the localization logs into this frame
  EXPECT_TRUE(log.destroyed);
}

// The other components localize against the own component's version, so without type 0
// registration stops for all of them. They are attached, but GetComponentParameters returns null
// for what is not registered.
TEST_F(TopBaseOperator, WithoutOwnComponentNothingIsRegistered) {
  op->plan = {{1, nullptr}, {2, nullptr}};
  BLXAssertionRecorder hooks;
  op->SetTopData(nullptr);
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 240));
  EXPECT_EQ(op->GetComponentParameters(1), nullptr);
  EXPECT_EQ(op->GetComponentParameters(2), nullptr);
}

TEST_F(TopBaseOperator, RegistrationFailureIsReportedAndTheOthersGoOn) {
  // A stored version one above the head belongs to a behaviour this component does not have, so
  // its registration must fail.
  auto configuration = MakeConfiguration({{ProbeParametersId, ProbeParameters::HeadVersion + 1}});
  DRXTopData topData(configuration);
  BLXAssertionRecorder hooks;
  op->SetTopData(&topData);
  EXPECT_TRUE(hooks.Contains("BLXOperatorComponentParameters", 145));
  // Exactly one report is expected: the own component fails and the remaining five still register,
  // unlike the case where there is no own component at all.
  EXPECT_EQ(hooks.CountOf("BLXTopOperator", 234), 1);
  EXPECT_EQ(op->GetComponentParameters(0), nullptr);
  EXPECT_NE(op->GetComponentParameters(1), nullptr);
  EXPECT_NE(op->GetComponentParameters(5), nullptr);
  hooks.Clear();
  // With its registration failed the own component does not count as present, so the answer is the
  // same -1 as without a configuration, this time with a hook.
  EXPECT_EQ(op->GetStoredVersion(), -1);
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 266));
}

TEST_F(TopBaseOperator, FailedAttachmentIsTriedAgainAtTheNextTopData) {
  // Type 9 is unknown and stands last, so the first two types are attached before the attachment
  // as a whole fails.
  op->plan = {{0, nullptr}, {1, nullptr}, {9, nullptr}};
  op->SetTopData(nullptr);
  EXPECT_EQ(op->attachCalls, 1);
  EXPECT_EQ(op->lastAttachResult, E_FAIL);
  // What was attached is registered.
  EXPECT_NE(op->GetComponentParameters(0), nullptr);
  EXPECT_NE(op->GetComponentParameters(1), nullptr);

  // The recorder starts after the first SetTopData, so the refusal found below must come from the
  // second attempt, which meets types 0 and 1 already in place.
  BLXAssertionRecorder hooks;
  op->SetTopData(nullptr);
  EXPECT_EQ(op->attachCalls, 2);
  // Types already attached are refused.
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 641));
}

TEST_F(TopBaseOperator, AttachingATypeTwiceIsRefusedAndTheLocalizationDeleted) {
  // The test attaches by hand and leaves the plan empty, so nothing but its own two calls adds
  // components.
  op->plan = {};
  ASSERT_EQ(op->AttachComponentParameters(2, nullptr), S_OK);
  LocalizationLog log;
  BLXAssertionRecorder hooks;
  // AttachComponentParameters owns the localization from the moment of the call, whatever it
  // returns. A caller must not delete it after E_FAIL.
  EXPECT_EQ(op->AttachComponentParameters(2, new RecordingLocalization<BLXApproximationMappingParametersLocalization,
                                                                       BLXApproximationMappingParameters>(&log)),
            E_FAIL);
  EXPECT_TRUE(log.destroyed);
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 641));
}

// Tries both sides of the valid range 0 to 5. Unlike a type attached twice, an unknown one raises
// no hook, so E_FAIL is the sole sign, and the localization is deleted all the same.
TEST_F(TopBaseOperator, UnknownTypeIsRefusedWithoutHook) {
  for (int type : {6, 7, -1}) {
    LocalizationLog log;
    BLXAssertionRecorder hooks;
    EXPECT_EQ(op->AttachComponentParameters(type, new ForeignLocalization(&log)), E_FAIL) << type;
    EXPECT_TRUE(log.destroyed) << type;
    EXPECT_EQ(hooks.Count(), 0) << type;
  }
}

TEST_F(TopBaseOperator, ComponentThatCannotBeMadeIsAFailure) {
  // Makes the probe fail to provide its own parameters, which stands for a derived operator that
  // cannot create its component.
  op->ownParametersFail = true;
  EXPECT_EQ(op->AttachComponentParameters(0, nullptr), E_FAIL);

  LocalizationLog log;
  // Armed before the localization is created. The test needs that object to exist and the
  // component's allocation to fail, since it then checks that the localization was destroyed.
  DRXFailAllocationAfter(0);
  EXPECT_EQ(
      op->AttachComponentParameters(3, new RecordingLocalization<BLXCellRestructuringMappingParametersLocalization,
                                                                 BLXCellRestructuringMappingParameters>(&log)),
      E_FAIL);
  EXPECT_TRUE(log.destroyed);
  // Nothing was appended: the same types attach afterwards.
  op->ownParametersFail = false;
  // The armed failure is not cleared before these calls, so they also rely on it striking once and
  // then being used up.
  EXPECT_EQ(op->AttachComponentParameters(0, nullptr), S_OK);
  EXPECT_EQ(op->AttachComponentParameters(3, nullptr), S_OK);
}

TEST_F(TopBaseOperator, LocalizationGivenToAnUnlocalizedTypeIsNotLost) {
  // Types 0 and 4 have no use for a localization. The attachment still succeeds, and the object is
  // deleted at once because nothing would hold it.
  for (int type : {0, 4}) {
    LocalizationLog log;
    EXPECT_EQ(op->AttachComponentParameters(type, new ForeignLocalization(&log)), S_OK);
    EXPECT_TRUE(log.destroyed) << type;
  }
}

TEST_F(TopBaseOperator, ComponentsAreDeletedWithTheOperator) {
  LocalizationLog log;
  op->plan = {{0, nullptr}, {5, [&] {
                               return new RecordingLocalization<BLXOpaqueOperationBehaviourParametersLocalization,
                                                                BLXOpaqueOperationBehaviourParameters>(&log);
                             }}};
  op->SetTopData(nullptr);
  // While the component is attached the localization has to stay alive, since each later
  // registration may use it again.
  EXPECT_FALSE(log.destroyed);
  // Drops the fixture's reference to the operator, which takes its components and their
  // localizations along.
  op = nullptr;
  EXPECT_TRUE(log.destroyed);
}

// ---- parameter mapping -----------------------------------------------------------------

TEST_F(TopBaseOperator, ApproximationParametersBeforeRegistrationAreStoredUnmapped) {
  // No SetTopData has run, so there is no mapping component to consult and the 7 comes back
  // unchanged.
  BLXApproximationParameters p;
  p.SetRemoveSegmentStrategy(7);
  op->SetApproximationParameters(p);
  EXPECT_EQ(op->GetApproximationParameters().GetRemoveSegmentStrategy(), 7);
}

TEST_F(TopBaseOperator, ApproximationParametersAreMappedByTheStoredVersion) {
  // Names version 0 for the approximation mapping alone. The other components are not in the
  // configuration and register at their heads.
  auto configuration = MakeConfiguration({{BLXApproximationMappingParameters::ComponentId(), 0}});
  DRXTopData topData(configuration);
  op->SetTopData(&topData);
  BLXApproximationParameters p;
  p.SetRemoveSegmentStrategy(7);
  p.GetReparametrizationParameters().SetReparametrizationMode(2);
  op->SetApproximationParameters(p);
  // Version 0 turns the 7 into 0 and switches the multiplicity option off. The reparametrization
  // mode of 2 passes through, so the mapping changes chosen fields and does not reset the whole
  // set.
  EXPECT_EQ(op->GetApproximationParameters().GetRemoveSegmentStrategy(), 0);
  EXPECT_FALSE(op->GetApproximationParameters().GetUseMultFromDesiredContinuityForInitialBspline());
  EXPECT_EQ(op->GetApproximationParameters().GetReparametrizationParameters().GetReparametrizationMode(), 2);
  // The caller's value is untouched.
  EXPECT_EQ(p.GetRemoveSegmentStrategy(), 7);
}

TEST_F(TopBaseOperator, ChangedComponentCountsAsAbsentUntilRegisteredAgain) {
  op->SetTopData(nullptr);
  auto* mapping = dynamic_cast<BLXApproximationMappingParameters*>(op->GetComponentParameters(2));
  ASSERT_NE(mapping, nullptr);
  // Changing a registered component withdraws its registration. From then on the lookup answers
  // null, and the setter below keeps the given order of 2 as if no mapping were there.
  mapping->SetSwapOrderUV(true);
  EXPECT_EQ(op->GetComponentParameters(2), nullptr);
  BLXApproximationParameters p;
  p.SetMinOrderU(2);
  op->SetApproximationParameters(p);
  EXPECT_EQ(op->GetApproximationParameters().GetMinOrderU(), 2);
  EXPECT_EQ(op->GetApproximationParameters().GetRemoveSegmentStrategy(), 0);  // unmapped default
}

TEST_F(TopBaseOperator, CellRestructuringParametersAreMapped) {
  // Uses the same value before and after registration. At first the disabled option is kept; with
  // the mapping at version 0 it comes back enabled, and closed topology is not allowed for cell
  // reduction.
  BLXCellRestructuringParameters p;
  p.DisableSetModelResolution();
  op->SetCellRestructuringParameters(p);
  EXPECT_FALSE(op->GetCellRestructuringParameters().IsSetModelResolutionEnabled());

  auto configuration = MakeConfiguration({{BLXCellRestructuringMappingParameters::ComponentId(), 0}});
  DRXTopData topData(configuration);
  op->SetTopData(&topData);
  op->SetCellRestructuringParameters(p);
  EXPECT_TRUE(op->GetCellRestructuringParameters().IsSetModelResolutionEnabled());
  EXPECT_FALSE(op->GetCellRestructuringParameters().GetAllowClosedTopologyForCellReduction());
}

// These parameters have no mapping component, so what is set is what is read back.
TEST_F(TopBaseOperator, BodyCountingParametersAreCopied) {
  BLXBodyCountingParameters p;
  p.SetNumberCellsDim2(4);
  p.SetMaxSegmentV(9);
  op->SetBodyCountingParameters(p);
  EXPECT_EQ(op->GetBodyCountingParameters().GetNumberCellsDim2(), 4);
  EXPECT_EQ(op->GetBodyCountingParameters().GetMaxSegmentV(), 9);
}

// ---- factory and output body --------------------------------------------------------------

TEST_F(TopBaseOperator, FactoryIsCopiedOut) {
  DRXGeoFactory_var out;
  // Without a factory the call reports failure instead of handing out a null handle as a success.
  EXPECT_EQ(op->GetFactory(out), E_FAIL);
  DRXGeoFactory_var given(factory);
  op->SetFactory(given);
  EXPECT_EQ(op->GetFactory(out), S_OK);
  EXPECT_EQ(out.get(), factory.get());
  EXPECT_EQ(op->GetFactory().get(), factory.get());

  DRXGeoFactory_var constructed(factory);
  ProbeOperator withFactory(constructed);
  EXPECT_EQ(withFactory.GetFactory().get(), factory.get());
}

TEST_F(TopBaseOperator, ResultBodyIsHandedOverOnce) {
  BLXBody_var body = factory->CreateBody();
  BLXBody* raw = body.get();
  // CreateResultBody empties the handle it is given, so a second one is passed. The first keeps
  // the body alive, which makes the raw pointer valid for the checks to the end of the test.
  BLXBody_var given(body);
  op->CreateResultBody(given);
  EXPECT_EQ(given.get(), nullptr);

  BLXBody_var out;
  // GetOutputBody shares the body and can be repeated, while GetResult moves it out. After
  // GetResult the operator holds nothing, and both calls answer E_FAIL.
  EXPECT_EQ(op->GetOutputBody(out), S_OK);
  EXPECT_EQ(out.get(), raw);
  EXPECT_EQ(op->GetOutputBody().get(), raw);  // still the operator's

  BLXBody_var result;
  EXPECT_EQ(op->GetResult(result), S_OK);
  EXPECT_EQ(result.get(), raw);
  EXPECT_EQ(op->GetResult(result), E_FAIL);
  // A failed GetResult also clears the handle it was given, so a result from an earlier call
  // cannot be mistaken for a new one.
  EXPECT_EQ(result.get(), nullptr);
  EXPECT_EQ(op->GetOutputBody(out), E_FAIL);
  // A body that was handed over belongs to the caller, and the operator must not dispose of it.
  EXPECT_FALSE(raw->IsDisposed());
}

TEST_F(TopBaseOperator, SecondResultBodyIsRefused) {
  BLXBody_var first = factory->CreateBody();
  BLXBody_var second = factory->CreateBody();
  BLXBody_var given(first);
  op->CreateResultBody(given);
  BLXAssertionRecorder hooks;
  BLXBody_var again(second);
  // The return value is a reference to the body the operator holds. On refusal that is the first
  // body and not the one just offered.
  BLXBody_var& kept = op->CreateResultBody(again);
  EXPECT_EQ(kept.get(), first.get());
  EXPECT_EQ(again.get(), second.get());  // left to the caller
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 413));

  hooks.Clear();
  // Takes the first body out and drops it. The operator must be empty here, or the null body below
  // would be refused as a second one instead of for being null.
  op->GetResult();
  BLXBody_var none;
  op->CreateResultBody(none);
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 423));
  EXPECT_EQ(op->GetOutputBody().get(), nullptr);
}

TEST_F(TopBaseOperator, UntakenOutputBodyIsDisposedOfWithTheOperator) {
  DRXGeoFactory_var given(factory);
  // The operator needs the factory to dispose of the body, because disposal also removes the body
  // from the factory that made it.
  op->SetFactory(given);
  // This handle lets the test look at the body after the operator is gone. Being disposed of is a
  // state of the body and does not depend on its last reference.
  BLXBody_var body = factory->CreateBody();
  BLXBody_var handed(body);
  op->CreateResultBody(handed);
  op = nullptr;
  EXPECT_TRUE(body->IsDisposed());
  EXPECT_FALSE(factory->Contains(body));
}

TEST_F(TopBaseOperator, AssignmentDisposesOfTheOutputBodyOnce) {
  DRXGeoFactory_var given(factory);
  op->SetFactory(given);
  BLXBody_var body = factory->CreateBody();
  BLXBody_var handed(body);
  op->CreateResultBody(handed);

  // The source gets a factory, a journal, components and a body of its own, so each thing that is
  // or is not taken over can be told apart from what the target had.
  DRX_var<DRXGeoFactory> otherFactory = DRXAdopt(new DRXGeoFactory());
  DRXGeoFactory_var otherGiven(otherFactory);
  DRXCGMJournalList journal;
  DRXTopData topData(nullptr, &journal);
  auto source = NewProbe();
  source->SetFactory(otherGiven);
  source->SetTopData(&topData);
  BLXBody_var sourceBody = otherFactory->CreateBody();
  BLXBody_var sourceHanded(sourceBody);
  source->CreateResultBody(sourceHanded);

  // The target's body has to be disposed of before the factory is replaced, since it was made by
  // the old factory and the new one does not know it.
  op->AssignFrom(*source);
  EXPECT_TRUE(body->IsDisposed());
  // The assigned operator no longer holds the disposed body...
  EXPECT_EQ(op->GetOutputBody().get(), nullptr);
  // ...and took the factory and journal only.
  EXPECT_EQ(op->GetFactory().get(), otherFactory.get());
  EXPECT_EQ(op->GetJournal(), &journal);
  // The source has registered components at this point, so null here means that assignment does
  // not copy them.
  EXPECT_EQ(op->GetComponentParameters(0), nullptr);
  // A body made afterwards is the operator's own again.
  BLXBody_var next = otherFactory->CreateBody();
  BLXBody_var nextHanded(next);
  op->CreateResultBody(nextHanded);
  EXPECT_EQ(op->GetOutputBody().get(), next.get());
  // The source keeps its output body. If both operators held it, each would later dispose of it.
  EXPECT_FALSE(sourceBody->IsDisposed());

  // Without a check for itself the operator would dispose of its own output body here before
  // copying anything.
  op->AssignFrom(*op);  // self-assignment changes nothing
  EXPECT_EQ(op->GetOutputBody().get(), next.get());
}

TEST_F(TopBaseOperator, CopyTakesFactoryAndJournalOnly) {
  DRXGeoFactory_var given(factory);
  op->SetFactory(given);
  DRXCGMJournalList journal;
  DRXTopData topData(nullptr, &journal);
  op->SetTopData(&topData);
  // The state and the approximation parameters are set so that the copy has something it must
  // leave out. Both belong to one run and not to the context that is passed on.
  op->SetState(5);
  BLXApproximationParameters p;
  p.SetApproxEnabled(true);
  op->SetApproximationParameters(p);

  ProbeOperator copy(*op);
  EXPECT_EQ(copy.GetFactory().get(), factory.get());
  EXPECT_EQ(copy.GetJournal(), &journal);
  EXPECT_EQ(copy.GetState(), nullptr);
  EXPECT_EQ(copy.GetComponentParameters(0), nullptr);
  EXPECT_FALSE(copy.GetApproximationParameters().GetApproxEnabled());
  // The reference count must start afresh in the copy, because the references held on the original
  // say nothing about it.
  EXPECT_EQ(copy.GetRefCount(), 1u);
}

// ---- run frame -----------------------------------------------------------------------------

TEST_F(TopBaseOperator, RunFrameWithoutTestcaseAgent) {
  BLXUtlCheckPerformanceAgent::ResetCounters();
  // With no agent present the call answers that capturing is not active, which is not a failure.
  // The run frame below works the same without one.
  EXPECT_EQ(op->CreateTestcase(), BLXUtmSupport::CaptureNotActive);
  op->PreRun();
  // PreRun opens the measurement and PostRun closes it, so the two must be called in pairs or the
  // open count stays above zero.
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetOpenCount(1), 1);
  op->PostRun();
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetStartCount(1), 1);
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetStopCount(1), 1);
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetOpenCount(1), 0);
}

TEST_F(TopBaseOperator, PreRunHandsTheOperatorToTheTestcaseAgent) {
  auto configuration = MakeConfiguration({{ProbeParametersId, 2}});
  DRXTopData topData(configuration);
  op->SetTopData(&topData);
  for (auto answer : {BLXUtmSupport::CaptureDone, BLXUtmSupport::CaptureDeclined, BLXUtmSupport::CaptureFailed}) {
    // Constructing the recorder is enough to make it the agent that PreRun finds. It lives for one
    // round, so each answer is tested with an agent that has no earlier requests.
    BLXTestcaseRecorder agent(answer);
    BLXAssertionRecorder hooks;
    EXPECT_EQ(op->PreRun(), answer);
    op->PostRun();
    // Checked before CreateTestcase is called again below, because that call puts a request to the
    // agent as well.
    ASSERT_EQ(agent.Count(), 1);
    // The agent receives the operator as a DRXBaseUnknown, so the cast makes sure that the same
    // base pointer is compared.
    EXPECT_EQ(agent.Requests()[0].op, static_cast<DRXBaseUnknown*>(op.get()));
    EXPECT_EQ(agent.Requests()[0].storedVersion, 2);
    EXPECT_TRUE(agent.Requests()[0].reservedArgumentsNull);
    // The comparison relies on the order of the enum values: an answer above CaptureDeclined
    // raises the hook, so a declined capture is a normal outcome and a failed one is reported.
    EXPECT_EQ(hooks.Contains("BLXTopOperator", 611), answer > BLXUtmSupport::CaptureDeclined);
    EXPECT_EQ(op->CreateTestcase(), answer);
  }
}

// ---- result-quality check -----------------------------------------------------------------

class TopBaseQualityCheck : public TopBaseOperator {
 protected:
  // Registers the operator with the result-quality component at `stored`.
  void Register(short stored) {
    // Held in a fixture member because the context is local to this method, while the operator
    // goes on using the configuration in the later check.
    configuration = MakeConfiguration({{BLXOperatorResultQualitiesMappingComponent::ComponentId(), stored}});
    DRXTopData topData(configuration);
    op->SetTopData(&topData);
  }
  void EnableApproximation(int maxOrderU) {
    BLXApproximationParameters p;
    // Without this flag the quality check returns 0 before it compares anything.
    p.SetApproxEnabled(true);
    p.SetMaxOrderU(maxOrderU);
    op->SetApproximationParameters(p);
  }
  // An order of 6 breaks the limit of 4 used in most of these tests and keeps the limit of 8 used
  // in one.
  BLXOperatorResultQualities TooHighOrder() {
    BLXOperatorResultQualities q;
    q.SetResultMaxOrderU(6);
    return q;
  }
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// The component is registered at the checking version and the order is too high for the usual
// limit, so the 0 comes from approximation being off.
TEST_F(TopBaseQualityCheck, SkippedWithApproximationOff) {
  Register(1);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(op->CheckOperatorResultQualities(TooHighOrder()), 0);
  EXPECT_EQ(hooks.Count(), 0);
}

TEST_F(TopBaseQualityCheck, WithoutResultQualityComponent) {
  // Leaves out type 4, the result-quality component, but keeps type 2 for the approximation
  // parameters. The check then answers 0, as for a good result, and the hook is the only sign that
  // nothing was compared.
  op->plan = {{0, nullptr}, {2, nullptr}};
  op->SetTopData(nullptr);
  EnableApproximation(4);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(op->CheckOperatorResultQualities(TooHighOrder()), 0);
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 795));
}

TEST_F(TopBaseQualityCheck, OnlyVersionOneChecks) {
  for (short stored : {short(-1), short(0)}) {
    // A new operator for each version, so the second round does not build on the first one's
    // registration.
    op = NewProbe();
    Register(stored);
    EnableApproximation(4);
    EXPECT_EQ(op->CheckOperatorResultQualities(TooHighOrder()), 0) << stored;
  }
}

// The check sets the classification and the arguments itself, which is why the test passes the
// code straight to SetState. Code 24 then becomes second number 4 in the result-quality catalogue.
TEST_F(TopBaseQualityCheck, ViolationBecomesAResultQualityError) {
  Register(1);
  EnableApproximation(4);
  const int code = op->CheckOperatorResultQualities(TooHighOrder());
  ASSERT_EQ(code, 24);
  op->SetState(code);
  ErrorHandle error = TakeState(*op);
  ExpectError(error, {"BLXInputError", 24, 4, "BLXOperatorResultQualities"});
  ASSERT_EQ(error->GetNLSParameterCount(), 2);
  // The limit is the first parameter and the order found is the second. The message names them the
  // other way round, so the text must pick them by number.
  EXPECT_EQ(error->GetNLSParameter(1), "4");
  EXPECT_EQ(error->GetNLSParameter(2), "6");
  EXPECT_EQ(error->GetNLSMessage(), "The result has a highest order in U of 6, above the maximum order 4.");
}

TEST_F(TopBaseQualityCheck, PassingResultKeepsTheClassification) {
  Register(1);
  // The order of 6 is within 8, so the check passes and must leave the classification alone. Had
  // it switched to its own, code 22 would be looked up in the result-quality catalogue.
  EnableApproximation(8);
  op->SetErrorClassification(1);
  EXPECT_EQ(op->CheckOperatorResultQualities(TooHighOrder()), 0);
  op->SetState(22);
  // The temporary handle lives until the whole call has ended, so the error stays valid while
  // ExpectError reads it.
  ExpectError(TakeState(*op), {"BLXInputError", 22, 2, "BLXCLAKorProbe"});
}

// Approximation is on but no maximum order is set. The unset value must be read as no limit, not
// as a limit that 6 would exceed.
TEST_F(TopBaseQualityCheck, UnsetLimitAcceptsEveryOrder) {
  Register(1);
  BLXApproximationParameters p;
  p.SetApproxEnabled(true);
  op->SetApproximationParameters(p);
  EXPECT_EQ(op->CheckOperatorResultQualities(TooHighOrder()), 0);
}

// ---- versions ------------------------------------------------------------------------------

TEST_F(TopBaseOperator, OperatorVersionIsTheOwnComponentsHead) {
  // The stored version of 1 differs from the head, which shows that GetOperatorVersion reports
  // what the code can do and not what the model was saved with.
  auto configuration = MakeConfiguration({{ProbeParametersId, 1}});
  DRXTopData topData(configuration);
  op->SetTopData(&topData);
  const BLXUtlAlgorithmVersion* version = nullptr;
  EXPECT_EQ(op->GetOperatorVersion(version), S_OK);
  // The caller owns the version object. Wrapping it before the assertions means that a failing one
  // does not leak it.
  std::unique_ptr<const BLXUtlAlgorithmVersion> owned(version);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetVersion(), ProbeParameters::HeadVersion);
  EXPECT_EQ(version->GetComponentId(), ProbeParametersId);
}

TEST_F(TopBaseOperator, OperatorVersionRefusesAGivenObject) {
  op->SetTopData(nullptr);
  // This object is on the stack, so the operator must neither delete nor replace it. The output
  // pointer has to be null on entry, and any other value is refused untouched.
  const BLXUtlAlgorithmVersion given(ProbeParametersId, 9);
  const BLXUtlAlgorithmVersion* version = &given;
  BLXAssertionRecorder hooks;
  EXPECT_EQ(op->GetOperatorVersion(version), E_FAIL);
  EXPECT_EQ(version, &given);
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 735));
}

TEST_F(TopBaseOperator, OperatorVersionWithoutOwnComponent) {
  const BLXUtlAlgorithmVersion* version = nullptr;
  BLXAssertionRecorder hooks;
  EXPECT_EQ(op->GetOperatorVersion(version), E_FAIL);
  EXPECT_EQ(version, nullptr);
  // Without an own component both hooks fire. Further down the component exists but its version
  // object cannot be allocated, and then the second hook comes alone, so the two causes can be
  // told apart.
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 735));
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 742));

  op->SetTopData(nullptr);
  // The recorder still holds the hooks of the first half, which would make the check for the
  // missing one fail.
  hooks.Clear();
  DRXFailAllocationAfter(0);
  EXPECT_EQ(op->GetOperatorVersion(version), E_FAIL);
  EXPECT_EQ(version, nullptr);
  EXPECT_FALSE(hooks.Contains("BLXTopOperator", 735));
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 742));
}

TEST_F(TopBaseOperator, AllVersionsLastAttachedFirst) {
  op->SetTopData(nullptr);
  DRXRawCollPV versions;
  ASSERT_EQ(op->GetAllComponentParametersVersions(versions), S_OK);
  ASSERT_EQ(versions.Size(), 6);
  // The default plan attaches types 0 to 5 in order with the own component already in front, so
  // the result is that order reversed.
  const GUID expected[] = {BLXOpaqueOperationBehaviourParameters::ComponentId(),
                           BLXOperatorResultQualitiesMappingComponent::ComponentId(),
                           BLXCellRestructuringMappingParameters::ComponentId(),
                           BLXApproximationMappingParameters::ComponentId(),
                           BLXDataMappingParameters::ComponentId(),
                           ProbeParametersId};
  for (int i = 1; i <= 6; ++i) {
    std::unique_ptr<BLXUtlAlgorithmVersion> version(static_cast<BLXUtlAlgorithmVersion*>(versions[i]));
    EXPECT_EQ(version->GetComponentId(), expected[i - 1]) << i;
  }
}

TEST_F(TopBaseOperator, AllVersionsNeedAnEmptyList) {
  op->SetTopData(nullptr);
  DRXRawCollPV versions;
  int marker = 0;
  // The entry is not a version object but the address of a local, so it must be left in the list
  // and not deleted. The refusal keeps a caller from mixing its own entries with versions it has
  // to free.
  versions.Append(&marker);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(op->GetAllOperatorComponentVersions(versions), E_FAIL);
  EXPECT_EQ(versions.Size(), 1);
  EXPECT_TRUE(hooks.Contains("BLXTopOperator", 757));
}

TEST_F(TopBaseOperator, AllVersionsReportAVersionThatCannotBeMade) {
  op->SetTopData(nullptr);
  DRXRawCollPV versions;
  // Two versions are made and the third of six fails, so the list is partly filled when the call
  // returns E_FAIL.
  DRXFailAllocationAfter(2);
  EXPECT_EQ(op->GetAllOperatorComponentVersions(versions), E_FAIL);
  // The versions gathered before belong to the caller.
  ASSERT_EQ(versions.Size(), 2);
  // The operator does not clean up after the failure. A caller has to free the entries even when
  // the call did not succeed, or they leak.
  for (void* v : versions) delete static_cast<BLXUtlAlgorithmVersion*>(v);
}
