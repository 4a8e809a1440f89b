// The feature conversion routine and the four services it shares with the
// replace launcher's facet.
#include "BLXFeatureConversion.h"

#include <memory>
#include <vector>

#include "BLXAssertion.h"
#include "BLXFeatureConversionReplaceLauncherCmd.h"
#include "BLXIGSMMultiSel.h"
#include "BLXUIPanels.h"
#include "DRXCommand.h"
#include "DRXErrorContext.h"
#include "DRXMsgCatalog.h"
#include "DRXSpecServices.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtUserNotSpecObject = 101;
constexpr int kAtUsersUnknown = 134;
constexpr int kAtNoProceduralView = 189;
constexpr int kAtConversionFailed = 220;
constexpr int kAtUpdateRaised = 240;
constexpr int kAtNotConverted = 264;
constexpr int kAtNoFather = 346;
constexpr int kAtNoLifeCycle = 355;
constexpr int kAtNoPathUnderEditor = 376;
constexpr int kAtNoEditPath = 379;
constexpr int kAtNoEdition = 395;

constexpr const char* kConversionSource = "BLXFeatureConversion.m/src/BLXFeatureConversion";
constexpr const char* kConversionCatalog = "BLXFeatureConversionCmd";

// Casts what GetImpl answers and not the handle's own pointer, and gives null for a null handle or
// an object of another kind. Callers treat the result as borrowed and never release it.
DRXSpecObject* ConversionSpecOf(DRXBaseUnknown* object) {
  return object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
}

// The two texts are keys in the conversion catalogue, while name goes to the dialog as it is.
void ConversionWarning(const char* first, const char* second, const char* name, int style) {
  BLXWarningDialog::Show(name, DRXMsgCatalog::BuildMessage(kConversionCatalog, first, nullptr, 0, ""),
                         DRXMsgCatalog::BuildMessage(kConversionCatalog, second, nullptr, 0, ""), DRXUnicodeString(),
                         style);
}

// Compares with IsEqual and not by address, so that two pointers to the same object match. Null
// entries are skipped.
bool ConversionListHolds(const BLXListOfSpecObj& list, DRXBaseUnknown* object) {
  for (const DRXBaseUnknown_var& o : list)
    if (o && o->IsEqual(object)) return true;
  return false;
}

}  // namespace

// An object that is no spec object is dropped here and leaves a null old feature, so later code
// has to test only the handle and not the kind.
BLXFeatureConversion::BLXFeatureConversion(const DRXBaseUnknown_var& feature, const GUID* newFeatureKey)
    : oldFeature_(ConversionSpecOf(feature.get()) ? feature : DRXISpecObject_var()), newFeatureKey_(newFeatureKey) {}

BLXFeatureConversion::~BLXFeatureConversion() = default;

// Works in stages: make and place the new feature, update it, then hand over or clean up. The
// status covers the first stage only. A failed update still returns success: the new feature is
// kept and the old one is deleted.
HRESULT BLXFeatureConversion::Convert() {
  // A conversion that succeeded is done: the old feature is gone or in the
  // launcher's hands, and running again would undo the new feature.
  if (converted_) return S_FALSE;

  BLXListOfSpecObj replaced, replacing;
  // Stands when the old feature offers no conversion or the key is null, so both cases end in the
  // failure branch below.
  HRESULT status = E_FAIL;
  BLXIConvertToNewFeature_var conversion(oldFeature_.get());
  if (conversion && newFeatureKey_) {
    status = conversion->InstantiateAndConvertToNewFeature(*newFeatureKey_, newFeature_, replaced, replacing);
    if (SUCCEEDED(status)) {
      DRXSpecObject* oldSpec = ConversionSpecOf(oldFeature_.get());
      DRXSpecObject* newSpec = ConversionSpecOf(newFeature_.get());
      DRXSpecObject_var oldFather(oldSpec ? oldSpec->GetParent() : nullptr);
      DRXSpecObject_var newFather(newSpec ? newSpec->GetParent() : nullptr);
      const bool sameFathers = newFather && newFather->IsEqual(oldFather.get());
      DRXIDescendants_var descendants(oldFather.get());
      DRXIGSMProceduralView_var view(newFeature_.get());
      if (!view) {
        BLXSoftAssertion(kConversionSource, kAtNoProceduralView);
        status = E_FAIL;
      } else {
        view->InsertInProceduralView(descendants.get(), 1, oldFeature_.get());
      }
      // Reads the old feature's position, so it must run while that feature is still a child of
      // the father, before any deletion below. With the old feature at position 3, the new one is
      // set to 3. With different fathers the position would mean nothing.
      if (sameFathers && descendants)
        descendants->SetPosition(newFeature_.get(), descendants->GetPosition(oldFeature_.get()));
    }
  }
  // Reports add up on the way: a missing procedural view leaves 189, then 220 here and 264 further
  // down.
  if (FAILED(status)) BLXSoftAssertion(kConversionSource, kAtConversionFailed);

  bool updated = false;
  if (SUCCEEDED(status)) {
    DRXSpecObject* newSpec = ConversionSpecOf(newFeature_.get());
    if (newSpec && newSpec->IsUpToDate()) {
      updated = true;
    } else if (newSpec) {
      // A raised object that is no host error goes on to the caller's context.
      DRXXHContext context;
      // Run answers false when Update did not get through, which keeps a raised error from leaving
      // Convert half way. The error object comes with a reference that is released here.
      updated = context.Run([newSpec] { newSpec->Update(); });
      if (!updated) {
        if (DRXBaseUnknown* error = context.GetError()) error->Release();
        BLXSoftAssertion(kConversionSource, kAtUpdateRaised);
      }
    }
  }

  // The list is also empty when the conversion failed, so this flag says something only together
  // with a successful status.
  const bool nothingToReplace = replaced.empty();
  // Each replaced object needs its counterpart, hence the equal sizes. In this case the launcher
  // takes over the editing of the new feature and the deletion of the old one, so neither happens
  // here.
  if (SUCCEEDED(status) && updated && !nothingToReplace && replaced.size() == replacing.size())
    DRXCommandEngine::StartCommand(
        new BLXFeatureConversionReplaceLauncherCmd(oldFeature_, newFeature_, replaced, replacing, 0));
  if (FAILED(status)) BLXSoftAssertion(kConversionSource, kAtNotConverted);
  if (SUCCEEDED(status) && nothingToReplace) EditFeature(newFeature_);
  if (SUCCEEDED(status) && (nothingToReplace || !updated)) {
    // Has to be asked before the deletion, while the links to the old feature still exist. When
    // there was nothing to replace and the update failed as well, only the first warning is shown.
    if (HasOutsideUsers(oldFeature_)) {
      if (nothingToReplace)
        ConversionWarning("ReplaceNotPossibleDueToModelizationChange.Title", "ReplaceNotPossible.Title",
                          "ReplaceNotPossible", 0x8000000);
      else
        ConversionWarning("UpdateOfNewFeatureFailed.Title", "NewFeatureUpdFailed.Title", "UpdateFailed", 0x8000000);
    }
    // Also clears the handle, so GetOldFeature answers null from here on.
    DeleteFeature(oldFeature_);
  }
  if (FAILED(status)) {
    ConversionWarning("InstantiationOfNewFeatureFailed.Title", "NewFeatureInstantiationFailed.Title",
                      "NewFeatureInstantiationFailed", 0x10000000);
    // Removes a new feature that was made but could not be placed, and clears its handle for a
    // later attempt.
    if (newFeature_) DeleteFeature(newFeature_);
  }
  // Set on success only, so a failed conversion can be tried again.
  converted_ = SUCCEEDED(status);
  return status;
}

// Collects the feature and its result objects, then counts the links that point at them from
// elsewhere. Links are counted, not distinct users: one object that points at the feature and at
// one of its results adds 2.
bool HasOutsideUsers(const DRXBaseUnknown_var& feature) {
  BLXListOfSpecObj list;
  HRESULT status = S_OK;
  if (BLXIResultDescription_var description(feature.get()); description)
    status = description->GetListOfResultObjects(list, 0);
  int count = 0;
  if (SUCCEEDED(status)) {
    // Appended before the iterators are taken, because growing the list could invalidate them. The
    // reverse walk therefore starts with the feature itself.
    list.push_back(feature);
    for (auto it = list.rbegin(); it != list.rend() && SUCCEEDED(status); ++it) {
      DRXSpecObject* object = ConversionSpecOf(it->get());
      if (!object) {
        BLXSoftAssertion(kConversionSource, kAtUserNotSpecObject);
        status = E_FAIL;
        break;
      }
      std::vector<std::unique_ptr<DRXSpecPointing>> pointing;
      status = DRXListPointingObjects(object, pointing);
      for (const auto& entry : pointing) {
        DRXBaseUnknown* user = ConversionSpecOf(entry->GetAccess()) ? entry->GetAccess() : nullptr;
        // Links among the feature and its own results do not count, and neither do those from a
        // part.
        if (user && !ConversionListHolds(list, user) && !DRXIPrtPart_var(user)) ++count;
      }
    }
  }
  if (FAILED(status)) {
    BLXSoftAssertion(kConversionSource, kAtUsersUnknown);
    // An unknown answer counts as no users, so Convert then deletes the old feature without a
    // warning.
    return false;
  }
  // A single link is not enough: 1 gives false, 2 gives true.
  return count > 1;
}

// The two steps do not depend on each other: a missing father or life cycle is reported and the
// other step still runs. The handle is cleared last because both steps work on the object it
// holds.
void DeleteFeature(DRXBaseUnknown_var& feature) {
  if (!feature) return;
  DRXSpecObject* spec = ConversionSpecOf(feature.get());
  DRXSpecObject_var father(spec ? spec->GetParent() : nullptr);
  if (father)
    father->RemoveChild(spec, 0);
  else
    BLXSoftAssertion(kConversionSource, kAtNoFather);
  if (LifeCycleObject_var life(feature.get()); life)
    life->remove(0);
  else
    BLXSoftAssertion(kConversionSource, kAtNoLifeCycle);
  feature = nullptr;
}

DRXPathElement* GetEditPath(const DRXBaseUnknown_var& feature) {
  DRXIBuildPath_var buildPath(feature.get());
  DRXFrmEditor* editor = DRXFrmEditor::GetCurrentEditor();
  DRXPathElement* path = nullptr;
  if (buildPath && editor) {
    DRXPathElement active;
    active.objects = editor->GetUIActivePath();
    if (FAILED(buildPath->ExtractPathElement(&active, path)) || !path) {
      // The extraction may have set a path and still failed; deleting a null pointer does nothing.
      delete path;
      path = nullptr;
      BLXSoftAssertion(kConversionSource, kAtNoPathUnderEditor);
    }
  }
  // A failed extraction leaves two reports, 376 and then 379; a missing editor or build path
  // leaves 379 alone.
  if (!path) BLXSoftAssertion(kConversionSource, kAtNoEditPath);
  return path;
}

void EditFeature(const DRXBaseUnknown_var& feature) {
  DRXIEdit_var edit(feature.get());
  // Activate only borrows the path, which is freed when this function returns.
  std::unique_ptr<DRXPathElement> path(GetEditPath(feature));
  DRXCommand* command = edit && path ? edit->Activate(path.get()) : nullptr;
  if (command) return;
  BLXSoftAssertion(kConversionSource, kAtNoEdition);
  ConversionWarning("EditOfNewFeatureFailed.Title", "NewFeatureEditFailed.Title", "NewFeatureEditFailed", 0x8000000);
}
