// Definitions of the product's own commands of the workbench.
#include "BLXOwnCommandDefinitions.h"

#include "BLXEGeomEdit.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXGSMMultiSel.h"

// Supplies the product's command definitions and connects them to editing. The constructors only
// pass a base name, prefixes and a creation mode to the shared base class, which answers the
// adapter's questions from them. Constants initialized at load time register the surface-offset
// maker with the edit base and a multi-selection edit extension with the dictionary. Editing a
// multi-selection therefore goes from that extension to its current element's own edit extension,
// which starts the command.
DRX_IMPLEMENT_CLASS(BLXOwnCommandDefinition, BLXCommandDefinitionBLIXAdapter)
DRX_IMPLEMENT_CLASS(BLXCLAShapeSurfaceOffset2Def, BLXOwnCommandDefinition)
DRX_IMPLEMENT_CLASS(BLXCLAShapePatchFromCurves2Def, BLXOwnCommandDefinition)
DRX_IMPLEMENT_CLASS(BLXCLADiagHeadImpactDef, BLXOwnCommandDefinition)
DRX_IMPLEMENT_CLASS(BLXFeatureConversionDef, BLXOwnCommandDefinition)

BLXOwnCommandDefinition::BLXOwnCommandDefinition(const DRXISpecObject_var& objectToEdit, const char* name,
                                                 const char* classPrefix, const char* libraryPrefix,
                                                 FeatureCreationMode mode)
    : BLXCommandDefinitionBLIXAdapter(objectToEdit),
      name_(name),
      classPrefix_(classPrefix),
      libraryPrefix_(libraryPrefix),
      mode_(mode) {}

// Naming a repository is what subjects a definition to the user's setting: with "Local" at "0" in
// it, an associative command runs unassociative. Head impact names none and keeps its mode.
DRXString BLXOwnCommandDefinition::GetAssociativitySettingsRepositoryName() const {
  return mode_ == Associative ? DRXString("BLXCLAShpAss") : DRXString();
}

// The base name goes into the class, panel and library names alike, so changing it here means
// renaming all three.
BLXCLAShapeSurfaceOffset2Def::BLXCLAShapeSurfaceOffset2Def(const DRXISpecObject_var& objectToEdit)
    : BLXOwnCommandDefinition(objectToEdit, "SurfaceOffset2", "BLXCLAShape", "BLXCLAShpUI", Associative) {}

// The base gets no object to edit, because a conversion does not edit the old feature; that
// feature is held separately. Only the key's address is kept, so the GUID must outlive the
// definition.
BLXFeatureConversionDef::BLXFeatureConversionDef(const DRXISpecObject_var& featureToConvert, const GUID* newFeatureKey)
    : BLXOwnCommandDefinition(nullptr, "FeatureConversion", "BLX", "BLX", Unassociative),
      feature_(featureToConvert),
      key_(newFeatureKey) {}

DRXISpecObject_var BLXFeatureConversionDef::GetFeatureToConvert() {
  return feature_;
}
const GUID* BLXFeatureConversionDef::GetNewFeatureKey() {
  return key_;
}

BLXCLAShapePatchFromCurves2Def::BLXCLAShapePatchFromCurves2Def(const DRXISpecObject_var& objectToEdit)
    : BLXOwnCommandDefinition(objectToEdit, "PatchFromCurves2", "BLXCLAShape", "BLXCLAShpUI", Associative) {}

BLXCLADiagHeadImpactDef::BLXCLADiagHeadImpactDef(const DRXISpecObject_var& objectToEdit)
    : BLXOwnCommandDefinition(objectToEdit, "HeadImpact", "BLXCLADiag", "BLXCLADiaUI", Unassociative) {}

namespace {

// One maker serves the three late types below. The new object's creation reference passes to
// BLXEGeomEdit::Activate, which adopts it.
BLXCommandDefinition* MakeSurfaceOffset2EditDefinition(const DRXISpecObject_var& objectToEdit) {
  return DRXNew<BLXCLAShapeSurfaceOffset2Def>(objectToEdit);
}

// The surface-offset command edits the three surface-offset feature types.
const bool kSurfaceOffset2EditRegistered =
    BLXEGeomEdit::RegisterDefinition("BLXSurfaceOffset2LT", MakeSurfaceOffset2EditDefinition) &&
    BLXEGeomEdit::RegisterDefinition("BLXSurfaceOffset2VariableLT", MakeSurfaceOffset2EditDefinition) &&
    BLXEGeomEdit::RegisterDefinition("BLXSurfaceOffset2MainLT", MakeSurfaceOffset2EditDefinition);

// A host multi-selection is edited through its current element (its first
// one; its template while it has none): the element's own edit extension
// starts the command, on the path given.
class OwnMultiSelEdit : public DRXExtIEdit {
 public:
  using DRXExtIEdit::DRXExtIEdit;
  // The early null returns here do not touch BLXEGeomEdit's error text, so GetLastError may still
  // tell of an earlier call.
  DRXCommand* Activate(DRXPathElement* path) override {
    DRXIGSMMultiSel_var multi(GetExtendedObject());
    if (!multi) return nullptr;
    std::vector<DRXBaseUnknown_var> elements;
    // The vector keeps its elements referenced while the raw pointer is used. A failed GetElements
    // is treated like an empty selection and falls back to the template.
    DRXBaseUnknown* current =
        SUCCEEDED(multi->GetElements(elements)) && !elements.empty() ? elements.front().get() : multi->GetTemplate();
    DRXIEdit_var edit(current);
    // The path goes on unchanged: its leaf may be the multi-selection, which then becomes the
    // object to edit although the element chooses the command.
    return edit ? edit->Activate(path) : nullptr;
  }
};

DRXBaseUnknown* MakeOwnMultiSelEdit(DRXBaseUnknown* extended) {
  return DRXNew<OwnMultiSelEdit>(extended);
}

// Ties the extension to the late type "GSMMultiSel", so a query for DRXIEdit on such an object
// reaches the class above.
const bool kMultiSelEditRegistered = DRXDictionary::Register("GSMMultiSel", IID_DRXIEdit, MakeOwnMultiSelEdit);

}  // namespace

// True only if all registrations were accepted. The surface-offset chain stops at its first
// refusal: were the variable type already taken, the main type would not be registered either.
bool BLXOwnCommandEditsRegistered() {
  return kSurfaceOffset2EditRegistered && kMultiSelEditRegistered;
}
