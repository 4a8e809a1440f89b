// Shared helpers of the operator capture tests: the 2 x 2 shell on the
// bicubic wave, scoped temporary folders and file reading.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KorBr.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace utl_operator_test {

// The wave z = 0.87 sin(x) sin(y) as a bicubic spline over [x0, x1] x [y0, y1]
// with its control points at the Greville abscissae: patches of one grid share
// their boundary rows, so their common sides coincide exactly.
inline KorCgSplineSurface* wave_patch(double x0, double x1, double y0, double y1, int poles = 8) {
  const KorSbQrtBSpline bu(3, KorInterval(x0, x1), static_cast<size_t>(poles - 2), 1);
  const KorSbQrtBSpline bv(3, KorInterval(y0, y1), static_cast<size_t>(poles - 2), 1);
  KorArray<double> ku, kv;
  bu.get_knots(ku);
  bv.get_knots(kv);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < poles; ++j)
    for (int i = 0; i < poles; ++i) {
      const double x = (ku[i + 1] + ku[i + 2] + ku[i + 3]) / 3.0;
      const double y = (kv[j + 1] + kv[j + 2] + kv[j + 3]) / 3.0;
      points.append(Kor3dPoint(x, y, 0.87 * std::sin(x) * std::sin(y)));
    }
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

// Four wave patches over [0, 4]^2 sewn into one open shell (owned by the
// caller): 4 faces, 12 edges, 9 vertices.
inline KorBrShell* wave_shell() {
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i)
      faces.append(new KorBrFace(wave_patch(2.0 * i, 2.0 * i + 2.0, 2.0 * j, 2.0 * j + 2.0), true));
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
