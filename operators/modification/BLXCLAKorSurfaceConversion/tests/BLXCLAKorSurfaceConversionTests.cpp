// The surface-conversion operator through the component runtime: identity,
// defaults and a stored version above the head; approximation off copies the
// body; a rational cylinder approximated in place within the tolerance; the
// mode and the split chosen by stored version, cell fusion type and
// restructuring type; members that are no shell pass through both modes;
// repeated chessboard passes and the merge, their reported deviation bounding
// a measurement of our own; the failure table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "BLXApproximationMappingParameters.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXISurfaceConversionOperator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "BLXSurfaceConversionParameters.h"
#include "BLXTopOperator.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorSbQrtBSpline.h"

using namespace BLXBodyFixtures;

namespace {
using ConversionErrorHandle = DRX_var<DRXError>;

// The wave over [0, 6]^2 (6 x 6 bicubic segments) cut at 3 into four faces
// of 3 x 3 segments, sewn; face 1 reversed in u and face 3 with u and v
// exchanged, so that a chessboard shows by bringing them into one frame.
KorBrShell* ConversionWaveBoard() {
  return KorBrTest_make_wave_shell(9, 6.0, 2, true);
}

// The planar unit square at (x, y), its u reversed when asked.
KorBrFace* ConversionSquare(double x, double y, bool reversed = false) {
  auto* plane = new KorCgPlane(Kor3dPoint(x, y, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  if (reversed) plane->reverse_u();
  return new KorBrFace(plane, true);
}

// The largest distance of sampled points of the container's faces from the
// z axis, less `radius`: the distance from the cylinder of that radius.
double ConversionRadialError(const KorBtContainer* container, double radius) {
  double worst = 0.0;
  for (KorCgEntity* member : *container) {
    const auto* shell = dynamic_cast<const KorBrShell*>(member);
    for (std::size_t f = 0; shell && f < shell->n_faces(); ++f) {
      const KorCgSurface* s = shell->face(f)->geometry();
      const KorUVPar lo = s->uv_min(), hi = s->uv_max();
      for (int i = 0; i <= 60; ++i)
        for (int j = 0; j <= 6; ++j) {
          const Kor3dPoint p =
              s->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / 60.0, lo.v() + (hi.v() - lo.v()) * j / 6.0));
          worst = std::max(worst, std::fabs(std::hypot(p.x(), p.y()) - radius));
        }
    }
  }
  return worst;
}

struct ConversionShape {
  int shells = 0;
  int faces = 0;
  int wires = 0;
  bool oneFrame = true;  // every face's u runs along +x and v along +y
};

ConversionShape ConversionShapeOf(const BLXBody* body) {
  ConversionShape shape;
  const KorBtContainer* container = BLXGetBodyContainer(body);
  if (!container) return shape;
  for (KorCgEntity* member : *container) {
    if (dynamic_cast<const KorBrWire*>(member)) ++shape.wires;
    const auto* shell = dynamic_cast<const KorBrShell*>(member);
    if (!shell) continue;
    ++shape.shells;
    for (std::size_t f = 0; f < shell->n_faces(); ++f) {
      ++shape.faces;
      const KorCgSurface* s = shell->face(f)->geometry();
      const KorUVPar mid((s->uv_min().u() + s->uv_max().u()) / 2, (s->uv_min().v() + s->uv_max().v()) / 2);
      Kor3dPoint p;
      Kor3dVector du, dv;
      s->evaluate(mid, &p, &du, &dv);
      shape.oneFrame = shape.oneFrame && du.x() > 0.0 && dv.y() > 0.0;
    }
  }
  return shape;
}

class ConversionModule : public ::testing::Test {
 protected:
  BLXISurfaceConversionOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXSurfaceConversionParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXISurfaceConversionOperator, op, f, &topData)) || !op) return nullptr;
    return BLXISurfaceConversionOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXISurfaceConversionOperator* op) { return BLXITopologicalOperator_var(op); }
  // Approximation on with the tolerance, the cell fusion type and the
  // restructuring type.
  static void Approximate(BLXISurfaceConversionOperator* op, double tolerance, int fusion, int restructuring) {
    BLXITopologicalOperator_var base = Base(op);
    // The cell fusion type comes from the approximation mapping.
    auto* mapping = dynamic_cast<BLXApproximationMappingParameters*>(
        dynamic_cast<BLXTopOperator*>(base.get())->GetComponentParameters(BLXTopOperator::ApproximationMapping));
    ASSERT_NE(mapping, nullptr);
    mapping->SetCellFusionType(fusion);
    BLXApproximationParameters approximation = base->GetApproximationParameters();
    approximation.SetApproxEnabled(true);
    approximation.SetToleranceEnabled(true);
    approximation.SetTolerance(tolerance);
    approximation.SetCellFusionType(fusion);
    base->SetApproximationParameters(approximation);
    BLXCellRestructuringParameters cells = base->GetCellRestructuringParameters();
    cells.SetRestructuringType(restructuring);
    base->SetCellRestructuringParameters(cells);
  }
  // Runs on the body; the state, the error number (0 without an error) and
  // the result body when there is one.
  static int RunOn(BLXISurfaceConversionOperator* op, const BLXBody_var& body, BLXBody_var* result = nullptr,
                   int* errorNumber = nullptr) {
    op->SetPrepareSurfaces(body);
    BLXITopologicalOperator_var base = Base(op);
    const int state = base->Run();
    ConversionErrorHandle error = DRXAdopt(base->GetState());
    if (errorNumber) {
      const auto* product = dynamic_cast<const BLXProductError*>(error.get());
      *errorNumber = product ? product->GetErrorNumber() : 0;
    }
    BLXBody_var taken;
    base->GetResult(taken);
    if (result) *result = taken;
    return state;
  }
  static double Reported(BLXISurfaceConversionOperator* op, DRXMathPoint* where = nullptr) {
    DRXRawColldouble* list = op->GetDeviationList();
    DRXListValDRXMathPoint* positions = op->GetDeviationPositionList();
    if (!list || list->Size() != 1 || !positions || positions->Size() != 1) return -99.0;
    if (where) *where = (*positions)[1];
    return (*list)[1];
  }
  BLXBody_var ContainerBody(std::initializer_list<KorCgEntity*> members) {
    auto* container = new KorBtContainer();
    for (KorCgEntity* m : members) container->add_member(m);
    DRXGeoFactory_var f(factory);
    BLXBody_var body;
    if (FAILED(BLXCreateBodyFromContainer(f, container, body))) delete container;
    return body;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(ConversionModule, IdentityDefaultsAndAStoredVersionAboveTheHead) {
  BLXISurfaceConversionOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_NE(base->GetOperatorId(), nullptr);
  EXPECT_EQ(*base->GetOperatorId(), "BLXCLAKorSurfaceConversion");
  EXPECT_TRUE(base->IsAKindOf("BLXCLASurfaceConversion"));
  EXPECT_EQ(base->GetStoredVersion(), 3);
  EXPECT_EQ(op->GetPrepareSurfaces(), nullptr);
  EXPECT_EQ(op->GetModelResolution(), 0.0);
  op->SetModelResolution(0.25);
  EXPECT_EQ(op->GetModelResolution(), 0.25);
  EXPECT_EQ(op->GetDeviationList(), nullptr);
  EXPECT_EQ(op->GetDeviationPositionList(), nullptr);

  BLXISurfaceConversionOperator_var newer = Create(BLXSurfaceConversionParameters::HeadVersion + 1);
  ASSERT_NE(newer.get(), nullptr);
  EXPECT_EQ(RunOn(newer, ShellBody(factory, KorBrTest_make_planar_square(1.0))), 4);
  EXPECT_EQ(newer->GetDeviationList(), nullptr);
}

TEST_F(ConversionModule, ApproximationOffCopiesTheBodyWithDeviationZeroAtTheOrigin) {
  BLXISurfaceConversionOperator_var op = Create();
  BLXBody_var input = EntityBody(factory, ConversionWaveBoard());
  BLXBody_var result;
  ASSERT_EQ(RunOn(op, input, &result), 0);
  DRXMathPoint where(1, 1, 1);
  EXPECT_EQ(Reported(op, &where), 0.0);
  EXPECT_EQ(where.GetX(), 0.0);
  EXPECT_EQ(where.GetY(), 0.0);
  EXPECT_EQ(where.GetZ(), 0.0);
  ASSERT_NE(result, nullptr);
  const ConversionShape shape = ConversionShapeOf(result);
  EXPECT_EQ(shape.shells, 1);
  EXPECT_EQ(shape.faces, 4);
  EXPECT_FALSE(shape.oneFrame);  // the faces as they were
  const auto* in = dynamic_cast<const KorCgSplineSurface*>(BLXGetBodyFirstFace(input)->geometry());
  const auto* out = dynamic_cast<const KorCgSplineSurface*>(BLXGetBodyFirstFace(result)->geometry());
  ASSERT_TRUE(in && out);
  ASSERT_EQ(out->n_control_points(), in->n_control_points());
  EXPECT_EQ(out->control_point(2, 3).distance(in->control_point(2, 3)), 0.0);
}

TEST_F(ConversionModule, RationalCylinderBecomesPolynomialWithinTheToleranceInPlace) {
  BLXISurfaceConversionOperator_var op = Create();
  Approximate(op, 1e-4, 0, 0);
  BLXBody_var result;
  ASSERT_EQ(RunOn(op, ShellBody(factory, KorBrTest_make_quarter_cylinder_face(20.0, 10.0)), &result), 0);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(BLXGetBodyFirstFace(result)->geometry()->is_rational());
  const double measured = ConversionRadialError(BLXGetBodyContainer(result), 20.0);
  EXPECT_LE(measured, 1e-4);
  const double reported = Reported(op);
  EXPECT_GE(reported + 1e-12, measured);
  EXPECT_LE(reported, 1e-4);
}

struct ConversionModeCase {
  const char* name;
  short stored;
  int fusion;
  int restructuring;
  int faces;
  bool oneFrame;  // a chessboard brings the faces into one frame; in place keeps them
};

class ConversionModes : public ConversionModule, public ::testing::WithParamInterface<ConversionModeCase> {};

TEST_P(ConversionModes, StoredVersionFusionAndRestructuringChooseModeAndSplit) {
  const ConversionModeCase& c = GetParam();
  BLXISurfaceConversionOperator_var op = Create(c.stored);
  Approximate(op, 1e-4, c.fusion, c.restructuring);
  BLXBody_var result;
  ASSERT_EQ(RunOn(op, EntityBody(factory, ConversionWaveBoard()), &result), 0);
  const ConversionShape shape = ConversionShapeOf(result);
  EXPECT_EQ(shape.shells, 1);
  EXPECT_EQ(shape.faces, c.faces);
  EXPECT_EQ(shape.oneFrame, c.oneFrame);
  // The faces already meet the options: their geometry stays.
  EXPECT_LE(Reported(op), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, ConversionModes,
                         ::testing::Values(ConversionModeCase{"HeadInPlace", -1, 0, 1, 4, false},
                                           ConversionModeCase{"HeadFusionSplits", -1, 1, 1, 36, true},
                                           ConversionModeCase{"HeadFusionWithoutRestructuringFuses", -1, 1, 0, 1, true},
                                           ConversionModeCase{"Version3FusionSplits", 3, 1, 1, 36, true},
                                           ConversionModeCase{"Version0ChessboardNeverSplits", 0, 0, 1, 4, true},
                                           ConversionModeCase{"Version2FusesWithoutSplit", 2, 1, 1, 1, true}),
                         [](const ::testing::TestParamInfo<ConversionModeCase>& info) { return info.param.name; });

TEST_F(ConversionModule, MembersThatAreNoShellPassThroughBothModes) {
  for (const int fusion : {0, 1}) {
    BLXISurfaceConversionOperator_var op = Create();
    Approximate(op, 1e-4, fusion, 0);
    std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(9, 6.0));
    KorBrWire* wire = KorBrTest_make_isoparametric_wire(wave.get(), 1, 0.0);
    BLXBody_var result;
    ASSERT_EQ(RunOn(op, ContainerBody({wire, ConversionWaveBoard()}), &result), 0) << fusion;
    const ConversionShape shape = ConversionShapeOf(result);
    EXPECT_EQ(shape.wires, 1) << fusion;
    EXPECT_EQ(shape.shells, 1) << fusion;
    EXPECT_EQ(shape.faces, fusion == 0 ? 4 : 1) << fusion;  // a chessboard with fusion: one face
  }
}

// Two concentric quarter cylinders in one shell, 10 apart: the first pass
// gives two one-face shells, so the pass is repeated on its faces (which
// now meet the options and stay as they are), and the merge cannot join
// them. The reported deviation bounds the distance of the result from the
// input cylinders, measured here.
TEST_F(ConversionModule, RepeatedPassReportsABoundOfTheDistanceFromTheInput) {
  KorArray<KorBrFace*> faces;
  faces.append(KorBrTest_make_quarter_cylinder_face(20.0, 10.0));
  faces.append(KorBrTest_make_quarter_cylinder_face(30.0, 10.0));
  KorBrShellOptions options;
  options.orientate = false;
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, shell, &options).ok());
  BLXISurfaceConversionOperator_var op = Create();
  Approximate(op, 1e-4, 1, 0);
  BLXBody_var result;
  ASSERT_EQ(RunOn(op, EntityBody(factory, shell), &result), 0);
  const KorBtContainer* container = BLXGetBodyContainer(result);
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->size(), 2u);
  // Each result shell lies on one of the cylinders.
  double measured = 0.0;
  for (KorCgEntity* member : *container) {
    KorBtContainer one;
    one.add_member(member);
    measured = std::max(measured, std::min(ConversionRadialError(&one, 20.0), ConversionRadialError(&one, 30.0)));
    one.remove_member(member);
  }
  const double reported = Reported(op);
  EXPECT_GT(measured, 0.0);
  EXPECT_GE(reported + 1e-12, measured);
  EXPECT_LE(reported, 1e-4);
}

// An L of three squares is no chessboard: three one-face shells, the same
// again on the repeat, then merged into one shell of three faces.
TEST_F(ConversionModule, ShellsThatShareSidesAreMergedAfterTheLastPass) {
  KorArray<KorBrFace*> faces;
  faces.append(ConversionSquare(0, 0));
  faces.append(ConversionSquare(1, 0));
  faces.append(ConversionSquare(0, 1));
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, shell).ok());
  BLXISurfaceConversionOperator_var op = Create();
  Approximate(op, 1e-4, 1, 0);
  BLXBody_var result;
  ASSERT_EQ(RunOn(op, EntityBody(factory, shell), &result), 0);
  const ConversionShape shape = ConversionShapeOf(result);
  EXPECT_EQ(shape.shells, 1);
  EXPECT_EQ(shape.faces, 3);
  const auto* merged = dynamic_cast<const KorBrShell*>(BLXGetBodyContainer(result)->member(0));
  ASSERT_NE(merged, nullptr);
  KorArray<KorBrEdge*> edges;
  merged->get_edges(edges);
  int shared = 0;
  for (KorBrEdge* e : edges) shared += e->n_diredges() == 2 ? 1 : 0;
  EXPECT_EQ(shared, 2);
  EXPECT_LE(Reported(op), 1e-12);
}

// A shell that left its squares unsewn: a strip of two (the second turned)
// and one apart. The first pass gives three one-face shells; the repeat on
// their faces regroups the strip into one board (the turned square brought
// into its frame, which no merge does). With cell fusion the board becomes
// one face: two one-face shells, fewer than three, so the pass repeats once
// more (its shells, like those of every pass before the last, go to the
// temporary container: 3 + 2, then 2 merge inputs). Without fusion (stored
// version 0) the board is a shell of two faces and the repeat stops (3, then
// 2 merge inputs).
struct ConversionRepeatCase {
  const char* name;
  short stored;
  int fusion;
  int faces;
  int temporaryShells;
};

class ConversionRepeats : public ConversionModule, public ::testing::WithParamInterface<ConversionRepeatCase> {};

TEST_P(ConversionRepeats, RepeatWhileFewerOneFaceShellsThenMerge) {
  const ConversionRepeatCase& c = GetParam();
  KorArray<KorBrFace*> faces;
  faces.append(ConversionSquare(0, 0));
  faces.append(ConversionSquare(1, 0, true));
  faces.append(ConversionSquare(5, 0));
  KorBrShellOptions apart;
  apart.sew = false;
  apart.orientate = false;
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, shell, &apart).ok());
  BLXISurfaceConversionOperator_var op = Create(c.stored);
  Approximate(op, 1e-4, c.fusion, 0);
  BLXBody_var result;
  ASSERT_EQ(RunOn(op, EntityBody(factory, shell), &result), 0);
  const ConversionShape shape = ConversionShapeOf(result);
  EXPECT_EQ(shape.shells, 2);
  EXPECT_EQ(shape.faces, c.faces);
  EXPECT_TRUE(shape.oneFrame);
  EXPECT_LE(Reported(op), 1e-12);
  auto* access = dynamic_cast<BLXOperatorPluginAccess*>(Base(op).get());
  ASSERT_NE(access, nullptr);
  int temporaryShells = 0;
  for (KorCgEntity* member : *access->GetAdaptor().temporary_container())
    temporaryShells += dynamic_cast<KorBrShell*>(member) ? 1 : 0;
  EXPECT_EQ(temporaryShells, c.temporaryShells);
}

INSTANTIATE_TEST_SUITE_P(Table, ConversionRepeats,
                         ::testing::Values(ConversionRepeatCase{"FusedBoardRepeatsOnceMore", -1, 1, 2, 7},
                                           ConversionRepeatCase{"BoardOfTwoFacesStops", 0, 0, 3, 5}),
                         [](const ::testing::TestParamInfo<ConversionRepeatCase>& info) { return info.param.name; });

TEST_F(ConversionModule, FailureTable) {
  // No body, a disposed body: 2 from Check, outputs untouched.
  BLXISurfaceConversionOperator_var op = Create();
  EXPECT_EQ(RunOn(op, BLXBody_var()), 2);
  BLXBody_var disposed = ShellBody(factory, KorBrTest_make_planar_square(1.0));
  factory->Remove(disposed);
  EXPECT_EQ(RunOn(op, disposed), 2);
  EXPECT_EQ(op->GetDeviationList(), nullptr);

  // A body without kernel content: 2 at the conversion.
  EXPECT_EQ(RunOn(op, factory->CreateBody()), 2);
  EXPECT_EQ(op->GetDeviationList(), nullptr);

  // An empty container: nothing measured (-1) and no result body (6); the
  // outputs are written all the same.
  BLXISurfaceConversionOperator_var empty = Create();
  Approximate(empty, 1e-4, 0, 0);
  EXPECT_EQ(RunOn(empty, ContainerBody({})), 6);
  EXPECT_EQ(Reported(empty), -1.0);

  // A resolution the run cannot use is taken as 0.
  for (const double resolution : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
    BLXISurfaceConversionOperator_var taken = Create();
    taken->SetModelResolution(resolution);
    Approximate(taken, 1e-4, 0, 0);
    EXPECT_EQ(RunOn(taken, ShellBody(factory, KorBrTest_make_quarter_cylinder_face(20.0, 10.0))), 0);
    EXPECT_LE(Reported(taken), 1e-4);
  }

  // A face collapsed onto a line cannot be approximated: 21 in place, 6 as
  // a chessboard; the outputs stay as they were.
  for (const int fusion : {0, 1}) {
    const KorSbQrtBSpline cubic(3, {0.0, 1.0}, {4, 4});
    KorArray<Kor3dPoint> points;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(i / 3.0, 0, 0));
    BLXISurfaceConversionOperator_var collapsed = Create();
    Approximate(collapsed, 1e-4, fusion, 0);
    BLXApproximationParameters biquadratic = Base(collapsed)->GetApproximationParameters();
    biquadratic.SetMinOrderU(3);
    biquadratic.SetMaxOrderU(3);
    biquadratic.SetMinOrderV(3);
    biquadratic.SetMaxOrderV(3);
    Base(collapsed)->SetApproximationParameters(biquadratic);
    const BLXBody_var line =
        ShellBody(factory, new KorBrFace(new KorCgSplineSurface(cubic, cubic, points, nullptr, true), true));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(RunOn(collapsed, line), fusion == 0 ? 21 : 6);
    EXPECT_EQ(collapsed->GetDeviationList(), nullptr);
  }

  // In place, one cubic segment per face cannot keep the wave's seams within
  // the shell's tolerance: 21, an input error of the operator's catalogue.
  BLXISurfaceConversionOperator_var tight = Create();
  Approximate(tight, 1e-6, 0, 0);
  BLXITopologicalOperator_var base = Base(tight);
  BLXApproximationParameters approximation = base->GetApproximationParameters();
  approximation.SetMinOrderU(4);
  approximation.SetMaxOrderU(4);
  approximation.SetMinOrderV(4);
  approximation.SetMaxOrderV(4);
  approximation.SetMinSegmentsU(1);
  approximation.SetMaxSegmentsU(1);
  approximation.SetMinSegmentsV(1);
  approximation.SetMaxSegmentsV(1);
  base->SetApproximationParameters(approximation);
  int number = 0;
  EXPECT_EQ(RunOn(tight, EntityBody(factory, ConversionWaveBoard()), nullptr, &number), 21);
  EXPECT_EQ(number, 21);
  EXPECT_EQ(tight->GetDeviationList(), nullptr);

  // The same limits on a chessboard miss the tolerance: a quality code.
  BLXISurfaceConversionOperator_var quality = Create();
  approximation.SetCellFusionType(1);
  Base(quality)->SetApproximationParameters(approximation);
  const int state = RunOn(quality, EntityBody(factory, ConversionWaveBoard()));
  EXPECT_GE(state, 21);
  EXPECT_LE(state, 31);
  EXPECT_EQ(quality->GetDeviationList(), nullptr);
}

}  // namespace
