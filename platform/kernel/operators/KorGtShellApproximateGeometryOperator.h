// KorGtShellApproximateGeometryOperator: the geometry of a shell approximated
// in place. Every face's surface becomes a non-rational B-spline surface
// within the approximation options (tolerance, order and segment ranges,
// continuity) on the same parametrisation, so that the face's trimming stays
// valid; shared edges and vertices follow the new surfaces.
//
// Method per face: a non-rational B-spline surface whose orders and segment
// counts already lie in the option ranges is kept as it is; a plane becomes
// the bilinear B-spline of its uv range (exact), raised to the smallest order
// asked; any other surface is fitted by the surface-offset core at distance 0
// (its own basis, refined until the tolerance is met or a limit is reached).
//
// Checks before anything changes: along every shared edge the two faces' new
// surfaces, evaluated on the edge's surface curves (kEdgeSamples samples,
// matched by nearest point), may part by at most the shell edge tolerance,
// and at every vertex the new surfaces of its uses by at most the shell
// vertex tolerance; a larger gap fails (GeometryFailed) and leaves the shell
// as it was. A face whose fit misses the tolerance at the limits gives a
// warning.
//
// Measured: get_maximum_deviation_per_shell, the largest distance between
// old and new surface at the same parameter over a grid (kCheckSamples, or
// four per segment of the new surface when that is more, up to 129) of
// each face's surface range (which bounds the distance of the new geometry
// from the old), with the old point and the new one. Result qualities: the
// orders and segments of the faces and that deviation.
//
// Failures (KorBtErr numbers): no shell or a shell without faces (NoInput), a
// face without a surface (InvalidInput), a fit that fails (GeometryFailed).
#pragma once

#include "Kor3d.h"
#include "KorCg.h"
#include "KorGtOperator.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsExport.h"

class KorBrShell;

class KOR_OPERATORS_API KorGtShellApproximateGeometryOperator : public KorGtOperator {
 public:
  // Shell (changed in place, never owned), shell edge tolerance, shell
  // vertex tolerance, model resolution, bend angle, tolerance, geometry
  // continuity.
  KorGtShellApproximateGeometryOperator(KorBrShell* shell = nullptr, double edge_tolerance = 1e-6,
                                        double vertex_tolerance = 1e-6, double model_resolution = 0.02,
                                        double bend_angle = 0.026, double tolerance = 0.1,
                                        KorCg::TransitionQuality continuity = KorCg::G2);
  ~KorGtShellApproximateGeometryOperator() override;

  void set_shell(KorBrShell* shell) { shell_ = shell; }
  KorBrShell* get_shell() const { return shell_; }
  // The largest gap allowed along shared edges and at vertices.
  void set_max_shell_edge_tolerance(double tolerance) { edge_tolerance_ = tolerance; }
  double get_max_shell_edge_tolerance() const { return edge_tolerance_; }
  void set_max_shell_vertex_tolerance(double tolerance) { vertex_tolerance_ = tolerance; }
  double get_max_shell_vertex_tolerance() const { return vertex_tolerance_; }

  void clear() override;
  KorResult perform_operation() override;

  // The largest measured deviation of the last successful run (0 before),
  // the old point and the new one there.
  double get_maximum_deviation_per_shell(Kor3dPoint& point, Kor3dPoint& position) const;
  const KorGtOperatorResultQualities& get_result_qualities() const { return qualities_; }

 private:
  KorBrShell* shell_ = nullptr;
  double edge_tolerance_ = 1e-6;
  double vertex_tolerance_ = 1e-6;
  double deviation_ = 0.0;
  Kor3dPoint point_, position_;
  KorGtOperatorResultQualities qualities_;
};
