// The key-point move: append with complements, replacement and far-half
// drop, and the step over every modification.
#include "KorDMMoveKP.h"

#include <cmath>

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMKPMod.h"
#include "KorDMObject.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNullMod = 1787;
constexpr int kAtComplementKept = 1842;
constexpr int kAtKPBadStep = 1850;

constexpr const char* kMoveKPSource = "kordmmove";

}  // namespace

KorDMMoveKP::KorDMMoveKP(KorDMObject* moved, KorDMPar*& parameter) : KorDMMove(moved, parameter) {}

KorDMMoveKP::~KorDMMoveKP() {
  for (KorDMKPMod* mod : mods) delete mod;
}

void KorDMMoveKP::append(KorDMKPMod*& mod) {
  if (!mod) {
    qrt_soft_assertion(kMoveKPSource, kAtNullMod);
    return;
  }
  KorDMKPMod* taken = mod;
  mod = nullptr;
  const KorDMKP* kp = taken->used_kp();
  if (symmetry && object) {
    KorDMKP* partner = nullptr;
    const bool lower = picked_lower_half;
    // Indices compared in signed 64 bits: last_index never exceeds the control points.
    const auto m = static_cast<std::int64_t>(last_index);
    if (kp && (kp->kind() == KorDMKP::Curve || kp->kind() == KorDMKP::Polygon)) {
      const std::int64_t c = kp->get_index();
      if (mirror_dir == 1) {
        partner = kp->clone();
      } else if ((lower && 2 * c <= m) || (!lower && 2 * c >= m)) {
        if (kp->kind() == KorDMKP::Curve)
          partner = new KorDMCurveKP(static_cast<int>(m - c));
        else
          partner = new KorDMPolygonKP(static_cast<int>(m - c));
      }
    } else if (kp && kp->kind() == KorDMKP::Surface) {
      const std::int64_t a = kp->get_index();
      const std::int64_t b = kp->get_index2();
      if (mirror_dir == 0 && ((lower && 2 * a <= m) || (!lower && 2 * a >= m)))
        partner = new KorDMSurfaceKP(static_cast<int>(m - a), static_cast<int>(b));
      else if (mirror_dir == 1 && ((lower && 2 * b <= m) || (!lower && 2 * b >= m)))
        partner = new KorDMSurfaceKP(static_cast<int>(a), static_cast<int>(m - b));
    }
    if (!partner) {
      // The far half moves only as the complement of its partner.
      delete taken;
      return;
    }
    taken->set_complement(partner);
    if (partner) {
      qrt_soft_assertion(kMoveKPSource, kAtComplementKept);
      delete partner;
    }
  }
  for (KorDMKPMod*& stored : mods) {
    if (kp && stored->used_kp() && kp->is_equal(*stored->used_kp())) {
      delete stored;
      stored = taken;
      return;
    }
  }
  mods.append(taken);
}

void KorDMMoveKP::modify(const Kor3dVector& displacement, double value, const KorArray<double>& ratios,
                         KorDMFastOps* ops, Kor3dLine* pick_line) {
  const KorCgEntity* target = working_entity(object);
  if (!target) return;
  // A step with values that are not finite would place key points nowhere.
  bool usable = std::isfinite(displacement.x()) && std::isfinite(displacement.y()) && std::isfinite(displacement.z()) &&
                std::isfinite(value);
  for (double ratio : ratios) usable = usable && std::isfinite(ratio);
  if (!usable) {
    qrt_soft_assertion(kMoveKPSource, kAtKPBadStep);
    return;
  }
  for (KorDMKPMod* mod : mods) mod->modify(*target, displacement, value, ratios, ops, pick_line, symmetry);
}
