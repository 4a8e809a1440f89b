// The deviation of objects from the projection objects: curves, surfaces and
// scan meshes measured against reference surfaces, the sign of the distance,
// and what the measurement draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorJournalRecorder.h"
#include "KorSbQrtBSpline.h"
#include "KorScAttrib.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// The type is the one value that varies between scenes. The gap test sets its own record, which
// equals this one for type 2 except that its second argument is true.
KorDMParam::Proj projdev_record(int type) {
  return KorDMParam::Proj(type, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir());
}

// A flat bicubic spline surface on z = height over [x0, x1] x [y0, y1]; with
// `flipped` u runs along y, so that the normal points down.
KorCgSplineSurface* projdev_flat(double x0, double x1, double y0, double y1, double height, bool flipped = false) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  const std::size_t n = basis.n_coeff();
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) {
      // The control points are spread evenly from one border to the other, so i = 0 gives a = 0
      // and i = n - 1 gives a = 1. Even control points do not make position linear in the
      // parameter, which is why the tests evaluate the surface at a sample's stored parameter
      // instead of computing x and y from it.
      const double a = static_cast<double>(i) / (n - 1);
      const double b = static_cast<double>(j) / (n - 1);
      // Swapping a and b covers the same rectangle but exchanges the two tangent directions, which
      // turns their cross product, the normal, around.
      pts.append(flipped ? Kor3dPoint(x0 + (x1 - x0) * b, y0 + (y1 - y0) * a, height)
                         : Kor3dPoint(x0 + (x1 - x0) * a, y0 + (y1 - y0) * b, height));
    }
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

// A planar cubic wave in z = height running along x over [0, 4].
KorCgSplineCurve* projdev_wave(double height) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 4.0), 4, 1);
  // All control points share one z and keep y within -0.8 to 0.8, so the curve stays at exactly
  // that height and well inside a reference plane with y from -2 to 2.
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(4.0 * i / (basis.n_coeff() - 1), (i % 2 ? 0.8 : -0.8), height));
  return new KorCgSplineCurve(basis, points);
}

// Flag 0 asks for the largest deviation, flag 1 for every deviation and flag 5 for colouring.
// Tests that want gaps set flag 2 themselves on the returned options.
KorDMProjDiagOptions projdev_options(bool max, bool every, bool coloured = false) {
  KorDMProjDiagOptions options;
  options.flags[0] = max;
  options.flags[1] = every;
  options.flags[5] = coloured;
  options.values[2] = 1.0;
  options.values[3] = 1.0;
  return options;
}

// A base with a view and the objects of a test, freed at the end.
struct ProjDevScene {
  // Declared before the base, so that it is destroyed after it: the base is given a pointer to
  // this view.
  KorDiDraw view;
  KorDMProjBase base{nullptr};
  std::vector<KorDMObject*> objects;
  explicit ProjDevScene(int type) {
    base.set_parameter(projdev_record(type));
    base.attach_view(&view);
    base.set_view_level(1);
  }
  // The body runs while view and base still exist, so each object can leave the base and take its
  // items out of the view before it is deleted. Objects that were not added as references go
  // through the same steps.
  ~ProjDevScene() {
    for (KorDMObject* o : objects) {
      base.remove_proj_object(o, true);
      if (KorDMProjDiag* d = o->get_proj_diag()) d->clear_display(&view);
      o->delete_object(false);
    }
  }
  KorDMObject* add(KorCgEntity* entity, bool reference) {
    auto* object = new KorDMObject(entity, nullptr);
    // Stored before the registration is checked, so the destructor frees the object even if that
    // check fails. The check is an EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    objects.push_back(object);
    if (reference) {
      EXPECT_TRUE(base.add_proj_object(object, true));
    }
    return object;
  }
  // The recorded item of a diagnosis slot (null when the slot shows nothing).
  const KorDiRecordedItem* slot(KorDMObject* object, std::size_t k) const {
    // Three cases give null: the object has no diagnosis, the diagnosis has fewer keys than k + 1,
    // or the view holds no item under the key.
    const KorDMProjDiag* d = object->get_proj_diag();
    if (!d || k >= d->get_item_keys().size()) return nullptr;
    return view.find(d->get_item_keys()[k]);
  }
};

}  // namespace

TEST(KorDMProjBaseDeviation, ACurveHalfAUnitAboveAPlaneIsHalfAUnitAwayAtEverySample) {
  ProjDevScene scene(2);
  scene.add(projdev_flat(-1, 5, -2, 2, 0.0), true);
  KorCgSplineCurve* wave = projdev_wave(0.5);
  // The expected positions come from a separate copy, so they do not depend on the object being
  // measured.
  const std::unique_ptr<KorCgSplineCurve> copy(wave->clone());
  KorDMObject* curve = scene.add(wave, false);

  ASSERT_TRUE(scene.base.compute_deviation(curve, projdev_options(true, false)));
  const KorDMProjDiag* d = curve->get_proj_diag();
  ASSERT_EQ(d->get_number_points(), 20);  // one span between the curve's two ends: 19 steps
  for (int i = 0; i < d->get_number_points(); ++i) {
    const auto* par = dynamic_cast<const KorDMCurvePar*>(d->get_parameter(i));
    ASSERT_NE(par, nullptr);
    // Each sample is checked through its own parameter, so the test does not assume how the
    // samples are spread along the curve. The sample itself is a plain evaluation and is held to
    // 1e-12, its projection to 1e-7.
    const Kor3dPoint s = copy->position(par->get_param());
    EXPECT_LT(d->get_orig_point(i).distance(s), 1e-12) << i;
    EXPECT_LT(d->get_proj_point(i).distance(Kor3dPoint(s.x(), s.y(), 0.0)), 1e-7) << i;
    // The value is positive for a curve above the plane, whereas a surface at the same height with
    // its normal up gets -0.5 in the next test.
    EXPECT_NEAR(d->get_distance(i), 0.5, 1e-7) << i;
    EXPECT_TRUE(d->is_projected(i)) << i;
  }
  EXPECT_NEAR(d->get_max_error(), 0.5, 1e-7);
  const KorDiRecordedItem* label = scene.slot(curve, 2);
  ASSERT_NE(label, nullptr);
  const auto* text = label->content_as<KorDi3dStringArrayItem>();
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->strings().size(), 1u);
  // The label has a leading space and four decimals, so an error within the 1e-7 allowed above
  // does not change the text.
  EXPECT_EQ(std::string(text->strings()[0].c_str()), " 3D:0.5000");
}

namespace {

// An n x n grid of vertices over [0, 1]^2 on z = h(x, y), faces counter-
// clockwise seen from above (normals up).
KorScMesh* projdev_scan(int n, double (*h)(double, double)) {
  // Vertices are stored row by row, vertex (i, j) at index n * j + i. n must be at least 2, since
  // the coordinates are divided by n - 1.
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = static_cast<double>(i) / (n - 1), y = static_cast<double>(j) / (n - 1);
      v.append(mesh->create_vertex(Kor3dPoint(x, y, h(x, y))));
    }
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      // Both triangles of a square share the diagonal from its first corner. With n = 6 the first
      // square gives the faces 0, 1, 7 and 0, 7, 6.
      mesh->create_face(KorArray<KorScVertex*>{v[n * j + i], v[n * j + i + 1], v[n * j + i + n + 1]});
      mesh->create_face(KorArray<KorScVertex*>{v[n * j + i], v[n * j + i + n + 1], v[n * j + i + n]});
    }
  return mesh;
}

// Rises from 0.3 along the sides x = 0 and y = 0 to 0.5 at (1, 1), so the vertices carry differing
// values and a mix-up between them would show. The slope is small, so the normals still point up.
double projdev_dome(double x, double y) {
  return 0.3 + 0.2 * x * y;
}

}  // namespace

// Measures the same square at height 0.5 over the plane z = 0 twice, with its normal up and then
// down. Points and projections agree in both runs; the sign of the distance alone changes.
TEST(KorDMProjBaseDeviation, TheSignFollowsTheSurfaceNormal) {
  for (bool flipped : {false, true}) {
    ProjDevScene scene(2);
    scene.add(projdev_flat(-2, 3, -2, 3, 0.0), true);
    KorCgSplineSurface* upper = projdev_flat(0, 1, 0, 1, 0.5, flipped);
    const std::unique_ptr<KorCgSplineSurface> copy(static_cast<KorCgSplineSurface*>(upper->clone()));
    KorDMObject* object = scene.add(upper, false);
    KorDMProjDiagOptions options = projdev_options(true, true);
    // Four steps in each direction give 5 x 5 = 25 samples.
    options.discretization = 4;
    ASSERT_TRUE(scene.base.compute_deviation(object, options));
    const KorDMProjDiag* d = object->get_proj_diag();
    ASSERT_EQ(d->get_number_points(), 25);
    for (int i = 0; i < 25; ++i) {
      const auto* par = dynamic_cast<const KorDMSurfacePar*>(d->get_parameter(i));
      ASSERT_NE(par, nullptr);
      const Kor3dPoint s = copy->position(par->get_uv());
      EXPECT_LT(d->get_orig_point(i).distance(s), 1e-12);
      EXPECT_LT(d->get_proj_point(i).distance(Kor3dPoint(s.x(), s.y(), 0.0)), 1e-7) << i;
      // Normal up: the plane lies against it.
      EXPECT_NEAR(d->get_distance(i), flipped ? 0.5 : -0.5, 1e-7) << i;
    }
    // Needles (slot 3) and the displaced grid (slot 4): per grid edge its two
    // projected ends, then its two sample points.
    EXPECT_NE(scene.slot(object, 3), nullptr);
    const KorDiRecordedItem* grid = scene.slot(object, 4);
    ASSERT_NE(grid, nullptr);
    const auto* segments = grid->content_as<KorDi3dPointArrayItem>();
    // The 5 x 5 grid has 5 rows and 5 columns of 4 edges each, 40 in all, and every edge
    // contributes 4 points. Within each group of four, k % 4 below 2 selects the projected ends at
    // z = 0 and the rest the samples at z = 0.5.
    ASSERT_EQ(segments->n_points(), 4u * 40u);
    EXPECT_EQ(segments->representation_mode(), 1);
    for (std::size_t k = 0; k < segments->n_points(); ++k)
      EXPECT_NEAR(segments->points()[k].z(), k % 4 < 2 ? 0.0 : 0.5, 1e-7) << k;
    const auto* style = grid->attribute_as<KorDaGaAttrib>();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->colour(), 16);
    EXPECT_EQ(style->point_size(), 1);
    EXPECT_EQ(style->line_width(), 1);
  }
}

TEST(KorDMProjBaseDeviation, SurfacesAndScansAreColouredBySignedDistance) {
  ProjDevScene scene(2);
  scene.add(projdev_flat(-2, 3, -2, 3, 0.0), true);
  KorDMObject* scan = scene.add(projdev_scan(6, projdev_dome), false);
  KorDMObject* surface = scene.add(projdev_flat(0, 1, 0, 1, 0.25), false);
  KorDMProjDiagOptions options = projdev_options(false, true, true);
  // Five steps give the surface 6 x 6 = 36 vertices, the same number as the 6 x 6 scan has of its
  // own.
  options.discretization = 5;
  // The coloured mesh sits in a different slot for each kind of object: 4 for a scan, 5 for a
  // surface.
  const struct {
    KorDMObject* object;
    std::size_t slot;
    std::size_t vertices;
  } rows[] = {{scan, 4, 36}, {surface, 5, 36}};
  for (const auto& row : rows) {
    ASSERT_TRUE(scene.base.compute_deviation(row.object, options));
    const KorDiRecordedItem* item = scene.slot(row.object, row.slot);
    ASSERT_NE(item, nullptr) << row.slot;
    const auto* coloured = item->content_as<KorDiColoredMeshItem>();
    ASSERT_NE(coloured, nullptr);
    ASSERT_EQ(coloured->mesh().positions.size(), row.vertices);
    EXPECT_EQ(coloured->mapping_mode(), 0);
    // Each vertex lies above the plane z = 0, its normal up: its value is
    // minus its height.
    for (std::size_t i = 0; i < row.vertices; ++i)
      EXPECT_NEAR(coloured->mesh().values[i], -coloured->mesh().positions[i].z(), 1e-7) << row.slot << " " << i;
    EXPECT_EQ(scene.slot(row.object, 3), nullptr);  // no needles under colouring
  }
}

TEST(KorDMProjBaseDeviation, ACurveAcrossTwoSeparatedSurfacesShowsItsGapWithItsLabel) {
  // Side by side with space between: a gap; one above the other, the upper
  // one hiding the start of the lower one: the pieces meet at a step, again
  // a gap (seen along the direction the pieces do not overlap).
  const struct {
    const char* name;
    double first_end, second_start, second_height;
  } rows[] = {{"side by side", 1.8, 2.2, 0.0}, {"stacked", 2.2, 1.8, -0.3}};
  for (const auto& row : rows) {
    ProjDevScene scene(2);
    // Replaces the record set by the scene's constructor before any object is added.
    scene.base.set_parameter(
        KorDMParam::Proj(2, true, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
    scene.add(projdev_flat(-1, row.first_end, -1, 1, 0.0), true);
    scene.add(projdev_flat(row.second_start, 5, -1, 1, row.second_height), true);
    // The control points lie evenly on one line, so the curve runs straight from x = 0 to x = 4 at
    // z = 0.5 and crosses from the first surface to the second.
    const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
    KorArray<Kor3dPoint> points;
    for (std::size_t i = 0; i < basis.n_coeff(); ++i)
      points.append(Kor3dPoint(4.0 * i / (basis.n_coeff() - 1), 0.0, 0.5));
    KorDMObject* curve = scene.add(new KorCgSplineCurve(basis, points), false);
    KorDMProjDiagOptions options = projdev_options(true, false);
    options.flags[2] = true;
    options.flags[3] = true;
    options.values[0] = 0.01;
    // The projection finds the gap and stores its two ends in the diagnosis; the later
    // compute_deviation call puts the label in the view.
    ASSERT_TRUE(scene.base.project_object(curve, options, nullptr)) << row.name;
    const auto* d = static_cast<const KorDMCurveProjDiag*>(curve->get_proj_diag());
    const KorArray<Kor3dPoint>& pair = d->get_gap();
    ASSERT_EQ(pair.size(), 2u) << row.name;
    EXPECT_TRUE(d->get_overlap().empty()) << row.name;
    // The ends are copied because pair refers into the diagnosis, which is handed to
    // compute_deviation again before the label is compared.
    const Kor3dPoint a = pair[0], b = pair[1];
    // The facing ends lie on the two surfaces, at or within their borders.
    EXPECT_NEAR(a.z(), 0.0, 1e-9) << row.name;
    EXPECT_NEAR(b.z(), row.second_height, 1e-9) << row.name;
    EXPECT_LE(a.x(), row.first_end + 1e-9) << row.name;
    EXPECT_GE(b.x(), row.second_start - 1e-9) << row.name;
    EXPECT_GT(b.x(), a.x()) << row.name;
    scene.base.compute_deviation(curve, options);
    const KorDiRecordedItem* labels = scene.slot(curve, 8);
    ASSERT_NE(labels, nullptr) << row.name;
    const auto* text = labels->content_as<KorDi3dStringArrayItem>();
    ASSERT_EQ(text->strings().size(), 1u);
    char expected[32];
    // The label shows the distance in space, not along x: side by side it is at least 2.2 - 1.8 =
    // 0.4, and stacked it includes the 0.3 step in height.
    std::snprintf(expected, sizeof expected, " G:%.4f", a.distance(b));
    EXPECT_EQ(text->strings()[0].str(), expected) << row.name;
    EXPECT_NE(scene.slot(curve, 6), nullptr) << row.name;
    EXPECT_NE(scene.slot(curve, 7), nullptr) << row.name;
    EXPECT_EQ(scene.slot(curve, 9), nullptr) << row.name;
  }
}

// The curve runs along x at y = 0.3 and z = 0.5. Against the line on the x axis both offsets
// count, sqrt(0.09 + 0.25) or about 0.583; against the plane z = 0 the height alone does. Both
// references reach past the ends of the curve, so no projection is cut off at a border.
TEST(KorDMProjBaseDeviation, CurvesAreMeasuredAgainstReferenceCurvesAndAgainstTheMeshBox) {
  const struct {
    const char* name;
    int type;
    double expected;
  } rows[] = {{"reference curve", 1, std::sqrt(0.3 * 0.3 + 0.5 * 0.5)}, {"mesh box", 3, 0.5}};
  for (const auto& row : rows) {
    ProjDevScene scene(row.type);
    if (row.type == 1)
      scene.add(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(-1, 0, 0), Kor3dPoint(6, 0, 0)}), true);
    else
      scene.add(projdev_flat(-1, 5, -2, 2, 0.0), true);
    const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
    KorArray<Kor3dPoint> points;
    for (std::size_t i = 0; i < basis.n_coeff(); ++i)
      points.append(Kor3dPoint(4.0 * i / (basis.n_coeff() - 1), 0.3, 0.5));
    KorDMObject* curve = scene.add(new KorCgSplineCurve(basis, points), false);
    ASSERT_TRUE(scene.base.compute_deviation(curve, projdev_options(true, true))) << row.name;
    const KorDMProjDiag* d = curve->get_proj_diag();
    ASSERT_EQ(d->get_number_points(), 20) << row.name;
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(d->is_projected(i)) << row.name << " " << i;
      EXPECT_NEAR(d->get_distance(i), row.expected, 1e-6) << row.name << " " << i;
      // The stored distance and the stored pair of points are checked separately, so they must
      // also agree with each other.
      EXPECT_NEAR(d->get_proj_point(i).distance(d->get_orig_point(i)), row.expected, 1e-6) << row.name << " " << i;
    }
  }
}

// A false result means that nothing was measured, not that nothing happened: the gap label is
// still drawn and the surface is still sampled.
TEST(KorDMProjBaseDeviation, WithoutDeviationsAskedForOrWithoutMeansToMeasureNothingIsMeasured) {
  ProjDevScene scene(2);
  scene.add(projdev_flat(-1, 5, -2, 2, 0.0), true);
  KorDMObject* curve = scene.add(projdev_wave(0.5), false);
  EXPECT_FALSE(scene.base.compute_deviation(nullptr, projdev_options(true, true)));

  // Only gaps asked for: drawn, not measured, no trace.
  KorJournalRecorder journal;
  scene.base.attach_journal(&journal);
  scene.base.set_debug_level(1);
  // Drops whatever attaching the journal and setting the debug level may have written, so the
  // emptiness check below covers the deviation call by itself.
  journal.clear();
  auto* d = static_cast<KorDMCurveProjDiag*>(curve->get_proj_diag());
  d->append_to_gap(Kor3dPoint(0, 0, 0));
  d->append_to_gap(Kor3dPoint(1, 0, 0));
  KorDMProjDiagOptions gaps = projdev_options(false, false);
  gaps.flags[2] = true;
  EXPECT_FALSE(scene.base.compute_deviation(curve, gaps));
  EXPECT_EQ(d->get_number_points(), 0);
  EXPECT_NE(scene.slot(curve, 8), nullptr);
  EXPECT_TRUE(journal.lines().empty());

  // Inactive: drawn, not measured.
  d->set_activity(false);
  EXPECT_FALSE(scene.base.compute_deviation(curve, projdev_options(true, true)));
  EXPECT_EQ(d->get_number_points(), 0);
  // Switched on again because the same curve has to be measured further down.
  d->set_activity(true);

  // A surface against reference curves: sampled, nothing measured.
  ProjDevScene curves(1);
  curves.add(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}), true);
  KorDMObject* surface = curves.add(projdev_flat(0, 1, 0, 1, 0.5), false);
  KorDMProjDiagOptions options = projdev_options(true, true);
  // Two steps give 3 x 3 = 9 samples, which are kept but all stay unprojected.
  options.discretization = 2;
  EXPECT_FALSE(curves.base.compute_deviation(surface, options));
  const KorDMProjDiag* s = surface->get_proj_diag();
  ASSERT_EQ(s->get_number_points(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(s->is_projected(i)) << i;
  EXPECT_EQ(curves.view.n_items(), 0u);  // no projected sample: no deviation item

  // Measured: traced.
  EXPECT_TRUE(scene.base.compute_deviation(curve, projdev_options(true, true)));
  ASSERT_FALSE(journal.lines().empty());
  EXPECT_EQ(journal.lines()[0], "in: KorDMProjBase::compute_deviation");
  // The journal is declared after the scene and so is destroyed first; detaching it keeps the base
  // from holding a dangling pointer while the scene is taken down.
  scene.base.attach_journal(nullptr);

  // Without a view nothing is drawn and nothing breaks.
  KorDMProjBase bare(nullptr);
  bare.set_parameter(projdev_record(2));
  EXPECT_TRUE(bare.compute_deviation(curve, projdev_options(true, true)));
}
