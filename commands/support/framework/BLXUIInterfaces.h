// Interfaces of the feature framework that commands use: the factory servant
// that adds a feature to a multi-selection, and the global undo of a feature.
#pragma once

#include "BLXUIFrameworkExport.h"
#include "DRXBaseUnknown.h"

#define DRX_GUID(name, text) BLX_UI_FRAMEWORK_API DRX_GUID_DECLARE(name, text)
#include "BLXUIFrameworkIdentifiers.def"
#undef DRX_GUID

class BLX_UI_FRAMEWORK_API BLXIFeatureFactoryServant : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFeatureFactoryServant)
 public:
  virtual HRESULT CreateFeature(const GUID& majorComponent, DRXBaseUnknown_var& feature) = 0;
  // Adds a new feature of `key` to the multi-selection that `feature` belongs to.
  virtual HRESULT AddToMultiSelection(DRXBaseUnknown* feature, const GUID& key) = 0;
};
// Definitions hand the servant over as a plain component handle (BLXIFeatureFactoryServant_var);
// callers ask it for this interface.

class BLX_UI_FRAMEWORK_API BLXIGlobalUndo : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIGlobalUndo)
 public:
  virtual HRESULT Undo() = 0;
  virtual HRESULT Redo() = 0;
};
DRX_DECLARE_HANDLE(BLXIGlobalUndo)
