// Tests of the preparation features: curves joined into one wire within the
// gap tolerance, faces sewn into one shell per connected group.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BLXErrors.h"
#include "BLXGeoUtils.h"
#include "BLXPrepareFeatures.h"
#include "DRXPartModel.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {
// Registration runs while the statics are initialised, so the feature keys are known before a test
// body asks the factory for one. The first wire test asserts the result.
const bool kPrepareRegistered = BLXRegisterPrepareFeatures();

// A bicubic face interpolating z = c x y over [x0, x0 + size] x [y0, y0 + size]
// (exactly: the function is bilinear); pieces of one saddle for equal c.
KorBrFace* SaddleFace(double x0, double y0, double size, double c = 0.01) {
  // Degree 3 with both end knots of multiplicity 4 gives 4 + 4 - 3 - 1 = 4 basis functions, hence
  // the 4 x 4 control points filled in below.
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  // Control points at thirds of the side make x and y run linearly in the parameters, which is why
  // the bilinear z is met exactly. For size 30 at the origin x takes 0, 10, 20, 30 and the far
  // corner gets z = 0.01 * 30 * 30 = 9. The x index must run fastest.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double x = x0 + size * i / 3.0, y = y0 + size * j / 3.0;
      points.append(Kor3dPoint(x, y, c * x * y));
    }
  return new KorBrFace(new KorCgSplineSurface(basis, basis, points, nullptr, true), true);
}

// One document with its part model, in which a test creates its inputs and features. Objects are
// handed out as raw pointers that the tests do not release, so the instance stays in scope for the
// whole test.
class PreparePart {
 public:
  PreparePart() : document_(DRXAdopt(new DRXDocument("Part1"))) { model_ = DRXGetPartModel(document_); }
  // Each entity gets a body and a datum feature of its own, so every curve or face reaches the
  // preparation as a separate input.
  DRXSpecObject* Datum(KorCgEntity* entity) {
    DRXBody* body = document_->AddBody("Datum");
    body->AddMember(entity);
    return model_->CreateDatum(body);
  }
  // Gives nullptr when the container offers no factory or the factory cannot create a feature for
  // the key.
  DRXSpecObject* NewFeature(const GUID& key) {
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(model_->GetContainer()));
    DRXBaseUnknown_var feature;
    if (!factory || FAILED(factory->CreateFeature(key, feature))) return nullptr;
    return BLXGetSpecObject(feature);
  }
  // A preparation of the inputs, built.
  DRXSpecObject* Prepared(const GUID& key, const std::vector<DRXSpecObject*>& inputs, double tolerance) {
    DRXSpecObject* feature = NewFeature(key);
    BLXIAttributeAccess_var access(static_cast<DRXBaseUnknown*>(feature));
    BLXListOfSpecObj list;
    for (DRXSpecObject* input : inputs) list.emplace_back(static_cast<DRXBaseUnknown*>(input));
    // The null component key addresses the feature's major component. Inputs and tolerance must
    // both be set before Build runs. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(access->SetListOfSpecObjAttrib(0, list, nullptr), S_OK);
    EXPECT_EQ(access->SetParmLengthAttrib(0, tolerance, nullptr), S_OK);
    DRX_var<DRXIBuild> build(static_cast<DRXBaseUnknown*>(feature));
    EXPECT_TRUE(build);
    // The outcome of the build is not judged here: callers read GetResultStatus, 1 for built and 0
    // for failed, so the failing cases can use this helper too.
    if (build) build->Build();
    return feature;
  }

 private:
  DRX_var<DRXDocument> document_;
  DRXPartModel* model_ = nullptr;
};

int IntOf(DRXSpecObject* feature, int index) {
  // No count can be -1, so a read that leaves the value alone shows up as a mismatch in the
  // caller.
  int value = -1;
  BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(feature))->GetIntAttrib(index, value, nullptr);
  return value;
}
}  // namespace

TEST(PrepareCurves, FourBoundaryCurvesJoinIntoOneClosedWire) {
  ASSERT_TRUE(kPrepareRegistered);
  PreparePart part;
  std::unique_ptr<KorBrFace> face(SaddleFace(0.0, 0.0, 30.0));
  const KorCgSurface* surface = face->geometry();
  // Given out of order and partly reversed.
  std::vector<DRXSpecObject*> curves = {part.Datum(KorBrTest_make_isoparametric_wire(surface, 1, 0.0)),
                                        part.Datum(KorBrTest_make_isoparametric_wire(surface, 1, 1.0, true)),
                                        part.Datum(KorBrTest_make_isoparametric_wire(surface, 0, 1.0)),
                                        part.Datum(KorBrTest_make_isoparametric_wire(surface, 0, 0.0, true))};
  DRXSpecObject* prepared = part.Prepared(IID_BLXIPrepareCurves, curves, 0.001);
  ASSERT_EQ(prepared->GetResultStatus(), 1);
  std::vector<const KorBrEntity*> edges, vertices;
  DRXListCells(prepared->GetResult(), 1, edges);
  DRXListCells(prepared->GetResult(), 2, vertices);
  EXPECT_EQ(edges.size(), 4u);
  // Four edges in an open chain would have five vertices, and four unjoined ones eight.
  EXPECT_EQ(vertices.size(), 4u);  // closed: each corner is one vertex
  // Each edge runs on the saddle's boundary (sampled): z = c x y.
  for (const KorBrEntity* cell : edges) {
    auto* edge = static_cast<const KorBrEdge*>(cell);
    for (int k = 0; k <= 8; ++k) {
      // Nine samples spread over the edge's own parameter range, both ends included.
      const double t = edge->range().start() + (edge->range().end() - edge->range().start()) * k / 8.0;
      const Kor3dPoint p = edge->geometry()->position(t);
      // For example, halfway along the side x = 30 the point has y = 15 and must have z = 4.5.
      EXPECT_NEAR(p.z(), 0.01 * p.x() * p.y(), 1e-9);
      const bool onBoundary = std::abs(p.x()) < 1e-9 || std::abs(p.x() - 30.0) < 1e-9 || std::abs(p.y()) < 1e-9 ||
                              std::abs(p.y() - 30.0) < 1e-9;
      EXPECT_TRUE(onBoundary);
    }
  }
  BLXIAttributeAccess_var access(static_cast<DRXBaseUnknown*>(prepared));
  BLXListOfInt order, senses;
  ASSERT_EQ(access->GetListOfIntAttrib(0, order, nullptr), S_OK);
  ASSERT_EQ(access->GetListOfIntAttrib(1, senses, nullptr), S_OK);
  // Sorting leaves open which curve the chain starts with, yet still proves that each input is
  // used exactly once.
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(senses.size(), 4u);
}

TEST(PrepareCurves, AGapAboveTheToleranceFailsTheBuild) {
  PreparePart part;
  std::unique_ptr<KorBrFace> face(SaddleFace(0.0, 0.0, 30.0));
  const KorCgSurface* surface = face->geometry();
  // Two sides of the boundary and a third one 0.5 mm away from both.
  std::unique_ptr<KorBrFace> shifted(SaddleFace(0.5, 0.0, 30.0));
  // The corner (30, 30, 9) faces (30.5, 30, 9.15) on the shifted saddle. That gap of about 0.52
  // lies between the two tolerances tried below, 0.001 and 1.0.
  std::vector<DRXSpecObject*> curves = {part.Datum(KorBrTest_make_isoparametric_wire(surface, 1, 0.0)),
                                        part.Datum(KorBrTest_make_isoparametric_wire(surface, 0, 1.0)),
                                        part.Datum(KorBrTest_make_isoparametric_wire(shifted->geometry(), 1, 1.0))};
  DRXSpecObject* tight = part.Prepared(IID_BLXIPrepareCurves, curves, 0.001);
  EXPECT_EQ(tight->GetResultStatus(), 0);
  // The cast checks the kind of error as well: the inputs are to blame, not an internal failure.
  EXPECT_NE(dynamic_cast<BLXInputError*>(tight->GetUpdateError()), nullptr);
  DRXSpecObject* loose = part.Prepared(IID_BLXIPrepareCurves, curves, 1.0);
  EXPECT_EQ(loose->GetResultStatus(), 1);
  std::vector<const KorBrEntity*> edges;
  DRXListCells(loose->GetResult(), 1, edges);
  // The gap is bridged without a filler edge, so the count stays that of the inputs.
  EXPECT_EQ(edges.size(), 3u);
  // No input at all is an input error too.
  DRXSpecObject* empty = part.Prepared(IID_BLXIPrepareCurves, {}, 0.001);
  EXPECT_EQ(empty->GetResultStatus(), 0);
}

TEST(PrepareSurfaces, SewsConnectedFacesIntoOneShellEach) {
  PreparePart part;
  std::vector<DRXSpecObject*> pieces;
  // All four pieces use the same c and absolute coordinates, so neighbours agree along their
  // common side; at (20, 20) each of them has z = 4.
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i)
      pieces.push_back(part.Datum(KorBrTest_make_shell(SaddleFace(20.0 * i, 20.0 * j, 20.0))));
  DRXSpecObject* one = part.Prepared(IID_BLXIPrepareSurfaces, pieces, 0.001);
  ASSERT_EQ(one->GetResultStatus(), 1);
  EXPECT_EQ(IntOf(one, BLXPrepareSurfacesAttributes::FaceCount), 4);
  EXPECT_EQ(IntOf(one, BLXPrepareSurfacesAttributes::ShellCount), 1);
  // Sewn: 4 faces share 4 inner edges, 12 edges and 9 vertices in all.
  std::vector<const KorBrEntity*> edges, vertices;
  DRXListCells(one->GetResult(), 1, edges);
  DRXListCells(one->GetResult(), 2, vertices);
  // Unsewn, the four faces would have 16 edges; the 4 shared ones counted once leave 12. The
  // vertices form a 3 x 3 grid.
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(vertices.size(), 9u);

  // A face 100 mm away makes a second shell.
  pieces.push_back(part.Datum(KorBrTest_make_shell(SaddleFace(100.0, 0.0, 20.0))));
  DRXSpecObject* two = part.Prepared(IID_BLXIPrepareSurfaces, pieces, 0.001);
  ASSERT_EQ(two->GetResultStatus(), 1);
  EXPECT_EQ(IntOf(two, BLXPrepareSurfacesAttributes::FaceCount), 5);
  EXPECT_EQ(IntOf(two, BLXPrepareSurfacesAttributes::ShellCount), 2);

  // Pieces 0.5 mm apart stay apart below that tolerance and are sewn above it.
  std::vector<DRXSpecObject*> apart = {part.Datum(KorBrTest_make_shell(SaddleFace(0.0, 0.0, 20.0, 0.0))),
                                       part.Datum(KorBrTest_make_shell(SaddleFace(20.5, 0.0, 20.0, 0.0)))};
  // With c = 0 both faces are flat, so the gap is purely the 0.5 in x from 20 to 20.5.
  EXPECT_EQ(IntOf(part.Prepared(IID_BLXIPrepareSurfaces, apart, 0.001), BLXPrepareSurfacesAttributes::ShellCount), 2);
  DRXSpecObject* empty = part.Prepared(IID_BLXIPrepareSurfaces, {}, 0.001);
  EXPECT_EQ(empty->GetResultStatus(), 0);
}
