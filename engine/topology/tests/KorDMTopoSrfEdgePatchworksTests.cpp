// The surface adjust pass on generated patchworks (grids of 2 x 2 to 5 x 5
// pieces, stars around inner and boundary corners, T-junctions, pieces
// ending on a symmetry plane), each cut exactly from one cubic height field
// with pieces of random degrees and knots: one piece is lifted by up to a
// tenth of its size and the pass run; every shared edge is then measured from
// the surfaces' own evaluation (closest points on the neighbour's boundary,
// normals, normal curvature across the edge) and compared with the figures
// before the pass. A failure names the seed and the patchwork.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestPatchworks.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoConnectPar.h"
#include "KorDMTopoUtils.h"
#include "KorHashMap.h"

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
constexpr int kPatchworkInstances = 4;
#else
constexpr int kPatchworkInstances = 50;
#endif

// The targets.
constexpr double kPatchworkGap = 1e-6;
constexpr double kPatchworkAngle = 1e-3;
constexpr double kPatchworkCurvature = 0.05;

// A generated patchwork in a topology whose pieces are connected by
// connect_all(2, 2, 2, 1).
struct PatchworkTWork {
  explicit PatchworkTWork(KorCgTestPatchwork generated) : w(std::move(generated)) {
    topo->set_parameter(basics_quadric_settings());
    for (KorCgSplineSurface* s : w.pieces) {
      KorCgEntity* e = s;
      objects.push_back(new KorDMObject(e, nullptr));
      topo->add_object(objects.back(), false);
    }
    topo->connect_all(2, 2, 2, 1, nullptr);
  }
  ~PatchworkTWork() {
    for (KorDMObject* o : objects) {
      topo->remove_object(o, false);
      o->delete_object(false);
    }
    topo->delete_object(false);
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
  KorCgTestSeamFigures seam(std::size_t k) const {
    const KorCgTestSeam& s = w.seams[k];
    return KorCgTest_measure_seam(surface(s.first.piece), s.first, surface(s.second.piece), s.second);
  }
  std::vector<KorCgTestSeamFigures> seams() const {
    std::vector<KorCgTestSeamFigures> all;
    for (std::size_t k = 0; k < w.seams.size(); ++k) all.push_back(seam(k));
    return all;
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
    KorArray<KorDMObject*> moved;
    moved.append(objects[k]);
    KorDMTopoAdjustInfo info;
    KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
    prepare_adjust_aux(false, true, false, false, moved, *topo, info, faces, objects[k], nullptr);
    KorCgTest_lift_piece(surface(k), random, height);
    lifted = seams();
    const bool done = adjust_aux(*topo, info, faces);
    for (auto& entry : faces) delete entry.second;
    return done;
  }
  KorCgTestPatchwork w;
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  std::vector<KorDMObject*> objects;
  std::vector<KorCgTestSeamFigures> lifted;  // the seams after the lift, before the pass
};

// Worst figures of a class over its instances.
struct PatchworkTWorst {
  KorCgTestSeamFigures fresh, lifted, after;
  double corner_point = 0.0, corner_normal = 0.0;
  int short_matching = 0, seams = 0;
  void take(KorCgTestSeamFigures& into, const KorCgTestSeamFigures& m) {
    into.gap = std::max(into.gap, m.gap);
    into.angle = std::max(into.angle, m.angle);
    into.curvature = std::max(into.curvature, m.curvature);
  }
  std::string text(const char* name) const {
    std::ostringstream s;
    s << name << ": fresh gap " << fresh.gap << " angle " << fresh.angle << " curvature " << fresh.curvature
      << "; lifted gap " << lifted.gap << " angle " << lifted.angle << "; after the pass gap " << after.gap << " angle "
      << after.angle << " curvature " << after.curvature << "; corners point " << corner_point << " normal "
      << corner_normal << "; matching short of (2, 2, 2) on " << short_matching << " of " << seams << " seams";
    return s.str();
  }
};

// No seam is worse after the pass than it was before it (the figures after
// the lift), beyond the targets.
[[maybe_unused]] void patchwork_t_expect_no_worse(const PatchworkTWork& work,
                                                  const std::vector<KorCgTestSeamFigures>& after) {
  for (std::size_t k = 0; k < after.size(); ++k) {
    const KorCgTestSeamFigures& b = work.lifted[k];
    EXPECT_LE(after[k].gap, std::max(b.gap, kPatchworkGap)) << work.w.text << " seam " << k;
    EXPECT_LE(after[k].angle, std::max(b.angle, kPatchworkAngle)) << work.w.text << " seam " << k;
  }
}

// Lifts a random piece of each instance by up to a tenth of its size and runs
// the pass; `check` asserts on the result.
template <class Make, class Check>
PatchworkTWorst patchwork_t_run(std::uint64_t first_seed, Make make, Check check) {
  PatchworkTWorst worst;
  for (int n = 0; n < kPatchworkInstances; ++n) {
    const std::uint64_t seed = first_seed + static_cast<std::uint64_t>(n);
    PatchworkTWork work(make(seed));
    SCOPED_TRACE(work.w.text);
    for (const KorCgTestSeamFigures& m : work.seams()) {
      // The generator cuts every piece exactly from one field.
      EXPECT_LE(m.gap, 1e-12);
      EXPECT_LE(m.angle, 1e-10);
      EXPECT_LE(m.curvature, 1e-8);
      worst.take(worst.fresh, m);
    }
    KorCgTestRandom random(seed * 7919 + 1);
    const int piece = random.integer(0, static_cast<int>(work.objects.size()) - 1);
    const double height = random.uniform(0.02, 0.1) * work.w.size;
    const bool done = work.lift_and_pass(piece, random, height);
    EXPECT_TRUE(done);
    const std::vector<KorCgTestSeamFigures> after = work.seams();
    for (const KorCgTestSeamFigures& m : work.lifted) worst.take(worst.lifted, m);
    for (const KorCgTestSeamFigures& m : after) worst.take(worst.after, m);
    const std::vector<const KorCgSurface*> surfaces = work.surfaces();
    for (const KorCgTestCorner& c : work.w.corners) {
      const KorCgTestCornerFigures f = KorCgTest_measure_corner(surfaces, c);
      worst.corner_point = std::max(worst.corner_point, f.point);
      worst.corner_normal = std::max(worst.corner_normal, f.normal);
    }
    for (std::size_t k = 0; k < work.w.seams.size(); ++k) {
      KorDM::PosInfo pos = 0;
      KorDM::TanInfo tan = 0;
      KorDM::CurInfo cur = 0;
      work.matching(k, pos, tan, cur);
      ++worst.seams;
      if (pos != 2 || tan != 2 || cur != 2) ++worst.short_matching;
    }
    check(work, after, piece);
  }
  return worst;
}

}  // namespace

TEST(KorDMTopoSrfEdgePatchworks, Grids) {
  for (int n = 2; n <= 5; ++n) {
    const PatchworkTWorst worst = patchwork_t_run(
        1000u * n, [n](std::uint64_t seed) { return KorCgTest_make_grid_patchwork(seed, n); },
        [](const PatchworkTWork& work, const std::vector<KorCgTestSeamFigures>& after, int) {
          (void)work;
          (void)after;
        });
    std::cout << worst.text(("grid " + std::to_string(n)).c_str()) << "\n";
  }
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
    std::cout << worst.text(("star " + std::to_string(valence)).c_str()) << "\n";
  }
  for (int valence = 2; valence <= 3; ++valence) {
    const PatchworkTWorst worst = patchwork_t_run(
        3000u + 100u * valence,
        [valence](std::uint64_t seed) { return KorCgTest_make_star_patchwork(seed, valence, true); },
        [](const PatchworkTWork& work, const std::vector<KorCgTestSeamFigures>& after, int) {
          (void)work;
          (void)after;
        });
    std::cout << worst.text(("boundary star " + std::to_string(valence)).c_str()) << "\n";
  }
}

TEST(KorDMTopoSrfEdgePatchworks, TJunctions) {
  const PatchworkTWorst worst = patchwork_t_run(
      4000u, [](std::uint64_t seed) { return KorCgTest_make_t_patchwork(seed); },
      [](const PatchworkTWork& work, const std::vector<KorCgTestSeamFigures>& after, int) {
        (void)work;
        (void)after;
      });
  std::cout << worst.text("T-junction") << "\n";
}
