// The tri-tangent fillet operator through the component runtime: a rib's top
// rounded into a half cylinder (measured by the test) with its outputs;
// trimmed supports merged with the fillet into one shell and counted, not
// added; the early states and the shell collection; what reaches the kernel;
// kernel failures by condition and indicator with no outputs written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXITriTangentFilletOperator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "BLXTriTangentFilletParameters.h"
#include "BLXVirtualSlot.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBtFilletOperator.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"

namespace {
using FilletError = DRX_var<DRXError>;

// What the last kernel run was given.
struct FilletSeen {
  // The starting values of -1 are ones a normal run does not hand over, so a field that was not
  // observed stands out in a comparison.
  int runs = 0;
  bool extend[2] = {false, false}, match[2] = {false, false}, natural = false;
  int quality[2] = {-1, -1};
  bool hasMinRadius = false;
  double minRadius = 0.0, offset = -1.0, segTolerance = -1.0;
  int segmentType = -1;
  bool trim[2] = {false, false}, detailed = false, g1 = false, reset = false;
  int version = -1;
  bool change[3] = {false, false, false};
  // Static, because the kernel's observer is a plain function with a data pointer; that pointer
  // carries the FilletSeen to fill. Except for the run counter, each run overwrites what the one
  // before left.
  static void Observe(const KorBtFilletOperator& k, void* data) {
    auto* s = static_cast<FilletSeen*>(data);
    ++s->runs;
    for (int e = 0; e < 2; ++e) {
      s->extend[e] = k.extend(e);
      s->match[e] = k.match_edgecurves(e);
      s->quality[e] = k.continuity_to_shell(e);
      s->trim[e] = k.trim_underlying_shell(e);
    }
    s->natural = k.match_edgecurves_natural();
    s->hasMinRadius = k.has_midradius();
    s->minRadius = k.midradius();
    s->offset = k.offset();
    s->segTolerance = k.seg_tolerance();
    s->segmentType = k.segment_type();
    s->detailed = k.detailed_dependency_result();
    s->g1 = k.G1_assured();
    s->reset = k.version_reset();
    s->version = k.version();
    // Flags 0, 1 and 2 stand for support 1, support 2 and the limit, in the order in which the run
    // passes them to the kernel.
    for (int c = 0; c < 3; ++c) s->change[c] = k.change_flag(c);
  }
};
// Installs the observer for the lifetime of the object. The observer is static state of the kernel
// class and points at the member below, so it has to be removed before that member is gone.
class FilletWatch {
 public:
  FilletWatch() { KorBtFilletOperator::set_run_observer(&FilletSeen::Observe, &seen); }
  ~FilletWatch() { KorBtFilletOperator::set_run_observer(nullptr, nullptr); }
  FilletSeen seen;
};

class TriTangentFilletModule : public ::testing::Test {
 protected:
  // Disarms a kernel failure that a test armed but did not use up, for example after a failed
  // assertion. The setting is static and would otherwise reach the next test.
  ~TriTangentFilletModule() override { KorBtFilletOperator::set_next_failure(-1, 0); }

  // Builds the operator through the component runtime, not by its class, with a new configuration
  // each time. A stored version of -1 means that none is written, so the head applies. Null is
  // returned when the creation fails.
  BLXITriTangentFilletOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXTriTangentFilletParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXITriTangentFilletOperator, op, f, &topData)) || !op) return nullptr;
    return BLXITriTangentFilletOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXITriTangentFilletOperator* op) { return BLXITopologicalOperator_var(op); }
  // Reaches the plug-in behind the interface to look at its adaptor. The plain pointer holds no
  // reference, so the caller must keep the operator alive while using it.
  static BLXOperatorPluginAccess* Access(BLXITriTangentFilletOperator* op) {
    return dynamic_cast<BLXOperatorPluginAccess*>(Base(op).get());
  }

  // One rectangular plane face in a shell in a body. The vectors give direction and size: (0, 30,
  // 0) and (0, 0, -10) make a wall 30 long that goes 10 down from the base point.
  BLXBody_var PlaneBody(const Kor3dPoint& base, const Kor3dVector& u, const Kor3dVector& v) {
    KorArray<KorBrFace*> faces;
    faces.append(new KorBrFace(new KorCgPlane(base, u, v), true));
    return BLXBodyFixtures::EntityBody(factory, new KorBrShell(faces, 1e-6, 1e-6));
  }
  static DRXListValBLXBody_var List(std::initializer_list<BLXBody_var> bodies) {
    DRXListValBLXBody_var list;
    for (const BLXBody_var& b : bodies) list.Append(b);
    return list;
  }
  // A rib: walls x = 0 and x = 4, 10 high, 30 long, under the top z = 0.
  void Rib(BLXITriTangentFilletOperator* op) {
    op->SetSupport1List(List({PlaneBody(Kor3dPoint(0, 0, 0), Kor3dVector(0, 30, 0), Kor3dVector(0, 0, -10))}));
    op->SetSupport2List(List({PlaneBody(Kor3dPoint(4, 0, 0), Kor3dVector(0, 30, 0), Kor3dVector(0, 0, -10))}));
    op->SetLimitList(List({PlaneBody(Kor3dPoint(0, 0, 0), Kor3dVector(4, 0, 0), Kor3dVector(0, 30, 0))}));
    // One value for the one shell of each list, so the size check of the run stays silent, and 0
    // keeps all three change flags false.
    DRXRawCollint unchanged;
    unchanged.Append(0);
    op->SetChangeSupport1(unchanged);
    op->SetChangeSupport2(unchanged);
    op->SetChangeLimit(unchanged);
  }

  // Shared by the operators and bodies of a test, since an operator has to find its input bodies
  // in the factory it was created with.
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// The walls are 4 apart and the top is at z = 0, so a circle touching all three has radius 2 and
// its centre at x = 2, z = -2. The checks on the surface follow from that.
TEST_F(TriTangentFilletModule, RibTopBecomesAHalfCylinderWithItsOutputs) {
  BLXITriTangentFilletOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  Rib(op);
  ASSERT_EQ(Base(op)->Run(), 0);
  // Outputs.
  ASSERT_NE(op->GetDeviationList(), nullptr);
  const DRXRawColldouble& values = *op->GetDeviationList();
  ASSERT_EQ(values.Size(), 6);
  double largest = -1.0;
  // The runtime's lists count from 1. The loop starts from -1.0 and keeps the maximum as the
  // operator does, so the comparison below can be exact.
  for (int k = 1; k <= values.Size(); ++k) largest = std::max(largest, values[k]);
  EXPECT_EQ(op->GetLargestDeviation(), largest);
  EXPECT_LT(largest, 1e-6);
  ASSERT_NE(op->GetDeviationPositionList(), nullptr);
  EXPECT_EQ(op->GetDeviationPositionList()->Size(), 6);
  ASSERT_NE(op->GetArcPlanes(), nullptr);
  ASSERT_EQ(op->GetArcPlanes()->Size(), 3);
  // The second run without taking the result: 3, the result kept.
  EXPECT_EQ(Base(op)->Run(), 3);
  // GetState hands over an error object that the caller owns; adopting it releases it at the end
  // of the scope.
  FilletError e = DRXAdopt(Base(op)->GetState());
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  EXPECT_EQ(BLXBodyFixtures::ShellCount(result), 1);
  const KorBrFace* face = BLXGetBodyFirstFace(result);
  ASSERT_NE(face, nullptr);
  const KorCgSurface* s = face->geometry();
  // Samples 11 by 9 parameter pairs over the whole face. The distance to the axis is measured in
  // the x-z plane, since the cylinder runs along y; no point may rise above the former top.
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 8; ++j) {
      const Kor3dPoint p = s->position(KorUVPar(i / 10.0, j / 8.0));
      EXPECT_NEAR(std::hypot(p.x() - 2.0, p.z() + 2.0), 2.0, 1e-6);
      EXPECT_LE(p.z(), 1e-9);
    }
}

TEST_F(TriTangentFilletModule, TrimmedSupportsAreMergedWithTheFilletAndCountedNotAdded) {
  BLXITriTangentFilletOperator_var op = Create();
  Rib(op);
  op->SetTrimSupport1(1);
  op->SetTrimSupport2(1);
  ASSERT_EQ(Base(op)->Run(), 0);
  // The counts come from the kernel's separate result shells: one shell with one face for each of
  // the two trimmed walls. They are held by the adaptor, so the operator must stay alive while
  // this reference is used.
  const BLXTopAdaptor::BodyCounts& counts = Access(op)->GetAdaptor().body_counts();
  EXPECT_EQ(counts.shells, 2);
  EXPECT_EQ(counts.faces, 2);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  EXPECT_EQ(BLXBodyFixtures::ShellCount(result), 1);
  // The merged result is a single shell with three faces, the fillet and the two walls, although
  // two shells were counted above.
  const KorBrShell* shell = BLXFirstMemberOf<KorBrShell>(BLXGetBodyContainer(result));
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->n_faces(), 3u);
  // The fillet shares its two contact edges with the trimmed walls.
  KorArray<KorBrEdge*> edges;
  // Face 0 is taken as the fillet. An edge with two uses in the shell joins two faces, so the two
  // contact lines count and the two open ends of the fillet do not.
  shell->face(0)->get_edges(edges);
  int shared = 0;
  for (KorBrEdge* edge : edges) shared += shell->n_uses(edge) == 2 ? 1 : 0;
  EXPECT_EQ(shared, 2);
  // The cut-off pieces and the dropped top stay out of the result.
  EXPECT_EQ(Access(op)->GetAdaptor().temporary_container()->size(), 3u);
}

TEST_F(TriTangentFilletModule, EarlyStatesAndShellCollection) {
  struct Case {
    const char* name;
    int state;
    bool kernelRan;
  };
  // The last column separates the states set before a kernel exists from those the kernel causes.
  // States 2, 3, 4 and 6 must come without a kernel run; 5, 21 and 26 need exactly one.
  for (const Case& c :
       {Case{"two shells in support 1", 2, false}, Case{"wires only", 6, false}, Case{"null body", 2, false},
        Case{"disposed body", 2, false}, Case{"empty limit list", 2, false}, Case{"offset not finite", 2, false},
        Case{"minimum radius not finite", 2, false}, Case{"simplification not finite", 2, false},
        Case{"output present before Check", 3, false}, Case{"component missing", 4, false},
        Case{"supports side by side", 21, true}, Case{"shell without faces", 5, true},
        Case{"negative minimum radius", 5, true}, Case{"negative segment tolerance", 5, true},
        Case{"offset folds the sections", 26, true}}) {
    const std::string n = c.name;
    // Created anew for each case, so the run count starts at 0.
    FilletWatch watch;
    // The head version is 5. With 6 stored, the case expects the operator to be created all the
    // same and to run into state 4, because its own component is missing.
    BLXITriTangentFilletOperator_var op = Create(n == "component missing" ? 6 : -1);
    ASSERT_NE(op.get(), nullptr);
    Rib(op);
    if (n == "two shells in support 1")
      op->SetSupport1List(List({PlaneBody(Kor3dPoint(0, 0, 0), Kor3dVector(0, 30, 0), Kor3dVector(0, 0, -10)),
                                PlaneBody(Kor3dPoint(0, 0, -10), Kor3dVector(0, 30, 0), Kor3dVector(0, 0, -10))}));
    if (n == "wires only")
      op->SetLimitList(
          List({BLXBodyFixtures::EntityBody(factory, new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 30, 0)))}));
    if (n == "shell without faces") op->SetLimitList(List({BLXBodyFixtures::EntityBody(factory, new KorBrShell())}));
    if (n == "null body") op->SetSupport2List(List({BLXBody_var()}));
    // The handle stays valid after the removal, but the body is no longer in the factory, so the
    // list cannot be converted to shells.
    if (n == "disposed body") {
      BLXBody_var body = PlaneBody(Kor3dPoint(4, 0, 0), Kor3dVector(0, 30, 0), Kor3dVector(0, 0, -10));
      ASSERT_EQ(factory->Remove(body), S_OK);
      op->SetSupport2List(List({body}));
    }
    if (n == "empty limit list") op->SetLimitList(DRXListValBLXBody_var());
    // UseOffset is left off here, and UseMinRadius in the next case. The values are still expected
    // to be refused before the kernel runs, even though it would not receive them.
    if (n == "offset not finite") op->SetOffset(std::nan(""));
    if (n == "minimum radius not finite") op->SetMinRadius(INFINITY);
    if (n == "simplification not finite") op->SetSimplification(std::nan(""));
    // A finite value passes the early check; the kernel refuses it, with a condition that has no
    // refined state, hence 5. The switch is needed for the radius to reach the kernel.
    if (n == "negative minimum radius") {
      op->SetUseMinRadius(1);
      op->SetMinRadius(-1.0);
    }
    if (n == "negative segment tolerance") {
      // Parametrization 3 gives segment type 4, one of the types for which the tolerance is handed
      // to the kernel. Without it the negative value would have no effect.
      op->SetParametrization(3);
      op->SetSimplification(-0.1);
    }
    // State 26 is 22 plus step 4: kernel condition 5 with first indicator 11. The offset of -3 is
    // larger in size than the radius of 2.
    if (n == "offset folds the sections") {
      op->SetUseOffset(1);
      op->SetOffset(-3.0);
    }
    // Replaces the walls by two level strips at z = -3, from x = -10 to -6 and from 10 to 14.
    // State 21 is kernel condition 4.
    if (n == "supports side by side") {
      op->SetSupport1List(List({PlaneBody(Kor3dPoint(-10, 0, -3), Kor3dVector(0, 30, 0), Kor3dVector(4, 0, 0))}));
      op->SetSupport2List(List({PlaneBody(Kor3dPoint(10, 0, -3), Kor3dVector(0, 30, 0), Kor3dVector(4, 0, 0))}));
    }
    // Runs once to leave an output, then sets an offset that would give 2. State 3 proves that the
    // output is tested first. The counter goes back to 0 because the first run did reach the
    // kernel.
    if (n == "output present before Check") {
      ASSERT_EQ(Base(op)->Run(), 0);
      op->SetOffset(std::nan(""));
      watch.seen.runs = 0;
    }
    // Set up right before the run under test, to receive the soft assertions that a kernel failure
    // raises.
    BLXAssertionRecorder hooks;
    EXPECT_EQ(Base(op)->Run(), c.state) << n;
    FilletError e = DRXAdopt(Base(op)->GetState());
    EXPECT_EQ(watch.seen.runs, c.kernelRan ? 1 : 0) << n;
    // That one case still holds the outputs of its first, successful run. For the others no
    // result, no list and the starting value -1.0 are expected.
    if (n != "output present before Check") {
      BLXBody_var result;
      EXPECT_EQ(Base(op)->GetResult(result), E_FAIL) << n;
      EXPECT_EQ(op->GetDeviationList(), nullptr) << n;
      EXPECT_EQ(op->GetLargestDeviation(), -1.0) << n;
    }
  }
}

// Compares the settings seen by the observer with those put into the operator. Each case changes
// one group of settings, and the checks below run for all cases, so a side effect on another
// setting shows as well.
TEST_F(TriTangentFilletModule, WhatReachesTheKernel) {
  struct Case {
    const char* name;
    short stored;
  };
  for (const Case& c :
       {Case{"defaults", -1}, Case{"GkValue 1", -1}, Case{"GkValue 7", -1}, Case{"GkValue 2", -1},
        Case{"Parametrization 0", -1}, Case{"Parametrization 4", -1}, Case{"Parametrization 9", -1},
        Case{"match 1 natural", -1}, Case{"face limitation alone", -1}, Case{"stored 4", 4}, Case{"stored 3", 3},
        Case{"change lists", -1}, Case{"offset and radius", -1}, Case{"extend 2", -1}}) {
    const std::string n = c.name;
    FilletWatch watch;
    BLXITriTangentFilletOperator_var op = Create(c.stored);
    Rib(op);
    if (n == "GkValue 1") op->SetGkValue(1);
    if (n == "GkValue 7") op->SetGkValue(7);
    if (n == "GkValue 2") op->SetGkValue(2);
    if (n == "Parametrization 0") op->SetParametrization(0);
    if (n == "Parametrization 4") {
      op->SetParametrization(4);
      op->SetSimplification(0.02);
    }
    if (n == "Parametrization 9") op->SetParametrization(9);
    if (n == "match 1 natural") {
      op->SetMatchEnd1(1);
      op->SetFaceLimitation(2);
    }
    if (n == "face limitation alone") op->SetFaceLimitation(2);
    if (n == "change lists") {
      // One value of 1 gives true. The empty list gives false, and so does 0 followed by 1,
      // because only the first value counts. The last two also miss the expected length of one,
      // which raises the soft assertion checked below.
      DRXRawCollint one, empty, zeroFirst;
      one.Append(1);
      zeroFirst.Append(0);
      zeroFirst.Append(1);
      op->SetChangeSupport1(one);
      op->SetChangeSupport2(empty);
      op->SetChangeLimit(zeroFirst);
    }
    if (n == "offset and radius") {
      op->SetOffset(0.25);
      // Both values have a switch of their own. The case for extend 2 sets the same offset without
      // its switch and expects 0.0 at the kernel.
      op->SetUseMinRadius(1);
      op->SetMinRadius(1.5);
    }
    if (n == "extend 2") {
      op->SetExtrapolate2(1);
      op->SetOffset(0.25);  // without UseOffset: not passed
    }
    if (n == "offset and radius") op->SetUseOffset(1);
    BLXAssertionRecorder hooks;
    // The returned state is not compared: this test is about the input of the kernel, whatever
    // becomes of the result.
    Base(op)->Run();
    FilletError e = DRXAdopt(Base(op)->GetState());
    // Stops the test here if the kernel did not run once, since the fields would then hold their
    // starting values and each check below would fail for that reason.
    ASSERT_EQ(watch.seen.runs, 1) << n;
    const FilletSeen& s = watch.seen;
    // GkValue 1, 7 and the default all give 2; only GkValue 2 gives 4. Both supports get the same
    // value.
    const int quality = n == "GkValue 2" ? 4 : 2;
    EXPECT_EQ(s.quality[0], quality) << n;
    EXPECT_EQ(s.quality[1], quality) << n;
    // Parametrization 4 gives 5 and the unknown 9 gives 0. The other cases expect 3, which is also
    // the mapping of 0, so the default of the operator behaves like 0.
    EXPECT_EQ(s.segmentType, n == "Parametrization 4" ? 5 : n == "Parametrization 9" ? 0 : 3) << n;
    // Only segment types 4 to 6 take the tolerance; for the others the kernel keeps its own 0.0.
    EXPECT_EQ(s.segTolerance, n == "Parametrization 4" ? 0.02 : 0.0) << n;
    // Two cases must raise a soft assertion: the unknown Parametrization and the change lists of
    // the wrong length. The remaining ones must stay silent.
    EXPECT_EQ(hooks.Count() > 0, n == "Parametrization 9" || n == "change lists") << n;
    EXPECT_EQ(s.match[0], n == "match 1 natural") << n;
    EXPECT_FALSE(s.match[1]) << n;
    // The case with face limitation 2 alone expects false here, because the natural matching is
    // passed on only together with a matched end.
    EXPECT_EQ(s.natural, n == "match 1 natural") << n;
    EXPECT_EQ(s.reset, c.stored == 4 || c.stored == 3) << n;
    if (s.reset) {
      // The kernel version is not the stored one in each case: stored 4 gives 4, but stored 3
      // gives 2.
      EXPECT_EQ(s.version, c.stored == 4 ? 4 : 2) << n;
    }
    EXPECT_EQ(s.change[0], n == "change lists") << n;
    EXPECT_FALSE(s.change[1]) << n;
    EXPECT_FALSE(s.change[2]) << n;
    EXPECT_EQ(s.offset, n == "offset and radius" ? 0.25 : 0.0) << n;
    EXPECT_EQ(s.hasMinRadius, n == "offset and radius") << n;
    if (s.hasMinRadius) {
      EXPECT_EQ(s.minRadius, 1.5);
    }
    EXPECT_FALSE(s.extend[0]) << n;
    EXPECT_EQ(s.extend[1], n == "extend 2") << n;
    EXPECT_TRUE(s.detailed) << n;
    EXPECT_TRUE(s.g1) << n;
    EXPECT_FALSE(s.trim[0] || s.trim[1]) << n;
  }
}

TEST_F(TriTangentFilletModule, KernelFailuresByConditionAndIndicatorWriteNoOutputs) {
  struct Case {
    int condition, indicator;
    bool atMerge;
    int state;
  };
  // Condition, first indicator, whether the merge fails, and the state. Condition 5 with 2 gives
  // 22 + 2 = 24, with 9 it stays 22; condition 6 with 11 at the merge gives 28 + 4 = 32. Condition
  // 3 has no refinement and gives 5.
  for (const Case& c : {Case{4, 0, false, 21}, Case{5, 10, false, 25}, Case{5, 2, false, 24}, Case{5, 9, false, 22},
                        Case{6, 0, true, 28}, Case{6, 11, true, 32}, Case{3, 0, false, 5}}) {
    BLXITriTangentFilletOperator_var op = Create();
    Rib(op);
    // With a support trimmed, the failing run also goes through the counting of the result shells
    // and their release.
    op->SetTrimSupport1(1);
    // Armed after the operator is set up and before its run. The last argument chooses the merge,
    // whose error condition is kept apart from that of the operation.
    KorBtFilletOperator::set_next_failure(c.condition, c.indicator, c.atMerge);
    BLXAssertionRecorder hooks;
    EXPECT_EQ(Base(op)->Run(), c.state) << c.condition << " " << c.indicator;
    FilletError e = DRXAdopt(Base(op)->GetState());
    ASSERT_NE(e.get(), nullptr);
    // States above 20 are the operator's own errors, with a number and text from its message
    // catalogue. The general state 5 is not checked for that type.
    if (c.state > 20) {
      auto* productError = dynamic_cast<BLXProductError*>(e.get());
      ASSERT_NE(productError, nullptr);
      EXPECT_EQ(productError->GetErrorNumber(), c.state);
      EXPECT_STREQ(productError->GetCatalogueName(), "BLXCLAKorTriTangentFillet");
    }
    // 25 is 22 plus step 3, so this row ties indicator 10 to its message text.
    if (c.state == 25) {
      EXPECT_EQ(e->GetNLSMessage().str(), "The fillet stopped: its radius fell below the minimum radius.");
    }
    // The run writes its outputs only after the result body is made, so the operator still shows
    // the values from its creation.
    EXPECT_EQ(op->GetLargestDeviation(), -1.0);
    EXPECT_EQ(op->GetDeviationList(), nullptr);
    EXPECT_EQ(op->GetArcPlanes(), nullptr);
    BLXBody_var result;
    EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
  }
}

TEST_F(TriTangentFilletModule, OutputListSettersTakeTheListOver) {
  BLXITriTangentFilletOperator_var op = Create();
  auto* first = new DRXRawColldouble();
  first->Append(1.0);
  // The setter takes the pointer by reference and sets it to null, which tells the caller that the
  // list is no longer his. A copy is handed over so that `first` remains for the comparison.
  DRXRawColldouble* handed = first;
  op->SetDeviationList(handed);
  EXPECT_EQ(handed, nullptr);
  EXPECT_EQ(op->GetDeviationList(), first);
  DRXRawColldouble* again = first;
  // Handing in the list already held must not delete it first; otherwise the operator would keep a
  // dangling pointer.
  op->SetDeviationList(again);  // the list held: kept
  EXPECT_EQ(op->GetDeviationList(), first);
  DRXRawColldouble* none = nullptr;
  op->SetDeviationList(none);  // the held list deleted (the leak check sees it)
  EXPECT_EQ(op->GetDeviationList(), nullptr);
  // Stored-only settings come back as set.
  op->SetFeatureModeling(1);
  op->SetUseInternalParametrization(1);
  op->SetSamePointTolerance(0.25);
  EXPECT_EQ(op->GetFeatureModeling(), 1);
  EXPECT_EQ(op->GetUseInternalParametrization(), 1);
  EXPECT_EQ(op->GetSamePointTolerance(), 0.25);
  // Not set in this test, so this is the default: GkValue 1, which the run turns into transition
  // quality 2.
  EXPECT_EQ(op->GetGkValue(), 1);
  EXPECT_EQ(op->GetLargestDeviation(), -1.0);
}
// The operation interface: 54 methods, a getter and a setter for each
// setting, in slot order right after those of DRXBaseUnknown, and no more.
TEST(TriTangentFilletInterface, FiftyFourMethodsInSlotOrder) {
  // Adds one virtual method directly to the base. Its slot is the first one free after the base's
  // methods, which is where the interface has to begin.
  struct FirstOwn : DRXBaseUnknown {
    virtual void Own() = 0;
  };
  // The first new method after the whole interface. Its slot shows whether the interface declares
  // more virtual methods than the list below names.
  struct AfterTheInterface : BLXITriTangentFilletOperator {
    virtual void Next() = 0;
  };
  using Itf = BLXITriTangentFilletOperator;
  // The order of this list is the expected slot order. Callers built against the interface find
  // methods by slot, so moving or inserting a method would make them call the wrong one.
  const std::vector<std::ptrdiff_t> slots = {BLXVirtualSlot(&Itf::GetSupport1List),
                                             BLXVirtualSlot(&Itf::SetSupport1List),
                                             BLXVirtualSlot(&Itf::GetSupport2List),
                                             BLXVirtualSlot(&Itf::SetSupport2List),
                                             BLXVirtualSlot(&Itf::GetLimitList),
                                             BLXVirtualSlot(&Itf::SetLimitList),
                                             BLXVirtualSlot(&Itf::GetChangeSupport1),
                                             BLXVirtualSlot(&Itf::SetChangeSupport1),
                                             BLXVirtualSlot(&Itf::GetChangeSupport2),
                                             BLXVirtualSlot(&Itf::SetChangeSupport2),
                                             BLXVirtualSlot(&Itf::GetChangeLimit),
                                             BLXVirtualSlot(&Itf::SetChangeLimit),
                                             BLXVirtualSlot(&Itf::GetTrimSupport1),
                                             BLXVirtualSlot(&Itf::SetTrimSupport1),
                                             BLXVirtualSlot(&Itf::GetTrimSupport2),
                                             BLXVirtualSlot(&Itf::SetTrimSupport2),
                                             BLXVirtualSlot(&Itf::GetUseOffset),
                                             BLXVirtualSlot(&Itf::SetUseOffset),
                                             BLXVirtualSlot(&Itf::GetExtrapolate1),
                                             BLXVirtualSlot(&Itf::SetExtrapolate1),
                                             BLXVirtualSlot(&Itf::GetExtrapolate2),
                                             BLXVirtualSlot(&Itf::SetExtrapolate2),
                                             BLXVirtualSlot(&Itf::GetMatchEnd1),
                                             BLXVirtualSlot(&Itf::SetMatchEnd1),
                                             BLXVirtualSlot(&Itf::GetMatchEnd2),
                                             BLXVirtualSlot(&Itf::SetMatchEnd2),
                                             BLXVirtualSlot(&Itf::GetFeatureModeling),
                                             BLXVirtualSlot(&Itf::SetFeatureModeling),
                                             BLXVirtualSlot(&Itf::GetUseInternalParametrization),
                                             BLXVirtualSlot(&Itf::SetUseInternalParametrization),
                                             BLXVirtualSlot(&Itf::GetUseMinRadius),
                                             BLXVirtualSlot(&Itf::SetUseMinRadius),
                                             BLXVirtualSlot(&Itf::GetGkValue),
                                             BLXVirtualSlot(&Itf::SetGkValue),
                                             BLXVirtualSlot(&Itf::GetParametrization),
                                             BLXVirtualSlot(&Itf::SetParametrization),
                                             BLXVirtualSlot(&Itf::GetFaceLimitation),
                                             BLXVirtualSlot(&Itf::SetFaceLimitation),
                                             BLXVirtualSlot(&Itf::GetOffset),
                                             BLXVirtualSlot(&Itf::SetOffset),
                                             BLXVirtualSlot(&Itf::GetMinRadius),
                                             BLXVirtualSlot(&Itf::SetMinRadius),
                                             BLXVirtualSlot(&Itf::GetSimplification),
                                             BLXVirtualSlot(&Itf::SetSimplification),
                                             BLXVirtualSlot(&Itf::GetSamePointTolerance),
                                             BLXVirtualSlot(&Itf::SetSamePointTolerance),
                                             BLXVirtualSlot(&Itf::GetLargestDeviation),
                                             BLXVirtualSlot(&Itf::SetLargestDeviation),
                                             BLXVirtualSlot(&Itf::GetDeviationList),
                                             BLXVirtualSlot(&Itf::SetDeviationList),
                                             BLXVirtualSlot(&Itf::GetDeviationPositionList),
                                             BLXVirtualSlot(&Itf::SetDeviationPositionList),
                                             BLXVirtualSlot(&Itf::GetArcPlanes),
                                             BLXVirtualSlot(&Itf::SetArcPlanes)};
  const std::ptrdiff_t first = BLXVirtualSlot(&FirstOwn::Own);
  // The base has virtual methods of its own, so slot 0 cannot belong to the interface. A 0 here
  // would mean that the slots are not being read properly.
  ASSERT_GT(first, 0);
  ASSERT_EQ(slots.size(), 54u);
  // Each entry must lie exactly one slot after the one before, so a swapped pair or a gap fails
  // with its index.
  for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(slots[k], first + static_cast<std::ptrdiff_t>(k)) << k;
  // Exactly 54 slots further: a larger number would reveal a virtual method that the list does not
  // name.
  EXPECT_EQ(BLXVirtualSlot(&AfterTheInterface::Next), first + 54);
}
}  // namespace
