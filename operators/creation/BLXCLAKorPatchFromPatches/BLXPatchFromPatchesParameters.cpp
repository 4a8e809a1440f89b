// The patch-from-patches operator's own component, the nearest-corner search
// and the shell check.
#include "BLXPatchFromPatchesParameters.h"

#include <cmath>

#include "BLXAssertion.h"
#include "KorBrShell.h"
#include "KorBtSurfaceFromShellOperator.h"
#include "KorIhVDAModelInspectionOperator.h"

// Decides whether a shell and four corner points fit together before a patch is made from them.
// The nearest-corner search serves both the shell check here and the operator's run, each passing
// its own threshold. The check goes through plain values, model inspection, surface corners and
// the pairing of points, and stops at the first stage that fails. Including the identifier list
// with DRX_GUID set to the defining form gives the identifiers their definitions in this
// translation unit.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXPatchFromPatchesIdentifiers.def"
#undef DRX_GUID

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtInspectionFailed = 40;
constexpr int kAtCornersNotFound = 41;

constexpr double kPi = 3.14159265358979323846;
constexpr int kInspectionPoints = 90;
}  // namespace

// The table is a function-local static, built on the first call and shared by all instances, so
// the reference stays valid for the base class.
const BLXPatchFromPatchesParameters::Table& BLXPatchFromPatchesParameters::VersionTable() {
  static const Table table{&GUID_BLXPatchFromPatchesParameters,
                           0,
                           {{BLXVersionCondition::Any(), {}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXPatchFromPatchesParameters::BLXPatchFromPatchesParameters() : BLXPluginParameters(VersionTable()) {}
BLXPatchFromPatchesParameters::~BLXPatchFromPatchesParameters() = default;

int BLXPatchFromPatchesNearestCorner(const Kor3dPoint& point, const KorArray<Kor3dPoint>& corners, double threshold) {
  int best = 0;
  double bestSquared = 0.0;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const double squared = (corners[k] - point).sq_length();
    // While best is 0 no corner has been taken, so the first one is accepted whatever its
    // distance; after that the strict comparison keeps the earlier of two equal ones.
    if (best == 0 || squared < bestSquared) {
      best = static_cast<int>(k) + 1;
      bestSquared = squared;
    }
  }
  // Written as a negated <= so that a NaN threshold or distance gives 0; a plain > would let it
  // through.
  if (best == 0 || !(bestSquared <= threshold)) return 0;
  return best;
}

bool BLXPatchFromPatchesShellCheck(const KorBrShell* shell, const Kor3dPoint corners[4], double g0, double g1,
                                   int extension, const char* source) {
  if (!shell || !std::isfinite(g0) || !std::isfinite(g1) || extension <= 0) return false;
  KorIhVDAModelTolerances tolerances;
  tolerances.model_resolution = g0;
  tolerances.min_g1_quality = g1;
  tolerances.max_g1_quality = kPi;
  tolerances.quality_points = kInspectionPoints;
  tolerances.transition_quality_interpretation = false;
  KorArray<KorCgEntity*> entities;
  // The entity list holds non-const pointers, hence the cast.
  entities.append(const_cast<KorBrShell*>(shell));
  KorIhVDAModelInspectionOperator inspection(entities, tolerances);
  inspection.clear_reports();
  const KorResult inspected = inspection.perform_inspection(3);
  if (!inspected.normal()) BLXSoftAssertion(source, kAtInspectionFailed);
  // One report is enough to refuse the shell, even when the inspection itself ended normally.
  if (inspected.failed() || inspection.n_reports() > 0) return false;
  KorBtSurfaceFromShellOperator surface(shell, nullptr, g1, 3, 3, 0.1, 0.1);
  const KorResult found = surface.perform_operation(2);
  if (!found.normal()) {
    BLXSoftAssertion(source, kAtCornersNotFound);
    return false;
  }
  KorArray<Kor3dPoint> surfaceCorners;
  surface.get_surface_corners(surfaceCorners);
  if (surfaceCorners.size() < 4) return false;
  int found4[4];
  for (int i = 0; i < 4; ++i) {
    found4[i] = BLXPatchFromPatchesNearestCorner(corners[i], surfaceCorners, extension * g0);
    if (found4[i] == 0) return false;
    // Two points must not share a surface corner: indices 1, 2, 2 fail at the third point, before
    // the fourth is searched.
    for (int j = 0; j < i; ++j)
      if (found4[j] == found4[i]) return false;
  }
  return true;
}
