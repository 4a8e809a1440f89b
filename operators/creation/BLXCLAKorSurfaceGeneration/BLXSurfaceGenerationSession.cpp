// The surface generation in a modelling session: reading the settings and
// driving the engine's patch generator.
#include "BLXSurfaceGenerationSession.h"

#include <atomic>
#include <memory>
#include <unordered_set>
#include <vector>

#include "BLXAssertion.h"
#include "BLXCLASurfaceGeneration.h"
#include "BLXConvert3d.h"
#include "KorBrEdge.h"
#include "KorCgCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGenerationSetKept = 310;
constexpr int kAtGenerationAutoPatchFailed = 320;
constexpr int kAtGenerationPostProcessFailed = 330;
constexpr int kAtGenerationObjectRefused = 340;

constexpr const char* kSurfaceGenerationSessionSource = "BLXSurfaceGenerationSession";
constexpr int kSurfaceGenerationOperationId = 30;
constexpr KorDM::ObjectType kSurfaceGenerationObjectsToModify = 1;

std::atomic<int> surfaceGenerationSessions{0};

// The plane of an automatic patch, or false for a plane fitted by the engine.
bool SurfaceGenerationAutoPlane(const BLXSurfaceGenerationSettings& s, Kor3dPlane& plane) {
  const std::size_t n = s.planeVectors.size();
  if (n == 0 || s.planePositions.size() < n) return false;
  Kor3dVector positionSum, vectorSum;
  for (std::size_t i = 0; i < n; ++i) {
    positionSum = positionSum + s.planePositions[i].vector();
    vectorSum = vectorSum + s.planeVectors[i];
  }
  const Kor3dVector mean = vectorSum / static_cast<double>(n);
  if (mean.geom_zero()) return false;
  plane = Kor3dPlane(Kor3dPoint() + positionSum / static_cast<double>(n), Kor3dDirection(mean));
  return true;
}

// The raw patch of the generation type into `surface` (null when none).
void SurfaceGenerationRawPatch(KorDMFuncGenerate& generator, const BLXSurfaceGenerationSettings& s,
                               KorCgEntity*& surface) {
  surface = nullptr;
  if (s.generationType == 1) {
    Kor3dPlane plane;
    const bool given = SurfaceGenerationAutoPlane(s, plane);
    if (!generator.generate_auto_patch(given ? &plane : nullptr, surface))
      BLXSoftAssertion(kSurfaceGenerationSessionSource, kAtGenerationAutoPatchFailed);
  } else if (s.generationType == 2 && !s.planePositions.empty() && !s.planeVectors.empty()) {
    const Kor3dDirection normal(s.planeVectors[0]);
    if (normal.is_null()) return;
    const Kor3dPlane plane(s.planePositions[0], normal);
    generator.generate_region_ref(s.regionPoints, s.projectInPlane, plane, surface);
  }
}

// The points of an edge are those of its curve over the edge's range: the
// engine's objects take curves, surfaces, faces and meshes, and an edge of a
// wire would give them none. A copy of the curve, trimmed to the range,
// stands in for the edge (the edge itself stays untouched); null for any
// other entity or when no copy results.
KorCgCurve* SurfaceGenerationEdgeCurve(const KorCgEntity* entity) {
  const auto* edge = dynamic_cast<const KorBrEdge*>(entity);
  const KorCgCurve* geometry = edge ? edge->geometry() : nullptr;
  if (!geometry) return nullptr;
  std::unique_ptr<KorCgCurve> copy(geometry->clone());
  if (!copy) return nullptr;
  const KorInterval& range = edge->range();
  if ((range.start() != copy->start_param() || range.end() != copy->end_param()) && copy->trim_extend(range).failed())
    return nullptr;
  return copy.release();
}

// Every object of the set hands its entity back: the entities stay with
// their owner when the objects go.
void SurfaceGenerationHandBack(const KorDMObjectSet& set) {
  const std::unique_ptr<KorScHashMapIterator<KorDMObject*, int>> it(set.get_object_iterator());
  for (; !it->done(); it->next()) it->key()->release_entity();
}

}  // namespace

BLXSurfaceGenerationSettings BLXReadSurfaceGenerationSettings(BLXCLASurfaceGeneration& inputs) {
  BLXSurfaceGenerationSettings s;
  BLXConvert3d::PointArray(inputs.GetPlanePositions(), s.planePositions);
  BLXConvert3d::VectorArray(inputs.GetPlaneVectors(), s.planeVectors);
  BLXConvert3d::PointArray(inputs.GetRegionPoints(), s.regionPoints);
  s.generationType = static_cast<int>(inputs.GetGenerationType());
  s.surfaceType = static_cast<int>(inputs.GetSurfaceType());
  s.order = inputs.GetOrder();
  s.segments = inputs.GetSegments();
  s.useRelativeTolerance = inputs.GetUseRelativeTolerance() == 1;
  s.relativeTolerance = inputs.GetRelativeTolerance();
  s.tolerance = inputs.GetTolerance();
  s.smoothingFactor = inputs.GetDoSmoothing() ? inputs.GetSmoothingFactor() : 0.0;
  s.projectInPlane = inputs.GetProjectInPlane() == 1;
  return s;
}

KorCgEntity* BLXGenerateSurfaceInSession(const KorArray<KorCgEntity*>& entities,
                                         const BLXSurfaceGenerationSettings& settings) {
  if (entities.empty()) return nullptr;

  auto* session = new KorDMControl(nullptr, nullptr, nullptr, nullptr);
  ++surfaceGenerationSessions;
  KorDMModify* modifier = session->create_modifier(kSurfaceGenerationOperationId);
  modifier->disable_pick();
  modifier->set_view_level(0);

  KorDMObjectSet* set = new KorDMObjectSet(session, kSurfaceGenerationOperationId, kSurfaceGenerationObjectsToModify);
  set->attach_to_modifier(modifier, kSurfaceGenerationObjectsToModify);
  std::unordered_set<const KorCgEntity*> lentOnce;
  std::vector<std::unique_ptr<KorCgCurve>> edgeCurves;  // lent in place of edges, ours again after the session
  for (KorCgEntity* lent : entities) {
    // An entity listed twice (a body given twice) is one object of the session.
    if (!lent || !lentOnce.insert(lent).second) continue;
    // The object takes over and clears the pointer it is given: a copy, so
    // that the list keeps its entries.
    KorCgEntity* entity = lent;
    if (KorCgCurve* curve = SurfaceGenerationEdgeCurve(lent)) {
      edgeCurves.emplace_back(curve);
      entity = curve;
    }
    auto* object = new KorDMObject(entity, nullptr);
    if (!set->add_object(object, false, false)) {
      BLXSoftAssertion(kSurfaceGenerationSessionSource, kAtGenerationObjectRefused);
      object->release_entity();
      delete object;
    }
  }
  set->attach_to_modifier(modifier, kSurfaceGenerationObjectsToModify);
  KorDMObjectSet* held = set;
  if (!session->add_object_set(set) || set) {
    BLXSoftAssertion(kSurfaceGenerationSessionSource, kAtGenerationSetKept);
    SurfaceGenerationHandBack(*held);
    delete held;  // not taken by the session
    held = nullptr;
  }

  auto generator = std::make_unique<KorDMFuncGenerate>();
  generator->set_parameter(nullptr, settings.surfaceType, settings.order, settings.useRelativeTolerance,
                           settings.relativeTolerance, settings.tolerance, settings.smoothingFactor);
  modifier->attach_static_function(generator.get());

  KorCgEntity* surface = nullptr;
  SurfaceGenerationRawPatch(*generator, settings, surface);
  if (surface) {
    if (!generator->post_process(surface))
      BLXSoftAssertion(kSurfaceGenerationSessionSource, kAtGenerationPostProcessFailed);
    if (KorDMObject* made = generator->get_new_object(false, nullptr)) {
      delete surface;  // left only when the conversion did not take it
      surface = made->release_entity();
      delete made;
    }
  }

  modifier->detach_static_function();
  if (held) SurfaceGenerationHandBack(*held);
  session->delete_object(false);  // modifier, set and objects go with it
  return surface;
}

int BLXSurfaceGenerationSessionsMade() {
  return surfaceGenerationSessions.load();
}
