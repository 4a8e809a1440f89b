// Display items: validity checks, segment and end-point geometry, boxes and
// the colour mapping of the coloured items.
#include "KorDiItem.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "KorScAttrib.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

// Holds what a view is to draw and judges whether it is fit to be drawn. Constructors store their
// arguments unchecked; is_valid then reports the first defect it meets, while the lookups by index
// have fallback results for an index without data. Boxes start from the points of an item, and the
// direction and vector items widen them by their end points. The coloured items pass their values
// to a KorDiColourScale, which maps a number to a fraction from 0 to 1. A mesh item can also be
// built from a KorScMesh, which is copied into plain arrays during construction.
KOR_DEFINE_TYPE(KorDiItem);
KOR_DEFINE_TYPE(KorDi3dPointArrayItem);
KOR_DEFINE_TYPE(KorDi3dDirectionArrayItem);
KOR_DEFINE_TYPE(KorDi3dVectorArrayItem);
KOR_DEFINE_TYPE(KorDi3dStringArrayItem);
KOR_DEFINE_TYPE(KorDiColoredPolylineItem);
KOR_DEFINE_TYPE(KorDiColoredMeshItem);

namespace {

// Returns false so that a check can give its reason and leave in one statement. The reason may be
// null. A check that succeeds does not come here, so the caller's string then keeps its former
// text.
bool fail(KorString* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

bool finite_vector(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace

// ---- KorDiItem

bool KorDiItem::finite_points(const KorArray<Kor3dPoint>& points, KorString* reason) {
  // An empty array passes, so having no points is not a defect. The first bad point ends the
  // check.
  for (const Kor3dPoint& p : points) {
    if (!finite_vector(p.vector())) return fail(reason, "a point of the item is not finite");
  }
  return true;
}

// Covers the points alone; items that reach beyond them extend this box in their own bbox.
Kor3dBBox KorDiItem::bbox() const {
  Kor3dBBox box;
  for (const Kor3dPoint& p : points()) box.add(p);
  return box;
}

// ---- KorDi3dPointArrayItem

KorDi3dPointArrayItem::KorDi3dPointArrayItem(const KorArray<Kor3dPoint>& points, int mode)
    : points_(points), mode_(mode) {}

// The range test needs the modes to be consecutive, with KorDiPoints lowest and KorDiPolyline
// highest. An odd number of points in segment mode is accepted, since n_segments leaves the last
// one out.
bool KorDi3dPointArrayItem::is_valid(KorString* reason) const {
  if (mode_ < KorDiPoints || mode_ > KorDiPolyline) return fail(reason, "representation mode is not 0, 1 or 2");
  return finite_points(points_, reason);
}

// Segment mode takes points in pairs, so 5 points give 2 segments and the fifth belongs to none.
// Polyline mode joins neighbours, so 5 points give 4 segments.
std::size_t KorDi3dPointArrayItem::n_segments() const {
  switch (mode_) {
    case KorDiSegments:
      return points_.size() / 2;
    case KorDiPolyline:
      // The size is unsigned: without the test, 0 - 1 would wrap to a huge count.
      return points_.size() < 2 ? 0 : points_.size() - 1;
    default:
      return 0;
  }
}

// Testing against n_segments also keeps first + 1 inside the array, and makes the call return
// false in point mode. On false, start and end are left as they were.
bool KorDi3dPointArrayItem::segment(std::size_t index, Kor3dPoint& start, Kor3dPoint& end) const {
  if (index >= n_segments()) return false;
  // Index 2 means points 4 and 5 in segment mode, but points 2 and 3 in a polyline.
  const std::size_t first = mode_ == KorDiSegments ? 2 * index : index;
  start = points_[first];
  end = points_[first + 1];
  return true;
}

// ---- KorDi3dDirectionArrayItem

KorDi3dDirectionArrayItem::KorDi3dDirectionArrayItem(const KorArray<Kor3dPoint>& points,
                                                     const KorArray<Kor3dVector>& directions, double length)
    : points_(points), directions_(directions), length_(length) {}

bool KorDi3dDirectionArrayItem::is_valid(KorString* reason) const {
  if (directions_.size() != points_.size()) return fail(reason, "number of directions differs from number of points");
  // Zero and negative lengths pass. Zero puts the end on the point itself, a negative length puts
  // it on the opposite side.
  if (!std::isfinite(length_)) return fail(reason, "drawn length is not finite");
  for (const Kor3dVector& d : directions_) {
    if (!finite_vector(d)) return fail(reason, "a direction is not finite");
    // end_point divides by this length. Only an exact zero is refused here, not a very short
    // direction.
    if (d.length() == 0.0) return fail(reason, "a direction vanishes");
  }
  return finite_points(points_, reason);
}

// Scales the direction to the drawn length, so its own magnitude has no effect: direction (0, 0,
// 4) with length 2 gives the factor 0.5 and an end 2 above the point. A missing or zero direction
// yields the point itself.
Kor3dPoint KorDi3dDirectionArrayItem::end_point(std::size_t index) const {
  if (index >= points_.size()) return Kor3dPoint();
  if (index >= directions_.size()) return points_[index];
  const double len = directions_[index].length();
  if (len == 0.0) return points_[index];
  return points_[index] + directions_[index] * (length_ / len);
}

Kor3dBBox KorDi3dDirectionArrayItem::bbox() const {
  // The qualified name calls the base version; a plain bbox() would call this method again without
  // end.
  Kor3dBBox box = KorDiItem::bbox();
  for (std::size_t i = 0; i < points_.size(); ++i) box.add(end_point(i));
  return box;
}

// ---- KorDi3dVectorArrayItem

KorDi3dVectorArrayItem::KorDi3dVectorArrayItem(const KorArray<Kor3dPoint>& points, const KorArray<Kor3dVector>& vectors)
    : points_(points), vectors_(vectors) {}

// A zero vector is accepted here, unlike a zero direction, because end_point adds the vector as it
// is and never divides by its length.
bool KorDi3dVectorArrayItem::is_valid(KorString* reason) const {
  if (vectors_.size() != points_.size()) return fail(reason, "number of vectors differs from number of points");
  for (const Kor3dVector& v : vectors_) {
    if (!finite_vector(v)) return fail(reason, "a vector is not finite");
  }
  return finite_points(points_, reason);
}

Kor3dPoint KorDi3dVectorArrayItem::end_point(std::size_t index) const {
  if (index >= points_.size()) return Kor3dPoint();
  if (index >= vectors_.size()) return points_[index];
  return points_[index] + vectors_[index];
}

Kor3dBBox KorDi3dVectorArrayItem::bbox() const {
  Kor3dBBox box = KorDiItem::bbox();
  // The tips are added because they may lie outside the box of the starting points.
  for (std::size_t i = 0; i < points_.size(); ++i) box.add(end_point(i));
  return box;
}

// ---- KorDi3dStringArrayItem

KorDi3dStringArrayItem::KorDi3dStringArrayItem(const KorArray<Kor3dPoint>& points, const KorArray<KorString>& strings)
    : points_(points), strings_(strings) {}

// Only the number of texts is checked, not what they contain, so an empty text passes.
bool KorDi3dStringArrayItem::is_valid(KorString* reason) const {
  if (strings_.size() != points_.size()) return fail(reason, "number of texts differs from number of points");
  return finite_points(points_, reason);
}

// ---- KorDiColourScale

bool KorDiColourScale::is_valid(KorString* reason) const {
  // Mode 0 uses the two range ends and every other mode uses the levels, the same split as in
  // fraction. The order of the two ends is not checked.
  if (mode_ == 0) {
    if (!std::isfinite(low_) || !std::isfinite(high_)) return fail(reason, "colour range is not finite");
    return true;
  }
  if (levels_.is_empty()) return fail(reason, "colour levels are empty");
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    if (!std::isfinite(levels_[i])) return fail(reason, "a colour level is not finite");
    // The increase must be strict: between two equal levels lies a band that no value could fall
    // into.
    if (i > 0 && !(levels_[i - 1] < levels_[i])) return fail(reason, "colour levels do not increase");
  }
  return true;
}

// In mode 0 the position within the range is the result: over -2 to 2, the value 1 gives 3 / 4 =
// 0.75. In the other modes it depends only on the band the value falls into.
double KorDiColourScale::fraction(double value) const {
  // NaN has to be caught first. Its comparisons are all false, so it would slip through the
  // clamping below and be returned as the fraction.
  if (std::isnan(value)) return 0.5;
  if (mode_ == 0) {
    // A range of zero width would divide by zero. It acts as a step instead: 0 below, 1 above and
    // 0.5 exactly on it.
    if (high_ == low_) return value < low_ ? 0.0 : (value > high_ ? 1.0 : 0.5);
    const double f = (value - low_) / (high_ - low_);
    return f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
  }
  // Without levels the last line would divide zero by zero.
  if (levels_.is_empty()) return 0.5;
  // Counts the levels at or below the value, which relies on their increasing order. A value equal
  // to a level belongs to the band above it, and n levels give n + 1 bands. With levels -0.1 and
  // 0.1, the value 0 passes one of two and gives 0.5, while 0.1 passes both and gives 1.
  std::size_t band = 0;
  while (band < levels_.size() && levels_[band] <= value) ++band;
  return static_cast<double>(band) / static_cast<double>(levels_.size());
}

// ---- KorDiColoredPolylineItem

KorDiColoredPolylineItem::KorDiColoredPolylineItem(const KorArray<Kor3dPoint>& points, const KorArray<double>& values,
                                                   const KorInterval& range)
    : points_(points), values_(values), scale_(range) {}

bool KorDiColoredPolylineItem::is_valid(KorString* reason) const {
  if (values_.size() != points_.size()) return fail(reason, "number of values differs from number of points");
  for (double v : values_) {
    // NaN is refused along with the infinities; a polyline has no notion of a missing value, as
    // the mesh item does.
    if (!std::isfinite(v)) return fail(reason, "a value is not finite");
  }
  return scale_.is_valid(reason) && finite_points(points_, reason);
}

double KorDiColoredPolylineItem::colour_fraction(std::size_t index) const {
  return index < values_.size() ? scale_.fraction(values_[index]) : 0.5;
}

// ---- KorDiColoredMeshItem

KorDiColoredMeshItem::KorDiColoredMeshItem(const KorDiMesh& mesh, int mode, const KorInterval& range)
    : mesh_(mesh), given_mode_(mode), scale_(range) {}

KorDiColoredMeshItem::KorDiColoredMeshItem(const KorDiMesh& mesh, int mode, const KorArray<double>& levels)
    : mesh_(mesh), given_mode_(mode), scale_(levels) {}

bool KorDiColoredMeshItem::is_valid(KorString* reason) const {
  // The scale has a mode of its own, set by whether it was built from a range or from levels.
  // Levels given together with mode 0 are refused here.
  if (given_mode_ != scale_.mode()) return fail(reason, "mapping mode does not match the colour scale given");
  if (mesh_.values.size() != mesh_.positions.size()) {
    return fail(reason, "number of vertex values differs from number of vertices");
  }
  for (double v : mesh_.values) {
    // NaN passes on purpose: it marks a vertex without a value, which n_missing_values counts and
    // fraction maps to 0.5.
    if (std::isinf(v)) return fail(reason, "a vertex value is not finite");
  }
  const long n = static_cast<long>(mesh_.positions.size());
  for (const KorArray<int>& face : mesh_.faces) {
    if (face.size() < 3) return fail(reason, "a face has fewer than three vertices");
    for (std::size_t i = 0; i < face.size(); ++i) {
      // The negative test also catches the -1 that mesh_of writes for a vertex it cannot find.
      if (face[i] < 0 || face[i] >= n) return fail(reason, "a face names a vertex that does not exist");
      // Compares a corner with the earlier ones of its face: 0, 1, 2, 1 is refused when the fourth
      // corner meets the second. The cost is quadratic in the corners of one face.
      for (std::size_t j = 0; j < i; ++j) {
        if (face[j] == face[i]) return fail(reason, "a face repeats a vertex");
      }
    }
  }
  return scale_.is_valid(reason) && finite_points(mesh_.positions, reason);
}

double KorDiColoredMeshItem::colour_fraction(std::size_t vertex) const {
  return vertex < mesh_.values.size() ? scale_.fraction(mesh_.values[vertex]) : 0.5;
}

std::size_t KorDiColoredMeshItem::n_missing_values() const {
  std::size_t n = 0;
  for (double v : mesh_.values) n += std::isnan(v) ? 1 : 0;
  return n;
}

namespace {

// Gives a vertex the position at which the iterator reaches it and rewrites the faces in those
// numbers. A null source gives an empty mesh.
KorDiMesh mesh_of(const KorScMesh* source) {
  KorDiMesh out;
  if (!source) return out;
  std::unordered_map<const KorScVertex*, int> index;
  for (KorScMeshVertexIterator it(source); !it.done(); it.next()) {
    const KorScVertex* v = it.current_item();
    // The size is read before the point is appended, so it is the index that the point is about to
    // get.
    index.emplace(v, static_cast<int>(out.positions.size()));
    out.positions.append(v->point());
    const KorScDoubleAttrib* value = KorScDoubleAttrib::cast(v->attribute());
    // Something is appended even without a value, which keeps the values parallel to the
    // positions.
    out.values.append(value ? value->value() : std::numeric_limits<double>::quiet_NaN());
  }
  for (KorScMeshFaceIterator it(source); !it.done(); it.next()) {
    const KorScFace* f = it.current_item();
    KorArray<int> cycle;
    for (std::size_t k = 0; k < f->n_vertices(); ++k) {
      auto found = index.find(f->vertex(k));
      // An unknown vertex is kept as -1 rather than dropped, so that is_valid refuses the face
      // instead of seeing a smaller one.
      cycle.append(found == index.end() ? -1 : found->second);
    }
    out.faces.append(cycle);
  }
  return out;
}

}  // namespace

// The source is read only during construction. Later changes to its vertices or values do not
// reach this item, so showing them takes a new one.
KorDiColoredMeshItem::KorDiColoredMeshItem(const KorScMesh* mesh, int mode, const KorInterval& range)
    : mesh_(mesh_of(mesh)), given_mode_(mode), scale_(range) {}

KorDiColoredMeshItem::KorDiColoredMeshItem(const KorScMesh* mesh, int mode, const KorArray<double>& levels)
    : mesh_(mesh_of(mesh)), given_mode_(mode), scale_(levels) {}
