// The part model: spec objects, the feature container, datums, B-rep
// references, attribute storage and the update.
#include "DRXPartModel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <new>
#include <sstream>

#include "DRXDictionary.h"
#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXGSMMultiSel.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"

// Holds a part document's model as a tree of objects with integer ids, decides by stamps which
// features need building, and turns the model into text lines and back. The model keeps each
// object alive through a handle in its list, whose order is also the procedural and the written
// order. Changes and builds take stamps from the same counter, so a feature is stale when its own
// change or a dependency's stamp is later than its last build. Attribute links and B-rep owners
// are stored as ids and looked up at use, so a removed target reads as null. Reading creates the
// objects first, then connects and checks them, and runs the late types' validators last.
DRX_IMPLEMENT_CLASS(DRXSpecObject, DRXObject)
DRX_IMPLEMENT_INTERFACE(DRXIBuild, DRXBaseUnknown)

namespace {
constexpr const char* kContainerType = "DRXFeatureContainer";
constexpr const char* kDatumType = "DRXDatum";
constexpr const char* kBRepType = "DRXBRepReference";

// Built at the first call, so late types can be registered from static initialisers in whatever
// order these run. The three built-in types have no validator.
std::map<std::string, DRXSpecObjectValidator>& LateTypes() {
  static auto* types = new std::map<std::string, DRXSpecObjectValidator>{
      {kContainerType, nullptr}, {kDatumType, nullptr}, {kBRepType, nullptr}};
  return *types;
}

bool InPath(const std::vector<const DRXSpecObject*>& path, const DRXSpecObject* o) {
  return std::find(path.begin(), path.end(), o) != path.end();
}
}  // namespace

// How many numbers one value of the type takes, or 0 for a type that is not mathematical. A
// PointList of four points therefore holds 4 * 3 = 12 numbers, and the reader refuses a count that
// is no multiple of the width.
int DRXAttrMathWidth(DRXAttrType type) {
  switch (type) {
    case DRXAttrType::Point:
    case DRXAttrType::PointList:
    case DRXAttrType::Vector:
    case DRXAttrType::VectorList:
    case DRXAttrType::Direction:
    case DRXAttrType::DirectionList:
      return 3;
    case DRXAttrType::Plane:
    case DRXAttrType::PlaneList:
      return 9;
    default:
      return 0;
  }
}

bool DRXRegisterLateType(const char* lateType, DRXSpecObjectValidator validator) {
  if (!lateType || !*lateType) return false;
  // The first registration stays: a second one for the same late type, built-in types included,
  // changes nothing and answers false.
  return LateTypes().emplace(lateType, validator).second;
}

bool DRXIsLateTypeKnown(const char* lateType) {
  return lateType && LateTypes().count(lateType) > 0;
}

// Null means either an unknown late type or a known one without a validator; DRXIsLateTypeKnown
// tells them apart.
DRXSpecObjectValidator DRXGetLateTypeValidator(const char* lateType) {
  auto it = lateType ? LateTypes().find(lateType) : LateTypes().end();
  return it == LateTypes().end() ? nullptr : it->second;
}

// The order of the result is a contract: B-rep references store a position in this list, also in
// files, so another order would make them name other cells. cellKind 0 lists faces, 1 edges, 2
// vertices; another kind or null geometry gives an empty list.
void DRXListCells(const KorBrContainer* geometry, int cellKind, std::vector<const KorBrEntity*>& cells) {
  cells.clear();
  if (!geometry) return;
  std::vector<const KorBrFace*> faces;
  std::vector<const KorBrWire*> wires;
  for (KorCgEntity* e : *geometry) {
    if (auto* f = dynamic_cast<const KorBrFace*>(e)) faces.push_back(f);
    if (auto* w = dynamic_cast<const KorBrWire*>(e)) wires.push_back(w);
  }
  // A second pass, so that faces inside shells come after all the free faces, wherever the shells
  // stand in the container.
  for (KorCgEntity* e : *geometry)
    if (auto* s = dynamic_cast<const KorBrShell*>(e))
      for (std::size_t k = 0; k < s->n_faces(); ++k) faces.push_back(s->face(k));
  if (cellKind == 0) {
    cells.assign(faces.begin(), faces.end());
    return;
  }
  std::vector<const KorBrEdge*> edges;
  // An edge shared by two faces is listed once, at its first place. Two faces of four edges with
  // one in common give seven edges, not eight.
  auto addEdge = [&](const KorBrEdge* e) {
    if (e && std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
  };
  for (const KorBrFace* f : faces) {
    KorArray<KorBrEdge*> list;
    f->get_edges(list);
    for (std::size_t k = 0; k < list.size(); ++k) addEdge(list[k]);
  }
  for (const KorBrWire* w : wires)
    for (std::size_t k = 0; k < w->n_edges(); ++k) addEdge(w->edge(k));
  if (cellKind == 1) {
    cells.assign(edges.begin(), edges.end());
    return;
  }
  if (cellKind != 2) return;
  // Vertices follow the edge order, start before end, and each is listed once. Edges A-B and B-C
  // give A, B, C.
  for (const KorBrEdge* e : edges)
    for (const KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
      if (v && std::find(cells.begin(), cells.end(), v) == cells.end()) cells.push_back(v);
}

// ---- spec objects

bool DRXSpecObject::AttrKey::operator<(const AttrKey& o) const {
  // Any consistent order of the GUID's bytes will do for the map. It also fixes the order in which
  // attributes are written: by component, then type, then index.
  const int c = std::memcmp(&component, &o.component, sizeof(GUID));
  if (c != 0) return c < 0;
  if (type != o.type) return type < o.type;
  return index < o.index;
}

DRXSpecObject::DRXSpecObject(DRXPartModel* model, int id, Kind kind, const char* lateType)
    : DRXObject(lateType), model_(model), id_(id), kind_(kind) {}

// The object owns its result container and one reference to its update error.
DRXSpecObject::~DRXSpecObject() {
  delete result_;
  if (updateError_) updateError_->Release();
}

DRXSpecObject* DRXSpecObject::GetContainer() const {
  return model_ ? model_->GetContainer() : nullptr;
}

// Places this object under `parent`, in front of `before`, or at the end when that is null. All
// the checks come before the first change, so a refused call leaves the tree as it was.
HRESULT DRXSpecObject::SetParent(DRXSpecObject* parent, DRXSpecObject* before) {
  if (!model_ || !parent || parent->model_ != model_ || parent == this || before == this) return E_FAIL;
  if (before && before->parent_ != parent) return E_FAIL;
  // Walks from the new parent up to the root; meeting this object there means that it would become
  // its own ancestor.
  for (const DRXSpecObject* p = parent; p; p = p->parent_)
    if (p == this) return E_FAIL;  // no cycles
  if (parent_) {
    // Leaving the old parent comes before the search for `before`, so a move within one parent
    // works: with A, B, C, moving C in front of A gives A, B and then C, A, B.
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_->MarkChanged();
  }
  parent_ = parent;
  auto& children = parent->children_;
  children.insert(before ? std::find(children.begin(), children.end(), before) : children.end(), this);
  parent->MarkChanged();
  return S_OK;
}

// Cuts the object out of the tree and the model. The parent is stamped while the link still
// exists, because a feature depends on its child features. A null model_ marks the object as
// removed from then on, and later updates of it fail.
void DRXSpecObject::Detach() {
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_->MarkChanged();
  }
  parent_ = nullptr;
  model_ = nullptr;
}

HRESULT DRXSpecObject::Remove() {
  if (!model_ || kind_ == Kind::Container) return E_FAIL;
  // A child that is removed takes itself out of children_ through Detach, which shortens the list.
  // One that refuses is dropped from the list here, so the loop still ends.
  while (!children_.empty()) {
    DRXSpecObject* child = children_.back();
    if (FAILED(child->Remove())) children_.pop_back();
  }
  DRXPartModel* model = model_;
  // Forget drops the model's handle, which may be the last one; this handle keeps the object alive
  // until the method returns. The model is saved beforehand because Detach clears model_.
  DRXSpecObject_var hold(this);
  Detach();
  model->Forget(this);
  return S_OK;
}

// Unlinks the child without removing it: it stays in the model's list without a parent and can
// still be found by id.
HRESULT DRXSpecObject::RemoveChild(DRXSpecObject* child, int) {
  if (!child || child->parent_ != this) return E_FAIL;
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
  child->parent_ = nullptr;
  MarkChanged();
  return S_OK;
}

// The pointer leads into the attribute map. It stays valid while other attributes come and go,
// until this one is removed, and setting this one again changes the value behind it.
const DRXAttrValue* DRXSpecObject::FindAttribute(const GUID& component, DRXAttrType type, int index) const {
  auto it = attributes_.find(AttrKey{component, type, index});
  return it == attributes_.end() ? nullptr : &it->second;
}

// With markChanged false the value is stored without a new stamp, so the change alone does not
// make the feature or its dependents stale.
void DRXSpecObject::SetAttribute(const GUID& component, DRXAttrType type, int index, DRXAttrValue value,
                                 bool markChanged) {
  attributes_[AttrKey{component, type, index}] = std::move(value);
  if (markChanged) MarkChanged();
}

bool DRXSpecObject::RemoveAttribute(const GUID& component, DRXAttrType type, int index) {
  const bool removed = attributes_.erase(AttrKey{component, type, index}) > 0;
  if (removed) MarkChanged();
  return removed;
}

bool DRXSpecObject::HasComponentVersion(const GUID& component) const {
  for (const auto& [id, v] : versions_)
    if (id == component) return true;
  return false;
}

// An absent component gives a default version, which HasComponentVersion tells from a stored one.
DRXComponentVersion DRXSpecObject::GetComponentVersion(const GUID& component) const {
  for (const auto& [id, v] : versions_)
    if (id == component) return v;
  return DRXComponentVersion{};
}

void DRXSpecObject::SetComponentVersion(const GUID& component, DRXComponentVersion version) {
  for (auto& [id, v] : versions_)
    if (id == component) {
      v = version;
      return;
    }
  versions_.emplace_back(component, version);
}

// Id 0 stands for "no object". An id whose object was removed gives null too, so links need no
// cleaning up when their target goes.
DRXSpecObject* DRXSpecObject::Resolve(int id) const {
  return model_ && id > 0 ? model_->Find(id) : nullptr;
}

// Changes the members of the datum's body but keeps the body and its container, so pointers to
// these stay good. The new stamp makes features that depend on the datum stale.
HRESULT DRXSpecObject::ReplaceGeometry(KorCgEntity* entity) {
  if (kind_ != Kind::Datum || !datumBody_ || !entity || !model_) return E_FAIL;
  datumBody_->ClearMembers();
  datumBody_->AddMember(entity);
  MarkChanged();
  return S_OK;
}

DRXSpecObject* DRXSpecObject::GetOwner() const {
  return kind_ == Kind::BRepRef ? Resolve(ownerId_) : nullptr;
}

const KorBrEntity* DRXSpecObject::GetCell() const {
  const DRXSpecObject* owner = GetOwner();
  if (!owner) return nullptr;
  // The list is made anew from the owner's current geometry at each call, so the index may lead to
  // another cell after a rebuild, or to none: index 5 is null once the owner has four edges.
  std::vector<const KorBrEntity*> cells;
  DRXListCells(owner->GetGeometry(), cellKind_, cells);
  return cellIndex_ >= 0 && cellIndex_ < static_cast<int>(cells.size()) ? cells[cellIndex_] : nullptr;
}

// Compares what the references name, not the cells found, so two references can be the same even
// while the owner has no geometry.
bool DRXSpecObject::IsSameCell(const DRXSpecObject* other) const {
  return other && kind_ == Kind::BRepRef && other->kind_ == Kind::BRepRef && ownerId_ == other->ownerId_ &&
         model_ == other->model_ && cellKind_ == other->cellKind_ && cellIndex_ == other->cellIndex_;
}

// A B-rep reference answers with its owner's whole geometry; GetCell picks the single cell. A
// feature that has no result yet gives null, as does the container.
const KorBrContainer* DRXSpecObject::GetGeometry() const {
  switch (kind_) {
    case Kind::Datum:
      return datumBody_ ? datumBody_->GetContainer() : nullptr;
    case Kind::Feature:
      return result_;
    case Kind::BRepRef: {
      const DRXSpecObject* owner = GetOwner();
      return owner ? owner->GetGeometry() : nullptr;
    }
    default:
      return nullptr;
  }
}

// Takes ownership of the container. Passing the one already held must do nothing, as it would
// otherwise be deleted and then kept. No stamp is taken here; dependents notice a new result by
// the build stamp.
void DRXSpecObject::SetResult(KorBrContainer* result) {
  if (result_ == result) return;
  delete result_;
  result_ = result;
}

// Takes over the caller's reference, adding none, and releases the error held before. Null clears
// it.
void DRXSpecObject::SetUpdateError(DRXError* error) {
  if (updateError_ == error) return;
  if (updateError_) updateError_->Release();
  updateError_ = error;
}

void DRXSpecObject::MarkChanged() {
  if (model_) changeStamp_ = model_->NextStamp();
}

// Lists what must be current before this object is. A B-rep reference depends on its owner; a
// feature on its build inputs, its attribute links and its child features; datums and the
// container on nothing.
void DRXSpecObject::Dependencies(std::vector<DRXSpecObject*>& out) const {
  // A multi-selection's templates have no input and are never built: they
  // are nobody's dependency.
  auto add = [&](DRXSpecObject* o) {
    // The filter lets callers pass the null of an unresolved link, and lists an object once even
    // if it is both an input and an attribute link.
    if (o && o != this && !DRXGSMIsTemplate(o) && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  };
  if (kind_ == Kind::BRepRef) {
    add(GetOwner());
    return;
  }
  if (kind_ != Kind::Feature) return;
  DRXIBuild_var build(const_cast<DRXSpecObject*>(this));
  if (build) {
    std::vector<DRXSpecObject*> inputs;
    build->ListBuildInputs(const_cast<DRXSpecObject*>(this), inputs);
    for (DRXSpecObject* o : inputs) add(o);
  }
  for (const auto& [key, value] : attributes_)
    for (int id : value.objects) add(Resolve(id));
  // B-rep references are created as children of their owner and depend on it, so counting them
  // here would make the feature depend on itself.
  for (DRXSpecObject* child : children_)
    if (child->kind_ == Kind::Feature) add(child);
}

// The stamp dependents compare with their build: when the object's own state
// last changed (a feature: its last build; a B-rep reference: also its owner's).
long DRXSpecObject::ResultStamp(std::vector<const DRXSpecObject*>& path) const {
  // An object already on the path closes a loop; 0 is below any build stamp that was taken and so
  // makes nobody stale.
  if (InPath(path, this)) return 0;
  path.push_back(this);
  long stamp = kind_ == Kind::Feature ? std::max(buildStamp_, 0L) : changeStamp_;
  // A reference made at stamp 3 to a feature built at stamp 7 answers 7, so a feature that used it
  // in a build at stamp 5 is seen as stale.
  if (kind_ == Kind::BRepRef)
    if (const DRXSpecObject* owner = GetOwner()) stamp = std::max(stamp, owner->ResultStamp(path));
  path.pop_back();
  return stamp;
}

// Looks through the dependencies first: one stale object makes everything that depends on it
// stale. The stamps are compared only for features that answer DRXIBuild. Meeting an object again
// on the path counts as current, which ends the recursion in a loop.
bool DRXSpecObject::OutOfDate(std::vector<const DRXSpecObject*>& path) const {
  if (InPath(path, this)) return false;
  path.push_back(this);
  bool out = false;
  std::vector<DRXSpecObject*> dependencies;
  Dependencies(dependencies);
  for (DRXSpecObject* d : dependencies)
    if (d->OutOfDate(path)) out = true;
  if (kind_ == Kind::Feature) {
    DRXIBuild_var build(const_cast<DRXSpecObject*>(this));
    if (build) {
      // Stamp 0 means not built yet. A feature changed at 4 and built at 6 is current by this
      // test; a change at 7 makes it stale.
      if (buildStamp_ == 0 || changeStamp_ > buildStamp_) out = true;
      for (DRXSpecObject* d : dependencies) {
        // Each dependency gets a fresh path. On the shared one, objects already being visited
        // would answer 0 and hide a newer stamp.
        std::vector<const DRXSpecObject*> stampPath;
        if (d->ResultStamp(stampPath) > buildStamp_) out = true;
      }
    }
  }
  path.pop_back();
  return out;
}

bool DRXSpecObject::IsUpToDate() const {
  if (!model_) return false;
  std::vector<const DRXSpecObject*> path;
  return !OutOfDate(path);
}

// Brings the dependencies up to date first, then builds this object if it is a stale feature. A
// failed dependency makes the answer E_FAIL but stops neither the other dependencies nor this
// build.
HRESULT DRXSpecObject::UpdateCore(std::vector<const DRXSpecObject*>& path) {
  if (InPath(path, this) || !model_) return S_OK;
  path.push_back(this);
  HRESULT hr = S_OK;
  std::vector<DRXSpecObject*> dependencies;
  Dependencies(dependencies);
  for (DRXSpecObject* d : dependencies)
    if (FAILED(d->UpdateCore(path))) hr = E_FAIL;
  path.pop_back();
  if (kind_ != Kind::Feature) return hr;
  // Judged after the dependencies were updated, so an input rebuilt a moment ago, with its newer
  // stamp, leads to a build here as well.
  std::vector<const DRXSpecObject*> check;
  if (!OutOfDate(check)) return hr;
  DRXIBuild_var build(this);
  if (!build) return hr;
  // A build may remove its own feature; the handle keeps the object alive so that model_ can still
  // be tested afterwards.
  DRXSpecObject_var hold(this);
  const HRESULT built = build->Build();
  // Taken after the build, so that attributes set during it do not make the feature stale again:
  // changes stamped 11 lie below a build stamp of 12. A failed build is stamped too and is not
  // repeated until the feature or a dependency changes.
  if (model_) buildStamp_ = model_->NextStamp();
  return FAILED(built) ? E_FAIL : hr;
}

// Fails for a removed object before asking the switches, so such a call does not use up their
// counts.
HRESULT DRXSpecObject::Update() {
  if (!model_) return E_FAIL;
  if (DRXOMShouldFail(DRXOMFailPoint::RaiseInUpdate)) DRXRaise(new DRXError("UpdateFailed", "DRXObjectModeler"));
  if (DRXOMShouldFail(DRXOMFailPoint::RaiseOtherInUpdate)) DRXRaise(new DRXBaseUnknown());
  std::vector<const DRXSpecObject*> path;
  return UpdateCore(path);
}

// ---- the model

DRXPartModel::DRXPartModel(DRXDocument* document)
    : document_(document), parmFactory_(DRXAdopt(new DRXCkeParmFactory())) {}

DRXPartModel::~DRXPartModel() {
  // Objects may outlive the model in handles elsewhere: they become removed.
  for (DRXSpecObject_var& o : objects_) {
    o->children_.clear();
    o->parent_ = nullptr;
    o->model_ = nullptr;
    // The body belongs to the document, which destroys its bodies right after the model, so an
    // object that lives on must not keep the pointer.
    o->datumBody_ = nullptr;
  }
  objects_.clear();
}

// The one place where objects are made. The handle in objects_ takes over the creation reference,
// so the returned pointer is borrowed. A null parent leaves the object unattached, as the reader
// needs before it connects parents.
DRXSpecObject* DRXPartModel::Add(int id, DRXSpecObject::Kind kind, const char* lateType, DRXSpecObject* parent) {
  auto* o = new (std::nothrow) DRXSpecObject(this, id, kind, lateType);
  if (!o) return nullptr;
  objects_.push_back(DRXAdopt(o));
  // Keeps new ids above those read from a file: after reading object 12 the next id is at least
  // 13.
  nextId_ = std::max(nextId_, id + 1);
  o->changeStamp_ = NextStamp();
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
    parent->MarkChanged();
  }
  return o;
}

// Clears the insertion object if it is the one going, so GetInsertionObject falls back to the
// container. Erasing may destroy the object, so the caller holds a handle.
void DRXPartModel::Forget(DRXSpecObject* object) {
  if (object->GetId() == insertionId_) insertionId_ = 0;
  objects_.erase(
      std::remove_if(objects_.begin(), objects_.end(), [&](const DRXSpecObject_var& o) { return o.get() == object; }),
      objects_.end());
}

std::vector<DRXSpecObject*> DRXPartModel::GetProceduralView() const {
  std::vector<DRXSpecObject*> view;
  for (const DRXSpecObject_var& o : objects_)
    if (o->GetKind() == DRXSpecObject::Kind::Feature) view.push_back(o.get());
  return view;
}

// Mode 0 puts the object in front of the reference, mode 1 behind it. No stamp is taken, so a new
// order alone makes no feature stale.
HRESULT DRXPartModel::PlaceInProceduralView(DRXSpecObject* object, DRXSpecObject* reference, int mode) {
  if (!object || !reference || object == reference || object->model_ != this || reference->model_ != this ||
      (mode != 0 && mode != 1))
    return E_FAIL;
  auto at = [this](DRXSpecObject* o) {
    return std::find_if(objects_.begin(), objects_.end(), [o](const DRXSpecObject_var& v) { return v.get() == o; });
  };
  // This handle keeps the object alive between the erase and the insert. The search finds it
  // because both objects were checked to belong to this model.
  DRXSpecObject_var moved = *at(object);
  objects_.erase(at(object));
  // Searched after the erase, which shifts the positions. With A, B, C, moving A behind C gives B,
  // C and then B, C, A.
  auto to = at(reference);
  objects_.insert(mode == 1 ? to + 1 : to, moved);
  return S_OK;
}

// Made on first use, so asking for the container can add an object to a model that had none. If
// that fails, the id stays 0 and the next call tries again.
DRXSpecObject* DRXPartModel::GetContainer() {
  if (DRXSpecObject* c = Find(containerId_)) return c;
  DRXSpecObject* c = Add(nextId_, DRXSpecObject::Kind::Container, kContainerType, nullptr);
  containerId_ = c ? c->GetId() : 0;
  return c;
}

DRXSpecObject* DRXPartModel::GetInsertionObject() {
  if (DRXSpecObject* o = Find(insertionId_)) return o;
  return GetContainer();
}

HRESULT DRXPartModel::SetInsertionObject(DRXSpecObject* object) {
  if (!object || object->GetModel() != this) return E_FAIL;
  insertionId_ = object->GetId();
  return S_OK;
}

// An unknown late type is refused here, as the reader would refuse it in a file. Without a parent
// the feature goes under the insertion object.
DRXSpecObject* DRXPartModel::CreateFeature(const char* lateType, DRXSpecObject* parent) {
  if (!DRXIsLateTypeKnown(lateType) || (parent && parent->GetModel() != this)) return nullptr;
  if (!parent) parent = GetInsertionObject();
  return Add(nextId_, DRXSpecObject::Kind::Feature, lateType, parent);
}

DRXSpecObject* DRXPartModel::CreateDatum(DRXBody* body, DRXSpecObject* parent) {
  if (!body || (parent && parent->GetModel() != this)) return nullptr;
  bool ours = false;
  // The body must belong to this model's document, because a datum is written as its body's
  // position there. Without a parent the datum goes under the container, not the insertion object.
  for (const auto& b : document_->GetBodies()) ours = ours || b.get() == body;
  if (!ours) return nullptr;
  if (!parent) parent = GetContainer();
  DRXSpecObject* o = Add(nextId_, DRXSpecObject::Kind::Datum, kDatumType, parent);
  if (o) o->datumBody_ = body;
  return o;
}

// The index is checked only for its sign, since the owner may not be built yet; GetCell gives null
// until such a cell exists. The owner is also the parent, so removing it removes the reference.
DRXSpecObject* DRXPartModel::CreateBRepReference(DRXSpecObject* owner, int cellKind, int cellIndex) {
  if (!owner || owner->GetModel() != this || cellKind < 0 || cellKind > 2 || cellIndex < 0) return nullptr;
  DRXSpecObject* o = Add(nextId_, DRXSpecObject::Kind::BRepRef, kBRepType, owner);
  if (o) {
    o->ownerId_ = owner->GetId();
    o->cellKind_ = cellKind;
    o->cellIndex_ = cellIndex;
  }
  return o;
}

DRXSpecObject* DRXPartModel::Find(int id) const {
  if (id <= 0) return nullptr;
  for (const DRXSpecObject_var& o : objects_)
    if (o->GetId() == id) return o.get();
  return nullptr;
}

HRESULT DRXPartModel::Update() {
  HRESULT hr = S_OK;
  // A copy of the handles, because a build may add, remove or reorder objects while the loop runs.
  // It also keeps removed ones alive long enough to be recognised and skipped.
  const std::vector<DRXSpecObject_var> objects = objects_;
  for (const DRXSpecObject_var& o : objects)
    if (!o->IsRemoved() && !DRXGSMIsTemplate(o.get()) && FAILED(o->Update())) hr = E_FAIL;
  return hr;
}

DRXBaseUnknown* DRXPartModel::GetAttachment(const std::string& key) const {
  auto it = attachments_.find(key);
  return it == attachments_.end() ? nullptr : it->second.get();
}

void DRXPartModel::SetAttachment(const std::string& key, DRXBaseUnknown* object) {
  attachments_[key] = object;
}

// Creates the model at the first call, so asking is enough to give the document one. The document
// owns it and deletes it before its bodies.
DRXPartModel* DRXGetPartModel(DRXDocument* document) {
  if (!document) return nullptr;
  if (!document->model_) document->model_ = new DRXPartModel(document);
  return document->model_;
}

// ---- reading and writing

namespace {
// Upper bound for the counts and attribute indexes read from a file, so a damaged count is refused
// before a loop relies on it.
constexpr int kMaxValues = 100000;

std::string Number(double value) {
  char text[40];
  // Seventeen significant digits bring every finite double back exactly when it is read again.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string GuidText(const GUID& id) {
  return DRXGuidToText(id);
}

// Splits a line at blanks; the rest of the line after `keep` fields is one field.
std::vector<std::string> Fields(const std::string& line, std::size_t keep = 0) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    // With keep = 1, "name Pad 1" gives "name" and "Pad 1", so a name may contain blanks.
    if (keep && out.size() == keep) {
      out.push_back(line.substr(i));
      break;
    }
    const std::size_t j = line.find(' ', i);
    // Two blanks in a row give an empty field between them, which lets a parameter's name be put
    // together again exactly.
    out.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return out;
}

bool ToInt(const std::string& text, long low, long high, long& value) {
  // Eleven characters are enough for the widest value the reader accepts with its sign. The end
  // test below refuses "12x", where the conversion stops at the x.
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0' && value >= low && value <= high;
}

bool ToDouble(const std::string& text, double& value) {
  if (text.empty() || text.size() > 40) return false;
  std::istringstream in(text);
  // The classic locale makes the decimal sign a point whatever locale the program has set. Text
  // left over after the number and infinite values are refused.
  in.imbue(std::locale::classic());
  in >> value;
  return in && in.peek() == EOF && std::isfinite(value);
}

bool ToGuid(const std::string& text, GUID& id) {
  return DRXGuidParse(text, id);
}

// These four tests decide which line form an attribute takes. Write and Read share them, so a new
// attribute type has to fall into one of them to be stored.
bool IsNumberType(DRXAttrType t) {
  return t == DRXAttrType::Bool || t == DRXAttrType::BoolList || t == DRXAttrType::Int || t == DRXAttrType::IntList ||
         t == DRXAttrType::Double || t == DRXAttrType::DoubleList || DRXAttrMathWidth(t) > 0;
}
bool IsObjectType(DRXAttrType t) {
  return t == DRXAttrType::SpecObj || t == DRXAttrType::SpecObjList;
}
bool IsTextType(DRXAttrType t) {
  return t == DRXAttrType::String || t == DRXAttrType::StringList;
}
bool IsParmType(DRXAttrType t) {
  return t == DRXAttrType::Parm || t == DRXAttrType::ParmList;
}
}  // namespace

// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
// Writes the header lines, then each object as a block from "object" to "end". Parents, owners and
// links go out as ids, with 0 for none, so the order of the objects is free to carry the
// procedural view.
void DRXPartModelIO::Write(const DRXDocument& document, std::vector<std::string>& lines) {
  lines.clear();
  DRXPartModel* model = document.model_;
  // A model without objects writes nothing, and Read takes an empty list as a document without a
  // part model.
  if (!model || model->objects_.empty()) return;
  for (const auto& [id, version] : model->configuration_)
    lines.push_back("software " + GuidText(id) + " " + std::to_string(version));
  lines.push_back("container " + std::to_string(model->containerId_) + " " + std::to_string(model->insertionId_));
  const auto& bodies = document.GetBodies();
  for (const DRXSpecObject_var& o : model->objects_) {
    lines.push_back("object " + std::to_string(o->id_) + " " + std::to_string(static_cast<int>(o->kind_)) + " " +
                    std::to_string(o->parent_ ? o->parent_->id_ : 0) + " " + std::to_string(o->resultStatus_) + " " +
                    o->GetInstanceLateType());
    // An empty name is left out, because Read refuses a "name" line with nothing after it.
    if (!o->name_.empty()) lines.push_back("name " + o->name_);
    if (!o->aliasName_.empty()) lines.push_back("alias " + o->aliasName_);
    if (o->kind_ == DRXSpecObject::Kind::Datum) {
      // A datum is stored as its body's position in the document: one on the third body becomes
      // "datum 2". Bodies must therefore be read back in the same order, and before the model.
      long index = -1;
      for (std::size_t k = 0; k < bodies.size(); ++k)
        if (bodies[k].get() == o->datumBody_) index = static_cast<long>(k);
      lines.push_back("datum " + std::to_string(index));
    }
    if (o->kind_ == DRXSpecObject::Kind::BRepRef)
      lines.push_back("brep " + std::to_string(o->ownerId_) + " " + std::to_string(o->cellKind_) + " " +
                      std::to_string(o->cellIndex_));
    for (const auto& [id, v] : o->versions_)
      lines.push_back("version " + GuidText(id) + " " + std::to_string(v.major) + " " + std::to_string(v.minor) + " " +
                      std::to_string(v.revision));
    for (const auto& [key, value] : o->attributes_) {
      const std::string head =
          GuidText(key.component) + " " + std::to_string(static_cast<int>(key.type)) + " " + std::to_string(key.index);
      if (IsNumberType(key.type)) {
        std::string line = "attr " + head + " " + std::to_string(value.numbers.size());
        for (double d : value.numbers) line += " " + Number(d);
        lines.push_back(line);
      } else if (IsObjectType(key.type)) {
        std::string line = "attrobj " + head + " " + std::to_string(value.objects.size());
        for (int id : value.objects) line += " " + std::to_string(id);
        lines.push_back(line);
      } else if (IsTextType(key.type)) {
        // Texts may contain blanks, so each gets a line of its own and the head line carries just
        // their count.
        lines.push_back("attrtext " + head + " " + std::to_string(value.texts.size()));
        for (const std::string& t : value.texts) lines.push_back("text " + t);
      } else if (IsParmType(key.type)) {
        lines.push_back("attrparm " + head + " " + std::to_string(value.parms.size()));
        for (const DRXCkeParm_var& p : value.parms) {
          std::string line = "parm " + (p ? p->GetType()->GetName() : std::string("none")) + " " +
                             std::to_string(p && p->IsHidden() ? 1 : 0) + " " + Number(p ? p->GetValue() : 0.0);
          DRXCkeParmManipulator* m = p ? p->GetManipulator() : nullptr;
          line += m ? " 1" : " 0";
          if (m) {
            double low, high;
            int lowCode, highCode;
            m->GetRange(low, lowCode, high, highCode);
            line += " " + Number(low) + " " + std::to_string(lowCode) + " " + Number(high) + " " +
                    std::to_string(highCode) + " " + Number(m->GetCurrentStep()) + " " +
                    std::to_string(m->GetSteps().size());
            for (double s : m->GetSteps()) line += " " + Number(s);
          }
          // The name comes last because it may contain blanks; everything in front of it has a
          // place the reader can work out.
          lines.push_back(line + " " + (p ? p->GetName() : std::string()));
        }
      }
    }
    lines.push_back("end");
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Goes through the lines in one pass that makes the objects, then connects parents and checks what
// the ids refer to. A false answer leaves in the document's model what was read so far.
bool DRXPartModelIO::Read(DRXDocument& document, const std::vector<std::string>& lines, std::string& message) {
  if (lines.empty()) return true;
  DRXPartModel* model = DRXGetPartModel(&document);
  const auto fail = [&](const std::string& why, std::size_t at) {
    message = "part model line " + std::to_string(at + 1) + ": " + why;
    return false;
  };
  // A parent may stand later in the file than its child, so its id is kept here until all objects
  // exist.
  struct Links {
    DRXSpecObject* object;
    long parent;
  };
  std::vector<Links> links;
  // Null between objects, where header lines and "object" are accepted; set inside a block, where
  // "end" and the object's own lines are.
  DRXSpecObject* current = nullptr;
  long containerId = 0, insertionId = 0;
  const auto& bodies = document.GetBodies();
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    const bool named = line.rfind("name ", 0) == 0 || line.rfind("alias ", 0) == 0;
    // An object line keeps five fields, so its late type, the sixth, may contain blanks; name and
    // alias lines keep one. Other lines are split at every blank.
    const std::vector<std::string> f = Fields(line, line.rfind("object ", 0) == 0 ? 5 : named ? 1 : 0);
    if (f.empty()) return fail("empty line", at);
    const std::string& key = f[0];
    if (!current) {
      if (key == "software") {
        GUID id;
        long version;
        if (f.size() != 3 || !ToGuid(f[1], id) || !ToInt(f[2], -1, 32767, version))
          return fail("the software line does not read", at);
        model->configuration_.emplace_back(id, static_cast<short>(version));
      } else if (key == "container") {
        if (f.size() != 3 || !ToInt(f[1], 0, 1L << 30, containerId) || !ToInt(f[2], 0, 1L << 30, insertionId))
          return fail("the container line does not read", at);
      } else if (key == "object") {
        long id, kind, parent, status;
        // The limit of 2^30 on the id leaves room for nextId_, which becomes id + 1, in an int.
        if (f.size() != 6 || !ToInt(f[1], 1, 1L << 30, id) || !ToInt(f[2], 0, 3, kind) ||
            !ToInt(f[3], 0, 1L << 30, parent) || !ToInt(f[4], 0, 2, status))
          return fail("the object line does not read", at);
        if (!DRXIsLateTypeKnown(f[5].c_str())) return fail("unknown late type \"" + f[5].substr(0, 80) + "\"", at);
        if (model->Find(static_cast<int>(id))) return fail("object " + f[1] + " appears twice", at);
        // Added without a parent, which is connected after the pass. The model's list follows the
        // file, which brings back the procedural order.
        current = model->Add(static_cast<int>(id), static_cast<DRXSpecObject::Kind>(kind), f[5].c_str(), nullptr);
        if (!current) return fail("out of memory", at);
        current->resultStatus_ = static_cast<int>(status);
        links.push_back({current, parent});
      } else {
        return fail("\"" + line.substr(0, 80) + "\" does not read", at);
      }
      continue;
    }
    if (key == "end") {
      current = nullptr;
    } else if (key == "name" && f.size() == 2) {
      current->name_ = f[1];
    } else if (key == "alias" && f.size() == 2) {
      current->aliasName_ = f[1];
    } else if (key == "datum") {
      long index;
      // In a document without bodies the range is 0 to -1, so every index is refused.
      if (f.size() != 2 || !ToInt(f[1], 0, static_cast<long>(bodies.size()) - 1, index) ||
          current->kind_ != DRXSpecObject::Kind::Datum)
        return fail("the datum's body is missing", at);
      current->datumBody_ = bodies[static_cast<std::size_t>(index)].get();
    } else if (key == "brep") {
      long owner, kind, index;
      if (f.size() != 4 || !ToInt(f[1], 1, 1L << 30, owner) || !ToInt(f[2], 0, 2, kind) ||
          !ToInt(f[3], 0, 1L << 30, index) || current->kind_ != DRXSpecObject::Kind::BRepRef)
        return fail("the brep line does not read", at);
      // The owner may come later in the file; whether it exists is checked after the pass.
      current->ownerId_ = static_cast<int>(owner);
      current->cellKind_ = static_cast<int>(kind);
      current->cellIndex_ = static_cast<int>(index);
    } else if (key == "version") {
      GUID id;
      long major, minor, revision;
      if (f.size() != 5 || !ToGuid(f[1], id) || !ToInt(f[2], 0, 32767, major) || !ToInt(f[3], 0, 32767, minor) ||
          !ToInt(f[4], 0, 32767, revision))
        return fail("the version line does not read", at);
      current->SetComponentVersion(
          id, DRXComponentVersion{static_cast<short>(major), static_cast<short>(minor), static_cast<short>(revision)});
    } else if (key == "attr" || key == "attrobj" || key == "attrtext" || key == "attrparm") {
      GUID id;
      long type, index, count;
      if (f.size() < 5 || !ToGuid(f[1], id) || !ToInt(f[2], 0, static_cast<long>(DRXAttrType::Count) - 1, type) ||
          !ToInt(f[3], 0, kMaxValues, index) || !ToInt(f[4], 0, kMaxValues, count))
        return fail("the attribute line does not read", at);
      const auto t = static_cast<DRXAttrType>(type);
      DRXAttrValue value;
      if (key == "attr" || key == "attrobj") {
        // The keyword must fit the type, and the number of fields must be exact: a count of 3
        // needs 5 + 3 = 8 fields.
        if ((key == "attr") != IsNumberType(t) || (key == "attrobj") != IsObjectType(t) ||
            f.size() != static_cast<std::size_t>(5 + count))
          return fail("the attribute's values do not match", at);
        for (long k = 0; k < count; ++k) {
          if (key == "attr") {
            double d;
            if (!ToDouble(f[5 + k], d)) return fail("a value is not a finite number", at);
            value.numbers.push_back(d);
          } else {
            long object;
            if (!ToInt(f[5 + k], 0, 1L << 30, object)) return fail("a link does not read", at);
            value.objects.push_back(static_cast<int>(object));
          }
        }
        const int width = DRXAttrMathWidth(t);
        if (width > 0 && count % width != 0) return fail("a mathematical value is incomplete", at);
      } else if (key == "attrtext") {
        if (!IsTextType(t) || f.size() != 5) return fail("the attribute's values do not match", at);
        for (long k = 0; k < count; ++k) {
          // Moves the outer loop's index on, so these lines are used up here and not read as lines
          // of their own. The bound is tested before the line is touched.
          if (++at >= lines.size() || lines[at].rfind("text ", 0) != 0) return fail("a text is missing", at);
          value.texts.push_back(lines[at].substr(5));
        }
      } else {
        if (!IsParmType(t) || f.size() != 5) return fail("the attribute's values do not match", at);
        for (long k = 0; k < count; ++k) {
          if (++at >= lines.size()) return fail("a parameter is missing", at);
          std::vector<std::string> p = Fields(lines[at]);
          double v;
          long hidden, manip;
          if (p.size() < 5 || p[0] != "parm" || !ToInt(p[2], 0, 1, hidden) || !ToDouble(p[3], v) ||
              !ToInt(p[4], 0, 1, manip))
            return fail("a parameter does not read", at);
          std::size_t next = 5;
          DRXCkeParmManipulator_var m;
          if (manip) {
            double low, high, step;
            long lowCode, highCode, steps;
            // The size is tested before p[5] to p[10] are read, and again once the number of steps
            // is known.
            if (p.size() < 11 || !ToDouble(p[5], low) || !ToInt(p[6], 0, 99, lowCode) || !ToDouble(p[7], high) ||
                !ToInt(p[8], 0, 99, highCode) || !ToDouble(p[9], step) || !ToInt(p[10], 0, 1000, steps) ||
                p.size() < static_cast<std::size_t>(11 + steps))
              return fail("a parameter's range does not read", at);
            m = DRXAdopt(model->parmFactory_->CreateManipulator());
            if (!m) return fail("out of memory", at);
            m->SetRange(low, static_cast<int>(lowCode), high, static_cast<int>(highCode));
            for (long s = 0; s < steps; ++s) {
              double d;
              if (!ToDouble(p[11 + s], d)) return fail("a step is not a finite number", at);
              m->SetStep(d);
            }
            // Set after the steps were added, and skipped when there are none.
            if (steps > 0) m->SetCurrentStep(step);
            // The name starts behind the steps: with two of them, at p[11] and p[12], it begins at
            // field 13. Without a manipulator it begins at field 5.
            next = 11 + static_cast<std::size_t>(steps);
          }
          std::string name;
          // Puts back the blanks at which the name was split. An empty field stands for a doubled
          // blank, so "a  b" comes back unchanged.
          for (std::size_t n = next; n < p.size(); ++n) name += (n > next ? " " : "") + p[n];
          DRXCkeParm_var parm = DRXAdopt(model->parmFactory_->CreateOfType(p[1], name, v));
          if (!parm) return fail("unknown parameter type \"" + p[1].substr(0, 40) + "\"", at);
          parm->SetHidden(hidden != 0);
          parm->SetManipulator(m);
          value.parms.push_back(parm);
        }
      }
      // If the same component, type and index come twice in one object, the later value replaces
      // the earlier one.
      current->attributes_[DRXSpecObject::AttrKey{id, t, static_cast<int>(index)}] = std::move(value);
    } else {
      return fail("\"" + line.substr(0, 80) + "\" does not read", at);
    }
  }
  if (current) return fail("the last object is not closed", lines.size() - 1);
  // Links, once every object exists.
  for (const Links& l : links) {
    // Children are added in file order. An object that names itself as its parent is refused like
    // one whose parent is missing.
    if (l.parent) {
      DRXSpecObject* parent = model->Find(static_cast<int>(l.parent));
      if (!parent || parent == l.object) return fail("object " + std::to_string(l.object->id_) + " has no parent", 0);
      l.object->parent_ = parent;
      parent->children_.push_back(l.object);
    }
    if (l.object->kind_ == DRXSpecObject::Kind::Datum && !l.object->datumBody_)
      return fail("datum " + std::to_string(l.object->id_) + " holds no body", 0);
    if (l.object->kind_ == DRXSpecObject::Kind::BRepRef && !l.object->GetOwner())
      return fail("B-rep reference " + std::to_string(l.object->id_) + " has no owner", 0);
    // A link of 0 is a valid empty link; any other id must name an object in this model.
    for (const auto& [key, value] : l.object->attributes_)
      for (int id : value.objects)
        if (id != 0 && !model->Find(id)) return fail("a link names missing object " + std::to_string(id), 0);
  }
  for (const Links& l : links)
    for (const DRXSpecObject* p = l.object->parent_; p; p = p->parent_)
      if (p == l.object) return fail("objects are their own ancestors", 0);
  // Id 0 is accepted for both: the container is then made on first use, and the insertion object
  // falls back to it.
  if ((containerId && !model->Find(static_cast<int>(containerId))) ||
      (insertionId && !model->Find(static_cast<int>(insertionId))))
    return fail("the container is missing", 0);
  model->containerId_ = static_cast<int>(containerId);
  model->insertionId_ = static_cast<int>(insertionId);
  // Validators run last, so they see objects with parents, links and attributes complete. The
  // first one that refuses ends the read with its reason.
  for (const Links& l : links)
    if (DRXSpecObjectValidator validate = DRXGetLateTypeValidator(l.object->GetInstanceLateType())) {
      std::string why;
      if (!validate(*l.object, why)) return fail("object " + std::to_string(l.object->id_) + ": " + why, 0);
    }
  return true;
}
