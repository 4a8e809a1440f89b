// Display properties, aliases and cut-and-paste questions of features:
// BLXIPropertyAccess, and BLXFeaturePropertyBase,
// which implements it from a feature type's tables (names and defaults per
// type for a stored version) over the feature's spec object. Values are kept
// as attributes of the component IID_BLXIPropertyAccess (so they go into part
// files with the feature); a value never written reads its default; an index
// beyond the table answers E_FAIL.
#pragma once

#include "BLXFeatureSupportExport.h"
#include "BLXIAttributeAccess.h"

class BLX_FEATURE_SUPPORT_API BLXIPropertyAccess : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPropertyAccess)
 public:
  virtual HRESULT SetDefaults() = 0;
  virtual HRESULT SetBoolProperty(int index, unsigned char value) = 0;
  virtual HRESULT GetBoolProperty(int index, unsigned char& value) = 0;
  virtual HRESULT SetDoubleProperty(int index, double value) = 0;
  virtual HRESULT GetDoubleProperty(int index, double& value) = 0;
  virtual HRESULT SetDRXLONG32Property(int index, int value) = 0;
  virtual HRESULT GetDRXLONG32Property(int index, int& value) = 0;
  virtual HRESULT SetDRXUnicodeStringProperty(int index, const DRXUnicodeString& value) = 0;
  virtual HRESULT GetDRXUnicodeStringProperty(int index, DRXUnicodeString& value) = 0;
};
DRX_DECLARE_HANDLE(BLXIPropertyAccess)

class BLX_FEATURE_SUPPORT_API BLXFeaturePropertyBase : public DRXExtension<BLXIPropertyAccess> {
 public:
  using DRXExtension<BLXIPropertyAccess>::DRXExtension;

  HRESULT SetDefaults() override;
  HRESULT SetBoolProperty(int index, unsigned char value) override;
  HRESULT GetBoolProperty(int index, unsigned char& value) override;
  HRESULT SetDoubleProperty(int index, double value) override;
  HRESULT GetDoubleProperty(int index, double& value) override;
  HRESULT SetDRXLONG32Property(int index, int value) override;
  HRESULT GetDRXLONG32Property(int index, int& value) override;
  HRESULT SetDRXUnicodeStringProperty(int index, const DRXUnicodeString& value) override;
  HRESULT GetDRXUnicodeStringProperty(int index, DRXUnicodeString& value) override;

  virtual short MajorHeadVersion() const { return 0; }
  virtual short MinorHeadVersion() const { return 0; }
  // The tables of a stored version; the base has no properties.
  virtual int n_bool_properties(short, short) const { return 0; }
  virtual const char* const* bool_property_names_as_array(short, short) const { return nullptr; }
  virtual const bool* default_bool_values_as_array(short, short) const { return nullptr; }
  virtual int n_long_properties(short, short) const { return 0; }
  virtual const char* const* long_property_names_as_array(short, short) const { return nullptr; }
  virtual const int* default_long_values_as_array(short, short) const { return nullptr; }
  virtual int n_string_properties(short, short) const { return 0; }
  virtual const char* const* string_property_names_as_array(short, short) const { return nullptr; }
  virtual const char* const* default_string_values_as_array(short, short) const { return nullptr; }
  virtual int n_double_properties(short, short) const { return 0; }
  virtual const char* const* double_property_names_as_array(short, short) const { return nullptr; }
  virtual const double* default_double_values_as_array(short, short) const { return nullptr; }
  // Values stored with an older version than the head: the hook completes the
  // bool values (refusal: the stored values are not read).
  virtual HRESULT ConvertToHeadVersion(short major, short minor, std::vector<int>& bools);

 protected:
  // Values stored with an older version are converted once (the stored bools,
  // then the hook) and kept at the head version; a newer or refused version
  // is not read: every access answers E_FAIL.
  HRESULT EnsureHeadVersion();
};

// The alias of a feature: the name the user gave, else the feature's name.
class BLX_FEATURE_SUPPORT_API BLXAliasAdapter : public DRXExtension<DRXIAlias> {
 public:
  using DRXExtension<DRXIAlias>::DRXExtension;
  DRXUnicodeString GetAlias() override;
  // Whether the user gave a name.
  bool HasAliasName() const;
};

// The questions a feature type answers when its elements are cut and pasted
// (the boundary and update work is the framework's): whether an element
// belongs to a main feature, making the main feature of a paste, and the
// components carried along with an element (count, identifier, code, flag
// per component index).
class BLX_FEATURE_SUPPORT_API DRXIStProtectedCutAndPastable : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIStProtectedCutAndPastable)
 public:
  virtual bool IsElementOfMainFeature(DRXBaseUnknown* element) = 0;
  virtual HRESULT CreateMainFeature(DRXBaseUnknown* element, DRXBaseUnknown_var& mainFeature) = 0;
  virtual int GetPasteMode() = 0;
  // The main feature's sub-feature list attributes (framework): the indices
  // of spec-object lists of the main component.
  virtual HRESULT GetAllMainSubFeatureListAttribIDs(BLXListOfInt& indices) = 0;
  virtual int GetNumberOfCarriedComponents() = 0;
  virtual const GUID* GetCarriedComponentId(int index) = 0;
  virtual int GetCarriedComponentCode(int index) = 0;
  virtual int GetCarriedComponentFlag(int index) = 0;
};
DRX_DECLARE_HANDLE(DRXIStProtectedCutAndPastable)

// The framework's part of the cut-and-paste questions, built with the main
// component, the element component and the creation mode.
class BLX_FEATURE_SUPPORT_API BLXMultiResultCutAndPastableAdapter : public DRXExtension<DRXIStProtectedCutAndPastable> {
 public:
  BLXMultiResultCutAndPastableAdapter(DRXBaseUnknown* extended, const GUID& mainComponent, const GUID& elementComponent,
                                      int creationMode)
      : DRXExtension<DRXIStProtectedCutAndPastable>(extended),
        main_(mainComponent),
        element_(elementComponent),
        creationMode_(creationMode) {}
  // The list attributes of the main component whose sub-features are elements of this type.
  HRESULT GetAllMainSubFeatureListAttribIDs(BLXListOfInt& indices) override;
  const GUID& GetMainComponent() const noexcept { return main_; }
  const GUID& GetElementComponent() const noexcept { return element_; }
  int GetCreationMode() const noexcept { return creationMode_; }

 private:
  const GUID& main_;
  const GUID& element_;
  int creationMode_;
};
