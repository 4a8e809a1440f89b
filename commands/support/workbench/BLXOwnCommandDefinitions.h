// Definitions of the product's own commands that the workbench offers: each
// names its command class, panel and library through one base name.
//
//   BLXCLAShapeSurfaceOffset2Def    BLXCLAShapeSurfaceOffset2Cmd     in BLXCLAShpUISurfaceOffset2   mode 2
//   BLXCLAShapePatchFromCurves2Def  BLXCLAShapePatchFromCurves2Cmd   in BLXCLAShpUIPatchFromCurves2 mode 2
//   BLXCLADiagHeadImpactDef         BLXCLADiagHeadImpactCmd          in BLXCLADiaUIHeadImpact       mode 1
//
// The two mode-2 commands read the associativity settings "BLXCLAShpAss".
#pragma once

#include "BLXCommandDefinition.h"
#include "BLXWorkbenchExport.h"

// An own command of the shape workbench: name, prefixes and mode given at construction.
class BLX_WORKBENCH_API BLXOwnCommandDefinition : public BLXCommandDefinitionBLIXAdapter {
  DRX_DECLARE_CLASS(BLXOwnCommandDefinition)
 public:
  BLXOwnCommandDefinition(const DRXISpecObject_var& objectToEdit, const char* name, const char* classPrefix,
                          const char* libraryPrefix, FeatureCreationMode mode);
  DRXString GetName() override { return DRXString(name_); }
  DRXString GetClassNamePrefix() override { return DRXString(classPrefix_); }
  DRXString GetLibraryNamePrefix() override { return DRXString(libraryPrefix_); }
  FeatureCreationMode GetFeatureCreationMode() override { return mode_; }

 protected:
  DRXString GetAssociativitySettingsRepositoryName() const override;

 private:
  const char* name_;
  const char* classPrefix_;
  const char* libraryPrefix_;
  FeatureCreationMode mode_;
};

class BLX_WORKBENCH_API BLXCLAShapeSurfaceOffset2Def : public BLXOwnCommandDefinition {
  DRX_DECLARE_CLASS(BLXCLAShapeSurfaceOffset2Def)
 public:
  explicit BLXCLAShapeSurfaceOffset2Def(const DRXISpecObject_var& objectToEdit = nullptr);
};

class BLX_WORKBENCH_API BLXCLAShapePatchFromCurves2Def : public BLXOwnCommandDefinition {
  DRX_DECLARE_CLASS(BLXCLAShapePatchFromCurves2Def)
 public:
  explicit BLXCLAShapePatchFromCurves2Def(const DRXISpecObject_var& objectToEdit = nullptr);
};

class BLX_WORKBENCH_API BLXCLADiagHeadImpactDef : public BLXOwnCommandDefinition {
  DRX_DECLARE_CLASS(BLXCLADiagHeadImpactDef)
 public:
  explicit BLXCLADiagHeadImpactDef(const DRXISpecObject_var& objectToEdit = nullptr);
};

// Whether the own commands' definitions are registered with the edit base for
// the feature types they edit (done when the library is loaded).
// The conversion of an old feature into a feature of a newer kind, started
// on the old feature: the command "BLXFeatureConversionCmd" of the library
// "BLXFeatureConversion". Neither the feature nor the key is owned by the
// definition's caller; the key is not copied.
class BLX_WORKBENCH_API BLXFeatureConversionDef : public BLXOwnCommandDefinition {
  DRX_DECLARE_CLASS(BLXFeatureConversionDef)
 public:
  BLXFeatureConversionDef(const DRXISpecObject_var& featureToConvert, const GUID* newFeatureKey);
  // The old feature.
  virtual DRXISpecObject_var GetFeatureToConvert();
  // The interface identifier of the new feature kind.
  virtual const GUID* GetNewFeatureKey();

 private:
  DRXISpecObject_var feature_;
  const GUID* key_;
};

BLX_WORKBENCH_API bool BLXOwnCommandEditsRegistered();
