// The product's error classes.
#include "BLXErrors.h"

#include <string>

// Builds product errors on DRXError: the constructor picks the message key and catalogue, and
// GetNLSMessage later joins the catalogue text with any detail from a lower layer.
DRX_IMPLEMENT_CLASS(BLXProductError, DRXError)
DRX_IMPLEMENT_CLASS(BLXInputError, BLXProductError)
DRX_IMPLEMENT_CLASS(BLXInternalError, BLXProductError)
DRX_IMPLEMENT_CLASS(BLXResourceError, BLXProductError)

namespace {
std::string KeyFor(int number, int second, bool hasCatalogue) {
  // With a catalogue, (7, 3) gives "Error_3" and (7, -1) gives "Error_7"; without one, both give
  // "Error_7".
  return "Error_" + std::to_string(hasCatalogue && second >= 0 ? second : number);
}
}  // namespace

// The flag is stored because the base class receives a catalogue name either way and can't tell a
// given one from the fallback.
BLXProductError::BLXProductError(int number, int secondNumber, const char* catalogue, const char* ownCatalogue)
    : DRXError(KeyFor(number, secondNumber, catalogue != nullptr).c_str(), catalogue ? catalogue : ownCatalogue),
      number_(number),
      second_(secondNumber),
      hasCatalogue_(catalogue != nullptr) {}

BLXProductError::~BLXProductError() = default;

DRXUnicodeString BLXProductError::GetNLSMessage() const {
  std::string text = DRXError::GetNLSMessage().str();
  const std::string detail = detail_.str();
  if (detail.empty()) return DRXUnicodeString(text.c_str());
  // "Bad radius." with detail "too large" becomes "Bad radius: too large."; a detail that ends in
  // a full stop gets no second one.
  if (!text.empty() && text.back() == '.') text.pop_back();
  text += ": " + detail;
  if (text.back() != '.') text += '.';
  return DRXUnicodeString(text.c_str());
}

BLXInputError::BLXInputError(int number, int secondNumber, const char* catalogue)
    : BLXProductError(number, secondNumber, catalogue, "BLXInputError") {}

BLXInternalError::BLXInternalError(int number, int secondNumber, const char* catalogue)
    : BLXProductError(number, secondNumber, catalogue, "BLXInternalError") {}

BLXResourceError::BLXResourceError(int number, int secondNumber, const char* catalogue)
    : BLXProductError(number, secondNumber, catalogue, "BLXResourceError") {}
