// The product's error classes: input, internal and resource errors.
//
// Each is a DRXError built from (number, second number, catalogue). The message
// comes from the given catalogue, or, without one, from the class's own
// catalogue ("BLXInputError", "BLXInternalError", "BLXResourceError", shipped
// with the build). The key is "Error_<n>", where n is the second number when a
// catalogue is given and the second number is not negative (operators put the
// message number there: code minus 20), and the error number otherwise.
// Message parameters are set with SetNLSParameters (DRXError).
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

 private:
  int number_;
  int second_;
  bool hasCatalogue_;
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
