// The probe plug-in module: a plug-in built on the frame exactly as the
// operator plug-ins are (BLXOperatorPlugin, BLX_PLUGIN_DECLARE,
// BLX_PLUGIN_MODULE, a version-table own component, table-driven
// localizations), whose operation copies the input body's container into the
// result container and ends the run with the frame's steps.
#include "BLXIPluginProbeOperator.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginLocalization.h"
#include "BLXPluginModule.h"
#include "BLXPluginParameters.h"
#include "KorBrContainer.h"
#include "KorBtCopyFactory.h"
#include "KorObjectDependency.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownVersion = 40;
constexpr int kAtRestructuringRefused = 166;

struct ProbeBehaviour {
  // The initial 0 occurs in no table row (they give 10, 11 and 12), so reading 0 means that no row
  // has been applied yet.
  int behaviour = 0;
};

class BLXPluginProbeParameters : public BLXPluginParameters<ProbeBehaviour> {
 public:
  BLXPluginProbeParameters() : BLXPluginParameters<ProbeBehaviour>(Table()) {}

  // The constructor hands this table to the base. As a function-local static it is built once, on
  // first use, and outlives each component made by a run.
  static const BLXPluginVersionTable<ProbeBehaviour>& Table() {
    // The rows cover versions 0, 1 and 2, and a new model (-1) shares the row of head version 2:
    // stored 1 gives behaviour 11, while -1 and 2 both give 12. A new head version needs both the
    // head number and the last row changed together.
    static const BLXPluginVersionTable<ProbeBehaviour> table{
        &GUID_BLXPluginProbeParameters,
        2,
        {{BLXVersionCondition::Only({0}), {10}},
         {BLXVersionCondition::Only({1}), {11}},
         {BLXVersionCondition::Only({2, -1}), {12}}},
        {BLXUnknownVersionPolicy::OldestSettings, __FILE__, kAtUnknownVersion, 0, E_FAIL}};
    return table;
  }
};

// Makes the probe's localizations and reports on them.
template <class Localization>
class Logged : public Localization {
 public:
  // Wraps the one row in a list, so each logged localization carries exactly one row. The log may
  // be null, in which case nothing is counted.
  Logged(BLXPluginProbeLog* log, typename Localization::Row row) : Localization({std::move(row)}), log_(log) {
    if (log_) ++log_->made;
  }
  // Writes to the log at destruction, so the log must outlive each localization that holds it.
  // Comparing `destroyed` with `made` shows whether all of them were released.
  ~Logged() override {
    if (log_) ++log_->destroyed;
  }
  // Shared body of the Localize overrides below; a template because each localization takes a
  // different component type.
  template <class Component>
  HRESULT LocalizeLogged(Component* component, const BLXOperatorComponentParameters* own) {
    // Calls without an own component are not counted but are still passed on, so the base decides
    // their result. `ownVersionSeen` keeps only the version of the latest counted call.
    if (log_ && own) {
      ++log_->localized;
      log_->ownVersionSeen = own->GetVersion();
    }
    // The qualified name calls the base implementation directly. A plain virtual call would land
    // in the derived override, which calls this method again without end.
    return Localization::Localize(component, own);
  }

 private:
  // Not owned.
  BLXPluginProbeLog* log_;
};

// The three localizations react to different own versions, so the version can be read off their
// effects: 0 changes data and approximation, 1 approximation and cells, 2 and a new model cells
// only.
class ProbeDataLocalization : public Logged<BLXPluginDataLocalization> {
 public:
  explicit ProbeDataLocalization(BLXPluginProbeLog* log)
      : Logged(log,
               {BLXVersionCondition::Only({0}), [](BLXDataMappingParameters& m) { m.DisableReparametrization(); }}) {}
  HRESULT Localize(BLXDataMappingParameters* c, const BLXOperatorComponentParameters* own) override {
    return LocalizeLogged(c, own);
  }
};

class ProbeApproximationLocalization : public Logged<BLXPluginApproximationLocalization> {
 public:
  // Below(2) matches 0 and 1 but not -1, so a new model keeps the component's own tolerance
  // settings.
  explicit ProbeApproximationLocalization(BLXPluginProbeLog* log)
      : Logged(log, {BLXVersionCondition::Below(2), [](BLXApproximationMappingParameters& m) {
                       m.SetChangeTolerance(true);
                       m.SetTolerance(0.25);
                     }}) {}
  HRESULT Localize(BLXApproximationMappingParameters* c, const BLXOperatorComponentParameters* own) override {
    return LocalizeLogged(c, own);
  }
};

class ProbeCellLocalization : public Logged<BLXPluginCellRestructuringLocalization> {
 public:
  // FromOnAndHead(1) also matches -1, so a new model is treated like versions 1 and 2; only
  // version 0 is left out.
  explicit ProbeCellLocalization(BLXPluginProbeLog* log)
      : Logged(log, {BLXVersionCondition::FromOnAndHead(1), [](BLXCellRestructuringMappingParameters& m) {
                       m.EnableUsageOfSpecializedInsteadOfGenericOperator();
                     }}) {}
  HRESULT Localize(BLXCellRestructuringMappingParameters* c, const BLXOperatorComponentParameters* own) override {
    return LocalizeLogged(c, own);
  }
};
}  // namespace

// The probe's input/output class: one input body and the answer of its check.
class BLXCLAPluginProbe : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAPluginProbe)
 public:
  BLXBody_var& GetInput() { return input_; }
  void SetInput(BLXBody_var& body) { input_ = body; }
  void SetCheckCode(int code) { checkCode_ = code; }
  // Returns the stored code without looking at the input body, so a caller can choose the answer
  // freely. The initial 0 is the success state.
  int Check() const { return checkCode_; }

 protected:
  BLXCLAPluginProbe() = default;

 private:
  BLXBody_var input_;
  int checkCode_ = 0;
};
DRX_IMPLEMENT_CLASS(BLXCLAPluginProbe, BLXTopOperator)

class BLXCLAKorPluginProbe : public BLXOperatorPlugin<BLXCLAPluginProbe, BLXPluginProbeParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorPluginProbe)
 public:
  BLXCLAKorPluginProbe() = default;
  ~BLXCLAKorPluginProbe() override = default;

  int Run() override {
    // The clear-model choice is read here, so SetClearModel has an effect only when called before
    // Run.
    BeginRun(clearModel_);
    int state = RunEarlyChecks(
        {BLXPluginCheck::Factory, BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
    // A failed check skips the copy but not the ending: FinishRun receives the state on both
    // paths, and its return value is the result of the run.
    if (state == BLXOperatorState::Success) state = CopyInput();
    return FinishRun(state);
  }

  void SetRepeatAttachment(bool repeat) { repeat_ = repeat; }
  // The pointer is handed to the localizations when they are made during attachment, so it must be
  // set before that; a later call does not reach those already made.
  void SetLocalizationLog(BLXPluginProbeLog* log) { log_ = log; }
  void SetClearModel(bool clear) { clearModel_ = clear; }
  int GetBehaviour() const {
    // Without an own component the answer is -1, which differs from the unadapted 0 and from the
    // table's values.
    const BLXPluginProbeParameters* own = GetOwnParameters();
    return own ? own->behaviour : -1;
  }
  HRESULT GetAttachResult() const { return attachResult_; }

 protected:
  HRESULT AttachOperatorComponentParameters() override {
    // The two lists differ only in the second ApproximationMapping entry, which offers the same
    // component twice. The own parameters stand first in both, since the localizations choose
    // their rows by the own component's version.
    if (repeat_)
      attachResult_ = AttachInOrder({{OwnParameters},
                                     {DataMapping, DRXNew<ProbeDataLocalization>(log_)},
                                     {ApproximationMapping, DRXNew<ProbeApproximationLocalization>(log_)},
                                     {ApproximationMapping, DRXNew<ProbeApproximationLocalization>(log_)},
                                     {CellRestructuringMapping, DRXNew<ProbeCellLocalization>(log_)},
                                     {ResultQualitiesMapping},
                                     {OpaqueOperationBehaviour}});
    else
      attachResult_ = AttachInOrder({{OwnParameters},
                                     {DataMapping, DRXNew<ProbeDataLocalization>(log_)},
                                     {ApproximationMapping, DRXNew<ProbeApproximationLocalization>(log_)},
                                     {CellRestructuringMapping, DRXNew<ProbeCellLocalization>(log_)},
                                     {ResultQualitiesMapping},
                                     {OpaqueOperationBehaviour}});
    return attachResult_;
  }

 private:
  int CopyInput() {
    KorBtContainer* input = nullptr;
    // A failing state is returned unchanged, and the result container is then left untouched.
    const int state = InputContainer(GetInput(), input);
    if (state != BLXOperatorState::Success) return state;
    BLXTopAdaptor& adaptor = GetAdaptor();
    KorObjectDependency* recorder = adaptor.dependency_recorder();
    // The recorder may be null. When there is one, the separator is set before the copier is made,
    // so it precedes whatever the copy records.
    if (recorder) recorder->new_separator();
    KorBtCopyFactory copier(recorder);
    copier.set_dependency_options(true, false, 0);
    if (copier.copy_container(input, adaptor.result_container()).failed()) return BLXOperatorState::ResultFailure;
    return DeliverResult(kAtRestructuringRefused);
  }

  bool repeat_ = false;
  bool clearModel_ = false;
  BLXPluginProbeLog* log_ = nullptr;
  // Starts as 1, which is neither S_OK nor a failure code, so a caller can tell that no attachment
  // has taken place.
  HRESULT attachResult_ = 1;
};

BLX_PLUGIN_MODULE(BLXCLAKorPluginProbe, BLXCLAPluginProbe, CLSID_BLXFactoryAccessKorPluginProbe,
                  BLXIPluginProbeOperator)
