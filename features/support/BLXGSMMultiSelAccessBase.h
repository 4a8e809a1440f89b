// The feature framework's side of multi-selections: BLXGSMMultiSelAccessBase,
// the base of features that can be elements of a host multi-selection (their
// input through DRXIGSMMultiSelAccess, their shared components and
// multi-selection attributes through BLXIGSMMultiSelAccessConfiguration), the
// tie objects serving both interfaces, the selection sets of a feature from
// its definitions (BLXFeatureSelection), the multi-selection creation of the
// feature factory, and the conversion adapter of old features.
//
// Choices callers rely on:
// - A shared component is a component of the feature other than its own
//   (type 0): for the surface-offset elements the shared, approximation and
//   cell-restructuring components.
// - The multi-selection attribute of an input type is what the feature's
//   GetMultiSelElementAttributeId answers; GetElem reads it (access mode 1) and
//   SetElem writes it through the feature's own SetSpecObjAttrib.
// - Selection set s of a component is a spec-object or spec-object-list
//   attribute whose definition names set s; single attributes take at most one
//   object.
// - A single attribute that holds a sub-feature stands for the sub-feature's
//   inputs (its spec-object list 0): the set reads them, and a write puts the
//   objects there, creating the sub-feature through the attribute's
//   sub-feature definition when there is none yet; an empty write clears the
//   attribute and removes the sub-feature.
#pragma once

#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureSupportExport.h"
#include "BLXIGSMMultiSel.h"
#include "DRXGSMMultiSel.h"

class BLX_FEATURE_SUPPORT_API BLXGSMMultiSelAccessBase : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;

  // DRXIGSMMultiSelAccess
  HRESULT GetElem(DRXBaseUnknown_var& input, int type);
  HRESULT SetElem(DRXBaseUnknown* input, int type);
  // BLXIGSMMultiSelAccessConfiguration
  bool IsASharedComponent(const GUID* component);
  bool IsAMultiSelAttribute(int index, const GUID* component, int& type);
  HRESULT GetMultiSelAttributes(std::vector<int>& indices, std::vector<const GUID*>& components,
                                std::vector<int>& types);
  // The feature's answers; the base holds no input (E_FAIL) and several element types.
  virtual HRESULT GetMultiSelElementAttributeId(int objectType, int& index, const GUID*& component);
  virtual HRESULT UsesOneMultiSelElementTypeOnly(bool& flag);
};

template <class Feature>
class BLXTieGSMMultiSelAccess : public DRXExtension<DRXIGSMMultiSelAccess> {
 public:
  explicit BLXTieGSMMultiSelAccess(DRXBaseUnknown* extended)
      : DRXExtension<DRXIGSMMultiSelAccess>(extended), impl_(extended) {}
  HRESULT GetElem(DRXBaseUnknown_var& input, int type) override { return impl_.GetElem(input, type); }
  HRESULT SetElem(DRXBaseUnknown* input, int type) override { return impl_.SetElem(input, type); }

 private:
  Feature impl_;
};

template <class Feature>
class BLXTieGSMMultiSelAccessConfiguration : public DRXExtension<BLXIGSMMultiSelAccessConfiguration> {
 public:
  explicit BLXTieGSMMultiSelAccessConfiguration(DRXBaseUnknown* extended)
      : DRXExtension<BLXIGSMMultiSelAccessConfiguration>(extended), impl_(extended) {}
  bool IsASharedComponent(const GUID* component) override { return impl_.IsASharedComponent(component); }
  bool IsAMultiSelAttribute(int index, const GUID* component, int& type) override {
    return impl_.IsAMultiSelAttribute(index, component, type);
  }
  HRESULT GetMultiSelAttributes(std::vector<int>& indices, std::vector<const GUID*>& components,
                                std::vector<int>& types) override {
    return impl_.GetMultiSelAttributes(indices, components, types);
  }
  HRESULT GetMultiSelElementAttributeId(int type, int& index, const GUID*& component) override {
    return impl_.GetMultiSelElementAttributeId(type, index, component);
  }
  HRESULT UsesOneMultiSelElementTypeOnly(bool& flag) override { return impl_.UsesOneMultiSelElementTypeOnly(flag); }
  HRESULT PostProcessSubfeatureCreation() override { return impl_.PostProcessSubfeatureCreation(); }

 private:
  Feature impl_;
};

// BLXISelection of a feature, from the selection sets of its definitions.
class BLX_FEATURE_SUPPORT_API BLXFeatureSelection : public DRXExtension<BLXISelection> {
 public:
  using DRXExtension<BLXISelection>::DRXExtension;
  int GetNSelectionSets(const GUID* component) override;
  HRESULT GetSelectionTypes(int set, std::vector<int>& types, const GUID* component, bool* multiple,
                            bool* second) override;
  HRESULT GetSelectionSet(int set, BLXListOfSpecObj& objects, const GUID* component) override;
  HRESULT SetSelectionSet(int set, const BLXListOfSpecObj& objects, const GUID* component) override;
  HRESULT GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& allowed, BLXListOfSpecObj& refused,
                                         const GUID* component) override;
  bool BRepSelectionAllowed(int set, const GUID* component) override;
  bool MultipleObjectsAllowed(int set, const GUID* component) override;
  HRESULT GetRoleSelectionSet(int, int&) override { return E_NOTIMPL; }
  HRESULT GetRequestedBehavior(int, int&) override { return E_NOTIMPL; }
  HRESULT GetSelectionSetAttribute(int set, int& attribute, bool& list, const GUID* component) override;
  HRESULT GetAttributeSelectionSet(int attribute, bool list, const GUID* component, int& set) override;
  HRESULT GetSelectionSetState(int set, const GUID* component, int& state, bool& flag) override;

 private:
  struct SetInfo {
    int attribute = -1;
    bool list = false;
    const std::vector<int>* types = nullptr;
    BLXFeatureAttributeDefinition* definition = nullptr;
    BLXSubFeatureDefinition* subFeature = nullptr;  // of a single attribute holding a sub-feature
  };
  HRESULT WriteSubFeatureInputs(BLXIAttributeAccess* access, const SetInfo& info, const GUID* id,
                                const BLXListOfSpecObj& objects);
  // The attribute of a set; E_FAIL when the component or the set is unknown.
  HRESULT Find(int set, const GUID* component, SetInfo& info, const GUID*& id);
};

// Checks the objects against selection set `set` of the selection's component
// (its selection types): 0 acceptable, 1 not, E_FAIL for bad arguments.
BLX_FEATURE_SUPPORT_API HRESULT BLXCheckSelectionForSelectionSet(BLXISelection* selection,
                                                                 const BLXListOfSpecObj& objects, int set,
                                                                 const GUID* component, int flag1, int flag2,
                                                                 int flag3);

// ---- feature factory: multi-selections

// A test whether a new feature of a late type becomes a multi-selection; it is
// asked with the new feature (placed under the insertion object).
using BLXGSMMultiSelTest = bool (*)(DRXBaseUnknown* feature);
// False for null arguments or a repeat.
BLX_FEATURE_SUPPORT_API bool BLXRegisterGSMMultiSelTest(const char* lateType, BLXGSMMultiSelTest test);
BLX_FEATURE_SUPPORT_API BLXGSMMultiSelTest BLXFindGSMMultiSelTest(const char* lateType);
// Turns a new feature into a multi-selection: one template per variant of the
// feature (BLXIGSMMultiSelVariant; the feature itself for its own variant),
// under a new multi-selection, configured with the feature's variant active and
// a new manager. The multi-selection, or null (the feature is then removed).
BLX_FEATURE_SUPPORT_API DRXSpecObject* BLXMakeGSMMultiSel(DRXSpecObject* feature);

// ---- conversion of old features

// The framework's servant of the feature factory (a factory on the part's container).
BLX_FEATURE_SUPPORT_API HRESULT BLXCreateCLAShpFactoryServant(const IID& iid, DRXBaseUnknown_var& servant);

class BLX_FEATURE_SUPPORT_API BLXConvertToNewFeatureAdapter : public DRXExtension<BLXIConvertToNewFeature> {
 public:
  using DRXExtension<BLXIConvertToNewFeature>::DRXExtension;
  // Creates the new feature of `key` through the factory servant beside the old
  // one, then TransferToNewFeature. The new feature is handed out also when the
  // transfer fails (it stays as far as the transfer got; removing it could take
  // surfaces already moved under its elements along).
  HRESULT InstantiateAndConvertToNewFeature(const GUID& key, DRXBaseUnknown_var& newFeature, BLXListOfSpecObj& replaced,
                                            BLXListOfSpecObj& replacing) override;
  virtual bool IsSubFeatureComponentId(const GUID* component) = 0;
  virtual HRESULT CreateFeatureFactoryServant(DRXBaseUnknown_var& servant) = 0;
  virtual HRESULT TransferToNewFeature(DRXBaseUnknown* oldFeature, DRXBaseUnknown* newFeature,
                                       BLXListOfSpecObj& oldSubFeatures, BLXListOfSpecObj& newElements) = 0;
  // Copies the old feature's components that the new feature's templates share
  // (every component of the old feature's own that a template answers as
  // shared) into each variant template and each element of the new feature.
  HRESULT PropagateSharedComponentsToGSMMultiSelMatrixFeature(DRXBaseUnknown* oldFeature, DRXBaseUnknown* newFeature);
};

// The approximation access of the product's geometry library: the tolerance
// read through the object's own attribute access (a multi-selection answers
// from its current element).
class BLX_FEATURE_SUPPORT_API BLXEGeomApproximationAccess : public DRXExtension<BLXIApproximationAccess> {
 public:
  using DRXExtension<BLXIApproximationAccess>::DRXExtension;
  HRESULT GetTolerance(double& tolerance) override;
};
BLX_FEATURE_SUPPORT_API DRXBaseUnknown* BLXCreateGeomApproximationAccess(DRXBaseUnknown* extended);
