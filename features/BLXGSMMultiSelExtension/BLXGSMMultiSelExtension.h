// The multi-selection extension of the host's shape features: the product's
// feature interfaces registered on the host late type "GSMMultiSel", so that a
// multi-selection of surface-offset elements answers like one feature.
//
//   BLXMultiSelRetrieveObj             current element, elements, inputs (one call)
//   BLXAttribAnyType and 22 classes    one typed attribute value applied to an element
//   BLXEGSMMultiSelAttributeAccess     BLXIAttributeAccess (+ component keys), kind 4
//   BLXEGSMMultiSelDeviation           BLXIDeviation, kind 4
//   BLXEGSMMultiSelMatrixConfiguration BLXIMatrixConfiguration, kind 2 (keeps data)
//   BLXEGSMMultiSelVariantManager      BLXIGSMMultiSelVariantManager, kind 4
//   BLXEGSMMultiSelSelection           BLXISelection, kind 4
//   BLXEGSMMultiSelPropertyAccess      BLXIPropertyAccess, kind 4
//   BLXEGSMMultiSelResultDescription   BLXIResultDescription, kind 4
//
// Reads come from the current element (the active variant element of the
// matrix configuration, else the first element); writes of shared components
// go to the current element and then to every other element; the attribute
// that holds an element's input stands for the list of all inputs.
#pragma once

#include "BLXFeaturePropertyBase.h"
#include "BLXGSMMultiSelAccessBase.h"
#include "BLXGSMMultiSelExtensionExport.h"
#include "CORBAAny.h"

// ---- retrieval

class BLX_GSM_MULTISEL_EXTENSION_API BLXMultiSelRetrieveObj {
 public:
  // Stores the pointer as given and retrieves nothing yet. The multi-selection is not held by a
  // handle, so it must outlive this object. Callers create one on the stack for a single call and
  // let it go at the end.
  explicit BLXMultiSelRetrieveObj(DRXBaseUnknown* multiSel) : multiSel_(multiSel) {}
  HRESULT RefreshElements();
  // Points `elements` at the refreshed cache; it must come in null.
  HRESULT GetElements(BLXListOfSpecObj*& elements);
  // Without a component the request is not tied to one, as in the property getters; the selection
  // methods pass theirs. `switched` may be left out by callers that do not need it.
  HRESULT GetCurrentElement(BLXIAttributeAccess_var& element, const GUID* component = nullptr,
                            bool* switched = nullptr);
  // Fills a list that belongs to the caller. Unlike the pointer from GetElements, this list stays
  // usable after the retrieval object is gone, and changing it does not touch the cache.
  HRESULT GetAllElements(BLXListOfSpecObj& elements);
  HRESULT GetInputs(int type, BLXListOfSpecObj& inputs);
  HRESULT CountInputs(int type, int& count);
  HRESULT AddInputs(const BLXListOfSpecObj& objects, int type, bool singleType);
  HRESULT ReplaceInput(DRXBaseUnknown* oldObject, DRXBaseUnknown* newObject, int type);
  HRESULT RemoveInputs(const BLXListOfSpecObj& objects, int type);
  HRESULT RemoveAllInputs(int type);
  HRESULT FillEmptyElements(const BLXListOfSpecObj& objects, int type, int& used);
  HRESULT UpdateElements();
  HRESULT SynchronizeWithTemplate();
  // The borrowed pointer from the constructor, without a new reference for the caller.
  DRXBaseUnknown* GetMultiSel() const noexcept { return multiSel_; }

 private:
  void Invalidate();
  DRXBaseUnknown* multiSel_;
  // Zero at construction: elements_ is empty then and must not be taken for a multi-selection
  // without elements.
  int cacheValid_ = 0;
  // The cache that GetElements points callers to. It dies with this object, so a pointer obtained
  // from a local retrieval object must not be stored or returned.
  BLXListOfSpecObj elements_;
};

// 0 when the element shares the component, E_FAIL when not, E_NOINTERFACE
// without access configuration.
BLX_GSM_MULTISEL_EXTENSION_API HRESULT BLXCheckSharedComponent(DRXBaseUnknown* element, const GUID* component);
// Moves an object (or each object of a list) that the current element owns
// under the nearest non-multi-selection parent, in front of the multi-selection.
BLX_GSM_MULTISEL_EXTENSION_API HRESULT BLXContextualReaggregateObject(DRXBaseUnknown* multiSel, DRXBaseUnknown* object);
// BLXEGSMMultiSelSelection::SetSelectionSet calls this between writing the current element and
// writing the rest, so that objects used by all elements are no longer owned by one of them.
BLX_GSM_MULTISEL_EXTENSION_API HRESULT BLXContextualReaggregateObjects(DRXBaseUnknown* multiSel,
                                                                       const BLXListOfSpecObj& objects);

// ---- typed attribute values

class BLX_GSM_MULTISEL_EXTENSION_API BLXAttribAnyType {
 public:
  // Virtual because values are handled through this base, and the derived classes must then be
  // destroyed correctly.
  virtual ~BLXAttribAnyType() = default;
  // The three operations hide the value's type. A generic routine can therefore take a
  // BLXAttribAnyType& and go through the elements with one loop, whether it carries a bool, a
  // plane or a list of parameters.
  virtual HRESULT SetOnElement(const DRXBaseUnknown_var& element, int index, const GUID* component) = 0;
  virtual HRESULT GetFromElement(const DRXBaseUnknown_var& element, int index, const GUID* component) = 0;
  // The size of a list is asked for separately and returned in `size`, not in the wrapped value.
  // Scalar types answer E_FAIL.
  virtual HRESULT GetSizeFromElement(const DRXBaseUnknown_var& element, int index, const GUID* component,
                                     int& size) = 0;
};

// A value class of one type: `Value` the caller's value, the three element
// operations given by the derived class (E_FAIL where the type has none).
template <class Value>
class BLXAttribValueType : public BLXAttribAnyType {
 public:
  // Keeps the address, not a copy, so the caller's variable must outlive this object. The same
  // pointer serves both directions: source for writing and destination for reading.
  explicit BLXAttribValueType(Value* value) : value_(value) {}
  // The fixed part of each operation: get the attribute access of the element, then call the typed
  // hook. An element without that interface gives E_FAIL and the hook is not called, so derived
  // classes need no null test for it.
  HRESULT SetOnElement(const DRXBaseUnknown_var& element, int index, const GUID* component) override {
    BLXIAttributeAccess_var a(element.get());
    return a ? Set(a, index, component) : E_FAIL;
  }
  HRESULT GetFromElement(const DRXBaseUnknown_var& element, int index, const GUID* component) override {
    BLXIAttributeAccess_var a(element.get());
    return a ? Get(a, index, component) : E_FAIL;
  }
  // When the interface is missing, `size` is left as the caller passed it, so the result must be
  // checked before the size is used.
  HRESULT GetSizeFromElement(const DRXBaseUnknown_var& element, int index, const GUID* component, int& size) override {
    BLXIAttributeAccess_var a(element.get());
    return a ? Size(a, index, component, size) : E_FAIL;
  }

 protected:
  // The hooks fail by default, so a derived class overrides just the operations its type has.
  // BLXParmDoubleListInsertAttribType, for example, overrides Set alone; reading through it gives
  // E_FAIL.
  virtual HRESULT Set(BLXIAttributeAccess*, int, const GUID*) { return E_FAIL; }
  virtual HRESULT Get(BLXIAttributeAccess*, int, const GUID*) { return E_FAIL; }
  // Scalar classes keep this default, so asking a BLXDoubleAttribType for a size gives E_FAIL
  // instead of a made-up 1.
  virtual HRESULT Size(BLXIAttributeAccess*, int, const GUID*, int&) { return E_FAIL; }
  // Points to the caller's variable and is not deleted here.
  Value* value_;
};

// Declares a value class with the inherited constructor and the two hooks; each name used below
// needs its own definitions of Set and Get. The macro already ends in a semicolon, so its uses
// have none. A value type containing a comma outside parentheses, such as a map of two types,
// would be split into two macro arguments and needs an alias first.
#define BLX_ATTRIB_TYPE(Name, Value)                                                \
  class BLX_GSM_MULTISEL_EXTENSION_API Name : public BLXAttribValueType<Value> {    \
   public:                                                                          \
    using BLXAttribValueType<Value>::BLXAttribValueType;                            \
                                                                                    \
   protected:                                                                       \
    HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override; \
    HRESULT Get(BLXIAttributeAccess* a, int index, const GUID* component) override; \
  };
// The same for list values, with Size as a third hook. A list type declared with the scalar macro
// would still compile, but its size request would end in the base class's E_FAIL.
#define BLX_ATTRIB_LIST_TYPE(Name, Value)                                                       \
  class BLX_GSM_MULTISEL_EXTENSION_API Name : public BLXAttribValueType<Value> {                \
   public:                                                                                      \
    using BLXAttribValueType<Value>::BLXAttribValueType;                                        \
                                                                                                \
   protected:                                                                                   \
    HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override;             \
    HRESULT Get(BLXIAttributeAccess* a, int index, const GUID* component) override;             \
    HRESULT Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) override; \
  };

// The two macros produce 15 of the 22 value classes, nine scalar and six list types. The seven
// written out below carry one more member next to the value: a kind, a position, a flag or a mode.
// The macros are undefined after use so that they do not leak into including files.
BLX_ATTRIB_TYPE(BLXBoolAttribType, unsigned char)
BLX_ATTRIB_TYPE(BLXIntAttribType, int)
BLX_ATTRIB_TYPE(BLXDoubleAttribType, double)
BLX_ATTRIB_TYPE(BLXStringAttribType, DRXUnicodeString)
BLX_ATTRIB_TYPE(BLXSpecObjectAttribType, DRXBaseUnknown_var)
BLX_ATTRIB_TYPE(BLXPointAttribType, DRXMathPoint)
BLX_ATTRIB_TYPE(BLXVectorAttribType, DRXMathVector)
BLX_ATTRIB_TYPE(BLXDirectionAttribType, DRXMathDirection)
BLX_ATTRIB_TYPE(BLXPlaneAttribType, DRXMathPlane)
BLX_ATTRIB_LIST_TYPE(BLXDoubleListAttribType, BLXListOfDouble)
BLX_ATTRIB_LIST_TYPE(BLXStringListAttribType, BLXListOfString)
BLX_ATTRIB_LIST_TYPE(BLXPointListAttribType, std::vector<DRXMathPoint>)
BLX_ATTRIB_LIST_TYPE(BLXVectorListAttribType, std::vector<DRXMathVector>)
BLX_ATTRIB_LIST_TYPE(BLXDirectionListAttribType, std::vector<DRXMathDirection>)
BLX_ATTRIB_LIST_TYPE(BLXPlaneListAttribType, std::vector<DRXMathPlane>)
#undef BLX_ATTRIB_TYPE
#undef BLX_ATTRIB_LIST_TYPE

// A real parameter value of a kind (0 length, 1 angle, 2 real, 3 area).
class BLX_GSM_MULTISEL_EXTENSION_API BLXParmDoubleAttribType : public BLXAttribValueType<double> {
 public:
  // Length, angle, real and area are all plain doubles, so the type cannot tell them apart. The
  // kind is fixed at construction because the hooks' signature has no place for it. It is stored
  // as given, without a range check.
  BLXParmDoubleAttribType(double* value, int kind) : BLXAttribValueType<double>(value), kind_(kind) {}

 protected:
  HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Get(BLXIAttributeAccess* a, int index, const GUID* component) override;
  // For an angle this is 1, matching the list above the class.
  int kind_;
};

// Write-only: it overrides neither Get nor Size, so both end in the base class's E_FAIL. The
// wrapped value is the single number to insert, not the list it goes into.
class BLX_GSM_MULTISEL_EXTENSION_API BLXParmDoubleListInsertAttribType : public BLXAttribValueType<double> {
 public:
  BLXParmDoubleListInsertAttribType(double* value, int position)
      : BLXAttribValueType<double>(value), position_(position) {}

 protected:
  HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override;
  // Fixed for the life of the object, so the same position applies to every element the value is
  // set on.
  int position_;
};

// The wrapped value is itself a handle, so value_ points to the caller's handle and not to the
// parameter. Reading can thus put a different parameter into it.
class BLX_GSM_MULTISEL_EXTENSION_API BLXParmAttribType : public BLXAttribValueType<DRXCkeParm_var> {
 public:
  BLXParmAttribType(DRXCkeParm_var* value, bool flag) : BLXAttribValueType<DRXCkeParm_var>(value), flag_(flag) {}

 protected:
  HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Get(BLXIAttributeAccess* a, int index, const GUID* component) override;
  // The attribute interface takes a flag both in SetParmAttribAsCopy and in the GetParmAttrib that
  // returns a parameter, so one member can serve both directions.
  bool flag_;
};

// One class for integer and Boolean lists, since the interface passes both as BLXListOfInt. Single
// values need no such switch: a Boolean is an unsigned char there and has a class of its own.
class BLX_GSM_MULTISEL_EXTENSION_API BLXIntListAttribType : public BLXAttribValueType<BLXListOfInt> {
 public:
  BLXIntListAttribType(BLXListOfInt* value, bool boolList)
      : BLXAttribValueType<BLXListOfInt>(value), boolList_(boolList) {}

 protected:
  HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Get(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) override;
  // True for the Boolean list methods, false for the integer ones. The value type is the same, so
  // a wrong flag is not caught by the compiler.
  bool boolList_;
};

// In the interface, reading the objects and reading their number take a mode, while
// SetListOfSpecObjAttrib has none.
class BLX_GSM_MULTISEL_EXTENSION_API BLXSpecObjectListAttribType : public BLXAttribValueType<BLXListOfSpecObj> {
 public:
  BLXSpecObjectListAttribType(BLXListOfSpecObj* value, int mode)
      : BLXAttribValueType<BLXListOfSpecObj>(value), mode_(mode) {}

 protected:
  HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Get(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) override;
  // To agree with each other, a size and the list it belongs to must be read with the same mode.
  int mode_;
};

// The list form of BLXParmDoubleAttribType, with the same kinds. The interface splits writing into
// four methods, one per kind, but has a single GetListOfParmAttrib for doubles, which takes no
// kind.
class BLX_GSM_MULTISEL_EXTENSION_API BLXParmDoubleListAttribType : public BLXAttribValueType<BLXListOfDouble> {
 public:
  BLXParmDoubleListAttribType(BLXListOfDouble* value, int kind)
      : BLXAttribValueType<BLXListOfDouble>(value), kind_(kind) {}

 protected:
  HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Get(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) override;
  int kind_;
};

// Wraps a list of parameters, not of their values. For plain numbers there is
// BLXParmDoubleListAttribType, and the interface has matching GetListOfParmAttrib overloads for
// the two.
class BLX_GSM_MULTISEL_EXTENSION_API BLXParmListAttribType : public BLXAttribValueType<BLXListOfParm> {
 public:
  BLXParmListAttribType(BLXListOfParm* value, bool flag) : BLXAttribValueType<BLXListOfParm>(value), flag_(flag) {}

 protected:
  HRESULT Set(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Get(BLXIAttributeAccess* a, int index, const GUID* component) override;
  HRESULT Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) override;
  // SetListOfParmAttribAsCopy and GetListOfParmAttrib take such a flag; GetListOfParmSize does
  // not.
  bool flag_;
};

// ---- attribute access and deviation

class BLX_GSM_MULTISEL_EXTENSION_API BLXEGSMMultiSelAttributeAccess : public DRXExtension<BLXIAttributeAccess> {
 public:
  using DRXExtension<BLXIAttributeAccess>::DRXExtension;
  // The generic routines.
  HRESULT WriteToElements(BLXAttribAnyType& value, int index, const GUID* component);
  // The result needs no typed return: the value object holds the address of the variable to fill.
  // A caller wraps its own variable, passes the wrapper here and finds the answer in that
  // variable.
  HRESULT ReadFromCurrent(BLXAttribAnyType& value, int index, const GUID* component);
  // For list types only. With a scalar value class the request ends in E_FAIL, because those have
  // no Size hook.
  HRESULT ReadSizeFromCurrent(BLXAttribAnyType& value, int index, const GUID* component, int& size);

  HRESULT SetDefaults() override;
  // Zero components and a null key belong together: a caller that loops up to the count never asks
  // for a key. If one of the two changes, the other has to follow.
  int GetNDefinitionComponents() override { return 0; }
  const GUID* GetDefinitionComponentAccessKey(int) override { return nullptr; }
  HRESULT SetBoolAttrib(int index, unsigned char value, const GUID* component) override;
  HRESULT GetBoolAttrib(int index, unsigned char& value, const GUID* component) override;
  // Takes integers although the attribute is Boolean, which is why it shares a value class with
  // SetListOfIntAttrib. The value classes take a non-const pointer, so a const list like this one
  // cannot be wrapped directly.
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
  // Takes a plain pointer, while BLXSpecObjectAttribType wraps a handle, so the object has to be
  // put into a DRXBaseUnknown_var before it can be wrapped.
  HRESULT SetSpecObjAttrib(int index, DRXBaseUnknown* object, const GUID* component) override;
  HRESULT GetSpecObjAttrib(int index, DRXBaseUnknown_var& object, const GUID* component, int mode,
                           BLXListOfSpecObj* list) override;
  // For the attribute that holds the inputs, BLXEGSMMultiSelSelection::SetSelectionSet passes the
  // complete list here instead of going through the elements itself.
  HRESULT SetListOfSpecObjAttrib(int index, const BLXListOfSpecObj& objects, const GUID* component) override;
  HRESULT GetListOfSpecObjSize(int index, int& size, const GUID* component, int mode) override;
  // BLXEGSMMultiSelSelection::GetSelectionSet reads the input set through this method with mode
  // BLX_Elements.
  HRESULT GetListOfSpecObjAttrib(int index, BLXListOfSpecObj& objects, const GUID* component, int mode) override;
  // Not available for a multi-selection: no element is asked or changed. E_NOTIMPL is a failure
  // code, so a FAILED test catches it.
  HRESULT ReaggregateSubFeatureToListOfSpecObjAttrib(int, DRXBaseUnknown*, const GUID*) override { return E_NOTIMPL; }
  // The four kinds of real parameter share one signature, and the method name alone tells them
  // apart. Calling the angle method for a length compiles without complaint.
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
  // Inserts one number at a position, unlike the list setters, which take the whole list. There is
  // no reading counterpart.
  HRESULT InsertIntoListOfParmAttrib(int index, int position, double value, const GUID* component) override;
  // Returns the parameter itself. The overload below returns a plain double and takes no flag; the
  // type of the second argument decides which one is called.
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
  HRESULT SetPlaneAttrib(int index, const DRXMathPlane& value, const GUID* component) override;
  HRESULT GetPlaneAttrib(int index, DRXMathPlane& value, const GUID* component) override;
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
  // This and the next two always answer E_NOTIMPL and touch neither the elements nor the caller's
  // arguments.
  HRESULT UnsetMathAttrib(int, const GUID*) override { return E_NOTIMPL; }
  HRESULT SwapObjectsInList(int, int, int, const GUID*) override { return E_NOTIMPL; }
  HRESULT ListAllParmAttributes(BLXListOfParm&, int, const GUID* const*, int) override { return E_NOTIMPL; }
  HRESULT GetMajorComponentId(const GUID*& component) override;
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;
};

class BLX_GSM_MULTISEL_EXTENSION_API BLXEGSMMultiSelDeviation : public DRXExtension<BLXIDeviation> {
 public:
  using DRXExtension<BLXIDeviation>::DRXExtension;
  HRESULT NDeviationTypes(int& count) override;
  HRESULT GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind) override;
  HRESULT GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points, BLXListOfParm& parameters,
                                 int& kind) override;
};

// ---- matrix configuration and variants

class BLX_GSM_MULTISEL_EXTENSION_API BLXEGSMMultiSelMatrixConfiguration : public DRXExtension<BLXIMatrixConfiguration> {
 public:
  using DRXExtension<BLXIMatrixConfiguration>::DRXExtension;
  // manager_ is a plain pointer, which the language does not release by itself, unlike the handles
  // in elements_.
  ~BLXEGSMMultiSelMatrixConfiguration() override;
  // Both the list and the manager pointer are non-const references, so a caller must expect its
  // own variables to be changed by the call.
  HRESULT SetConfiguration(BLXListOfSpecObj& elements, DRXIGSMMultiSelManager*& manager, int active) override;
  HRESULT GetElement(DRXBaseUnknown_var& element, int number) override;
  HRESULT GetMultiSelManager(DRXIGSMMultiSelManager*& manager) override;
  HRESULT FinishConfiguration() override;
  HRESULT CommitActiveElement() override;
  HRESULT TakeActiveElement(DRXBaseUnknown_var& element, DRXIGSMMultiSelManager*& manager) override;
  // Accepts any number without a range check and changes nothing here; active_ stays as it is.
  HRESULT AcceptVariant(int) override { return S_OK; }
  HRESULT SetActiveElement(int number) override;
  // Not part of the interface, so it can be called only through this class. Gives 0 until another
  // number has been set.
  int GetActiveNumber() const noexcept { return active_; }
  // Hands the parameters that `from` owns, of its components that `to` does
  // not share, over to `to`.
  static HRESULT ExchangeElementParameters(DRXBaseUnknown* from, DRXBaseUnknown* to);

 private:
  void ReleaseManager();
  // These members last from one call to the next, whereas the list in a BLXMultiSelRetrieveObj
  // serves a single call. A creation that made a new object for each query would lose them.
  BLXListOfSpecObj elements_;
  // Null until a manager has been supplied, so it has to be tested before use.
  DRXIGSMMultiSelManager* manager_ = nullptr;
  int active_ = 0;
};

// Has no data members, so a variant number cannot be remembered here between SetVariant and
// GetVariant; it has to live outside this object.
class BLX_GSM_MULTISEL_EXTENSION_API BLXEGSMMultiSelVariantManager
    : public DRXExtension<BLXIGSMMultiSelVariantManager> {
 public:
  using DRXExtension<BLXIGSMMultiSelVariantManager>::DRXExtension;
  HRESULT GetVariant(int& variant) override;
  HRESULT SetVariant(int variant) override;
};

// ---- selection, properties, result description

class BLX_GSM_MULTISEL_EXTENSION_API BLXEGSMMultiSelSelection : public DRXExtension<BLXISelection> {
 public:
  using DRXExtension<BLXISelection>::DRXExtension;
  // The count is the return value, so test for a negative number here, not with FAILED.
  int GetNSelectionSets(const GUID* component) override;
  // `second` is never written, so a caller that passes it must set it beforehand. `multiple` may
  // be null, in which case the input rule is skipped.
  HRESULT GetSelectionTypes(int set, std::vector<int>& types, const GUID* component, bool* multiple,
                            bool* second) override;
  // Pass an empty list: when the current element has no selection interface the call succeeds and
  // leaves the list untouched.
  HRESULT GetSelectionSet(int set, BLXListOfSpecObj& objects, const GUID* component) override;
  HRESULT SetSelectionSet(int set, const BLXListOfSpecObj& objects, const GUID* component) override;
  HRESULT GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& allowed, BLXListOfSpecObj& refused,
                                         const GUID* component) override;
  bool BRepSelectionAllowed(int set, const GUID* component) override;
  bool MultipleObjectsAllowed(int set, const GUID* component) override;
  HRESULT GetRoleSelectionSet(int role, int& set) override;
  HRESULT GetRequestedBehavior(int set, int& behavior) override;
  // Works together with GetAttributeSelectionSet: the attribute and list flag returned here can be
  // passed there to find the set again. For the input attribute both use list true towards the
  // caller.
  HRESULT GetSelectionSetAttribute(int set, int& attribute, bool& list, const GUID* component) override;
  HRESULT GetAttributeSelectionSet(int attribute, bool list, const GUID* component, int& set) override;
  HRESULT GetSelectionSetState(int set, const GUID* component, int& state, bool& flag) override;
};

// Keeps no state: each call looks up the current element again, so after a change of the active
// element the next read already comes from the new one.
class BLX_GSM_MULTISEL_EXTENSION_API BLXEGSMMultiSelPropertyAccess : public DRXExtension<BLXIPropertyAccess> {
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

 private:
  // The four setters differ only in how they pack the value; the kind of the CORBAAny then selects
  // the element's setter. A new property type needs a new case there as well as a new setter.
  HRESULT SetOnElements(int index, const CORBAAny& value);
  // Can return an empty handle, so test it before use.
  BLXIPropertyAccess_var CurrentProperties();
};

class BLX_GSM_MULTISEL_EXTENSION_API BLXEGSMMultiSelResultDescription : public DRXExtension<BLXIResultDescription> {
 public:
  using DRXExtension<BLXIResultDescription>::DRXExtension;
  HRESULT GetResultTypeDescription(DRXUnicodeString& description) override;
  // Always answers 1, without looking at the elements.
  HRESULT MayResultBeMultidimensional(int& may) override;
  // The elements' results (their spec objects), in element order.
  HRESULT GetResultBodies(BLXListOfSpecObj& bodies);
  // The elements (option 0).
  HRESULT GetListOfResultObjects(BLXListOfSpecObj& results, int option) override;
  // Not an override, so it is reached through this class only. It adds to the list without
  // clearing it, which lets a caller gather the elements behind objects it already has;
  // GetListOfResultObjects clears first.
  HRESULT GetListOfAdditionalResultSpecObjects(BLXListOfSpecObj& objects, int filter);
};
