// KorSweep: a profile moved along a guide, oriented by a moving-frame body
// (KorBtMovingFrameBody.h), and the skin through profiles (sweep type 0).
//
// Sections (sweep types other than 0): the profile (first curve, edge or
// one-edge wire of its container) is taken as drawn at its attach point: the
// given attach point (a vertex, or the start of a curve, of the attach-point
// container when its flag is set; it must lie on the guide within the gap
// tolerance, else 101), else the profile point nearest the guide. The guide
// point nearest the attach point and the frame there (read from the frame
// body at its spine's closest point) give the profile's local coordinates.
// At each station along the guide stretch (the two guide parameters are
// relative, within [0, 1]) the frame there places the section. Constraints:
//   - attach direction (flagged; a line or the normal of a plane): the
//     section is turned in its plane so that the direction follows the x axis;
//   - attach surfaces: the x axis is their normal at the guide point (made
//     normal to the tangent; the nearest surface);
//   - second guide: at each station the section is scaled and turned in its
//     plane about the guide point so that the profile point that lay on the
//     second guide at the attach station reaches the second guide's crossing
//     with the section plane (103 when there is none or it collapses);
//   - touch surfaces: the section is scaled in its plane about the guide point
//     so that its touch point (the profile point nearest the first touch
//     surface at the attach station) reaches that surface along its ray;
//   - touch point (flagged): the scale that makes the section at the touch
//     point's station pass through it, grown linearly from 1 at the first
//     station to that station and kept beyond.
// Adjust 2 keeps every section parallel to the profiles plane (its normal is
// the section's z axis; x the frame's x axis projected into the plane).
// Sweep type 0 skins the two or more profiles of the profile container in
// order (ruled for two, interpolating beyond), each profile turned to run like
// the first.
//
// Surface: the sections, sampled at the same profile fractions, are
// interpolated across (cubic splines through the samples) and along the
// guide; the sample counts grow until the measured deviation is within the
// tolerance (the approximation options' tolerance, 1e-3 when not used): the
// profile at its station against the surface (the profile's samples grow),
// and for a guided sweep the exact sections between the stations (placed as
// the stations are) against the surface, at the middle of every span of
// stations and of profile samples, more densely in the end spans where the
// interpolation's error peaks off the middle (the stations grow). Domain mode
// as KorGtDomainMode.h.
//
// Deviations (values per item, the position of each item's largest value):
//   deviation_curve     each profile against the surface (closest distances
//                       of its samples) at its station; a guided sweep's
//                       profile also counts the exact sections between the
//                       stations, so that it bounds the surface's distance
//                       from the exact swept profile;
//   deviation_stringer  the guide's samples' distance to the surface;
//   deviation_trimming  the second guide's samples' distance to the surface;
//   deviation_surf      per touch surface the smallest distance of the
//                       surface's samples to it; per attach surface the
//                       largest angle between its normal and the x axes used.
// Result qualities: G0 the largest profile deviation.
// Maxima -1 with empty lists when nothing was measured. After a failed run
// the deviations measured before the failure stay (-1 for those not reached).
//
// Error numbers after a failed run (error_number()):
//   100 profile off its plane (also a one-point or missing profile)
//   101 attach point off the guide
//   102 frames not along the guide (no strip, spine away from the guide,
//       unusable guide stretch)
//   103 constraint unreachable at a station (also a missing constraint input)
//   104 self-intersecting sections (consecutive sections cross)
// Failure switch (tests): set_next_failure(number); 0 gives an unnumbered
// failure. Run observer (tests): set_run_observer sees the settings of a run.
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBtContainer;
class KorObjectDependency;

class KOR_OPERATORS_API KorSweep {
 public:
  enum Error : int {
    ProfileOffPlane = 100,
    AttachOffGuide = 101,
    FramesNotAlongGuide = 102,
    ConstraintUnreachable = 103,
    SelfIntersecting = 104
  };

  // The level, recorder and containers are kept (not owned); the flags are
  // kept for callers and tests to read.
  KorSweep(int kernel_level, KorObjectDependency* recorder, KorBtContainer* result, KorBtContainer* temporary,
           bool behaviour1, bool behaviour1_second);
  ~KorSweep();
  KorSweep(const KorSweep&) = delete;
  KorSweep& operator=(const KorSweep&) = delete;

  void set_domain_mode(int mode) { domain_mode_ = mode; }
  // Gap tolerance, angle tolerance, a third value kept, minimum kink (kept as
  // given; a negative or non-finite kink is used as 0).
  void set_tolerance(double gap, double angle, double third, double min_kink);
  void guides(KorBtContainer* guide, double first, double second);
  void profiles(KorBtContainer* profiles) { profiles_ = profiles; }
  void att_pnt(bool flag, KorBtContainer* point) {
    att_pnt_flag_ = flag;
    att_pnt_ = point;
  }
  void att_vec(bool flag, KorBtContainer* direction) {
    att_vec_flag_ = flag;
    att_vec_ = direction;
  }
  void tch_pnt(bool flag, KorBtContainer* point) {
    tch_pnt_flag_ = flag;
    tch_pnt_ = point;
  }
  void att_srfs(const KorArray<KorBtContainer*>& surfaces) { att_srfs_ = surfaces; }
  void guide2s(KorBtContainer* guide, double first, double second);
  void tch_srfs(const KorArray<KorBtContainer*>& surfaces) { tch_srfs_ = surfaces; }
  void moving_frame(KorBtContainer* frames) { frames_ = frames; }
  void parameter(int behaviour4, int sweep_type, int adjust, const Kor3dPlane& profiles_plane, bool legacy5,
                 bool legacy7);
  void approximation(int shape, int spine_segmentation, int profile_segmentation);
  void set_approximation_parameters(const KorGtApproximationOptions& options) { options_ = options; }
  void set_journal_output_type(int type) { journal_output_type_ = type; }

  KorResult run();
  int error_number() const { return error_; }

  double deviation_curve(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const;
  double deviation_stringer(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const;
  double deviation_trimming(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const;
  double deviation_surf(KorArray<Kor3dPoint>& positions, KorArray<double>& values) const;
  const KorGtOperatorResultQualities& result_qualities() const { return qualities_; }

  // Settings kept for tests to read.
  int kernel_level() const { return level_; }
  bool behaviour1() const { return behaviour1_; }
  bool behaviour1_second() const { return behaviour1_second_; }
  int domain_mode() const { return domain_mode_; }
  void tolerance(double& gap, double& angle, double& third, double& kink) const;
  const KorBtContainer* guide() const { return guide_; }
  double guide_first() const { return guide_first_; }
  double guide_second() const { return guide_second_; }
  int behaviour4() const { return behaviour4_; }
  int sweep_type() const { return sweep_type_; }
  int adjust() const { return adjust_; }
  const Kor3dPlane& profiles_plane() const { return plane_; }
  bool legacy5() const { return legacy5_; }
  bool legacy7() const { return legacy7_; }
  void approximation_types(int& shape, int& spine, int& profile) const;
  int journal_output_type() const { return journal_output_type_; }
  const KorGtApproximationOptions& approximation_parameters() const { return options_; }

  static void set_next_failure(int number);
  using Observer = void (*)(const KorSweep&, void* data);
  static void set_run_observer(Observer observer, void* data);

  struct Deviation {
    double maximum = -1.0;
    KorArray<Kor3dPoint> positions;
    KorArray<double> values;
  };
  struct Impl;

 private:
  KorResult fail(int number, const char* message);

  int level_;
  [[maybe_unused]] KorObjectDependency* recorder_;
  KorBtContainer* result_;
  [[maybe_unused]] KorBtContainer* temporary_;
  bool behaviour1_, behaviour1_second_;
  int domain_mode_ = 0;
  double gap_ = 0.02, angle_ = 0.01, third_ = 0.0, kink_ = 0.0;
  KorBtContainer* guide_ = nullptr;
  double guide_first_ = 0.0, guide_second_ = 1.0;
  KorBtContainer* profiles_ = nullptr;
  bool att_pnt_flag_ = false, att_vec_flag_ = false, tch_pnt_flag_ = false;
  KorBtContainer* att_pnt_ = nullptr;
  KorBtContainer* att_vec_ = nullptr;
  KorBtContainer* tch_pnt_ = nullptr;
  KorArray<KorBtContainer*> att_srfs_, tch_srfs_;
  KorBtContainer* guide2_ = nullptr;
  double guide2_first_ = 0.0, guide2_second_ = 1.0;
  KorBtContainer* frames_ = nullptr;
  int behaviour4_ = 1, sweep_type_ = 1, adjust_ = 0;
  Kor3dPlane plane_;
  bool legacy5_ = false, legacy7_ = false;
  int shape_ = 0, spine_segmentation_ = 0, profile_segmentation_ = 0;
  KorGtApproximationOptions options_;
  int journal_output_type_ = 2;

  int error_ = 0;
  Deviation curve_, stringer_, trimming_, surf_;
  KorGtOperatorResultQualities qualities_;
};
