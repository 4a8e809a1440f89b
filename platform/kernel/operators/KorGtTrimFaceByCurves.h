// KorGt_trim_face_by_curves: trims a face by curves and keeps the region
// that holds a chosen uv point.
//
// Each curve is put onto the face's surface: its samples are projected along
// the direction when one is given (the nearest intersection of the line
// through the sample with the surface), else to their closest points. Every
// run of samples that lies inside the face becomes a uv curve (a cubic spline
// fitted so that its image in space stays within `tolerance` of the projected
// curve, measured between the samples). A run that stops inside the face is
// extended straight in uv to the face's boundary when that extension is at
// most `extension` long in space; otherwise it cuts nothing. Each uv curve
// that runs from boundary to boundary splits the current face into two; the
// part holding the options' uv point stays (trim area 0), and the next curve
// works on that part. The new loop pieces are edges on the cutting curves
// (their space curves within `tolerance` of S(c(t))); the old boundary is
// kept in pieces. The face itself is never changed; the result is one new
// face on a copy of its surface.
//
// Failures (nothing handed out): no face or a face without surface or outer
// loop, no curve, a null or invalid curve, a tolerance that is not a positive
// number, an extension that is negative or not finite, a direction that is
// null or not finite, a trim area other than 0, a uv point that is not
// finite or lies outside the face, a cut that cannot be made, a uv point
// that lies on a cut, and a trim where no curve cuts anything off.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorBrFace;
class KorCgCurve;

// The options of a face trim. Of the values given to set, the trim area, the
// uv point and the count output are read; the others are kept as given for
// callers that pass them on.
class KOR_OPERATORS_API KorBrFace_Trim_Options {
 public:
  KorBrFace_Trim_Options() = default;
  // trim_area 0: the region holding `uv` stays. `n_cuts` (may be null)
  // receives the number of cuts the trim made.
  void set(int trim_area, const KorUVPar& uv, double value1, bool flag1, bool flag2, int mode, double value2,
           int* n_cuts, bool flag3, bool flag4, bool flag5, bool flag6);

  int trim_area() const { return trim_area_; }
  const KorUVPar& uv() const { return uv_; }
  int* n_cuts_output() const { return n_cuts_; }
  double value1() const { return value1_; }
  double value2() const { return value2_; }
  int mode() const { return mode_; }
  // Flags 1 to 6 as given (false for another index).
  bool flag(int index) const { return index >= 1 && index <= 6 ? flags_[index - 1] : false; }

 private:
  int trim_area_ = 0;
  KorUVPar uv_;
  double value1_ = 0.0;
  double value2_ = 0.0;
  int mode_ = 0;
  int* n_cuts_ = nullptr;
  bool flags_[6] = {false, false, false, false, false, false};
};

// What a trim did: the cuts made, the largest distance measured between a new
// loop piece (S(c(t))) and its projected curve, and the index of the curve a
// failure refers to (-1 for none).
struct KorGtTrimFaceReport {
  int n_cuts = 0;
  double deviation = 0.0;
  int failed_curve = -1;
};

// See above. `faces` receives the new faces (owned by the caller) on success;
// `report` (may be null) is filled in every case.
KOR_OPERATORS_API KorResult KorGt_trim_face_by_curves(const KorArray<KorCgCurve*>& curves, const KorBrFace* face,
                                                      const Kor3dVector* direction, double tolerance, double extension,
                                                      const KorBrFace_Trim_Options& options,
                                                      KorArray<KorBrFace*>& faces,
                                                      KorGtTrimFaceReport* report = nullptr);
