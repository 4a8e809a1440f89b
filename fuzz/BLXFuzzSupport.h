// Shared pieces of the fuzz targets: a scratch file of the process for the
// readers that take a path, the whole text of a file, and the check that
// stops a run when a reader breaks a promise (a crash libFuzzer records with
// the input that caused it).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace blx_fuzz {

// A folder of the process below $TMPDIR (or /tmp), made on first use and
// removed when the process ends normally.
inline const std::string& scratch_folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string f = std::string(tmp && *tmp ? tmp : "/tmp") + "/blx-fuzz-" + std::to_string(::getpid());
    const std::string command = "mkdir -p '" + f + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    return f;
  }();
  // Registered after the folder's name is built: runs before it is destroyed.
  static const bool removed_at_exit = std::atexit(+[] {
                                        const std::string command = "rm -rf '" + folder + "'";
                                        if (std::system(command.c_str()) != 0)
                                          std::fprintf(stderr, "blx fuzz: %s failed\n", command.c_str());
                                      }) == 0;
  (void)removed_at_exit;
  return folder;
}

// Writes the bytes to `name` in the scratch folder and answers its path.
inline std::string write_scratch(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_folder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

// The whole content of a file ("" when it cannot be opened).
inline std::string read_all(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// A broken promise of a reader: reported on the standard error stream, then
// the process aborts so that libFuzzer keeps the input.
[[noreturn]] inline void broken(const char* target, const char* what) {
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

}  // namespace blx_fuzz
