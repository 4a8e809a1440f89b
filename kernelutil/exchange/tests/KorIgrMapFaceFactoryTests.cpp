// Trimmed faces through the exchange text: the square with a hole (on a
// plane and on a spline surface) and the bicubic face, collected at
// digitisation levels 0, 1 and 3, written, read, and built back by the face
// factory; the tessellated area against 1 - pi r^2; digitisations attached
// as written; records of a face whose edge is a straight line are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrUtils.h"
#include "KorCgLine.h"
#include "KorIgrMap.h"
#include "KorIgrMapFaceFactory.h"
#include "KorXTransObj.h"
#include "ScTesselationFactory.h"
#include "ScTriangleMesh.h"
#include "exchange_test_helpers.h"

using namespace xtest;

namespace {

constexpr double kRadius = 0.25;

double tessellated_area(const KorBrFace* face) {
  ScTesselationFactory factory;
  factory.set_tesselation_by_absolute_tolerance(1e-4);
  std::unique_ptr<ScTriangleMesh> mesh(factory.tesselate_triangles(face));
  EXPECT_TRUE(mesh);
  return mesh ? mesh->area() : 0.0;
}

// Writes the face as a trimmed record at the level, reads it back and maps it.
KorBrFace* round_trip(const KorBrFace* face, int level, std::string* text_out = nullptr) {
  std::string text;
  {
    CountingMemory memory;
    const KorXIoOptions options{2, 2, 1, nullptr, 1.0};
    KorXTransObj x(&memory, &options);
    EXPECT_EQ(x.add_KorBrFace(face, true, level, nullptr, false), KorXIoDone);
    TempFile file;
    EXPECT_EQ(x.write_to_file(file.get()), KorXIoDone);
    text = file.text();
  }
  if (text_out) *text_out = text;
  CountingMemory memory;
  const KorXIoOptions options{2, 1, 1, nullptr, 1.0};
  KorXTransObj x(&memory, &options);
  TextStream in(text);
  KorXUtilities::clear();
  const KorResult r = x.read_from_file(in.get(), 0, nullptr);
  EXPECT_TRUE(r.ok()) << r.message().c_str();
  KorCgEntity* e = nullptr;
  const KorResult m = x.get_KorCgEntity(1, e);
  EXPECT_TRUE(m.ok()) << m.message().c_str();
  auto* f = dynamic_cast<KorBrFace*>(e);
  if (!f) delete e;
  return f;
}

}  // namespace

TEST(KorIgrMapFaceFactory, SquareWithHoleAtEveryLevel) {
  const double exact = 1.0 - M_PI * kRadius * kRadius;
  for (bool spline : {false, true}) {
    for (int level : {0, 1, 3}) {
      SCOPED_TRACE(std::string(spline ? "spline" : "plane") + " level " + std::to_string(level));
      std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(kRadius, spline));
      // One directed edge of the outer loop carries a digitisation of its own.
      KorBrDirEdge* marked = face->boundary(0)->loop1()->diredge(1);
      int n = 0;
      double* tuv = nullptr;
      ASSERT_TRUE(KorBrUtils::KorBrDiredge_GetTolDig(marked, n, tuv, 0.01).ok());
      std::unique_ptr<double[]> owned(tuv);
      ASSERT_TRUE(KorBrUtils::KorBrDiredge_AttachExternalTolDig(marked, 0.01, n, tuv));
      std::string text;
      std::unique_ptr<KorBrFace> back(round_trip(face.get(), level, &text));
      ASSERT_TRUE(back);
      EXPECT_NE(text.find(spline ? "surface_type bspsurf" : "surface_type plane"), std::string::npos);
      EXPECT_TRUE(back->check_validity().ok());
      ASSERT_EQ(back->n_boundaries(), face->n_boundaries());
      for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
        const KorBrLoop* lo = face->boundary(b)->loop1();
        const KorBrLoop* lb = back->boundary(b)->loop1();
        ASSERT_TRUE(lb);
        EXPECT_EQ(back->boundary(b)->loop2(), nullptr);
        ASSERT_EQ(lb->n_diredges(), lo->n_diredges());
        for (std::size_t i = 0; i < lo->n_diredges(); ++i) {
          const KorBrDirEdge* d = lb->diredge(i);
          EXPECT_EQ(d->reversed_from_loop(), lo->diredge(i)->reversed_from_loop());
          EXPECT_EQ(d->range().start(), lo->diredge(i)->range().start());
          EXPECT_EQ(d->range().end(), lo->diredge(i)->range().end());
          ASSERT_TRUE(d->edge());
          const bool expect_dig = level == 1 || (level == 3 && lo->diredge(i) == marked);
          EXPECT_EQ(d->tol_dig() != nullptr, expect_dig) << b << " " << i;
          if (expect_dig && level == 3) {
            EXPECT_EQ(d->tol_dig()->tolerance, 0.01);
          }
          if (expect_dig) {
            EXPECT_GE(d->tol_dig()->n_points(), 2u);
          }
        }
      }
      EXPECT_NEAR(tessellated_area(back.get()), exact, 2e-3);
      EXPECT_NEAR(tessellated_area(back.get()), tessellated_area(face.get()), 1e-9);
      for (double u : {0.05, 0.3, 0.5, 0.7, 0.95})
        for (double v : {0.05, 0.5, 0.74, 0.95})
          EXPECT_EQ(back->param_in_face(KorUVPar(u, v)), face->param_in_face(KorUVPar(u, v)));
    }
  }
}

TEST(KorIgrMapFaceFactory, BicubicFaceAndShellOfTrimmedFaces) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  std::unique_ptr<KorBrFace> back(round_trip(face.get(), 0));
  ASSERT_TRUE(back);
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.6, 1.0}) {
      const Kor3dPoint p = face->geometry()->position(KorUVPar(u, v));
      const Kor3dPoint q = back->geometry()->position(KorUVPar(u, v));
      EXPECT_EQ(p.x(), q.x());
      EXPECT_EQ(p.z(), q.z());
    }
  // A shell added trimmed gives one top-level trimsurf per face and no
  // sub-level records.
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  CountingMemory memory;
  const KorXIoOptions options{2, 2, 1, nullptr, 1.0};
  KorXTransObj x(&memory, &options);
  EXPECT_EQ(x.add_KorBrShell(cube.get(), true, 0, nullptr), KorXIoDone);
  EXPECT_EQ(x.number_of_top_level_objects(), 6);
  EXPECT_EQ(x.number_of_objects(), 0);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(x.top_entry(i)->type, KorXIoTrimSurface);
}

TEST(KorIgrMapFaceFactory, RefusedAndEmptyRecords) {
  KorAssertionRecorder recorder;
  CountingMemory memory;
  // A face whose edge is a straight line is refused.
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square());
  KorBrEdge* edge = face->boundary(0)->loop1()->diredge(0)->edge();
  const KorInterval range = edge->range();
  Kor3dPoint a, b;
  ASSERT_TRUE(edge->start_point(a) && edge->end_point(b));
  delete edge->detach_geometry();
  edge->attach_geometry(new KorCgLine(a, Kor3dVector(b.x() - a.x(), b.y() - a.y(), b.z() - a.z()), range), range);
  KorXTrimSurface* rec = nullptr;
  EXPECT_FALSE(KorIgrMap::map_entity(&memory, face.get(), &rec, 0).ok());
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(memory.live(), 0u);
  // A null record: success without a face.
  KorBrFace* none = nullptr;
  EXPECT_TRUE(KorIgrMap::map_entity(static_cast<const KorXTrimSurface*>(nullptr), none).ok());
  EXPECT_EQ(none, nullptr);
  // A record whose surface cannot be mapped.
  KorXTrimSurface empty{};
  const KorResult r = KorIgrMap::map_entity(&empty, none);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(std::string(r.message().c_str()).rfind("KorX entity cannot be mapped to a QRT entity. ", 0), 0u);
  EXPECT_EQ(none, nullptr);
}
