// The patch-from-curves build (runs the patch-from-curves operator, second
// generation, on the prepared edges and the supports) and the feature's
// modelling inspection.
#include "BLXCLAShpMdlPatchFromCurves2.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXGeoUtils.h"
#include "BLXIPatchFromCurves2Operator.h"
#include "BLXPrepareFeatures.h"
#include "DRXError.h"
#include "KorBrFace.h"

namespace {
namespace A = BLXPatchFromCurves2Attributes;
namespace P = BLXPrepareCurvesAttributes;

// Inputs of one edge, gathered before the operator is created. The initial values matter: a slot
// at or beyond EdgeCount is never filled, yet it is still handed to the operator as a null body,
// no supports and zero flags.
struct Pfc2Edge {
  BLXBody_var body;
  DRXListValBLXBody_var supports;
  unsigned char project = 0, linear = 0, reparam = 0;
  // Stays 0 when the prepared edge has an empty continuity list.
  int transition = 0;
};

// The prepare-curves sub-feature an edge attribute holds (attribute access),
// or null.
BLXIAttributeAccess_var Pfc2PreparedEdge(BLXIAttributeAccess* feature, int edge, HRESULT& status,
                                         DRXBaseUnknown_var& object) {
  // Status and object go back to the caller separately. A failed read leaves a failed status,
  // while an empty attribute or an object of another kind gives a null return with a successful
  // status, so callers must test both.
  status = feature->GetSpecObjAttrib(A::Edge1 + edge, object, &IID_BLXIPatchFromCurves2,
                                     BLXIAttributeAccess::BLX_Objects, nullptr);
  if (FAILED(status) || !object) return BLXIAttributeAccess_var();
  // This cast is just a check of the kind; the access returned is taken from the same object. A
  // plain curve put directly in the edge attribute is turned away here.
  DRX_var<BLXIPrepareCurves> prepared(object.get());
  return prepared ? BLXIAttributeAccess_var(object.get()) : BLXIAttributeAccess_var();
}
}  // namespace

GUID BLXEPatchFromCurves2Build::GetAlgorithmId() {
  return DRXGuidFromText("DCA999DD-D776-4EDC-B804-4B1E13092923");
}

// Runs in three stages: read all inputs, run the operator, write the measurements back. Every
// failure before the run returns internal error 8 with no attribute written. Afterwards `writes`
// follows the attribute output separately from the operator's own state and error.
DRXError* BLXEPatchFromCurves2Build::ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory,
                                                   DRXTopData* topData, BLXBody_var& result, void**) {
  BLXIAttributeAccess_var access(feature);
  if (!access) return new BLXInternalError(8, -1);
  DRXGeoFactory_var factory = dynamic_cast<DRXGeoFactory*>(geoFactory);
  BLXBuildInputBodies inputs(factory);

  int alternative = -1, resAlternative = -1, alignment = 0;
  unsigned char adapt = 0;
  HRESULT status = access->GetIntAttrib(A::Alternative, alternative, nullptr);
  if (SUCCEEDED(status)) status = access->GetIntAttrib(A::ResAlternative, resAlternative, nullptr);
  if (SUCCEEDED(status)) status = access->GetBoolAttrib(A::Adapt, adapt, nullptr);
  if (SUCCEEDED(status)) status = access->GetIntAttrib(A::FormulaAlignment, alignment, nullptr);
  // A stored ResAlternative wins over Alternative. With Alternative 5 and ResAlternative -1, next
  // is true and used is 5 % 4 = 1; with 2 and 0, next is false and used is 0. If both are -1, next
  // is false and -1 is passed on.
  const bool next = !(alternative < 0 || resAlternative >= 0);
  const int used = next ? alternative % 4 : resAlternative;

  Pfc2Edge edges[4];
  double gap = 0.0, angle = 0.0;
  int edgeCount = 0;
  // A count of 0 or 1 is not refused here; the operator receives the empty slots and decides.
  if (SUCCEEDED(status)) status = access->GetIntAttrib(A::EdgeCount, edgeCount, nullptr);
  // More edges than the feature has is unreadable data.
  if (SUCCEEDED(status) && edgeCount > 4) status = E_FAIL;
  for (int i = 0; SUCCEEDED(status) && i < edgeCount; ++i) {
    Pfc2Edge& edge = edges[i];
    unsigned char project = 0, linear = 0, reparam = 0;
    status = access->GetBoolAttrib(A::Project1 + i, project, nullptr);
    if (SUCCEEDED(status)) status = access->GetBoolAttrib(A::Linear1 + i, linear, nullptr);
    if (SUCCEEDED(status)) status = access->GetBoolAttrib(A::Reparam1 + i, reparam, nullptr);
    DRXBaseUnknown_var object;
    BLXIAttributeAccess_var sub;
    if (SUCCEEDED(status)) sub = Pfc2PreparedEdge(access, i, status, object);
    // A missing or unsuitable sub-feature arrives with a successful status, so it has to be turned
    // into a failure before the sub-feature is used below.
    if (SUCCEEDED(status) && !sub) status = E_FAIL;
    if (FAILED(status)) break;
    edge.project = project;
    edge.linear = linear;
    edge.reparam = reparam;
    // The body comes from the prepared sub-feature, not from the curve behind it, so the operator
    // works on the prepared edge.
    edge.body = inputs.Make(object);
    if (!edge.body) {
      status = E_FAIL;
      break;
    }
    BLXListOfInt continuities;
    double edgeGap = 0.0, edgeAngle = 0.0;
    status = sub->GetListOfIntAttrib(P::Continuities, continuities, &IID_BLXIPrepareCurves);
    // Just the first entry of the list counts; later ones are ignored.
    if (SUCCEEDED(status) && !continuities.empty()) edge.transition = continuities.front();
    if (SUCCEEDED(status)) status = sub->GetParmAttrib(P::GapTolerance, edgeGap, &IID_BLXIPrepareCurves);
    if (SUCCEEDED(status)) status = sub->GetParmAttrib(P::AngleTolerance, edgeAngle, &IID_BLXIPrepareCurves);
    if (FAILED(status)) break;
    // The operator takes one gap and one angle for the whole patch, so the largest of the edges is
    // kept. Gaps of 0.01, 0.05, 0.02 and 0.01 give 0.05.
    if (edgeGap > gap) gap = edgeGap;
    if (edgeAngle > angle) angle = edgeAngle;
    BLXListOfSpecObj supports;
    // A failed read here is caught by the loop condition and by the check after the loop. A
    // support that yields no body is left out without failing the build.
    status = access->GetListOfSpecObjAttrib(A::Support1 + i, supports, nullptr, BLXIAttributeAccess::BLX_Elements);
    for (const DRXBaseUnknown_var& support : supports)
      if (BLXBody_var body = inputs.Make(support)) edge.supports.Append(body);
  }
  if (FAILED(status)) return new BLXInternalError(8, -1);

  // Two interfaces of one operator: `op` carries the general steps (parameters, run, result,
  // error), `operation` the settings and measurements of this patch. Both are needed below.
  BLXITopologicalOperator_var op;
  BLXIPatchFromCurves2Operator_var operation;
  if (SUCCEEDED(BLXCreateTopologicalOperator(IID_BLXIPatchFromCurves2Operator, op, factory, topData)) && op)
    operation = BLXIPatchFromCurves2Operator_var(op.get());
  if (!op || !operation) return new BLXInternalError(8, -1);
  // All four slots are set whatever EdgeCount says, so unused ones are explicitly empty.
  for (int i = 0; i < 4; ++i) {
    operation->SetEdgeBody(i, edges[i].body);
    operation->SetSupportBodies(i, edges[i].supports);
    operation->SetProject(i, edges[i].project);
    operation->SetLinear(i, edges[i].linear);
    operation->SetReparam(i, edges[i].reparam);
    operation->SetTransition(i, edges[i].transition);
  }
  operation->SetGap(gap);
  operation->SetAngle(angle);
  operation->SetAdapt(adapt);
  operation->SetFormulaAlignment(alignment);
  // The number and the flag belong together. For Alternative 5 the operator gets 1 with the flag
  // set and reports 2 afterwards; with the flag clear, a given 3 is reported back as 3.
  operation->SetAlternative(used);
  operation->SetNextAlternative(next ? 1 : 0);

  // A failed mapping still runs the operator but writes nothing afterwards.
  BLXApproximationParameters approximation;
  BLXCellRestructuringParameters cells;
  HRESULT writes = BLXApproximationMapToTopOperator(access, approximation);
  op->SetApproximationParameters(approximation);
  // Skipped when the first mapping failed; `cells` then reaches the operator as constructed.
  if (SUCCEEDED(writes)) writes = BLXCellRestructuringMapToTopOperator(access, cells);
  op->SetCellRestructuringParameters(cells);

  // Zero means success. All settings must be in place before this call, and the measurements are
  // read after it.
  const int state = op->Run();
  // The corner results whatever the run state (a failed consistency check
  // reports its corner deviations).
  for (int k = 0; k < 4 && SUCCEEDED(writes); ++k) {
    writes = access->SetParmLengthAttrib(A::G0DeviationCorner1 + k, operation->GetG0DeviationCorner(k), nullptr);
    if (SUCCEEDED(writes))
      writes = access->SetParmAngleAttrib(A::G1DeviationCorner1 + k, operation->GetG1DeviationCorner(k), nullptr);
    if (SUCCEEDED(writes))
      writes = access->SetParmRealAttrib(A::T1DeviationCorner1 + k, operation->GetT1DeviationCorner(k), nullptr);
    if (SUCCEEDED(writes))
      writes = access->SetPointAttrib(A::PositionCorner1 + k, operation->GetPositionCorner(k), nullptr);
  }
  op->GetResult(result);
  // May be non-null even when the state is 0; it is then returned along with the result.
  DRXError* error = op->GetState();
  if (state == 0) {
    // Edge measurements are stored after a successful run only, so a failed run leaves the
    // previous edge values in the feature.
    for (int j = 0; j < 4 && SUCCEEDED(writes); ++j) {
      writes = access->SetParmLengthAttrib(A::G0DeviationEdge1 + j, operation->GetG0DeviationEdge(j), nullptr);
      if (SUCCEEDED(writes))
        writes = access->SetParmAngleAttrib(A::G1DeviationEdge1 + j, operation->GetG1DeviationEdge(j), nullptr);
      if (SUCCEEDED(writes))
        writes = access->SetParmRealAttrib(A::G2DeviationEdge1 + j, operation->GetG2DeviationEdge(j), nullptr);
      if (SUCCEEDED(writes))
        writes = access->SetParmAngleAttrib(A::G3DeviationEdge1 + j, operation->GetG3DeviationEdge(j), nullptr);
      if (SUCCEEDED(writes))
        writes =
            access->SetPointAttrib(A::G0DeviationPositionEdge1 + j, operation->GetG0DeviationPositionEdge(j), nullptr);
      if (SUCCEEDED(writes))
        writes =
            access->SetPointAttrib(A::G1DeviationPositionEdge1 + j, operation->GetG1DeviationPositionEdge(j), nullptr);
      if (SUCCEEDED(writes))
        writes =
            access->SetPointAttrib(A::G2DeviationPositionEdge1 + j, operation->GetG2DeviationPositionEdge(j), nullptr);
      if (SUCCEEDED(writes))
        writes =
            access->SetPointAttrib(A::G3DeviationPositionEdge1 + j, operation->GetG3DeviationPositionEdge(j), nullptr);
    }
    // Storing the alternative found makes the next build repeat it: after Alternative 5 gave 2,
    // the next build sees ResAlternative 2, clears the next flag and asks for 2 directly.
    if (SUCCEEDED(writes)) writes = access->SetIntAttrib(A::ResAlternative, operation->GetAlternative(), nullptr);
  } else if (!error) {
    // A failed run always reports a failure.
    error = new BLXInternalError(8, -1);
  }
  if (SUCCEEDED(writes)) return error;
  // A failed write outranks the operator's error, which is not returned and must therefore be
  // released here.
  if (error) error->Release();
  return new BLXInternalError(8, -1);
}

// Collects the objects behind the four edge attributes, whatever EdgeCount is. Edges that cannot
// be read or are empty are skipped, and the answer is S_OK even when nothing was added.
HRESULT BLXEPatchFromCurves2Build::ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) {
  BLXIAttributeAccess_var access(feature);
  if (!access) return S_OK;
  for (int i = 0; i < 4; ++i) {
    DRXBaseUnknown_var object;
    if (SUCCEEDED(access->GetSpecObjAttrib(A::Edge1 + i, object, &IID_BLXIPatchFromCurves2,
                                           BLXIAttributeAccess::BLX_Objects, nullptr)) &&
        object)
      if (DRXSpecObject* spec = BLXGetSpecObject(object)) inputs.push_back(spec);
  }
  return S_OK;
}

// ---- modelling inspection

HRESULT BLXEPatchFromCurves2FeatureModelingInspection::GetFeatureModelingType(int& type) {
  type = 7;
  return S_OK;
}

// Counts the faces on a body made from the feature, then collects the faces themselves from the
// feature's own result. A null `faces` asks for the count alone.
HRESULT BLXEPatchFromCurves2FeatureModelingInspection::GetResultFaces(int& count, BLXListOfCells* faces) {
  DRXBaseUnknown* feature = GetExtendedObject();
  DRXGeoFactory_var factory = BLXGetPartGeoFactory(feature);
  if (!factory) return E_FAIL;
  BLXBuildInputBodies bodies(factory);
  BLXBody_var body = bodies.Make(feature);
  if (!body) return E_FAIL;
  // Faces are selected by 2 in this call but by 0 in DRXListCells below; the two numberings must
  // not be mixed.
  count = BLXGeoUtils::GetNumberOfCells(body, 2);
  if (count == 0) return E_FAIL;
  if (!faces) return S_OK;
  // The faces are those of the feature's own result (the body is a copy).
  DRXSpecObject* spec = BLXGetSpecObject(feature);
  std::vector<const KorBrEntity*> cells;
  DRXListCells(spec ? spec->GetResult() : nullptr, 0, cells);
  // Faces are appended without clearing the list, and its whole size is compared with the count
  // below, so the caller has to pass an empty list.
  for (const KorBrEntity* cell : cells)
    if (auto* face = dynamic_cast<const KorBrFace*>(cell); face && face->geometry()) faces->push_back(face);
  return static_cast<int>(faces->size()) == count ? S_OK : E_FAIL;
}

HRESULT BLXEPatchFromCurves2FeatureModelingInspection::GetCountPair(int& first, int& second) {
  // Both outputs are set even though the call fails, so the caller never reads leftovers.
  first = second = 0;
  return E_FAIL;
}

HRESULT BLXEPatchFromCurves2FeatureModelingInspection::GetEdgeContinuities(int& a, int& b, int& c, int& d) {
  BLXIAttributeAccess_var access(GetExtendedObject());
  if (!access) return E_FAIL;
  // Edges 1 to 4 answer in c, b, d, a.
  int* outputs[] = {&c, &b, &d, &a};
  for (int i = 0; i < 4; ++i) {
    HRESULT status = S_OK;
    DRXBaseUnknown_var object;
    status = access->GetSpecObjAttrib(A::Edge1 + i, object, &IID_BLXIPatchFromCurves2, BLXIAttributeAccess::BLX_Objects,
                                      nullptr);
    if (FAILED(status)) return status;
    BLXIAttributeAccess_var sub(object.get());
    // An edge without a sub-feature, or with an empty list, leaves its output as the caller passed
    // it.
    if (!sub) continue;
    BLXListOfInt continuities;
    status = sub->GetListOfIntAttrib(P::Continuities, continuities, &IID_BLXIPrepareCurves);
    if (FAILED(status)) return status;
    if (continuities.empty()) continue;
    // Values 0 to 3 are answered as 1 to 4 and anything else as 0. First entries 0, 1, 2, 3 on
    // edges 1 to 4 give c = 1, b = 2, d = 3, a = 4.
    const int v = continuities.front();
    *outputs[i] = v >= 0 && v <= 3 ? v + 1 : 0;
  }
  return S_OK;
}
