// Shared helpers of the operator capture tests: the 2 x 2 shell on the
// bicubic wave, scoped temporary folders and file reading.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"

namespace utl_operator_test {

// The wave z = 0.87 sin(x) sin(y) over [0, 4]^2 (a bicubic spline of 12 x 12
// control points) cut at its knots x = 2 and y = 2 into four faces sewn into
// one open shell (owned by the caller): 4 faces, 12 edges, 9 vertices.
inline KorBrShell* wave_shell() {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(12, 4.0));
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      KorCgSplineSurface* part = wave->clone();
      part->trim_extend(KorInterval(2.0 * i, 2.0 * i + 2.0), KorInterval(2.0 * j, 2.0 * j + 2.0));
      faces.append(new KorBrFace(part, true));
    }
  KorBrShell* shell = nullptr;
  if (KorBr_CreateShell(faces, shell).failed()) {
    for (KorBrFace* f : faces) delete f;
    return nullptr;
  }
  return shell;
}

// A folder of its own below the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korutl_operatorsXXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) path_ = buffer.data();
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) lines.push_back(line);
  return lines;
}

}  // namespace utl_operator_test
