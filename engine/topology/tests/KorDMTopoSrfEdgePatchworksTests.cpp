// The surface adjust pass on generated patchworks (grids of 2 x 2 to 5 x 5
// pieces, stars around inner and boundary corners, T-junctions, pieces
// ending on a symmetry plane), each cut exactly from one cubic height field
// with pieces of random degrees and knots: connect_all joins every pair of
// sides that meet, one piece is lifted by up to a tenth of its size and the
// pass run; every shared edge is then measured from the surfaces' own
// evaluation (closest points on the neighbour's boundary, normals, normal
// curvature across the edge). Every instance asserts that no piece folds,
// that no edge comes out worse than the pass found it (a pass that cannot
// help it answers false) and that compute_matching claims no level the
// measurement does not find. Each class keeps a floor on the share of its
// edges that meet all targets and prints its worst figures; a failure names
// the seed and the patchwork (PATCHWORK_SEED replays one instance,
// PATCHWORK_INSTANCES sets the count). A pass that refines neighbours is
// undone and redone bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorCMCache.h"
#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestPatchworks.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCont.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoConnectPar.h"
#include "KorDMTopoUtils.h"
#include "KorHashMap.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Instances per class; fewer in a sanitizer build, where every pass costs
// tens of times more.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PATCHWORK_T_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PATCHWORK_T_SANITIZED 1
#endif
#ifdef PATCHWORK_T_SANITIZED
constexpr int kPatchworkDefaultInstances = 4;
#else
constexpr int kPatchworkDefaultInstances = 50;
#endif

// PATCHWORK_INSTANCES sets another count; PATCHWORK_SEED replays one
// instance (the seed a failure names) in every class.
int patchwork_t_instances() {
  const char* count = std::getenv("PATCHWORK_INSTANCES");
  return count ? std::max(1, std::atoi(count)) : kPatchworkDefaultInstances;
}
const char* patchwork_t_replay() {
  return std::getenv("PATCHWORK_SEED");
}
// PATCHWORK_SEED_OFFSET moves every class to other seeds (the first seed of
// a class plus the offset), for patchworks the floors were not measured on.
std::uint64_t patchwork_t_seed_offset() {
  const char* offset = std::getenv("PATCHWORK_SEED_OFFSET");
  return offset ? std::strtoull(offset, nullptr, 10) : 0u;
}

// The targets.
constexpr double kPatchworkGap = 1e-6;
constexpr double kPatchworkAngle = 1e-3;
constexpr double kPatchworkCurvature = 0.05;
// The pieces meeting at a corner share its point and normal to these.
constexpr double kPatchworkCornerPoint = 1e-9;
constexpr double kPatchworkCornerNormal = 1e-6;

// A topology holding generated pieces (surfaces or trimmed faces) as
// objects connected by connect_all(2, 2, 2, 1), and the pass after one of
// them is changed; an optional plane object goes after the topology.
struct PatchworkTTopology {
  template <class Pieces>
  explicit PatchworkTTopology(const Pieces& pieces) {
    topo->set_parameter(basics_quadric_settings());
    for (auto* piece : pieces) {
      KorCgEntity* e = piece;
      objects.push_back(new KorDMObject(e, nullptr));
      topo->add_object(objects.back(), false);
    }
    topo->connect_all(2, 2, 2, 1, nullptr);
  }
  ~PatchworkTTopology() {
    for (KorDMObject* o : objects) {
      topo->remove_object(o, false);
      o->delete_object(false);
    }
    topo->delete_object(false);
    if (plane) plane->delete_object(false);
  }
  PatchworkTTopology(const PatchworkTTopology&) = delete;
  PatchworkTTopology& operator=(const PatchworkTTopology&) = delete;
  // Prepares the pass for object k, lets `change` change it (and take its
  // figures before the pass) and runs the pass.
  template <class Change>
  bool pass_after(int k, Change change) {
    return pass_after(std::vector<int>{k}, change);
  }
  // The same for several objects changed together (the first drives).
  template <class Change>
  bool pass_after(const std::vector<int>& ks, Change change) {
    KorArray<KorDMObject*> moved;
    for (const int k : ks) moved.append(objects[k]);
    const int k = ks.front();
    KorDMTopoAdjustInfo info;
    KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
    prepare_adjust_aux(false, true, false, false, moved, *topo, info, faces, objects[k], nullptr);
    change();
    const bool done = adjust_aux(*topo, info, faces);
    for (auto& entry : faces) delete entry.second;
    return done;
  }
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  std::vector<KorDMObject*> objects;
  KorDMObject* plane = nullptr;
};

// A generated patchwork in a topology whose pieces are connected by
// connect_all(2, 2, 2, 1).
struct PatchworkTWork : PatchworkTTopology {
  explicit PatchworkTWork(KorCgTestPatchwork generated)
      : PatchworkTTopology(generated.pieces), w(std::move(generated)) {}
  // Joins the sides on the plane x = 0 to it as to a symmetry plane (the
  // frame's z axis is the plane's normal); true when every join is made.
  bool connect_plane() {
    KorCgEntity* frame = new KorDMCoordSys(
        Kor3dCoordSys(Kor3dPoint(0, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), Kor3dVector(1, 0, 0)));
    plane = new KorDMObject(frame, nullptr);
    bool done = true;
    for (const KorCgTestSide& side : w.plane_sides) {
      KorDMTopoConnectPar pa(KorCgTest_side_uv(surface(side.piece), side.side, 0.5)), pb;
      KorDMTopoAdjustInfo* info = nullptr;
      KorArray<KorDMObject*> list;
      done =
          topo->connect_single(objects[side.piece], plane, pa, pb, true, 5, Kor3dVector(), 6, 0.0, 4, 4, info, list) &&
          done;
      const std::unique_ptr<KorDMTopoAdjustInfo> owned(info);
      // A join whose pass would leave another seam worse is refused (and
      // counted by the caller through the pass's answer).
      if (info && !topo->adjust(*info)) ++refused_plane;
    }
    return done;
  }
  // The largest distance from the plane and angle of the normal out of it
  // along side k on the plane (50 points).
  void plane_figures(std::size_t k, double& distance, double& angle) const {
    distance = angle = 0.0;
    const KorCgTestSide& side = w.plane_sides[k];
    for (int m = 0; m < 50; ++m) {
      KorCgSurfaceJet j;
      surface(side.piece).evaluate_jet(KorCgTest_side_uv(surface(side.piece), side.side, m / 49.0), j, 1);
      distance = std::max(distance, std::fabs(j.position().x()));
      angle = std::max(angle, std::asin(std::min(1.0, std::fabs((j.du() * j.dv()).normalized().x()))));
    }
  }
  // The same for every side on the plane.
  std::vector<std::pair<double, double>> plane_figures() const {
    std::vector<std::pair<double, double>> all(w.plane_sides.size());
    for (std::size_t k = 0; k < all.size(); ++k) plane_figures(k, all[k].first, all[k].second);
    return all;
  }
  // Whether a piece at the corner has a side on the plane (the joins to the
  // plane move those pieces by the plane's rows).
  bool by_plane(const KorCgTestCorner& c) const {
    for (const KorCgTestCorner::Member& m : c.members)
      for (const KorCgTestSide& side : w.plane_sides)
        if (side.piece == m.piece) return true;
    return false;
  }
  const KorCgSplineSurface& surface(int k) const {
    return *dynamic_cast<const KorCgSplineSurface*>(objects[k]->get_working_entity());
  }
  KorCgSplineSurface& surface(int k) { return *dynamic_cast<KorCgSplineSurface*>(objects[k]->get_working_entity()); }
  std::vector<const KorCgSurface*> surfaces() const {
    std::vector<const KorCgSurface*> all;
    for (std::size_t k = 0; k < objects.size(); ++k) all.push_back(&surface(static_cast<int>(k)));
    return all;
  }
  KorCgTestSeamFigures seam(std::size_t k, int samples = 50) const {
    const KorCgTestSeam& s = w.seams[k];
    return KorCgTest_measure_seam(surface(s.first.piece), s.first, surface(s.second.piece), s.second, samples, 0.0,
                                  s.opposed);
  }
  std::vector<KorCgTestSeamFigures> seams() const {
    std::vector<KorCgTestSeamFigures> all;
    for (std::size_t k = 0; k < w.seams.size(); ++k) all.push_back(seam(k));
    return all;
  }
  // Every seam within the gap, angle and curvature targets (`label` names
  // the instance in a failure).
  void expect_seams_on_target(const std::string& label) const {
    for (std::size_t k = 0; k < w.seams.size(); ++k) {
      const KorCgTestSeamFigures a = seam(k);
      EXPECT_LE(a.gap, kPatchworkGap) << label << " seam " << k;
      EXPECT_LE(a.angle, kPatchworkAngle) << label << " seam " << k;
      EXPECT_LE(a.curvature, kPatchworkCurvature) << label << " seam " << k;
    }
  }
  // Every corner's points and normals together.
  void expect_corners_exact() const {
    const std::vector<const KorCgSurface*> all = surfaces();
    for (const KorCgTestCorner& c : w.corners) {
      const KorCgTestCornerFigures f = KorCgTest_measure_corner(all, c);
      EXPECT_LE(f.point, kPatchworkCornerPoint);
      EXPECT_LE(f.normal, kPatchworkCornerNormal);
    }
  }
  // Whether the topology holds a record joining the two pieces of seam k.
  bool joined(std::size_t k) const {
    const KorDMObject* a = objects[w.seams[k].first.piece];
    const KorDMObject* b = objects[w.seams[k].second.piece];
    for (KorScMeshEdgeIterator it(topo->surface_topo()); !it.done(); it.next()) {
      auto* attribute = dynamic_cast<KorDMSrfContAttrib*>(it.current_item()->attribute());
      if (!attribute) continue;
      const KorDMSrfCont& r = attribute->srf_cont();
      if ((r.object1 == a && r.object2 == b) || (r.object1 == b && r.object2 == a)) return true;
    }
    return false;
  }
  // compute_matching's answer at the middle of seam k.
  void matching(std::size_t k, KorDM::PosInfo& pos, KorDM::TanInfo& tan, KorDM::CurInfo& cur) {
    const KorCgTestSeam& s = w.seams[k];
    const double middle1 = 0.5 * (s.first.from + s.first.to), middle2 = 0.5 * (s.second.from + s.second.to);
    const KorDMTopoConnectPar p1(KorCgTest_side_uv(surface(s.first.piece), s.first.side, middle1));
    const KorDMTopoConnectPar p2(KorCgTest_side_uv(surface(s.second.piece), s.second.side, middle2));
    KorDM::TorInfo tor = 0;
    pos = tan = cur = 0;
    topo->compute_matching(objects[s.first.piece], objects[s.second.piece], p1, p2, 2, 2, 2, 1, pos, tan, cur, tor);
  }
  // Prepares the pass for piece k, lifts it and runs the pass.
  bool lift_and_pass(int k, KorCgTestRandom& random, double height) {
    return pass_after(k, [&] {
      KorCgTest_lift_piece(surface(k), random, height);
      lifted = seams();
      lifted_normals = normals();
      lifted_plane = plane_figures();
    });
  }
  // The lift the generated runs make for `seed`: which piece, how high, and
  // the random source the lift itself draws from. Replays of single seeds
  // take it from here so that they lift exactly as the runs did.
  struct SeededLift {
    KorCgTestRandom random;
    int piece = 0;
    double height = 0.0;
  };
  SeededLift seeded_lift(std::uint64_t seed) const {
    SeededLift l{KorCgTestRandom(seed * 7919 + 1)};
    l.piece = l.random.integer(0, static_cast<int>(objects.size()) - 1);
    l.height = l.random.uniform(0.02, 0.1) * w.size;
    return l;
  }
  bool lift_seeded_and_pass(std::uint64_t seed) {
    SeededLift l = seeded_lift(seed);
    return lift_and_pass(l.piece, l.random, l.height);
  }
  KorCgTestPatchwork w;
  int refused_plane = 0;                                 // joins to the plane whose pass answered false
  bool passed = false;                                   // the answer of the pass after the lift
  std::vector<std::pair<double, double>> lifted_plane;   // the sides on the plane after the lift, before the pass
  std::vector<KorCgTestSeamFigures> lifted;              // the seams after the lift, before the pass
  std::vector<std::vector<Kor3dVector>> lifted_normals;  // Su x Sv of every piece on a 9 x 9 grid, likewise
  std::vector<std::vector<Kor3dVector>> normals() const {
    std::vector<std::vector<Kor3dVector>> all;
    for (std::size_t k = 0; k < objects.size(); ++k) {
      const KorCgSplineSurface& s = surface(static_cast<int>(k));
      all.emplace_back();
      for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
          const KorUVPar uv(s.uv_min().u() + (s.uv_max().u() - s.uv_min().u()) * i / 8.0,
                            s.uv_min().v() + (s.uv_max().v() - s.uv_min().v()) * j / 8.0);
          KorCgSurfaceJet jet;
          s.evaluate_jet(uv, jet, 1);
          all.back().push_back(jet.du() * jet.dv());
        }
    }
    return all;
  }
  // Pieces whose normal turned over or collapsed somewhere in the pass.
  int folded() const {
    const std::vector<std::vector<Kor3dVector>> now = normals();
    int n = 0;
    for (std::size_t k = 0; k < now.size(); ++k)
      for (std::size_t i = 0; i < now[k].size(); ++i)
        if (!((now[k][i] % lifted_normals[k][i]) > 0.0) || now[k][i].length() < 1e-3 * lifted_normals[k][i].length()) {
          ++n;
          break;
        }
    return n;
  }
};

// Whether a seam came out of the pass worse than it went in: wider, or (if
// it was closed) at a larger angle or curvature difference, or (if it was
// open) with its sides' normals turned against each other; each beyond the
// target itself and a margin of 5 % of the figure before.
bool patchwork_t_worse(const KorCgTestSeamFigures& b, const KorCgTestSeamFigures& a, double gap, double angle,
                       double curvature) {
  const auto worse = [](double before, double after, double target) {
    return after > std::max(before, target) * 1.05 + 0.1 * target;
  };
  if (worse(b.gap, a.gap, gap)) return true;
  if (b.gap > gap) return a.angle > 0.5 * M_PI && !(b.angle > 0.5 * M_PI);
  if (worse(b.angle, a.angle, angle)) return true;
  if (b.angle > angle) return false;
  return worse(b.curvature, a.curvature, curvature);
}

// Worst figures of a class over its instances.
struct PatchworkTWorst {
  KorCgTestSeamFigures fresh, joined, lifted, after;
  double corner_point = 0.0, corner_normal = 0.0;
  int corners = 0, corners_off = 0;
  int short_matching = 0, seams = 0;
  int instances = 0, on_target = 0, worse_gap = 0, worse_angle = 0, worse_curvature = 0;
  int claims_beyond = 0;  // seams whose matching claims a level the measure does not find
  int worse = 0, folded = 0, refused = 0, refused_plane = 0;
  void take(KorCgTestSeamFigures& into, const KorCgTestSeamFigures& m) {
    into.gap = std::max(into.gap, m.gap);
    into.angle = std::max(into.angle, m.angle);
    into.curvature = std::max(into.curvature, m.curvature);
  }
  std::string text(const char* name) const {
    std::ostringstream s;
    s << name << ": fresh gap " << fresh.gap << " angle " << fresh.angle << " curvature " << fresh.curvature
      << "; joined to planes gap " << joined.gap << " angle " << joined.angle << " curvature " << joined.curvature
      << "; lifted gap " << lifted.gap << " angle " << lifted.angle << "; after the pass gap " << after.gap << " angle "
      << after.angle << " curvature " << after.curvature << "; corners point " << corner_point << " normal "
      << corner_normal << " (" << corners_off << " of " << corners << " off); matching short of (2, 2, 2) on "
      << short_matching << " of " << seams << " seams; " << on_target
      << " seams on target; worse than before the pass: gap " << worse_gap << ", angle " << worse_angle
      << ", curvature " << worse_curvature << " (beyond the margin, by the levels held: " << worse
      << "); pieces folded " << folded << "; passes answering false " << refused << " (joins to planes "
      << refused_plane << "); matching above the measure on " << claims_beyond << " (" << instances << " instances)";
    return s.str();
  }
};

// The share of a class's seams that meet all three targets after the pass
// may not fall below `floor` (the measured shares, 50 instances a class, with
// the folding solve tried again stiffer, states compared by the edges' excess
// and finer nets along the edges left off: grids 1.0, 1.0, 1.0 and 0.9985,
// stars 1.0, boundary corners 1.0 and 0.98, mirrored grids 1.0, T-junctions
// 0.987; before that, 100 in brackets:
// grids 1.0, 1.0, 0.998 and 0.997 (1.0, 0.998, 0.999, 0.998),
// stars around inner corners 0.97, 1.0, 1.0 and 0.99 (0.97, 1.0, 0.99,
// 0.98), boundary corners of 2 and 3 pieces 1.0 and 0.96 (1.0, 0.96),
// mirrored grids 0.92 (0.91), T-junctions 0.97 (0.99); with the corners not
// yet made exact: grids 0.98 to 1.0, stars 0.83, 0.99, 1.0 and 0.95,
// boundary corners 1.0 and 0.94, mirrored grids 0.79, T-junctions 0.96;
// with rows imposed one neighbour at a time, 12 instances:
// grids 0.85 to 0.93, stars 0.50 to 0.81, T-junctions 0.58; before that
// hardly any seam of these classes met them).
void patchwork_t_expect_share(const PatchworkTWorst& worst, double floor, const std::string& name) {
  EXPECT_GE(worst.on_target, floor * worst.seams) << worst.text(name.c_str());
  std::cout << worst.text(name.c_str()) << "\n";
}

// Lifts a random piece of each instance by up to a tenth of its size and runs
// the pass; `check` asserts on the result.
template <class Make, class Check>
PatchworkTWorst patchwork_t_run(std::uint64_t first_seed, Make make, Check check, bool plane = false) {
  PatchworkTWorst worst;
  const int instances = patchwork_t_replay() ? 1 : patchwork_t_instances();
  for (int n = 0; n < instances; ++n) {
    const std::uint64_t seed = patchwork_t_replay()
                                   ? std::strtoull(patchwork_t_replay(), nullptr, 10)
                                   : first_seed + patchwork_t_seed_offset() + static_cast<std::uint64_t>(n);
    PatchworkTWork work(make(seed));
    SCOPED_TRACE(work.w.text);
    for (const KorCgTestSeamFigures& m : work.seams()) {
      // The generator cuts every piece exactly from one field.
      EXPECT_LE(m.gap, 1e-12);
      EXPECT_LE(m.angle, 1e-10);
      EXPECT_LE(m.curvature, 1e-8);
      worst.take(worst.fresh, m);
    }
    // connect_all joins every pair of sides that meet, also a side that
    // meets part of a longer one.
    for (std::size_t k = 0; k < work.w.seams.size(); ++k) EXPECT_TRUE(work.joined(k)) << "seam " << k;
    // Cut from one field, every seam is measured curvature continuous, also
    // where the curvature across it changes sign along it.
    for (std::size_t k = 0; k < work.w.seams.size(); ++k) {
      KorDM::PosInfo pos = 0;
      KorDM::TanInfo tan = 0;
      KorDM::CurInfo cur = 0;
      work.matching(k, pos, tan, cur);
      EXPECT_TRUE(pos == 2 && tan == 2 && cur == 2)
          << "seed " << seed << " seam " << k << ": fresh matching (" << pos << ", " << tan << ", " << cur << ")";
    }
    if (plane) {
      EXPECT_TRUE(work.connect_plane());
      for (const KorCgTestSeamFigures& m : work.seams()) worst.take(worst.joined, m);
      worst.refused_plane += work.refused_plane;
    }
    // A pass that cannot keep every seam at least as good as it found it
    // answers false (and keeps what it may); either way no seam may come out
    // worse and no piece folded.
    PatchworkTWork::SeededLift lift = work.seeded_lift(seed);
    const int piece = lift.piece;
    KorAssertionRecorder recorder;
    const bool done = work.lift_and_pass(piece, lift.random, lift.height);
    work.passed = done;
    if (!done) ++worst.refused;
    const std::vector<KorCgTestSeamFigures> after = work.seams();
    ++worst.instances;
    const int folded = work.folded();
    EXPECT_EQ(folded, 0) << "seed " << seed;
    worst.folded += folded;
    for (std::size_t k = 0; k < after.size(); ++k) {
      const KorCgTestSeamFigures& a = after[k];
      const KorCgTestSeamFigures& b = work.lifted[k];
      const bool worse = patchwork_t_worse(b, a, kPatchworkGap, kPatchworkAngle, kPatchworkCurvature);
      EXPECT_FALSE(worse) << "seed " << seed << " seam " << k << ": gap " << b.gap << " -> " << a.gap << ", angle "
                          << b.angle << " -> " << a.angle << ", curvature " << b.curvature << " -> " << a.curvature;
      if (worse) ++worst.worse;
      if (a.gap <= kPatchworkGap && a.angle <= kPatchworkAngle && a.curvature <= kPatchworkCurvature)
        ++worst.on_target;
      else if (std::getenv("PATCHWORK_VERBOSE"))
        std::cout << "  off: seed " << seed << " piece " << piece << " lifted, seam " << k << " ("
                  << work.w.seams[k].first.piece << "." << work.w.seams[k].first.side << " / "
                  << work.w.seams[k].second.piece << "." << work.w.seams[k].second.side << ") gap " << b.gap << " -> "
                  << a.gap << ", angle " << b.angle << " -> " << a.angle << ", curvature " << b.curvature << " -> "
                  << a.curvature << (done ? "" : " (pass false)") << " reports held "
                  << recorder.count_of("kordmtoposrf", 3410) << " undone " << recorder.count_of("kordmtoposrf", 3411)
                  << " corners " << recorder.count_of("kordmtoposrf", 3415) << " short "
                  << recorder.count_of("kordmtoposrf", 3416) << "\n";
      // A pass that answers true with a seam off its targets says so (a seam
      // it left exactly as it found it, off since an earlier pass that said
      // so, only where clearly off).
      const bool untouched = a.gap == b.gap && a.angle == b.angle && a.curvature == b.curvature;
      const double clearly = untouched ? 1.5 : 1.0;
      if (done && (a.gap > clearly * kPatchworkGap || a.angle > clearly * kPatchworkAngle ||
                   a.curvature > clearly * kPatchworkCurvature)) {
        EXPECT_GT(recorder.count_of("kordmtoposrf", 3416), 0u)
            << "seed " << seed << " seam " << k << " left off silently: gap " << a.gap << ", angle " << a.angle
            << ", curvature " << a.curvature;
      }
      if (a.gap > std::max(b.gap, kPatchworkGap)) ++worst.worse_gap;
      if (a.angle > std::max(b.angle, kPatchworkAngle)) ++worst.worse_angle;
      if (a.curvature > std::max(b.curvature, kPatchworkCurvature)) ++worst.worse_curvature;
    }
    for (const KorCgTestSeamFigures& m : work.lifted) worst.take(worst.lifted, m);
    for (const KorCgTestSeamFigures& m : after) worst.take(worst.after, m);
    const std::vector<const KorCgSurface*> surfaces = work.surfaces();
    for (std::size_t k = 0; k < work.w.corners.size(); ++k) {
      const KorCgTestCornerFigures f = KorCgTest_measure_corner(surfaces, work.w.corners[k]);
      worst.corner_point = std::max(worst.corner_point, f.point);
      worst.corner_normal = std::max(worst.corner_normal, f.normal);
      // A pass that answers true has made every corner exact (those of
      // pieces joined to a symmetry plane are counted, not held to it).
      const bool off = f.point > kPatchworkCornerPoint || f.normal > kPatchworkCornerNormal;
      if (done && !work.by_plane(work.w.corners[k])) {
        EXPECT_FALSE(off) << "seed " << seed << " corner " << k << ": point " << f.point << ", normal " << f.normal;
      }
      ++worst.corners;
      if (off) ++worst.corners_off;
    }
    for (std::size_t k = 0; k < work.w.seams.size(); ++k) {
      KorDM::PosInfo pos = 0;
      KorDM::TanInfo tan = 0;
      KorDM::CurInfo cur = 0;
      work.matching(k, pos, tan, cur);
      ++worst.seams;
      if (pos != 2 || tan != 2 || cur != 2) ++worst.short_matching;
      // A seam well within every target is measured so: the matching finds
      // what it reaches. (A peak of the curvature difference narrower than
      // the 50 points' spacing, next to a corner or a knot, is seen by the
      // matching's search between its samples: measured densely here.)
      const auto well_within = [](const KorCgTestSeamFigures& m) {
        return m.gap <= 0.8 * kPatchworkGap && m.angle <= 0.8 * kPatchworkAngle &&
               m.curvature <= 0.8 * kPatchworkCurvature;
      };
      if ((pos != 2 || tan != 2 || cur != 2) && well_within(after[k])) {
        const KorCgTestSeamFigures dense = work.seam(k, 801);
        EXPECT_FALSE(well_within(dense)) << "seed " << seed << " seam " << k << ": matching (" << pos << ", " << tan
                                         << ", " << cur << ") on gap " << dense.gap << ", angle " << dense.angle
                                         << ", curvature " << dense.curvature << " (801 points)";
      }
      const bool beyond = (pos == 2 && after[k].gap > kPatchworkGap) ||
                          (tan == 2 && after[k].angle > kPatchworkAngle) ||
                          (cur == 2 && after[k].curvature > kPatchworkCurvature);
      EXPECT_FALSE(beyond) << "seed " << seed << " seam " << k << ": matching (" << pos << ", " << tan << ", " << cur
                           << ") on gap " << after[k].gap << ", angle " << after[k].angle << ", curvature "
                           << after[k].curvature;
      if (beyond) ++worst.claims_beyond;
    }
    check(work, after, piece);
  }
  return worst;
}

}  // namespace

// The seams' own measure on a side that curls back on itself, its limbs 2e-3
// apart (as the free end of a seam whose piece a drag turned over can be):
// every point of one side finds its own place on the other side, not the
// nearer limb of the curl.
TEST(KorDMTopoSrfEdgePatchworks, TheSeamMeasureFollowsASideThatCurlsBackOnItself) {
  const KorSbQrtBSpline cubic(3, KorInterval(0.0, 1.0), 2, 1);
  const double x[4] = {0.0, 1.0, 0.9, 0.0}, y[4] = {0.0, 0.0, 2e-3, 2e-3};
  const auto piece = [&](double up) {
    KorArray<Kor3dPoint> points;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(x[i], y[i], up * j / 3.0));
    return std::make_unique<KorCgSplineSurface>(cubic, cubic, points, nullptr, true);
  };
  const auto a = piece(1.0), b = piece(-1.0);
  // Both run along the curl from its start; b's normals face the other way.
  const KorCgTestSeamFigures f =
      KorCgTest_measure_seam(*a, KorCgTestSide{0, 0}, *b, KorCgTestSide{1, 0}, 401, 0.0, true);
  EXPECT_LE(f.gap, 1e-12);
  EXPECT_LE(f.angle, 1e-9);
}

TEST(KorDMTopoSrfEdgePatchworks, Grids) {
  for (int n = 2; n <= 5; ++n) {
    const PatchworkTWorst worst = patchwork_t_run(
        1000u * n, [n](std::uint64_t seed) { return KorCgTest_make_grid_patchwork(seed, n); },
        [](const PatchworkTWork& work, const std::vector<KorCgTestSeamFigures>& after, int) {
          (void)work;
          (void)after;
        });
    patchwork_t_expect_share(worst, 0.93, "grid " + std::to_string(n));
  }
}

// The grids, stars and T-junctions above with every piece's parameters
// turned, about half of the pieces mirrored and each piece over parameter
// ranges of its own: neighbours meet side to side in any way, and along
// some seams their normals face apart. The pass holds them as it holds the
// pieces as generated, and answers false on no more than one patchwork in
// fifty (over 4 x 200 seeds of each class: one star of three). (It once
// left every seam whose normals face apart out of its solve, with both of
// its pieces: passes answered false on up to 43 of 50 patchworks, and up to
// two in five seams of a star stayed where the lift left them.)
TEST(KorDMTopoSrfEdgePatchworks, ReorientedPiecesAreHeldAsTheGeneratedOnes) {
  const auto reoriented = [](KorCgTestPatchwork w, std::uint64_t seed) {
    KorCgTest_turn_pieces(w, seed * 31u + 7u, true, true);
    return w;
  };
  const auto no_check = [](const PatchworkTWork&, const std::vector<KorCgTestSeamFigures>&, int) {};
  const auto held = [&](std::uint64_t first_seed, const auto& make, double floor, const std::string& name) {
    const PatchworkTWorst worst = patchwork_t_run(
        first_seed, [&](std::uint64_t seed) { return reoriented(make(seed), seed); }, no_check);
    EXPECT_LE(50 * worst.refused, worst.instances) << name;
    patchwork_t_expect_share(worst, floor, "reoriented " + name);
  };
  for (int n = 2; n <= 3; ++n)
    held(
        1000u * n + 500u, [n](std::uint64_t seed) { return KorCgTest_make_grid_patchwork(seed, n); }, 0.93,
        "grid " + std::to_string(n));
  // Stars round an inner point (valence 3 to 6), then round a point of the
  // outer boundary (2 and 3).
  for (int valence = 3; valence <= 6; ++valence)
    held(
        2000u + 100u * valence + 50u,
        [valence](std::uint64_t seed) { return KorCgTest_make_star_patchwork(seed, valence, false); },
        valence == 3 ? 0.85 : 0.9, "star " + std::to_string(valence));
  for (int valence = 2; valence <= 3; ++valence)
    held(
        3000u + 100u * valence + 50u,
        [valence](std::uint64_t seed) { return KorCgTest_make_star_patchwork(seed, valence, true); },
        valence == 2 ? 0.95 : 0.85, "boundary star " + std::to_string(valence));
  held(
      4050u, [](std::uint64_t seed) { return KorCgTest_make_t_patchwork(seed); }, 0.9, "T-junction");
}

TEST(KorDMTopoSrfEdgePatchworks, Stars) {
  for (int valence = 3; valence <= 6; ++valence) {
    const PatchworkTWorst worst = patchwork_t_run(
        2000u + 100u * valence,
        [valence](std::uint64_t seed) { return KorCgTest_make_star_patchwork(seed, valence, false); },
        [](const PatchworkTWork& work, const std::vector<KorCgTestSeamFigures>& after, int) {
          (void)work;
          (void)after;
        });
    const double floors[] = {0.85, 0.9, 0.9, 0.9};
    patchwork_t_expect_share(worst, floors[valence - 3], "star " + std::to_string(valence));
  }
  for (int valence = 2; valence <= 3; ++valence) {
    const PatchworkTWorst worst = patchwork_t_run(
        3000u + 100u * valence,
        [valence](std::uint64_t seed) { return KorCgTest_make_star_patchwork(seed, valence, true); },
        [](const PatchworkTWork& work, const std::vector<KorCgTestSeamFigures>& after, int) {
          (void)work;
          (void)after;
        });
    patchwork_t_expect_share(worst, valence == 2 ? 0.95 : 0.85, "boundary star " + std::to_string(valence));
  }
}

// Grids whose first column ends on the symmetry plane x = 0, joined to it
// with the symmetric levels. Whichever piece is lifted (also one on the
// plane, whose side the lift tilts out of it), a pass that answers true
// brings every side the lift moved off the plane back into it with its
// normals in it; no pass leaves a side on the plane worse than the lift did. The seams
// between the pieces, those ending on the plane among them, keep the floor.
TEST(KorDMTopoSrfEdgePatchworks, MirroredGrids) {
  double distance = 0.0, angle = 0.0, lifted_angle = 0.0;
  int sides = 0, sides_on_target = 0;
  const PatchworkTWorst worst = patchwork_t_run(
      5000u, [](std::uint64_t seed) { return KorCgTest_make_mirror_patchwork(seed, 2 + seed % 2, 2 + seed % 3); },
      [&](const PatchworkTWork& work, const std::vector<KorCgTestSeamFigures>& after, int piece) {
        (void)after;
        for (std::size_t k = 0; k < work.w.plane_sides.size(); ++k) {
          double d = 0.0, a = 0.0;
          work.plane_figures(k, d, a);
          const double d0 = work.lifted_plane[k].first, a0 = work.lifted_plane[k].second;
          const bool on_target = d <= kPatchworkGap && a <= kPatchworkAngle;
          // (The sides of the other pieces are the pass's only to keep.)
          if (work.passed && work.w.plane_sides[k].piece == piece) {
            EXPECT_TRUE(on_target) << "piece " << piece << " lifted, side " << k << " on the plane: distance " << d0
                                   << " -> " << d << ", normal out of the plane " << a0 << " -> " << a;
          }
          EXPECT_LE(d, std::max(d0, kPatchworkGap) * 1.05 + 0.1 * kPatchworkGap) << "side " << k;
          EXPECT_LE(a, std::max(a0, kPatchworkAngle) * 1.05 + 0.1 * kPatchworkAngle) << "side " << k;
          ++sides;
          sides_on_target += on_target ? 1 : 0;
          distance = std::max(distance, d);
          angle = std::max(angle, a);
          lifted_angle = std::max(lifted_angle, a0);
        }
      },
      true);
  patchwork_t_expect_share(worst, 0.9, "mirrored grid");
  EXPECT_GE(sides_on_target, 0.95 * sides);
  std::cout << "mirrored grid on the plane: lifted normal angle up to " << lifted_angle << "; after the pass distance "
            << distance << " normal angle " << angle << "; " << sides_on_target << " of " << sides
            << " sides within the targets\n";
}

// Mirrored grids whose corners' solve bent a side on the plane out of it
// next to the side's end at a corner, the peak of its angle lying between
// the points at which the pass measured the side: the pass found the side no
// worse than the lift had left it and answered true with the side half again
// beyond the angle target. Whatever the pass answers, no side on the plane
// comes out worse than the lift left it, and one of the lifted piece is on
// target where the pass answers true.
TEST(KorDMTopoSrfEdgePatchworks, MirroredGridsKeepTheirSidesOnThePlaneBetweenTheMeasuredPoints) {
  for (const std::uint64_t seed : {5042u}) {
    PatchworkTWork work(KorCgTest_make_mirror_patchwork(seed, 2 + seed % 2, 2 + seed % 3));
    SCOPED_TRACE(work.w.text);
    EXPECT_TRUE(work.connect_plane());
    const PatchworkTWork::SeededLift lift = work.seeded_lift(seed);
    const bool done = work.lift_seeded_and_pass(seed);
    EXPECT_EQ(work.folded(), 0) << "seed " << seed;
    for (std::size_t k = 0; k < work.w.plane_sides.size(); ++k) {
      double d = 0.0, a = 0.0;
      work.plane_figures(k, d, a);
      const double d0 = work.lifted_plane[k].first, a0 = work.lifted_plane[k].second;
      EXPECT_LE(d, std::max(d0, kPatchworkGap) * 1.05 + 0.1 * kPatchworkGap) << "seed " << seed << " side " << k;
      EXPECT_LE(a, std::max(a0, kPatchworkAngle) * 1.05 + 0.1 * kPatchworkAngle) << "seed " << seed << " side " << k;
      if (done && work.w.plane_sides[k].piece == lift.piece) {
        EXPECT_LE(d, kPatchworkGap) << "seed " << seed << " side " << k;
        EXPECT_LE(a, kPatchworkAngle) << "seed " << seed << " side " << k;
      }
    }
  }
}

TEST(KorDMTopoSrfEdgePatchworks, TJunctions) {
  const PatchworkTWorst worst = patchwork_t_run(
      4000u, [](std::uint64_t seed) { return KorCgTest_make_t_patchwork(seed); },
      [](const PatchworkTWork& work, const std::vector<KorCgTestSeamFigures>& after, int) {
        (void)work;
        (void)after;
      });
  patchwork_t_expect_share(worst, 0.9, "T-junction");
}

// T-junctions whose pass once left a piece folded between the points of the
// safety net's coarser grid of normals: the pass holds the piece back.
TEST(KorDMTopoSrfEdgePatchworks, TJunctionsFoldNoPiece) {
  for (const std::uint64_t seed : {4050u, 4052u}) {
    PatchworkTWork work(KorCgTest_make_t_patchwork(seed));
    SCOPED_TRACE(work.w.text);
    (void)work.lift_seeded_and_pass(seed);
    EXPECT_EQ(work.folded(), 0) << "seed " << seed;
  }
}

// Stars of three whose pass once fell short: one whose neighbours' solve
// turned the seam between the two moving pieces over (both folded along it,
// the pass answered false), one whose neighbour could not follow the lifted
// piece's curvature, which rises steeply towards the corner, with the spans it
// had. The pass tries a folding solve again with stiffer nets and makes the
// nets along an edge left off its levels finer: every seam on target.
TEST(KorDMTopoSrfEdgePatchworks, StarsOfThreeCloseWhereTheSolveFoldedOrWasTooCoarse) {
  for (const std::uint64_t seed : {2348u, 2309u}) {
    PatchworkTWork work(KorCgTest_make_star_patchwork(seed, 3, false));
    SCOPED_TRACE(work.w.text);
    EXPECT_TRUE(work.lift_seeded_and_pass(seed)) << "seed " << seed;
    EXPECT_EQ(work.folded(), 0) << "seed " << seed;
    work.expect_seams_on_target("seed " + std::to_string(seed));
  }
}

// A T-junction whose neighbours' solve left all three seams a little off
// while the edges' rows left two of them far open (a gap of 5e-3): the pass
// once kept the rows' result, as fewer edges were off, and then had to hold
// the pieces back (answering false). States compare by how far their edges
// are off as a whole: the solve's result is kept and settled.
TEST(KorDMTopoSrfEdgePatchworks, ATJunctionKeepsTheSolveNearerItsTargetsOverFewerEdgesFarOff) {
  const std::uint64_t seed = 4009u;
  PatchworkTWork work(KorCgTest_make_t_patchwork(seed));
  SCOPED_TRACE(work.w.text);
  EXPECT_TRUE(work.lift_seeded_and_pass(seed));
  EXPECT_EQ(work.folded(), 0);
  work.expect_seams_on_target("");
}

// Patchworks where the seam between the lifted piece and a neighbour is
// nearly flat across (its curvature a few hundredths of that of the seams
// around it) while the curvature target is a share of the seam's own: the
// neighbours' solve once met every seam's curvature to about the same
// absolute figure, which left that seam 15 to 30 % off (a 4 x 4 grid), or
// let the safety net hold the pass back (a star of three). The rows of such a
// seam weigh more: every seam within its targets.
TEST(KorDMTopoSrfEdgePatchworks, ASeamNearlyFlatAcrossMeetsItsOwnCurvatureTarget) {
  struct Case {
    std::uint64_t seed;
    bool grid;
  };
  for (const Case c : {Case{104010u, true}, Case{202323u, false}}) {
    PatchworkTWork work(c.grid ? KorCgTest_make_grid_patchwork(c.seed, 4)
                               : KorCgTest_make_star_patchwork(c.seed, 3, false));
    SCOPED_TRACE(work.w.text);
    EXPECT_TRUE(work.lift_seeded_and_pass(c.seed)) << "seed " << c.seed;
    EXPECT_EQ(work.folded(), 0) << "seed " << c.seed;
    work.expect_seams_on_target("seed " + std::to_string(c.seed));
  }
}

// A T-junction whose long side follows two neighbours that meet inside it:
// they join there only to the levels of their shared edge, while the long
// side's net ran through that point within one span (smooth to its degree).
// The neighbours' solve left all three seams off and the safety net held the
// pass back (answering false, every seam as the lift left it). The long side
// takes a breakpoint at the T vertex that keeps one order of continuity less
// than the edges' levels: the pass closes every seam.
TEST(KorDMTopoSrfEdgePatchworks, TheLongSideOfATJunctionFollowsBothNeighbours) {
  const std::uint64_t seed = 4021u;
  PatchworkTWork work(KorCgTest_make_t_patchwork(seed));
  SCOPED_TRACE(work.w.text);
  EXPECT_TRUE(work.lift_seeded_and_pass(seed));
  EXPECT_EQ(work.folded(), 0);
  work.expect_seams_on_target("");
  work.expect_corners_exact();
}

// A 5 x 5 grid whose neighbours' solve folded a piece in a narrow band along
// its side shared with another moving piece, between the points of the safety
// net's grid of normals: the fold stayed, and every try to make the corners
// exact (which measures on a finer grid) was refused for the fold it found,
// so the pass answered false with two seams off. A fold on the finer grid
// sends the solve to its stiffer try as well: every seam and corner on
// target, and no piece folded even on a grid of 48 x 48 steps.
TEST(KorDMTopoSrfEdgePatchworks, ASolveThatFoldsANeighbourBetweenTheSafetyNetsPointsIsTriedStiffer) {
  const std::uint64_t seed = 5014u;
  PatchworkTWork work(KorCgTest_make_grid_patchwork(seed, 5));
  SCOPED_TRACE(work.w.text);
  PatchworkTWork::SeededLift lift = work.seeded_lift(seed);
  const auto fine_normals = [&] {
    std::vector<Kor3dVector> all;
    for (std::size_t k = 0; k < work.objects.size(); ++k) {
      const KorCgSplineSurface& s = work.surface(static_cast<int>(k));
      for (int i = 0; i <= 48; ++i)
        for (int j = 0; j <= 48; ++j) {
          KorCgSurfaceJet jet;
          s.evaluate_jet(KorUVPar(s.uv_min().u() + (s.uv_max().u() - s.uv_min().u()) * i / 48.0,
                                  s.uv_min().v() + (s.uv_max().v() - s.uv_min().v()) * j / 48.0),
                         jet, 1);
          all.push_back(jet.du() * jet.dv());
        }
    }
    return all;
  };
  std::vector<Kor3dVector> lifted;
  const bool done = work.pass_after(lift.piece, [&] {
    KorCgTest_lift_piece(work.surface(lift.piece), lift.random, lift.height);
    lifted = fine_normals();
  });
  EXPECT_TRUE(done);
  const std::vector<Kor3dVector> now = fine_normals();
  int folded = 0;
  for (std::size_t k = 0; k < now.size(); ++k)
    if (!((now[k] % lifted[k]) > 0.0) || now[k].length() < 1e-3 * lifted[k].length()) ++folded;
  EXPECT_EQ(folded, 0);
  work.expect_seams_on_target("");
  work.expect_corners_exact();
}

// A corner of three pieces on the boundary whose pass answered true in
// silence with one seam 6 % off in curvature: a narrow peak of the difference
// next to a breakpoint of the lifted piece, between the safety net's samples.
// The edges are measured more densely before the pass claims them. A 5 x 5
// grid and a mirrored grid whose passes answered true in silence with a seam
// just beyond a target (1.04e-3 rad, 5.3 % curvature) that the pass measured
// within (at 0.14 and 0.96 of its levels: narrow peaks between its samples,
// even the denser ones): every edge's peaks are searched before the pass
// answers. A seam off its targets is reported.
TEST(KorDMTopoSrfEdgePatchworks, ASeamOffItsTargetsIsReported) {
  enum class Kind { BoundaryStar, Grid, Mirrored };
  struct Case {
    std::uint64_t seed;
    Kind kind;
  };
  for (const Case c : {Case{3335u, Kind::BoundaryStar}, Case{205016u, Kind::Grid}, Case{305022u, Kind::Mirrored}}) {
    PatchworkTWork work(c.kind == Kind::BoundaryStar ? KorCgTest_make_star_patchwork(c.seed, 3, true)
                        : c.kind == Kind::Grid
                            ? KorCgTest_make_grid_patchwork(c.seed, 5)
                            : KorCgTest_make_mirror_patchwork(c.seed, 2 + c.seed % 2, 2 + c.seed % 3));
    SCOPED_TRACE(work.w.text);
    if (c.kind == Kind::Mirrored) {
      EXPECT_TRUE(work.connect_plane()) << "seed " << c.seed;
    }
    KorAssertionRecorder recorder;
    const bool done = work.lift_seeded_and_pass(c.seed);
    for (std::size_t k = 0; k < work.w.seams.size(); ++k) {
      const KorCgTestSeamFigures a = work.seam(k);
      const bool off = a.gap > kPatchworkGap || a.angle > kPatchworkAngle || a.curvature > kPatchworkCurvature;
      if (off && done) {
        EXPECT_GT(recorder.count_of("kordmtoposrf", 3416), 0u)
            << "seed " << c.seed << " seam " << k << ": gap " << a.gap << ", angle " << a.angle << ", curvature "
            << a.curvature;
      }
    }
  }
}

// Seams along the lifted piece next to a corner, nearly flat across while the
// seams around them curve: the corners' attempt on the nets as they were met
// every level but was given up for not being well within them, and the
// attempt with shorter spans next to the corners that stayed left the seam 8 to
// 10 % off (a 5 x 5 grid); other corners' solves left a seam just off between
// the safety net's samples, or 6 to 28 % off where two rounds of finer nets
// were not enough (so that the pass refused the corners and answered false on
// the star of three). The attempt nearest the targets stays, edges near their
// levels are measured densely before finer nets are given up, and the nets are
// made finer for as long as that helps: every seam and corner on target.
TEST(KorDMTopoSrfEdgePatchworks, SeamsNextToACornerMeetTheirCurvatureTargets) {
  struct Case {
    std::uint64_t seed;
    int kind;  // 0 a 5 x 5 grid, 1 a star of three around a boundary corner, 2 a star of three
  };
  for (const Case c : {Case{5007u, 0}, Case{3343u, 1}, Case{102302u, 2}, Case{102343u, 2}}) {
    PatchworkTWork work(c.kind == 0   ? KorCgTest_make_grid_patchwork(c.seed, 5)
                        : c.kind == 1 ? KorCgTest_make_star_patchwork(c.seed, 3, true)
                                      : KorCgTest_make_star_patchwork(c.seed, 3, false));
    SCOPED_TRACE(work.w.text);
    EXPECT_TRUE(work.lift_seeded_and_pass(c.seed)) << "seed " << c.seed;
    EXPECT_EQ(work.folded(), 0) << "seed " << c.seed;
    work.expect_seams_on_target("seed " + std::to_string(c.seed));
    work.expect_corners_exact();
  }
}

namespace {

// Every piece round the inner corner of a generated 2 x 2 grid or star of
// 3 to 6 pieces moved together, as a drag of that corner moves them: each
// control point by the drag times a weight that falls smoothly from 1 at the
// corner to 0 at the far sides (by its Greville abscissae, in each piece's
// own parameters), the corner by up to a tenth of a piece's size a step in a
// random direction, `steps` steps with a pass after each. The corner control
// points move alike, so the corner stays shared; the seams open and the
// normals and curvatures across them part (the pieces have their own degrees
// and knots, so their weights differ along a seam). Nothing may fold; the
// steps after which the seams are closed count in `held`, all in `taken`.
void patchwork_t_drag_corner(std::uint64_t seed, int valence, int steps, int& held, int& taken) {
  PatchworkTWork work(valence == 0 ? KorCgTest_make_grid_patchwork(seed, 2)
                                   : KorCgTest_make_star_patchwork(seed, valence, false));
  SCOPED_TRACE(work.w.text);
  const KorCgTestCorner* inner = nullptr;
  for (const KorCgTestCorner& corner : work.w.corners)
    if (corner.members.size() > 2) inner = &corner;
  ASSERT_NE(inner, nullptr);
  std::vector<int> pieces;
  for (const KorCgTestCorner::Member& m : inner->members) pieces.push_back(m.piece);
  const auto corner_point = [&] { return work.surface(pieces.front()).position(inner->members.front().uv); };
  const auto greville = [](const KorSbQrtBSpline& b, std::size_t i) {
    double g = 0.0;
    for (int k = 1; k <= b.degree(); ++k) g += b.knots()[i + k];
    return g / b.degree();
  };
  const auto falloff = [](double t) { return 1.0 - t * t * (3.0 - 2.0 * t); };
  KorCgTestRandom random(seed * 104729u + 7u);
  for (int step = 1; step <= steps; ++step) {
    const std::string label =
        "seed " + std::to_string(seed) + " valence " + std::to_string(valence) + " step " + std::to_string(step);
    Kor3dVector drag(random.uniform(-1.0, 1.0), random.uniform(-1.0, 1.0), random.uniform(-1.0, 1.0));
    (void)drag.normalize();
    drag = drag * (0.1 * work.w.size * random.uniform(0.25, 1.0));
    const Kor3dPoint target = corner_point() + drag;
    KorAssertionRecorder recorder;
    const bool done = work.pass_after(pieces, [&] {
      for (std::size_t m = 0; m < pieces.size(); ++m) {
        KorCgSplineSurface& s = work.surface(pieces[m]);
        const KorUVPar at = inner->members[m].uv, lo = s.uv_min(), hi = s.uv_max();
        for (std::size_t i = 0; i < s.n_control_points_u(); ++i)
          for (std::size_t j = 0; j < s.n_control_points_v(); ++j) {
            const double tu = std::fabs(greville(s.basis_u(), i) - at.u()) / (hi.u() - lo.u());
            const double tv = std::fabs(greville(s.basis_v(), j) - at.v()) / (hi.v() - lo.v());
            (void)s.set_control_point(i, j, s.control_point(i, j) + drag * (falloff(tu) * falloff(tv)));
          }
      }
      work.lifted_normals = work.normals();
    });
    ++taken;
    // Nothing folds, ever (a pass that cannot close the seams answers false
    // and keeps what it may).
    EXPECT_EQ(work.folded(), 0) << label;
    // Closed: the pass answers true, every seam meets the targets (101
    // points), the pieces share the corner's point and their normals there
    // agree within the angle target, and the corner is where the drag put it.
    bool closed = done;
    for (std::size_t k = 0; k < work.w.seams.size(); ++k) {
      const KorCgTestSeamFigures a = work.seam(k, 101);
      closed = closed && a.gap <= kPatchworkGap && a.angle <= kPatchworkAngle && a.curvature <= kPatchworkCurvature;
    }
    const KorCgTestCornerFigures f = KorCgTest_measure_corner(work.surfaces(), *inner);
    closed = closed && f.point <= kPatchworkCornerPoint && f.normal <= kPatchworkAngle &&
             corner_point().distance(target) <= kPatchworkGap;
    if (closed)
      ++held;
    else if (std::getenv("PATCHWORK_VERBOSE"))
      std::cout << "  not closed: " << label << (done ? "" : " (pass false)") << "\n";
  }
}

}  // namespace

// Drags of the inner corner of generated 2 x 2 grids and stars of 3 to 6
// pieces, every piece round it moved with it: the pass closes the seams after
// nearly every step (of 5 drags of 6 steps per class, every step; at other
// seeds 0.8 to 1.0 of the steps). The edges' rows,
// imposed one edge at a time, pulled the pieces apart next to the corner by
// hundreds of tolerances and folded one, and the closing solve started from
// there: 0.23 to 0.63 of the steps were closed.
TEST(KorDMTopoSrfEdgePatchworks, DraggedInnerCornersAreFollowedByEveryPiece) {
  const int instances = patchwork_t_replay() ? 1 : std::max(1, patchwork_t_instances() / 10);
  for (int valence : {0, 3, 4, 5, 6}) {
    int held = 0, taken = 0;
    for (int n = 0; n < instances; ++n) {
      const std::uint64_t seed = patchwork_t_replay() ? std::strtoull(patchwork_t_replay(), nullptr, 10)
                                                      : 7100u + 100u * static_cast<unsigned>(valence) +
                                                            patchwork_t_seed_offset() + static_cast<std::uint64_t>(n);
      patchwork_t_drag_corner(seed, valence, 6, held, taken);
    }
    const std::string name = valence ? "star " + std::to_string(valence) : std::string("2 x 2 grid");
    EXPECT_GE(held, 0.7 * taken) << name << ": " << held << " of " << taken << " steps closed";
    std::cout << name << ": " << held << " of " << taken << " steps closed\n";
  }
}

// The inner piece of generated 3 x 3 grids lifted, as a drag
// lifts it again and again: it leads every seam it meets, and the
// neighbours around it close every seam and corner. The lifted piece keeps
// the shape the change gave it bit for bit (the edges' rows imposed on it
// by its own adjuster moved its control points), and a pass after a history
// of lifts gives, bit for bit, what a fresh topology of the same geometry
// gives (the pass keeps no state of its own from one call to the next).
TEST(KorDMTopoSrfEdgePatchworks, ALiftedInnerPieceKeepsItsShapeAndThePassDependsOnTheGeometryAlone) {
  const auto same = [](const KorCgSplineSurface& a, const KorCgSplineSurface& b) {
    if (!a.basis_u().equals(b.basis_u()) || !a.basis_v().equals(b.basis_v()) ||
        a.n_control_points_u() != b.n_control_points_u() || a.n_control_points_v() != b.n_control_points_v())
      return false;
    for (std::size_t i = 0; i < a.n_control_points_u(); ++i)
      for (std::size_t j = 0; j < a.n_control_points_v(); ++j) {
        const Kor3dPoint p = a.control_point(i, j), q = b.control_point(i, j);
        if (p.x() != q.x() || p.y() != q.y() || p.z() != q.z()) return false;
      }
    return true;
  };
  const int n = 3;
  // (One patchwork in a sanitizer build.)
  const std::uint64_t last = kPatchworkDefaultInstances < 50 ? 6101u : 6102u;
  for (std::uint64_t seed = 6101u; seed <= last; ++seed) {
    PatchworkTWork work(KorCgTest_make_grid_patchwork(seed, n));
    SCOPED_TRACE(work.w.text);
    const int inner = n + 1;
    PatchworkTWork::SeededLift lift = work.seeded_lift(seed);
    // A history: lifted and passed twice, up and back down.
    for (const double height : {lift.height, -lift.height}) {
      std::unique_ptr<KorCgSplineSurface> changed;
      EXPECT_TRUE(work.pass_after(inner,
                                  [&] {
                                    KorCgTest_lift_piece(work.surface(inner), lift.random, height);
                                    changed = std::make_unique<KorCgSplineSurface>(work.surface(inner));
                                  }))
          << "seed " << seed;
      EXPECT_TRUE(same(work.surface(inner), *changed)) << "seed " << seed << ": the lifted piece moved";
    }
    work.expect_seams_on_target("");
    work.expect_corners_exact();
    // The same patchwork connected likewise, given the present geometry
    // without the passes, and the same lift on both.
    PatchworkTWork fresh(KorCgTest_make_grid_patchwork(seed, n));
    for (std::size_t k = 0; k < work.objects.size(); ++k)
      fresh.surface(static_cast<int>(k)) = work.surface(static_cast<int>(k));
    KorCgTestRandom again = lift.random;
    EXPECT_TRUE(work.pass_after(inner, [&] { KorCgTest_lift_piece(work.surface(inner), lift.random, lift.height); }));
    EXPECT_TRUE(fresh.pass_after(inner, [&] { KorCgTest_lift_piece(fresh.surface(inner), again, lift.height); }));
    for (std::size_t k = 0; k < work.objects.size(); ++k)
      EXPECT_TRUE(same(work.surface(static_cast<int>(k)), fresh.surface(static_cast<int>(k))))
          << "seed " << seed << ": piece " << k << " differs from the pass without the history";
  }
}

// A pass that refines neighbours (bicubic Bezier pieces get knots for their
// curvature rows) under an undo cache: undo gives every piece its net back bit
// for bit, redo the refined nets.
TEST(KorDMTopoSrfEdgePatchworks, UndoAndRedoRestoreRefinedNeighboursExactly) {
  KorCgTestPatchworkOptions options;
  options.poles = 4;
  KorCgTestPatchwork w = KorCgTest_make_grid_patchwork(61, 2, options);
  KorCMCache cache;
  ASSERT_TRUE(cache.open_step(1));
  auto* topo = new KorDMTopo(14, &cache);
  topo->set_parameter(basics_quadric_settings());
  std::vector<KorDMObject*> pieces;
  for (KorCgSplineSurface* s : w.pieces) {
    KorCgEntity* e = s;
    pieces.push_back(new KorDMObject(e, &cache));
    topo->add_object(pieces.back(), false);
  }
  topo->connect_all(2, 2, 2, 1, nullptr);
  ASSERT_TRUE(cache.close_step());
  const auto nets = [&] {
    std::vector<KorArray<Kor3dPoint>> all;
    for (KorDMObject* o : pieces) {
      all.emplace_back();
      dynamic_cast<KorCgSplineSurface*>(o->get_working_entity())->get_control_points(all.back());
    }
    return all;
  };
  const std::vector<KorArray<Kor3dPoint>> before = nets();
  ASSERT_TRUE(cache.open_step(2));
  {
    KorArray<KorDMObject*> objects;
    objects.append(pieces[0]);
    KorDMTopoAdjustInfo info;
    KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
    prepare_adjust_aux(false, true, false, true, objects, *topo, info, faces, pieces[0], nullptr);
    ASSERT_TRUE(pieces[0]->prepare_for_geometry_modification());
    KorCgTestRandom random(61);
    KorCgTest_lift_piece(*dynamic_cast<KorCgSplineSurface*>(pieces[0]->get_working_entity()), random, 0.08);
    ASSERT_TRUE(adjust_aux(*topo, info, faces));
    for (auto& entry : faces) delete entry.second;
  }
  ASSERT_TRUE(cache.close_step());
  const std::vector<KorArray<Kor3dPoint>> after = nets();
  // The neighbours took knots.
  EXPECT_GT(after[3].size(), before[3].size());
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(nets(), before);
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_EQ(nets(), after);
  ASSERT_TRUE(cache.open_step(3));
  for (KorDMObject* o : pieces) {
    topo->remove_object(o, false);
    o->delete_object(false);
  }
  topo->delete_object(false);
  cache.close_step();
}

namespace {

// The targets of two trimmed faces along a curve of their parameter planes:
// the follower's side of the shared curve within this gap and angle of the
// leader's, and the leader inside its part within this distance of the shape
// the change gave it.
constexpr double kTrimmedGap = 1e-3;
constexpr double kTrimmedAngle = 1e-2;
constexpr double kTrimmedLeaderMove = 1e-3;

// A generated trimmed pair in a topology, the faces connected by
// connect_all(2, 2, 2, 1).
struct TrimmedPairWork : PatchworkTTopology {
  explicit TrimmedPairWork(KorCgTestTrimmedPair generated)
      : PatchworkTTopology(generated.faces), w(std::move(generated)) {}
  KorCgSplineSurface& surface(int k) const {
    return *dynamic_cast<KorCgSplineSurface*>(KorBrFace::cast(objects[k]->get_working_entity())->geometry());
  }
  KorCgTestSeamFigures seam() const { return KorCgTest_measure_trimmed_seam(surface(0), surface(1), w); }
  // Points of face k's surface on a grid over its part of the plane.
  std::vector<Kor3dPoint> inside_points(int k) const {
    std::vector<Kor3dPoint> all;
    for (int i = 0; i <= 40; ++i)
      for (int j = 0; j <= 20; ++j) {
        const double x = 2.0 * i / 40.0, y = j / 20.0;
        if (w.inside(k, x, y)) all.push_back(surface(k).position(w.uv_of(k, x, y)));
      }
    return all;
  }
  // The normals Su x Sv of face k on the same grid.
  std::vector<Kor3dVector> inside_normals(int k) const {
    std::vector<Kor3dVector> all;
    for (int i = 0; i <= 40; ++i)
      for (int j = 0; j <= 20; ++j) {
        const double x = 2.0 * i / 40.0, y = j / 20.0;
        if (!w.inside(k, x, y)) continue;
        KorCgSurfaceJet jet;
        surface(k).evaluate_jet(w.uv_of(k, x, y), jet, 1);
        all.push_back(jet.du() * jet.dv());
      }
    return all;
  }
  // Whether the topology holds a record joining the two faces.
  bool joined() const {
    for (KorScMeshEdgeIterator it(topo->surface_topo()); !it.done(); it.next()) {
      auto* attribute = dynamic_cast<KorDMSrfContAttrib*>(it.current_item()->attribute());
      if (!attribute) continue;
      const KorDMSrfCont& r = attribute->srf_cont();
      if ((r.object1 == objects[0] && r.object2 == objects[1]) || (r.object1 == objects[1] && r.object2 == objects[0]))
        return true;
    }
    return false;
  }
  // Prepares the pass for face k, lifts its surface and runs the pass.
  bool lift_and_pass(int k, KorCgTestRandom& random, double height) {
    return pass_after(k, [&] {
      KorCgTest_lift_piece(surface(k), random, height);
      lifted = seam();
      lifted_leader = inside_points(k);
      lifted_follower_normals = inside_normals(1 - k);
      follower_poles = surface(1 - k).n_control_points();
    });
  }
  KorCgTestTrimmedPair w;
  KorCgTestSeamFigures lifted;                       // the shared curve after the lift, before the pass
  std::vector<Kor3dPoint> lifted_leader;             // the leader inside its part, likewise
  std::vector<Kor3dVector> lifted_follower_normals;  // the follower's normals inside its part, likewise
  std::size_t follower_poles = 0;                    // the follower's control points, likewise
};

}  // namespace

// Two trimmed faces along a random curve of their parameter planes, each on
// its own surface with its own bases and extents; one is lifted by up to a
// tenth of the size. The follower's side of the curve follows the leader's
// (gap and normals), the leader keeps the shape of the change inside its part,
// and a pass that cannot make the follower follow answers false (a failure is
// never reported as success).
TEST(KorDMTopoSrfEdgePatchworks, TrimmedFaces) {
  const int instances = patchwork_t_replay() ? 1 : patchwork_t_instances();
  double worst_gap = 0.0, worst_angle = 0.0, worst_leader = 0.0, worst_lifted_gap = 0.0, worst_lifted_angle = 0.0;
  int followed = 0, refused = 0, refused_but_followed = 0, refined = 0;
  for (int n = 0; n < instances; ++n) {
    const std::uint64_t seed =
        patchwork_t_replay() ? std::strtoull(patchwork_t_replay(), nullptr, 10) : 6000u + patchwork_t_seed_offset() + n;
    TrimmedPairWork work(KorCgTest_make_trimmed_pair(seed));
    SCOPED_TRACE(work.w.text);
    // The generator cuts both faces exactly from one field.
    const KorCgTestSeamFigures fresh = work.seam();
    EXPECT_LE(fresh.gap, 1e-9);
    EXPECT_LE(fresh.angle, 1e-8);
    EXPECT_TRUE(work.joined());
    KorCgTestRandom random(seed * 7919 + 1);
    const int leader = random.integer(0, 1);
    const double height = random.uniform(0.02, 0.1) * work.w.size;
    KorAssertionRecorder recorder;
    const bool done = work.lift_and_pass(leader, random, height);
    // A refused fit is reported and the pass answers false.
    if (recorder.contains("kordmtopo_utils", 2288)) {
      EXPECT_FALSE(done) << "seed " << seed;
    }
    const KorCgTestSeamFigures after = work.seam();
    const std::vector<Kor3dPoint> leader_now = work.inside_points(leader);
    double moved = 0.0;
    for (std::size_t i = 0; i < leader_now.size(); ++i)
      moved = std::max(moved, leader_now[i].distance(work.lifted_leader[i]));
    const bool follows = after.gap <= kTrimmedGap && after.angle <= kTrimmedAngle;
    EXPECT_TRUE(follows) << "seed " << seed << " leader " << leader << ": gap " << work.lifted.gap << " -> "
                         << after.gap << ", angle " << work.lifted.angle << " -> " << after.angle;
    // A pass that answers true has made the follower follow.
    if (done) {
      EXPECT_TRUE(follows) << "seed " << seed << ": the pass answered true";
    }
    EXPECT_LE(moved, kTrimmedLeaderMove) << "seed " << seed << " leader " << leader;
    // The follower neither folds nor collapses.
    const std::vector<Kor3dVector> normals = work.inside_normals(1 - leader);
    int folded = 0;
    for (std::size_t i = 0; i < normals.size(); ++i)
      if (!((normals[i] % work.lifted_follower_normals[i]) > 0.0) ||
          normals[i].length() < 1e-3 * work.lifted_follower_normals[i].length())
        ++folded;
    EXPECT_EQ(folded, 0) << "seed " << seed;
    refined += work.surface(1 - leader).n_control_points() > work.follower_poles ? 1 : 0;
    followed += follows ? 1 : 0;
    refused += done ? 0 : 1;
    refused_but_followed += !done && follows ? 1 : 0;
    worst_gap = std::max(worst_gap, after.gap);
    worst_angle = std::max(worst_angle, after.angle);
    worst_leader = std::max(worst_leader, moved);
    worst_lifted_gap = std::max(worst_lifted_gap, work.lifted.gap);
    worst_lifted_angle = std::max(worst_lifted_angle, work.lifted.angle);
  }
  std::cout << "trimmed pairs: lifted gap " << worst_lifted_gap << " angle " << worst_lifted_angle
            << "; after the pass gap " << worst_gap << " angle " << worst_angle << "; leader moved " << worst_leader
            << "; followed " << followed << " of " << instances << "; passes answering false " << refused << " ("
            << refused_but_followed << " of them followed); followers refined " << refined << "\n";
}

// Two passes of one prepared change, as a drag runs them at its steps: each
// pass starts the follower from its copy taken at the preparation, while the
// first may have refined the follower's reference to a finer net. The second
// pass took the displacement on the refined net and added it pole by pole to
// the coarse one: it answered true with the shared curve open by up to a
// third of the size. A follower whose first pass refined it follows at the
// second (or the pass answers false with a report).
TEST(KorDMTopoSrfEdgePatchworks, TrimmedFacesFollowAgainAfterARefiningPass) {
  int refined = 0;
  double worst_gap = 0.0, worst_angle = 0.0;
  for (std::uint64_t seed = 6000; seed < 6060 && refined < 4; ++seed) {
    TrimmedPairWork work(KorCgTest_make_trimmed_pair(seed));
    SCOPED_TRACE(work.w.text);
    KorCgTestRandom random(seed * 7919 + 1);
    const int leader = random.integer(0, 1);
    const double height = random.uniform(0.02, 0.1) * work.w.size;
    KorArray<KorDMObject*> moved;
    moved.append(work.objects[static_cast<std::size_t>(leader)]);
    KorDMTopoAdjustInfo info;
    KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
    prepare_adjust_aux(false, true, false, false, moved, *work.topo, info, faces,
                       work.objects[static_cast<std::size_t>(leader)], nullptr);
    const std::size_t poles = work.surface(1 - leader).n_control_points();
    KorAssertionRecorder recorder;
    KorCgTest_lift_piece(work.surface(leader), random, height);
    const bool first = adjust_aux(*work.topo, info, faces);
    const bool first_refined = work.surface(1 - leader).n_control_points() > poles;
    if (first && first_refined) {
      ++refined;
      KorCgTest_lift_piece(work.surface(leader), random, 0.5 * height);
      const bool second = adjust_aux(*work.topo, info, faces);
      const KorCgTestSeamFigures after = work.seam();
      const bool follows = after.gap <= kTrimmedGap && after.angle <= kTrimmedAngle;
      if (second) {
        EXPECT_TRUE(follows) << "seed " << seed << ": the second pass answered true with gap " << after.gap
                             << ", angle " << after.angle;
      } else {
        EXPECT_TRUE(recorder.contains("kordmtopo_utils", 2288)) << "seed " << seed;
      }
      if (second) {
        worst_gap = std::max(worst_gap, after.gap);
        worst_angle = std::max(worst_angle, after.angle);
      }
    }
    for (auto& entry : faces) delete entry.second;
  }
  EXPECT_GT(refined, 0);
  std::cout << "trimmed pairs passed twice after a refining pass: " << refined << ", worst gap " << worst_gap
            << " angle " << worst_angle << "\n";
}
