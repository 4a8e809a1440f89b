// Definitions of the product's own commands of the workbench.
#include "BLXOwnCommandDefinitions.h"

DRX_IMPLEMENT_CLASS(BLXOwnCommandDefinition, BLXCommandDefinitionBLIXAdapter)
DRX_IMPLEMENT_CLASS(BLXCLAShapeSurfaceOffset2Def, BLXOwnCommandDefinition)
DRX_IMPLEMENT_CLASS(BLXCLAShapePatchFromCurves2Def, BLXOwnCommandDefinition)
DRX_IMPLEMENT_CLASS(BLXCLADiagHeadImpactDef, BLXOwnCommandDefinition)

BLXOwnCommandDefinition::BLXOwnCommandDefinition(const DRXISpecObject_var& objectToEdit, const char* name,
                                                 const char* classPrefix, const char* libraryPrefix,
                                                 FeatureCreationMode mode)
    : BLXCommandDefinitionBLIXAdapter(objectToEdit),
      name_(name),
      classPrefix_(classPrefix),
      libraryPrefix_(libraryPrefix),
      mode_(mode) {}

DRXString BLXOwnCommandDefinition::GetAssociativitySettingsRepositoryName() const {
  return mode_ == Associative ? DRXString("BLXCLAShpAss") : DRXString();
}

BLXCLAShapeSurfaceOffset2Def::BLXCLAShapeSurfaceOffset2Def(const DRXISpecObject_var& objectToEdit)
    : BLXOwnCommandDefinition(objectToEdit, "SurfaceOffset2", "BLXCLAShape", "BLXCLAShpUI", Associative) {}

BLXCLAShapePatchFromCurves2Def::BLXCLAShapePatchFromCurves2Def(const DRXISpecObject_var& objectToEdit)
    : BLXOwnCommandDefinition(objectToEdit, "PatchFromCurves2", "BLXCLAShape", "BLXCLAShpUI", Associative) {}

BLXCLADiagHeadImpactDef::BLXCLADiagHeadImpactDef(const DRXISpecObject_var& objectToEdit)
    : BLXOwnCommandDefinition(objectToEdit, "HeadImpact", "BLXCLADiag", "BLXCLADiaUI", Unassociative) {}
