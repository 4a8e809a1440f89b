// Object-modeller services around the life of a spec object: its removal
// (LifeCycleObject), its place in the part's procedural view
// (DRXIGSMProceduralView) and the objects that point at it (DRXSpecPointing).
//
// Choices callers rely on:
// - An object points at another when one of its spec-object or spec-object
//   list attributes refers to it, or when its build lists it as an input
//   (DRXIBuild::ListBuildInputs). Each pointing object is listed once, in the
//   model's order; an object never points at itself.
// - LifeCycleObject::remove is the object's removal (DRXSpecObject::Remove).
// - DRXIGSMProceduralView places the object next to a reference feature of the
//   same model (DRXPartModel::PlaceInProceduralView); the descendants handle
//   of the father is accepted and not needed.
// - Switches (DRXObjectModeler.h): NoLifeCycle and NoProceduralView make the
//   next object asked answer no such interface.
#pragma once

#include <memory>
#include <vector>

#include "DRXGSMMultiSel.h"
#include "DRXPartModel.h"

class DRX_OBJECT_MODELER_API LifeCycleObject : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(LifeCycleObject)
 public:
  // Deletes the object (mode 0).
  virtual void remove(int mode) = 0;
};
DRX_DECLARE_HANDLE(LifeCycleObject)

class DRX_OBJECT_MODELER_API DRXIGSMProceduralView : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIGSMProceduralView)
 public:
  // Inserts this feature into the procedural view after (mode 1) or before
  // (mode 0) `reference`: S_OK or E_FAIL.
  virtual HRESULT InsertInProceduralView(DRXIDescendants* fatherDescendants, int mode, DRXBaseUnknown* reference) = 0;
};
DRX_DECLARE_HANDLE(DRXIGSMProceduralView)

// One object pointing at a spec object.
class DRX_OBJECT_MODELER_API DRXSpecPointing {
 public:
  explicit DRXSpecPointing(DRXBaseUnknown* access) : access_(access) {}
  // The pointing object (no reference for the caller).
  DRXBaseUnknown* GetAccess() const noexcept { return access_.get(); }

 private:
  DRXBaseUnknown_var access_;
};

// The objects pointing at `object`: S_OK with the entries (the caller owns
// them), or E_FAIL for a null or removed object.
DRX_OBJECT_MODELER_API HRESULT DRXListPointingObjects(DRXSpecObject* object,
                                                      std::vector<std::unique_ptr<DRXSpecPointing>>& pointing);
