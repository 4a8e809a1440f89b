// Tubes measured by the test: radius 5 along a line is a cylinder of radius
// 5, along a circle of radius 20 a torus; the centre offset puts the guide on
// the tube; an arc closed by its chord; blend, support trimming with its
// reference deviation, additional curves in the auxiliary containers, the
// local plane; the error numbers from real input; radii that put the tube
// beyond the model space.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KelCgDist.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBtMovingFrame.h"
#include "KorBtTubing.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"

namespace {
// Checks tubes built along simple guides by sampling the result surface and comparing the points
// with distances known in closed form, so the operator's own reported deviations are not the only
// evidence. A guide curve goes into a container, moving frames are computed from it, and both are
// given to the operator before it runs. Tube holds this chain together: run() sets the parameters,
// performs the operation and collects the objects, and shell() and points() then read what was
// collected. Failing input is checked through the error number and an empty result container.
constexpr double kTwoPi = 6.28318530717958647692;

std::unique_ptr<KorBtContainer> TubeHolding(KorCgEntity* e) {
  auto c = std::make_unique<KorBtContainer>();
  c->add_member(e);
  return c;
}

// The spine range 0 to 1 matches the range Tube passes to set_guide, so frames and guide cover the
// same stretch. EXPECT is used because ASSERT needs a function returning void; after a failure the
// container is still returned.
std::unique_ptr<KorBtContainer> FramesOf(KorBtContainer* guide) {
  KorBtMovingFrame frames;
  frames.set_spine(guide, 0.0, 1.0, 0);
  frames.set_parameter(1, false, false);
  auto out = std::make_unique<KorBtContainer>();
  EXPECT_TRUE(frames.perform_operation().ok());
  frames.get_result_objects(out.get());
  return out;
}

// Member order matters: frames is initialised from guide, so guide must be declared first. Both
// are declared before op, which is given their raw pointers, and are therefore destroyed after it.
struct Tube {
  std::unique_ptr<KorBtContainer> guide, frames;
  KorBtTubing op;
  KorBtContainer result;
  explicit Tube(KorCgEntity* guideCurve) : guide(TubeHolding(guideCurve)), frames(FramesOf(guide.get())) {
    op.set_surface_journal_type(3);
    op.set_guide(guide.get(), 0.0, 1.0);
    op.set_moving_frame(frames.get());
  }
  // Results are fetched even after a failure, which lets tests check that a failed run yields
  // nothing. The result container is not cleared here, so a test that counts members over several
  // runs has to clear it in between.
  KorResult run(double radius, double s = 0.0, double e = kTwoPi, double offset = 0.0, bool close = false) {
    // Blending is off here, and so are the four flags after the offset; the test of additional
    // curves turns them on and calls set_parameter itself.
    op.set_parameter(radius, close, s, e, false, 0.0, offset, false, false, false, false, true);
    KorResult r = op.perform_operation();
    op.get_result_objects(&result);
    return r;
  }
  // Null when nothing was produced or the first member is not a shell. points() dereferences it
  // unchecked, so call that only after a successful run.
  const KorBrShell* shell() const {
    return result.size() > 0 ? dynamic_cast<const KorBrShell*>(result.member(0)) : nullptr;
  }
  // Samples a 25 x 25 grid, 625 points, with both ends of the uv box included. The range is
  // multiplied by i before dividing, which keeps the arithmetic in double: for u from 0 to 2, i =
  // 6 gives 0.5, whereas an integer i / 24 would be 0 up to the last step.
  std::vector<Kor3dPoint> points(int face = 0) const {
    std::vector<Kor3dPoint> out;
    const KorCgSurface* s = shell()->face(face)->geometry();
    for (int i = 0; i <= 24; ++i)
      for (int j = 0; j <= 24; ++j) {
        Kor3dPoint p;
        s->evaluate(KorUVPar(s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / 24,
                             s->uv_min().v() + (s->uv_max().v() - s->uv_min().v()) * j / 24),
                    &p);
        out.push_back(p);
      }
    return out;
  }
};

TEST(KorBtTubing, RadiusFiveAlongALineIsACylinder) {
  Tube tube(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 30)));
  ASSERT_TRUE(tube.run(5.0).ok());
  ASSERT_NE(tube.shell(), nullptr);
  for (const Kor3dPoint& p : tube.points()) EXPECT_NEAR(std::hypot(p.x(), p.y()), 5.0, 1e-3);
  KorArray<Kor3dPoint> at;
  KorArray<double> values;
  const double circular = tube.op.get_deviation_circular(at, values);
  EXPECT_GE(circular, 0.0);
  EXPECT_LE(circular, 1e-3);
  // No support was set, so there is no reference deviation and -1 is returned.
  EXPECT_EQ(tube.op.get_deviation_reference(at, values), -1.0);
  std::unique_ptr<KorCgPlane> plane(tube.op.get_local_plane());
  ASSERT_NE(plane, nullptr);
  EXPECT_NEAR(plane->basepoint().distance(Kor3dPoint(0, 0, 0)), 0.0, 1e-9);
  // The cross product of the axes must run along the guide; fabs accepts either sense.
  EXPECT_NEAR(std::fabs((plane->u_axis() * plane->v_axis()).normalized().z()), 1.0, 1e-9);
}

TEST(KorBtTubing, AlongACircleIsATorus) {
  Tube tube(new KorCgEllipse(0.0, kTwoPi, Kor3dPoint(0, 0, 0), Kor3dVector(20, 0, 0), Kor3dVector(0, 20, 0)));
  ASSERT_TRUE(tube.run(5.0).ok());
  // The inner hypot minus 20 is the radial distance from the guide circle, and the outer one joins
  // it with z. The point (20, 0, 5) gives hypot(0, 5) - 5 = 0.
  double worst = 0.0;
  for (const Kor3dPoint& p : tube.points())
    worst = std::max(worst, std::fabs(std::hypot(std::hypot(p.x(), p.y()) - 20.0, p.z()) - 5.0));
  EXPECT_LT(worst, 1e-3);
}

TEST(KorBtTubing, CentreOffsetPutsTheGuideOnTheTube) {
  Tube tube(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 30)));
  // An offset as large as the radius, 5, moves the tube's axis until the wall passes through the
  // guide.
  ASSERT_TRUE(tube.run(5.0, 0.0, kTwoPi, -5.0).ok());
  const KorCgSurface* s = tube.shell()->face(0)->geometry();
  for (double z : {0.0, 7.5, 30.0}) {
    KorUVPar uv;
    double d = 0.0;
    ASSERT_TRUE(KelCgSrfDistPt(s, Kor3dPoint(0, 0, z), 1e-12, uv, d).ok());
    EXPECT_LT(d, 1e-6) << z;
  }
}

TEST(KorBtTubing, ArcClosedByItsChord) {
  Tube tube(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 10)));
  ASSERT_TRUE(tube.run(2.0, 0.0, kTwoPi / 4, 0.0, true).ok());
  ASSERT_EQ(tube.shell()->n_faces(), 2u);
  for (const Kor3dPoint& p : tube.points(0)) EXPECT_NEAR(std::hypot(p.x(), p.y()), 2.0, 1e-3);
  // The chord face lies in the plane through the arc's two ends along the guide.
  std::unique_ptr<KorCgPlane> plane(tube.op.get_local_plane());
  const Kor3dVector x = plane->u_axis(), y = plane->v_axis();
  const Kor3dVector n = (x + y).normalized();  // normal of the chord from 2x to 2y, in the section plane
  // Here % is the dot product. The arc's ends 2x and 2y both give 2 * sqrt(0.5), about 1.4142, and
  // moving along the guide does not change it. The face is flat, hence the tighter tolerance than
  // for the arc.
  for (const Kor3dPoint& p : tube.points(1)) EXPECT_NEAR(p.vector() % n, 2.0 * std::sqrt(0.5), 1e-9);
}

TEST(KorBtTubing, BlendSupportsAdditionalCurvesAndAuxiliaryContainers) {
  Tube tube(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 30)));
  auto support = TubeHolding(
      new KorBrFace(new KorCgPlane(Kor3dPoint(-50, -50, 12), Kor3dVector(100, 0, 0), Kor3dVector(0, 100, 0)), true));
  KorArray<KorBtContainer*> supports;
  supports.append(support.get());
  tube.op.set_reference(supports);
  KorBtContainer aux[4];
  KorArray<KorBtContainer*> auxiliary;
  for (KorBtContainer& c : aux) auxiliary.append(&c);
  tube.op.set_auxiliary_containers(auxiliary);
  tube.op.set_parameter(3.0, false, 0.0, kTwoPi, true, 4.0, 0.0, true, true, true, true, true);
  ASSERT_TRUE(tube.op.perform_operation().ok());
  tube.op.get_result_objects(&tube.result);
  EXPECT_EQ(tube.result.size(), 5u);  // the tube and four curves
  for (const KorBtContainer& c : aux) EXPECT_EQ(c.size(), 1u);
  // rAtStart begins at 1 so that the check below fails if no sample lies at z = 0.
  double zmax = -1.0, rmax = 0.0, rAtStart = 1.0;
  for (const Kor3dPoint& p : tube.points()) {
    zmax = std::max(zmax, p.z());
    rmax = std::max(rmax, std::hypot(p.x(), p.y()));
    if (p.z() < 1e-9) rAtStart = std::min(rAtStart, std::hypot(p.x(), p.y()));
  }
  EXPECT_NEAR(zmax, 12.0, 1e-6);  // trimmed where the guide enters the support
  EXPECT_NEAR(rmax, 3.0, 1e-3);
  EXPECT_LT(rAtStart, 1e-9);  // the blend starts from radius 0
  KorArray<Kor3dPoint> at;
  KorArray<double> values;
  EXPECT_LT(tube.op.get_deviation_reference(at, values), 1e-6);
  EXPECT_EQ(values.size(), 1u);
}

TEST(KorBtTubing, ErrorNumbersFromRealInput) {
  Tube tube(new KorCgEllipse(0.0, kTwoPi, Kor3dPoint(0, 0, 0), Kor3dVector(20, 0, 0), Kor3dVector(0, 20, 0)));
  auto line = TubeHolding(new KorCgLine(Kor3dPoint(100, 0, 0), Kor3dVector(0, 0, 10)));
  auto other = FramesOf(line.get());
  struct Case {
    const char* name;
    int number;
  };
  // Each case spoils one input and leaves the others usable, so the number can be traced to it.
  // The guide's curvature radius is 20, which a tube radius of 25 exceeds.
  for (const Case& c : {Case{"radius above curvature radius", 100}, Case{"radius 0", 100}, Case{"radius nan", 100},
                        Case{"frames elsewhere", 101}, Case{"angle nan", 102}, Case{"empty arc", 102}}) {
    const std::string n = c.name;
    tube.result.clear();
    // Set again in each pass, so the cases after the foreign frames get the matching ones back.
    tube.op.set_moving_frame(n == "frames elsewhere" ? other.get() : tube.frames.get());
    const double radius = n == "radius above curvature radius" ? 25.0
                          : n == "radius 0"                    ? 0.0
                          : n == "radius nan"                  ? std::nan("")
                                                               : 2.0;
    const double end = n == "angle nan" ? std::nan("") : n == "empty arc" ? 0.0 : kTwoPi;
    EXPECT_TRUE(tube.run(radius, 0.0, end).failed()) << c.name;
    EXPECT_EQ(tube.op.error_number(), c.number) << c.name;
    EXPECT_EQ(tube.result.size(), 0u) << c.name;
  }
}

// Radii (with the centre offset and the guide's own distance from the
// origin) that put the tube beyond the model space (radius 1e6) are refused
// before any work: 1e6 along a line took 46 s and succeeded, larger ones ran
// on. A tube near the edge of the model space is still built.
TEST(KorBtTubing, RadiiBeyondTheModelSpaceAreRefused) {
  // The last two rows stay below 1e6 in each single value and exceed it only in sum: 6e5 + 6e5 =
  // 1.2e6 and 9.9e5 + 2e4 = 1.01e6. The first reaches only 900005 and is built.
  struct Row {
    const char* name;
    Kor3dPoint guide_start;
    double radius, offset;
    bool built;
  } rows[] = {
      {"NearTheEdge", Kor3dPoint(9e5, 0, 0), 5.0, 0.0, true},
      {"RadiusOfTheModel", Kor3dPoint(0, 0, 0), 1e6, 0.0, false},
      {"TenTimesTheModel", Kor3dPoint(0, 0, 0), 1e7, 0.0, false},
      {"LargestDoubles", Kor3dPoint(0, 0, 0), 1e300, 0.0, false},
      {"OffsetCarriesItOut", Kor3dPoint(0, 0, 0), 6e5, -6e5, false},
      {"GuideCarriesItOut", Kor3dPoint(9.9e5, 0, 0), 2e4, 0.0, false},
  };
  for (const Row& row : rows) {
    Tube tube(new KorCgLine(row.guide_start, Kor3dVector(0, 0, 30)));
    const KorResult r = tube.run(row.radius, 0.0, kTwoPi, row.offset);
    EXPECT_EQ(r.ok(), row.built) << row.name << ": " << r.message().c_str();
    if (row.built) {
      ASSERT_NE(tube.shell(), nullptr) << row.name;
      for (const Kor3dPoint& p : tube.points())
        EXPECT_NEAR(std::hypot(p.x() - row.guide_start.x(), p.y()), row.radius, 1e-3) << row.name;
      continue;
    }
    EXPECT_EQ(tube.op.error_number(), 100) << row.name;
    EXPECT_NE(std::string(r.message().c_str()).find("outside the model space"), std::string::npos) << row.name;
    EXPECT_EQ(tube.result.size(), 0u) << row.name;
  }
}

TEST(KorBtTubing, FailureSwitchActsOnce) {
  Tube tube(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 10)));
  // The switch is static, set on the class and not on this tube. The first run uses it up, so the
  // second, with the same input, succeeds.
  KorBtTubing::set_next_failure(102);
  EXPECT_TRUE(tube.run(1.0).failed());
  EXPECT_EQ(tube.op.error_number(), 102);
  EXPECT_EQ(tube.op.get_local_plane(), nullptr);
  EXPECT_TRUE(tube.run(1.0).ok());
}
}  // namespace
