// Message and resource catalogues.
//
// A catalogue is a text file named after the catalogue, found in the "msg"
// folder of the first resource directory that has it: the directories of the
// environment variable DRX_RESOURCE_PATH (separated by ':'), or else the
// resource directory of the build (BLX_RESOURCE_DIR). Messages are in
// "<name>.nls", resources (icon names, accelerators ...) in "<name>.rsc".
// A catalogue name is letters, digits, '_', '-' and '.', without "..".
//
// File format, one entry per line (UTF-8):
//
//     // a comment; lines starting with '#' are comments too
//     Key.Name = "Text with /P1 and /P2";
//
// The key is letters, digits, '_', '-' and '.', at most 256 bytes. The text is
// in double quotes, with the escapes \" \\ \n and \t, at most 65536 bytes; the
// final ';' is optional; a '//' comment of any length may follow (the limits
// hold for the entry, not for its comment; comment lines have no limit either).
// A line that does not fit is rejected and counted, the rest of the file is
// still read. A key defined twice keeps its first text (the repetition counts
// as rejected). Files above 16 MiB are not read.
//
// Building a message replaces /P1 ... /P9 by the parameters in one pass (a
// parameter's own text is not scanned again); a /Pn without parameter n stays
// as it is.
#pragma once

#include <memory>

#include "DRXHostExport.h"
#include "DRXHostTypes.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"

namespace drx_detail {
struct CatalogueData;
}

class DRX_HOST_API DRXMsgCatalog {
 public:
  DRXMsgCatalog();
  ~DRXMsgCatalog();
  DRXMsgCatalog(const DRXMsgCatalog&) = delete;
  DRXMsgCatalog& operator=(const DRXMsgCatalog&) = delete;

  // Loads the catalogue `name` (the language is accepted and not used): S_OK, or
  // E_FAIL when the name is invalid or no readable file exists (nothing loaded).
  HRESULT LoadMsgCatalog(const char* name, const char* language = nullptr);
  HRESULT UnloadMsgCatalog();
  bool IsLoaded() const noexcept { return data_ != nullptr; }

  bool HasKey(const DRXString& key) const;
  // The text of `key` unbuilt; empty when the key or the catalogue is missing.
  DRXUnicodeString GetCatalogMsg(const DRXString& key) const;
  // Lines of the file that were rejected.
  int GetRejectedLineCount() const noexcept;

  // The built text of `key` in `catalogue` with `count` parameters; when the
  // catalogue or the key is missing, `defaultText` built with the same
  // parameters (null gives the empty text).
  static DRXUnicodeString BuildMessage(const char* catalogue, const char* key, const DRXUnicodeString* parameters,
                                       int count, const char* defaultText);

 private:
  std::shared_ptr<const drx_detail::CatalogueData> data_;
};

class DRX_HOST_API DRXMsg {
 public:
  // `text` with /P1 ... /P9 replaced by the first `count` parameters.
  static DRXUnicodeString BuildMessage(const DRXUnicodeString& text, const DRXUnicodeString* parameters = nullptr,
                                       int count = 0);
};

class DRX_HOST_API DRXRscCatalog {
 public:
  DRXRscCatalog();
  ~DRXRscCatalog();
  DRXRscCatalog(const DRXRscCatalog&) = delete;
  DRXRscCatalog& operator=(const DRXRscCatalog&) = delete;

  HRESULT LoadRscCatalog(const char* name, const char* language = nullptr);
  HRESULT UnloadRscCatalog();
  bool IsLoaded() const noexcept { return data_ != nullptr; }

  // Puts the resource of `key` into `result` and answers 1; answers 0 and leaves
  // `result` as it is when the key or the catalogue is missing. The parameters
  // are substituted as for messages.
  int GetCatalogRsc(const DRXString& key, DRXString& result, const DRXString* parameters = nullptr,
                    int count = 0) const;

 private:
  std::shared_ptr<const drx_detail::CatalogueData> data_;
};
