// The matrix configuration of a multi-selection (its variant elements, the
// active one and the host manager) and the variant manager that switches it.
#include <algorithm>

#include "BLXAssertion.h"
#include "BLXGSMMultiSelExtension.h"
#include "BLXGeoUtils.h"

namespace {
constexpr const char* kMatrixConfigurationSource = "BLXEGSMMultiSelMatrixConfiguration";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSetConfiguration = 96;
constexpr int kAtDestroyed = 71;
constexpr int kAtNoMatchingAttribute = 377;
constexpr int kAtRefusedInput = 396;
constexpr int kAtOtherMultiSel = 468;
constexpr int kAtRestore = 502;
constexpr int kAtSwitchFailed = 540;

void Redraw(DRXBaseUnknown* object) {
  if (DRXIRedrawEvent_var redraw(object); redraw) redraw->Redraw();
}

void RemoveFeature(DRXBaseUnknown* object) {
  if (DRXSpecObject* spec = BLXGetSpecObject(object)) spec->Remove();
}
}  // namespace

// The manager is normally gone by now, through FinishConfiguration or TakeActiveElement. If one is
// still held, that is reported and its reference released so that it does not leak.
BLXEGSMMultiSelMatrixConfiguration::~BLXEGSMMultiSelMatrixConfiguration() {
  if (manager_) {
    BLXSoftAssertion(kMatrixConfigurationSource, kAtDestroyed);
    ReleaseManager();
  }
}

// Setting the pointer to null makes a repeated call harmless and marks the configuration as having
// no manager.
void BLXEGSMMultiSelMatrixConfiguration::ReleaseManager() {
  if (manager_) manager_->Release();
  manager_ = nullptr;
}

// Ownership moves in on success: the caller's list is emptied and its manager pointer nulled, so
// the caller must not release it. On refusal both stay with the caller. The active number counts
// from 1, and a configuration that is already filled is not overwritten.
HRESULT BLXEGSMMultiSelMatrixConfiguration::SetConfiguration(BLXListOfSpecObj& elements,
                                                             DRXIGSMMultiSelManager*& manager, int active) {
  if (!elements_.empty() || manager_ || active < 1 || active > static_cast<int>(elements.size())) {
    BLXSoftAssertion(kMatrixConfigurationSource, kAtSetConfiguration);
    return E_FAIL;
  }
  elements_ = elements;
  elements.clear();
  manager_ = manager;
  manager = nullptr;
  active_ = active;
  return S_OK;
}

HRESULT BLXEGSMMultiSelMatrixConfiguration::GetElement(DRXBaseUnknown_var& element, int number) {
  // Numbers count from 1 and 0 stands for the active element, so 3 gives elements_[2].
  const int n = number == 0 ? active_ : number;
  if (n < 1 || n > static_cast<int>(elements_.size())) return E_FAIL;
  element = elements_[static_cast<std::size_t>(n - 1)];
  return S_OK;
}

HRESULT BLXEGSMMultiSelMatrixConfiguration::GetMultiSelManager(DRXIGSMMultiSelManager*& manager) {
  // The pointer is lent: no reference is added, and it may be null. It stops being usable once the
  // configuration releases its manager, for instance in a switch of the variant.
  manager = manager_;
  return S_OK;
}

// Ownership moves in one direction, from the first element to the second, and concerns just the
// parameters that the first one owns. The component list that goes into the parameter query holds
// the ids which the target does not implement or the source does not share.
HRESULT BLXEGSMMultiSelMatrixConfiguration::ExchangeElementParameters(DRXBaseUnknown* from, DRXBaseUnknown* to) {
  BLXIAttributeAccess_var access(from);
  BLXIGSMMultiSelAccessConfiguration_var configuration(from);
  if (!access || !configuration || !to) return E_FAIL;
  std::vector<const GUID*> ids;
  for (int i = 0; i < access->GetNDefinitionComponents(); ++i) {
    const GUID* id = access->GetDefinitionComponentAccessKey(i);
    if (!id) return E_FAIL;
    void* out = nullptr;
    const bool answers = SUCCEEDED(to->QueryInterface(*id, &out)) && out;
    if (answers) static_cast<DRXBaseUnknown*>(out)->Release();
    if (!answers || !configuration->IsASharedComponent(id)) ids.push_back(id);
  }
  BLXListOfParm parameters;
  access->ListAllParmAttributes(parameters, -1, ids.data(), static_cast<int>(ids.size()));
  BLXListOfSpecObj objects;
  for (const DRXCkeParm_var& p : parameters) objects.emplace_back(static_cast<DRXBaseUnknown*>(p.get()));
  return BLXReaggregationTools::ReaggregateObjectsIfOwned(objects, from, to);
}

// Hands the parameters of the active variant to the first element of the multi-selection. An empty
// multi-selection gives 1, which callers using SUCCEEDED accept as done.
HRESULT BLXEGSMMultiSelMatrixConfiguration::CommitActiveElement() {
  DRXBaseUnknown_var active;
  HRESULT hr = GetElement(active, 0);
  if (FAILED(hr)) return hr;
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXListOfSpecObj* elements = nullptr;
  if (FAILED(hr = retrieve.GetElements(elements))) return hr;
  if (!elements || elements->empty()) return 1;
  const DRXBaseUnknown_var first = elements->front();
  hr = ExchangeElementParameters(active, first);
  if (SUCCEEDED(hr)) Redraw(first);
  return hr;
}

HRESULT BLXEGSMMultiSelMatrixConfiguration::FinishConfiguration() {
  // With neither variants nor manager there is nothing to finish, which is 1; having just one of
  // the two is an inconsistent state and fails.
  if (elements_.empty() && !manager_) return 1;
  if (elements_.empty() || !manager_) return E_FAIL;
  const HRESULT hr = CommitActiveElement();
  // The variants are removed after the commit, since the active one still owns the parameters
  // until then. If the commit fails, variants and manager are kept.
  if (SUCCEEDED(hr)) {
    for (const DRXBaseUnknown_var& e : elements_) RemoveFeature(e);
    elements_.clear();
    ReleaseManager();
  }
  return hr;
}

// The other way to end the configuration: the active variant survives and goes to the caller, the
// remaining ones are removed from the model.
HRESULT BLXEGSMMultiSelMatrixConfiguration::TakeActiveElement(DRXBaseUnknown_var& element,
                                                              DRXIGSMMultiSelManager*& manager) {
  for (int n = 1; n <= static_cast<int>(elements_.size()); ++n) {
    const DRXBaseUnknown_var& e = elements_[static_cast<std::size_t>(n - 1)];
    if (n == active_)
      element = e;
    else
      RemoveFeature(e);
  }
  elements_.clear();
  manager = manager_;
  // The pointer is nulled without a release because the reference now belongs to the caller; the
  // destructor then finds nothing to report.
  manager_ = nullptr;
  return S_OK;
}

HRESULT BLXEGSMMultiSelMatrixConfiguration::SetActiveElement(int n) {
  // 1. Checks.
  if (n == active_) return 1;
  if (!manager_ || n < 1 || n > static_cast<int>(elements_.size())) return E_FAIL;
  DRXBaseUnknown* ms = GetExtendedObject();
  const DRXBaseUnknown_var newElement = elements_[static_cast<std::size_t>(n - 1)];
  DRXBaseUnknown_var oldElement;
  GetElement(oldElement, 0);
  BLXIGSMMultiSelAccessConfiguration_var oldConfiguration(oldElement.get());
  BLXIGSMMultiSelAccessConfiguration_var newConfiguration(newElement.get());
  BLXISelection_var msSelection(ms);
  BLXISelection_var newSelection(newElement.get());
  if (!oldConfiguration || !newConfiguration || !msSelection || !newSelection) return E_FAIL;
  std::vector<int> oldIndices, newIndices, oldTypes, newTypes;
  std::vector<const GUID*> oldComponents, newComponents;
  // The three lists run in parallel: index, component and type at the same position describe one
  // input attribute.
  oldConfiguration->GetMultiSelAttributes(oldIndices, oldComponents, oldTypes);
  newConfiguration->GetMultiSelAttributes(newIndices, newComponents, newTypes);
  // Inputs can be carried over when the old variant has input attributes and the new one has
  // equally many. Without inputs the switch is still possible, and the loops depending on this
  // flag are skipped.
  bool carried = !oldIndices.empty() && newIndices.size() == oldIndices.size();
  // Attributes are matched by type, not by position. With new types {2, 1}, type 1 gives position
  // 1; a type that does not occur gives -1.
  auto newAttributeOf = [&](int type) -> int {
    for (std::size_t k = 0; k < newTypes.size(); ++k)
      if (newTypes[k] == type) return static_cast<int>(k);
    return -1;
  };
  DRXIGSMMultiSel_var host(ms);
  if (!host) return E_FAIL;

  // 2. Saving the inputs. A switch that cannot carry the inputs over would
  // lose them: with inputs present it is refused before anything changes.
  HRESULT hr = S_OK;
  // This list loses the inputs the new variant refuses and feeds the rebuilding, while the one
  // below stays complete for the way back to the old variant.
  std::vector<BLXListOfSpecObj> saved(oldIndices.size());
  std::vector<BLXListOfSpecObj> held(oldIndices.size());  // as read, refused inputs included
  int inputCount = 0;
  for (int t : oldTypes) {
    int c = 0;
    if (SUCCEEDED(host->GetInputCount(c, t))) inputCount += c;
  }
  if (!carried && inputCount > 0) return E_FAIL;
  if (carried)
    for (std::size_t k = 0; k < oldTypes.size(); ++k)
      if (newAttributeOf(oldTypes[k]) < 0 && inputCount > 0) {
        BLXSoftAssertion(kMatrixConfigurationSource, kAtNoMatchingAttribute);
        return E_FAIL;
      }
  for (std::size_t i = 0; carried && i < oldIndices.size() && SUCCEEDED(hr); ++i) {
    int set = -1;
    hr = msSelection->GetAttributeSelectionSet(oldIndices[i], true, oldComponents[i], set);
    if (SUCCEEDED(hr)) hr = msSelection->GetSelectionSet(set, saved[i], oldComponents[i]);
    held[i] = saved[i];
    if (FAILED(hr) || saved[i].empty()) continue;
    const int k = newAttributeOf(oldTypes[i]);
    int newSet = -1;
    hr = newSelection->GetAttributeSelectionSet(newIndices[static_cast<std::size_t>(k)], false,
                                                newComponents[static_cast<std::size_t>(k)], newSet);
    for (DRXBaseUnknown_var& object : saved[i]) {
      if (FAILED(hr)) break;
      // Objects are checked one at a time, so a refused one does not take the others with it.
      if (BLXCheckSelectionForSelectionSet(newSelection, BLXListOfSpecObj{object}, newSet,
                                           newComponents[static_cast<std::size_t>(k)], 1, 0, 0) != S_OK) {
        BLXSoftAssertion(kMatrixConfigurationSource, kAtRefusedInput);
        // Refused entries become null instead of being erased at once, to keep positions in step
        // with the elements. From {S1, S2, S3} with S2 refused, S3 must still meet the third
        // element below; afterwards the list shrinks to {S1, S3}.
        object = nullptr;
      }
    }
    BLXMultiSelRetrieveObj retrieve(ms);
    BLXListOfSpecObj* elements = nullptr;
    if (SUCCEEDED(hr)) hr = retrieve.GetElements(elements);
    // Inputs and elements are paired by position, which requires equally long lists.
    if (SUCCEEDED(hr) && (!elements || elements->size() != saved[i].size())) hr = E_FAIL;
    for (std::size_t j = 0; SUCCEEDED(hr) && j < saved[i].size(); ++j)
      BLXReaggregationTools::ReaggregateObjectIfOwned(saved[i][j], (*elements)[j], oldElement);
    saved[i].erase(std::remove_if(saved[i].begin(), saved[i].end(), [](const DRXBaseUnknown_var& o) { return !o; }),
                   saved[i].end());
  }
  if (FAILED(hr)) {
    BLXSoftAssertion(kMatrixConfigurationSource, kAtSwitchFailed);
    return hr;
  }

  // 3. Emptying the multi-selection.
  const int previous = active_;
  int elementCount = 0;
  hr = host->GetElementCount(elementCount);
  // Marks the point from which a failure has to put the inputs back; before it, restoring the
  // active number is enough.
  bool emptied = false;
  if (SUCCEEDED(hr) && elementCount > 0) {
    hr = host->RemoveAllInputs(1);
    emptied = SUCCEEDED(hr);
    if (SUCCEEDED(hr)) hr = manager_->Update(ms, oldElement);
  }
  // From here on GetElement with 0 yields the new variant, so the build below already runs with it
  // in effect.
  if (SUCCEEDED(hr)) active_ = n;

  // 4. Rebuilding.
  DRXIGSMMultiSelManager* manager = nullptr;
  if (SUCCEEDED(hr) && FAILED(DRXGSMCreateMultiSelManager(manager))) hr = E_FAIL;
  if (SUCCEEDED(hr) && !manager) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    DRXIGSMFactory_var factory(ms);
    DRXBaseUnknown_var built;
    hr = manager->Build(factory, ms, built);
    if (SUCCEEDED(hr) && !built) hr = E_FAIL;
    if (SUCCEEDED(hr) && !built->IsEqual(ms)) BLXSoftAssertion(kMatrixConfigurationSource, kAtOtherMultiSel);
  }
  if (SUCCEEDED(hr)) {
    // The old manager is given up after the new one has been built. Had the build failed, the old
    // manager would still be there for the way back.
    ReleaseManager();
    manager_ = manager;
    manager = nullptr;
    hr = ExchangeElementParameters(oldElement, newElement);
  }
  // Releases a new manager that was not adopted; after adoption the local pointer is null and
  // nothing happens.
  if (manager) manager->Release();
  if (FAILED(hr)) hr = E_FAIL;

  // 5. Restoring the inputs.
  auto restore = [&](const DRXBaseUnknown_var& from) -> HRESULT {
    HRESULT status = S_OK;
    for (std::size_t i = 0; carried && i < saved.size() && SUCCEEDED(status); ++i) {
      if (saved[i].empty()) continue;
      const int k = newAttributeOf(oldTypes[i]);
      if (k < 0) {
        BLXSoftAssertion(kMatrixConfigurationSource, kAtRestore);
        status = E_FAIL;
        break;
      }
      int set = -1;
      status = newSelection->GetAttributeSelectionSet(newIndices[static_cast<std::size_t>(k)], false,
                                                      newComponents[static_cast<std::size_t>(k)], set);
      if (SUCCEEDED(status))
        status = msSelection->SetSelectionSet(set, saved[i], newComponents[static_cast<std::size_t>(k)]);
      // The inputs are read back because ownership has to follow what the selection now holds,
      // position by position, and not what was passed in.
      BLXListOfSpecObj back;
      if (SUCCEEDED(status))
        status = msSelection->GetSelectionSet(set, back, newComponents[static_cast<std::size_t>(k)]);
      BLXMultiSelRetrieveObj retrieve(ms);
      BLXListOfSpecObj* elements = nullptr;
      if (SUCCEEDED(status)) status = retrieve.GetElements(elements);
      if (SUCCEEDED(status) && (!elements || elements->size() != back.size())) status = E_FAIL;
      for (std::size_t j = 0; SUCCEEDED(status) && j < back.size(); ++j)
        BLXReaggregationTools::ReaggregateObjectIfOwned(back[j], from, (*elements)[j]);
    }
    return status;
  };
  if (SUCCEEDED(hr)) hr = restore(oldElement);
  if (FAILED(hr)) {
    BLXSoftAssertion(kMatrixConfigurationSource, kAtSwitchFailed);
    // A failure once the inputs were removed would lose the designer's
    // surfaces: the old variant comes back and the saved inputs are written
    // back through the selection, then the failure is returned.
    active_ = previous;
    // The steps below are not checked one by one, since the original failure is returned in any
    // case and each attribute is restored as far as possible.
    if (emptied) {
      // Whatever the failed steps left goes; the old element is the template again.
      host->RemoveAllInputs(1);
      if (manager_) manager_->Update(ms, oldElement);
      for (std::size_t i = 0; i < held.size(); ++i) {
        // Here the complete lists are used with the old indices and components, so inputs refused
        // by the new variant return as well.
        if (held[i].empty()) continue;
        int set = -1;
        if (SUCCEEDED(msSelection->GetAttributeSelectionSet(oldIndices[i], true, oldComponents[i], set)))
          msSelection->SetSelectionSet(set, held[i], oldComponents[i]);
        BLXMultiSelRetrieveObj retrieve(ms);
        BLXListOfSpecObj* elements = nullptr;
        if (SUCCEEDED(retrieve.GetElements(elements)) && elements)
          for (std::size_t j = 0; j < held[i].size() && j < elements->size(); ++j)
            BLXReaggregationTools::ReaggregateObjectIfOwned(held[i][j], oldElement, (*elements)[j]);
      }
    }
  }
  return hr;
}

// ---- variant manager

HRESULT BLXEGSMMultiSelVariantManager::GetVariant(int& variant) {
  BLXIMatrixConfiguration_var configuration(GetExtendedObject());
  if (!configuration) return E_FAIL;
  // The active number is delivered through AcceptVariant, and its status is passed on.
  return configuration->AcceptVariant(variant);
}

HRESULT BLXEGSMMultiSelVariantManager::SetVariant(int variant) {
  BLXIMatrixConfiguration_var configuration(GetExtendedObject());
  if (!configuration) return E_FAIL;
  // Variant numbers count from 1, and asking for the variant that is already active returns 1
  // instead of S_OK.
  return configuration->SetActiveElement(variant);
}
