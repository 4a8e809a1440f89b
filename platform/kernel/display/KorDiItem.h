// Display items of the kernel display layer: transient objects that callers
// build over their points and hand to a view (KorDiDraw), which keeps what it
// shows under a key. The kinds: point arrays (single points, segments or a
// polyline), direction and vector arrays, text labels at points, polylines
// coloured by one value per point, and meshes coloured by one value per
// vertex. Items copy their input; they own nothing else.
#pragma once

#include <cstddef>
#include <utility>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorDisplayExport.h"
#include "KorInterval.h"
#include "KorObject.h"
#include "KorString.h"

class KorScMesh;

// How a point array is drawn.
enum KorDiRepresentationMode : int {
  KorDiPoints = 0,    // each point on its own
  KorDiSegments = 1,  // each consecutive pair (0-1, 2-3, ...) as one segment; a
                      // trailing single point is not drawn
  KorDiPolyline = 2,  // one polyline through all points in order
};

// Base of the display items.
class KOR_DISPLAY_API KorDiItem : public KorObject {
  KOR_DECLARE_TYPE(KorDiItem, KorObject)
 public:
  KorDiItem* clone() const override = 0;
  // Whether a view can draw the item; when not, `reason` (when given) says
  // why. Views refuse invalid items.
  virtual bool is_valid(KorString* reason = nullptr) const = 0;
  // The anchor points of the item.
  virtual const KorArray<Kor3dPoint>& points() const = 0;
  std::size_t n_points() const { return points().size(); }
  // Box of everything the item draws (empty for an item without points).
  virtual Kor3dBBox bbox() const;

 protected:
  // True when every point has finite coordinates; else false with `reason`.
  static bool finite_points(const KorArray<Kor3dPoint>& points, KorString* reason);
};

// A list of points drawn as points, segments or a polyline.
class KOR_DISPLAY_API KorDi3dPointArrayItem : public KorDiItem {
  KOR_DECLARE_TYPE(KorDi3dPointArrayItem, KorDiItem)
 public:
  // `mode` is a KorDiRepresentationMode value (0, 1 or 2); any other value
  // makes the item invalid.
  KorDi3dPointArrayItem(const KorArray<Kor3dPoint>& points, int mode);
  KorDi3dPointArrayItem* clone() const override { return new KorDi3dPointArrayItem(*this); }

  bool is_valid(KorString* reason = nullptr) const override;
  const KorArray<Kor3dPoint>& points() const override { return points_; }
  int representation_mode() const { return mode_; }
  // Number of drawn segments: 0 in mode 0, n / 2 in mode 1, n - 1 in mode 2.
  std::size_t n_segments() const;
  // End points of segment i; false for an index beyond n_segments().
  bool segment(std::size_t index, Kor3dPoint& start, Kor3dPoint& end) const;

 private:
  KorArray<Kor3dPoint> points_;
  int mode_;
};

// Directions of a fixed drawn length at points (a normal, a tangent).
class KOR_DISPLAY_API KorDi3dDirectionArrayItem : public KorDiItem {
  KOR_DECLARE_TYPE(KorDi3dDirectionArrayItem, KorDiItem)
 public:
  // One direction per point; the directions need not be unit vectors (they
  // are drawn with the given length) but must not vanish.
  KorDi3dDirectionArrayItem(const KorArray<Kor3dPoint>& points, const KorArray<Kor3dVector>& directions, double length);
  KorDi3dDirectionArrayItem* clone() const override { return new KorDi3dDirectionArrayItem(*this); }

  bool is_valid(KorString* reason = nullptr) const override;
  const KorArray<Kor3dPoint>& points() const override { return points_; }
  const KorArray<Kor3dVector>& directions() const { return directions_; }
  double length() const { return length_; }
  // points[i] + length * unit(directions[i]) (the point itself for a
  // vanishing direction or an index beyond the points).
  Kor3dPoint end_point(std::size_t index) const;
  Kor3dBBox bbox() const override;

 private:
  KorArray<Kor3dPoint> points_;
  KorArray<Kor3dVector> directions_;
  double length_;
};

// Vectors drawn at points with their own length (offsets, deviations).
class KOR_DISPLAY_API KorDi3dVectorArrayItem : public KorDiItem {
  KOR_DECLARE_TYPE(KorDi3dVectorArrayItem, KorDiItem)
 public:
  KorDi3dVectorArrayItem(const KorArray<Kor3dPoint>& points, const KorArray<Kor3dVector>& vectors);
  KorDi3dVectorArrayItem* clone() const override { return new KorDi3dVectorArrayItem(*this); }

  bool is_valid(KorString* reason = nullptr) const override;
  const KorArray<Kor3dPoint>& points() const override { return points_; }
  const KorArray<Kor3dVector>& vectors() const { return vectors_; }
  // points[i] + vectors[i] (the point itself for an index beyond the vectors).
  Kor3dPoint end_point(std::size_t index) const;
  Kor3dBBox bbox() const override;

 private:
  KorArray<Kor3dPoint> points_;
  KorArray<Kor3dVector> vectors_;
};

// One text label at each point.
class KOR_DISPLAY_API KorDi3dStringArrayItem : public KorDiItem {
  KOR_DECLARE_TYPE(KorDi3dStringArrayItem, KorDiItem)
 public:
  KorDi3dStringArrayItem(const KorArray<Kor3dPoint>& points, const KorArray<KorString>& strings);
  KorDi3dStringArrayItem* clone() const override { return new KorDi3dStringArrayItem(*this); }

  bool is_valid(KorString* reason = nullptr) const override;
  const KorArray<Kor3dPoint>& points() const override { return points_; }
  const KorArray<KorString>& strings() const { return strings_; }

 private:
  KorArray<Kor3dPoint> points_;
  KorArray<KorString> strings_;
};

// Colour mapping shared by the coloured items. A value maps to a fraction of
// the colour scale in [0, 1]:
//   mode 0, over a range [low, high] (given in either order): (value - low) /
//     (high - low), clamped to [0, 1]; a range of length 0 maps values below
//     it to 0, above it to 1 and on it to 0.5;
//   mode 1, over explicit levels l_0 < l_1 < ... < l_{m-1}: the band of the
//     value (the number of levels at or below it, 0..m) divided by m.
class KOR_DISPLAY_API KorDiColourScale {
 public:
  KorDiColourScale() = default;
  explicit KorDiColourScale(const KorInterval& range) : mode_(0), low_(range.start()), high_(range.end()) {
    if (low_ > high_) std::swap(low_, high_);
  }
  explicit KorDiColourScale(const KorArray<double>& levels) : mode_(1), levels_(levels) {}

  int mode() const { return mode_; }
  double low() const { return low_; }
  double high() const { return high_; }
  const KorArray<double>& levels() const { return levels_; }
  // A finite range (mode 0), or at least one finite level in strictly
  // increasing order (mode 1).
  bool is_valid(KorString* reason = nullptr) const;
  // The fraction of the scale for `value` (0.5 for a value that is not a
  // number).
  double fraction(double value) const;

 private:
  int mode_ = 0;
  double low_ = 0.0;
  double high_ = 0.0;
  KorArray<double> levels_;
};

// Points with one value per point, drawn as a polyline coloured over a range.
class KOR_DISPLAY_API KorDiColoredPolylineItem : public KorDiItem {
  KOR_DECLARE_TYPE(KorDiColoredPolylineItem, KorDiItem)
 public:
  KorDiColoredPolylineItem(const KorArray<Kor3dPoint>& points, const KorArray<double>& values,
                           const KorInterval& range);
  KorDiColoredPolylineItem* clone() const override { return new KorDiColoredPolylineItem(*this); }

  bool is_valid(KorString* reason = nullptr) const override;
  const KorArray<Kor3dPoint>& points() const override { return points_; }
  const KorArray<double>& values() const { return values_; }
  const KorDiColourScale& scale() const { return scale_; }
  // Colour-scale fraction of point i (0.5 beyond the values).
  double colour_fraction(std::size_t index) const;

 private:
  KorArray<Kor3dPoint> points_;
  KorArray<double> values_;
  KorDiColourScale scale_;
};

// The mesh a coloured mesh item draws: vertex positions, one value per vertex
// (NaN: the vertex has no value and is drawn in the neutral colour) and faces
// as lists of at least three vertex indices.
struct KorDiMesh {
  KorArray<Kor3dPoint> positions;
  KorArray<double> values;
  KorArray<KorArray<int>> faces;
};

// A mesh coloured by one value per vertex.
class KOR_DISPLAY_API KorDiColoredMeshItem : public KorDiItem {
  KOR_DECLARE_TYPE(KorDiColoredMeshItem, KorDiItem)
 public:
  // Over a kernel mesh: its vertices in creation order with the value of
  // their double attribute (KorScDoubleAttrib; NaN for a vertex without one)
  // and its faces with their vertex cycles. A null mesh gives an empty item.
  KorDiColoredMeshItem(const KorScMesh* mesh, int mode, const KorInterval& range);
  KorDiColoredMeshItem(const KorScMesh* mesh, int mode, const KorArray<double>& levels);
  // Mapping mode 0 over a range; the mode argument must be 0.
  KorDiColoredMeshItem(const KorDiMesh& mesh, int mode, const KorInterval& range);
  // Mapping mode 1 over explicit levels; the mode argument must be 1.
  KorDiColoredMeshItem(const KorDiMesh& mesh, int mode, const KorArray<double>& levels);
  KorDiColoredMeshItem* clone() const override { return new KorDiColoredMeshItem(*this); }

  // Valid when the mode matches the scale, there is one value per vertex
  // (finite, or NaN for none) and every face has at least three distinct
  // vertex indices within the vertices.
  bool is_valid(KorString* reason = nullptr) const override;
  const KorArray<Kor3dPoint>& points() const override { return mesh_.positions; }
  const KorDiMesh& mesh() const { return mesh_; }
  std::size_t n_faces() const { return mesh_.faces.size(); }
  int mapping_mode() const { return given_mode_; }
  const KorDiColourScale& scale() const { return scale_; }
  // Colour-scale fraction of vertex i (0.5 beyond the values or for a vertex
  // without value).
  double colour_fraction(std::size_t vertex) const;
  // Number of vertices without a value.
  std::size_t n_missing_values() const;

 private:
  KorDiMesh mesh_;
  int given_mode_;
  KorDiColourScale scale_;
};
