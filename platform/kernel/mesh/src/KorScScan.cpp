// KorScScan: scan lines of a scan mesh (adding, reading, keeping them in step
// with vertex removal and copies).
#include "KorScScan.h"

#include <cmath>
#include <string>

#include "KorScIterators.h"

// Keeps the vertices of a mesh grouped into scan lines. lines_ holds the vertices of each line and
// every vertex of a line carries that line's index in scan_line_; adding, removing and copying
// must change both together. A line emptied by vertex removal keeps its place, so the indices of
// later lines stay valid.
KOR_DEFINE_TYPE(KorScScan);

KorScScan* KorScScan::clone() const {
  auto* copy = new KorScScan();
  copy->copy_all_from(*this);
  return copy;
}

void KorScScan::clear() {
  lines_.clear();
  KorScMesh::clear();
}

KorResult KorScScan::add_scan_line(const KorArray<Kor3dPoint>& points, KorArray<KorScVertex*>* vertices) {
  if (points.is_empty()) return KorResult::failure("add_scan_line: the scan line has no points");
  // All points are checked before the first vertex is made, so a refused line adds nothing to the
  // mesh.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Kor3dPoint& p = points[i];
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
      return KorResult::failure(
          KorString("add_scan_line: point " + std::to_string(i) + " has a coordinate that is not finite"));
  }
  const int index = static_cast<int>(lines_.size());
  KorArray<KorScVertex*> line;
  line.reserve(points.size());
  for (const Kor3dPoint& p : points) {
    KorScVertex* v = new_vertex(p);
    v->scan_line_ = index;
    line.append(v);
  }
  // Must come before the move below, which gives the contents of line away.
  if (vertices) vertices->append(line);
  lines_.append(std::move(line));
  return KorResult::success();
}

const KorArray<KorScVertex*>& KorScScan::scan_line(std::size_t i) const {
  static const KorArray<KorScVertex*> none;
  return i < lines_.size() ? lines_.data()[i] : none;
}

// Membership is tested before the vertex is read; a vertex of this mesh outside any line carries a
// negative index.
long KorScScan::scan_line_of(const KorScVertex* vertex) const {
  return contains(vertex) ? static_cast<long>(vertex->scan_line_) : -1;
}

void KorScScan::vertex_removing(KorScVertex* vertex) {
  const int index = vertex->scan_line_;
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return;
  KorArray<KorScVertex*>& line = lines_.data()[index];
  const long at = line.find(vertex);
  if (at >= 0) line.remove(static_cast<std::size_t>(at));
  vertex->scan_line_ = -1;
}

void KorScScan::copy_extra(const KorScMesh& source, const KorScVertexMap& vertex_map) {
  const auto* scan = dynamic_cast<const KorScScan*>(&source);
  if (!scan) return;
  for (const KorArray<KorScVertex*>& line : scan->lines_) {
    KorArray<KorScVertex*> copied;
    for (KorScVertex* v : line)
      if (KorScVertex* c = vertex_map.retrieve(v)) copied.append(c);
    if (copied.is_empty()) continue;
    const int index = static_cast<int>(lines_.size());
    for (KorScVertex* c : copied) c->scan_line_ = index;
    lines_.append(std::move(copied));
  }
}
