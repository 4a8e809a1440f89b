// Tests of the display items: representation modes, end points, validity of
// the input and the colour mapping of the coloured items.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KorDiItem.h"

namespace {

// Builds display items and colour scales from small inputs whose results can be worked out by
// hand, then checks what they report. Most tests share points(), which places point i at (i, 2i,
// 0), so expected end points follow directly from the index; the mesh tests start from
// square_mesh() instead. Constructors accept malformed input, and the fault shows only when
// is_valid() is called, which can also hand back a reason. The tests match a fragment of that
// reason, so rewording a message can break them.
KorArray<Kor3dPoint> points(int n) {
  KorArray<Kor3dPoint> out;
  for (int i = 0; i < n; ++i) out.append(Kor3dPoint(i, 2.0 * i, 0.0));
  return out;
}

struct SegmentCase {
  int mode;
  int n_points;
  std::size_t n_segments;
  // With five points, pair mode starts segment 1 at point 2, while a polyline starts it at point 1
  // because neighbouring segments share a point.
  int second_segment_start;  // index of the start point of segment 1, -1 when none
};

TEST(KorDi3dPointArrayItem, SegmentsFollowTheRepresentationMode) {
  // Five points in KorDiSegments mode give two segments, 0-1 and 2-3, and the odd last point is
  // ignored. A single point gives none in either line mode, yet the item still counts as valid.
  const SegmentCase cases[] = {
      {KorDiPoints, 5, 0, -1},  {KorDiSegments, 4, 2, 2},  {KorDiSegments, 5, 2, 2},
      {KorDiPolyline, 5, 4, 1}, {KorDiPolyline, 1, 0, -1}, {KorDiSegments, 1, 0, -1},
  };
  for (const SegmentCase& c : cases) {
    KorDi3dPointArrayItem item(points(c.n_points), c.mode);
    EXPECT_TRUE(item.is_valid());
    EXPECT_EQ(item.n_segments(), c.n_segments) << c.mode << " " << c.n_points;
    Kor3dPoint a, b;
    if (c.second_segment_start < 0) {
      EXPECT_FALSE(item.segment(1, a, b));
    } else {
      // ASSERT leaves the test here on failure, so a and b are compared only after segment() has
      // filled them.
      ASSERT_TRUE(item.segment(1, a, b));
      EXPECT_EQ(a, item.points()[c.second_segment_start]);
      EXPECT_EQ(b, item.points()[c.second_segment_start + 1]);
    }
    // An index equal to the segment count is the first one out of range and must be refused.
    EXPECT_FALSE(item.segment(c.n_segments, a, b));
  }
}

TEST(KorDi3dPointArrayItem, UnknownModeAndNonFinitePointsAreInvalid) {
  KorString why;
  EXPECT_FALSE(KorDi3dPointArrayItem(points(3), 3).is_valid(&why));
  EXPECT_TRUE(why.contains("mode"));
  EXPECT_FALSE(KorDi3dPointArrayItem(points(3), -1).is_valid());
  KorArray<Kor3dPoint> bad = points(2);
  bad.append(Kor3dPoint(std::numeric_limits<double>::quiet_NaN(), 0, 0));
  EXPECT_FALSE(KorDi3dPointArrayItem(bad, 0).is_valid(&why));
  EXPECT_TRUE(why.contains("finite"));
  // An empty point array is valid; only an unknown mode or a non-finite coordinate is rejected
  // here.
  EXPECT_TRUE(KorDi3dPointArrayItem(KorArray<Kor3dPoint>(), 0).is_valid());
}

TEST(KorDi3dDirectionArrayItem, DirectionsAreDrawnWithTheGivenLength) {
  KorArray<Kor3dVector> dirs = {Kor3dVector(0, 0, 5), Kor3dVector(3, 4, 0)};
  KorDi3dDirectionArrayItem item(points(2), dirs, 0.1);
  ASSERT_TRUE(item.is_valid());
  EXPECT_NEAR(item.end_point(0).distance(item.points()[0]), 0.1, 1e-15);
  // Direction (3, 4, 0) has length 5, so scaling it to 0.1 gives (0.06, 0.08, 0), added to point
  // (1, 2, 0).
  EXPECT_NEAR(item.end_point(1).x(), 1.0 + 0.06, 1e-15);
  EXPECT_NEAR(item.end_point(1).y(), 2.0 + 0.08, 1e-15);
  const Kor3dBBox box = item.bbox();
  // Both points lie at z = 0, so a maximum of 0.1 shows that the box includes the drawn tips as
  // well as the base points.
  EXPECT_NEAR(box.max().z(), 0.1, 1e-15);

  KorString why;
  EXPECT_FALSE(KorDi3dDirectionArrayItem(points(2), KorArray<Kor3dVector>{Kor3dVector(1, 0, 0)}, 1).is_valid(&why));
  EXPECT_TRUE(why.contains("number"));
  // A zero vector cannot be scaled to a given length, so it makes the item invalid even though the
  // counts match.
  EXPECT_FALSE(KorDi3dDirectionArrayItem(points(1), KorArray<Kor3dVector>{Kor3dVector()}, 1).is_valid(&why));
  EXPECT_TRUE(why.contains("vanishes"));
}

TEST(KorDi3dVectorArrayItem, VectorsKeepTheirLength) {
  KorArray<Kor3dVector> vecs = {Kor3dVector(0, 0, 2), Kor3dVector(-1, 0, 0)};
  KorDi3dVectorArrayItem item(points(2), vecs);
  ASSERT_TRUE(item.is_valid());
  EXPECT_EQ(item.end_point(0), Kor3dPoint(0, 0, 2));
  // The vector is added unscaled: (1, 2, 0) + (-1, 0, 0) = (0, 2, 0). These small whole numbers
  // are exact in floating point, so equality needs no tolerance.
  EXPECT_EQ(item.end_point(1), Kor3dPoint(0, 2, 0));
  EXPECT_EQ(item.bbox().max().z(), 2.0);
  EXPECT_FALSE(KorDi3dVectorArrayItem(points(3), vecs).is_valid());
}

TEST(KorDi3dStringArrayItem, OneTextPerPoint) {
  KorArray<KorString> texts = {" 3D:0.1235", " G:2.0000"};
  KorDi3dStringArrayItem item(points(2), texts);
  EXPECT_TRUE(item.is_valid());
  EXPECT_EQ(item.strings()[1], " G:2.0000");
  KorString why;
  EXPECT_FALSE(KorDi3dStringArrayItem(points(1), texts).is_valid(&why));
  EXPECT_TRUE(why.contains("texts"));
}

struct ScaleCase {
  double value;
  double fraction;
};

TEST(KorDiColourScale, RangeMappingClampsAndAcceptsEitherOrder) {
  // Over -3 to 3 the fraction is (value + 3) / 6, so 1.5 gives 4.5 / 6 = 0.75, while -6 and 9
  // clamp to 0 and 1. The reversed interval must give the same fractions.
  const ScaleCase cases[] = {{-3, 0.0}, {-6, 0.0}, {0, 0.5}, {1.5, 0.75}, {3, 1.0}, {9, 1.0}};
  for (const KorInterval& range : {KorInterval(-3, 3), KorInterval(3, -3)}) {
    KorDiColourScale s(range);
    EXPECT_TRUE(s.is_valid());
    for (const ScaleCase& c : cases) EXPECT_DOUBLE_EQ(s.fraction(c.value), c.fraction) << c.value;
  }
  // A zero-width range cannot be divided by, so it acts as a step: 0 below the value, 0.5 on it
  // and 1 above.
  KorDiColourScale point(KorInterval(0, 0));
  EXPECT_EQ(point.fraction(-1), 0.0);
  EXPECT_EQ(point.fraction(0), 0.5);
  EXPECT_EQ(point.fraction(1), 1.0);
  EXPECT_FALSE(KorDiColourScale(KorInterval(0, std::numeric_limits<double>::infinity())).is_valid());
}

TEST(KorDiColourScale, LevelMappingCountsTheLevelsAtOrBelowTheValue) {
  KorDiColourScale s(KorArray<double>{-1.0, 0.0, 1.0, 2.0});
  ASSERT_TRUE(s.is_valid());
  // The fraction is the number of levels reached divided by four: -0.5 has passed only -1, giving
  // 0.25, and 1.9 has passed three, giving 0.75. A value equal to a level counts as having reached
  // it.
  const ScaleCase cases[] = {{-5, 0.0}, {-1, 0.25}, {-0.5, 0.25}, {0, 0.5}, {1.9, 0.75}, {2, 1.0}, {7, 1.0}};
  for (const ScaleCase& c : cases) EXPECT_DOUBLE_EQ(s.fraction(c.value), c.fraction) << c.value;
  // Levels must be strictly ascending and there must be at least one, so equal, descending and
  // empty lists are all invalid.
  EXPECT_FALSE(KorDiColourScale(KorArray<double>{1.0, 1.0}).is_valid());
  EXPECT_FALSE(KorDiColourScale(KorArray<double>{2.0, 1.0}).is_valid());
  EXPECT_FALSE(KorDiColourScale(KorArray<double>()).is_valid());
}

TEST(KorDiColoredPolylineItem, ValuesPerPoint) {
  KorDiColoredPolylineItem item(points(3), KorArray<double>{-1.0, 0.0, 4.0}, KorInterval(-2, 2));
  ASSERT_TRUE(item.is_valid());
  EXPECT_DOUBLE_EQ(item.colour_fraction(0), 0.25);
  EXPECT_DOUBLE_EQ(item.colour_fraction(2), 1.0);
  // Index 3 is past the last of the three points and yields the middle fraction 0.5.
  EXPECT_EQ(item.colour_fraction(3), 0.5);
  EXPECT_FALSE(KorDiColoredPolylineItem(points(2), KorArray<double>{1.0}, KorInterval(-1, 1)).is_valid());
  EXPECT_FALSE(KorDiColoredPolylineItem(points(1), KorArray<double>{std::nan("")}, KorInterval(-1, 1)).is_valid());
}

// Unit square split along the diagonal 0-2 into two triangles of the same winding, with one value
// per vertex.
KorDiMesh square_mesh() {
  KorDiMesh m;
  m.positions = {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)};
  m.values = {-0.2, 0.0, 0.1, 0.2};
  m.faces = {KorArray<int>{0, 1, 2}, KorArray<int>{0, 2, 3}};
  return m;
}

TEST(KorDiColoredMeshItem, ValidMeshWithBothMappingModes) {
  KorDiColoredMeshItem by_range(square_mesh(), 0, KorInterval(-0.2, 0.2));
  ASSERT_TRUE(by_range.is_valid());
  EXPECT_EQ(by_range.n_faces(), 2u);
  EXPECT_DOUBLE_EQ(by_range.colour_fraction(0), 0.0);
  // Vertex 2 holds 0.1, and (0.1 + 0.2) / 0.4 = 0.75.
  EXPECT_DOUBLE_EQ(by_range.colour_fraction(2), 0.75);

  KorDiColoredMeshItem by_levels(square_mesh(), 1, KorArray<double>{0.0, 0.15});
  ASSERT_TRUE(by_levels.is_valid());
  EXPECT_EQ(by_levels.mapping_mode(), 1);
  EXPECT_DOUBLE_EQ(by_levels.colour_fraction(0), 0.0);
  // Vertex 1 holds 0.0, which reaches the first of the two levels and gives 1 / 2.
  EXPECT_DOUBLE_EQ(by_levels.colour_fraction(1), 0.5);
  EXPECT_DOUBLE_EQ(by_levels.colour_fraction(3), 1.0);
}

TEST(KorDiColoredMeshItem, MalformedMeshesAreInvalid) {
  struct Case {
    const char* expected_reason;
    // The lambdas capture nothing, which lets them convert to this plain function pointer.
    void (*spoil)(KorDiMesh&);
  };
  const Case cases[] = {
      {"repeats",
       [](KorDiMesh& m) {
         m.faces[0] = KorArray<int>{0, 1, 1};
       }},
      {"does not exist",
       [](KorDiMesh& m) {
         // Four vertices allow indices 0 to 3, so 4 is the first one too large; the next case
         // covers the negative side.
         m.faces[1] = KorArray<int>{0, 2, 4};
       }},
      {"does not exist",
       [](KorDiMesh& m) {
         m.faces[1] = KorArray<int>{-1, 2, 3};
       }},
      {"fewer than three",
       [](KorDiMesh& m) {
         m.faces[1] = KorArray<int>{0, 2};
       }},
      {"number of vertex values", [](KorDiMesh& m) { m.values.set_size(3); }},
      {"not finite", [](KorDiMesh& m) { m.values[2] = std::numeric_limits<double>::infinity(); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy in one way only, so the reported reason can be tied to that
    // change.
    KorDiMesh m = square_mesh();
    c.spoil(m);
    KorString why;
    EXPECT_FALSE(KorDiColoredMeshItem(m, 0, KorInterval(-1, 1)).is_valid(&why)) << c.expected_reason;
    EXPECT_TRUE(why.contains(c.expected_reason)) << why.c_str();
  }
  KorString why;
  // The mode must agree with the kind of scale passed: 1 needs levels and 0 needs a range, so both
  // crossed combinations fail.
  EXPECT_FALSE(KorDiColoredMeshItem(square_mesh(), 1, KorInterval(-1, 1)).is_valid(&why));
  EXPECT_TRUE(why.contains("mapping mode"));
  EXPECT_FALSE(KorDiColoredMeshItem(square_mesh(), 0, KorArray<double>{0.0}).is_valid());
}

TEST(KorDiItem, CloneIsADeepCopyOfTheSameKind) {
  KorArray<Kor3dPoint> pts = points(3);
  KorDi3dPointArrayItem item(pts, KorDiPolyline);
  std::unique_ptr<KorDiItem> copy(item.clone());
  // Overwriting the caller's array must not reach the clone, which still has to report (0, 0, 0)
  // for its first point.
  pts[0] = Kor3dPoint(9, 9, 9);
  EXPECT_EQ(copy->points()[0], Kor3dPoint(0, 0, 0));
  // The clone answers to its own type and its bases but not to a sibling item type, so cloning
  // through the base pointer keeps the concrete class.
  EXPECT_TRUE(copy->isA(KorDi3dPointArrayItem::type_id()));
  EXPECT_TRUE(copy->isA(KorDiItem::type_id()));
  EXPECT_TRUE(copy->isA(KorObject::type_id()));
  EXPECT_FALSE(copy->isA(KorDi3dVectorArrayItem::type_id()));
  EXPECT_EQ(copy->class_name(), "KorDi3dPointArrayItem");
}

}  // namespace
