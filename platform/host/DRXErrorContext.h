// The host error context: host services raise an error object (DRXRaise); a
// DRXXHContext around the calls catches errors of the host error class
// (DRXError and its subclasses) and keeps the raised object; any other raised
// object passes through the context to the next one outside.
#pragma once

#include <exception>
#include <utility>

#include "DRXBaseUnknown.h"
#include "DRXHostExport.h"

// What travels from DRXRaise to the catching context: one reference to the raised object.
class DRX_HOST_API DRXRaisedObject : public std::exception {
 public:
  explicit DRXRaisedObject(DRXBaseUnknown* object) noexcept : object_(object) {}
  DRXRaisedObject(const DRXRaisedObject& o) noexcept;
  DRXRaisedObject& operator=(const DRXRaisedObject&) = delete;
  ~DRXRaisedObject() override;
  const char* what() const noexcept override { return "DRXRaisedObject"; }
  DRXBaseUnknown* GetObject() const noexcept { return object_; }
  // Hands the reference to the caller.
  DRXBaseUnknown* Take() noexcept { return std::exchange(object_, nullptr); }

 private:
  DRXBaseUnknown* object_;
};

// Raises `error`, taking over the caller's reference.
[[noreturn]] DRX_HOST_API void DRXRaise(DRXBaseUnknown* error);

class DRX_HOST_API DRXXHContext {
 public:
  DRXXHContext() = default;
  ~DRXXHContext();
  DRXXHContext(const DRXXHContext&) = delete;
  DRXXHContext& operator=(const DRXXHContext&) = delete;

  // Runs `body`; true when it returned, false when it raised a host error,
  // which GetError then yields. Other raised objects go on outward.
  template <class F>
  bool Run(F&& body) {
    try {
      body();
      return true;
    } catch (DRXRaisedObject& raised) {
      if (!Catches(raised.GetObject())) throw;
      Keep(raised.Take());
      return false;
    }
  }
  // The error caught (one reference for the caller), or null.
  DRXBaseUnknown* GetError() noexcept;

 private:
  static bool Catches(DRXBaseUnknown* object) noexcept;
  void Keep(DRXBaseUnknown* object) noexcept;
  DRXBaseUnknown* error_ = nullptr;
};
