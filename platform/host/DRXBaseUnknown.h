// Reference-counted component objects of the host runtime: meta classes,
// DRXBaseUnknown, the `_var` smart handles and the extension views that the
// dictionary of implementations creates.
//
// Writing a component
// -------------------
// An interface is an abstract class deriving (singly, non-virtually) from
// DRXBaseUnknown or from another interface:
//
//     // MyItf.h                          // MyItf.cpp
//     class BLXIFoo : public DRXBaseUnknown {   DRX_IMPLEMENT_INTERFACE(BLXIFoo, DRXBaseUnknown)
//       DRX_DECLARE_INTERFACE(BLXIFoo)
//     public:
//       virtual HRESULT Foo() = 0;
//     };
//     DRX_DECLARE_HANDLE(BLXIFoo)          // BLXIFoo_var
//
// IID_BLXIFoo must be declared before DRX_IMPLEMENT_INTERFACE (identifier table).
// An implementation derives from exactly one interface chain:
//
//     class FooImpl : public BLXIFoo {      DRX_IMPLEMENT_CLASS(FooImpl, BLXIFoo)
//       DRX_DECLARE_CLASS(FooImpl)          // late type "FooImpl"
//     public: HRESULT Foo() override;       // or DRX_IMPLEMENT_CLASS_AS(FooImpl, BLXIFoo, "FooLT")
//     };
//
// QueryInterface answers every interface on the object's meta-class chain with
// the object itself; any other interface is looked up in the dictionary of
// implementations (DRXDictionary.h) under the object's late types, from the most
// derived class to the root, and served by an extension view (DRXExtension<I>)
// that the object creates once, keeps and deletes with itself.
//
// Reference counting: a new object starts with one reference, the creation
// reference; Release deletes the object when the count reaches zero.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "DRXGuid.h"
#include "DRXHostExport.h"
#include "DRXHostTypes.h"

#define DRX_GUID(name, text) DRX_HOST_API DRX_GUID_DECLARE(name, text)
#include "DRXHostIdentifiers.def"
#undef DRX_GUID

class DRXBaseUnknown;

// Description of one class: its name, its base class, the interface identifier
// when the class is an interface, its late type when it is an implementation.
class DRX_HOST_API DRXMetaClass {
 public:
  using CastFunction = void* (*)(DRXBaseUnknown*);

  DRXMetaClass(const char* className, const DRXMetaClass* base, const IID* interfaceId, const char* lateType,
               CastFunction cast) noexcept;
  DRXMetaClass(const DRXMetaClass&) = delete;
  DRXMetaClass& operator=(const DRXMetaClass&) = delete;

  const char* ClassName() const noexcept { return name_; }
  const DRXMetaClass* Base() const noexcept { return base_; }
  // Identifier of the interface this class declares; null for implementations.
  const IID* InterfaceId() const noexcept { return iid_; }
  // Late type under which the dictionary serves extensions; null for interfaces.
  const char* LateType() const noexcept { return lateType_; }
  // True when this class or one of its bases is named `className`.
  bool IsAKindOf(const char* className) const noexcept;
  // Pointer to the interface part of `object` (an instance of this class).
  void* Cast(DRXBaseUnknown* object) const noexcept { return cast_ ? cast_(object) : nullptr; }

  // Registry of interfaces, filled at load by DRX_IMPLEMENT_INTERFACE.
  static bool RegisterInterface(const DRXMetaClass& meta) noexcept;
  static const DRXMetaClass* FindInterface(const IID& iid) noexcept;
  static const DRXMetaClass* FindInterface(const char* interfaceName) noexcept;

 private:
  const char* name_;
  const DRXMetaClass* base_;
  const IID* iid_;
  const char* lateType_;
  CastFunction cast_;
};

class DRX_HOST_API DRXBaseUnknown {
 public:
  DRXBaseUnknown() noexcept = default;
  // A copy is a new object: one reference, no extensions.
  DRXBaseUnknown(const DRXBaseUnknown&) noexcept : DRXBaseUnknown() {}
  // Assignment copies no runtime state: count and extensions stay the target's.
  DRXBaseUnknown& operator=(const DRXBaseUnknown&) noexcept { return *this; }
  virtual ~DRXBaseUnknown();

  virtual HRESULT QueryInterface(const IID& iid, void** out);
  virtual ULONG AddRef();
  virtual ULONG Release();

  static const DRXMetaClass& MetaObject();
  static const char* ClassName() { return "DRXBaseUnknown"; }
  virtual const DRXMetaClass& GetMetaObject() const;

  // Name of the object's class.
  const char* IsA() const { return GetMetaObject().ClassName(); }
  bool IsAKindOf(const char* className) const { return GetMetaObject().IsAKindOf(className); }
  // The implementation object: the object itself, or the object an extension extends.
  virtual DRXBaseUnknown* GetImpl() { return this; }
  // Same implementation object.
  virtual bool IsEqual(DRXBaseUnknown* other);
  // Late type given per instance (object-modeller objects); null uses the class late types.
  virtual const char* GetInstanceLateType() const { return nullptr; }

  // QueryInterface by interface name (as registered by DRX_IMPLEMENT_INTERFACE).
  HRESULT QueryInterfaceByName(const char* interfaceName, void** out);

  ULONG GetRefCount() const noexcept { return refCount_; }

 protected:
  // The interface pointer for `iid` when the object's own class chain declares it.
  void* FindOwnInterface(const IID& iid);

 private:
  struct ExtensionTable;
  ULONG refCount_ = 1;
  ExtensionTable* extensions_ = nullptr;  // views created through the dictionary; owned
};

// ---- meta-class declaration macros -------------------------------------------------

#define DRX_DECLARE_INTERFACE(Name)                   \
 public:                                              \
  static const DRXMetaClass& MetaObject();            \
  static const char* ClassName() {                    \
    return #Name;                                     \
  }                                                   \
  const DRXMetaClass& GetMetaObject() const override; \
                                                      \
 public:

#define DRX_DECLARE_CLASS(Name) DRX_DECLARE_INTERFACE(Name)

#define DRX_DETAIL_IMPLEMENT_META(Name, Base, IidPtr, LateType)                                       \
  const DRXMetaClass& Name::MetaObject() {                                                            \
    static const DRXMetaClass meta(#Name, &Base::MetaObject(), IidPtr, LateType,                      \
                                   [](DRXBaseUnknown* o) -> void* { return static_cast<Name*>(o); }); \
    return meta;                                                                                      \
  }                                                                                                   \
  const DRXMetaClass& Name::GetMetaObject() const {                                                   \
    return MetaObject();                                                                              \
  }

// An interface with identifier IID_<Name>.
#define DRX_IMPLEMENT_INTERFACE(Name, Base)                   \
  DRX_DETAIL_IMPLEMENT_META(Name, Base, &IID_##Name, nullptr) \
  static const bool drx_interface_registered_##Name = DRXMetaClass::RegisterInterface(Name::MetaObject());

// An implementation whose late type is its class name.
#define DRX_IMPLEMENT_CLASS(Name, Base) DRX_DETAIL_IMPLEMENT_META(Name, Base, nullptr, #Name)

// An implementation with an explicit late type.
#define DRX_IMPLEMENT_CLASS_AS(Name, Base, LateTypeText) DRX_DETAIL_IMPLEMENT_META(Name, Base, nullptr, LateTypeText)

// A concrete class that is also an interface (has IID_<Name>) and a late type.
#define DRX_IMPLEMENT_INTERFACE_CLASS(Name, Base)           \
  DRX_DETAIL_IMPLEMENT_META(Name, Base, &IID_##Name, #Name) \
  static const bool drx_interface_registered_##Name = DRXMetaClass::RegisterInterface(Name::MetaObject());

// ---- smart handles ----------------------------------------------------------------

// Tag for taking over an existing reference instead of adding one.
struct DRXAdoptTag {};
inline constexpr DRXAdoptTag DRXAdoptRef{};

// Handle to an interface: takes a reference on taking a pointer, releases it on
// letting go. Taking a pointer of another type that does not convert implicitly
// asks it for the interface with QueryInterface: the handle is null when the
// object does not answer it.
template <class I>
class DRX_var {
 public:
  DRX_var() noexcept = default;
  DRX_var(std::nullptr_t) noexcept {}
  DRX_var(I* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  DRX_var(I* p, DRXAdoptTag) noexcept : p_(p) {}
  template <class J, class = std::enable_if_t<!std::is_same_v<I, J>>>
  DRX_var(J* p) noexcept : p_(Acquire(p)) {}
  DRX_var(const DRX_var& o) noexcept : DRX_var(o.p_) {}
  DRX_var(DRX_var&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class J, class = std::enable_if_t<!std::is_same_v<I, J>>>
  DRX_var(const DRX_var<J>& o) noexcept : p_(Acquire(o.get())) {}
  ~DRX_var() { reset(); }

  DRX_var& operator=(const DRX_var& o) noexcept { return assign(o.p_); }
  DRX_var& operator=(DRX_var&& o) noexcept {
    if (this != &o) {
      I* old = std::exchange(p_, std::exchange(o.p_, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  DRX_var& operator=(I* p) noexcept { return assign(p); }
  DRX_var& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  template <class J, class = std::enable_if_t<!std::is_same_v<I, J>>>
  DRX_var& operator=(J* p) noexcept {
    I* q = Acquire(p);
    I* old = std::exchange(p_, q);
    if (old) old->Release();
    return *this;
  }
  template <class J, class = std::enable_if_t<!std::is_same_v<I, J>>>
  DRX_var& operator=(const DRX_var<J>& o) noexcept {
    return operator=(o.get());
  }

  I* operator->() const noexcept { return p_; }
  I& operator*() const noexcept { return *p_; }
  operator I*() const noexcept { return p_; }
  I* get() const noexcept { return p_; }

  // Lets go of the reference; the handle becomes null.
  void reset() noexcept {
    if (I* old = std::exchange(p_, nullptr)) old->Release();
  }
  // Hands the reference to the caller; the handle becomes null.
  [[nodiscard]] I* Detach() noexcept { return std::exchange(p_, nullptr); }

 private:
  template <class J>
  static I* Acquire(J* p) noexcept {
    if (!p) return nullptr;
    if constexpr (std::is_convertible_v<J*, I*>) {
      I* q = p;
      q->AddRef();
      return q;
    } else {
      const IID* iid = I::MetaObject().InterfaceId();
      if (!iid) return nullptr;
      void* out = nullptr;
      if (FAILED(p->QueryInterface(*iid, &out)) || !out) return nullptr;
      return static_cast<I*>(out);
    }
  }
  DRX_var& assign(I* p) noexcept {
    if (p) p->AddRef();
    I* old = std::exchange(p_, p);
    if (old) old->Release();
    return *this;
  }

  I* p_ = nullptr;
};

// A handle that takes over the creation reference of a new object.
template <class I>
DRX_var<I> DRXAdopt(I* p) noexcept {
  return DRX_var<I>(p, DRXAdoptRef);
}

// The null handle, for `h = NULL_var` and `h == NULL_var`.
inline constexpr std::nullptr_t NULL_var = nullptr;

// Declares <Name>_var.
#define DRX_DECLARE_HANDLE(Name) using Name##_var = DRX_var<Name>;

DRX_DECLARE_HANDLE(DRXBaseUnknown)

// ---- extension views ---------------------------------------------------------------

// Base of the views that serve an interface on behalf of another object (tie
// objects and extensions registered in the dictionary). A view keeps no count of
// its own: AddRef, Release and QueryInterface go to the extended object, which
// owns the view and deletes it with itself.
template <class I>
class DRXExtension : public I {
 public:
  explicit DRXExtension(DRXBaseUnknown* extended) noexcept : extended_(extended) {}

  HRESULT QueryInterface(const IID& iid, void** out) override { return extended_->QueryInterface(iid, out); }
  ULONG AddRef() override { return extended_->AddRef(); }
  ULONG Release() override { return extended_->Release(); }
  DRXBaseUnknown* GetImpl() override { return extended_->GetImpl(); }

  DRXBaseUnknown* GetExtendedObject() const noexcept { return extended_; }

 private:
  DRXBaseUnknown* extended_;
};
