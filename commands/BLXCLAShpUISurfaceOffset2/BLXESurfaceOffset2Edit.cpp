// The edit extension of the three surface-offset feature types: a double-click
// on a surface-offset feature starts the surface-offset command in edition
// mode, unless the feature is an element of no main feature and of no
// multi-selection (then a warning, and no command).
#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXEGeomEdit.h"
#include "BLXGSMMultiSelAccessBase.h"
#include "BLXUIPanels.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXGSMMultiSel.h"
#include "DRXMsgCatalog.h"
#include "DRXPartModel.h"

class BLXESurfaceOffset2Edit : public BLXEGeomEdit {
 public:
  using BLXEGeomEdit::BLXEGeomEdit;
  DRXCommand* Activate(DRXPathElement* iPath) override;
};

namespace {

// Whether `object` is a main surface-offset feature.
bool SurfaceOffset2IsMain(DRXBaseUnknown* object) {
  return static_cast<bool>(DRX_var<BLXISurfaceOffset2Main>(object));
}

DRXBaseUnknown* SurfaceOffset2CreateEdit(DRXBaseUnknown* extended) {
  return DRXNew<BLXESurfaceOffset2Edit>(extended);
}

const bool kSurfaceOffset2EditRegistered =
    DRXDictionary::Register("BLXSurfaceOffset2MainLT", IID_DRXIEdit, SurfaceOffset2CreateEdit) &&
    DRXDictionary::Register("BLXSurfaceOffset2LT", IID_DRXIEdit, SurfaceOffset2CreateEdit) &&
    DRXDictionary::Register("BLXSurfaceOffset2VariableLT", IID_DRXIEdit, SurfaceOffset2CreateEdit);

}  // namespace

DRXCommand* BLXESurfaceOffset2Edit::Activate(DRXPathElement* iPath) {
  (void)kSurfaceOffset2EditRegistered;
  DRXBaseUnknown* feature = GetExtendedObject();
  if (DRXIGSMMultiSelAccess_var element(feature); element) return BLXEGeomEdit::Activate(iPath);
  bool editable = SurfaceOffset2IsMain(feature);
  if (!editable) {
    // The owner: the feature that aggregates this one.
    auto* spec = feature ? dynamic_cast<DRXSpecObject*>(feature->GetImpl()) : nullptr;
    DRXSpecObject_var owner(spec ? spec->GetParent() : nullptr);
    editable = owner && SurfaceOffset2IsMain(owner.get());
  }
  if (editable) return BLXEGeomEdit::Activate(iPath);
  BLXWarningDialog::Show(
      "",
      DRXMsgCatalog::BuildMessage("BLXCLAShapeSurfaceOffset2Cmds", "EditionOfSurfaceOffsetNotAllowed.Title", nullptr, 0,
                                  ""),
      DRXMsgCatalog::BuildMessage("BLXCLAShapeSurfaceOffset2Cmd", "MultiOutputNotSupported.Title", nullptr, 0, ""),
      DRXUnicodeString(), 0x10000000);
  return nullptr;
}
