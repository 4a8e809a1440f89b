// The feature framework's interfaces around multi-selections: the element side
// (BLXIGSMMultiSelAccessConfiguration), the matrix configuration and the
// variant manager of a multi-selection, the selection sets of a feature
// (BLXISelection), the conversion of an old feature into a new one
// (BLXIConvertToNewFeature) and the approximation access of a multi-selection.
//
// Inputs of a multi-selection have the object types 1 and 2
// (BLXIGSMMultiSelAccessConfiguration::MultiSelObjectTypeId).
#pragma once

#include <vector>

#include "BLXIAttributeAccess.h"

class DRXIGSMMultiSelManager;

class BLX_FEATURE_ITF_API BLXIGSMMultiSelAccessConfiguration : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIGSMMultiSelAccessConfiguration)
 public:
  using MultiSelObjectTypeId = int;
  // Whether a component holds the same values on every element.
  virtual bool IsASharedComponent(const GUID* component) = 0;
  // Whether (index, component) is the attribute holding an input; its type.
  virtual bool IsAMultiSelAttribute(int index, const GUID* component, MultiSelObjectTypeId& type) = 0;
  // One entry per attribute holding an input, three parallel lists.
  virtual HRESULT GetMultiSelAttributes(std::vector<int>& indices, std::vector<const GUID*>& components,
                                        std::vector<MultiSelObjectTypeId>& types) = 0;
  virtual HRESULT GetMultiSelElementAttributeId(MultiSelObjectTypeId type, int& index, const GUID*& component) = 0;
  virtual HRESULT UsesOneMultiSelElementTypeOnly(bool& flag) = 0;
  // Called on a new element once it was made and filled.
  virtual HRESULT PostProcessSubfeatureCreation() = 0;
};
DRX_DECLARE_HANDLE(BLXIGSMMultiSelAccessConfiguration)

// The variant elements of a multi-selection (templates, one per variant), the
// active one, and the host manager that built the multi-selection.
class BLX_FEATURE_ITF_API BLXIMatrixConfiguration : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIMatrixConfiguration)
 public:
  // Takes the elements (the list is emptied) and the manager reference (the
  // pointer is cleared); the number becomes active.
  virtual HRESULT SetConfiguration(BLXListOfSpecObj& elements, DRXIGSMMultiSelManager*& manager, int active) = 0;
  // Element `number` (0: the active one).
  virtual HRESULT GetElement(DRXBaseUnknown_var& element, int number) = 0;
  // The manager, without a reference for the caller.
  virtual HRESULT GetMultiSelManager(DRXIGSMMultiSelManager*& manager) = 0;
  virtual HRESULT FinishConfiguration() = 0;
  virtual HRESULT CommitActiveElement() = 0;
  virtual HRESULT TakeActiveElement(DRXBaseUnknown_var& element, DRXIGSMMultiSelManager*& manager) = 0;
  virtual HRESULT AcceptVariant(int variant) = 0;
  virtual HRESULT SetActiveElement(int number) = 0;
};
DRX_DECLARE_HANDLE(BLXIMatrixConfiguration)

class BLX_FEATURE_ITF_API BLXIGSMMultiSelVariantManager : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIGSMMultiSelVariantManager)
 public:
  virtual HRESULT GetVariant(int& variant) = 0;
  virtual HRESULT SetVariant(int variant) = 0;
};
DRX_DECLARE_HANDLE(BLXIGSMMultiSelVariantManager)

// The selection sets of a feature: each set is one spec-object or spec-object
// list attribute of a component (the definitions' selection-set indices).
class BLX_FEATURE_ITF_API BLXISelection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISelection)
 public:
  virtual int GetNSelectionSets(const GUID* component) = 0;
  virtual HRESULT GetSelectionTypes(int set, std::vector<int>& types, const GUID* component, bool* multiple,
                                    bool* second) = 0;
  virtual HRESULT GetSelectionSet(int set, BLXListOfSpecObj& objects, const GUID* component) = 0;
  virtual HRESULT SetSelectionSet(int set, const BLXListOfSpecObj& objects, const GUID* component) = 0;
  virtual HRESULT GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& allowed, BLXListOfSpecObj& refused,
                                                 const GUID* component) = 0;
  virtual bool BRepSelectionAllowed(int set, const GUID* component) = 0;
  virtual bool MultipleObjectsAllowed(int set, const GUID* component) = 0;
  virtual HRESULT GetRoleSelectionSet(int role, int& set) = 0;
  virtual HRESULT GetRequestedBehavior(int set, int& behavior) = 0;
  // The attribute (index in its type) of a set, and whether it is a list.
  virtual HRESULT GetSelectionSetAttribute(int set, int& attribute, bool& list, const GUID* component) = 0;
  virtual HRESULT GetAttributeSelectionSet(int attribute, bool list, const GUID* component, int& set) = 0;
  // State 1 when the set holds objects, else 0.
  virtual HRESULT GetSelectionSetState(int set, const GUID* component, int& state, bool& flag) = 0;
};
DRX_DECLARE_HANDLE(BLXISelection)

class BLX_FEATURE_ITF_API BLXIConvertToNewFeature : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIConvertToNewFeature)
 public:
  virtual HRESULT InstantiateAndConvertToNewFeature(const GUID& key, DRXBaseUnknown_var& newFeature,
                                                    BLXListOfSpecObj& replaced, BLXListOfSpecObj& replacing) = 0;
};
DRX_DECLARE_HANDLE(BLXIConvertToNewFeature)

// The approximation settings of a feature as one record.
class BLX_FEATURE_ITF_API BLXIApproximationAccess : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIApproximationAccess)
 public:
  // The tolerance of the approximation component (mm).
  virtual HRESULT GetTolerance(double& tolerance) = 0;
};
DRX_DECLARE_HANDLE(BLXIApproximationAccess)
