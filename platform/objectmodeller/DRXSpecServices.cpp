// Removal, procedural-view placement and pointing objects of spec objects
// (DRXSpecServices.h).
#include "DRXSpecServices.h"

#include <algorithm>

#include "DRXDictionary.h"

// Adds removal and procedural-view placement to spec objects as dictionary extensions, and finds
// the objects of a model that point at a given one. The extensions keep no state of their own:
// each call resolves the extended object back to its DRXSpecObject and hands the work to it or to
// its part model. The search tests an object's stored attributes first and asks its build for
// inputs only when they do not settle the matter.
DRX_IMPLEMENT_INTERFACE(LifeCycleObject, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIGSMProceduralView, DRXBaseUnknown)

namespace {

DRXSpecObject* SpecServicesObject(DRXBaseUnknown* object) {
  return object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
}

class SpecLifeCycle : public DRXExtension<LifeCycleObject> {
 public:
  using DRXExtension<LifeCycleObject>::DRXExtension;
  void remove(int) override {
    if (DRXSpecObject* s = SpecServicesObject(GetExtendedObject())) s->Remove();
  }
};

class SpecProceduralView : public DRXExtension<DRXIGSMProceduralView> {
 public:
  using DRXExtension<DRXIGSMProceduralView>::DRXExtension;
  // Fails here only when this object has no model; a reference that is null or no spec object goes
  // on as null, and the model's answer is returned as it is.
  HRESULT InsertInProceduralView(DRXIDescendants*, int mode, DRXBaseUnknown* reference) override {
    DRXSpecObject* self = SpecServicesObject(GetExtendedObject());
    DRXPartModel* model = self ? self->GetModel() : nullptr;
    return model ? model->PlaceInProceduralView(self, SpecServicesObject(reference), mode) : E_FAIL;
  }
};

DRXBaseUnknown* CreateSpecLifeCycle(DRXBaseUnknown* extended) {
  if (!SpecServicesObject(extended) || DRXOMShouldFail(DRXOMFailPoint::NoLifeCycle)) return nullptr;
  return new SpecLifeCycle(extended);
}
DRXBaseUnknown* CreateSpecProceduralView(DRXBaseUnknown* extended) {
  DRXSpecObject* s = SpecServicesObject(extended);
  // The kind is tested before the switch, so asking an object that is no feature does not consult
  // NoProceduralView.
  if (!s || s->GetKind() != DRXSpecObject::Kind::Feature || DRXOMShouldFail(DRXOMFailPoint::NoProceduralView))
    return nullptr;
  return new SpecProceduralView(extended);
}

const bool kSpecServicesRegistered =
    DRXDictionary::Register("DRXSpecObject", IID_LifeCycleObject, CreateSpecLifeCycle) &&
    DRXDictionary::Register("DRXSpecObject", IID_DRXIGSMProceduralView, CreateSpecProceduralView);

// References are stored as ids, for single and list attributes alike in value.objects, so one
// search by id covers both.
bool RefersTo(const DRXSpecObject& from, int id) {
  for (const auto& [key, value] : from.GetAttributes())
    if ((key.type == DRXAttrType::SpecObj || key.type == DRXAttrType::SpecObjList) &&
        std::find(value.objects.begin(), value.objects.end(), id) != value.objects.end())
      return true;
  return false;
}

bool BuildsOn(DRXSpecObject& from, const DRXSpecObject* object) {
  if (from.GetKind() != DRXSpecObject::Kind::Feature) return false;
  DRXIBuild_var build(static_cast<DRXBaseUnknown*>(&from));
  // A feature that answers no build interface can still point at the object, but only through its
  // attributes.
  if (!build) return false;
  std::vector<DRXSpecObject*> inputs;
  build->ListBuildInputs(static_cast<DRXBaseUnknown*>(&from), inputs);
  return std::find(inputs.begin(), inputs.end(), object) != inputs.end();
}

}  // namespace

HRESULT DRXListPointingObjects(DRXSpecObject* object, std::vector<std::unique_ptr<DRXSpecPointing>>& pointing) {
  (void)kSpecServicesRegistered;
  // Cleared before the checks, so a caller that gets E_FAIL holds an empty list and no entries of
  // an earlier call.
  pointing.clear();
  DRXPartModel* model = object ? object->GetModel() : nullptr;
  if (!model) return E_FAIL;
  // The list is taken first: a build asked for its inputs may not change it, but
  // the model's vector is not ours to walk while calling out.
  const std::vector<DRXSpecObject_var> objects = model->GetObjects();
  for (const DRXSpecObject_var& o : objects)
    if (o.get() != object && (RefersTo(*o, object->GetId()) || BuildsOn(*o, object)))
      pointing.push_back(std::make_unique<DRXSpecPointing>(static_cast<DRXBaseUnknown*>(o.get())));
  return S_OK;
}
