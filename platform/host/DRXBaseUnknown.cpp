// Meta classes, reference counting and QueryInterface with extension views.
#include "DRXBaseUnknown.h"

#include <cstring>
#include <vector>

#include "DRXDictionary.h"

// ---- DRXMetaClass ------------------------------------------------------------------

DRXMetaClass::DRXMetaClass(const char* className, const DRXMetaClass* base, const IID* interfaceId,
                           const char* lateType, CastFunction cast) noexcept
    : name_(className), base_(base), iid_(interfaceId), lateType_(lateType), cast_(cast) {}

bool DRXMetaClass::IsAKindOf(const char* className) const noexcept {
  if (!className) return false;
  // Walks from this class to the root. Comparing pointers first saves a strcmp when both names are
  // the same literal.
  for (const DRXMetaClass* m = this; m; m = m->base_)
    if (m->name_ == className || std::strcmp(m->name_, className) == 0) return true;
  return false;
}

namespace {
// Never destroyed, like every registry of the runtime (see DRXDictionary.cpp).
std::vector<const DRXMetaClass*>& InterfaceRegistry() {
  static auto* registry = new std::vector<const DRXMetaClass*>;
  return *registry;
}
}  // namespace

bool DRXMetaClass::RegisterInterface(const DRXMetaClass& meta) noexcept {
  if (!meta.iid_) return false;
  auto& registry = InterfaceRegistry();
  // The first class registered for an identifier keeps it. Registering the same meta class again
  // answers true, a different one with an equal identifier false.
  for (const DRXMetaClass* m : registry)
    if (*m->iid_ == *meta.iid_) return m == &meta;
  registry.push_back(&meta);
  return true;
}

const DRXMetaClass* DRXMetaClass::FindInterface(const IID& iid) noexcept {
  for (const DRXMetaClass* m : InterfaceRegistry())
    if (*m->iid_ == iid) return m;
  return nullptr;
}

const DRXMetaClass* DRXMetaClass::FindInterface(const char* interfaceName) noexcept {
  if (!interfaceName) return nullptr;
  // Registration compares identifiers, not names, so the earliest registered class wins if two
  // share a name.
  for (const DRXMetaClass* m : InterfaceRegistry())
    if (std::strcmp(m->name_, interfaceName) == 0) return m;
  return nullptr;
}

// ---- DRXBaseUnknown ------------------------------------------------------------------

struct DRXBaseUnknown::ExtensionTable {
  struct Entry {
    IID iid;
    DRXBaseUnknown* view;  // owned
    void* itf;             // the view's interface pointer for iid
  };
  std::vector<Entry> entries;
};

const DRXMetaClass& DRXBaseUnknown::MetaObject() {
  static const DRXMetaClass meta("DRXBaseUnknown", nullptr, &IID_DRXBaseUnknown, nullptr,
                                 [](DRXBaseUnknown* o) -> void* { return o; });
  return meta;
}
// Initialising this variable runs the registration at load time; its value is not needed.
static const bool drx_interface_registered_DRXBaseUnknown =
    DRXMetaClass::RegisterInterface(DRXBaseUnknown::MetaObject());

const DRXMetaClass& DRXBaseUnknown::GetMetaObject() const {
  return MetaObject();
}

DRXBaseUnknown::~DRXBaseUnknown() {
  // Views are deleted directly because their Release forwards to this object's count and would not
  // free the view.
  if (extensions_) {
    // A view never touches its extended object while it is destroyed.
    for (auto& e : extensions_->entries) delete e.view;
    delete extensions_;
    extensions_ = nullptr;
  }
}

ULONG DRXBaseUnknown::AddRef() {
  return ++refCount_;
}

ULONG DRXBaseUnknown::Release() {
  if (refCount_ == 0) return 0;  // already dying: a release from inside the destructor
  // The count is copied first because refCount_ must not be read after delete this.
  const ULONG remaining = --refCount_;
  if (remaining == 0) delete this;
  return remaining;
}

// Comparing implementation objects makes a view equal to the object it extends and to other views
// of that object.
bool DRXBaseUnknown::IsEqual(DRXBaseUnknown* other) {
  return other != nullptr && other->GetImpl() == GetImpl();
}

void* DRXBaseUnknown::FindOwnInterface(const IID& iid) {
  for (const DRXMetaClass* m = &GetMetaObject(); m; m = m->Base()) {
    const IID* own = m->InterfaceId();
    // The cast belongs to the class that declares the interface, so the void pointer has exactly
    // the type the caller will cast it back to.
    if (own && *own == iid) return m->Cast(this);
  }
  return nullptr;
}

// Searches the object's own class chain, then views created earlier, then the dictionary. Each
// success adds one reference to this object, even when a view is answered, because views forward
// their Release here.
HRESULT DRXBaseUnknown::QueryInterface(const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;

  if (void* own = FindOwnInterface(iid)) {
    AddRef();
    *out = own;
    return S_OK;
  }

  if (extensions_) {
    for (auto& e : extensions_->entries) {
      if (e.iid == iid) {
        AddRef();
        *out = e.itf;
        return S_OK;
      }
    }
  }

  // Extensions registered for the instance's late type, then for the late types
  // of its classes from the most derived one.
  auto tryType = [&](const char* lateType) -> HRESULT {
    // E_NOINTERFACE tells the caller of this lambda to try the next late type; any other result
    // ends the search.
    DRXCreator creator = DRXDictionary::Lookup(lateType, iid);
    if (!creator) return E_NOINTERFACE;
    DRXBaseUnknown* view = creator(this);
    if (!view) return E_OUTOFMEMORY;
    // The object must not enter its own table, or its destructor would delete it a second time.
    if (view == this || view == GetImpl()) {  // the creator answered the object itself
      void* own = view->FindOwnInterface(iid);
      if (!own) return E_NOINTERFACE;
      AddRef();
      *out = own;
      return S_OK;
    }
    void* itf = view->FindOwnInterface(iid);
    // The creator's view does not declare the requested interface. It is not in the table yet, so
    // it has to be deleted here.
    if (!itf) {
      delete view;
      return E_NOINTERFACE;
    }
    if (!extensions_) extensions_ = new ExtensionTable;
    // Keeping the view means later queries for this identifier answer the same pointer without
    // calling the creator again.
    extensions_->entries.push_back({iid, view, itf});
    AddRef();
    *out = itf;
    return S_OK;
  };

  if (const char* instanceType = GetInstanceLateType()) {
    const HRESULT hr = tryType(instanceType);
    // A failed creation is reported as E_OUTOFMEMORY rather than hidden by an extension of a base
    // class.
    if (hr != E_NOINTERFACE) return hr;
  }
  for (const DRXMetaClass* m = &GetMetaObject(); m; m = m->Base()) {
    if (!m->LateType()) continue;
    const HRESULT hr = tryType(m->LateType());
    if (hr != E_NOINTERFACE) return hr;
  }
  return E_NOINTERFACE;
}

HRESULT DRXBaseUnknown::QueryInterfaceByName(const char* interfaceName, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const DRXMetaClass* meta = DRXMetaClass::FindInterface(interfaceName);
  if (!meta) return E_NOINTERFACE;
  // The identifier cannot be null, since RegisterInterface refuses classes without one. The
  // virtual call lets a view pass the query on to its extended object.
  return QueryInterface(*meta->InterfaceId(), out);
}
