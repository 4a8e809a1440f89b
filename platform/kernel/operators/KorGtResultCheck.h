// KorGtResultCheck: the soundness check of a surface that a kernel operator
// built from a source surface (the surface offset, and the global offset,
// sweeps, tubes and fillets after it). On samples the operator takes anyway,
// the result must be finite, stay inside the model space, keep the source's
// orientation and not collapse.
//
// At a sample the check takes the result's point and first partials Ru, Rv
// and the source's first partials Su, Sv at the same parameter. M is the 2 x 2
// matrix of the tangential part of (Ru, Rv) in the basis (Su, Sv):
//   M = G^-1 [Su Sv]^T [Ru Rv],  G the source's first fundamental form.
// For an offset R = S + d N it is I - d W (W the Weingarten map), with the
// eigenvalues 1 - d k1 and 1 - d k2: both positive while the distance stays
// short of the centres of curvature. Its determinant
//   J = (Ru x Rv) . Ns / |Su x Sv|
// is the ratio of the area elements, signed by whether the result's normal
// agrees with the source's. A judged sample is
//   collapsed  |J| <= collapse_ratio (|Ru x Rv| ~ 0 against |Su x Sv|);
//   reversed   J < -collapse_ratio (the result's normal points against the
//              source's: one centre of curvature passed), or J above the
//              threshold with trace M < 0 (both passed: the normal agrees,
//              but the surface came back through its centres, inside out).
// Samples whose source frame is degenerate (|Su x Sv| <= 1e-12 (|Su|^2 +
// |Sv|^2), a collapsed side or pole) are not judged for orientation; their
// position still is.
//
// Verdict, the first that applies: a non-finite sample (RESULT_NOT_FINITE), a
// sample farther from the origin than the model extent (RESULT_OUTSIDE_MODEL),
// every judged sample reversed (RESULT_INSIDE_OUT), some reversed
// (RESULT_FOLDED: a swallowtail), some collapsed (RESULT_COLLAPSED).
#pragma once

#include <cstddef>
#include <vector>

#include "Kor3dResObj.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorCgSurface;

namespace KorGt {
// What is wrong with an operator's result surface (0: nothing).
enum ResultDefect {
  RESULT_SOUND = 0,
  RESULT_NOT_FINITE = 1,
  RESULT_OUTSIDE_MODEL = 2,
  RESULT_COLLAPSED = 3,
  RESULT_FOLDED = 4,
  RESULT_INSIDE_OUT = 5
};
// "sound", "not finite", "outside the model space", "collapsed", "folded",
// "inside out"; "unknown" for any other value.
KOR_OPERATORS_API const char* result_defect_name(ResultDefect defect);
}  // namespace KorGt

struct KorGtResultCheckLimits {
  // Radius of the model space about the origin.
  double model_extent = Kor3dResObj::model_extent();
  // |J| at or below this (relative to the source's area element) is a collapse.
  double collapse_ratio = 1e-6;
};

struct KOR_OPERATORS_API KorGtResultCheckReport {
  KorGt::ResultDefect defect = KorGt::RESULT_SOUND;
  std::size_t samples = 0;  // every sample given
  std::size_t judged = 0;   // samples with partials and a regular source frame
  std::size_t not_finite = 0;
  std::size_t outside = 0;
  std::size_t collapsed = 0;
  std::size_t reversed = 0;
  double smallest_ratio = 0.0;  // smallest J over the judged samples (0 when none)
  double largest_radius = 0.0;  // largest distance of a finite sample from the origin
  KorUVPar where;               // the first sample showing the verdict's defect
  // Set by korgt_check_enclosed_volume: the verdict compares the volumes a
  // closed source and its result enclose (the samples are not used).
  bool by_volume = false;
  double source_volume = 0.0, result_volume = 0.0;

  bool sound() const { return defect == KorGt::RESULT_SOUND; }
  // Success when sound; otherwise a failure "<who>: the result ..." that names
  // the defect, how many samples show it and where the first one lies.
  KorResult result(const char* who) const;
};

class KOR_OPERATORS_API KorGtResultCheck {
 public:
  explicit KorGtResultCheck(const KorGtResultCheckLimits& limits = KorGtResultCheckLimits());

  // Forgets every sample (the limits stay).
  void reset();
  // A sample of the position alone.
  void add_point(const KorUVPar& uv, const double p[3]);
  // A sample with the result's point p and partials ru, rv and the source's
  // partials su, sv (three values each).
  void add_frame(const KorUVPar& uv, const double p[3], const double ru[3], const double rv[3], const double su[3],
                 const double sv[3]);
  // A grid us x vs (u fastest, three values per point). Without ru (null) only
  // positions are taken; with it rv, su and sv must be given as well.
  void add_grid(const double* us, std::size_t nu, const double* vs, std::size_t nv, const double* p,
                const double* ru = nullptr, const double* rv = nullptr, const double* su = nullptr,
                const double* sv = nullptr);

  // The verdict on the samples so far.
  KorGtResultCheckReport report() const;
  const KorGtResultCheckLimits& limits() const { return limits_; }

 private:
  bool position_ok(const KorUVPar& uv, const double p[3]);

  KorGtResultCheckLimits limits_;
  KorGtResultCheckReport r_;
  bool any_judged_ = false;
  KorUVPar first_not_finite_, first_outside_, first_collapsed_, first_reversed_;
};

// The verdict on a closed result against its closed source by the volumes
// they enclose along their normals (KorBrShell::enclosed_volume): a result
// that each face alone cannot show wrong, as offsets of opposite faces that
// passed each other. Not finite (RESULT_NOT_FINITE), of the other sign than
// the source's (RESULT_INSIDE_OUT), or at most collapse_ratio of the source's
// in size (RESULT_COLLAPSED); a source of volume 0 gives nothing to judge.
KOR_OPERATORS_API KorGtResultCheckReport korgt_check_enclosed_volume(
    double source_volume, double result_volume, const KorGtResultCheckLimits& limits = KorGtResultCheckLimits());

// Samples the result and the source (same parametrisation) on the grid
// us x vs and checks the result against the source.
KOR_OPERATORS_API KorGtResultCheckReport korgt_check_result_surface(
    const KorCgSurface& result, const KorCgSurface& source, const std::vector<double>& us,
    const std::vector<double>& vs, const KorGtResultCheckLimits& limits = KorGtResultCheckLimits());
