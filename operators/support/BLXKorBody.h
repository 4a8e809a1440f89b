// Host bodies with kernel content: BLXKorBodyContent (the kernel container a
// body holds) and the helpers that make a body from kernel entities and read a
// body's container back.
//
// Ownership: a body owns its container. BLXCreateBodyFromContainer takes the
// caller's container over (the pointer is cleared); BLXCreateBodyFromContainerCopy
// and BLXCreateBodyFromEntityCopy leave the caller's objects alone and give the
// body deep copies. Nobody changes a body's container after the body was made:
// readers get it const, and the operator adaptor works on copies
// (BLXTopAdaptor::get_container), so one body may feed any number of runs.
// The container goes when the body is disposed of (DestroyBLXBody, or its
// factory removing it) or released for the last time.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorSupportExport.h"

class KorBrContainer;
class KorBrFace;
class KorBtContainer;
class KorCgEntity;

class BLX_OPERATOR_SUPPORT_API BLXKorBodyContent : public BLXBodyContent {
 public:
  // Takes the container over; null makes an empty content.
  explicit BLXKorBodyContent(KorBtContainer* container);
  BLXKorBodyContent(const BLXKorBodyContent&) = delete;
  BLXKorBodyContent& operator=(const BLXKorBodyContent&) = delete;
  // Destroys the container (members still held elsewhere survive).
  ~BLXKorBodyContent() override;

  const KorBtContainer* GetContainer() const noexcept { return container_; }

 private:
  KorBtContainer* container_;  // owned
};

// A new body of `factory` holding `container`, which the body takes over: on
// success `container` is cleared. S_OK; E_INVALIDARG for a null factory or
// container; E_OUTOFMEMORY when the body cannot be made. On failure `body` is
// null and the container stays with the caller.
BLX_OPERATOR_SUPPORT_API HRESULT BLXCreateBodyFromContainer(DRXGeoFactory_var& factory, KorBtContainer*& container,
                                                            BLXBody_var& body);

// A new body holding a deep copy of `container`'s members (in order; shared
// sub-entities stay shared). E_FAIL when a member cannot be copied; otherwise
// as BLXCreateBodyFromContainer.
BLX_OPERATOR_SUPPORT_API HRESULT BLXCreateBodyFromContainerCopy(DRXGeoFactory_var& factory,
                                                                const KorBrContainer* container, BLXBody_var& body);

// A new body whose container holds `entity` alone, taken over: on success
// `entity` is cleared (the body's container holds it). A null entity is
// E_INVALIDARG; on any failure the entity stays with the caller.
BLX_OPERATOR_SUPPORT_API HRESULT BLXCreateBodyFromEntity(DRXGeoFactory_var& factory, KorCgEntity*& entity,
                                                         BLXBody_var& body);

// A new body whose container holds a deep copy of `entity`.
BLX_OPERATOR_SUPPORT_API HRESULT BLXCreateBodyFromEntityCopy(DRXGeoFactory_var& factory, const KorCgEntity* entity,
                                                             BLXBody_var& body);

// The kernel container of a body: null for a null body, a body that was
// disposed of, or a body without kernel content.
BLX_OPERATOR_SUPPORT_API const KorBtContainer* BLXGetBodyContainer(const BLXBody* body);

// The first face of the first shell of a body's container (container order):
// null when the body has no container or no shell with a face.
BLX_OPERATOR_SUPPORT_API const KorBrFace* BLXGetBodyFirstFace(const BLXBody* body);
