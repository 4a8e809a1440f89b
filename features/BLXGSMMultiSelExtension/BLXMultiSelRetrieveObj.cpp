// The retrieval object of multi-selections: current element, elements and
// inputs for the duration of one call; the shared-component check and the
// contextual re-aggregation of objects made for the multi-selection.
#include <algorithm>

#include "BLXAssertion.h"
#include "BLXGSMMultiSelExtension.h"
#include "BLXGeoUtils.h"

namespace {
// Goes with each soft assertion raised here; together with one of the positions below it
// identifies a report.
constexpr const char* kSource = "BLXMultiSelRetrieveObj";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtRefresh = 112;
constexpr int kAtElementsPointer = 131;
constexpr int kAtCurrentElement = 205;
constexpr int kAtAllElements = 262;
// Shared by the six methods that read, count, add, replace or remove inputs, so a report with 318
// does not tell which of them failed.
constexpr int kAtInputs = 318;
constexpr int kAtFill = 402;
constexpr int kAtSynchronize = 455;
constexpr int kAtReaggregate = 520;
constexpr int kAtReaggregateList = 566;

bool ValidType(int type) {
  return type == 1 || type == 2;
}

// Compares identity through IsEqual. A null on either side gives false, so two nulls do not count
// as the same object.
bool Same(DRXBaseUnknown* a, DRXBaseUnknown* b) {
  return a && b && a->IsEqual(b);
}
}  // namespace

// Forces the next RefreshElements to read again. A list pointer handed out earlier by GetElements
// still points at elements_ and finds it empty from here on.
void BLXMultiSelRetrieveObj::Invalidate() {
  cacheValid_ = 0;
  elements_.clear();
}

// Fills elements_ once and answers from the cache until Invalidate. An object without
// DRXIGSMMultiSel is no error and gives a valid, empty cache. After a failure cacheValid_ stays 0,
// so the next call tries again.
HRESULT BLXMultiSelRetrieveObj::RefreshElements() {
  if (cacheValid_) return S_OK;
  elements_.clear();
  DRXIGSMMultiSel_var ms(multiSel_);
  if (!ms) {
    cacheValid_ = 1;
    return S_OK;
  }
  int count = 0;
  HRESULT hr = ms->GetElementCount(count);
  // A local list, so that elements_ receives a complete result or stays empty. With a count of 0
  // GetElements is not called and the empty list is cached.
  std::vector<DRXBaseUnknown_var> elements;
  if (SUCCEEDED(hr) && count > 0) hr = ms->GetElements(elements);
  if (FAILED(hr)) {
    BLXSoftAssertion(kSource, kAtRefresh);
    return hr;
  }
  elements_.assign(elements.begin(), elements.end());
  cacheValid_ = 1;
  return S_OK;
}

// Hands out the address of the internal cache, not a copy, so the caller must neither delete it
// nor use it after this object is gone. A pointer that is not null on entry is reported and then
// overwritten; on failure it comes back null.
HRESULT BLXMultiSelRetrieveObj::GetElements(BLXListOfSpecObj*& elements) {
  if (elements) BLXSoftAssertion(kSource, kAtElementsPointer);
  elements = nullptr;
  const HRESULT hr = RefreshElements();
  if (SUCCEEDED(hr)) elements = &elements_;
  return hr;
}

// Index 0 of the configuration is the active element, 1 to count are its variants. Given a
// component, the first variant with that component is preferred: with three variants and a match
// at 2, element 2 is taken and variant 3 is not asked. Without a configuration or an active
// element, the first cached element serves instead.
HRESULT BLXMultiSelRetrieveObj::GetCurrentElement(BLXIAttributeAccess_var& element, const GUID* component,
                                                  bool* switched) {
  if (switched) *switched = false;
  element = nullptr;
  BLXIMatrixConfiguration_var configuration(multiSel_);
  DRXBaseUnknown_var current;
  HRESULT hr = S_OK;
  if (configuration) {
    hr = configuration->GetElement(current, 0);
    BLXIGSMMultiSelVariant_var variants(current.get());
    int count = 0;
    if (SUCCEEDED(hr) && component && variants && SUCCEEDED(hr = variants->GetNumberOfVariants(count))) {
      for (int v = 1; v <= count && SUCCEEDED(hr); ++v) {
        const GUID* id = nullptr;
        hr = variants->GetVariantComponent(v, id);
        if (SUCCEEDED(hr) && !id) hr = E_FAIL;
        // On a failure, continue returns to the loop condition, which ends the loop because hr has
        // failed; the report follows after it.
        if (FAILED(hr) || *id != *component) continue;
        DRXBaseUnknown_var other;
        // This result is kept out of hr: if the variant cannot be fetched or is the active element
        // itself, current stays and switched remains false.
        if (SUCCEEDED(configuration->GetElement(other, v)) && other && !Same(other, current)) {
          current = other;
          if (switched) *switched = true;
        }
        break;
      }
    }
    if (FAILED(hr)) {
      BLXSoftAssertion(kSource, kAtCurrentElement);
      return hr;
    }
  }
  if (!configuration || !current) {
    hr = RefreshElements();
    if (FAILED(hr)) return hr;
    if (!elements_.empty()) current = elements_.front();
  }
  element = BLXIAttributeAccess_var(current.get());
  if (!element) {
    BLXSoftAssertion(kSource, kAtCurrentElement);
    return E_NOINTERFACE;
  }
  return S_OK;
}

// Appends to the caller's list: first the variants in index order, or the active element alone if
// it offers no variant count, then the cached elements. If variant 2 of 3 fails, the list keeps
// variant 1 and the error is returned.
HRESULT BLXMultiSelRetrieveObj::GetAllElements(BLXListOfSpecObj& elements) {
  if (!elements.empty()) BLXSoftAssertion(kSource, kAtAllElements);
  HRESULT hr = RefreshElements();
  if (FAILED(hr)) return hr;
  BLXIMatrixConfiguration_var configuration(multiSel_);
  if (configuration) {
    DRXBaseUnknown_var active;
    hr = configuration->GetElement(active, 0);
    if (SUCCEEDED(hr) && active) {
      BLXIGSMMultiSelVariant_var variants(active.get());
      int count = 0;
      if (variants && SUCCEEDED(variants->GetNumberOfVariants(count))) {
        for (int v = 1; v <= count; ++v) {
          DRXBaseUnknown_var element;
          if (FAILED(hr = configuration->GetElement(element, v))) break;
          elements.push_back(element);
        }
      } else {
        elements.push_back(active);
      }
    }
  }
  if (SUCCEEDED(hr)) elements.insert(elements.end(), elements_.begin(), elements_.end());
  return hr;
}

HRESULT BLXMultiSelRetrieveObj::GetInputs(int type, BLXListOfSpecObj& inputs) {
  DRXIGSMMultiSel_var ms(multiSel_);
  if (!ValidType(type) || !ms) {
    BLXSoftAssertion(kSource, kAtInputs);
    return E_FAIL;
  }
  std::vector<DRXBaseUnknown_var> found;
  const HRESULT hr = ms->GetInputs(found, type);
  if (FAILED(hr)) {
    BLXSoftAssertion(kSource, kAtInputs);
    return hr;
  }
  // Assigned only after success, so a failed call leaves the caller's list as it was.
  inputs.assign(found.begin(), found.end());
  return hr;
}

HRESULT BLXMultiSelRetrieveObj::CountInputs(int type, int& count) {
  DRXIGSMMultiSel_var ms(multiSel_);
  if (!ValidType(type) || !ms) {
    BLXSoftAssertion(kSource, kAtInputs);
    return E_FAIL;
  }
  return ms->GetInputCount(count, type);
}

// Stops at the first failure without undoing the objects already added. With singleType the type
// is not passed on, yet it must still be valid.
HRESULT BLXMultiSelRetrieveObj::AddInputs(const BLXListOfSpecObj& objects, int type, bool singleType) {
  DRXIGSMMultiSel_var ms(multiSel_);
  if (objects.empty() || !ValidType(type) || !ms) {
    BLXSoftAssertion(kSource, kAtInputs);
    return E_FAIL;
  }
  HRESULT hr = S_OK;
  for (const DRXBaseUnknown_var& o : objects) {
    hr = singleType ? ms->AddInputSingleType(o) : ms->AddInput(o, type);
    if (FAILED(hr)) {
      BLXSoftAssertion(kSource, kAtInputs);
      break;
    }
  }
  return hr;
}

HRESULT BLXMultiSelRetrieveObj::ReplaceInput(DRXBaseUnknown* oldObject, DRXBaseUnknown* newObject, int type) {
  DRXIGSMMultiSel_var ms(multiSel_);
  if (!ValidType(type) || !ms) {
    BLXSoftAssertion(kSource, kAtInputs);
    return E_FAIL;
  }
  const HRESULT hr = ms->ReplaceInput(oldObject, newObject, type);
  if (FAILED(hr)) BLXSoftAssertion(kSource, kAtInputs);
  return hr;
}

HRESULT BLXMultiSelRetrieveObj::RemoveInputs(const BLXListOfSpecObj& objects, int type) {
  DRXIGSMMultiSel_var ms(multiSel_);
  if (objects.empty() || !ValidType(type) || !ms) {
    BLXSoftAssertion(kSource, kAtInputs);
    return E_FAIL;
  }
  // Done before the first removal, so a failure halfway cannot leave a cache from before the
  // removals.
  Invalidate();
  HRESULT hr = S_OK;
  for (const DRXBaseUnknown_var& o : objects)
    if (FAILED(hr = ms->RemoveInput(o, type))) {
      BLXSoftAssertion(kSource, kAtInputs);
      break;
    }
  return hr;
}

HRESULT BLXMultiSelRetrieveObj::RemoveAllInputs(int type) {
  DRXIGSMMultiSel_var ms(multiSel_);
  if (!ValidType(type)) {
    BLXSoftAssertion(kSource, kAtInputs);
    return E_FAIL;
  }
  Invalidate();
  if (!ms) return E_FAIL;
  const HRESULT hr = ms->RemoveAllInputs(type);
  if (FAILED(hr)) BLXSoftAssertion(kSource, kAtInputs);
  return hr;
}

// Gives objects, in order, to elements that have no input of this type; used tells how many were
// taken from the front. With three elements, the first already filled, and two objects, the second
// gets object 0, the third gets object 1, and used ends at 2.
HRESULT BLXMultiSelRetrieveObj::FillEmptyElements(const BLXListOfSpecObj& objects, int type, int& used) {
  used = 0;
  DRXIGSMMultiSel_var ms(multiSel_);
  if (!ms) {
    BLXSoftAssertion(kSource, kAtFill);
    return E_FAIL;
  }
  HRESULT hr = RefreshElements();
  if (FAILED(hr)) return hr;
  const int elementCount = static_cast<int>(elements_.size());
  // The inputs of the type asked (not always type 1).
  int inputCount = 0;
  if (FAILED(hr = ms->GetInputCount(inputCount, type))) {
    BLXSoftAssertion(kSource, kAtFill);
    return hr;
  }
  const int objectCount = static_cast<int>(objects.size());
  if (inputCount < elementCount && elementCount > 0 && objectCount > 0) {
    for (const DRXBaseUnknown_var& element : elements_) {
      if (FAILED(hr) || used >= objectCount) break;
      DRXIGSMMultiSelAccess_var access(element.get());
      if (!access) continue;
      DRXBaseUnknown_var input;
      // A failed read counts as empty, just like a null input.
      if (SUCCEEDED(access->GetElem(input, type)) && input) continue;
      hr = access->SetElem(objects[static_cast<std::size_t>(used)], type);
      if (SUCCEEDED(hr)) ++used;
    }
  }
  if (SUCCEEDED(hr) && used > 0) hr = ms->CompleteElements();
  if (FAILED(hr)) BLXSoftAssertion(kSource, kAtFill);
  return hr;
}

// The status of GetElementCount is not looked at; if it leaves count at -1, that is handled like
// an empty multi-selection. The result 1 is a success code that means nothing was updated.
HRESULT BLXMultiSelRetrieveObj::UpdateElements() {
  DRXIGSMMultiSel_var ms(multiSel_);
  if (!ms) return E_FAIL;
  int count = -1;
  ms->GetElementCount(count);
  if (count < 1) return 1;
  return ms->Update();
}

// Without a multi-selection or a matrix configuration there is nothing to synchronize, which
// counts as success. Otherwise the manager updates the multi-selection from the active element,
// and a missing manager or active element gives E_FAIL.
HRESULT BLXMultiSelRetrieveObj::SynchronizeWithTemplate() {
  DRXIGSMMultiSel_var ms(multiSel_);
  BLXIMatrixConfiguration_var configuration(multiSel_);
  if (!ms || !configuration) return S_OK;
  Invalidate();
  DRXBaseUnknown_var active;
  DRXIGSMMultiSelManager* manager = nullptr;
  HRESULT hr = configuration->GetElement(active, 0);
  if (SUCCEEDED(hr)) hr = configuration->GetMultiSelManager(manager);
  if (SUCCEEDED(hr) && active && manager)
    hr = manager->Update(multiSel_, active);
  else
    hr = E_FAIL;
  if (FAILED(hr)) BLXSoftAssertion(kSource, kAtSynchronize);
  return hr;
}

HRESULT BLXCheckSharedComponent(DRXBaseUnknown* element, const GUID* component) {
  BLXIGSMMultiSelAccessConfiguration_var configuration(element);
  if (!configuration) return E_NOINTERFACE;
  return configuration->IsASharedComponent(component) ? S_OK : E_FAIL;
}

HRESULT BLXContextualReaggregateObject(DRXBaseUnknown* multiSel, DRXBaseUnknown* object) {
  DRXBaseUnknown_var parent;
  BLXReaggregationTools::ComputeAggregatingNonGSMMultiSelParentTool(multiSel, parent);
  BLXMultiSelRetrieveObj retrieve(multiSel);
  BLXIAttributeAccess_var current;
  if (FAILED(retrieve.GetCurrentElement(current))) return E_FAIL;
  DRXIDescendants_var descendants(current.get());
  if (!descendants || !parent) return E_FAIL;
  // An object that does not descend from the current element is left alone; 1 says so without
  // being an error.
  if (descendants->IsDescendant(object) < 1) return 1;
  HRESULT hr = BLXReaggregationTools::ReaggregateObjectIfOwned(object, current, parent);
  if (FAILED(hr)) {
    BLXSoftAssertion(kSource, kAtReaggregate);
    return hr;
  }
  hr = BLXReaggregationTools::MoveObjectBeforeMultiSel(parent, multiSel, object);
  // Redraws even if the move failed, because the object has already changed its parent by then.
  if (DRXIRedrawEvent_var redraw(parent.get()); redraw) redraw->Redraw();
  return hr;
}

// Resolves parent and current element once for the whole list. An empty list gives S_OK, and a
// failure ends the loop with earlier objects left moved.
HRESULT BLXContextualReaggregateObjects(DRXBaseUnknown* multiSel, const BLXListOfSpecObj& objects) {
  DRXBaseUnknown_var parent;
  BLXReaggregationTools::ComputeAggregatingNonGSMMultiSelParentTool(multiSel, parent);
  BLXMultiSelRetrieveObj retrieve(multiSel);
  BLXIAttributeAccess_var current;
  if (FAILED(retrieve.GetCurrentElement(current))) return E_FAIL;
  DRXIDescendants_var descendants(current.get());
  if (!descendants || !parent) return E_FAIL;
  HRESULT result = S_OK;
  bool moved = false;
  for (const DRXBaseUnknown_var& object : objects) {
    if (FAILED(result)) break;
    // Set again for each object, so the value returned is that of the last one handled; moved
    // therefore records separately whether a redraw is due.
    result = 1;
    if (descendants->IsDescendant(object) < 1) continue;
    const HRESULT hr = BLXReaggregationTools::ReaggregateObjectIfOwned(object, current, parent);
    if (FAILED(hr)) {
      result = hr;
      break;
    }
    result = BLXReaggregationTools::MoveObjectBeforeMultiSel(parent, multiSel, object);
    moved = true;
  }
  if (moved)
    if (DRXIRedrawEvent_var redraw(parent.get()); redraw) redraw->Redraw();
  if (FAILED(result)) BLXSoftAssertion(kSource, kAtReaggregateList);
  return result;
}
