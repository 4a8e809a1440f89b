// Path services of the host on POSIX calls.
#include "DRXPaths.h"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <string>

namespace {
// Answers path questions through realpath, stat and access, and splits paths as plain text without
// touching the disk. The one shared state is this flag, which DRXRefuseNextWriteAccess arms and
// which the next valid write test or DRXClearPathSwitches disarms.
bool refuseNextWrite = false;
}

void DRXSplitPath(const char* path, DRXString& folder, DRXString& name) {
  folder = DRXString();
  name = DRXString();
  if (!path) return;
  const std::string p(path);
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) {
    name = DRXString(p);
    return;
  }
  folder = DRXString(slash == 0 ? std::string("/") : p.substr(0, slash));
  name = DRXString(p.substr(slash + 1));
}

int DRXGetRealPath(const DRXString& path, DRXString& resolved, int) {
  if (path.IsNull()) return -1;
  // With a null buffer realpath allocates the result itself, so it must be released with free.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return -1;
  resolved = DRXString(real);
  std::free(real);
  return 0;
}

int DRXGetFileInfo(const char* path, DRXFileInfo& info) {
  if (!path || !*path) return -1;
  struct stat st {};
  if (::stat(path, &st) != 0) return -1;
  info.mode = static_cast<unsigned int>(st.st_mode) & 0xFFFFu;
  if (S_ISDIR(st.st_mode)) info.mode |= DRXFileInfoDirectory;
  info.size = static_cast<long long>(st.st_size);
  return 0;
}

int DRXFileAccess(const char* path, int mode) {
  if (!path || !*path || mode < 0 || mode > 7) return -1;
  // Bit 2 is the write bit, so modes 2 and 6 use up the flag while mode 4 leaves it armed.
  if ((mode & 2) && refuseNextWrite) {
    refuseNextWrite = false;
    return -1;
  }
  return ::access(path, mode) == 0 ? 0 : -1;
}

void DRXRefuseNextWriteAccess() noexcept {
  refuseNextWrite = true;
}

void DRXClearPathSwitches() noexcept {
  refuseNextWrite = false;
}
