// KorGtOperatorResultQualities and its services: orders and segment counts
// of result surfaces, gathered over the faces of a shell or from one surface.
#include "KorGtOperatorResultQualities.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"

// Index 0 holds u and index 1 holds v, the same layout Range and surface_orders_and_segments use.
// The bounds are stored as given, without a check that a minimum stays below its maximum.
void KorGtOperatorResultQualities::set_orders(int min_u, int max_u, int min_v, int max_v) {
  min_order_[0] = min_u;
  max_order_[0] = max_u;
  min_order_[1] = min_v;
  max_order_[1] = max_v;
  has_orders_ = true;
}

void KorGtOperatorResultQualities::set_segments(int min_u, int max_u, int min_v, int max_v) {
  min_segments_[0] = min_u;
  max_segments_[0] = max_u;
  min_segments_[1] = min_v;
  max_segments_[1] = max_v;
  has_segments_ = true;
}

namespace {

KorResult qualities_fail(const char* what) {
  return KorResult::failure(KorString("KorGtOperatorResultQualitiesServices: ") + KorString(what));
}

// A deviation is known when it is a non-negative number.
void set_deviations(KorGtOperatorResultQualities& q, double g0, double g1) {
  // A negative value or NaN fails the comparison, so a caller can pass either for a deviation it
  // does not know, and the value stays as clear() left it.
  if (g0 >= 0.0) q.set_g0_deviation(g0);
  if (g1 >= 0.0) q.set_g1_deviation(g1);
}

// Smallest and largest value per direction. It starts inverted so that the first add sets both
// ends: {4, 3} followed by {6, 2} gives lo {4, 2} and hi {6, 3}. It means nothing before the first
// add.
struct Range {
  int lo[2] = {INT_MAX, INT_MAX};
  int hi[2] = {INT_MIN, INT_MIN};
  void add(const int v[2]) {
    for (int d = 0; d < 2; ++d) {
      lo[d] = std::min(lo[d], v[d]);
      hi[d] = std::max(hi[d], v[d]);
    }
  }
};

}  // namespace

// On false, order and segments are left unwritten, so callers must not read them.
bool KorGtOperatorResultQualitiesServices::surface_orders_and_segments(const KorCgSurface* surface, int order[2],
                                                                       int segments[2]) {
  if (!surface) return false;
  if (surface->isA(KorCgPlane::type_id())) {
    // A plane counts as bilinear: degree 1, hence order 2, and a single segment in each direction.
    order[0] = order[1] = 2;
    segments[0] = segments[1] = 1;
    return true;
  }
  if (surface->isA(KorCgControlPointSurface::type_id())) {
    const auto& cps = static_cast<const KorCgControlPointSurface&>(*surface);
    if (!cps.is_valid()) return false;
    // Order is degree plus one, so a cubic direction reports 4.
    order[0] = cps.degree_u() + 1;
    order[1] = cps.degree_v() + 1;
    segments[0] = static_cast<int>(cps.basis_u().n_segments());
    segments[1] = static_cast<int>(cps.basis_v().n_segments());
    return true;
  }
  return false;
}

KorResult KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(
    KorGtOperatorResultQualities& qualities, const KorBrShell* shell, double g0_deviation, double g1_deviation) {
  // Clearing comes before the checks, so a failed call leaves no values of an earlier result; the
  // deviations just passed in do remain.
  qualities.clear();
  set_deviations(qualities, g0_deviation, g1_deviation);
  if (!shell) return qualities_fail("no shell");
  // Without a face the ranges would stay inverted and INT_MAX would be stored as a minimum.
  if (shell->n_faces() == 0) return qualities_fail("the shell has no faces");
  Range orders, segments;
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    const KorBrFace* face = shell->face(i);
    int o[2], s[2];
    // One unsuitable face fails the whole shell. Orders and segments are set only after the loop,
    // so no partial range gets stored.
    if (!face || !surface_orders_and_segments(face->geometry(), o, s))
      return qualities_fail("a face of the shell has no surface with orders and segments");
    orders.add(o);
    segments.add(s);
  }
  qualities.set_orders(orders.lo[0], orders.hi[0], orders.lo[1], orders.hi[1]);
  qualities.set_segments(segments.lo[0], segments.hi[0], segments.lo[1], segments.hi[1]);
  return KorResult();
}

KorResult KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(
    KorGtOperatorResultQualities& qualities, const KorCgSurface* surface, double g0_deviation, double g1_deviation) {
  qualities.clear();
  set_deviations(qualities, g0_deviation, g1_deviation);
  if (!surface) return qualities_fail("no surface");
  int o[2], s[2];
  if (!surface_orders_and_segments(surface, o, s)) return qualities_fail("the surface has no orders and segments");
  // A single surface has no spread, so minimum and maximum coincide.
  qualities.set_orders(o[0], o[0], o[1], o[1]);
  qualities.set_segments(s[0], s[0], s[1], s[1]);
  return KorResult();
}
