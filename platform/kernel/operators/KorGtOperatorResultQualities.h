// KorGtOperatorResultQualities: what a kernel operator achieved (largest G0
// and G1 deviations, the range of orders and of segment counts of the result
// surfaces per parameter direction, and whether curves were reparametrized),
// each with a flag telling whether the value is known; and
// KorGtOperatorResultQualitiesServices, which fill the record from a result
// shell or surface. The product maps the record onto its own quality check.
#pragma once

#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrShell;
class KorCgSurface;

class KOR_OPERATORS_API KorGtOperatorResultQualities {
 public:
  KorGtOperatorResultQualities() = default;

  // Forgets every value (all unknown).
  void clear() { *this = KorGtOperatorResultQualities(); }

  // Largest distance of the result from its exact target (model units).
  bool has_g0_deviation() const { return has_g0_; }
  double get_g0_deviation() const { return g0_; }
  void set_g0_deviation(double value) {
    g0_ = value;
    has_g0_ = true;
  }
  // Largest normal angle between neighbouring result cells (radians).
  bool has_g1_deviation() const { return has_g1_; }
  double get_g1_deviation() const { return g1_; }
  void set_g1_deviation(double value) {
    g1_ = value;
    has_g1_ = true;
  }

  // Orders (degree + 1) of the result surfaces: smallest and largest in u and
  // in v; known together.
  bool has_orders() const { return has_orders_; }
  int get_min_order_u() const { return min_order_[0]; }
  int get_max_order_u() const { return max_order_[0]; }
  int get_min_order_v() const { return min_order_[1]; }
  int get_max_order_v() const { return max_order_[1]; }
  void set_orders(int min_u, int max_u, int min_v, int max_v);

  // Segment counts (polynomial pieces between distinct breakpoints) of the
  // result surfaces: smallest and largest in u and in v; known together.
  bool has_segments() const { return has_segments_; }
  int get_min_segments_u() const { return min_segments_[0]; }
  int get_max_segments_u() const { return max_segments_[0]; }
  int get_min_segments_v() const { return min_segments_[1]; }
  int get_max_segments_v() const { return max_segments_[1]; }
  void set_segments(int min_u, int max_u, int min_v, int max_v);

  // Whether result curves were reparametrized.
  bool has_curve_reparametrization() const { return has_reparam_; }
  bool get_curve_reparametrization() const { return reparam_; }
  void set_curve_reparametrization(bool value) {
    reparam_ = value;
    has_reparam_ = true;
  }

 private:
  bool has_g0_ = false;
  double g0_ = -1.0;
  bool has_g1_ = false;
  double g1_ = -1.0;
  bool has_orders_ = false;
  int min_order_[2] = {-1, -1};
  int max_order_[2] = {-1, -1};
  bool has_segments_ = false;
  int min_segments_[2] = {-1, -1};
  int max_segments_[2] = {-1, -1};
  bool has_reparam_ = false;
  bool reparam_ = false;
};

class KOR_OPERATORS_API KorGtOperatorResultQualitiesServices {
 public:
  // Orders and segment counts in u and v of the surfaces of every face of the
  // shell (a chessboard of cells whose parameter directions agree, as the
  // operators build it): smallest and largest over the faces. A deviation that
  // is negative (or NaN) stays unknown; any other becomes the G0 or G1 value.
  // The record is cleared first. Fails for a null shell, a shell without
  // faces, or a face without a surface; then the record holds only the
  // deviations.
  static KorResult set_result_qualities_from_ordered_chessboard_shell(KorGtOperatorResultQualities& qualities,
                                                                      const KorBrShell* shell, double g0_deviation,
                                                                      double g1_deviation);
  // The same for one surface, for results that are no chessboard shell.
  static KorResult set_result_qualities_from_shell_not_possible(KorGtOperatorResultQualities& qualities,
                                                                const KorCgSurface* surface, double g0_deviation,
                                                                double g1_deviation);

  // Order and segment counts of one surface: control-point surfaces give
  // degree + 1 and the number of their polynomial pieces, planes order 2 and
  // one segment. False (outputs untouched) for a null surface or one without
  // a polynomial description.
  static bool surface_orders_and_segments(const KorCgSurface* surface, int order[2], int segments[2]);
};
