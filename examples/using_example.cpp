// blx_using_example: the system used as a library, from geometry of one's own
// (docs/using.md walks through it). It
//  1. makes a bicubic B-spline surface from its poles and a body from it;
//  2. offsets it through the operator factory by 1 mm and reads the state and
//     the deviation, then asks for an offset that would fold and prints the
//     message that says why it was refused;
//  3. fills a four-sided hole at G1 between four neighbouring surfaces and
//     reads the continuity reached at each side and the angle deviation;
//  4. turns the result bodies into bodies of a document and writes a part file
//     (the first argument, default using-example.DRXPart), which a session
//     script can then open (docs/using-example.session).
// Lengths are in millimetres, angles in radians. The exit code is the number
// of steps that did not do what they promise.
#include <cstdio>
#include <string>
#include <vector>

#include "BLXCreateTopologicalOperator.h"
#include "BLXIFillOperator.h"
#include "BLXISurfaceOffset2Operator.h"
#include "BLXKorBody.h"
#include "DRXMath.h"
#include "DRXObjectModeler.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBtCopyFactory.h"
#include "KorCgCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

// Step 1: z = h(x, y), a gentle saddle, over [x0, x1] x [y0, y1] as one exact
// bicubic patch: the poles of a quadratic function on a cubic Bezier basis.
double Height(double x, double y) {
  return 0.015 * x * x - 0.010 * y * y + 0.008 * x * y + 0.05 * x;
}

KorCgSplineSurface* SaddlePatch(double x0, double x1, double y0, double y1) {
  const KorSbQrtBSpline cubic(3, {0.0, 1.0}, {4, 4});  // one cubic segment over [0, 1]
  KorArray<Kor3dPoint> poles;                          // u runs fastest
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double dx = x1 - x0, dy = y1 - y0;
      const double x = x0 + dx * i / 3.0, y = y0 + dy * j / 3.0;
      // For a quadratic the Bezier poles are the function's blossom: x^2 at
      // pole i is x0^2 + 2 x0 dx i/3 + dx^2 i (i - 1)/6.
      const double xx = x0 * x0 + 2.0 * x0 * dx * i / 3.0 + dx * dx * i * (i - 1) / 6.0;
      const double yy = y0 * y0 + 2.0 * y0 * dy * j / 3.0 + dy * dy * j * (j - 1) / 6.0;
      poles.append(Kor3dPoint(x, y, 0.015 * xx - 0.010 * yy + 0.008 * x * y + 0.05 * x));
    }
  return new KorCgSplineSurface(cubic, cubic, poles, nullptr, true);
}

// A body holding one shell of one face on `surface` (taken over).
BLXBody_var FaceBody(DRXGeoFactory_var& factory, KorCgSurface* surface) {
  auto* face = new KorBrFace(surface, true);
  KorBrShell* shell = nullptr;
  if (KorBr_CreateShell(face, shell).failed()) {
    delete face;
    return nullptr;
  }
  KorBtContainer* container = new KorBtContainer();
  container->add_member(shell);
  BLXBody_var body;
  if (FAILED(BLXCreateBodyFromContainer(factory, container, body))) KorBt_destroy_container(container);
  return body;
}

// A body of loose curves (taken over): the boundary of a fill.
BLXBody_var CurvesBody(DRXGeoFactory_var& factory, const std::vector<KorCgCurve*>& curves) {
  KorBtContainer* container = new KorBtContainer();
  for (KorCgCurve* curve : curves) container->add_member(curve);
  BLXBody_var body;
  if (FAILED(BLXCreateBodyFromContainer(factory, container, body))) KorBt_destroy_container(container);
  return body;
}

// An operator of the given operation interface, created through the factory
// for a new model (its software configuration).
template <class Operation>
DRX_var<Operation> Create(const IID& iid, DRXGeoFactory_var& factory, BLXITopologicalOperator_var& op) {
  DRX_var<DRXSoftwareConfiguration> model = DRXAdopt(new DRXSoftwareConfiguration());
  DRXTopData topData(model);
  if (FAILED(BLXCreateTopologicalOperator(iid, op, factory, &topData)) || !op) return nullptr;
  return DRX_var<Operation>(op.get());
}

// The text of the last run's error ("" after success).
std::string StateMessage(BLXITopologicalOperator* op) {
  DRX_var<DRXError> error = DRXAdopt(op->GetState());
  return error ? error->GetNLSMessage().str() : std::string();
}

// Step 2: a constant offset of `distance` mm; the result body on success.
BLXBody_var Offset(DRXGeoFactory_var& factory, BLXBody_var& surface, double distance, int& state) {
  BLXITopologicalOperator_var op;
  BLXISurfaceOffset2Operator_var offset =
      Create<BLXISurfaceOffset2Operator>(IID_BLXISurfaceOffset2Operator, factory, op);
  if (!offset) {
    std::printf("offset: operator not created (is DRX_MODULE_DICTIONARY set?)\n");
    state = -1;
    return nullptr;
  }
  offset->SetSurface(surface);
  offset->SetOffsetType(BLXISurfaceOffset2Operator::ConstantOffset);
  offset->SetOffsetDistanceConstant(distance);  // mm, along the face normal
  offset->SetOffsetInvertFlagConstant(0);       // 1 offsets to the other side
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetTolerance(1e-3);  // mm
  op->SetApproximationParameters(approximation);
  state = op->Run();  // 0 is success
  BLXBody_var result;
  if (state == 0) {
    op->GetResult(result);
    const DRXMathPoint where = offset->GetDeviationPosition();
    std::printf("offset %g mm: state 0, deviation %.3e mm at (%.3f, %.3f, %.3f)\n", distance,
                offset->GetDeviationValue(), where.GetX(), where.GetY(), where.GetZ());
  } else {
    std::printf("offset %g mm: state %d: %s\n", distance, state, StateMessage(op).c_str());
  }
  return result;
}

// Step 3: fill the hole [10, 20]^2 left among four neighbours at G1.
BLXBody_var Fill(DRXGeoFactory_var& factory, bool& g1) {
  g1 = false;
  BLXITopologicalOperator_var op;
  BLXIFillOperator_var fill = Create<BLXIFillOperator>(IID_BLXIFillOperator, factory, op);
  if (!fill) {
    std::printf("fill: operator not created\n");
    return nullptr;
  }
  // The boundary: the four sides of the hole, taken from the surface the hole
  // cut out (v = 0, u = 1, v = 1, u = 0 of that patch).
  KorCgSplineSurface* cut = SaddlePatch(10, 20, 10, 20);
  std::vector<KorCgCurve*> sides;
  const int kinds[4] = {1, 0, 1, 0};  // 0: a curve at constant u, 1: at constant v
  const double at[4] = {0.0, 1.0, 1.0, 0.0};
  for (int k = 0; k < 4; ++k) {
    KorCgCurve* side = nullptr;
    if (cut->extract_isoparametric_curve(kinds[k], at[k], side).ok()) sides.push_back(side);
  }
  delete cut;
  BLXBody_var curves = CurvesBody(factory, sides);
  fill->SetCurves(curves);
  // The neighbours, one body each: below, right, above, left of the hole.
  DRXListValBLXBody_var neighbours;
  const double boxes[4][4] = {{10, 20, 0, 10}, {20, 30, 0, 30}, {10, 20, 20, 30}, {0, 10, 0, 30}};
  for (const auto& b : boxes) neighbours.Append(FaceBody(factory, SaddlePatch(b[0], b[1], b[2], b[3])));
  fill->SetProjBase(neighbours);
  fill->SetTrim(1);  // the face is trimmed to the boundary
  DRXRawCollint required;
  for (int k = 0; k < 4; ++k) required.Append(1);  // 0 G0, 1 G1, 2 G2 per side
  fill->SetRequiredContinuities(required, DRXListValDRXMathPoint());
  BLXApproximationParameters approximation;
  approximation.SetG1AngleTolerance(1e-3);  // rad
  op->SetApproximationParameters(approximation);
  const int state = op->Run();
  if (state != 0) {
    std::printf("fill: state %d: %s\n", state, StateMessage(op).c_str());
    return nullptr;
  }
  DRXRawCollint reached;
  fill->GetContinuityStates(reached);
  DRXRawColldouble values;
  DRXListValDRXMathPoint positions;
  const double gap = fill->GetPointDeviation(values, positions);
  const double angle = fill->GetAngleDeviation(values, positions);
  std::printf("fill at G1: state 0, continuity per side");
  g1 = reached.Size() == 4;
  for (int k = 1; k <= reached.Size(); ++k) {
    std::printf(" %d", reached[k]);
    g1 = g1 && reached[k] >= 1;
  }
  std::printf(", gap %.2e mm, angle %.2e rad\n", gap, angle);
  BLXBody_var result;
  op->GetResult(result);
  return result;
}

// Step 4: copies of a result body's members into a new body of the document.
bool AddToDocument(DRXDocument& document, const char* name, const BLXBody* result) {
  const KorBtContainer* content = BLXGetBodyContainer(result);
  if (!content || content->size() == 0) return false;
  DRXBody* body = document.AddBody(name);
  KorBtCopyFactory copier;
  for (std::size_t i = 0; i < content->size(); ++i)
    if (!body->AddMember(copier.make_copy(content->member(i)))) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : "using-example.DRXPart";
  DRX_var<DRXGeoFactory> factoryObject = DRXAdopt(new DRXGeoFactory());
  DRXGeoFactory_var factory(factoryObject);
  int failures = 0;

  // 1. A surface of one's own: 30 x 30 mm, and a body from it.
  BLXBody_var surface = FaceBody(factory, SaddlePatch(0, 30, 0, 30));
  std::printf("surface: 4 x 4 poles over [0, 30]^2 mm, z(15, 15) = %.4f mm\n", Height(15, 15));
  if (!surface) return 1;

  // 2. An offset of 1 mm, then one of 150 mm: up the z axis (the surface
  //    normal) that passes the centres of curvature of the x direction (radius
  //    about 33 mm): refused, with why.
  int state = 0;
  BLXBody_var offset = Offset(factory, surface, 1.0, state);
  failures += state == 0 && offset ? 0 : 1;
  BLXBody_var folded = Offset(factory, surface, 150.0, state);
  failures += state == 6 && !folded ? 0 : 1;

  // 3. The hole filled at G1.
  bool g1 = false;
  BLXBody_var filled = Fill(factory, g1);
  failures += filled && g1 ? 0 : 1;

  // 4. A document of the surface and the two results, written as a part.
  DRXDocument document("Using example");
  bool added = AddToDocument(document, "Surface", surface);
  added = added && offset && AddToDocument(document, "Offset 1 mm", offset);
  added = added && filled && AddToDocument(document, "Fill", filled);
  std::string message;
  if (added && DRXWritePartFile(document, file, message))
    std::printf("wrote %s: bodies Surface, Offset 1 mm, Fill\n", file);
  else {
    std::printf("not written: %s\n", added ? message.c_str() : "a body is missing");
    ++failures;
  }
  // The same bodies as a model file (.blix) beside the part.
  std::string model(file);
  if (const std::size_t dot = model.rfind('.'); dot != std::string::npos && model.find('/', dot) == std::string::npos)
    model.erase(dot);
  model += ".blix";
  if (added && DRXWriteModelFile(document, model.c_str(), message))
    std::printf("wrote %s: the same bodies as a model file\n", model.c_str());
  else {
    std::printf("model file not written: %s\n", added ? message.c_str() : "a body is missing");
    ++failures;
  }

  DestroyBLXBody(factory, offset);
  DestroyBLXBody(factory, filled);
  return failures;
}
