// Host bodies and the geometry factory that makes them: BLXBody, DRXGeoFactory,
// their handles, and DestroyBLXBody.
//
// A body is a reference-counted host object created in a geometry factory, which
// keeps it until it is removed (DestroyBLXBody) or the factory goes away. What a
// body holds is a BLXBodyContent that the layers above define (the kernel
// container of a converted body, for example); the body owns it and drops it
// when it is disposed of.
#pragma once

#include <memory>
#include <vector>

#include "BLXProductServicesExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"

#define DRX_GUID(name, text) BLX_PRODUCT_SERVICES_API DRX_GUID_DECLARE(name, text)
#include "BLXProductIdentifiers.def"
#undef DRX_GUID

class DRXGeoFactory;

// What a body holds; defined by the layers that fill bodies.
class BLX_PRODUCT_SERVICES_API BLXBodyContent {
 public:
  virtual ~BLXBodyContent();
};

class BLX_PRODUCT_SERVICES_API BLXBody : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(BLXBody)
 public:
  ~BLXBody() override;

  // The factory the body was made in; null once the factory is gone.
  DRXGeoFactory* GetFactory() const noexcept { return factory_; }
  // Unique per process, never 0.
  unsigned long GetTag() const noexcept { return tag_; }
  // True once the factory removed the body.
  bool IsDisposed() const noexcept { return disposed_; }

  void SetContent(std::shared_ptr<BLXBodyContent> content) { content_ = std::move(content); }
  const std::shared_ptr<BLXBodyContent>& GetContent() const noexcept { return content_; }
  template <class T>
  T* GetContentAs() const noexcept {
    return dynamic_cast<T*>(content_.get());
  }

 protected:
  friend class DRXGeoFactory;
  explicit BLXBody(DRXGeoFactory* factory);
  void Dispose() noexcept;

 private:
  DRXGeoFactory* factory_;
  unsigned long tag_;
  bool disposed_ = false;
  std::shared_ptr<BLXBodyContent> content_;
};
DRX_DECLARE_HANDLE(BLXBody)

class BLX_PRODUCT_SERVICES_API DRXGeoFactory : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXGeoFactory)
 public:
  DRXGeoFactory() = default;
  ~DRXGeoFactory() override;  // lets go of its bodies; handles elsewhere keep theirs alive

  // A new body kept by the factory; null when it cannot be allocated.
  DRX_var<BLXBody> CreateBody();
  // Disposes of a body of this factory (drops the factory's reference, the body's
  // content and marks it disposed): S_OK, or E_FAIL when the factory does not
  // hold it.
  HRESULT Remove(BLXBody* body);
  bool Contains(const BLXBody* body) const noexcept;
  int GetBodyCount() const noexcept { return static_cast<int>(bodies_.size()); }

 private:
  std::vector<BLXBody*> bodies_;  // one reference each
};
DRX_DECLARE_HANDLE(DRXGeoFactory)

using DRXListValBLXBody_var = DRXListVal<BLXBody_var>;

// Disposes of `body` in `factory` (or, when `factory` does not hold it, in the
// body's own factory) and clears the handle. S_OK when the body was disposed of, S_FALSE for
// a null body handle, E_FAIL when no factory holds it (the handle is cleared too).
BLX_PRODUCT_SERVICES_API HRESULT DestroyBLXBody(DRXGeoFactory_var& factory, BLXBody_var& body);
