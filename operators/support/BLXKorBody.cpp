// Host bodies with kernel content.
#include "BLXKorBody.h"

#include <new>

#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBtCopyFactory.h"

// Wraps kernel containers as the content of host bodies and reads them back. Every creation path
// ends in BLXCreateBodyFromContainer: the entity form first puts its entity into a new container,
// and the copy forms first make a deep copy. Ownership moves through pointers passed by reference,
// which are nulled once the body has taken over, so a pointer that is still set tells its holder
// what it must destroy.
BLXKorBodyContent::BLXKorBodyContent(KorBtContainer* container) : container_(container) {}

BLXKorBodyContent::~BLXKorBodyContent() {
  KorBt_destroy_container(container_);
}

HRESULT BLXCreateBodyFromContainer(DRXGeoFactory_var& factory, KorBtContainer*& container, BLXBody_var& body) {
  body = NULL_var;
  if (!factory || !container) return E_INVALIDARG;
  BLXBody_var made = factory->CreateBody();
  if (!made) return E_OUTOFMEMORY;
  std::shared_ptr<BLXKorBodyContent> content;
  try {
    // If this allocation throws, no content was constructed, so no destructor has touched the
    // container and it is still the caller's.
    content = std::make_shared<BLXKorBodyContent>(container);
  } catch (const std::bad_alloc&) {
    // The factory has already made the body, so it is removed again rather than left behind
    // without content.
    factory->Remove(made);
    return E_OUTOFMEMORY;
  }
  container = nullptr;  // the content owns it now
  made->SetContent(std::move(content));
  body = made;
  return S_OK;
}

HRESULT BLXCreateBodyFromContainerCopy(DRXGeoFactory_var& factory, const KorBrContainer* container, BLXBody_var& body) {
  body = NULL_var;
  if (!factory || !container) return E_INVALIDARG;
  KorBtContainer* copy = new KorBtContainer;
  KorBtCopyFactory copier;
  if (!copier.copy_container(container, copy).ok()) {
    KorBt_destroy_container(copy);
    return E_FAIL;
  }
  const HRESULT hr = BLXCreateBodyFromContainer(factory, copy, body);
  KorBt_destroy_container(copy);  // null once the body took it
  return hr;
}

HRESULT BLXCreateBodyFromEntity(DRXGeoFactory_var& factory, KorCgEntity*& entity, BLXBody_var& body) {
  body = NULL_var;
  if (!factory || !entity) return E_INVALIDARG;
  KorBtContainer* container = new KorBtContainer;
  if (!container->add_member(entity).normal()) {
    // Refused (or already a member, which a new container cannot hold): the
    // entity stays the caller's.
    container->remove_member(entity);
    KorBt_destroy_container(container);
    return E_INVALIDARG;
  }
  const HRESULT hr = BLXCreateBodyFromContainer(factory, container, body);
  if (FAILED(hr)) {
    // Hand the entity back before the container goes.
    container->remove_member(entity);
    KorBt_destroy_container(container);
    return hr;
  }
  // Cleared last, because the failure path above still needs the pointer to take the entity out.
  entity = nullptr;
  return hr;
}

HRESULT BLXCreateBodyFromEntityCopy(DRXGeoFactory_var& factory, const KorCgEntity* entity, BLXBody_var& body) {
  body = NULL_var;
  if (!factory || !entity) return E_INVALIDARG;
  KorBtCopyFactory copier;
  KorCgEntity* copy = copier.make_copy(entity);
  if (!copy) return E_FAIL;
  const HRESULT hr = BLXCreateBodyFromEntity(factory, copy, body);
  // On failure the callee leaves the copy with this function, the only holder of it; on success
  // the pointer is already null.
  if (FAILED(hr)) delete copy;
  return hr;
}

const KorBtContainer* BLXGetBodyContainer(const BLXBody* body) {
  // A disposed body can still be referenced, so this is tested before its content is read.
  if (!body || body->IsDisposed()) return nullptr;
  const BLXKorBodyContent* content = body->GetContentAs<BLXKorBodyContent>();
  return content ? content->GetContainer() : nullptr;
}

const KorBrFace* BLXGetBodyFirstFace(const BLXBody* body) {
  const KorBtContainer* container = BLXGetBodyContainer(body);
  if (!container) return nullptr;
  // Bare faces are passed over, and the first shell met ends the search; later shells are not
  // tried.
  for (KorCgEntity* member : *container)
    if (auto* shell = dynamic_cast<KorBrShell*>(member)) return shell->face(0);
  return nullptr;
}
