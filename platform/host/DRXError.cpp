// DRXError and DRXFatalError.
#include "DRXError.h"

#include <cstdio>
#include <cstdlib>

#include "DRXMsgCatalog.h"

// Carries a catalogue name, a message key and up to five parameters, and turns them into text only
// when a message is asked for. Both setters replace the whole parameter list, and GetNLSMessage
// falls back to GetDefaultMessage when the lookup fails. The fatal error functions work without an
// error object and end the process.
DRX_IMPLEMENT_CLASS(DRXError, DRXBaseUnknown)

DRXError::DRXError(const char* messageKey, const char* catalogue) : catalogue_(catalogue), key_(messageKey) {}

DRXError::~DRXError() = default;

void DRXError::SetNLSParameters(int count, const DRXUnicodeString* p1, const DRXUnicodeString* p2,
                                const DRXUnicodeString* p3, const DRXUnicodeString* p4, const DRXUnicodeString* p5) {
  const DRXUnicodeString* given[MaxNLSParameters] = {p1, p2, p3, p4, p5};
  if (count < 0) count = 0;
  if (count > MaxNLSParameters) count = MaxNLSParameters;
  parameters_.RemoveAll();
  // A null pointer still takes its place, so later parameters keep their numbers: count 3 with p2
  // null stores p1, an empty text and p3.
  for (int i = 0; i < count; ++i) parameters_.Append(given[i] ? *given[i] : DRXUnicodeString());
}

void DRXError::SetNLSParameters(const DRXListValDRXUnicodeString& parameters) {
  parameters_.RemoveAll();
  for (int i = 1; i <= parameters.Size() && i <= MaxNLSParameters; ++i) parameters_.Append(parameters[i]);
}

DRXUnicodeString DRXError::GetDefaultMessage() const {
  // Catalogue C, key K and parameters a and b give "C.K (a, b)".
  DRXUnicodeString text(catalogue_.str() + "." + key_.str());
  if (parameters_.Size() > 0) {
    text += " (";
    for (int i = 1; i <= parameters_.Size(); ++i) {
      if (i > 1) text += ", ";
      text += parameters_[i];
    }
    text += ")";
  }
  return text;
}

DRXUnicodeString DRXError::GetNLSMessage() const {
  DRXMsgCatalog catalogue;
  if (!catalogue_.IsNull() && !key_.IsNull() && SUCCEEDED(catalogue.LoadMsgCatalog(catalogue_.c_str())) &&
      catalogue.HasKey(key_)) {
    // List positions start at 1, so the address of element 1 is the start of the parameters; an
    // empty list passes null with count 0.
    return DRXMsg::BuildMessage(catalogue.GetCatalogMsg(key_), parameters_.Size() ? &parameters_[1] : nullptr,
                                parameters_.Size());
  }
  return GetDefaultMessage();
}

void DRXFatalError(const char* text) {
  std::fprintf(stderr, "DRXFatalError: %s\n", text ? text : "");
  std::fflush(stderr);
  std::abort();
}

void DRXFatalError(const char* message, const char* text1, const char* text2, const char* text3, const char* source,
                   int line) {
  std::fprintf(stderr, "DRXFatalError: %s", message ? message : "");
  for (const char* text : {text1, text2, text3})
    if (text) std::fprintf(stderr, " [%s]", text);
  std::fprintf(stderr, " (%s, %d)\n", source ? source : "", line);
  std::fflush(stderr);
  std::abort();
}
