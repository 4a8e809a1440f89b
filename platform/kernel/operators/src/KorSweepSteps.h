// The steps of KorSweep::run shared by its two sources: KorSweep.cpp reads the profiles, skins through
// them (sweep type 0), records the profiles' deviations and hands the surface over; KorSweepGuided.cpp
// sweeps the profile along the guide.
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorBtCurveStretch.h"
#include "KorCgSplineSurface.h"
#include "KorResult.h"
#include "KorSweep.h"

namespace korsweep {
// Sampling: the curves turn by at most this between two samples at the start;
// the counts double (up to the caps) until the profile deviation is met.
inline constexpr double kSweepSampleTurn = 0.1;
inline constexpr int kMinSections = 9, kMinProfileSamples = 17;
inline constexpr int kSweepMaxSamples = 1025;
inline constexpr int kSweepRefinements = 4;
inline constexpr int kSweepGuidedRefinements = 8;  // enough for the stations to double from 9 to the cap

// The curve's turning: the angles between its tangents at 129 samples.
double turning_of(const KorCurveStretch& c);
// Samples for that turning, at least `minimum`, at most kSweepMaxSamples.
int count_for(double turning, int minimum);
// Largest closest distance of n samples of the curve to the surface, each
// searched from the surface parameter the curve sample was skinned at
// (u = station, v = fraction, before any domain mode); a sample no farther
// from that surface point than the largest so far cannot raise it.
double distance_along(const KorCgSurface* surface, const KorCurveStretch& c, int n, double u, bool reversed,
                      Kor3dPoint& worst);
// n samples of the curve at equal fractions, both ends included.
std::vector<Kor3dPoint> samples(const KorCurveStretch& c, int n);
// A deviation value and its position added to the record.
void record(KorSweep::Deviation& d, double value, const Kor3dPoint& at);
}  // namespace korsweep

// The steps of run: the profiles read, then skinned through one another (sweep type 0, KorSweep.cpp) or
// swept along the guide (KorSweepGuided.cpp), the deviations recorded, the result handed over.
struct KorSweep::Impl {
  // The swept surface and what the profiles' deviations need.
  struct Swept {
    std::vector<Kor3dPoint> grid;  // the skinned points, section by section
    int n_u = 0, n_v = 0;
    std::unique_ptr<KorCgSplineSurface> surface;
    std::vector<double> stationOfProfile;  // u fraction of each profile's station
    std::vector<bool> profileReversed;
    double betweenStations = 0.0;  // guided sweep: the largest distance of the exact sections between stations
    Kor3dPoint betweenStationsAt;
  };
  class Guided;

  static KorResult read_profiles(KorSweep& op, double gap, std::vector<KorCurveStretch>& profiles);
  static KorResult skin_profiles(KorSweep& op, const std::vector<KorCurveStretch>& profiles, double tolerance,
                                 Swept& swept);
  static KorResult sweep_along_guide(KorSweep& op, const KorCurveStretch& profile, double tolerance, double gap,
                                     Swept& swept);
  static void record_profile_deviations(KorSweep& op, const std::vector<KorCurveStretch>& profiles, const Swept& swept);
  static KorResult hand_over(KorSweep& op, Swept& swept, double gap);
};
