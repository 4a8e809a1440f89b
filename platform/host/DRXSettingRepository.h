// Setting repositories: small keyed stores of the host, one per name, kept for
// the life of the process.
//
// Each key holds a list of values kept as text (numbers in the "C" locale). A
// read of a key that holds no value leaves the caller's buffer as it is (the
// caller's default) and counts as a full read. Commit keeps the current values;
// Rollback returns to the last committed ones; ResetToAdminValues returns to the
// administrator values (none unless a test sets them).
//
// Persistence: when the environment variable DRX_SETTINGS_PATH names a folder,
// SaveRepository commits and writes the repository to "<folder>/<name>.drxsettings",
// and a repository is read from that file when it is first asked for (so a
// second process sees what the first one saved). Without the variable the
// repositories live in memory only and SaveRepository just commits.
//
// File format (UTF-8 text, one key a line, keys in byte order):
//     DRXSettings 1
//     <key>\t<value 1>\t<value 2>...
// with the escapes \\ \t \n \r in keys and values. Lines that do not read are
// skipped; files above 16 MiB are not read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DRXHostExport.h"
#include "DRXHostTypes.h"
#include "DRXString.h"

class DRX_HOST_API DRXSettingRepository {
 public:
  // The repository of that name, created empty on first use; null for an empty
  // or null name. The host owns it: callers never delete it.
  static DRXSettingRepository* GetRepository(const char* name, int reserved = 0, int accessType = 1,
                                             void* controller = nullptr);

  const DRXString& GetName() const noexcept { return name_; }

  // Number of values read (at most `count`); 0 when a stored value does not read
  // as the requested type, for a null key or buffer, or a non-positive count.
  int ReadSetting(const char* key, int* values, int count);
  int ReadSetting(const char* key, double* values, int count);
  // One text: 1 when read (or kept as the default), 0 otherwise.
  int ReadSetting(const char* key, DRXString& text);

  // Number of values written; 0 for a null key or buffer, a non-positive count
  // or a value that is not a finite number. A write answering 0 stores nothing:
  // the key keeps what it held.
  int WriteSetting(const char* key, const int* values, int count, int flags = 0);
  int WriteSetting(const char* key, const double* values, int count, int flags = 0);
  int WriteSetting(const char* key, const DRXString& text, int flags = 0);

  bool HasSetting(const char* key) const;
  HRESULT RemoveSetting(const char* key);

  HRESULT Commit();
  HRESULT Rollback();
  HRESULT ResetToAdminValues();
  // Commits, then writes the file when DRX_SETTINGS_PATH is set: S_OK, or E_FAIL
  // when the file cannot be written (the committed values stay in memory).
  HRESULT SaveRepository();
  // Reads the repository's file again (as a fresh process would): the current and
  // committed values become the file's, or empty without a file.
  HRESULT Reload();
  // The file of a repository name under DRX_SETTINGS_PATH; empty without the variable
  // or for a name that is not letters, digits, '_', '-' and '.' (or holds "..").
  static DRXString GetStoragePath(const char* name);

  // Test support: administrator values, and the next read or write failing.
  void SetAdminSetting(const char* key, const DRXString& text);
  static void FailNextRead() noexcept;
  static void FailNextWrite() noexcept;
  // Empties every repository (values, committed and administrator values).
  static void ResetAllForTests();

 private:
  explicit DRXSettingRepository(const char* name);
  using Store = std::map<std::string, std::vector<std::string>>;

  DRXString name_;
  Store current_;
  Store committed_;
  Store admin_;
};
