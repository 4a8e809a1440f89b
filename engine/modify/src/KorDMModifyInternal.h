// What the parts of KorDMModify (objects and managers, functions and display,
// settings and diagnoses) share: the source name and fixed report positions
// of its reports, the versioned data of the object sets and small helpers.
#pragma once

#include "KorDMModify.h"

#include <algorithm>
#include <cmath>

#include "Kor3d.h"
#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorDMFunc.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtModifyDeleteInvalid = 307;
constexpr int kAtAddSetRefused = 439;
constexpr int kAtModifyAddSetKnown = 478;
constexpr int kAtRemoveSetRefused = 494;
constexpr int kAtModifyRemoveSetUnknown = 537;
constexpr int kAtAddNullObject = 554;
constexpr int kAtAddObjectRefused = 566;
constexpr int kAtAddFaceModeFailed = 590;
constexpr int kAtAddReferenceRefused = 600;
constexpr int kAtAddRefFaceModeFailed = 624;
constexpr int kAtRemoveNullObject = 654;
constexpr int kAtRemoveInvalidObject = 660;
constexpr int kAtRemoveObjectUnknown = 671;
constexpr int kAtRemoveReferenceUnknown = 711;
constexpr int kAtPropertyNullObject = 842;
constexpr int kAtModeNullObject = 865;
constexpr int kAtModeNotFace = 952;
constexpr int kAtObjectsBadType = 969;
constexpr int kAtNoStaticFunction = 1435;
constexpr int kAtNoDynamicFunction = 1470;
constexpr int kAtFunctionInitFailed = 1480;
constexpr int kAtInitWhileRunning = 1483;
constexpr int kAtDoitWithoutRun = 1490;
constexpr int kAtExitWithoutRun = 1500;
constexpr int kAtFunctionExitFailed = 1510;
constexpr int kAtDoitNoFunction = 1532;
constexpr int kAtFunctionDoitFailed = 1545;
constexpr int kAtExitNoFunction = 1568;
constexpr int kAtColorToleranceNoEntry = 1620;

constexpr const char* kDMModifySource = "kordmmodify";

}  // namespace

class KorDMModify::LocalData : public KorDMData {
 public:
  LocalData* clone(bool copy_contents) const override {
    auto* copy = new LocalData();
    if (copy_contents) {
      copy->sets = sets;
      copy->objects = objects;
      copy->references = references;
    }
    return copy;
  }
  KorScHashMap<KorDMObjectSet*, KorDM::ObjectType> sets;
  KorScHashMap<KorDMObject*, void*> objects;
  KorScHashMap<KorDMObject*, void*> references;
};
namespace {

// The trace line of a modifier operation, at the modifier's debug level.
inline void dmmodify_trace(KorJournal* journal, KorDebug level, const char* method) {
  const KorString text = KorString("in: KorDMModify::") + method;
  print_string(journal, level, text, 1);
}

// The largest deviation of the diagnosis' projected samples (those beyond
// the display limit left out, as the display leaves them out), measured
// from the samples so that it does not wait for a drawing.
inline double dmmodify_largest_deviation(const KorDMProjDiag& diagnosis, const KorDMProjDiagOptions& options) {
  double largest = 0.0;
  for (int i = 0; i < diagnosis.get_number_points(); ++i) {
    if (!diagnosis.is_projected(i)) continue;
    const double d = std::fabs(diagnosis.get_distance(i));
    if (std::isfinite(d) && !(options.use_limit && d > options.limit)) largest = std::max(largest, d);
  }
  return largest;
}

inline bool dmmodify_is_surface_or_face(const KorDMObject* object) {
  return object->is_surface() || object->is_face();
}

// Whether the object still holds geometry (an entity in either slot).
inline bool dmmodify_holds_geometry(const KorDMObject* object) {
  return object->get_working_entity() || object->get_stored_entity();
}

}  // namespace
