// The host error context.
#include "DRXErrorContext.h"

#include "DRXError.h"

// Moves one reference from the raiser through the thrown object to the context and on to the
// caller of GetError; a copy of the thrown object adds a reference of its own.
DRXRaisedObject::DRXRaisedObject(const DRXRaisedObject& o) noexcept : std::exception(o), object_(o.object_) {
  if (object_) object_->AddRef();
}

DRXRaisedObject::~DRXRaisedObject() {
  if (object_) object_->Release();
}

void DRXRaise(DRXBaseUnknown* error) {
  throw DRXRaisedObject(error);
}

DRXXHContext::~DRXXHContext() {
  if (error_) error_->Release();
}

DRXBaseUnknown* DRXXHContext::GetError() noexcept {
  return std::exchange(error_, nullptr);
}

bool DRXXHContext::Catches(DRXBaseUnknown* object) noexcept {
  return object && object->IsAKindOf(DRXError::ClassName());
}

void DRXXHContext::Keep(DRXBaseUnknown* object) noexcept {
  // A context that is run again keeps only the latest error.
  if (error_) error_->Release();
  error_ = object;
}
