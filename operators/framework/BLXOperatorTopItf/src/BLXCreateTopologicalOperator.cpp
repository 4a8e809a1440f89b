// The operator factory: interface-to-class table look-up, creation through the
// host's component runtime, first SetTopData, then SetFactory.
#include "BLXCreateTopologicalOperator.h"

#include "BLXAssertion.h"
#include "DRXComponentRuntime.h"

namespace {
const char* const kCreateTopologicalOperatorSource = "BLXCreateTopologicalOperator";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCreatedNothing = 323;

struct OperatorClassRow {
  const IID* iid;
  const CLSID* clsid;
};

#define BLX_OPERATOR_CLASS(iid, clsid) {&iid, &clsid},
const OperatorClassRow kOperatorClasses[] = {
#include "BLXOperatorClassTable.inc"
};
#undef BLX_OPERATOR_CLASS

// The class identifier of the operation whose interface is `iid`.
bool FindOperatorClass(const GUID& iid, CLSID& clsid) {
  for (const OperatorClassRow& row : kOperatorClasses) {
    if (*row.iid == iid) {
      clsid = *row.clsid;
      return true;
    }
  }
  return false;
}

// Creation, first SetTopData and the hand-over into op. The factory, when
// given, is set after the top data.
HRESULT CreateOperator(const GUID& iid, BLXITopologicalOperator_var& op, DRXTopData* topData) {
  op = NULL_var;

  CLSID clsid{};
  if (!FindOperatorClass(iid, clsid)) return E_FAIL;

  void* created = nullptr;
  const HRESULT hr = DRXCreateInstance(clsid, nullptr, 0, IID_BLXITopologicalOperator, &created);
  BLXITopologicalOperator* object = static_cast<BLXITopologicalOperator*>(created);
  if (FAILED(hr)) {
    if (object) object->Release();
    return hr;
  }
  if (!object) {
    BLXSoftAssertion(kCreateTopologicalOperatorSource, kAtCreatedNothing);
    return E_FAIL;
  }

  op = object;  // the handle takes its own reference
  op->SetTopData(topData);
  object->Release();  // the creation reference; op keeps the operator alive
  return hr;
}
}  // namespace

HRESULT BLXCreateTopologicalOperator(const GUID& iid, BLXITopologicalOperator_var& op, DRXGeoFactory_var& factory,
                                     DRXTopData* topData) {
  const HRESULT hr = CreateOperator(iid, op, topData);
  if (SUCCEEDED(hr) && op) op->SetFactory(factory);
  return hr;
}

HRESULT BLXCreateTopologicalOperatorAndDontSetFactory(const GUID& iid, BLXITopologicalOperator_var& op) {
  return CreateOperator(iid, op, nullptr);
}
