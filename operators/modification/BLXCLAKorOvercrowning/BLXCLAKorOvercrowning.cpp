// The overcrowning operator plug-in module: BLXCLAKorOvercrowning and its run,
// served by CLSID_BLXFactoryAccessKorOvercrowning.
#include "BLXCLAKorOvercrowning.h"

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXIOvercrowningOperator.h"
#include "BLXLentEntities.h"
#include "Crowning.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtOvercrowningResultWarning = 71;  // the result body came with a warning
constexpr int kAtOvercrowningNoBody = 74;         // CreateResultBody left no output body
constexpr int kAtOvercrowningBodyKept = 76;       // the local body is still held after CreateResultBody
}  // namespace

BLXCLAKorOvercrowning::BLXCLAKorOvercrowning() = default;

BLXCLAKorOvercrowning::~BLXCLAKorOvercrowning() = default;

HRESULT BLXCLAKorOvercrowning::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping, DRXNew<BLXOvercrowningDataMappingParametersLocalization>()},
                        {OpaqueOperationBehaviour}});
}

bool BLXCLAKorOvercrowning::CrownResult(KorCgEntity* reference, KorArray<Kor3dPoint>& points,
                                        KorArray<Kor3dVector>& vectors) {
  // The crowning may hand back a new entity in a slot and free the old one:
  // the lent entities leave the result container (and their shells) while
  // it runs, and what comes back takes their places.
  BLXLentEntities lent(GetAdaptor().result_container());
  if (!lent.ok()) return false;
  return crowning(lent.entities(), reference, points, vectors, GetBorderValue(), GetBorderTransition(), GetShape(),
                  false, 10.0, false, GetMinOrder());
}

int BLXCLAKorOvercrowning::Run() {
  BeginRun(true);
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Input});
  if (state == BLXOperatorState::Success && !GetOwnParameters()) state = BLXOperatorState::ParametersMissing;
  if (state != BLXOperatorState::Success) return FinishRun(state);
  BLXTopAdaptor& adaptor = GetAdaptor();

  KorArray<KorBtContainer*> objects;
  const KorResult converted = adaptor.get_containers(GetObjects(), objects, BLXTopAdaptor::PlaneMapAsHeld);
  if (converted.failed() || objects.is_empty()) return FinishRun(BLXOperatorState::UnusableInput);

  KorCgEntity* reference = nullptr;
  KorBtContainer* referenceContainer = nullptr;
  const KorResult referenced =
      adaptor.get_container(GetReference(), referenceContainer, BLXTopAdaptor::PlaneMapAsHeld, nullptr);
  if (referenced.ok() && referenceContainer) {
    KorObjectDependency* recorder = adaptor.dependency_recorder();
    if (recorder) recorder->new_separator();
    for (KorBtContainer* container : objects) {
      if (!container) continue;
      KorBtCopyFactory copier(recorder);
      copier.set_dependency_options(true, GetOwnParameters()->CopyDependencyOption != 0, 0);
      copier.copy_container(container, adaptor.result_container());
    }
    KorArray<KorCgEntity*> found;
    if (KorBt_extract_from_container(referenceContainer, found, nullptr, true, false).ok() && !found.is_empty())
      reference = found[0];
  } else {
    state = BLXOperatorState::UnusableInput;
  }

  KorArray<Kor3dPoint> points;
  KorArray<Kor3dVector> vectors;
  BLXConvert3d::PointArray(GetCrowningPositions(), points);
  BLXConvert3d::VectorArray(GetCrowningVectors(), vectors);
  if (!CrownResult(reference, points, vectors)) state = BLXOperatorState::KernelFailure;
  if (state != BLXOperatorState::Success) return FinishRun(state);

  BLXBody_var body;
  const KorResult made = adaptor.get_result_body(body);
  if (made.failed() || !body) return FinishRun(BLXOperatorState::ResultFailure);
  DRXListValDRXMathPoint positions;
  DRXListValDRXMathVector crowned;
  BLXConvert3d::PointArray(points, positions);
  BLXConvert3d::VectorArray(vectors, crowned);
  SetCrowningPositions(positions);
  SetCrowningVectors(crowned);
  if (!made.normal()) BLXSoftAssertion(IsA(), kAtOvercrowningResultWarning);
  CreateResultBody(body);
  if (!GetOutputBody()) BLXSoftAssertion(IsA(), kAtOvercrowningNoBody);
  if (body) BLXSoftAssertion(IsA(), kAtOvercrowningBodyKept);
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorOvercrowning, BLXCLAOvercrowning, CLSID_BLXFactoryAccessKorOvercrowning,
                  BLXIOvercrowningOperator)
