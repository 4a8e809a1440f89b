// KorBtFilletOperator: the tri-tangent fillet between two support shells and
// a limit shell, by a rolling ball whose radius follows from the geometry.
//
// Stations. At each station the ball's centre c and radius r satisfy
// c = p_i + r n_i for its contact points p1 on support 1, p2 on support 2 and
// p3 on the limit, n_i the shell's unit normal at p_i oriented toward the
// ball (the orientation of each shell is chosen once, at the start, from the
// geometry: a support's normal toward the other support, the limit's toward
// the region between the supports). The station's section plane closes the
// system: Newton on (c, r) with the rows d_i(c) - r (d_i the signed distance
// to shell i, whose gradient is n_i) and (c - o) . t for the plane through the
// predicted centre o with normal t, the spine direction
// t = (n1 - n2) x (n1 - n3). The seed lies where the limit meets the region
// between the supports (a sampled point of the limit halfway between them);
// from there the march runs toward -t to the first end and toward +t to the
// second end, at most 4096 stations in all. An end is where a contact leaves
// its shell: the limit's contact leaving ends the fillet normally; a support's
// contact leaving its face ends it when the end curves are matched at that
// end, and is tested against the support's whole surface instead of its face
// when extend is set at that end (natural match end curves: against the
// surface too); otherwise the march stops (condition 5, indicator 3 or 4).
//
// Sections. Transition quality 1 (C0) or 2 (G1): the circular arc p1-p3-p2 of
// the ball's characteristic circle, where the rolling ball touches the
// rolling-ball surface: the circle through the three contacts (a great circle
// only where the radius does not change), as two exact rational quadratic
// arcs meeting at p3, tangent to both supports by construction (the circle
// lies on the ball). Quality 4 (G2): two
// quintic pieces p1-p3 and p3-p2 matching each support's normal curvature in
// the section's direction at its contact and the ball's curvature at p3 where
// they touch the limit. Quality 6 (G3) is not reachable (condition 5,
// indicator 12); any other quality counts as 2. Below the minimum radius
// (set_midradius) the ball takes the minimum radius and touches only the
// supports; its section passes the ball's point nearest the limit. The offset
// moves every section along the fillet's normal (away from the ball's
// centre): the arcs take radius r + offset.
//
// Skinning. The sections' control points (homogeneous for the rational arcs)
// are interpolated across the stations by the sweep's skinning
// (korbt_skin_sections): u runs along the fillet over [0, 1], v across from
// support 1 (v = 0) over the limit (v = 0.5) to support 2 (v = 1). The march's
// step starts from the fillet's size and is halved until the skinned surface
// lies within the tolerance of the exact rolling-ball surface between the
// stations (sampled at four rows per span: the signed distance from the
// envelope of the exact balls solved at equal steps between the stations,
// the least |x - c| - r over the balls near the point, refined by a
// parabola) and its normal within the G1 angle tolerance of each support's
// along both contacts (G2: the relative curvature difference within the G2
// tolerance, in percent). Segment types: 1 and 2 fixed station counts (9 and
// 17, refined only for the tolerance), 3 the default (steps from the
// tolerance), 4 to 6 steps from the segment tolerance instead of the
// approximation tolerance; 0 and any other value take 3.
//
// Results. The fillet shell (one face). With trim, each trimmed support is
// cut along its contact curve (the fillet's boundary at v = 0 or v = 1;
// KorBtShellTrimOperator), keeping the side away from the limit, and the
// limit is dropped whole; the trimmed supports are the result shells, the
// fillet and the trimmed supports sewn into one shell are the merged result,
// the cut-off pieces and the dropped limit are intermediate entities. Without
// trim the merged result is the fillet shell alone. Inputs are never altered:
// every result is a new shell (the change flags are kept for tests to read).
// With detailed dependencies each support is recorded as split into its
// trimmed support and the limit as the source of the fillet.
//
// Measured outputs: per contact (support 1, support 2, limit) the largest G0
// distance and the largest G1 angle between the fillet's boundary (or its
// middle line for the limit) and the shell, sampled, with their points; the
// section planes at the start, middle and end (origin the centre, normal the
// spine direction, x axis toward p1); result qualities (G0 the skinning's
// sampled deviation from the exact rolling-ball surface (G1 sections) and
// of its contact lines from the supports, G1 the largest contact angle,
// orders and segments of the fillet surface).
//
// Error conditions (get_error_condition; the result carries KorBtErr numbers
// in its message): 3 unusable settings (no shell, non-finite or negative
// minimum radius, segment tolerance or offset that is not finite); 4 no circle
// tangent to the three shells at the start (supports not facing each other,
// the limit not between them); 5 marching stopped, with an indicator, odd for
// support 1 and even for support 2: 1-2 contact lost, 3-4 boundary reached
// without extend, 5-6 curvature radius below the fillet radius, 7-8 Newton
// failure, 9 limit lost, 10 radius below the minimum (no ball of the minimum
// radius touches both supports), 11 section folds (or leaves model space),
// 12 continuity not reachable; 6 trimming or sewing failed (reported by
// get_result_shells and get_merged_results), the same indicators.
//
// Failure switch (tests): set_next_failure(condition, indicator, at_merge).
// Run observer (tests): set_run_observer.
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorBtOperator.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrShell;
class KorCgEntity;
class KorCgSurface;
class KorCgSplineSurface;

class KOR_OPERATORS_API KorBtFilletOperator : public KorBtOperator {
 public:
  enum Condition : int { NoCondition = 0, BadSettings = 3, NoStartCircle = 4, MarchingStopped = 5, TrimFailed = 6 };
  enum Indicator : int {
    ContactLost1 = 1,
    ContactLost2 = 2,
    Boundary1 = 3,
    Boundary2 = 4,
    Curvature1 = 5,
    Curvature2 = 6,
    Newton1 = 7,
    Newton2 = 8,
    LimitLost = 9,
    BelowMinimumRadius = 10,
    SectionFolds = 11,
    ContinuityUnreachable = 12
  };
  // The kernel's error condition: its number and problem indicators.
  struct ErrorCondition {
    int number = NoCondition;
    std::vector<int> indicators;
  };
  // One station of the fillet: centre, ball radius, contacts, spine direction.
  struct Station {
    Kor3dPoint centre;
    double radius = 0.0;
    Kor3dPoint contact[3];
    Kor3dVector normal[3];  // toward the ball
    Kor3dVector spine;
  };

  // The three shells (not owned), the recorder, the offset and the change
  // flags of support 1, support 2 and the limit.
  KorBtFilletOperator(KorBrShell* support1, KorBrShell* support2, KorBrShell* limit, KorObjectDependency* recorder,
                      double offset, bool change_support1, bool change_support2, bool change_limit);
  KorBtFilletOperator(const KorBtFilletOperator&) = delete;
  KorBtFilletOperator& operator=(const KorBtFilletOperator&) = delete;
  ~KorBtFilletOperator() override;

  void set_extend(bool first, bool second);
  void set_match_edgecurves(bool first, bool second);
  void set_match_edgecurves_natural(bool natural) { match_natural_ = natural; }
  // Transition quality toward shell 0 (support 1) or 1 (support 2).
  void set_continuity_to_shell(int shell, int quality);
  void set_midradius(double radius);
  void set_segment_type(int type) { segment_type_ = type; }
  void set_seg_tolerance(double tolerance) { seg_tolerance_ = tolerance; }
  KorGtApproximationOptions& approximation_options() { return options_; }
  void set_trim_underlying_shell(int shell, bool trim);
  void set_detailed_dependency_result(bool detailed) { detailed_ = detailed; }
  void set_G1_assured(bool assured) { g1_assured_ = assured; }
  void reset_version(int version) {
    version_ = version;
    version_reset_ = true;
  }

  KorResult perform_operation() override;
  const ErrorCondition& get_error_condition() const { return error_; }
  const KorGtOperatorResultQualities& get_result_qualities() const { return qualities_; }

  // The trimmed supports (handed over; empty without trim). The first call
  // trims; a failure (condition 6) is answered here and by get_merged_results.
  KorResult get_result_shells(KorArray<KorBrShell*>& shells);
  // The merged shells (handed over): the fillet sewn with the trimmed supports.
  KorResult get_merged_results(KorArray<KorBrShell*>& shells);
  const ErrorCondition& get_merge_error_condition() const { return merge_error_; }
  // Cut-off pieces and the dropped limit (handed over).
  void get_intermediate_entities(KorArray<KorCgEntity*>& entities);
  void get_deviation_values(KorArray<double>& values) const;
  void get_deviation_points(KorArray<Kor3dPoint>& points) const;
  void get_manipulator_planes(KorArray<Kor3dPlane>& planes) const;

  // Read by tests and the plug-in's observers.
  const std::vector<Station>& stations() const { return stations_; }
  // The fillet surface of the last successful run (owned by the operator
  // until the merged results are handed out), null otherwise.
  const KorCgSurface* fillet_surface() const;
  bool extend(int end) const { return end == 0 ? extend_[0] : extend_[1]; }
  bool match_edgecurves(int end) const { return end == 0 ? match_[0] : match_[1]; }
  bool match_edgecurves_natural() const { return match_natural_; }
  int continuity_to_shell(int shell) const { return shell == 0 ? quality_[0] : quality_[1]; }
  bool has_midradius() const { return has_min_radius_; }
  double midradius() const { return min_radius_; }
  int segment_type() const { return segment_type_; }
  double seg_tolerance() const { return seg_tolerance_; }
  bool trim_underlying_shell(int shell) const { return shell == 0 ? trim_[0] : trim_[1]; }
  bool detailed_dependency_result() const { return detailed_; }
  bool G1_assured() const { return g1_assured_; }
  bool version_reset() const { return version_reset_; }
  int version() const { return version_; }
  double offset() const { return offset_; }
  bool change_flag(int shell) const { return shell >= 0 && shell < 3 && change_[shell]; }

  static void set_next_failure(int condition, int indicator, bool at_merge = false);
  using Observer = void (*)(const KorBtFilletOperator&, void* data);
  static void set_run_observer(Observer observer, void* data);

 private:
  struct Work;
  KorResult fail(int condition, int indicator, const char* message);
  // The steps of perform_operation: settings, stations, sections, checks.
  KorResult check_settings();
  bool by_segment_tolerance() const;
  void set_up_work(Work& work) const;
  // The stations marched both ways from the seed and resampled (to
  // fixed_count stations when above 0).
  KorResult march_stations(Work& work, const Station& seed, double step, int fixed_count,
                           std::vector<Station>& stations);
  // The section of a station's ball: its poles (and weights) appended; false
  // with the reason in `folds` when it folds.
  bool section_of(Work& work, const Station& s, bool rational, const bool g2[2], std::vector<Kor3dPoint>& out_poles,
                  std::vector<double>& out_weights, const char*& folds) const;
  KorResult skin_sections(Work& work, const std::vector<Station>& stations, bool rational, const bool g2[2],
                          std::unique_ptr<KorCgSplineSurface>& surface);
  KorResult check_fillet(Work& work, const std::vector<Station>& stations, const KorCgSplineSurface& surface,
                         bool rational, const bool g2[2], double& g0, double& g1, double& g2_worst);
  KorResult solve_exact_balls(Work& work, const std::vector<Station>& stations, const KorCgSplineSurface& surface,
                              bool rational, const bool g2[2], std::vector<Kor3dPoint>& ball_centres,
                              std::vector<double>& ball_radii, double& g0);
  KorResult check_rows(Work& work, const std::vector<Station>& stations, const KorCgSplineSurface& surface,
                       const bool g2[2], const std::vector<Kor3dPoint>& ball_centres,
                       const std::vector<double>& ball_radii, bool rational, double& g0, double& g1, double& g2_worst);
  KorResult check_end_spans(Work& work, const std::vector<Station>& stations, const KorCgSplineSurface& surface,
                            const std::vector<Kor3dPoint>& ball_centres, const std::vector<double>& ball_radii,
                            double& g0);
  void measure_outputs(Work& work, const std::vector<Station>& stations, const KorCgSplineSurface& surface);
  KorResult build_results();
  void clear_results();

  KorBrShell* shells_[3];
  double offset_;
  bool change_[3];
  bool extend_[2] = {false, false};
  bool match_[2] = {false, false};
  bool match_natural_ = false;
  int quality_[2] = {2, 2};
  bool has_min_radius_ = false;
  double min_radius_ = 0.0;
  int segment_type_ = 3;
  double seg_tolerance_ = 0.0;
  KorGtApproximationOptions options_;
  bool trim_[2] = {false, false};
  bool detailed_ = false, g1_assured_ = false, version_reset_ = false;
  int version_ = 0;

  ErrorCondition error_, merge_error_;
  KorResult merge_result_;
  bool results_built_ = false;
  KorGtOperatorResultQualities qualities_;
  std::vector<Station> stations_;
  KorArray<double> deviation_values_;
  KorArray<Kor3dPoint> deviation_points_;
  KorArray<Kor3dPlane> planes_;
  // Owned until handed out.
  KorBrShell* fillet_ = nullptr;
  std::vector<KorBrShell*> trimmed_;
  std::vector<KorBrShell*> merged_;
  std::vector<KorCgEntity*> intermediate_;
};
