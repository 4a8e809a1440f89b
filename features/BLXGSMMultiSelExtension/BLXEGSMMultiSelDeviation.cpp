// The deviations of a multi-selection, gathered over its elements.
#include <cmath>

#include "BLXAssertion.h"
#include "BLXFeatureBuildBase.h"
#include "BLXGSMMultiSelExtension.h"
#include "BLXGeoUtils.h"

namespace {
constexpr const char* kMultiSelDeviationSource = "BLXEGSMMultiSelDeviation";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtTypes = 41;
constexpr int kAtKind = 97;
constexpr int kAtParameter = 104;
constexpr int kAtGraphicalKind = 163;

// An element without a body, or with a body that has no cells, has no geometry to measure. The
// gathering loops skip it instead of failing.
bool HasCells(DRXBaseUnknown* element) {
  DRXGeoFactory_var factory = BLXGetPartGeoFactory(element);
  BLXBody_var body = BLXGeoUtils::GetBLXBody(element, factory);
  return body && BLXGeoUtils::GetNumberOfCells(body, false, 0) != 0;
}

// A missing parameter counts as 0.
double RealValue(DRXCkeParm* parameter) {
  return parameter ? parameter->GetRealValue() : 0.0;
}
}  // namespace

HRESULT BLXEGSMMultiSelDeviation::NDeviationTypes(int& count) {
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXIAttributeAccess_var current;
  // The status can be ignored because a failed lookup shows up as a missing deviation interface
  // below, which is answered with zero types and S_OK.
  retrieve.GetCurrentElement(current);
  BLXIDeviation_var deviation(current.get());
  if (!deviation) {
    BLXSoftAssertion(kMultiSelDeviationSource, kAtTypes);
    count = 0;
    return S_OK;
  }
  return deviation->NDeviationTypes(count);
}

// Returns the deviation that is largest by absolute value, either as a parameter or as a plain
// value. If no element has cells, the result is 1 with a null parameter, the value -1.0 and kind
// 0.
HRESULT BLXEGSMMultiSelDeviation::GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind) {
  parameter = nullptr;
  value = -1.0;
  kind = 0;
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXListOfSpecObj* elements = nullptr;
  HRESULT result = retrieve.GetElements(elements);
  if (FAILED(result)) return result;
  result = 1;
  for (const DRXBaseUnknown_var& element : *elements) {
    if (FAILED(result)) break;
    BLXIDeviation_var deviation(element.get());
    if (!deviation) return E_FAIL;
    if (!HasCells(element)) continue;
    DRXCkeParm_var p;
    double v = -1.0;
    int k = 0;
    const HRESULT hr = deviation->GetMaxDeviation(type, p, v, k);
    if (hr != S_OK) return hr;
    result = S_OK;
    // As long as kind is 0, the element's answer is taken over without a comparison and becomes
    // the one to beat.
    if (kind == 0) {
      parameter = p;
      value = v;
      kind = k;
      continue;
    }
    if (k != kind) BLXSoftAssertion(kMultiSelDeviationSource, kAtKind);
    // What was stored first decides the comparison: once a parameter is held, each further element
    // must supply one too, otherwise the call fails.
    if (parameter) {
      if (!p) {
        BLXSoftAssertion(kMultiSelDeviationSource, kAtParameter);
        return E_FAIL;
      }
      // Magnitudes are compared but the signed parameter is kept, so -0.5 replaces 0.3.
      if (std::fabs(RealValue(p)) > std::fabs(RealValue(parameter))) parameter = p;
    } else if (std::fabs(v) > std::fabs(value)) {
      value = v;
    }
  }
  return result;
}

HRESULT BLXEGSMMultiSelDeviation::GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points,
                                                         BLXListOfParm& parameters, int& kind) {
  points.clear();
  parameters.clear();
  kind = 0;
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXListOfSpecObj* elements = nullptr;
  HRESULT result = retrieve.GetElements(elements);
  if (FAILED(result)) return result;
  // The result stays 1 until an element with cells has delivered its deviations.
  result = 1;
  bool stored = false;
  for (const DRXBaseUnknown_var& element : *elements) {
    BLXIDeviation_var deviation(element.get());
    if (!deviation) return E_FAIL;
    if (!HasCells(element)) continue;
    std::vector<DRXMathPoint> p;
    BLXListOfParm q;
    int k = 0;
    const HRESULT hr = deviation->GetGraphicalDeviations(type, p, q, k);
    if (hr != S_OK) return hr;
    parameters.insert(parameters.end(), q.begin(), q.end());
    // Differing kinds are reported but still gathered; the kind returned is that of the last
    // element that contributed.
    if (stored && k != kind) BLXSoftAssertion(kMultiSelDeviationSource, kAtGraphicalKind);
    kind = k;
    stored = true;
    points.insert(points.end(), p.begin(), p.end());
    result = S_OK;
  }
  return result;
}
