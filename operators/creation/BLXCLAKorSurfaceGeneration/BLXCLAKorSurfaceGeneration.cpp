// The surface-generation plug-in module: BLXCLAKorSurfaceGeneration and its
// run, served by CLSID_BLXFactoryAccessKorSurfaceGeneration.
#include "BLXCLAKorSurfaceGeneration.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXISurfaceGenerationOperator.h"
#include "BLXSurfaceGenerationSession.h"
#include "BLXTopAdaptorFailure.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrIterators.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtConversionNotOk = 210;
constexpr int kAtResultNotAdded = 220;

// The entities of every container, in order, into one list: 0, or 1 when
// there is no container at all or an extraction fails.
int SurfaceGenerationEntities(const KorArray<KorBtContainer*>& containers, KorArray<KorCgEntity*>& entities) {
  if (containers.empty()) return BLXOperatorState::NoInput;
  for (KorBtContainer* container : containers) {
    if (!container) continue;
    if (KorBt_extract_from_container(container, entities, nullptr, true, false).failed())
      return BLXOperatorState::NoInput;
  }
  return BLXOperatorState::Success;
}

// Records the face, then each of its edges (index 0), as made from every
// source entity.
void SurfaceGenerationRecord(KorObjectDependency& recorder, const KorArray<KorCgEntity*>& sources,
                             const KorBrFace* face) {
  KorArray<KorCgEntity*> targets;
  targets.append(const_cast<KorBrFace*>(face));
  KorDynListIterator<KorCgEntity> sourceItr(sources);
  KorDynListIterator<KorCgEntity> faceItr(targets);
  recorder.record_dependency(sourceItr, faceItr, KorObjectDependency::Generation);
  const int index = 0;
  for (KorBrFaceEdgeItr edges(face); !edges.done(); edges.next()) {
    KorArray<KorCgEntity*> edge;
    edge.append(edges.current());
    KorDynListIterator<KorCgEntity> edgeSources(sources);
    KorDynListIterator<KorCgEntity> edgeItr(edge);
    recorder.record_dependency(edgeSources, edgeItr, KorObjectDependency::Generation, &index);
  }
}

}  // namespace

BLXCLAKorSurfaceGeneration::BLXCLAKorSurfaceGeneration() = default;

BLXCLAKorSurfaceGeneration::~BLXCLAKorSurfaceGeneration() = default;

HRESULT BLXCLAKorSurfaceGeneration::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}, {OpaqueOperationBehaviour}});
}

int BLXCLAKorSurfaceGeneration::Run() {
  BeginRun(true);
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component});
  if (state != BLXOperatorState::Success) return FinishRun(state);

  BLXTopAdaptor& adaptor = GetAdaptor();
  KorArray<KorBtContainer*> containers;
  if (!adaptor.get_containers(GetObjects(), containers, BLXTopAdaptor::PlaneMapAsHeld).ok())
    BLXSoftAssertion(IsA(), kAtConversionNotOk);
  KorArray<KorCgEntity*> entities;
  state = SurfaceGenerationEntities(containers, entities);
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  if (recorder) recorder->new_separator();
  if (state == BLXOperatorState::Success) state = Check();
  if (state != BLXOperatorState::Success) return FinishRun(state);

  std::unique_ptr<KorCgEntity> generated(
      BLXGenerateSurfaceInSession(entities, BLXReadSurfaceGenerationSettings(*this)));
  // Only a surface becomes a face; anything else (a mesh) is freed.
  auto* surface = dynamic_cast<KorCgSurface*>(generated.get());
  if (!surface) return FinishRun(BLXOperatorState::KernelFailure);
  generated.release();  // held by the face from here

  auto face = std::make_unique<KorBrFace>(surface, true);
  KorBrShell* shell = nullptr;
  if (!BLXTopAdaptor_take_failure(BLXTopAdaptorFailPoint::ResultShell)) KorBr_CreateShell(face.get(), shell);
  if (!shell) return FinishRun(BLXOperatorState::ResultFailure);
  KorBrFace* madeFace = face.release();  // held by the shell
  std::unique_ptr<KorBrShell> owned(shell);
  if (AddToResult(owned, kAtResultNotAdded) != BLXOperatorState::Success)
    return FinishRun(BLXOperatorState::ResultFailure);
  if (recorder) SurfaceGenerationRecord(*recorder, entities, madeFace);
  return FinishRun(DeliverResultBody());
}

BLX_PLUGIN_MODULE(BLXCLAKorSurfaceGeneration, BLXCLASurfaceGeneration, CLSID_BLXFactoryAccessKorSurfaceGeneration,
                  BLXISurfaceGenerationOperator)
