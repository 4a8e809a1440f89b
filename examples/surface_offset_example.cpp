// blx_surface_offset_example: the main road of a surface offset, as a feature
// build drives it. The surface-offset operator is created through the operator
// factory (BLXCreateTopologicalOperator) for a new model, given a body, its
// offset settings and approximation parameters, run, and its result body, state
// and deviation taken. Four runs: a constant and a variable offset of a doubly
// curved bicubic face, and of a trimmed face (a square with a circular hole).
// Each prints the state, the deviation value and where it occurs, and the size
// of the result face's surface in poles (u x v). Then the same offset runs
// as a parametric feature of a part: a constant surface-offset feature on a
// datum face is updated, its input changes (the datum's geometry, then the
// distance) and it is updated again; each update prints the feature's
// deviation. The exit code is the number of runs and updates that did not
// succeed. The input bodies are the shared test shapes (BLXBodyFixtures).
#include <clocale>
#include <cstdio>

#include "BLXBodyFixtures.h"
#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXISurfaceOffset2Operator.h"
#include "BLXKorBody.h"
#include "DRXMath.h"
#include "DRXPartModel.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"

namespace {
// The approximation the example asks for (model units, mm).
constexpr double kTolerance = 1e-3;

struct Case {
  const char* name;
  BLXBody_var surface;
  bool variable;
};

// One run through the operator factory; prints one line. True on success.
bool RunCase(const Case& c, DRXGeoFactory_var& factory) {
  DRX_var<DRXSoftwareConfiguration> model = DRXAdopt(new DRXSoftwareConfiguration());
  DRXTopData topData(model);
  BLXITopologicalOperator_var op;
  if (FAILED(BLXCreateTopologicalOperator(IID_BLXISurfaceOffset2Operator, op, factory, &topData)) || !op) {
    std::printf("%-34s operator not created\n", c.name);
    return false;
  }
  BLXISurfaceOffset2Operator_var offset(op.get());
  if (!offset || !c.surface) {
    std::printf("%-34s no operation interface or no input\n", c.name);
    return false;
  }

  BLXBody_var surface = c.surface;
  BLXBody_var uWire;
  BLXBody_var vWire;
  offset->SetSurface(surface);
  if (c.variable) {
    // Distances stay below the smallest radius of curvature of the bicubic face
    // (about 0.6): beyond it the offset would fold and the operator refuses it.
    // U along the side v = 0, V along the side u = 0: distance 1 at the corner
    // (umin, vmin), 2 at (umax, vmin), 3 at (umin, vmax), 4 at (umax, vmax).
    const KorBrFace* face = BLXGetBodyFirstFace(c.surface);
    const KorCgSurface* basic = face ? face->geometry() : nullptr;
    const KorUVPar lo = basic ? basic->uv_min() : KorUVPar();
    uWire = BLXBodyFixtures::WireBody(factory, basic, 1, lo.v());
    vWire = BLXBodyFixtures::WireBody(factory, basic, 0, lo.u());
    offset->SetOffsetType(BLXISurfaceOffset2Operator::VariableOffset);
    offset->SetBoundaryUDirection(uWire);
    offset->SetBoundaryVDirection(vWire);
    offset->SetOffsetDistanceVariable1(0.1);
    offset->SetOffsetDistanceVariable2(0.2);
    offset->SetOffsetDistanceVariable3(0.3);
    offset->SetOffsetDistanceVariable4(0.4);
    offset->SetUseBasicSurfaceForVariableOffset(0);
  } else {
    offset->SetOffsetType(BLXISurfaceOffset2Operator::ConstantOffset);
    offset->SetOffsetDistanceConstant(0.5);
    offset->SetOffsetInvertFlagConstant(0);
  }
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetTolerance(kTolerance);
  op->SetApproximationParameters(approximation);
  op->SetCellRestructuringParameters(BLXCellRestructuringParameters());

  const int state = op->Run();
  BLXBody_var result;
  op->GetResult(result);
  DRX_var<DRXError> error = DRXAdopt(op->GetState());

  const DRXMathPoint where = offset->GetDeviationPosition();
  std::printf("%-34s state %d", c.name, state);
  if (error) {
    auto* productError = dynamic_cast<BLXProductError*>(error.get());
    std::printf(" (%s %d)", error->IsA(), productError ? productError->GetErrorNumber() : 0);
  }
  std::printf("  deviation %.3e at (%.4f, %.4f, %.4f)", offset->GetDeviationValue(), where.GetX(), where.GetY(),
              where.GetZ());
  const KorBrFace* face = BLXGetBodyFirstFace(result);
  const auto* poles = face ? dynamic_cast<const KorCgControlPointSurface*>(face->geometry()) : nullptr;
  if (poles)
    std::printf("  surface %zu x %zu poles", poles->n_control_points_u(), poles->n_control_points_v());
  else if (face && face->geometry())
    std::printf("  surface %s", face->geometry()->class_name().c_str());
  else
    std::printf("  no result surface");
  std::printf("\n");

  DestroyBLXBody(factory, result);
  return state == 0;
}
// One update of the feature; prints its deviation. True on success.
bool UpdateFeature(const char* what, DRXSpecObject* feature) {
  namespace A = BLXSurfaceOffset2Attributes;
  const HRESULT updated = feature->Update();
  BLXIAttributeAccess_var access(static_cast<DRXBaseUnknown*>(feature));
  double deviation = -1.0;
  DRXMathPoint where;
  access->GetParmAttrib(A::DeviationValue, deviation, nullptr);
  access->GetPointAttrib(A::DeviationPosition, where, nullptr);
  std::printf("%-34s status %d  deviation %.3e at (%.4f, %.4f, %.4f)\n", what, feature->GetResultStatus(), deviation,
              where.GetX(), where.GetY(), where.GetZ());
  return SUCCEEDED(updated) && feature->GetResultStatus() == 1;
}

// The offset as a feature of a part, before and after its inputs change.
int RunFeature() {
  namespace A = BLXSurfaceOffset2Attributes;
  std::printf("Surface offset as a feature of a part\n");
  DRX_var<DRXDocument> part = DRXAdopt(new DRXDocument("Part1"));
  DRXBody* body = part->AddBody("Datum");
  body->AddMember(KorBrTest_make_shell(KorBrTest_make_bicubic_face()));
  DRXPartModel* model = DRXGetPartModel(part);
  DRXSpecObject* datum = model->CreateDatum(body);
  BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(model->GetContainer()));
  DRXBaseUnknown_var made;
  if (!factory || FAILED(factory->CreateFeature(IID_BLXISurfaceOffset2, made))) {
    std::printf("feature not created\n");
    return 1;
  }
  DRXSpecObject* feature = BLXGetSpecObject(made);
  BLXIAttributeAccess_var access(made.get());
  access->SetSpecObjAttrib(A::Surface, datum, nullptr);
  access->SetParmLengthAttrib(A::OffsetDistanceConstant, 0.5, &IID_BLXISurfaceOffset2Shared);
  int failures = UpdateFeature("feature, constant 0.5", feature) ? 0 : 1;
  datum->ReplaceGeometry(KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25, true)));
  std::printf("%-34s up to date %s\n", "datum replaced by a trimmed face", feature->IsUpToDate() ? "yes" : "no");
  failures += UpdateFeature("feature, trimmed face", feature) ? 0 : 1;
  access->SetParmLengthAttrib(A::OffsetDistanceConstant, 0.25, &IID_BLXISurfaceOffset2Shared);
  failures += UpdateFeature("feature, constant 0.25", feature) ? 0 : 1;
  return failures;
}
}  // namespace

int main() {
  using BLXBodyFixtures::ShellBody;
  std::setlocale(LC_ALL, "C");
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory());
  std::printf("Surface offset through the operator factory, tolerance %.0e\n", kTolerance);

  const Case cases[] = {
      {"bicubic face, constant 0.5", ShellBody(factory, KorBrTest_make_bicubic_face()), false},
      {"bicubic face, variable 0.1..0.4", ShellBody(factory, KorBrTest_make_bicubic_face()), true},
      {"trimmed face, constant 0.5", ShellBody(factory, KorBrTest_make_square_with_hole(0.25, true)), false},
      {"trimmed face, variable 0.1..0.4", ShellBody(factory, KorBrTest_make_square_with_hole(0.25, true)), true},
  };
  int failures = 0;
  for (const Case& c : cases) failures += RunCase(c, factory) ? 0 : 1;
  failures += RunFeature();
  return failures;
}
