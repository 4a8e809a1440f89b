// Elements of multi-selections, feature selection sets, the multi-selection
// creation of the feature factory and the conversion adapter.
#include "BLXGSMMultiSelAccessBase.h"

#include <map>
#include <string>

#include "BLXApproximationAttributeDefinition.h"
#include "BLXFeatureBuildBase.h"
#include "BLXGeoUtils.h"

// ---- elements

HRESULT BLXGSMMultiSelAccessBase::GetMultiSelElementAttributeId(int, int&, const GUID*&) {
  // By default a type has no multi-selection attribute: GetElem and SetElem then fail,
  // IsAMultiSelAttribute answers false and GetMultiSelAttributes returns empty arrays. Overriding
  // this one hook enables all four.
  return E_FAIL;
}

HRESULT BLXGSMMultiSelAccessBase::UsesOneMultiSelElementTypeOnly(bool& flag) {
  flag = false;
  return S_OK;
}

HRESULT BLXGSMMultiSelAccessBase::GetElem(DRXBaseUnknown_var& input, int type) {
  int index = -1;
  const GUID* component = nullptr;
  // The hook turns the element type into an attribute index and its component, so callers need to
  // know only the type number.
  if (FAILED(GetMultiSelElementAttributeId(type, index, component))) return E_FAIL;
  return GetSpecObjAttrib(index, input, component, BLX_Objects, nullptr);
}

HRESULT BLXGSMMultiSelAccessBase::SetElem(DRXBaseUnknown* input, int type) {
  int index = -1;
  const GUID* component = nullptr;
  if (FAILED(GetMultiSelElementAttributeId(type, index, component))) return E_FAIL;
  return SetSpecObjAttrib(index, input, component);
}

bool BLXGSMMultiSelAccessBase::IsASharedComponent(const GUID* component) {
  if (!component) return false;
  BLXFeatureAttributeDefinitionComponent* c = FindComponent(component);
  // A component counts as shared when its definition type is nonzero. A null or unknown component
  // is answered as not shared.
  return c && c->GetType() != 0;
}

bool BLXGSMMultiSelAccessBase::IsAMultiSelAttribute(int index, const GUID* component, int& type) {
  if (!component) return false;
  // Reverse lookup: the element types 1 and 2 are tried in turn, and both index and component must
  // match, since the same index can occur in several components. When nothing matches, type is
  // left unchanged.
  for (int t = 1; t <= 2; ++t) {
    int i = -1;
    const GUID* c = nullptr;
    if (SUCCEEDED(GetMultiSelElementAttributeId(t, i, c)) && c && i == index && *c == *component) {
      type = t;
      return true;
    }
  }
  return false;
}

HRESULT BLXGSMMultiSelAccessBase::GetMultiSelAttributes(std::vector<int>& indices, std::vector<const GUID*>& components,
                                                        std::vector<int>& types) {
  // The three arrays run in parallel: entry k of each describes the same attribute. If only type 2
  // is supported, each array has one entry and types holds 2.
  indices.clear();
  components.clear();
  types.clear();
  for (int t = 1; t <= 2; ++t) {
    int i = -1;
    const GUID* c = nullptr;
    if (SUCCEEDED(GetMultiSelElementAttributeId(t, i, c)) && c) {
      indices.push_back(i);
      components.push_back(c);
      types.push_back(t);
    }
  }
  return S_OK;
}

// ---- selection sets

HRESULT BLXFeatureSelection::Find(int set, const GUID* component, SetInfo& info, const GUID*& id) {
  // Resolves a set number to the attribute that carries it. The other selection methods go through
  // this lookup, directly or through one another, so the numbering rules live here.
  BLXIAttributeAccess_var access(GetExtendedObject());
  if (!access || set < 0) return E_FAIL;
  // A null component stands for the feature's major component. The resolved identifier is handed
  // back in id so that callers can use it for the attribute access that follows.
  id = component;
  if (!id && FAILED(access->GetMajorComponentId(id))) return E_FAIL;
  int count = 0;
  BLXFeatureAttributeDefinitionComponent** components = nullptr;
  if (FAILED(access->GetComponents(count, components))) return E_FAIL;
  HRESULT hr = E_FAIL;
  // The search stops at the first match. Single attributes are scanned before lists, so if both
  // carry the same set number, the single one wins.
  for (int c = 0; c < count && FAILED(hr); ++c) {
    if (!id || !components[c]->GetComponentId() || *components[c]->GetComponentId() != *id) continue;
    BLXFeatureAttributeDefinition* def = components[c]->GetDefinition();
    const short major = def->MajorHeadVersion(), minor = def->MinorHeadVersion();
    for (int i = 0; i < def->n_attributes(BLXAttrDefType::SpecObj, major, minor) && FAILED(hr); ++i)
      if (auto* r = dynamic_cast<const BLXSpecObjectAttributeDefData*>(
              def->attribute_data_def(BLXAttrDefType::SpecObj, i, major, minor));
          r && r->GetSelectionSet() == set) {
        // Only single attributes record their sub-feature definition. It tells GetSelectionSet and
        // SetSelectionSet that the chosen objects sit inside a sub-feature instead of in the
        // attribute itself.
        info = SetInfo{i, false, &r->GetSelectionTypes(), nullptr, r->GetSubFeatureDefinition()};
        hr = S_OK;
      }
    for (int i = 0; i < def->n_attributes(BLXAttrDefType::SpecObjList, major, minor) && FAILED(hr); ++i)
      if (auto* r = dynamic_cast<const BLXSpecObjectListAttributeDefData*>(
              def->attribute_data_def(BLXAttrDefType::SpecObjList, i, major, minor));
          r && r->GetSelectionSet() == set) {
        info = SetInfo{i, true, &r->GetSelectionTypes(), nullptr};
        hr = S_OK;
      }
  }
  // The records are static; the definitions go with the components.
  BLXDeleteComponents(count, components);
  return hr;
}

int BLXFeatureSelection::GetNSelectionSets(const GUID* component) {
  // Counts upwards until the first number that is not found, so sets must be numbered from 0
  // without gaps: sets 0, 1 and 3 give a count of 2.
  int n = 0;
  SetInfo info;
  const GUID* id = nullptr;
  while (SUCCEEDED(Find(n, component, info, id))) ++n;
  return n;
}

HRESULT BLXFeatureSelection::GetSelectionTypes(int set, std::vector<int>& types, const GUID* component, bool* multiple,
                                               bool*) {
  SetInfo info;
  const GUID* id = nullptr;
  if (FAILED(Find(set, component, info, id))) return E_FAIL;
  // Copies the types into the caller's vector. The last, unnamed output parameter is never
  // written.
  types = *info.types;
  if (multiple) *multiple = info.list;
  return S_OK;
}

HRESULT BLXFeatureSelection::GetSelectionSet(int set, BLXListOfSpecObj& objects, const GUID* component) {
  SetInfo info;
  const GUID* id = nullptr;
  BLXIAttributeAccess_var access(GetExtendedObject());
  if (!access || FAILED(Find(set, component, info, id))) return E_FAIL;
  objects.clear();
  // Three storage forms follow: a list attribute, a single attribute holding a sub-feature whose
  // elements are the selection, and a single attribute holding the object directly.
  if (info.list) return access->GetListOfSpecObjAttrib(info.attribute, objects, id, BLXIAttributeAccess::BLX_Elements);
  DRXBaseUnknown_var object;
  if (info.subFeature)
    return access->GetSpecObjAttrib(info.attribute, object, id, BLXIAttributeAccess::BLX_Elements, &objects);
  const HRESULT hr = access->GetSpecObjAttrib(info.attribute, object, id, BLXIAttributeAccess::BLX_Objects, nullptr);
  // An unset attribute that reads successfully gives success with an empty list, so callers must
  // look at the size and not only at the result.
  if (SUCCEEDED(hr) && object) objects.push_back(object);
  return hr;
}

HRESULT BLXFeatureSelection::SetSelectionSet(int set, const BLXListOfSpecObj& objects, const GUID* component) {
  SetInfo info;
  const GUID* id = nullptr;
  BLXIAttributeAccess_var access(GetExtendedObject());
  if (!access || FAILED(Find(set, component, info, id))) return E_FAIL;
  if (info.list) return access->SetListOfSpecObjAttrib(info.attribute, objects, id);
  if (info.subFeature) return WriteSubFeatureInputs(access, info, id, objects);
  // A plain single attribute takes one object at most; a larger selection is refused before
  // anything changes. An empty selection writes null, which clears the attribute.
  if (objects.size() > 1) return E_FAIL;
  return access->SetSpecObjAttrib(info.attribute, objects.empty() ? nullptr : objects.front().get(), id);
}

HRESULT BLXFeatureSelection::WriteSubFeatureInputs(BLXIAttributeAccess* access, const SetInfo& info, const GUID* id,
                                                   const BLXListOfSpecObj& objects) {
  // The sub-feature currently held is read first, because the steps below either refill it, drop
  // it or replace it.
  DRXBaseUnknown_var held;
  if (FAILED(access->GetSpecObjAttrib(info.attribute, held, id, BLXIAttributeAccess::BLX_Objects, nullptr)))
    return E_FAIL;
  // An empty selection unlinks the sub-feature first and removes it only if that succeeded, so the
  // attribute is not left pointing at a removed object.
  if (objects.empty()) {
    const HRESULT hr = access->SetSpecObjAttrib(info.attribute, nullptr, id);
    if (SUCCEEDED(hr))
      if (DRXSpecObject* gone = BLXGetSpecObject(held)) gone->Remove();
    return hr;
  }
  BLXIAttributeAccess_var sub(held.get());
  // True when nothing is held, or when what is held offers no attribute access. The flag also
  // decides who cleans up: only a sub-feature made in this call is removed on failure.
  const bool created = !sub;
  if (created) {
    DRXBaseUnknown_var made;
    if (FAILED(info.subFeature->CreateSubFeature(GetExtendedObject(), made)) || !made) return E_FAIL;
    sub = BLXIAttributeAccess_var(made.get());
    held = made;
  }
  // The selection goes into list attribute 0 of the sub-feature, so a sub-feature type used for a
  // selection set must keep its inputs there.
  HRESULT hr = sub ? sub->SetListOfSpecObjAttrib(0, objects, nullptr) : E_FAIL;
  // A new sub-feature is linked only after its inputs were accepted, so refused inputs leave the
  // attribute with its previous value. One that was already linked needs no second write.
  if (SUCCEEDED(hr) && created) hr = access->SetSpecObjAttrib(info.attribute, held.get(), id);
  if (FAILED(hr) && created)
    if (DRXSpecObject* made = BLXGetSpecObject(held)) made->Remove();
  return hr;
}

HRESULT BLXFeatureSelection::GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& allowed,
                                                            BLXListOfSpecObj& refused, const GUID* component) {
  SetInfo info;
  const GUID* id = nullptr;
  if (FAILED(Find(set, component, info, id))) return E_FAIL;
  // An existing set has no object restrictions: both lists come back empty with success. An
  // unknown set fails and leaves the lists untouched.
  allowed.clear();
  refused.clear();
  return S_OK;
}

bool BLXFeatureSelection::BRepSelectionAllowed(int set, const GUID* component) {
  SetInfo info;
  const GUID* id = nullptr;
  // The answer is the same for every set that exists; only an unknown set number gives false.
  return SUCCEEDED(Find(set, component, info, id));
}

bool BLXFeatureSelection::MultipleObjectsAllowed(int set, const GUID* component) {
  SetInfo info;
  const GUID* id = nullptr;
  return SUCCEEDED(Find(set, component, info, id)) && info.list;
}

HRESULT BLXFeatureSelection::GetSelectionSetAttribute(int set, int& attribute, bool& list, const GUID* component) {
  SetInfo info;
  const GUID* id = nullptr;
  if (FAILED(Find(set, component, info, id))) return E_FAIL;
  attribute = info.attribute;
  list = info.list;
  return S_OK;
}

HRESULT BLXFeatureSelection::GetAttributeSelectionSet(int attribute, bool list, const GUID* component, int& set) {
  SetInfo info;
  const GUID* id = nullptr;
  // Walks the sets in order until the numbers run out. The list flag must match too, since single
  // attributes and lists are numbered separately and both can have an index 0.
  for (int s = 0; SUCCEEDED(Find(s, component, info, id)); ++s)
    if (info.attribute == attribute && info.list == list) {
      set = s;
      return S_OK;
    }
  return E_FAIL;
}

HRESULT BLXFeatureSelection::GetSelectionSetState(int set, const GUID* component, int& state, bool& flag) {
  BLXListOfSpecObj objects;
  const HRESULT hr = GetSelectionSet(set, objects, component);
  if (FAILED(hr)) return hr;
  // The state is 0 for an empty set and 1 for a set with at least one object.
  state = objects.empty() ? 0 : 1;
  flag = false;
  return S_OK;
}

HRESULT BLXCheckSelectionForSelectionSet(BLXISelection* selection, const BLXListOfSpecObj& objects, int set,
                                         const GUID* component, int flag1, int flag2, int flag3) {
  std::vector<int> types;
  // Fetches the set's allowed types, then leaves the check to the overload that takes the types
  // directly. A null selection or an unknown set fails before any object is looked at.
  if (!selection || FAILED(selection->GetSelectionTypes(set, types, component, nullptr, nullptr))) return E_FAIL;
  return BLXCheckSelectionForSelectionSet(types, objects, flag1 != 0, flag2 != 0, flag3 != 0);
}

// ---- feature factory: multi-selections

namespace {
std::map<std::string, BLXGSMMultiSelTest>& MultiSelTests() {
  // Created on first use and never destroyed, so registrations made during static initialisation
  // find a live map whatever the order of the translation units, and lookups during shutdown still
  // work.
  static auto* tests = new std::map<std::string, BLXGSMMultiSelTest>;
  return *tests;
}
}  // namespace

bool BLXRegisterGSMMultiSelTest(const char* lateType, BLXGSMMultiSelTest test) {
  if (!lateType || !*lateType || !test) return false;
  // The first registration of a late type wins; a repeat returns false and keeps the earlier test.
  return MultiSelTests().emplace(lateType, test).second;
}

BLXGSMMultiSelTest BLXFindGSMMultiSelTest(const char* lateType) {
  if (!lateType) return nullptr;
  auto it = MultiSelTests().find(lateType);
  return it == MultiSelTests().end() ? nullptr : it->second;
}

// Wraps a feature in a multi-selection in three stages: collect one template per variant, create
// the multi-selection beside the feature, then configure it with the templates. It returns null if
// any stage fails.
DRXSpecObject* BLXMakeGSMMultiSel(DRXSpecObject* feature) {
  DRXPartModel* model = feature ? feature->GetModel() : nullptr;
  BLXIGSMMultiSelVariant_var variants(static_cast<DRXBaseUnknown*>(feature));
  BLXIAttributeAccess_var access(static_cast<DRXBaseUnknown*>(feature));
  const GUID* own = nullptr;
  int count = 0;
  if (!model || !access || FAILED(access->GetMajorComponentId(own)) || !own) return nullptr;
  // A feature without variants is no error: count becomes 0 and the feature itself becomes the
  // only template further down.
  if (!variants || FAILED(variants->GetNumberOfVariants(count)) || count < 1) count = 0;
  // The templates, one per variant; the feature is the template of its own.
  BLXListOfSpecObj templates;
  // Holds only the templates created here, so that undoing a failure does not remove the caller's
  // own feature.
  std::vector<DRXSpecObject*> made;
  // The active template is counted from 1. Without variants it is 1 at once; with variants, 0
  // means that the feature's own component has not been met yet.
  int active = count ? 0 : 1;
  bool ok = true;
  for (int v = 1; v <= count && ok; ++v) {
    const GUID* component = nullptr;
    if (FAILED(variants->GetVariantComponent(v, component)) || !component) {
      ok = false;
      break;
    }
    // The feature stands in for its own variant so that its values are kept. With three variants
    // and the feature matching the second, templates holds new, feature, new, and active is 2.
    if (*component == *own) {
      templates.emplace_back(static_cast<DRXBaseUnknown*>(feature));
      active = v;
      continue;
    }
    const char* lateType = BLXFindFeatureType(*component);
    DRXSpecObject* t = lateType ? model->CreateFeature(lateType, feature->GetParent()) : nullptr;
    BLXIAttributeAccess_var tAccess(static_cast<DRXBaseUnknown*>(t));
    if (!t || !tAccess || FAILED(tAccess->SetDefaults())) {
      // This template has not been added to made yet, so the cleanup below would miss it and it
      // must be removed here.
      if (t) t->Remove();
      ok = false;
      break;
    }
    made.push_back(t);
    templates.emplace_back(static_cast<DRXBaseUnknown*>(t));
  }
  // If no variant matched the feature's own component, active is still 0 and no multi-selection is
  // created, since there would be no template to start from.
  DRXSpecObject* ms = ok && active ? DRXGSMCreateMultiSel(model, feature, feature->GetParent()) : nullptr;
  if (!ms) {
    for (DRXSpecObject* t : made) t->Remove();
    return nullptr;
  }
  // The templates were created under the feature's parent because the multi-selection did not
  // exist yet; now they move beneath it.
  for (DRXSpecObject* t : made) t->SetParent(ms);
  if (count == 0) templates.emplace_back(static_cast<DRXBaseUnknown*>(feature));
  BLXIMatrixConfiguration_var configuration(static_cast<DRXBaseUnknown*>(ms));
  DRXIGSMMultiSelManager* manager = nullptr;
  // A multi-selection without the configuration interface is returned as it is. Where the
  // interface exists, failing to get a manager or to set the configuration fails the whole call.
  if (configuration && SUCCEEDED(DRXGSMCreateMultiSelManager(manager))) {
    if (FAILED(configuration->SetConfiguration(templates, manager, active))) ok = false;
  } else if (configuration) {
    ok = false;
  }
  // The manager is released on success and failure alike, before the result is decided, so the
  // early return below does not leak it.
  if (manager) manager->Release();
  if (!ok) {
    ms->Remove();
    return nullptr;
  }
  return ms;
}

// ---- conversion of old features

namespace {
// A feature factory bound to a container when the conversion uses it.
class FeatureFactoryServant : public BLXIFeatureFactory {
  DRX_DECLARE_CLASS(FeatureFactoryServant)
 public:
  HRESULT CreateFeature(const GUID& majorComponent, DRXBaseUnknown_var& feature) override {
    // Forwards to the factory of the bound container. Until container_ is set, or if the container
    // offers no such factory, creation fails.
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(container_.get()));
    if (!factory) return E_FAIL;
    return factory->CreateFeature(majorComponent, feature);
  }
  // Must be filled in before CreateFeature is called; InstantiateAndConvertToNewFeature does this
  // right after obtaining the servant.
  DRXSpecObject_var container_;
};
}  // namespace
DRX_IMPLEMENT_CLASS(FeatureFactoryServant, BLXIFeatureFactory)

HRESULT BLXCreateCLAShpFactoryServant(const IID& iid, DRXBaseUnknown_var& servant) {
  servant = nullptr;
  // The servant is cleared first, so a request for any other interface fails with a null result
  // instead of a stale object.
  if (iid != IID_BLXIFeatureFactory) return E_FAIL;
  servant = DRXAdopt(static_cast<DRXBaseUnknown*>(new FeatureFactoryServant()));
  return S_OK;
}

// Creates the replacement through a factory bound to the old feature's container, then lets
// TransferToNewFeature move the data. The old feature must have a spec object and belong to a
// model.
HRESULT BLXConvertToNewFeatureAdapter::InstantiateAndConvertToNewFeature(const GUID& key,
                                                                         DRXBaseUnknown_var& newFeature,
                                                                         BLXListOfSpecObj& replaced,
                                                                         BLXListOfSpecObj& replacing) {
  DRXBaseUnknown* old = GetExtendedObject();
  DRXSpecObject* oldSpec = BLXGetSpecObject(old);
  if (!oldSpec || !oldSpec->GetModel()) return E_FAIL;
  DRXBaseUnknown_var servant;
  HRESULT hr = CreateFeatureFactoryServant(servant);
  // The container can be set only on this class, so an override of CreateFeatureFactoryServant
  // must supply an object from BLXCreateCLAShpFactoryServant; any other servant is refused.
  auto* bound = dynamic_cast<FeatureFactoryServant*>(servant.get());
  if (FAILED(hr) || !bound) return E_FAIL;
  bound->container_ = oldSpec->GetContainer();
  // The new feature goes where the old one is.
  DRXPartModel* model = oldSpec->GetModel();
  DRXSpecObject* insertion = model->GetInsertionObject();
  // A feature without a parent leaves the current insertion object in force.
  if (oldSpec->GetParent()) model->SetInsertionObject(oldSpec->GetParent());
  DRXBaseUnknown_var made;
  hr = bound->CreateFeature(key, made);
  // The user's insertion object goes back before the result is tested, so a failed creation does
  // not leave the model inserting elsewhere.
  model->SetInsertionObject(insertion);
  if (FAILED(hr) || !made) return E_FAIL;
  // A failed transfer leaves the new feature as far as it got (it may hold
  // surfaces moved under its elements already), handed out for the caller.
  hr = TransferToNewFeature(old, made, replaced, replacing);
  newFeature = made;
  return hr;
}

HRESULT BLXConvertToNewFeatureAdapter::PropagateSharedComponentsToGSMMultiSelMatrixFeature(DRXBaseUnknown* oldFeature,
                                                                                           DRXBaseUnknown* newFeature) {
  // Copies the shared components of the old feature to the templates and elements of the new
  // multi-selection. All four interfaces are required, and nothing is changed if one is missing.
  BLXIAttributeAccess_var oldAccess(oldFeature);
  BLXIFeatureDataPropagation_var propagation(oldFeature);
  BLXIMatrixConfiguration_var configuration(newFeature);
  DRXIGSMMultiSel_var multiSel(newFeature);
  if (!oldAccess || !propagation || !configuration || !multiSel) return E_FAIL;
  BLXListOfSpecObj targets;
  // Configuration elements are numbered from 1, and the first number that fails ends the loop.
  // With two of them, n = 3 stops it and targets holds two entries.
  for (int n = 1;; ++n) {
    DRXBaseUnknown_var element;
    if (FAILED(configuration->GetElement(element, n))) break;
    targets.push_back(element);
  }
  std::vector<DRXBaseUnknown_var> elements;
  if (FAILED(multiSel->GetElements(elements))) return E_FAIL;
  targets.insert(targets.end(), elements.begin(), elements.end());
  if (targets.empty()) return E_FAIL;
  // Only the first target is asked which components are shared, and its answer is applied to all
  // targets, so they must agree on their shared components.
  BLXIGSMMultiSelAccessConfiguration_var first(targets.front().get());
  if (!first) return E_FAIL;
  std::vector<const GUID*> shared;
  for (int i = 0; i < oldAccess->GetNDefinitionComponents(); ++i) {
    const GUID* id = oldAccess->GetDefinitionComponentAccessKey(i);
    // The identifiers are pointers supplied by the old feature's access object, which oldAccess
    // keeps in use until the propagation below is done.
    if (id && first->IsASharedComponent(id)) shared.push_back(id);
  }
  for (const DRXBaseUnknown_var& target : targets) {
    // The first failure stops the loop and is returned. Targets handled before it keep the
    // attributes they received; nothing is rolled back.
    const HRESULT hr =
        propagation->PropagateFeatureAttributes(target, 1, shared.data(), static_cast<int>(shared.size()), nullptr);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// ---- approximation access

HRESULT BLXEGeomApproximationAccess::GetTolerance(double& tolerance) {
  BLXIAttributeAccess_var access(GetExtendedObject());
  if (!access) return E_FAIL;
  // The tolerance belongs to the approximation component, so its identifier is passed explicitly
  // instead of relying on the feature's major component.
  return access->GetDoubleAttrib(BLXApproximationAttributes::Tolerance, tolerance, &IID_BLXIApproximation);
}

DRXBaseUnknown* BLXCreateGeomApproximationAccess(DRXBaseUnknown* extended) {
  return new BLXEGeomApproximationAccess(extended);
}
