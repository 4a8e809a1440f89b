// The feature framework's attribute access: BLXFeatureAttributeBase, the base of
// every feature class (an extension of the feature's late type serving
// BLXIAttributeAccess), over the object modeller's attribute storage of the
// feature's spec object, checked against the definitions of the feature's
// components (GetComponents).
//
// Choices callers rely on:
// - A wrong type, an index beyond the component's table or an unknown
//   component answers E_FAIL; a null component is the major component.
// - A component stored with a version newer than its definition's head is not
//   read (E_FAIL); one stored older is read through the stored version's counts
//   and the definition's ConvertToHeadVersion, then kept at the head version;
//   a refused conversion leaves it unread (E_FAIL) and the feature in error
//   (update error BLXInternalError 8, result status 0). Every component written is
//   stored with the head version and the framework's storage revision.
// - Unwritten attributes read their definition's default; an unwritten
//   parameter is made from its default (CreateCkeParm) on first reading; an
//   unwritten mathematical value reads E_FAIL.
// - Parameter setters take values in system units and refuse non-finite ones;
//   a parameter already stored keeps its object (and range), only its value
//   changes.
// - Spec objects must belong to the feature's part. Writing a sub-feature list
//   keeps the sub-features whose input is in the new list, makes one new
//   sub-feature per new input (the list's sub-feature definition, then the
//   propagated components copied, the input written as spec object 0 of its
//   major component, PostProcessSubfeatureCreation), and removes the rest.
//   Positions in lists (SwapObjectsInList, InsertIntoListOfParmAttrib) count
//   from 1.
// - Writing a component with propagation properties copies the value to the
//   sub-features of the listed lists.
#pragma once

#include "BLXFeatureAttributeDefinition.h"
#include "BLXFeatureSupportExport.h"
#include "DRXPartModel.h"

class BLX_FEATURE_SUPPORT_API BLXFeatureAttributeBase : public DRXExtension<BLXIAttributeAccess> {
 public:
  explicit BLXFeatureAttributeBase(DRXBaseUnknown* extended);
  ~BLXFeatureAttributeBase() override;
  BLXFeatureAttributeBase(const BLXFeatureAttributeBase&) = delete;
  BLXFeatureAttributeBase& operator=(const BLXFeatureAttributeBase&) = delete;

  // The feature's spec object, or null when the extended object is none.
  DRXSpecObject* GetSpecObject() const;

  HRESULT SetDefaults() override;
  int GetNDefinitionComponents() override;
  const GUID* GetDefinitionComponentAccessKey(int index) override;

  HRESULT SetBoolAttrib(int index, unsigned char value, const GUID* component) override;
  HRESULT GetBoolAttrib(int index, unsigned char& value, const GUID* component) override;
  HRESULT SetListOfBoolAttrib(int index, const BLXListOfInt& values, const GUID* component) override;
  HRESULT GetListOfBoolSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfBoolAttrib(int index, BLXListOfInt& values, const GUID* component) override;
  HRESULT SetIntAttrib(int index, int value, const GUID* component) override;
  HRESULT GetIntAttrib(int index, int& value, const GUID* component) override;
  HRESULT SetListOfIntAttrib(int index, const BLXListOfInt& values, const GUID* component) override;
  HRESULT GetListOfIntSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfIntAttrib(int index, BLXListOfInt& values, const GUID* component) override;
  HRESULT SetDoubleAttrib(int index, double value, const GUID* component) override;
  HRESULT GetDoubleAttrib(int index, double& value, const GUID* component) override;
  HRESULT SetListOfDoubleAttrib(int index, const BLXListOfDouble& values, const GUID* component) override;
  HRESULT GetListOfDoubleSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfDoubleAttrib(int index, BLXListOfDouble& values, const GUID* component) override;
  HRESULT SetStringAttrib(int index, const DRXUnicodeString& value, const GUID* component) override;
  HRESULT GetStringAttrib(int index, DRXUnicodeString& value, const GUID* component) override;
  HRESULT SetListOfStringAttrib(int index, const BLXListOfString& values, const GUID* component) override;
  HRESULT GetListOfStringSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfStringAttrib(int index, BLXListOfString& values, const GUID* component) override;

  HRESULT SetSpecObjAttrib(int index, DRXBaseUnknown* object, const GUID* component) override;
  HRESULT GetSpecObjAttrib(int index, DRXBaseUnknown_var& object, const GUID* component, int mode,
                           BLXListOfSpecObj* list) override;
  HRESULT SetListOfSpecObjAttrib(int index, const BLXListOfSpecObj& objects, const GUID* component) override;
  HRESULT GetListOfSpecObjSize(int index, int& size, const GUID* component, int mode) override;
  HRESULT GetListOfSpecObjAttrib(int index, BLXListOfSpecObj& objects, const GUID* component, int mode) override;
  HRESULT ReaggregateSubFeatureToListOfSpecObjAttrib(int index, DRXBaseUnknown* subFeature,
                                                     const GUID* component) override;

  HRESULT SetParmLengthAttrib(int index, double value, const GUID* component) override;
  HRESULT SetListOfParmLengthAttrib(int index, const BLXListOfDouble& values, const GUID* component) override;
  HRESULT SetParmAngleAttrib(int index, double value, const GUID* component) override;
  HRESULT SetListOfParmAngleAttrib(int index, const BLXListOfDouble& values, const GUID* component) override;
  HRESULT SetParmRealAttrib(int index, double value, const GUID* component) override;
  HRESULT SetListOfParmRealAttrib(int index, const BLXListOfDouble& values, const GUID* component) override;
  HRESULT SetParmAreaAttrib(int index, double value, const GUID* component) override;
  HRESULT SetListOfParmAreaAttrib(int index, const BLXListOfDouble& values, const GUID* component) override;
  HRESULT SetParmAttribAsCopy(int index, DRXCkeParm* parameter, const GUID* component, bool flag) override;
  HRESULT SetListOfParmAttribAsCopy(int index, const BLXListOfParm& parameters, const GUID* component,
                                    bool flag) override;
  HRESULT InsertIntoListOfParmAttrib(int index, int position, double value, const GUID* component) override;
  HRESULT GetParmAttrib(int index, DRXCkeParm_var& parameter, const GUID* component, bool flag) override;
  HRESULT GetParmAttrib(int index, double& value, const GUID* component) override;
  HRESULT GetListOfParmSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfParmAttrib(int index, BLXListOfParm& parameters, const GUID* component, bool flag) override;
  HRESULT GetListOfParmAttrib(int index, BLXListOfDouble& values, const GUID* component) override;

  HRESULT SetPointAttrib(int index, const DRXMathPoint& value, const GUID* component) override;
  HRESULT GetPointAttrib(int index, DRXMathPoint& value, const GUID* component) override;
  HRESULT SetListOfPointAttrib(int index, const std::vector<DRXMathPoint>& values, const GUID* component) override;
  HRESULT GetListOfPointSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfPointAttrib(int index, std::vector<DRXMathPoint>& values, const GUID* component) override;
  HRESULT SetVectorAttrib(int index, const DRXMathVector& value, const GUID* component) override;
  HRESULT GetVectorAttrib(int index, DRXMathVector& value, const GUID* component) override;
  HRESULT SetDirectionAttrib(int index, const DRXMathDirection& value, const GUID* component) override;
  HRESULT GetDirectionAttrib(int index, DRXMathDirection& value, const GUID* component) override;
  // Planes are held as origin, first and second direction (9 numbers).
  HRESULT SetPlaneAttrib(int index, const DRXMathPlane& value, const GUID* component) override;
  HRESULT GetPlaneAttrib(int index, DRXMathPlane& value, const GUID* component) override;
  // Lists of vectors and directions (3 numbers each) and planes (9 each).
  HRESULT SetListOfVectorAttrib(int index, const std::vector<DRXMathVector>& values, const GUID* component) override;
  HRESULT GetListOfVectorSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfVectorAttrib(int index, std::vector<DRXMathVector>& values, const GUID* component) override;
  HRESULT SetListOfDirectionAttrib(int index, const std::vector<DRXMathDirection>& values,
                                   const GUID* component) override;
  HRESULT GetListOfDirectionSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfDirectionAttrib(int index, std::vector<DRXMathDirection>& values, const GUID* component) override;
  HRESULT SetListOfPlaneAttrib(int index, const std::vector<DRXMathPlane>& values, const GUID* component) override;
  HRESULT GetListOfPlaneSize(int index, int& size, const GUID* component) override;
  HRESULT GetListOfPlaneAttrib(int index, std::vector<DRXMathPlane>& values, const GUID* component) override;
  HRESULT UnsetMathAttrib(int index, const GUID* component) override;
  HRESULT SwapObjectsInList(int index, int first, int second, const GUID* component) override;
  HRESULT ListAllParmAttributes(BLXListOfParm& parameters, int direction, const GUID* const* components,
                                int count) override;

  // The identifier of the feature's own component: that of the component of type 0.
  HRESULT GetMajorComponentId(const GUID*& component) override;
  // Each feature class hands out its components; the base has none.
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;

  // Feature-data propagation (served by the features' ties): the listed
  // components' stored values, and the stored versions, copied to the target.
  virtual HRESULT PropagateFeatureAttributes(DRXBaseUnknown* target, int mode, const GUID* const* components, int count,
                                             const BLXListOfInt* filter);
  virtual HRESULT PropagateGraphicProperties(DRXBaseUnknown* target);
  // Called on a new sub-feature once the framework made and filled it.
  virtual HRESULT PostProcessSubfeatureCreation() { return S_OK; }
  // Called once on a new feature after its defaults (the feature factory):
  // the values a feature type sets beyond its definitions' defaults.
  virtual HRESULT SetSubFeatureDefaults() { return S_OK; }

 protected:
  // The component of an identifier (null: the major one), or null.
  BLXFeatureAttributeDefinitionComponent* FindComponent(const GUID* component);

 private:
  struct Slot {
    BLXFeatureAttributeDefinitionComponent* component = nullptr;
    const BLXAttributeDefData* record = nullptr;
    const GUID* id = nullptr;
  };
  void LoadComponents();
  HRESULT Address(const GUID* component, BLXAttrDefType type, int index, Slot& slot);
  HRESULT EnsureHead(BLXFeatureAttributeDefinitionComponent* component);
  void Store(const Slot& slot, BLXAttrDefType type, int index, DRXAttrValue value);
  const DRXAttrValue* Stored(const Slot& slot, BLXAttrDefType type, int index) const;
  HRESULT SetParm(int index, double value, const GUID* component, int kind);
  HRESULT SetParmList(int index, const BLXListOfDouble& values, const GUID* component, int kind);
  HRESULT ReadParm(const Slot& slot, int index, DRXCkeParm_var& parameter);
  HRESULT SetNumbers(BLXAttrDefType type, int index, const std::vector<double>& numbers, const GUID* component);
  HRESULT GetNumbers(BLXAttrDefType type, int index, std::vector<double>& numbers, const GUID* component);
  HRESULT WriteSubFeatureList(const Slot& slot, int index, const BLXListOfSpecObj& objects);
  void React(const Slot& slot, BLXAttrDefType type, int index, int value);

  int count_ = -1;
  BLXFeatureAttributeDefinitionComponent** components_ = nullptr;
};

// The attribute storage type of a definition type.
BLX_FEATURE_SUPPORT_API DRXAttrType BLXStorageType(BLXAttrDefType type);
// The spec object behind an object (a feature, a view of one, a datum ...), or null.
BLX_FEATURE_SUPPORT_API DRXSpecObject* BLXGetSpecObject(DRXBaseUnknown* object);
