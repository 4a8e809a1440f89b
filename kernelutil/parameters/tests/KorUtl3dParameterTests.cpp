// Tests of the 3D value parameters: array and text forms of points, vectors
// and directions, and the line kind that has neither.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorAssertionRecorder.h"
#include "KorUtl3dParameter.h"
#include "KorUtlParameterTestSupport.h"

// Checks the 3D parameters as objects made by the registry, as holders of number arrays and as
// text. Points and vectors must keep the numbers they are given, directions must come out with
// unit length, and short input must leave the old value alone. Where reports matter, a recorder is
// created before the calls so that its count covers them. The line kind is tested last because it
// reports these conversions instead of performing them.
TEST(KorUtl3dParameter, DefaultsAndRegistryNames) {
  std::unique_ptr<KorUtlParameter> p(KorUtlParameterFactory::create_parameter("Point"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->category(), KorUtlParameter::geometry_3d);
  EXPECT_TRUE(p->name().empty());
  KorArray<double> xyz;
  // The cast to a reference throws if the registry made an object of another kind, so a wrong type
  // cannot pass unnoticed.
  dynamic_cast<KorUtl3dReference&>(*p).get_value(xyz);
  EXPECT_EQ(xyz, (KorArray<double>{0, 0, 0}));
  KorUtl3dParameter<Kor3dDirection> d;
  d.get_value(xyz);
  // The default direction is the z axis, since a zero vector has no unit length.
  EXPECT_EQ(xyz, (KorArray<double>{0, 0, 1}));
  // These near misses differ in case, have an extra letter or are only a leading part, and each
  // creator must refuse all of them.
  for (const char* type : {"point", "Points", "Po", "Vectors", "line"}) {
    for (KorUtlParameterCreator creator :
         {&KorUtl3dParameter<Kor3dPoint>::create_instance, &KorUtl3dParameter<Kor3dVector>::create_instance,
          &KorUtl3dParameter<Kor3dDirection>::create_instance, &KorUtl3dParameter<Kor3dLine>::create_instance}) {
      // The unique_ptr frees the object if a creator makes one after all.
      EXPECT_EQ(std::unique_ptr<KorUtlParameter>(creator(type)), nullptr) << type;
    }
  }
}

// A fourth number is ignored. A direction is divided by its length: {3, 0, 4} has length 5 and
// becomes {0.6, 0, 0.8}.
TEST(KorUtl3dParameter, ArraysSetPointsVectorsAndUnitDirections) {
  struct Case {
    KorArray<double> in;
    Kor3dVector point;      // what a point (and a vector) becomes
    Kor3dVector direction;  // what a direction becomes
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)}},
      {{1, 2, 3, 4}, {1, 2, 3}, {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)}},
      {{0, 0, 2}, {0, 0, 2}, {0, 0, 1}},
      {{3, 0, 4}, {3, 0, 4}, {0.6, 0, 0.8}},
  };
  for (const Case& c : cases) {
    Kor3dPoint p;
    KorUtl_set_value(c.in, p);
    EXPECT_EQ(Kor3dVector(p.x(), p.y(), p.z()), c.point);
    Kor3dVector v;
    KorUtl_set_value(c.in, v);
    EXPECT_EQ(v, c.point);
    Kor3dDirection d;
    KorUtl_set_value(c.in, d);
    // Normalising rounds, so directions are compared within a tolerance, while points and vectors
    // must match exactly.
    EXPECT_NEAR(d.x(), c.direction.x(), 1e-15);
    EXPECT_NEAR(d.y(), c.direction.y(), 1e-15);
    EXPECT_NEAR(d.z(), c.direction.z(), 1e-15);
    EXPECT_NEAR(std::sqrt(d.x() * d.x() + d.y() * d.y() + d.z() * d.z()), 1.0, 1e-15);
  }
}

TEST(KorUtl3dParameter, ShortArraysAndTextsAreReportedAndChangeNothing) {
  KorAssertionRecorder recorder;
  // Starting from non-zero coordinates shows that not even the two numbers given are written.
  Kor3dPoint p(7, 8, 9);
  KorUtl_set_value(KorArray<double>{1, 2}, p);
  EXPECT_EQ(p, Kor3dPoint(7, 8, 9));
  KorUtl3dParameter<Kor3dVector> v;
  EXPECT_FALSE(v.set_value("1,2"));
  EXPECT_FALSE(v.set_value("abc"));
  EXPECT_FALSE(v.set_value(static_cast<const char*>(nullptr)));
  EXPECT_EQ(v.value(), Kor3dVector(0, 0, 0));
  EXPECT_EQ(recorder.count(), 2u);  // the two short lists; no number at all is the caller's report
}

TEST(KorUtl3dParameter, GetValueGivesExactlyThreeNumbers) {
  KorUtl3dParameter<Kor3dVector> v;
  ASSERT_TRUE(v.set_value("1.5,-2,1e-07"));
  // Five old entries show that the output is replaced, neither appended to nor only partly
  // overwritten.
  KorArray<double> out{9, 9, 9, 9, 9};
  v.get_value(out);
  EXPECT_EQ(out, (KorArray<double>{1.5, -2, 1e-7}));
  EXPECT_EQ(v.n_values(), 3u);
}

TEST(KorUtl3dParameter, TextIsANumberListThatReadsBack) {
  KorUtl3dParameter<Kor3dPoint> p;
  p.set_value(KorArray<double>{1, 2.5, -1.0 / 3.0});
  // Six digits cannot hold -1/3, so that number gets its shortest exact text while 1 and 2.5 stay
  // short.
  EXPECT_EQ(korutl_value_text(p), " 1, 2.5, -0.3333333333333333 ");
  KorUtl3dParameter<Kor3dPoint> q;
  // The line reader drops the blanks before it hands the text over.
  ASSERT_TRUE(q.set_value("1,2.5,-0.3333333333333333"));
  EXPECT_EQ(q.value(), p.value());
}

TEST(KorUtl3dParameter, LineHasNoArrayOrTextForm) {
  KorAssertionRecorder recorder;
  KorUtl3dParameter<Kor3dLine> line;
  const Kor3dLine before = line.value();
  // Reading text returns true for a line although nothing is stored; the failure shows only in the
  // reports.
  EXPECT_TRUE(line.set_value("1,2,3,4,5,6"));
  EXPECT_EQ(korutl_value_text(line), " ");
  EXPECT_EQ(line.n_values(), 0u);
  KorArray<double> out{1};
  line.get_value(out);
  // The output array keeps its old entry, so a caller cannot take a filled array as proof that the
  // line gave values.
  EXPECT_EQ(out, KorArray<double>{1});
  line.set_value(KorArray<double>{1, 2, 3, 4, 5, 6});
  EXPECT_EQ(line.value().point(), before.point());
  EXPECT_EQ(line.value().vector(), before.vector());
  EXPECT_EQ(recorder.count(), 5u);
  // The total and the count for this one position are both 5, so no report came from anywhere
  // else.
  EXPECT_EQ(recorder.count_of("utl_3d_parameter", 77), 5u);
}
