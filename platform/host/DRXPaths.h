// Path services of the host: splitting, resolving, file information and
// access tests. The path separator is "/".
#pragma once

#include "DRXHostExport.h"
#include "DRXString.h"

// The directory bit of DRXFileInfo::mode.
inline constexpr unsigned int DRXFileInfoDirectory = 0x4000;

struct DRXFileInfo {
  unsigned int mode = 0;  // type and permission bits; DRXFileInfoDirectory marks a folder
  long long size = 0;     // bytes
};

// Splits `path` at its last "/": `folder` is what comes before it (without a
// trailing separator; "/" for a file of the root), `name` what follows. A path
// without "/" gives an empty folder and the whole path as name; a path ending
// with "/" gives an empty name. A null path gives two empty texts.
DRX_HOST_API void DRXSplitPath(const char* path, DRXString& folder, DRXString& name);

// The absolute form of an existing path, with "." and ".." and links resolved
// and no trailing separator (except the root "/"): 0 and `resolved` set, or -1
// with `resolved` untouched when the path is empty or does not exist.
DRX_HOST_API int DRXGetRealPath(const DRXString& path, DRXString& resolved, int flags = 0);

// The information of `path`: 0 on success, -1 when it cannot be read (`info` untouched).
DRX_HOST_API int DRXGetFileInfo(const char* path, DRXFileInfo& info);

// 0 when `path` allows the access `mode` (0 existence, 2 write, 4 read, 6 read
// and write), -1 when it is refused.
DRX_HOST_API int DRXFileAccess(const char* path, int mode);

// Test support: the next DRXFileAccess with a write mode answers -1 (the
// process may run with rights that ignore permission bits).
DRX_HOST_API void DRXRefuseNextWriteAccess() noexcept;
DRX_HOST_API void DRXClearPathSwitches() noexcept;
