// Host bodies and geometry factories.
#include "BLXBody.h"

#include <algorithm>

#include "DRXAllocation.h"

// A factory holds one counted reference to each body it creates, while the body points back with a
// plain pointer. Both removal and factory destruction clear that pointer before releasing the
// body, so a handle that outlives them never reaches a dead factory.
#define DRX_GUID(name, text) BLX_PRODUCT_SERVICES_API DRX_GUID_DEFINE(name, text)
#include "BLXProductIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE_CLASS(BLXBody, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE_CLASS(DRXGeoFactory, DRXBaseUnknown)

BLXBodyContent::~BLXBodyContent() = default;

namespace {
// Incremented before use, so the first tag is 1.
unsigned long g_nextTag = 0;
}

BLXBody::BLXBody(DRXGeoFactory* factory) : factory_(factory), tag_(++g_nextTag) {}

BLXBody::~BLXBody() = default;

void BLXBody::Dispose() noexcept {
  disposed_ = true;
  factory_ = nullptr;
  content_.reset();
}

DRXGeoFactory::~DRXGeoFactory() {
  std::vector<BLXBody*> bodies;
  // The list is emptied first, so releasing a body can't touch the vector being walked.
  bodies.swap(bodies_);
  for (BLXBody* body : bodies) {
    body->factory_ = nullptr;
    body->Release();
  }
}

DRX_var<BLXBody> DRXGeoFactory::CreateBody() {
  if (!DRXAllocationMayProceed()) return nullptr;
  BLXBody* body = new (std::nothrow) BLXBody(this);
  if (!body) return nullptr;
  bodies_.push_back(body);  // the creation reference is the factory's
  return DRX_var<BLXBody>(body);
}

HRESULT DRXGeoFactory::Remove(BLXBody* body) {
  auto it = std::find(bodies_.begin(), bodies_.end(), body);
  if (!body || it == bodies_.end()) return E_FAIL;
  bodies_.erase(it);
  // Dispose must come before Release, which may delete the body.
  body->Dispose();
  body->Release();
  return S_OK;
}

bool DRXGeoFactory::Contains(const BLXBody* body) const noexcept {
  return body && std::find(bodies_.begin(), bodies_.end(), body) != bodies_.end();
}

HRESULT DestroyBLXBody(DRXGeoFactory_var& factory, BLXBody_var& body) {
  if (!body) return S_FALSE;
  HRESULT hr = E_FAIL;
  // A body already removed has no factory left, so neither branch runs and the result stays
  // E_FAIL.
  if (factory && factory->Contains(body))
    hr = factory->Remove(body);
  else if (DRXGeoFactory* own = body->GetFactory())
    hr = own->Remove(body);
  body = NULL_var;
  return hr;
}
