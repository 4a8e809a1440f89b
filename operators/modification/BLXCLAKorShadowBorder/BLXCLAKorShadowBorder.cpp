// The shadow-border operator plug-in module: BLXCLAKorShadowBorder and its
// run, served by CLSID_BLXFactoryAccessKorShadowBorder.
#include "BLXCLAKorShadowBorder.h"

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXIShadowBorderOperator.h"
#include "BLXMapOperatorResultQualities.h"
#include "BLXShadowBorderComputation.h"
#include "BLXShadowBorderLocalizations.h"
#include "KorBrContainer.h"
#include "KorBrWire.h"
#include "KorGtOperatorResultQualities.h"
#include "KorObjectDependency.h"

namespace {
// Drives one operator run: the checks, one pass over the converted containers that collects wires
// and a deviation per body, then the handover to the result container and the outputs. A single
// state value carries the outcome; the first one other than Success ends the pass and skips the
// handover. Wires belong to the local array until the result container has accepted them. The
// deviation outputs are set last, after every step that can still fail.
constexpr const char* kSource = "BLXCLAKorShadowBorder";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtComputationNotPlain = 140;
constexpr int kAtComputationFailed = 152;
constexpr int kAtBodyNotSet = 201;
constexpr int kAtBodyNotCleared = 203;
}  // namespace

BLXCLAKorShadowBorder::BLXCLAKorShadowBorder() = default;

BLXCLAKorShadowBorder::~BLXCLAKorShadowBorder() = default;

HRESULT BLXCLAKorShadowBorder::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {ApproximationMapping, BLXMakeShadowBorderApproximationLocalization()},
                        {CellRestructuringMapping, BLXMakeShadowBorderCellRestructuringLocalization()},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

bool BLXCLAKorShadowBorder::IsHeadBehaviourActive() const {
  const BLXShadowBorderParameters* own = GetOwnParameters();
  return !own || own->HeadBehaviour != 0;
}

// A refusal by the checks and the outcome of the tracing both leave through FinishRun, so the
// closing work is done in either case.
int BLXCLAKorShadowBorder::Run() {
  PreRun();
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
  if (state == BLXOperatorState::Success) state = TraceBodies();
  return FinishRun(state);
}

int BLXCLAKorShadowBorder::TraceBodies() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  // Emptied before anything else, so that a run which ends early does not show the wires of the
  // run before.
  if (KorBtContainer* result = adaptor.result_container()) result->clear();
  KorArray<KorBtContainer*> containers;
  if (adaptor.get_containers(GetSurfaceList(), containers, BLXTopAdaptor::PlaneMapAsHeld).failed() ||
      containers.is_empty())
    return BLXOperatorState::UnusableInput;
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  if (recorder) recorder->new_separator();

  DRXRawColldouble deviationList;
  DRXListValDRXMathPoint positionList;
  // Lives outside the loop, so a body without a positive deviation repeats the position before it:
  // with 0.02 at P for the first body and nothing for the second, the lists read 0.02, 0.0 and P,
  // P.
  Kor3dPoint current(0.0, 0.0, 0.0);
  double largest = 0.0;
  KorGtOperatorResultQualities qualities;
  KorArray<KorBrWire*> runWires;
  // Dereferenced without a null test; this counts on the component check that Run makes before it
  // calls this method.
  const BLXShadowBorderParameters& own = *GetOwnParameters();
  int state = BLXOperatorState::Success;

  for (std::size_t b = 0; b < containers.size() && state == BLXOperatorState::Success; ++b) {
    KorBtContainer* container = containers[b];
    if (!container) {
      state = BLXOperatorState::ResultFailure;
      break;
    }
    KorArray<KorCgEntity*> entities;
    // A skipped body shifts the later entries: of three bodies with an empty second one, the third
    // body's deviation is entry two.
    if (KorBt_extract_from_container(container, entities, nullptr, false, false).failed() || entities.is_empty())
      continue;
    KorArray<int> signs;
    KorArray<KorCgEntity*> traceEntities;
    PrepareTraceEntities(entities, static_cast<int>(GetTraceMethod()), GetInvertNormal() != 0,
                         GetMeshCreationTolerance(), signs, adaptor.temporary_container(), traceEntities, recorder);
    KorArray<KorBrWire*> wires;
    KorArray<double> deviations;
    KorArray<Kor3dPoint> positions;
    const KorResult computed = ComputeShadowBorderWires(
        traceEntities, GetViewdirectionList(), GetDraftangleList(), GetTraceLengthTolerance(), GetTraceAngleTolerance(),
        static_cast<int>(GetFaceTreatment()), GetApproximationParameters(), own, signs, wires, deviations, positions,
        qualities, adaptor.temporary_container(), recorder);
    if (computed.failed()) {
      BLXSoftAssertion(kSource, kAtComputationFailed);
      state = BLXOperatorState::ResultFailure;
      break;
    }
    if (!computed.normal()) BLXSoftAssertion(kSource, kAtComputationNotPlain);
    double bodyDeviation = 0.0;
    // Deviations 0.01, 0.03, 0.02 give 0.03 and the second position. The two arrays are filled in
    // pairs, and the index test covers a shorter position list.
    for (std::size_t i = 0; i < deviations.size(); ++i)
      if (deviations[i] > bodyDeviation) {
        bodyDeviation = deviations[i];
        if (i < positions.size()) current = positions[i];
      }
    deviationList.Append(bodyDeviation);
    positionList.Append(BLXConvert3d::Point(current));
    if (bodyDeviation > largest) largest = bodyDeviation;
    state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(qualities));
    // Taken over even when the quality check has just refused the body, so that the cleanup below
    // deletes these wires too.
    for (KorBrWire* wire : wires) runWires.append(wire);
  }

  if (state == BLXOperatorState::Success) {
    KorBtContainer* result = adaptor.result_container();
    std::size_t added = 0;
    for (; added < runWires.size(); ++added) {
      // A null result container counts as a failure only when there is a wire to add.
      if (!result || result->add_member(runWires[added]).failed()) {
        state = BLXOperatorState::ResultFailure;
        break;
      }
      runWires[added] = nullptr;  // held by the result container
    }
    if (state == BLXOperatorState::Success &&
        ApplyCellRestructuring(result, GetCellRestructuringParameters(), adaptor.temporary_container(), recorder) < 0)
      state = BLXOperatorState::ResultFailure;
  }
  if (state != BLXOperatorState::Success) {
    // Entries already handed over are null here, and deleting null does nothing; the wire that was
    // refused and those after it are still set and go now.
    for (KorBrWire* wire : runWires) delete wire;
    runWires.set_size(0);
    return state;
  }
  BLXBody_var body;
  if (adaptor.get_result_body(body).failed()) return BLXOperatorState::ResultFailure;
  if (body) {
    // The call is expected to set the output body and clear the local variable. Both conditions
    // are only reported when they do not hold; the run still ends in Success.
    CreateResultBody(body);
    if (!GetOutputBody()) BLXSoftAssertion(kSource, kAtBodyNotSet);
    if (body) BLXSoftAssertion(kSource, kAtBodyNotCleared);
  }
  SetLargestDeviation(largest);
  SetDeviationList(deviationList);
  SetDeviationPositionList(positionList);
  return BLXOperatorState::Success;
}

BLX_PLUGIN_MODULE(BLXCLAKorShadowBorder, BLXCLAShadowBorder, CLSID_BLXFactoryAccessKorShadowBorder,
                  BLXIShadowBorderOperator)
