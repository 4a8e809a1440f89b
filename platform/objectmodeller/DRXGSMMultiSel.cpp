// The host's multi-selection features, their manager and the small spec-object
// services around them (DRXGSMMultiSel.h).
#include "DRXGSMMultiSel.h"

#include <algorithm>
#include <map>

#include "DRXDictionary.h"
#include "DRXError.h"

DRX_IMPLEMENT_INTERFACE(DRXIGSMMultiSelAccess, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIGSMMultiSel, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIGSMFactory, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIGSMMultiSelManager, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIDescendants, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIRedrawEvent, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIMfBRep, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIFeaturize, DRXBaseUnknown)

namespace {
constexpr const char* kMultiSelType = "GSMMultiSel";
constexpr int kElements = 0;  // spec-object list 0 of IID_DRXIGSMMultiSel
constexpr int kTemplate = 0;  // spec object 0 of IID_DRXIGSMMultiSel

// Goes through GetImpl so that an interface pointer of an extension leads back to its feature.
// Gives null for null and for an implementation that is not a spec object; the callers rely on
// that as their type check.
DRXSpecObject* Spec(DRXBaseUnknown* object) {
  return object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
}

// The two input types an element can be asked for through GetElem and SetElem.
bool ValidType(int type) {
  return type == 1 || type == 2;
}

// Allocated once and not destroyed, so it remains usable while other static objects are torn down
// at exit.
std::map<const DRXSpecObject*, int>& RedrawCounts() {
  static auto* counts = new std::map<const DRXSpecObject*, int>;
  return *counts;
}

// A copy of the template's stored values other than spec objects into `to`.
void CopyValues(const DRXSpecObject* from, DRXSpecObject* to) {
  DRXCkeParmFactory* factory = from->GetModel() ? from->GetModel()->GetParmFactory() : nullptr;
  for (const auto& [id, version] : from->GetComponentVersions()) to->SetComponentVersion(id, version);
  for (const auto& [key, value] : from->GetAttributes()) {
    // Links to other features are left out: an element gets its own input through SetElem, and
    // copying onto an existing element must not overwrite the input it has.
    if (key.type == DRXAttrType::SpecObj || key.type == DRXAttrType::SpecObjList) continue;
    DRXAttrValue copy = value;
    // Copying the value copies just the handles, so each parameter is replaced by a copy from the
    // model's factory. Otherwise a change to the template's parameter would reach the element.
    // Without a factory the handle stays shared.
    for (DRXCkeParm_var& p : copy.parms)
      if (p && factory) p = DRXAdopt(factory->Copy(p, false));
    to->SetAttribute(key.component, key.type, key.index, copy);
  }
}

// Keeps no data of its own: the element list and the template are stored as ids in the feature's
// attributes and resolved again on each call. Features made by NewElement belong to the selection
// only once StoreElements has listed them.
class GSMMultiSel : public DRXExtension<DRXIGSMMultiSel> {
 public:
  using DRXExtension<DRXIGSMMultiSel>::DRXExtension;

  DRXSpecObject* Self() const { return Spec(GetExtendedObject()); }

  std::vector<DRXSpecObject*> Elements() const {
    std::vector<DRXSpecObject*> out;
    DRXSpecObject* self = Self();
    if (!self) return out;
    // An id that no longer resolves is skipped, so the result can be shorter than the stored list.
    // Callers that change this result and store it drop such ids for good.
    if (const DRXAttrValue* v = self->FindAttribute(IID_DRXIGSMMultiSel, DRXAttrType::SpecObjList, kElements))
      for (int id : v->objects)
        if (DRXSpecObject* e = self->Resolve(id)) out.push_back(e);
    return out;
  }
  // Replaces the whole list and keeps the given order. The entries must not be null, and the
  // extension must sit on a spec object.
  void StoreElements(const std::vector<DRXSpecObject*>& elements) {
    DRXAttrValue v;
    for (DRXSpecObject* e : elements) v.objects.push_back(e->GetId());
    Self()->SetAttribute(IID_DRXIGSMMultiSel, DRXAttrType::SpecObjList, kElements, v);
  }
  DRXSpecObject* Template() const {
    DRXSpecObject* self = Self();
    const DRXAttrValue* v = self ? self->FindAttribute(IID_DRXIGSMMultiSel, DRXAttrType::SpecObj, kTemplate) : nullptr;
    return v && !v->objects.empty() ? self->Resolve(v->objects[0]) : nullptr;
  }
  void SetTemplate(DRXSpecObject* feature) {
    // Id 0 is stored when there is no feature.
    Self()->SetAttribute(IID_DRXIGSMMultiSel, DRXAttrType::SpecObj, kTemplate,
                         DRXAttrValue{{}, {}, {feature ? feature->GetId() : 0}, {}});
  }
  // Null covers three cases alike: the element lacks the access interface, GetElem fails, or the
  // input is not a spec object.
  static DRXSpecObject* InputOf(DRXSpecObject* element, int type) {
    DRXIGSMMultiSelAccess_var access(static_cast<DRXBaseUnknown*>(element));
    DRXBaseUnknown_var input;
    if (!access || FAILED(access->GetElem(input, type))) return nullptr;
    return Spec(input);
  }
  // The element holding the input of a type, or null.
  DRXSpecObject* ElementOf(DRXSpecObject* input, int type) const {
    // Needed because InputOf gives null for an element without an input, so a null argument would
    // match the first such element.
    if (!input) return nullptr;
    for (DRXSpecObject* e : Elements())
      if (InputOf(e, type) == input) return e;
    return nullptr;
  }
  // A new element copied from the template, not yet listed; null without template.
  DRXSpecObject* NewElement() {
    // Creates a feature of the template's type under the multi-selection and copies the template's
    // values. The caller must list it or remove it, since DRXGSMIsTemplate takes an unlisted child
    // feature for the template.
    DRXSpecObject* self = Self();
    DRXSpecObject* tmpl = Template();
    if (!self || !tmpl || !self->GetModel()) return nullptr;
    DRXSpecObject* e = self->GetModel()->CreateFeature(tmpl->GetInstanceLateType(), self);
    if (e) CopyValues(tmpl, e);
    return e;
  }

  HRESULT GetElementCount(int& count) override {
    if (!Self()) return E_FAIL;
    count = static_cast<int>(Elements().size());
    return S_OK;
  }
  HRESULT GetElements(std::vector<DRXBaseUnknown_var>& elements) override {
    if (!Self()) return E_FAIL;
    elements.clear();
    for (DRXSpecObject* e : Elements()) elements.emplace_back(static_cast<DRXBaseUnknown*>(e));
    return S_OK;
  }
  // Elements without an input of this type are left out, so positions here need not match those of
  // GetElements.
  HRESULT GetInputs(std::vector<DRXBaseUnknown_var>& inputs, int type) override {
    if (!Self() || !ValidType(type)) return E_FAIL;
    inputs.clear();
    for (DRXSpecObject* e : Elements())
      if (DRXSpecObject* in = InputOf(e, type)) inputs.emplace_back(static_cast<DRXBaseUnknown*>(in));
    return S_OK;
  }
  HRESULT GetInputCount(int& count, int type) override {
    std::vector<DRXBaseUnknown_var> inputs;
    if (FAILED(GetInputs(inputs, type))) return E_FAIL;
    count = static_cast<int>(inputs.size());
    return S_OK;
  }
  // Requires an input of the same model that no element holds yet for this type. The duplicate
  // test is per type, so an object already used as type 1 is not refused as type 2 on that
  // account.
  HRESULT AddInput(DRXBaseUnknown* input, int type) override {
    DRXSpecObject* in = Spec(input);
    if (!Self() || !in || !ValidType(type) || in->GetModel() != Self()->GetModel() || ElementOf(in, type))
      return E_FAIL;
    // Tested before anything is created, so a forced failure leaves the model unchanged.
    if (DRXOMShouldFail(DRXOMFailPoint::GSMAddInput)) return E_FAIL;
    DRXSpecObject* e = NewElement();
    if (!e) return E_FAIL;
    DRXIGSMMultiSelAccess_var access(static_cast<DRXBaseUnknown*>(e));
    if (!access || FAILED(access->SetElem(input, type))) {
      e->Remove();
      return E_FAIL;
    }
    // Listed last, once the input is set, so the stored list does not gain an element that failed
    // to take its input.
    std::vector<DRXSpecObject*> elements = Elements();
    elements.push_back(e);
    StoreElements(elements);
    return S_OK;
  }
  HRESULT AddInputSingleType(DRXBaseUnknown* input) override { return AddInput(input, 1); }
  // Keeps the element with its values and place in the list and changes just its input. A new
  // input already in use for this type is refused, so replacing an input by itself fails too.
  HRESULT ReplaceInput(DRXBaseUnknown* oldInput, DRXBaseUnknown* newInput, int type) override {
    DRXSpecObject* in = Spec(newInput);
    if (!Self() || !ValidType(type) || !in || in->GetModel() != Self()->GetModel() || ElementOf(in, type))
      return E_FAIL;
    DRXSpecObject* e = ElementOf(Spec(oldInput), type);
    DRXIGSMMultiSelAccess_var access(static_cast<DRXBaseUnknown*>(e));
    if (!access) return E_FAIL;
    return access->SetElem(newInput, type);
  }
  HRESULT RemoveInput(DRXBaseUnknown* input, int type) override {
    if (!Self() || !ValidType(type)) return E_FAIL;
    DRXSpecObject* e = ElementOf(Spec(input), type);
    if (!e || DRXOMShouldFail(DRXOMFailPoint::GSMRemoveInput)) return E_FAIL;
    // The element is taken off the list before it is removed, so the list does not name a removed
    // feature. The find succeeds because ElementOf took e from the same list. An input of the
    // other type held by this element goes with it.
    std::vector<DRXSpecObject*> elements = Elements();
    elements.erase(std::find(elements.begin(), elements.end(), e));
    StoreElements(elements);
    return e->Remove();
  }
  HRESULT RemoveAllInputs(int type) override {
    if (!Self() || !ValidType(type)) return E_FAIL;
    if (DRXOMShouldFail(DRXOMFailPoint::GSMRemoveInput)) return E_FAIL;
    std::vector<DRXSpecObject*> kept;
    std::vector<DRXSpecObject*> gone;
    // Splits the elements by whether they hold an input of this type; those without one are kept
    // in order. With nothing to remove the call still succeeds.
    for (DRXSpecObject* e : Elements()) (InputOf(e, type) ? gone : kept).push_back(e);
    StoreElements(kept);
    for (DRXSpecObject* e : gone) e->Remove();
    return S_OK;
  }
  // Goes on after a failure so that the later elements are still updated, and reports the failure
  // at the end.
  HRESULT Update() override {
    if (!Self()) return E_FAIL;
    HRESULT status = S_OK;
    for (DRXSpecObject* e : Elements())
      if (FAILED(e->Update())) status = E_FAIL;
    return status;
  }
  HRESULT CompleteElements() override {
    if (!Self()) return E_FAIL;
    // Creates nothing here; it marks the feature as changed.
    Self()->MarkChanged();
    return S_OK;
  }
  DRXBaseUnknown* GetTemplate() override { return Template(); }

  // The manager's work (DRXGSMMultiSel.h).
  HRESULT Retemplate(DRXSpecObject* tmpl) {
    if (!tmpl || tmpl->GetModel() != Self()->GetModel()) return E_FAIL;
    // Set first, because NewElement copies from the stored template. A failure further down
    // therefore leaves the new template in place.
    SetTemplate(tmpl);
    std::vector<DRXSpecObject*> elements = Elements();
    for (DRXSpecObject*& e : elements) {
      // An element of the same type is kept and gets the new values; its input survives because
      // CopyValues skips links. Another type needs a new feature, to which only the type 1 input
      // is carried over.
      if (std::string(e->GetInstanceLateType()) == tmpl->GetInstanceLateType()) {
        CopyValues(tmpl, e);
        continue;
      }
      DRXSpecObject* input = InputOf(e, 1);
      DRXSpecObject* made = NewElement();
      if (!made) return E_FAIL;
      DRXIGSMMultiSelAccess_var access(static_cast<DRXBaseUnknown*>(made));
      if (input && (!access || FAILED(access->SetElem(input, 1)))) {
        made->Remove();
        return E_FAIL;
      }
      // e refers to the slot in the vector, so the assignment puts the new element in the old
      // one's place. Storing on each round keeps the list valid: if the third of four elements
      // fails, the first two are already handled and the others are still listed.
      DRXSpecObject* old = e;
      e = made;
      StoreElements(elements);
      old->Remove();
    }
    return S_OK;
  }
  // Replaces the elements by fresh copies of the template, and does so completely or not at all:
  // the copies are made first, and on a failure those made so far are removed and the old list
  // stays. Elements without a type 1 input are not carried over, so inputs a, none, b turn three
  // elements into two.
  HRESULT Rebuild() {
    std::vector<DRXSpecObject*> elements = Elements();
    std::vector<DRXSpecObject*> made;
    for (DRXSpecObject* e : elements) {
      DRXSpecObject* input = InputOf(e, 1);
      if (!input) continue;
      DRXSpecObject* copy = NewElement();
      DRXIGSMMultiSelAccess_var access(static_cast<DRXBaseUnknown*>(copy));
      if (!copy || !access || FAILED(access->SetElem(input, 1))) {
        if (copy) copy->Remove();
        for (DRXSpecObject* m : made) m->Remove();
        return E_FAIL;
      }
      made.push_back(copy);
    }
    StoreElements(made);
    for (DRXSpecObject* e : elements) e->Remove();
    return S_OK;
  }
};

// The build of a multi-selection: its elements were brought up to date
// before it (they are its dependencies); it tells whether all of them built.
class GSMBuild : public DRXExtension<DRXIBuild> {
 public:
  using DRXExtension<DRXIBuild>::DRXExtension;
  HRESULT Build() override {
    GSMMultiSel* ms = MultiSelOf(GetExtendedObject());
    DRXSpecObject* self = ms ? ms->Self() : nullptr;
    if (!self) return E_FAIL;
    DRXSpecObject* failed = nullptr;
    for (DRXSpecObject* e : ms->Elements())
      if (e->GetResultStatus() == 0) {
        failed = e;
        break;
      }
    DRXError* error = failed ? failed->GetUpdateError() : nullptr;
    // The error still belongs to the element, so a further reference is taken before it is stored
    // on the multi-selection as well. On success null is stored.
    if (error) error->AddRef();
    self->SetUpdateError(error);
    self->SetResultStatus(failed ? 0 : 1);
    return failed ? E_FAIL : S_OK;
  }
  // Appends without clearing. This is how the elements become dependencies that are brought up to
  // date before Build reads their status.
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override {
    GSMMultiSel* ms = MultiSelOf(feature);
    if (!ms) return E_FAIL;
    for (DRXSpecObject* e : ms->Elements()) inputs.push_back(e);
    return S_OK;
  }

 private:
  // Private to this class because the namespace function of the same name is declared only further
  // down.
  static GSMMultiSel* MultiSelOf(DRXBaseUnknown* object) {
    DRXIGSMMultiSel_var ms(object);
    return dynamic_cast<GSMMultiSel*>(ms.get());
  }
};

class GSMFactory : public DRXExtension<DRXIGSMFactory> {
 public:
  using DRXExtension<DRXIGSMFactory>::DRXExtension;
  DRXPartModel* GetPartModel() override {
    DRXSpecObject* s = Spec(GetExtendedObject());
    return s ? s->GetModel() : nullptr;
  }
};

// Gets from the interface to the class, since Retemplate and Rebuild are no part of the
// interface's overrides. Another implementation of the interface gives null.
GSMMultiSel* MultiSelOf(DRXBaseUnknown* object) {
  DRXIGSMMultiSel_var ms(object);
  return dynamic_cast<GSMMultiSel*>(ms.get());
}

class GSMManager : public DRXIGSMMultiSelManager {
  DRX_DECLARE_CLASS(GSMManager)
 public:
  HRESULT Build(DRXIGSMFactory* factory, DRXBaseUnknown* multiSel, DRXBaseUnknown_var& built) override {
    built = nullptr;
    GSMMultiSel* ms = MultiSelOf(multiSel);
    // A template is required because Rebuild cannot make elements without one. Its presence also
    // implies that Self() is not null, which the model comparison next to it depends on.
    if (!factory || !ms || !ms->Template() || factory->GetPartModel() != ms->Self()->GetModel()) return E_FAIL;
    if (DRXOMShouldFail(DRXOMFailPoint::GSMBuild)) return E_FAIL;
    if (FAILED(ms->Rebuild())) return E_FAIL;
    // Hands back the multi-selection itself; the new features are its elements.
    built = static_cast<DRXBaseUnknown*>(ms->Self());
    return S_OK;
  }
  HRESULT Update(DRXBaseUnknown* multiSel, DRXBaseUnknown* element) override {
    GSMMultiSel* ms = MultiSelOf(multiSel);
    if (!ms) return E_FAIL;
    // The element given becomes the template; a null one, or one from another model, is refused
    // there.
    return ms->Retemplate(Spec(element));
  }
};

class Descendants : public DRXExtension<DRXIDescendants> {
 public:
  using DRXExtension<DRXIDescendants>::DRXExtension;
  int IsDescendant(DRXBaseUnknown* object) override {
    DRXSpecObject* o = Spec(object);
    if (!o) return -1;
    DRXSpecObject* self = Spec(GetExtendedObject());
    // The walk starts at the parent, so an object is not its own descendant. The answer is 1 or 0,
    // and -1 when the argument is not a spec object.
    for (DRXSpecObject* p = o->GetParent(); p; p = p->GetParent())
      if (p == self) return 1;
    return 0;
  }
  // Positions count from 1; 0 means that the argument is not a child.
  int GetPosition(DRXBaseUnknown* child) override {
    DRXSpecObject* self = Spec(GetExtendedObject());
    DRXSpecObject* c = Spec(child);
    if (!self || !c) return 0;
    const auto& children = self->GetChildren();
    const auto it = std::find(children.begin(), children.end(), c);
    return it == children.end() ? 0 : static_cast<int>(it - children.begin()) + 1;
  }
  HRESULT SetPosition(DRXBaseUnknown* child, int position) override {
    DRXSpecObject* self = Spec(GetExtendedObject());
    DRXSpecObject* c = Spec(child);
    if (!self || !c || position < 1) return E_FAIL;
    std::vector<DRXSpecObject*> others;
    for (DRXSpecObject* o : self->GetChildren())
      if (o != c) others.push_back(o);
    // The position counts among the children without c. With A, B, C, moving A to 2 leaves B, C
    // and places A before C, giving B, A, C. A position beyond the others passes null for the
    // sibling. A child of another parent is brought under this one.
    DRXSpecObject* before = position <= static_cast<int>(others.size()) ? others[position - 1] : nullptr;
    return c->SetParent(self, before);
  }
};

class RedrawEvent : public DRXExtension<DRXIRedrawEvent> {
 public:
  using DRXExtension<DRXIRedrawEvent>::DRXExtension;
  HRESULT Redraw() override {
    DRXSpecObject* s = Spec(GetExtendedObject());
    if (!s) return E_FAIL;
    // Draws nothing; it counts the request for DRXRedrawCount.
    ++RedrawCounts()[s];
    return S_OK;
  }
};

class MfBRep : public DRXExtension<DRXIMfBRep> {
 public:
  using DRXExtension<DRXIMfBRep>::DRXExtension;
  DRXBaseUnknown* GetOwnerObject() override {
    DRXSpecObject* s = Spec(GetExtendedObject());
    DRXSpecObject* owner = s ? s->GetOwner() : nullptr;
    // The caller receives a reference of its own and has to release it, unlike with GetTemplate,
    // which adds none.
    if (owner) owner->AddRef();
    return owner;
  }
  bool IsSameAs(DRXBaseUnknown* other) override {
    DRXSpecObject* s = Spec(GetExtendedObject());
    return s && s->IsSameCell(Spec(other));
  }
};

class FeaturizeView : public DRXExtension<DRXIFeaturize> {
 public:
  using DRXExtension<DRXIFeaturize>::DRXExtension;
  HRESULT Featurize(int mode, DRXBaseUnknown_var& duplicate) override {
    duplicate = nullptr;
    DRXSpecObject* s = Spec(GetExtendedObject());
    if (mode != MfDuplicateFeature || !s || !s->GetModel() || !s->GetOwner()) return E_FAIL;
    // The duplicate is a second reference to the same cell of the same owner, not a copy of
    // geometry. It is then moved under the original's parent if there is one.
    DRXSpecObject* made = s->GetModel()->CreateBRepReference(s->GetOwner(), s->GetCellKind(), s->GetCellIndex());
    if (!made) return E_FAIL;
    if (s->GetParent()) made->SetParent(s->GetParent());
    duplicate = static_cast<DRXBaseUnknown*>(made);
    return S_OK;
  }
};

DRXBaseUnknown* CreateMultiSel(DRXBaseUnknown* extended) {
  return Spec(extended) ? new GSMMultiSel(extended) : nullptr;
}
DRXBaseUnknown* CreateBuild(DRXBaseUnknown* extended) {
  return Spec(extended) ? new GSMBuild(extended) : nullptr;
}
DRXBaseUnknown* CreateFactory(DRXBaseUnknown* extended) {
  return Spec(extended) ? new GSMFactory(extended) : nullptr;
}
DRXBaseUnknown* CreateDescendants(DRXBaseUnknown* extended) {
  return Spec(extended) ? new Descendants(extended) : nullptr;
}
DRXBaseUnknown* CreateRedraw(DRXBaseUnknown* extended) {
  return Spec(extended) ? new RedrawEvent(extended) : nullptr;
}
DRXBaseUnknown* CreateBRep(DRXBaseUnknown* extended) {
  DRXSpecObject* s = Spec(extended);
  // Registration covers spec objects in general, so the kind is tested here; other kinds get null
  // and do not offer the interface.
  return s && s->GetKind() == DRXSpecObject::Kind::BRepRef ? new MfBRep(extended) : nullptr;
}
DRXBaseUnknown* CreateFeaturize(DRXBaseUnknown* extended) {
  DRXSpecObject* s = Spec(extended);
  return s && s->GetKind() == DRXSpecObject::Kind::BRepRef ? new FeaturizeView(extended) : nullptr;
}

bool RegisterAll() {
  // The first group applies to the multi-selection type alone, the second to spec objects at
  // large. The function returns a value just so that a constant can be initialised with it.
  DRXRegisterLateType(kMultiSelType);
  DRXDictionary::Register(kMultiSelType, IID_DRXIGSMMultiSel, CreateMultiSel);
  DRXDictionary::Register(kMultiSelType, IID_DRXIGSMFactory, CreateFactory);
  DRXDictionary::Register(kMultiSelType, IID_DRXIBuild, CreateBuild);
  DRXDictionary::Register("DRXSpecObject", IID_DRXIDescendants, CreateDescendants);
  DRXDictionary::Register("DRXSpecObject", IID_DRXIRedrawEvent, CreateRedraw);
  DRXDictionary::Register("DRXSpecObject", IID_DRXIMfBRep, CreateBRep);
  DRXDictionary::Register("DRXSpecObject", IID_DRXIFeaturize, CreateFeaturize);
  return true;
}
// Runs during static initialisation, before main in an ordinary program. The order across source
// files is not fixed, so the dictionary must be able to take entries that early.
const bool g_registered = RegisterAll();
}  // namespace

DRX_IMPLEMENT_CLASS(GSMManager, DRXIGSMMultiSelManager)

HRESULT DRXGSMCreateMultiSelManager(DRXIGSMMultiSelManager*& manager) {
  // Cleared first, so the caller has null and not an old pointer when creation fails.
  manager = nullptr;
  if (DRXOMShouldFail(DRXOMFailPoint::GSMCreateManager)) return E_FAIL;
  manager = new GSMManager();
  return S_OK;
}

bool DRXGSMIsTemplate(const DRXSpecObject* object) {
  const DRXSpecObject* parent = object ? object->GetParent() : nullptr;
  if (!parent || object->GetKind() != DRXSpecObject::Kind::Feature ||
      std::string(parent->GetInstanceLateType()) != kMultiSelType)
    return false;
  const DRXAttrValue* elements = parent->FindAttribute(IID_DRXIGSMMultiSel, DRXAttrType::SpecObjList, kElements);
  // Decided by position, not by the stored template id: a child feature of a multi-selection that
  // is not in its element list. Before the first input there is no list, and the answer is yes.
  return !elements ||
         std::find(elements->objects.begin(), elements->objects.end(), object->GetId()) == elements->objects.end();
}

DRXSpecObject* DRXGSMCreateMultiSel(DRXPartModel* model, DRXSpecObject* templateFeature, DRXSpecObject* parent) {
  if (!model || !templateFeature || templateFeature->GetModel() != model) return nullptr;
  DRXSpecObject* ms = model->CreateFeature(kMultiSelType, parent);
  if (!ms) return nullptr;
  // Moving the feature under the selection makes DRXGSMIsTemplate accept it; storing its id below
  // is what NewElement needs to copy from it.
  templateFeature->SetParent(ms);
  if (GSMMultiSel* impl = MultiSelOf(ms)) impl->SetTemplate(templateFeature);
  return ms;
}

int DRXRedrawCount(const DRXSpecObject* object) {
  if (!object) return 0;
  // Uses find so that asking about an object that was not redrawn adds no entry.
  auto it = RedrawCounts().find(object);
  return it == RedrawCounts().end() ? 0 : it->second;
}
