// DRXError: the host's reference-counted error object, with its message taken
// from a message catalogue; DRXFatalError stops the process.
//
// An error names a catalogue and a key. Its message is the catalogue's text for
// the key with the error's parameters substituted for /P1 ... /P5
// (DRXMsgCatalog.h). When the catalogue or the key cannot be found, the message is
// the default text "<catalogue>.<key>" followed, when there are parameters, by
// " (" p1 ", " p2 ... ")".
#pragma once

#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXHostExport.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"

class DRX_HOST_API DRXError : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXError)
 public:
  static constexpr int MaxNLSParameters = 5;

  DRXError() = default;
  DRXError(const char* messageKey, const char* catalogue);
  ~DRXError() override;

  const DRXString& GetMessageCatalog() const noexcept { return catalogue_; }
  void SetMessageCatalog(const char* catalogue) { catalogue_ = DRXString(catalogue); }
  const DRXString& GetMessageKey() const noexcept { return key_; }
  void SetMessageKey(const char* key) { key_ = DRXString(key); }

  // Replaces the message parameters with the first `count` of p1 .. p5 (a null
  // pointer among them counts as an empty text). A count outside 0..5 is clamped.
  void SetNLSParameters(int count, const DRXUnicodeString* p1 = nullptr, const DRXUnicodeString* p2 = nullptr,
                        const DRXUnicodeString* p3 = nullptr, const DRXUnicodeString* p4 = nullptr,
                        const DRXUnicodeString* p5 = nullptr);
  // The same from a list; entries beyond the fifth are not taken.
  void SetNLSParameters(const DRXListValDRXUnicodeString& parameters);
  int GetNLSParameterCount() const noexcept { return parameters_.Size(); }
  // Parameter 1 .. count; empty outside.
  DRXUnicodeString GetNLSParameter(int position) const { return parameters_[position]; }
  const DRXListValDRXUnicodeString& GetNLSParameters() const noexcept { return parameters_; }

  // The message built from the catalogue (see the file comment).
  virtual DRXUnicodeString GetNLSMessage() const;
  // The default text used when the catalogue has no text for the key.
  DRXUnicodeString GetDefaultMessage() const;

 private:
  DRXString catalogue_;
  DRXString key_;
  DRXListValDRXUnicodeString parameters_;
};

// Writes "DRXFatalError: <text>" to the standard error stream and aborts.
[[noreturn]] DRX_HOST_API void DRXFatalError(const char* text);
// The full form: writes "DRXFatalError: <message> [<text1>] [<text2>] [<text3>]
// (<source>, <line>)" (null texts left out) to the standard error stream and aborts.
[[noreturn]] DRX_HOST_API void DRXFatalError(const char* message, const char* text1, const char* text2,
                                             const char* text3, const char* source, int line);
