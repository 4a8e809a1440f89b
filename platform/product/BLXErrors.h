// The product's error classes: input, internal and resource errors.
//
// Each is a DRXError built from (number, second number, catalogue). The message
// comes from the given catalogue, or, without one, from the class's own
// catalogue ("BLXInputError", "BLXInternalError", "BLXResourceError", shipped
// with the build). The key is "Error_<n>", where n is the second number when a
// catalogue is given and the second number is not negative (operators put the
// message number there: code minus 20), and the error number otherwise.
// Message parameters are set with SetNLSParameters (DRXError).
//
// A product error may also carry a detail: the reason a lower layer gave (for
// example the kernel's "the result folds over itself ..."). It does not change
// the catalogue, the key or the parameters; the message is the catalogue's text
// followed by ": <detail>." in place of its closing full stop.
#pragma once

#include "BLXProductServicesExport.h"
#include "DRXError.h"

class BLX_PRODUCT_SERVICES_API BLXProductError : public DRXError {
  DRX_DECLARE_CLASS(BLXProductError)
 public:
  BLXProductError(int number, int secondNumber, const char* catalogue, const char* ownCatalogue);
  ~BLXProductError() override;

  int GetErrorNumber() const noexcept { return number_; }
  int GetSecondNumber() const noexcept { return second_; }
  // The catalogue given at construction; null when none was given.
  const char* GetCatalogueName() const noexcept { return hasCatalogue_ ? GetMessageCatalog().c_str() : nullptr; }

  // The reason of the lower layer; empty when none was given.
  void SetDetail(const DRXUnicodeString& detail) { detail_ = detail; }
  const DRXUnicodeString& GetDetail() const noexcept { return detail_; }

  // The catalogue's message, with the detail when there is one (file comment).
  DRXUnicodeString GetNLSMessage() const override;

 private:
  int number_;
  int second_;
  bool hasCatalogue_;
  DRXUnicodeString detail_;
};

class BLX_PRODUCT_SERVICES_API BLXInputError : public BLXProductError {
  DRX_DECLARE_CLASS(BLXInputError)
 public:
  explicit BLXInputError(int number, int secondNumber = -1, const char* catalogue = nullptr);
};

class BLX_PRODUCT_SERVICES_API BLXInternalError : public BLXProductError {
  DRX_DECLARE_CLASS(BLXInternalError)
 public:
  explicit BLXInternalError(int number, int secondNumber = -1, const char* catalogue = nullptr);
};

class BLX_PRODUCT_SERVICES_API BLXResourceError : public BLXProductError {
  DRX_DECLARE_CLASS(BLXResourceError)
 public:
  explicit BLXResourceError(int number, int secondNumber = -1, const char* catalogue = nullptr);
};
