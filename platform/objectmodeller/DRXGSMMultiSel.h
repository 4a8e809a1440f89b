// The host's multi-selection features of the object modeller: a spec object of
// late type "GSMMultiSel" that holds one element (a feature) per input, each a
// copy of the multi-selection's template, in input order; the element access
// through which a multi-selection gives an element its input; the manager that
// builds and updates a multi-selection from its template; and the small host
// services around them (descendants, redraw events, B-rep references and their
// duplication).
//
// Choices callers rely on:
// - Inputs have types 1 and 2. The inputs of a type are those of the elements
//   that hold one of that type, in element order; an element's input is read
//   and written through its own DRXIGSMMultiSelAccess (GetElem / SetElem).
// - Adding an input makes a copy of the template (same late type, every stored
//   attribute and component version except spec objects and spec-object
//   lists) under the multi-selection and gives it the input; an input the
//   multi-selection holds already, a null input or another type is refused
//   (E_FAIL) and nothing changes. Replacing gives the old input's element the
//   new input; removing deletes the input's element.
// - The elements and the template are kept as attributes of the
//   multi-selection (component IID_DRXIGSMMultiSel: spec-object list 0 the
//   elements, spec object 0 the template), so a part file keeps them.
// - Templates: every feature below a multi-selection that is not one of its
//   elements (the template the elements are copied from and the templates of
//   other variants kept beside it) has no input of its own and is never
//   built by an update: neither the multi-selection's update nor the part's
//   reaches it (DRXGSMIsTemplate), so a template never fails the update of
//   the multi-selection that owns it.
// - A multi-selection builds after its elements: result status 1 when no
//   element failed (the elements keep their own results), else 0 with the
//   update error of the first element that failed, and E_FAIL.
// - The manager's update (multi-selection, element) makes the element the
//   template, turns every element into its type (an element of another type is
//   replaced by a new copy carrying its input over) and copies the template's
//   values except spec objects into each. Its build recreates the elements of
//   the present inputs from the template and answers the same multi-selection.
// - Failure switches (DRXObjectModeler.h): GSMAddInput, GSMRemoveInput,
//   GSMBuild, GSMCreateManager.
// - Redraw events are counted per live object (DRXRedrawCount); compare counts
//   before and after.
#pragma once

#include <vector>

#include "DRXPartModel.h"

// The element side: a feature that can be an element of a multi-selection.
class DRX_OBJECT_MODELER_API DRXIGSMMultiSelAccess : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIGSMMultiSelAccess)
 public:
  // The element's input of a type (null when it has none).
  virtual HRESULT GetElem(DRXBaseUnknown_var& input, int type) = 0;
  virtual HRESULT SetElem(DRXBaseUnknown* input, int type) = 0;
};
DRX_DECLARE_HANDLE(DRXIGSMMultiSelAccess)

class DRX_OBJECT_MODELER_API DRXIGSMMultiSel : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIGSMMultiSel)
 public:
  virtual HRESULT GetElementCount(int& count) = 0;
  virtual HRESULT GetElements(std::vector<DRXBaseUnknown_var>& elements) = 0;
  virtual HRESULT GetInputs(std::vector<DRXBaseUnknown_var>& inputs, int type) = 0;
  virtual HRESULT GetInputCount(int& count, int type) = 0;
  virtual HRESULT AddInput(DRXBaseUnknown* input, int type) = 0;
  // For a multi-selection whose elements use one input type only (type 1).
  virtual HRESULT AddInputSingleType(DRXBaseUnknown* input) = 0;
  virtual HRESULT ReplaceInput(DRXBaseUnknown* oldInput, DRXBaseUnknown* newInput, int type) = 0;
  virtual HRESULT RemoveInput(DRXBaseUnknown* input, int type) = 0;
  virtual HRESULT RemoveAllInputs(int type) = 0;
  // Brings the elements up to date: S_OK, or E_FAIL when a build failed.
  virtual HRESULT Update() = 0;
  // Called after elements without input were given one.
  virtual HRESULT CompleteElements() = 0;
  // The template (null when there is none).
  virtual DRXBaseUnknown* GetTemplate() = 0;
};
DRX_DECLARE_HANDLE(DRXIGSMMultiSel)

// The factory of a multi-selection's part (answered by the multi-selection).
class DRX_OBJECT_MODELER_API DRXIGSMFactory : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIGSMFactory)
 public:
  virtual DRXPartModel* GetPartModel() = 0;
};
DRX_DECLARE_HANDLE(DRXIGSMFactory)

class DRX_OBJECT_MODELER_API DRXIGSMMultiSelManager : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIGSMMultiSelManager)
 public:
  virtual HRESULT Build(DRXIGSMFactory* factory, DRXBaseUnknown* multiSel, DRXBaseUnknown_var& built) = 0;
  virtual HRESULT Update(DRXBaseUnknown* multiSel, DRXBaseUnknown* element) = 0;
};
DRX_DECLARE_HANDLE(DRXIGSMMultiSelManager)

// A new manager (one reference for the caller): S_OK, or E_FAIL and null.
DRX_OBJECT_MODELER_API HRESULT DRXGSMCreateMultiSelManager(DRXIGSMMultiSelManager*& manager);

// Whether the object is a template of a multi-selection: a feature whose
// parent is a multi-selection and which is none of its elements.
DRX_OBJECT_MODELER_API bool DRXGSMIsTemplate(const DRXSpecObject* object);

// A new multi-selection under `parent` (null: the insertion object) with the
// template given (a feature of the same model, moved under it); null for a
// missing template or a template of another model.
DRX_OBJECT_MODELER_API DRXSpecObject* DRXGSMCreateMultiSel(DRXPartModel* model, DRXSpecObject* templateFeature,
                                                           DRXSpecObject* parent = nullptr);

// The children of a spec object: whether an object is below it, and the
// positions of its direct children.
class DRX_OBJECT_MODELER_API DRXIDescendants : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIDescendants)
 public:
  // 1 when the object lies below this one, 0 when not, -1 for a null object.
  virtual int IsDescendant(DRXBaseUnknown* object) = 0;
  // The position of a direct child (1 for the first), 0 for any other object.
  virtual int GetPosition(DRXBaseUnknown* child) = 0;
  // Makes `child` (an object of the same model, a child already or not) the
  // child at `position` (from 1; past the end: the last one): S_OK or E_FAIL.
  virtual HRESULT SetPosition(DRXBaseUnknown* child, int position) = 0;
};
DRX_DECLARE_HANDLE(DRXIDescendants)

class DRX_OBJECT_MODELER_API DRXIRedrawEvent : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIRedrawEvent)
 public:
  virtual HRESULT Redraw() = 0;
};
DRX_DECLARE_HANDLE(DRXIRedrawEvent)
// Redraw events recorded for an object since the process started.
DRX_OBJECT_MODELER_API int DRXRedrawCount(const DRXSpecObject* object);

// A B-rep reference (answered by B-rep reference objects only).
class DRX_OBJECT_MODELER_API DRXIMfBRep : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIMfBRep)
 public:
  // The object whose geometry the reference stands on (one reference), or null.
  virtual DRXBaseUnknown* GetOwnerObject() = 0;
  // Whether the other object is a reference to the same cell of the same owner.
  virtual bool IsSameAs(DRXBaseUnknown* other) = 0;
};
DRX_DECLARE_HANDLE(DRXIMfBRep)

class DRX_OBJECT_MODELER_API DRXIFeaturize : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIFeaturize)
 public:
  enum Mode : int { MfDuplicateFeature = 1 };
  // A new B-rep reference to the same cell (kept by the model, beside the
  // original) in the duplication mode; E_FAIL for another mode.
  virtual HRESULT Featurize(int mode, DRXBaseUnknown_var& duplicate) = 0;
};
DRX_DECLARE_HANDLE(DRXIFeaturize)
