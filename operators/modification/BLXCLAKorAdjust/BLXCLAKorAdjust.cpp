// The adjust operator plug-in module: BLXCLAKorAdjust and its run, served by
// CLSID_BLXFactoryAccessKorAdjust.
#include "BLXCLAKorAdjust.h"

#include <cmath>

#include "BLXAssertion.h"
#include "BLXIAdjustOperator.h"
#include "KorAdjust.h"
#include "KorBrVertex.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtResultWarning = 61;  // the result body came with a warning

// The only member of the container when it is a vertex at a finite
// position, else null: a location point without a position cannot take part
// in a fit.
KorBrVertex* OnlyVertex(const KorBtContainer* container) {
  if (!container || container->size() != 1) return nullptr;
  KorBrVertex* vertex = KorBrVertex::cast(container->member(0));
  if (!vertex) return nullptr;
  const Kor3dPoint p = vertex->geometry();
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()) ? vertex : nullptr;
}
}  // namespace

BLXCLAKorAdjust::BLXCLAKorAdjust() = default;

BLXCLAKorAdjust::~BLXCLAKorAdjust() = default;

HRESULT BLXCLAKorAdjust::AttachOperatorComponentParameters() {
  // The own parameters are listed ahead of the data mapping, whose localization depends on their
  // stored version.
  return AttachInOrder({{OwnParameters},
                        {DataMapping, DRXNew<BLXAdjustDataMappingParametersLocalization>()},
                        {OpaqueOperationBehaviour}});
}

int BLXCLAKorAdjust::Run() {
  BeginRun(true);
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Input});
  // Missing parameters override whatever the early checks returned. Success therefore implies
  // non-null own parameters, which the copy loop relies on when it dereferences them.
  if (!GetOwnParameters()) state = BLXOperatorState::ParametersMissing;
  BLXTopAdaptor& adaptor = GetAdaptor();

  KorArray<KorBtContainer*> fitting, image;
  if (state == BLXOperatorState::Success) {
    KorResult converted =
        adaptor.get_containers(GetLocationFittingPointsToAdjust(), fitting, BLXTopAdaptor::PlaneMapAsHeld);
    if (converted.ok())
      converted = adaptor.get_containers(GetLocationImagePointsToAdjust(), image, BLXTopAdaptor::PlaneMapAsHeld);
    if (converted.failed()) state = BLXOperatorState::UnusableInput;
  }

  // The null test is needed because this line also runs when the state is already a failure.
  const bool withVertices = GetOwnParameters() && !GetOwnParameters()->CopyWithoutLocationVertices;
  KorArray<Kor3dPoint> points;
  KorArray<Kor3dVector> vectors;
  KorArray<const KorCgEntity*> locationVertices;
  if (state == BLXOperatorState::Success) {
    // Points pair up by index. With 3 fitting and 2 image containers, i = 2 finds no partner and
    // the run ends as UnusableInput; image containers beyond the fitting count are not read.
    for (std::size_t i = 0; i < fitting.size(); ++i) {
      KorBrVertex* from = OnlyVertex(fitting[i]);
      KorBrVertex* to = i < image.size() ? OnlyVertex(image[i]) : nullptr;
      if (!from || !to) {
        state = BLXOperatorState::UnusableInput;
        break;
      }
      points.append(from->geometry());
      // The displacement from fitting to image point: (1,0,0) to (1,2,0) gives (0,2,0). `points`
      // and `vectors` grow together, so equal indices belong to the same pair.
      vectors.append(to->geometry() - from->geometry());
      if (withVertices) {
        // A vertex can occur in several pairs, or on both sides of one; the search keeps it in the
        // list once.
        for (const KorCgEntity* vertex : {static_cast<const KorCgEntity*>(from), static_cast<const KorCgEntity*>(to)})
          if (locationVertices.find(vertex) < 0) locationVertices.append(vertex);
      }
    }
  }

  KorArray<KorBtContainer*> bodies;
  if (state == BLXOperatorState::Success) {
    const KorResult converted = adaptor.get_containers(GetBodiesToAdjust(), bodies, BLXTopAdaptor::PlaneMapAsHeld);
    if (converted.failed() || bodies.empty()) state = BLXOperatorState::UnusableInput;
  }

  if (state == BLXOperatorState::Success) {
    KorObjectDependency* recorder = adaptor.dependency_recorder();
    // One separator precedes the whole group of copies, not one per body.
    if (recorder) recorder->new_separator();
    for (KorBtContainer* container : bodies) {
      if (!container) {
        state = BLXOperatorState::ResultFailure;
        // The remaining bodies are still copied, but the failure state keeps the adjustment and
        // the result body from being made.
        continue;
      }
      KorBtCopyFactory copier(recorder);
      copier.set_dependency_options(true, GetOwnParameters()->CopyDependencyOption != 0, 0);
      if (copier
              .copy_container(container, adaptor.result_container(), nullptr,
                              withVertices ? &locationVertices : nullptr)
              .failed())
        state = BLXOperatorState::ResultFailure;
    }
  }

  if (state == BLXOperatorState::Success) {
    KorArray<KorCgEntity*> entities;
    // Collects the copies from the result container, so the adjustment is handed these rather than
    // the input bodies.
    for (KorCgEntity* member : *adaptor.result_container()) entities.append(member);
    // A flag counts as on only at exactly 1; 0, 2 or a negative value turns it off.
    adjust(entities, points, vectors, GetCompensationFlag() == 1, GetTranslationFlag() == 1, GetRotationFlag() == 1,
           GetScaleFlag() == 1);
    BLXBody_var body;
    const KorResult made = adaptor.get_result_body(body);
    if (made.failed() || !body) {
      state = BLXOperatorState::ResultFailure;
    } else {
      // A warning is reported but does not fail the run: the body still becomes the result.
      if (made.is_warning()) BLXSoftAssertion(IsA(), kAtResultWarning);
      CreateResultBody(body);
    }
  }
  // Failures set `state` instead of returning early, so every run that passed BeginRun also
  // reaches FinishRun.
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorAdjust, BLXCLAAdjust, CLSID_BLXFactoryAccessKorAdjust, BLXIAdjustOperator)
