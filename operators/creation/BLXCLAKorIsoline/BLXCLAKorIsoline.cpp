// The isoline operator plug-in module: BLXCLAKorIsoline and its run, served
// by CLSID_BLXFactoryAccessKorIsoline.
#include "BLXCLAKorIsoline.h"

#include "BLXAssertion.h"
#include "BLXIIsolineOperator.h"
#include "BLXIsolineCurves.h"
#include "Kor3dResObj.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorObjectDependency.h"

namespace {
// Turns the faces of the input bodies into isoline wires. Run performs the checks, gathers the
// entities of all containers and calls IsolinesOfFace for each face. That method computes the
// curves, has wires built from them and puts these into the adaptor's result container, noting
// their origin in the adaptor's dependency recorder. The faces share these two objects, so the
// order of the faces sets the order of wires and records. Only after the last face does Run fetch
// the result body.
constexpr const char* kSource = "BLXCLAKorIsoline";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownType = 80;
constexpr int kAtWireNotAdded = 81;
}  // namespace

BLXCLAKorIsoline::BLXCLAKorIsoline() = default;
BLXCLAKorIsoline::~BLXCLAKorIsoline() = default;

HRESULT BLXCLAKorIsoline::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}});
}

int BLXCLAKorIsoline::Run() {
  // Every return below passes through FinishRun, and a new early exit must do the same to close
  // the run begun here.
  BeginRun();
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Input});
  if (state != BLXOperatorState::Success) return FinishRun(state);

  BLXTopAdaptor& adaptor = GetAdaptor();
  KorArray<KorBtContainer*> containers;
  KorArray<KorCgEntity*> entities;
  if (adaptor.get_containers(GetInputElements(), containers, BLXTopAdaptor::PlaneMapAsHeld).ok()) {
    for (KorBtContainer* container : containers) {
      if (KorBt_extract_from_container(container, entities, nullptr, true, false).failed()) {
        entities.clear();  // the first failing extraction: no isoline at all
        break;
      }
    }
  }
  for (KorCgEntity* entity : entities)
    if (const KorBrFace* face = KorBrFace::cast(entity)) IsolinesOfFace(*face);

  BLXBody_var body;
  // Must follow the loop, which fills the result container. An unknown isoline type adds no wire,
  // and such a run ends here with state 6.
  if (adaptor.get_result_body(body).failed() || !body) return FinishRun(BLXOperatorState::ResultFailure);
  CreateResultBody(body);
  return FinishRun(BLXOperatorState::Success);
}

// The curves belong to this method until wires are built from them. Whatever the outcome, a face
// writes one separator when there is a recorder, so the records stay grouped by face.
void BLXCLAKorIsoline::IsolinesOfFace(const KorBrFace& face) {
  KorArray<KorCgCurve*> curves;
  const bool range = GetUseRange() != 0;
  const bool distribution = GetUseDistribution() != 0;
  const double step = GetDistributionParam();
  // Direction 1 steps through V, so the V values place the curves and the U values only limit
  // their length; vIsolines swaps the roles. By number, the relative start counts only for a
  // number of 1 or less.
  auto uIsolines = [&] {  // constant V
    if (distribution)
      BLXIsolineDistribution(face, 1, GetRelParamVStart(), GetRelParamVEnd(), step, range, GetRelParamUStart(),
                             GetRelParamUEnd(), curves);
    else
      BLXIsolineNumber(face, 1, GetNumberU(), GetRelParamVStart(), range, GetRelParamUStart(), GetRelParamUEnd(),
                       curves);
  };
  auto vIsolines = [&] {  // constant U
    if (distribution)
      BLXIsolineDistribution(face, 0, GetRelParamUStart(), GetRelParamUEnd(), step, range, GetRelParamVStart(),
                             GetRelParamVEnd(), curves);
    else
      BLXIsolineNumber(face, 0, GetNumberV(), GetRelParamUStart(), range, GetRelParamVStart(), GetRelParamVEnd(),
                       curves);
  };
  switch (GetIsolineType()) {
    case 0:
      uIsolines();
      break;
    case 1:
      vIsolines();
      break;
    case 2:
      // The call order becomes the curve order and so the wire order in the result, which differs
      // between the two modes. The branches cannot be merged.
      if (distribution) {
        uIsolines();
        vIsolines();
      } else {
        vIsolines();
        uIsolines();
      }
      break;
    default:
      BLXSoftAssertion(kSource, kAtUnknownType);
      break;
  }
  KorBtContainer* result = GetAdaptor().result_container();
  KorObjectDependency* recorder = GetAdaptor().dependency_recorder();
  if (curves.empty()) {
    if (recorder) recorder->new_separator();
    return;
  }
  KorArray<KorBrWire*> wires;
  const KorResult built = KorBr_CreateWires(curves, wires, Kor3dResObj::same_point_tol(), 0);
  // A failed build leaves the curves with this method, so they are freed here; after success they
  // must not be touched.
  if (built.failed()) {
    for (KorCgCurve* curve : curves) delete curve;
  }
  if (recorder) recorder->new_separator();
  for (KorBrWire* wire : wires) {
    // Wires left by a failed build are deleted without an assertion. The assertion marks a
    // properly built wire that found no place in the result. A wire added successfully belongs to
    // the container.
    if (built.failed() || !result || result->add_member(wire).failed()) {
      if (built.ok()) BLXSoftAssertion(kSource, kAtWireNotAdded);
      delete wire;
      continue;
    }
    if (!recorder) continue;
    for (std::size_t k = 0; k < wire->n_edges(); ++k)
      recorder->record_dependency(&face, wire->edge(k), KorObjectDependency::Generation);
    KorBrVertex* start = nullptr;
    KorBrVertex* end = nullptr;
    if (KorBr_get_wire_end_vertices(wire, start, end).ok()) {
      // The qualifiers tell the two end vertices of a wire apart. Edges are recorded without one.
      const int first = 1, last = 2;
      if (start) recorder->record_dependency(&face, start, KorObjectDependency::Generation, &first);
      if (end) recorder->record_dependency(&face, end, KorObjectDependency::Generation, &last);
    }
  }
}

BLX_PLUGIN_MODULE(BLXCLAKorIsoline, BLXCLAIsoline, CLSID_BLXFactoryAccessKorIsoline, BLXIIsolineOperator)
