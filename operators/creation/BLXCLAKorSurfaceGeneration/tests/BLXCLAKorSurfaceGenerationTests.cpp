// The surface-generation operator through the component runtime: the
// interface's slot order, defaults and the version table, the patches
// measured on the result face (automatic patch in the fitted or given plane,
// the representations, the region patch), the dependency records with the
// input entities as sources, and the state table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXDataMappingParameters.h"
#include "BLXISurfaceGenerationOperator.h"
#include "BLXKorBody.h"
#include "BLXOpaqueOperationBehaviourParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXSurfaceGenerationParameters.h"
#include "BLXTopAdaptorFailure.h"
#include "BLXVirtualSlot.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtSourceObject.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorSb.h"

using namespace BLXBodyFixtures;

namespace {
using Itf = BLXISurfaceGenerationOperator;

// The three lines in the plane z = 2 that most cases generate over, and the
// end points that span their box (the lines' every point lies between them).
std::vector<std::vector<Kor3dPoint>> GenerationLines() {
  // In each line the control points lie on one straight segment, (5, 4.5) being the midpoint of
  // (1, 4) and (9, 5). The Bezier curves built from them are therefore straight too, and their
  // extremes in whatever direction are end points. Together they span x from 0 to 10 and y from 0
  // to 8.
  return {{Kor3dPoint(0, 0, 2), Kor3dPoint(10, 1, 2)},
          {Kor3dPoint(1, 4, 2), Kor3dPoint(5, 4.5, 2), Kor3dPoint(9, 5, 2)},
          {Kor3dPoint(0, 8, 2), Kor3dPoint(10, 7, 2)}};
}

std::vector<Kor3dPoint> GenerationLinePoints() {
  // Flattens the lines into seven points. They can stand in for the whole curves when an extent is
  // measured, because a straight segment reaches its extremes at its ends, also after projection
  // into a tilted plane.
  std::vector<Kor3dPoint> all;
  for (const auto& line : GenerationLines()) all.insert(all.end(), line.begin(), line.end());
  return all;
}

// The face's corner at the normalised parameters (s, t) of its uv box.
Kor3dPoint GenerationAt(const KorBrFace& face, double s, double t) {
  // The box is read from the face instead of being taken as 0 to 1, so the helper works for
  // whatever parameter range the generated surface has. With u from 2 to 6, s = 0.25 gives u = 3.
  const KorUVPar lo = face.uv_min(), hi = face.uv_max();
  return face.position(KorUVPar(lo.u() + s * (hi.u() - lo.u()), lo.v() + t * (hi.v() - lo.v())));
}

// The face is a rectangle in `plane` whose edges stand 0.1 % of the points'
// half extent beyond the feet of `points` in the plane, measured along each
// edge.
void ExpectPatchJustBeyond(const KorBrFace& face, const Kor3dPlane& plane, const std::vector<Kor3dPoint>& points) {
  // All measurements start from the patch's own corners, so the checks hold however the generator
  // turns the patch within the plane or orders u and v.
  const Kor3dPoint p00 = GenerationAt(face, 0, 0), p10 = GenerationAt(face, 1, 0), p01 = GenerationAt(face, 0, 1),
                   p11 = GenerationAt(face, 1, 1);
  // Nine samples, not just the corners: a patch with its four corners in the plane could still
  // bulge between them, which the samples at 0.3 and 0.6 would show.
  for (double s : {0.0, 0.3, 1.0})
    for (double t : {0.0, 0.6, 1.0}) EXPECT_LT(plane.distance(GenerationAt(face, s, t)), 1e-9);
  // The fourth corner must close the parallelogram spanned by the two edges at p00. With the right
  // angle checked next, that makes the outline a rectangle.
  EXPECT_LT(p11.distance(p10 + (p01 - p00)), 1e-9);
  const Kor3dVector e1 = p10 - p00, e2 = p01 - p00;
  // % is the dot product. Scaling the bound by both lengths makes this a limit on the cosine of
  // the angle, independent of the patch's size.
  EXPECT_LT(std::fabs(e1 % e2), 1e-9 * e1.length() * e2.length());
  for (const Kor3dVector& edge : {e1, e2}) {
    const Kor3dVector unit = edge / edge.length();
    // Both start far outside the possible range, so the first point replaces them.
    double lo = 1e300, hi = -1e300;
    for (const Kor3dPoint& p : points) {
      // Each point is first dropped into the plane, then measured along the edge from p00. That
      // makes lo the gap between the patch's border and the nearest foot, and hi the distance to
      // the farthest one.
      lo = std::min(lo, (plane.project(p) - p00) % unit);
      hi = std::max(hi, (plane.project(p) - p00) % unit);
    }
    const double extent = hi - lo;
    // Guards the two checks below, which scale with the extent: with all feet in one spot they
    // would accept a patch shrunk to a point.
    EXPECT_GT(extent, 1.0);
    // For an extent of 10 the gap at the start is 0.005 and the edge is 10.01 long. The farthest
    // foot is then at 10.005, which leaves 0.005 at the other end as well, so these two checks
    // cover both sides.
    EXPECT_NEAR(lo, 0.0005 * extent, 1e-7);
    EXPECT_NEAR(edge.length(), 1.001 * extent, 1e-7);
  }
}

// Fixture that builds the operator through the component runtime, feeds it with bodies and keeps
// what a test reads after the run. The factory is declared first and so destroyed last, after the
// result body and the configuration have been released.
class SurfaceGenerationModule : public ::testing::Test {
 public:
  // A stored value of -1 stands for a configuration without an entry for these parameters; other
  // values are written into it, negative ones included. Each call replaces the fixture's
  // configuration with a new one, so versions do not carry over from an operator created earlier
  // in the same test.
  BLXISurfaceGenerationOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXSurfaceGenerationParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void. A failed
    // creation is reported here, and the caller still gets a handle to check.
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXISurfaceGenerationOperator, op, f, &topData), S_OK);
    return BLXISurfaceGenerationOperator_var(op.get());
  }
  // Run, GetResult and the version query belong to the topological operator interface, so the
  // tests go through this handle for them and through op for the inputs.
  static BLXITopologicalOperator_var Base(BLXISurfaceGenerationOperator* op) { return BLXITopologicalOperator_var(op); }
  // Crosses from the operator interface to the plugin access interface, which the same object has
  // to implement. Tests use the adaptor to look at the dependency records and the result
  // container, which the public interface does not show.
  static BLXTopAdaptor& Adaptor(BLXISurfaceGenerationOperator* op) {
    return dynamic_cast<BLXOperatorPluginAccess*>(Base(op).get())->GetAdaptor();
  }
  // One body per line, each holding its Bezier curve alone; the curves are
  // kept to compare with what the run lends to the engine.
  DRXListValBLXBody_var LineBodies() {
    DRXListValBLXBody_var bodies;
    for (const auto& line : GenerationLines()) {
      KorArray<Kor3dPoint> points;
      for (const Kor3dPoint& p : line) points.append(p);
      auto* curve = new KorCgBezierCurve(points);
      // Stored in the order of the bodies, so curves[k] belongs to the k-th line. Repeated calls
      // append without clearing; a test that reads the curves should call this once and keep the
      // bodies alive, since these pointers own nothing.
      curves.push_back(curve);
      bodies.Append(EntityBody(factory, curve));
    }
    return bodies;
  }
  // Runs and takes the result body; its first face, or null.
  const KorBrFace* RunToFace(BLXISurfaceGenerationOperator* op) {
    EXPECT_EQ(Base(op)->Run(), 0);
    // The body goes into the fixture's member because the returned face belongs to it. With a
    // local handle the face pointer could outlive its body.
    EXPECT_EQ(Base(op)->GetResult(result), S_OK);
    return result ? BLXGetBodyFirstFace(result) : nullptr;
  }
  static void SetPlane(BLXISurfaceGenerationOperator* op, const std::vector<Kor3dPoint>& positions,
                       const std::vector<Kor3dVector>& vectors) {
    // The lists are local and end with this function, so it depends on the setters copying what
    // they are given. Empty vectors arrive as empty lists, not as null pointers.
    DRXListValDRXMathPoint p;
    DRXListValDRXMathVector v;
    for (const Kor3dPoint& x : positions) p.Append(DRXMathPoint(x.x(), x.y(), x.z()));
    for (const Kor3dVector& x : vectors) v.Append(DRXMathVector(x.x(), x.y(), x.z()));
    op->SetPlanePositions(&p);
    op->SetPlaneVectors(&v);
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
  std::vector<const KorCgBezierCurve*> curves;  // held by the bodies
  // Keeps the body of the last RunToFace alive while the test measures its face; another call in
  // the same test replaces it and ends the use of the earlier face.
  BLXBody_var result;
};

// The operation interface: 28 methods, a getter and a setter for each input,
// in slot order right after those of DRXBaseUnknown, and no more.
TEST(SurfaceGenerationInterface, TwentyEightMethodsInSlotOrder) {
  // Its method takes the first slot after those inherited from DRXBaseUnknown, which is where the
  // interface's own methods have to begin.
  struct FirstOwn : DRXBaseUnknown {
    virtual void Own() = 0;
  };
  // Its method takes the slot right after the interface's last one. A method added to the end of
  // the interface would leave the 28 listed slots unchanged but would move this one.
  struct AfterTheInterface : Itf {
    virtual void Next() = 0;
  };
  // The order of this list is the binary contract: getter before setter for each input. Callers
  // compiled against the interface find methods by slot, so swapping two declarations would make
  // them call the wrong one.
  const std::vector<std::ptrdiff_t> slots = {BLXVirtualSlot(&Itf::GetObjects),
                                             BLXVirtualSlot(&Itf::SetObjects),
                                             BLXVirtualSlot(&Itf::GetGenerationType),
                                             BLXVirtualSlot(&Itf::SetGenerationType),
                                             BLXVirtualSlot(&Itf::GetSurfaceType),
                                             BLXVirtualSlot(&Itf::SetSurfaceType),
                                             BLXVirtualSlot(&Itf::GetOrder),
                                             BLXVirtualSlot(&Itf::SetOrder),
                                             BLXVirtualSlot(&Itf::GetSegments),
                                             BLXVirtualSlot(&Itf::SetSegments),
                                             BLXVirtualSlot(&Itf::GetDoSmoothing),
                                             BLXVirtualSlot(&Itf::SetDoSmoothing),
                                             BLXVirtualSlot(&Itf::GetSmoothingFactor),
                                             BLXVirtualSlot(&Itf::SetSmoothingFactor),
                                             BLXVirtualSlot(&Itf::GetTolerance),
                                             BLXVirtualSlot(&Itf::SetTolerance),
                                             BLXVirtualSlot(&Itf::GetUseRelativeTolerance),
                                             BLXVirtualSlot(&Itf::SetUseRelativeTolerance),
                                             BLXVirtualSlot(&Itf::GetRelativeTolerance),
                                             BLXVirtualSlot(&Itf::SetRelativeTolerance),
                                             BLXVirtualSlot(&Itf::GetPlanePositions),
                                             BLXVirtualSlot(&Itf::SetPlanePositions),
                                             BLXVirtualSlot(&Itf::GetPlaneVectors),
                                             BLXVirtualSlot(&Itf::SetPlaneVectors),
                                             BLXVirtualSlot(&Itf::GetRegionPoints),
                                             BLXVirtualSlot(&Itf::SetRegionPoints),
                                             BLXVirtualSlot(&Itf::GetProjectInPlane),
                                             BLXVirtualSlot(&Itf::SetProjectInPlane)};
  const std::ptrdiff_t first = BLXVirtualSlot(&FirstOwn::Own);
  // The inherited methods must occupy slots of their own. A 0 here would mean that the offsets
  // below are counted from the wrong place.
  ASSERT_GT(first, 0);
  ASSERT_EQ(slots.size(), 28u);
  // The k-th entry must be in slot first + k: GetObjects at first, SetProjectInPlane at first +
  // 27. The index is printed on failure to point to the misplaced method.
  for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(slots[k], first + static_cast<std::ptrdiff_t>(k)) << k;
  EXPECT_EQ(BLXVirtualSlot(&AfterTheInterface::Next), first + 28);
}

TEST_F(SurfaceGenerationModule, DefaultsAndListSettersThroughTheInterface) {
  BLXISurfaceGenerationOperator_var op = Create();
  // Stops the test here, since every check below goes through this pointer.
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(*Base(op)->GetOperatorId(), "BLXCLAKorSurfaceGeneration");
  EXPECT_EQ(Base(op)->GetStoredVersion(), 0);
  EXPECT_EQ(op->GetObjects().Size(), 0);
  EXPECT_EQ(op->GetGenerationType(), Itf::AutomaticPatch);
  EXPECT_EQ(op->GetSurfaceType(), Itf::Bezier);
  EXPECT_EQ(op->GetOrder(), 2);
  EXPECT_EQ(op->GetSegments(), 1);
  EXPECT_EQ(op->GetDoSmoothing(), 0);
  EXPECT_EQ(op->GetSmoothingFactor(), 0.0);
  // An exact comparison is right for this default: it is a stored constant and not a computed
  // value, so both sides are the same double.
  EXPECT_EQ(op->GetTolerance(), 0.1);
  EXPECT_EQ(op->GetUseRelativeTolerance(), 0);
  EXPECT_EQ(op->GetRelativeTolerance(), 1);
  EXPECT_EQ(op->GetProjectInPlane(), 0);
  // Sizes cannot be negative, so a sum of 0 proves all three lists empty at once.
  EXPECT_EQ(op->GetPlanePositions().Size() + op->GetPlaneVectors().Size() + op->GetRegionPoints().Size(), 0);

  DRXListValDRXMathPoint points;
  points.Append(DRXMathPoint(1, 2, 3));
  points.Append(DRXMathPoint(4, 5, 6));
  op->SetRegionPoints(&points);
  points.Append(DRXMathPoint(7, 8, 9));  // the operator keeps its own copy
  ASSERT_EQ(op->GetRegionPoints().Size(), 2);
  // These lists count from 1: index 2 is the second point, (4, 5, 6), whose z is 6.
  EXPECT_EQ(op->GetRegionPoints()[2].GetZ(), 6.0);
  // A null list is a valid argument and empties the input instead of leaving the earlier points in
  // place.
  op->SetRegionPoints(nullptr);
  EXPECT_EQ(op->GetRegionPoints().Size(), 0);
}

// The components a run needs, and only those: the own parameters, data
// mapping and the opaque operation behaviour.
TEST_F(SurfaceGenerationModule, AttachesOwnDataMappingAndBehaviourComponents) {
  BLXISurfaceGenerationOperator_var op = Create();
  auto* top = dynamic_cast<BLXTopOperator*>(Base(op).get());
  ASSERT_NE(top, nullptr);
  // dynamic_cast gives null both for a missing component and for one of another type, so a single
  // check covers both.
  EXPECT_NE(dynamic_cast<BLXSurfaceGenerationParameters*>(top->GetComponentParameters(BLXTopOperator::OwnParameters)),
            nullptr);
  EXPECT_NE(dynamic_cast<BLXDataMappingParameters*>(top->GetComponentParameters(BLXTopOperator::DataMapping)), nullptr);
  EXPECT_NE(dynamic_cast<BLXOpaqueOperationBehaviourParameters*>(
                top->GetComponentParameters(BLXTopOperator::OpaqueOperationBehaviour)),
            nullptr);
  // These must stay unattached: a component added by mistake would be found here even if the
  // results of a run did not change.
  for (int type : {BLXTopOperator::ApproximationMapping, BLXTopOperator::CellRestructuringMapping,
                   BLXTopOperator::ResultQualitiesMapping})
    EXPECT_EQ(top->GetComponentParameters(type), nullptr) << type;
}

// Head version 0: every stored version the framework lets through is
// accepted; one above the head is refused at registration, and the run then
// ends with 4.
TEST_F(SurfaceGenerationModule, VersionTable) {
  struct Case {
    short stored;
    HRESULT registration;
  };
  // The first column is also what Create receives, so -1 tests a configuration without an entry,
  // while -5 is really stored. HeadVersion + 1 is written relative to the constant and keeps
  // testing the first refused version when the head moves up.
  for (const Case& c :
       {Case{-1, S_OK}, Case{0, S_OK}, Case{-5, S_OK}, Case{BLXSurfaceGenerationParameters::HeadVersion + 1, E_FAIL}}) {
    SCOPED_TRACE(c.stored);
    BLXAssertionRecorder hooks;
    DRX_var<DRXSoftwareConfiguration> stored = DRXAdopt(new DRXSoftwareConfiguration());
    if (c.stored != -1) stored->SetVersion(GUID_BLXSurfaceGenerationParameters, c.stored);
    // The parameters are first registered on their own, with a separate configuration holding the
    // same version. This shows the HRESULT itself, which the run further down only reflects in its
    // state.
    BLXUtlAlgorithmVersioningService service(stored);
    BLXSurfaceGenerationParameters parameters;
    EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), c.registration);

    BLXISurfaceGenerationOperator_var op = Create(c.stored);
    // Valid objects are set in every case, so that the state depends on the version alone; without
    // objects the run would end with 1.
    op->SetObjects(LineBodies());
    EXPECT_EQ(Base(op)->Run(), c.registration == S_OK ? 0 : 4);
  }
}

// One row of the table: the type and order to ask for, then what the surface must be. The degree
// is one less than the order, so order 4 expects cubic in both directions.
struct RepresentationCase {
  const char* name;
  Itf::SurfaceTypeValues type;
  int order;
  bool bezier;
  int degree;
};

class SurfaceGenerationRepresentation : public SurfaceGenerationModule,
                                        public ::testing::WithParamInterface<RepresentationCase> {};

// Three curves in z = 2 and no plane: a patch in z = 2 over their box, 0.1 %
// of the half extent wider on every side, of the representation and degree
// asked.
TEST_P(SurfaceGenerationRepresentation, PatchInTheCurvesPlaneJustBeyondTheirBox) {
  const RepresentationCase& c = GetParam();
  BLXISurfaceGenerationOperator_var op = Create();
  op->SetObjects(LineBodies());
  op->SetSurfaceType(c.type);
  op->SetOrder(c.order);
  const KorBrFace* face = RunToFace(op);
  ASSERT_NE(face, nullptr);
  // No plane is set in this test, so z = 2 must come out of the fit to the curves themselves.
  ExpectPatchJustBeyond(*face, Kor3dPlane(Kor3dPoint(0, 0, 2), Kor3dDirection(Kor3dVector(0, 0, 1))),
                        GenerationLinePoints());
  const KorCgSurface* surface = face->geometry();
  // The extents would be the same for either representation, so only the class of the surface
  // tells whether the type asked for was used.
  if (c.bezier)
    EXPECT_NE(dynamic_cast<const KorCgBezierSurface*>(surface), nullptr);
  else
    EXPECT_NE(dynamic_cast<const KorCgSplineSurface*>(surface), nullptr);
  EXPECT_EQ(surface->degree_u(), c.degree);
  EXPECT_EQ(surface->degree_v(), c.degree);
}

// The last row asks for the default type and order explicitly. It expects degree 1, the lowest
// degree in the table, while the first two rows differ only in representation.
INSTANTIATE_TEST_SUITE_P(Table, SurfaceGenerationRepresentation,
                         ::testing::Values(RepresentationCase{"BezierOrder4", Itf::Bezier, 4, true, 3},
                                           RepresentationCase{"BSplineOrder4", Itf::BSpline, 4, false, 3},
                                           RepresentationCase{"BezierOrder2", Itf::Bezier, 2, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first two lists are the operator's inputs, the last two members the plane expected from
// them. Where the inputs give no usable plane, the expected one is the plane of the curves.
struct PlaneCase {
  const char* name;
  std::vector<Kor3dPoint> positions;
  std::vector<Kor3dVector> vectors;
  Kor3dPoint origin;  // of the plane the patch is to lie in
  Kor3dVector normal;
};

class SurfaceGenerationPlanes : public SurfaceGenerationModule, public ::testing::WithParamInterface<PlaneCase> {};

// The plane of the automatic patch: through the mean position with the mean
// vector as normal, else the plane the engine fits (z = 2 here).
TEST_P(SurfaceGenerationPlanes, PointsFlattenIntoThePlane) {
  const PlaneCase& c = GetParam();
  BLXISurfaceGenerationOperator_var op = Create();
  op->SetObjects(LineBodies());
  SetPlane(op, c.positions, c.vectors);
  const KorBrFace* face = RunToFace(op);
  ASSERT_NE(face, nullptr);
  // The points are not moved beforehand: the check projects them into the expected plane itself.
  // In a tilted plane the extents are those of the feet, not of the original lines.
  ExpectPatchJustBeyond(*face, Kor3dPlane(c.origin, Kor3dDirection(c.normal)), GenerationLinePoints());
}

// In the first row the means are (5, 4, 6) and (0.2, 0.2, 1). In the second, one vector pairs with
// one position, so (1, 1, -3) is the origin; averaging both positions would give (25.5, 25.5,
// 23.5). The other rows have no usable normal, because the vectors cancel, are missing or are
// zero, or have fewer positions than vectors. Their positions lie at z = 7, so a patch at z = 2
// shows that the whole input is passed over for the fit.
INSTANTIATE_TEST_SUITE_P(Table, SurfaceGenerationPlanes,
                         ::testing::Values(PlaneCase{"TiltedMeanVector",
                                                     {Kor3dPoint(0, 0, 5), Kor3dPoint(10, 8, 7)},
                                                     {Kor3dVector(0.4, 0, 1), Kor3dVector(0, 0.4, 1)},
                                                     Kor3dPoint(5, 4, 6),
                                                     Kor3dVector(0.2, 0.2, 1)},
                                           PlaneCase{"OnlyTheFirstPositionsCount",
                                                     {Kor3dPoint(1, 1, -3), Kor3dPoint(50, 50, 50)},
                                                     {Kor3dVector(0, 0.5, 1)},
                                                     Kor3dPoint(1, 1, -3),
                                                     Kor3dVector(0, 0.5, 1)},
                                           PlaneCase{"OppositeVectorsFitThePlane",
                                                     {Kor3dPoint(0, 0, 7), Kor3dPoint(1, 0, 7)},
                                                     {Kor3dVector(0.3, 0, 1), Kor3dVector(-0.3, 0, -1)},
                                                     Kor3dPoint(0, 0, 2),
                                                     Kor3dVector(0, 0, 1)},
                                           PlaneCase{"PositionsWithoutVectorsFitThePlane",
                                                     {Kor3dPoint(0, 0, 7)},
                                                     {},
                                                     Kor3dPoint(0, 0, 2),
                                                     Kor3dVector(0, 0, 1)},
                                           PlaneCase{"ZeroVectorFitsThePlane",
                                                     {Kor3dPoint(0, 0, 7)},
                                                     {Kor3dVector(0, 0, 0)},
                                                     Kor3dPoint(0, 0, 2),
                                                     Kor3dVector(0, 0, 1)},
                                           PlaneCase{"FewerPositionsThanVectorsFitThePlane",
                                                     {Kor3dPoint(0, 0, 7)},
                                                     {Kor3dVector(0, 0, 1), Kor3dVector(0, 0.1, 1)},
                                                     Kor3dPoint(0, 0, 2),
                                                     Kor3dVector(0, 0, 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bodies of other kinds: a shell of a planar face and a wire of edges lend
// their faces and edges; the patch lies in their plane just beyond the face's
// corners and the wire's vertices.
TEST_F(SurfaceGenerationModule, FacesAndWireEdgesAreGeneratedOverToo) {
  BLXISurfaceGenerationOperator_var op = Create();
  // The corners are read from the square before it is handed to its body, so the expected extent
  // follows the fixture shape's real position.
  KorBrFace* square = KorBrTest_make_planar_square(2.0);
  std::vector<Kor3dPoint> points;
  for (double s : {0.0, 1.0})
    for (double t : {0.0, 1.0}) points.push_back(GenerationAt(*square, s, t));
  const Kor3dPoint wire[3] = {Kor3dPoint(-1, 0.5, 0), Kor3dPoint(3, 1, 0), Kor3dPoint(3.5, 3, 0)};
  // Seven points in all: four corners and three vertices. The faces and edges here are flat and
  // straight, so these points hold the extremes of the whole input.
  points.insert(points.end(), wire, wire + 3);
  DRXListValBLXBody_var bodies;
  bodies.Append(ShellBody(factory, square));
  bodies.Append(EntityBody(factory, KorBrTest_make_polyline_wire({wire[0], wire[1], wire[2]})));
  op->SetObjects(bodies);
  const KorBrFace* face = RunToFace(op);
  ASSERT_NE(face, nullptr);
  // The square's first corner serves as the plane's origin. The wire lies in z = 0, and the patch
  // has to cover both bodies, so leaving either kind of entity out of the input can shorten an
  // edge and fail the check.
  ExpectPatchJustBeyond(*face, Kor3dPlane(points[0], Kor3dDirection(Kor3dVector(0, 0, 1))), points);
}

// Only the representation varies between rows; the expected geometry is the same bilinear patch
// for both, which is why no degree is listed.
struct RegionCase {
  const char* name;
  Itf::SurfaceTypeValues type;
  int order;
};

class SurfaceGenerationRegion : public SurfaceGenerationModule, public ::testing::WithParamInterface<RegionCase> {};

// Four points in their plane: the bilinear patch through them, its corners
// the points in loop order around the parameter square.
TEST_P(SurfaceGenerationRegion, FourPointsGiveTheBilinearPatchThroughThem) {
  const RegionCase& c = GetParam();
  BLXISurfaceGenerationOperator_var op = Create();
  op->SetObjects(LineBodies());
  op->SetGenerationType(Itf::RegionPatch);
  op->SetSurfaceType(c.type);
  op->SetOrder(c.order);
  // Projection is switched on although the points already lie in the plane. It must then leave
  // them where they are, within the tolerance of the corner checks.
  op->SetProjectInPlane(1);
  // A skew quadrilateral in the plane x + z = 3.
  const Kor3dPoint q[4] = {Kor3dPoint(0, 0, 3), Kor3dPoint(2, 0.5, 1), Kor3dPoint(2.5, 3, 0.5),
                           Kor3dPoint(-0.5, 2, 3.5)};
  DRXListValDRXMathPoint region;
  for (const Kor3dPoint& p : q) region.Append(DRXMathPoint(p.x(), p.y(), p.z()));
  op->SetRegionPoints(&region);
  // The position (3, 0, 0) satisfies x + z = 3 and (1, 0, 1) is that plane's normal, so the given
  // plane is exactly the one through the four points.
  SetPlane(op, {Kor3dPoint(3, 0, 0)}, {Kor3dVector(1, 0, 1)});
  const KorBrFace* face = RunToFace(op);
  ASSERT_NE(face, nullptr);
  // The first and third points are opposite corners of the loop. They are fixed at (0, 0) and (1,
  // 1) whichever way round the parameters run.
  EXPECT_LT(GenerationAt(*face, 0, 0).distance(q[0]), 1e-9);
  EXPECT_LT(GenerationAt(*face, 1, 1).distance(q[2]), 1e-9);
  // Around the square one way or the other, the points follow in loop order.
  const bool uFirst = GenerationAt(*face, 1, 0).distance(q[1]) < 1e-9;
  // The two remaining corners are swapped when u runs towards the fourth point. If neither
  // orientation fits, one of the next two checks fails, so this choice does not hide a wrong
  // corner.
  const Kor3dPoint& atU = uFirst ? q[1] : q[3];
  const Kor3dPoint& atV = uFirst ? q[3] : q[1];
  EXPECT_LT(GenerationAt(*face, 1, 0).distance(atU), 1e-9);
  EXPECT_LT(GenerationAt(*face, 0, 1).distance(atV), 1e-9);
  for (double s : {0.25, 0.5, 0.9})
    for (double t : {0.1, 0.5, 0.75}) {
      // The four weights sum to 1. At s = t = 0.5 each is 0.25 and the point is the mean of the
      // corners, (1, 1.375, 2), which again satisfies x + z = 3.
      const Kor3dPoint bilinear = Kor3dPoint() + q[0].vector() * ((1 - s) * (1 - t)) + atU.vector() * (s * (1 - t)) +
                                  q[2].vector() * (s * t) + atV.vector() * ((1 - s) * t);
      EXPECT_LT(GenerationAt(*face, s, t).distance(bilinear), 1e-9);
    }
}

// The B-spline row asks for order 4 and is still held to the bilinear formula at inner parameters.
// Its parametrisation must therefore stay bilinear too, not just its outline.
INSTANTIATE_TEST_SUITE_P(Table, SurfaceGenerationRegion,
                         ::testing::Values(RegionCase{"BezierOrder2", Itf::Bezier, 2},
                                           RegionCase{"BSplineOrder4", Itf::BSpline, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The face, then each of its edges (index 0), each recorded as made from
// every input entity: the model's copies of the three curves, still alive
// and unchanged after the run.
TEST_F(SurfaceGenerationModule, DependencyRecordsTakeTheInputEntitiesAsSources) {
  BLXISurfaceGenerationOperator_var op = Create();
  op->SetObjects(LineBodies());
  op->SetOrder(4);
  ASSERT_EQ(Base(op)->Run(), 0);
  const KorObjectDependency* recorder = Adaptor(op).dependency_recorder();
  ASSERT_NE(recorder, nullptr);
  // The count is asserted before the loop because the index arithmetic below relies on blocks of
  // three: records 0 to 2 for the face, 3 to 5 for the first edge, and so on up to 14.
  const std::size_t n = recorder->n_records();
  ASSERT_EQ(n, 3u * 5u);  // three sources, for the face and its four edges
  std::set<const KorObject*> edges;
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const KorObjectDependency::Record& r = recorder->record(i);
    EXPECT_EQ(r.type, KorObjectDependency::Generation);
    EXPECT_EQ(r.separator, 1);
    // Sources in list order within each target.
    const auto* source = dynamic_cast<const KorCgBezierCurve*>(static_cast<const KorCgEntity*>(r.source));
    ASSERT_NE(source, nullptr);
    // The position within a block picks the source. Record 7, for example, lies in the second
    // edge's block, and 7 % 3 = 1 makes the second curve its source.
    const KorCgBezierCurve* original = curves[i % 3];
    // The source itself is the copy; this call leads from it back to the curve the test put into
    // the body. Reading the copy's control points afterwards also shows that it is still valid
    // once the run is over.
    EXPECT_EQ(get_zpk_source_object_from_object(source), original);
    ASSERT_EQ(source->n_control_points(), original->n_control_points());
    for (std::size_t k = 0; k < source->n_control_points(); ++k)
      EXPECT_EQ(source->control_point(k).distance(original->control_point(k)), 0.0);
    if (i < 3) {
      EXPECT_NE(dynamic_cast<const KorBrFace*>(r.target), nullptr);
      // Face records must carry no qualifier at all, which differs from the edges' qualifier of 0.
      // Code reading these records has to test the flag before the value.
      EXPECT_FALSE(r.has_qualifier);
    } else {
      EXPECT_NE(dynamic_cast<const KorBrEdge*>(r.target), nullptr);
      EXPECT_TRUE(r.has_qualifier);
      EXPECT_EQ(r.qualifier, 0);
      // Each edge is inserted three times, once per source, and the set keeps it once. A size of 4
      // at the end proves four distinct edges instead of one edge recorded repeatedly.
      edges.insert(r.target);
    }
  }
  EXPECT_EQ(edges.size(), 4u);
}

// States from real input, and from the adaptor's failure switches where real
// input cannot reach a row.
TEST_F(SurfaceGenerationModule, StateTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The setup function receives the fixture as an argument, so a row can make its bodies with the
  // test's own factory.
  struct Case {
    const char* name;
    std::function<void(SurfaceGenerationModule&, BLXISurfaceGenerationOperator*)> set;
    int state;
  };
  // Gives a row valid objects, so that the one bad setting added after it is what decides the
  // state.
  const auto lines = [](SurfaceGenerationModule& m, BLXISurfaceGenerationOperator* op) {
    op->SetObjects(m.LineBodies());
  };
  // In this table, 1 means that the input bodies are missing or cannot be used, 2 that a setting
  // is refused, and 5 that the settings were accepted but no surface came out.
  const std::vector<Case> cases = {
      {"no objects", [](auto&, auto*) {}, 1},
      {"a disposed body",
       [](SurfaceGenerationModule& m, BLXISurfaceGenerationOperator* op) {
         // Only the first of three bodies is disposed: a single unusable entry must fail the run
         // instead of being skipped.
         DRXListValBLXBody_var bodies = m.LineBodies();
         DRXGeoFactory_var f(m.factory.get());
         BLXBody_var gone = bodies[1];
         DestroyBLXBody(f, gone);
         op->SetObjects(bodies);
       },
       1},
      {"order 1",
       [&](auto& m, auto* op) {
         lines(m, op);
         op->SetOrder(1);
       },
       2},
      {"order above the kernel's",
       [&](auto& m, auto* op) {
         lines(m, op);
         // The order is the degree plus 1, so the highest possible order is max_degree() + 1 and
         // this is the first one above it.
         op->SetOrder(KorSb::max_degree() + 2);
       },
       2},
      {"tolerance not a number",
       [&](auto& m, auto* op) {
         lines(m, op);
         op->SetTolerance(nan);
       },
       2},
      {"smoothing factor not a number",
       [&](auto& m, auto* op) {
         lines(m, op);
         // Smoothing has to be on for this row: when it is off, the factor is read as 0 and the
         // bad value would have no effect.
         op->SetDoSmoothing(1);
         op->SetSmoothingFactor(nan);
       },
       2},
      {"plane position not a number",
       [&](auto& m, auto* op) {
         lines(m, op);
         SetPlane(op, {Kor3dPoint(nan, 0, 0)}, {Kor3dVector(0, 0, 1)});
       },
       2},
      {"region without a plane vector",
       [&](auto& m, auto* op) {
         lines(m, op);
         op->SetGenerationType(Itf::RegionPatch);
         // The same input is fine for an automatic patch, which then fits its own plane. A region
         // patch has no such fallback and needs both a position and a vector.
         SetPlane(op, {Kor3dPoint(0, 0, 2)}, {});
       },
       2},
      {"region with a plane vector but no position",
       [&](auto& m, auto* op) {
         lines(m, op);
         op->SetGenerationType(Itf::RegionPatch);
         SetPlane(op, {}, {Kor3dVector(0, 0, 1)});
       },
       2},
      {"plane vector not a number",
       [&](auto& m, auto* op) {
         lines(m, op);
         // The bad component is in the middle of the vector, between two valid ones, so testing
         // just the first or last coordinate would miss it.
         SetPlane(op, {Kor3dPoint(0, 0, 2)}, {Kor3dVector(0, nan, 1)});
       },
       2},
      {"region point not a number",
       [&](auto& m, auto* op) {
         lines(m, op);
         op->SetGenerationType(Itf::RegionPatch);
         SetPlane(op, {Kor3dPoint(0, 0, 2)}, {Kor3dVector(0, 0, 1)});
         // A valid plane and two good points come first, which leaves the third point's y as the
         // only reason for the refusal.
         DRXListValDRXMathPoint region;
         for (const DRXMathPoint& p : {DRXMathPoint(0, 0, 2), DRXMathPoint(4, 0, 2), DRXMathPoint(4, nan, 2)})
           region.Append(p);
         op->SetRegionPoints(&region);
       },
       2},
      {"an empty body",
       [](SurfaceGenerationModule& m, BLXISurfaceGenerationOperator* op) {
         DRXListValBLXBody_var bodies;
         bodies.Append(EmptyBody(m.factory));
         op->SetObjects(bodies);
       },
       5},
      {"a body without geometry to generate over",
       [](SurfaceGenerationModule& m, BLXISurfaceGenerationOperator* op) {
         DRXListValBLXBody_var bodies;
         // A lone vertex converts without error, so the state is not 1, but it supplies neither a
         // curve nor a face to generate over.
         bodies.Append(EntityBody(m.factory, new KorBrVertex(Kor3dPoint(1, 2, 3))));
         op->SetObjects(bodies);
       },
       5},
      {"region with a zero plane vector",
       [&](auto& m, auto* op) {
         lines(m, op);
         op->SetGenerationType(Itf::RegionPatch);
         // A zero vector gives no direction. For the automatic patch it leads to the fitted plane;
         // for a region patch it is refused.
         SetPlane(op, {Kor3dPoint(0, 0, 2)}, {Kor3dVector(0, 0, 0)});
       },
       2},
      {"generation type 3",
       [&](auto& m, auto* op) {
         lines(m, op);
         // The cast passes a value that is neither of the two generation types used in these
         // tests. It gets through the checks on the settings and ends as a generation without a
         // surface, hence 5 and not 2.
         op->SetGenerationType(static_cast<Itf::GenerationTypeValues>(3));
       },
       5},
      {"a tessellated result is no surface",
       [&](auto& m, auto* op) {
         lines(m, op);
         op->SetSurfaceType(Itf::Mesh);
       },
       5},
      {"region of two points",
       [&](auto& m, auto* op) {
         lines(m, op);
         op->SetGenerationType(Itf::RegionPatch);
         op->SetProjectInPlane(1);
         SetPlane(op, {Kor3dPoint(0, 0, 2)}, {Kor3dVector(0, 0, 1)});
         DRXListValDRXMathPoint two;
         two.Append(DRXMathPoint(0, 0, 2));
         two.Append(DRXMathPoint(1, 0, 2));
         // The plane and both points are valid in themselves, so this gets past the checks that
         // give 2; two points just cannot enclose a region.
         op->SetRegionPoints(&two);
       },
       5},
  };
  // Baseline of the registered engine objects, taken before the first case and compared after
  // each, so that a leak is reported under the name of the case that caused it.
  const int objectsBefore = KorDMObject::n_registered();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BLXISurfaceGenerationOperator_var op = Create();
    c.set(*this, op);
    EXPECT_EQ(Base(op)->Run(), c.state);
    // A fresh handle per case: one left over from an earlier case could make the check for an
    // empty result meaningless.
    BLXBody_var none;
    Base(op)->GetResult(none);  // no result to hand over
    EXPECT_FALSE(none);
    EXPECT_EQ(KorDMObject::n_registered(), objectsBefore);  // every session ended with its objects
  }

  {
    SCOPED_TRACE("conversion fails");
    BLXISurfaceGenerationOperator_var op = Create();
    op->SetObjects(LineBodies());
    // The scope is opened after creation and setup and ends with the block, so the forced failure
    // hits the run and cannot affect the blocks that follow.
    BLXTopAdaptorFailureScope failing(BLXTopAdaptorFailPoint::Conversion, 1);
    EXPECT_EQ(Base(op)->Run(), 1);
  }
  {
    SCOPED_TRACE("result body fails");
    BLXISurfaceGenerationOperator_var op = Create();
    op->SetObjects(LineBodies());
    // Here the surface has been generated and the failure comes in wrapping it up, which is
    // reported as 6 and so stays distinct from the 5 of a failed generation.
    BLXTopAdaptorFailureScope failing(BLXTopAdaptorFailPoint::ResultBody, 1);
    EXPECT_EQ(Base(op)->Run(), 6);
  }
  {
    SCOPED_TRACE("no shell of the face");
    BLXISurfaceGenerationOperator_var op = Create();
    op->SetObjects(LineBodies());
    BLXTopAdaptorFailureScope failing(BLXTopAdaptorFailPoint::ResultShell, 1);
    EXPECT_EQ(Base(op)->Run(), 6);
    BLXBody_var none;
    Base(op)->GetResult(none);
    EXPECT_FALSE(none);
    // The failure comes after the face was made, so this also checks that nothing half finished
    // stays behind in the adaptor's container.
    EXPECT_TRUE(Adaptor(op).result_container()->empty());
  }
  {
    SCOPED_TRACE("output still present");
    BLXISurfaceGenerationOperator_var op = Create();
    op->SetObjects(LineBodies());
    EXPECT_EQ(Base(op)->Run(), 0);
    // The first result has not been fetched yet, so the second run is refused. GetResult
    // afterwards must still hand over the first body, which shows that the refused run did not
    // discard it.
    EXPECT_EQ(Base(op)->Run(), 3);
    BLXBody_var first;
    EXPECT_EQ(Base(op)->GetResult(first), S_OK);
    EXPECT_NE(BLXGetBodyFirstFace(first), nullptr);
  }
}
}  // namespace
