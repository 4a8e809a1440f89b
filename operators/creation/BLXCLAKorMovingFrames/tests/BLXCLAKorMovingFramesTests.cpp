// The moving-frames operator through the component runtime: a run builds a
// frame body whose frames are measured; the early states (output present
// before missing parameters, Check() refusing non-finite numbers, missing
// spine, frame type 2 without a second curve); the kernel numbers through the
// switch; and what reaches the kernel, read by its run observer (frame type
// 5 as mode 1, tolerances by stored version, plane and alignment vectors,
// the coupling table, flips).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIMovingFramesOperator.h"
#include "BLXKorBody.h"
#include "BLXMovingFramesParameters.h"
#include "DRXComponentRuntime.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBtMovingFrame.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"

using namespace BLXBodyFixtures;

namespace {
using FramesError = DRX_var<DRXError>;

// What the kernel saw in the last run.
struct KernelSeen {
  // Counts kernel runs over the life of one watch, which lets a test prove that an early state
  // stopped before the kernel.
  int runs = 0;
  // The -1 start values differ from real settings such as mode 0 or domain 0, so a comparison
  // fails if no kernel ran.
  int mode = -1, domain = -1, journal = -1, output = -1, bend = -1;
  double tolerances[4] = {-1, -1, -1, -1};
  Kor3dVector plane, alignment;
  bool coupling = false, flipX = false, flipY = false, priority = false, align = false, hasPlane = false;
  int coupled[5] = {0, 0, 0, 0, 0};
  int vertices = 0;
  // Has the plain function form the kernel's observer takes; data carries the KernelSeen
  // registered with it. Each run overwrites the values of the one before, and only the run count
  // adds up.
  static void Observe(const KorBtMovingFrame& k, void* data) {
    auto* s = static_cast<KernelSeen*>(data);
    ++s->runs;
    s->mode = k.frame_mode();
    s->domain = k.domain_mode();
    s->journal = k.surface_journal_type();
    s->output = k.journal_output_type();
    s->bend = k.bend_smooth_type();
    k.tolerance(s->tolerances[0], s->tolerances[1], s->tolerances[2], s->tolerances[3]);
    s->plane = k.plane_vector();
    s->alignment = k.alignment_vector();
    s->coupling = k.coupling_set();
    k.coupling(s->coupled[0], s->coupled[1], s->coupled[2], s->coupled[3], s->coupled[4]);
    s->vertices = k.n_coupling_vertices();
    s->flipX = k.flip_x();
    s->flipY = k.flip_y();
    s->priority = k.priority();
    s->align = k.alignment();
    s->hasPlane = k.has_plane();
  }
};

// Observes the kernel while in scope.
class KernelWatch {
 public:
  // Hands the kernel class a pointer to the member seen, so the watch must stay in place while it
  // is registered.
  KernelWatch() { KorBtMovingFrame::set_run_observer(&KernelSeen::Observe, &seen); }
  // Clears the registration instead of restoring an earlier one, so the kernel never writes into a
  // destroyed watch, and watches should not be nested.
  ~KernelWatch() { KorBtMovingFrame::set_run_observer(nullptr, nullptr); }
  KernelSeen seen;
};

// Gives each test a fresh factory and builds operators through the public creation call, so the
// components are attached and adapted as in a real run.
class MovingFramesModule : public ::testing::Test {
 protected:
  // Creates an operator whose own parameters see the given stored version; -1 writes no entry and
  // so yields the head's settings. Returns null on failure, which a caller must test or rely on
  // not happening.
  BLXIMovingFramesOperator_var Create(short stored = -1) {
    // Replaces the configuration on each call, so operators made one after another do not share
    // stored versions.
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXMovingFramesParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIMovingFramesOperator, op, f, &topData)) || !op) return nullptr;
    return BLXIMovingFramesOperator_var(op.get());
  }
  // Run, GetState and GetResult are called on the base interface, which the moving-frames pointer
  // is turned into here.
  static BLXITopologicalOperator_var Base(BLXIMovingFramesOperator* op) { return BLXITopologicalOperator_var(op); }
  BLXBody_var Line(const Kor3dPoint& p, const Kor3dVector& d) { return EntityBody(factory, new KorCgLine(p, d)); }
  // Gives a body around a container without entities: present as an input, yet empty once
  // converted.
  BLXBody_var EmptyBody() {
    auto* container = new KorBtContainer();
    DRXGeoFactory_var f(factory);
    BLXBody_var body;
    EXPECT_EQ(BLXCreateBodyFromContainer(f, container, body), S_OK);
    return body;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// Two parallel lines make the expected frames easy to state: the second lies 3 above the spine in
// z, so the x axis points along z at every parameter.
TEST_F(MovingFramesModule, SecondCurveFramesBuildAMeasuredFrameBody) {
  BLXIMovingFramesOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  op->SetSpine(Line(Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0)), 0.0, 1.0);
  op->SetSecondCurve(Line(Kor3dPoint(0, 0, 3), Kor3dVector(10, 0, 0)), 0.0, 1.0);
  op->SetMovingFrameType(BLXIMovingFramesOperator::SecondCurveFrames);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  ASSERT_NE(result.get(), nullptr);
  EXPECT_EQ(ShellCount(result), 1);
  const KorBrFace* face = BLXGetBodyFirstFace(result);
  ASSERT_NE(face, nullptr);
  const KorCgSurface* surface = KorBt_moving_frame_surface(face);
  ASSERT_NE(surface, nullptr);
  // Both ends and one inner parameter are measured; at 0.4 the origin must lie at x = 10 * 0.4 =
  // 4.
  for (double u : {0.0, 0.4, 1.0}) {
    KorBtFrame f;
    ASSERT_TRUE(KorBt_moving_frame_at(surface, u, f));
    EXPECT_NEAR(f.x.z(), 1.0, 1e-9);
    EXPECT_NEAR(f.origin.x(), 10 * u, 1e-9);
  }
}

TEST_F(MovingFramesModule, EarlyStates) {
  // Spans the whole test, so the run count shows which of the blocks below reached the kernel.
  KernelWatch watch;
  {
    // Output present wins over missing parameters; Check() is not asked.
    BLXIMovingFramesOperator_var op = Create();
    op->SetSpine(Line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), 0.0, 1.0);
    // The first run has to succeed, because its output is what makes the second one stop with 3.
    ASSERT_EQ(Base(op)->Run(), 0);
    // A non-finite gap would make Check() refuse; getting 3 instead shows that the output is
    // tested first.
    op->SetMaxGap(std::nan(""));
    EXPECT_EQ(Base(op)->Run(), 3);
    FramesError e = DRXAdopt(Base(op)->GetState());
  }
  {
    void* pointer = nullptr;
    // Creates the operator directly from its class identifier, without the topological creation
    // call that would attach the components.
    ASSERT_EQ(
        DRXCreateInstance(CLSID_BLXFactoryAccessKorMovingFrames, nullptr, 0, IID_BLXIMovingFramesOperator, &pointer),
        S_OK);
    BLXIMovingFramesOperator_var bare = DRXAdopt(static_cast<BLXIMovingFramesOperator*>(pointer));
    bare->SetMinKink(std::nan(""));
    EXPECT_EQ(Base(bare)->Run(), 4);  // no own component: 4 before Check()
    FramesError e = DRXAdopt(Base(bare)->GetState());
  }
  // Taken after the successful run above, so the later comparison counts only what the refused
  // cases add.
  const int runsBefore = watch.seen.runs;
  struct Case {
    const char* name;
    int state;
  };
  for (const Case& c : {Case{"nan spine parameter", 2}, Case{"infinite kink", 2}, Case{"no spine", 2},
                        Case{"empty spine", 2}, Case{"type 2 without second curve", 2}}) {
    const std::string n = c.name;
    BLXIMovingFramesOperator_var op = Create();
    // Each case spoils one thing and leaves the rest valid, so the state can be traced to that one
    // input. The name selects the change, and must match the strings tested here exactly.
    if (n != "no spine")
      op->SetSpine(n == "empty spine" ? EmptyBody() : Line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)),
                   n == "nan spine parameter" ? std::nan("") : 0.0, 1.0);
    if (n == "infinite kink") op->SetMinKink(HUGE_VAL);
    if (n == "type 2 without second curve") op->SetMovingFrameType(BLXIMovingFramesOperator::SecondCurveFrames);
    BLXAssertionRecorder hooks;
    EXPECT_EQ(Base(op)->Run(), c.state) << c.name;
    FramesError e = DRXAdopt(Base(op)->GetState());
    BLXBody_var result;
    Base(op)->GetResult(result);
    EXPECT_EQ(result.get(), nullptr) << c.name;
  }
  // Covers all five cases at once: neither Check() nor the input tests may let a kernel run.
  EXPECT_EQ(watch.seen.runs, runsBefore);  // no kernel was built
  {
    // Frame type 2 needs only a second-curve container: an empty one reaches the kernel.
    BLXIMovingFramesOperator_var op = Create();
    op->SetSpine(Line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), 0.0, 1.0);
    op->SetSecondCurve(EmptyBody(), 0.0, 1.0);
    op->SetMovingFrameType(BLXIMovingFramesOperator::SecondCurveFrames);
    // State 27 stands for kernel number 101, from 26 + (101 - 100), so the refusal came from the
    // kernel and not from the operator's own test, which would give 2.
    EXPECT_EQ(Base(op)->Run(), 27);
    FramesError e = DRXAdopt(Base(op)->GetState());
    EXPECT_EQ(watch.seen.runs, runsBefore + 1);
  }
}

TEST_F(MovingFramesModule, KernelNumbersGiveTheirStates) {
  // Takes both ends and the inside of the numbered range, then 0 and 104 just outside the mapped
  // numbers.
  for (int number : {0, 100, 101, 102, 103, 104}) {
    BLXIMovingFramesOperator_var op = Create();
    op->SetSpine(Line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), 0.0, 1.0);
    // Set before each run, since the inputs are otherwise valid and the run would succeed.
    KorBtMovingFrame::set_next_failure(number);
    // Worked out here without the production function, so a slip there shows: 103 must give 26 + 3
    // = 29.
    const int expected = number == 0 ? 5 : number == 104 ? 31 : 26 + (number - 100);
    EXPECT_EQ(Base(op)->Run(), expected) << number;
    FramesError error = DRXAdopt(Base(op)->GetState());
    ASSERT_NE(error.get(), nullptr);
    // For number 0 only the presence of an error is required, not its class.
    if (number != 0) {
      EXPECT_STREQ(error->IsA(), "BLXInputError") << number;
    }
    BLXBody_var result;
    Base(op)->GetResult(result);
    EXPECT_EQ(result.get(), nullptr);
  }
}

TEST_F(MovingFramesModule, WhatReachesTheKernel) {
  struct Case {
    const char* name;
    short stored;
    std::vector<double> tolerances;
    Kor3dVector plane, alignment;
  };
  const Kor3dVector zero(0, 0, 0);
  // The same kink of 0.005 goes into every case. Versions 0 and 3 do not use it and give 0.01 and
  // 0, version 4 does and gives 0.005 twice; only version 0 has nonzero vectors.
  for (const Case& c :
       {Case{"version 3", 3, {0.02, 0.01, 0, 0}, zero, zero}, Case{"version 4", 4, {0.02, 0.005, 0, 0.005}, zero, zero},
        Case{"version 0", 0, {0.02, 0.01, 0, 0}, Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1)}}) {
    KernelWatch watch;
    BLXIMovingFramesOperator_var op = Create(c.stored);
    op->SetSpine(Line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), 0.0, 1.0);
    op->SetMinKink(0.005);
    // Not one of the handled types, so it must arrive as mode 1.
    op->SetMovingFrameType(static_cast<BLXIMovingFramesOperator::MovingFrameType>(5));
    op->SetFlipXAxis(1);
    op->SetFlipYAxis(2);  // only exactly 1 flips
    op->SetPriority(BLXIMovingFramesOperator::DirectionPriority);
    EXPECT_EQ(Base(op)->Run(), 0) << c.name;
    EXPECT_EQ(watch.seen.mode, 1) << c.name;
    // Exact comparison works because the tolerances are passed on as constants or copies, not
    // computed.
    EXPECT_EQ(std::vector<double>(watch.seen.tolerances, watch.seen.tolerances + 4), c.tolerances) << c.name;
    EXPECT_EQ(watch.seen.plane, c.plane) << c.name;
    EXPECT_EQ(watch.seen.alignment, c.alignment) << c.name;
    EXPECT_TRUE(watch.seen.flipX);
    EXPECT_FALSE(watch.seen.flipY);
    EXPECT_TRUE(watch.seen.priority);
    EXPECT_FALSE(watch.seen.coupling);
  }
  {
    // Coupling mode 3 enabled: (2, 0, 0, 1, 1) with the converted vertices;
    // disabled: nothing set and nothing converted.
    for (unsigned char enabled : {1, 0}) {
      KernelWatch watch;
      BLXIMovingFramesOperator_var op = Create();
      op->SetSpine(Line(Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0)), 0.0, 1.0);
      op->SetSecondCurve(Line(Kor3dPoint(0, 4, 0), Kor3dVector(10, 0, 0)), 0.0, 1.0);
      op->SetMovingFrameType(BLXIMovingFramesOperator::SecondCurveFrames);
      DRXListValBLXBody_var links;
      // This link runs from (5, 0, 0) on the spine to (5 - 2.5, 0 + 4, 0) = (2.5, 4, 0) on the
      // second curve, so it joins both curves at different relative positions.
      links.Append(Line(Kor3dPoint(5, 0, 0), Kor3dVector(-2.5, 4, 0)));
      op->SetCouplingVertices(links);
      op->SetCouplingMode(BLXIMovingFramesOperator::CouplingPoints);
      op->SetCouplingEnabled(enabled);
      EXPECT_EQ(Base(op)->Run(), 0);
      EXPECT_EQ(watch.seen.coupling, enabled == 1);
      // The vertices are set on the operator in both passes; a count of 0 when disabled shows that
      // they were left out.
      EXPECT_EQ(watch.seen.vertices, enabled == 1 ? 1 : 0);
      if (enabled) {
        EXPECT_EQ(std::vector<int>(watch.seen.coupled, watch.seen.coupled + 5), std::vector<int>({2, 0, 0, 1, 1}));
      }
    }
  }
  {
    // A one-face planar shell as plane reaches the kernel as a plane and
    // gives the frames' x axis (frame type 0).
    KernelWatch watch;
    BLXIMovingFramesOperator_var op = Create();
    op->SetSpine(Line(Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0)), 0.0, 1.0);
    // The plane is spanned by the x and y directions, so its normal is their cross product (0, 0,
    // 1), which the frame's x axis is compared with below.
    op->SetPlane(ShellBody(
        factory, new KorBrFace(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true)));
    op->SetMovingFrameType(BLXIMovingFramesOperator::FixedDirectionFrames);
    ASSERT_EQ(Base(op)->Run(), 0);
    EXPECT_TRUE(watch.seen.hasPlane);
    BLXBody_var result;
    ASSERT_EQ(Base(op)->GetResult(result), S_OK);
    KorBtFrame f;
    ASSERT_TRUE(KorBt_moving_frame_at(KorBt_moving_frame_surface(BLXGetBodyFirstFace(result)), 0.5, f));
    EXPECT_NEAR(f.x.z(), 1.0, 1e-12);  // the plane's normal
  }
}
}  // namespace
