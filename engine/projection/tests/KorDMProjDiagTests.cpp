// Projection diagnoses: sampling of each kind, read-out and its bounds,
// versions under a cache, and every display slot on a recording view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorSbQrtBSpline.h"
#include "KorScAttrib.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

// Reaches the slot arrays and the common samples to set up states that only
// a fault could produce.
class KorDMProjDiagTestAccess {
 public:
  // Returns the diagnosis's own array rather than a copy, so a test can append to it and leave
  // more attributes than item keys. Whatever is appended must be heap allocated, because
  // clear_display frees it.
  static KorArray<KorAttrib*>& attributes(KorDMProjDiag& d) { return d.attributes_; }
  // Shortening this array alone breaks the rule that the sample arrays of a diagnosis have equal
  // lengths, which is the state the draw test needs.
  static KorArray<double>& dists(KorDMProjDiag& d) { return d.dists(); }
};

// A diagnosis holds item keys and attributes through pointers that clear_display frees, so a
// member-wise copy would free them a second time. Keeping the types non-copyable is checked when
// this file compiles.
static_assert(!std::is_copy_constructible_v<KorDMCurveProjDiag> && !std::is_copy_assignable_v<KorDMCurveProjDiag>);
static_assert(!std::is_copy_constructible_v<KorDMSurfaceProjDiag> && !std::is_copy_constructible_v<KorDMMeshProjDiag>);

namespace {

// A cubic curve over [0, 2] with a kink (C0 breakpoint) at 1: discontinuities
// of quality 3 at 0, 1 and 2.
KorCgSplineCurve* projdiag_kinked_curve() {
  // Two spans of length 1 result, which lets the sampling test compute every expected parameter by
  // hand.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), 3, 3);
  KorArray<Kor3dPoint> points;
  // The heights alternate between 0 and 0.5, so the control polygon turns at each inner point and
  // the C0 breakpoint at 1 is a real corner instead of a smooth join.
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(static_cast<double>(i), (i % 2 ? 0.5 : 0.0), 0.0));
  return new KorCgSplineCurve(basis, points);
}

// Point i is (i, 0.1 i^2, 1), for example (2, 0.4, 1) for i = 2. projdiag_five_samples and the
// needle tests repeat this formula to name the sample points, so a change here has to be made
// there too.
KorCgPolygon* projdiag_polygon(int n) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) points.append(Kor3dPoint(i, 0.1 * i * i, 1.0));
  return new KorCgPolygon(points);
}

// An n x n grid of vertices over [0, 1]^2 on z = 0.2 x y, with triangles.
KorScMesh* projdiag_mesh(int n) {
  // The caller takes over the mesh. In these tests it goes to a KorDMObject, either through
  // ProjDiagObjects::add or through set_geometry.
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // n must be at least 2, since n - 1 is the divisor.
      const double x = static_cast<double>(i) / (n - 1), y = static_cast<double>(j) / (n - 1);
      // Vertices are created row by row, so vertex (i, j) has index n * j + i. The faces below and
      // the tests that address vertices by number depend on this order.
      v.append(mesh->create_vertex(Kor3dPoint(x, y, 0.2 * x * y)));
    }
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      // Each cell is split along the diagonal from (i, j) to (i + 1, j + 1), both triangles
      // running counterclockwise seen from above. For n = 3 the first cell gives 0, 1, 4 and 0, 4,
      // 3, and the whole grid has 2 * 2 * 2 = 8 faces.
      mesh->create_face(KorArray<KorScVertex*>{v[n * j + i], v[n * j + i + 1], v[n * j + i + n + 1]});
      mesh->create_face(KorArray<KorScVertex*>{v[n * j + i], v[n * j + i + n + 1], v[n * j + i + n]});
    }
  return mesh;
}

// Objects of a test, freed at the end (their diagnoses with them).
struct ProjDiagObjects {
  std::vector<KorDMObject*> objects;
  KorDiDraw view;  // where the tests draw
  // The body runs before the members are destroyed, so the view still exists while the items are
  // taken out of it. The display has to be cleared before delete_object, because the diagnosis
  // goes with its object.
  ~ProjDiagObjects() {
    for (KorDMObject* o : objects) {
      if (KorDMProjDiag* d = o->get_proj_diag()) d->clear_display(&view);
      o->delete_object(false);
    }
  }
  // With a cache, the object and its diagnosis take part in undo and redo. Such a cache must be
  // declared before the ProjDiagObjects, so that it outlives the objects deleted at the end of the
  // test.
  KorDMObject* add(KorCgEntity* entity, KorCMCache* cache = nullptr) {
    objects.push_back(new KorDMObject(entity, cache));
    return objects.back();
  }
};

// The tests use flag 0 for the largest deviation, 1 for every needle, 2 for gaps, 3 for overlaps,
// 4 for normal discontinuities and 5 for colouring. values[2] scales the drawn deviations, and the
// 0.5 in values[3] agrees with the range of -0.5 to 0.5 that the coloured mesh test expects.
KorDMProjDiagOptions projdiag_options(std::initializer_list<int> flags, double scale = 1.0) {
  KorDMProjDiagOptions options;
  for (int f : flags) options.flags[static_cast<std::size_t>(f)] = true;
  options.values[2] = scale;
  options.values[3] = 0.5;
  return options;
}

// Five samples of a polygon, each moved down by its distance; sample 1 has
// the largest deviation (0.3, against the sample's direction), sample 3 none
// found.
const double kProjDiagDrop[5] = {0.1, 0.3, 0.2, 0.0, 0.12345};

KorDMProjDiag* projdiag_five_samples(ProjDiagObjects& objects) {
  KorDMObject* object = objects.add(projdiag_polygon(5));
  KorDMProjDiag* d = object->get_proj_diag();
  // The samples have to exist before they are written, since set_proj_information refuses an index
  // outside them. A polygon gives one sample per point whatever the density, hence exactly five.
  d->update(object, 20);
  for (int i = 0; i < 5; ++i) {
    const Kor3dPoint s(i, 0.1 * i * i, 1.0);
    // Sample 1 drops from z = 1 to 0.7 but is stored with distance -0.3, so a search for the
    // largest signed value would wrongly settle on sample 2 with 0.2. Sample 3 is written with its
    // found flag false.
    d->set_proj_information(i, s, s + Kor3dVector(0, 0, -kProjDiagDrop[i]), i == 1 ? -0.3 : kProjDiagDrop[i], i != 3);
  }
  return d;
}

// Expected look of one display slot. The kind is compared as text with the recorded item, and a
// line width of -1 makes the slot test skip that check.
struct ProjDiagSlotStyle {
  const char* kind;
  int mode;                            // representation of a point array, -1 for other items
  int colour, point_size, line_width;  // -1: not set by the diagnosis
};

// What each curve slot shows, by slot.
const ProjDiagSlotStyle kProjDiagCurveSlots[14] = {
    {"KorDi3dPointArrayItem", 1, 13, 1, 1},    {"KorDi3dPointArrayItem", 0, 16, 5, 1},
    {"KorDi3dStringArrayItem", -1, 7, 1, -1},  {"KorDi3dPointArrayItem", 1, 13, 1, 1},
    {"KorDi3dPointArrayItem", 2, 16, 1, 1},    {"KorDiColoredPolylineItem", -1, 1, 1, 3},
    {"KorDi3dPointArrayItem", 1, 22, 1, 1},    {"KorDi3dPointArrayItem", 0, 22, 5, 1},
    {"KorDi3dStringArrayItem", -1, 22, 1, -1}, {"KorDi3dPointArrayItem", 1, 7, 1, 1},
    {"KorDi3dPointArrayItem", 0, 7, 5, 1},     {"KorDi3dStringArrayItem", -1, 7, 1, -1},
    {"KorDi3dPointArrayItem", 0, 1, 5, 1},     {"KorDi3dStringArrayItem", -1, 1, 1, -1},
};

// Null means either that the diagnosis has no slot k or that the view holds no item under its key.
// Tests that expect a hidden slot therefore check the number of keys separately where it matters.
const KorDiRecordedItem* projdiag_slot(const KorDiDraw& view, const KorDMProjDiag* d, std::size_t k) {
  return k < d->get_item_keys().size() ? view.find(d->get_item_keys()[k]) : nullptr;
}

std::string projdiag_text(const KorDiRecordedItem* item, std::size_t k = 0) {
  const auto* labels = item ? item->content_as<KorDi3dStringArrayItem>() : nullptr;
  return labels && k < labels->strings().size() ? labels->strings()[k].str() : std::string("<none>");
}

const KorArray<Kor3dPoint>& projdiag_points(const KorDiRecordedItem* item) {
  // The function returns a reference, so the empty answer must outlive the call; a local array
  // would leave the caller with a dangling reference.
  static const KorArray<Kor3dPoint> none;
  const auto* content = item ? item->content_as<KorDiItem>() : nullptr;
  return content ? content->points() : none;
}

}  // namespace

// ---- sampling ------------------------------------------------------------------------------------------

TEST(KorDMProjDiag, ACurveIsSampledSpanBySpanBetweenItsDiscontinuities) {
  const struct {
    int n;
    int samples;
  } rows[] = {{20, 39}, {2, 3}, {1, 1}};
  // Two spans of n samples share the one at the kink, which gives 2n - 1: 39 for 20 and 3 for 2.
  // With n = 1 a single sample at the start remains.
  for (const auto& row : rows) {
    ProjDiagObjects objects;
    KorDMObject* object = objects.add(projdiag_kinked_curve());
    KorDMProjDiag* d = object->get_proj_diag();
    d->update(object, row.n);
    ASSERT_EQ(d->get_number_points(), row.samples) << row.n;
    EXPECT_EQ(d->get_discretization(), row.n);
    // Both spans have length 1: sample i sits at i / (n - 1).
    for (int i = 0; i < row.samples; ++i) {
      const auto* par = dynamic_cast<const KorDMCurvePar*>(d->get_parameter(i));
      ASSERT_NE(par, nullptr);
      // For n = 20, sample 19 lies at 19 / 19 = 1, the kink, and sample 38 at 2, the end. The case
      // n = 1 is separate because n - 1 would be a zero divisor.
      EXPECT_NEAR(par->get_param(), row.n > 1 ? static_cast<double>(i) / (row.n - 1) : 0.0, 1e-12) << i;
    }
    // A fresh sample has distance 0 until a projection is written. Reading the last index also
    // shows that the distance array is as long as the parameter array.
    EXPECT_EQ(d->get_distance(row.samples - 1), 0.0);
  }
}

TEST(KorDMProjDiag, AnUnchangedCurveKeepsItsSamplesAndAChangedBasisResamplesAndDropsTheGaps) {
  ProjDiagObjects objects;
  KorDMObject* object = objects.add(projdiag_kinked_curve());
  auto* d = static_cast<KorDMCurveProjDiag*>(object->get_proj_diag());
  d->update(object, 20);
  // The address of the first parameter serves as a mark: if it is the same after an update, the
  // samples were kept and not rebuilt.
  const KorDMPar* first = d->get_parameter(0);
  d->set_proj_information(4, Kor3dPoint(1, 2, 3), Kor3dPoint(1, 2, 2), 1.0, true);
  d->append_to_gap(Kor3dPoint(0, 0, 0));
  d->append_to_gap(Kor3dPoint(1, 0, 0));
  d->update(object, 20);
  EXPECT_EQ(d->get_parameter(0), first);
  EXPECT_EQ(d->get_distance(4), 1.0);
  EXPECT_EQ(d->get_gap().size(), 2u);

  auto* curve = static_cast<KorCgSplineCurve*>(object->get_working_entity());
  // The new breakpoint changes the basis without adding a span to the sampling. Three spans of 20
  // would give 58 samples, but 39 are still expected, so the count cannot reveal the resampling;
  // the distance of sample 4 falling back to 0 does.
  ASSERT_TRUE(curve->insert_bp(0.5, 1).ok());
  d->update(object, 20);
  EXPECT_EQ(d->get_number_points(), 39);
  EXPECT_EQ(d->get_distance(4), 0.0);
  EXPECT_TRUE(d->get_gap().empty());
}

TEST(KorDMProjDiag, APolygonHasOneSamplePerPointWhateverTheDensity) {
  ProjDiagObjects objects;
  KorDMObject* object = objects.add(projdiag_polygon(7));
  KorDMProjDiag* d = object->get_proj_diag();
  d->update(object, 3);
  ASSERT_EQ(d->get_number_points(), 7);
  for (int i = 0; i < 7; ++i) {
    const auto* par = dynamic_cast<const KorDMPolygonPar*>(d->get_parameter(i));
    ASSERT_NE(par, nullptr);
    EXPECT_EQ(par->get_index(), i);
  }
  // A second update keeps the samples and their values.
  const KorDMPar* first = d->get_parameter(0);
  d->set_proj_information(2, Kor3dPoint(), Kor3dPoint(), 1.5, true);
  // The density changes from 3 to 40 here without any effect, because it plays no part in sampling
  // a polygon. For a surface the same kind of change forces a new sampling.
  d->update(object, 40);
  EXPECT_EQ(d->get_parameter(0), first);
  EXPECT_EQ(d->get_distance(2), 1.5);
}

TEST(KorDMProjDiag, ASurfaceIsSampledAtTheVerticesOfItsTessellation) {
  ProjDiagObjects objects;
  KorDMObject* object = objects.add(KorBrTest_make_wave_surface(6, 4.0, 0.3));
  auto* d = static_cast<KorDMSurfaceProjDiag*>(object->get_proj_diag());
  d->update(object, 4);
  const KorScMesh* mesh = d->get_mesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(d->get_number_points(), 25);  // 5 x 5 grid points
  // Grid edges: 2 x 5 x 4 isoparametric edges, no diagonals.
  EXPECT_EQ(d->n_grid_edges(), 40u);
  const auto* surface = static_cast<const KorCgSurface*>(object->get_working_entity());
  int i = 0;
  // Sample i belongs to the i-th vertex in iteration order. Evaluating the surface at the sample's
  // parameters must give that vertex's point, which would fail if the two orders drifted apart.
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next(), ++i) {
    const auto* par = dynamic_cast<const KorDMSurfacePar*>(d->get_parameter(i));
    ASSERT_NE(par, nullptr);
    EXPECT_LT(surface->position(par->get_uv()).distance(it.current_item()->point()), 1e-9);
    EXPECT_NE(dynamic_cast<const KorScDoubleAttrib*>(it.current_item()->attribute()), nullptr);
  }
  const KorDMPar* first = d->get_parameter(0);
  d->set_proj_information(2, Kor3dPoint(), Kor3dPoint(), 1.5, true);
  d->update(object, 4);
  EXPECT_EQ(d->get_parameter(0), first);
  EXPECT_EQ(d->get_distance(2), 1.5);
  // Density 4 gave 5 x 5 points; density 6 gives 7 x 7 = 49, so a changed density replaces the
  // tessellation.
  d->update(object, 6);
  EXPECT_EQ(d->get_number_points(), 49);
}

TEST(KorDMProjDiag, AFaceModelledPerHalfEdgeKeepsItsModeButDropsItsSamples) {
  ProjDiagObjects objects;
  KorDMObject* object = objects.add(KorBrTest_make_bicubic_face());
  auto* d = static_cast<KorDMSurfaceProjDiag*>(object->get_proj_diag());
  d->update(object, 4);
  ASSERT_GT(d->get_number_points(), 0);
  // The first update has already produced samples, so the next one must actively discard them
  // rather than merely decline to create new ones.
  object->set_modeling_mode(2);
  ASSERT_EQ(object->get_modeling_mode(), 2);
  d->update(object, 4);
  EXPECT_EQ(d->get_model_mode(), 2);
  EXPECT_EQ(d->get_number_points(), 0);
  EXPECT_EQ(d->get_mesh(), nullptr);
  // Nothing of the former samples is left to read or to draw.
  KorAssertionRecorder recorder;
  // With no samples left even index 0 is out of range: the read reports once and answers with the
  // default point.
  EXPECT_EQ(d->get_orig_point(0), Kor3dPoint());
  EXPECT_EQ(recorder.count_of("kordmprojdiag_i", 117), 1u);
  KorDiDraw& view = objects.view;
  d->draw(projdiag_options({0, 1}), &view, 1);
  EXPECT_EQ(view.n_items(), 0u);
}

TEST(KorDMProjDiag, AScanMeshIsSampledOnceAndAgainOnlyWhenTheObjectTakesAnotherMesh) {
  ProjDiagObjects objects;
  KorDMObject* object = objects.add(projdiag_mesh(4));
  auto* d = static_cast<KorDMMeshProjDiag*>(object->get_proj_diag());
  d->update(object, 20);
  ASSERT_EQ(d->get_number_points(), 16);
  const KorDMPar* first = d->get_parameter(0);
  d->set_proj_information(2, Kor3dPoint(), Kor3dPoint(), 1.5, true);
  // The lower density is ignored as long as the object keeps its mesh, and the diagnosis goes on
  // reporting 20, the density of the sampling that it really holds.
  d->update(object, 3);
  EXPECT_EQ(d->get_parameter(0), first);
  EXPECT_EQ(d->get_distance(2), 1.5);
  EXPECT_EQ(d->get_discretization(), 20);

  // The object's mesh replaced (the old one freed): the diagnosis neither
  // draws nor reads it, and the next update samples the new mesh.
  KorCgEntity* other = projdiag_mesh(3);
  object->set_geometry(other);
  // The pointer is already null before the next update. A draw in between therefore finds no mesh
  // and leaves the slot of the coloured mesh empty.
  EXPECT_EQ(d->get_mesh(), nullptr);
  KorDiDraw& view = objects.view;
  d->draw(projdiag_options({1, 5}), &view, 1);
  EXPECT_EQ(projdiag_slot(view, d, 4), nullptr);
  d->update(object, 3);
  EXPECT_EQ(d->get_number_points(), 9);
  EXPECT_EQ(d->get_mesh(), object->get_working_entity());
}

TEST(KorDMProjDiag, DrawingAScanNeverMovesItsVertices) {
  ProjDiagObjects objects;
  KorDiDraw& view = objects.view;
  KorDMObject* object = objects.add(projdiag_mesh(3));
  KorDMProjDiag* d = object->get_proj_diag();
  d->update(object, 20);
  // A vertex moved in place after the sampling keeps its new position.
  KorScVertex* first = KorScMeshVertexIterator(static_cast<KorScMesh*>(object->get_working_entity())).current_item();
  ASSERT_TRUE(first->set_geometry(Kor3dPoint(0, 0, 5)));
  // The sample point written here is the default point, while the vertex now lies at z = 5. Had
  // the drawing copied sample points into the mesh, both checks below would see the difference.
  d->set_proj_information(0, Kor3dPoint(), Kor3dPoint(0, 0, -1), -1.0, true);
  d->draw(projdiag_options({1, 5}), &view, 1);
  EXPECT_EQ(first->point(), Kor3dPoint(0, 0, 5));
  const KorDiRecordedItem* item = projdiag_slot(view, d, 4);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->content_as<KorDiColoredMeshItem>()->mesh().positions[0], Kor3dPoint(0, 0, 5));
}

TEST(KorDMProjDiag, ObjectsOfTheWrongKindLeaveNoSamples) {
  KorAssertionRecorder recorder;
  ProjDiagObjects objects;
  KorDMObject* curve = objects.add(projdiag_polygon(4));
  KorDMObject* surface = objects.add(KorBrTest_make_wave_surface(5, 2.0, 0.1));
  // These diagnoses are built on their own and belong to no object, so each can be handed an
  // object of a kind it does not handle.
  KorDMCurveProjDiag curve_diag;
  KorDMSurfaceProjDiag surface_diag;
  KorDMMeshProjDiag mesh_diag;
  curve_diag.update(surface, 20);
  surface_diag.update(curve, 20);
  mesh_diag.update(curve, 20);
  curve_diag.update(nullptr, 20);
  // The curve diagnosis reports twice, once for the surface and once for the null object; the
  // other two were each given one wrong object.
  EXPECT_EQ(recorder.count_of("kordmprojdiag", 674), 2u);
  EXPECT_EQ(recorder.count_of("kordmprojdiag", 1147), 1u);
  EXPECT_EQ(recorder.count_of("kordmprojdiag", 1527), 1u);
  for (const KorDMProjDiag* d : {static_cast<KorDMProjDiag*>(&curve_diag), static_cast<KorDMProjDiag*>(&surface_diag),
                                 static_cast<KorDMProjDiag*>(&mesh_diag)})
    EXPECT_EQ(d->get_number_points(), 0) << d->kind();
  // A discretization of -1 marks a diagnosis that has never been sampled, and a refused update
  // leaves it that way.
  EXPECT_EQ(surface_diag.get_discretization(), -1);
  EXPECT_EQ(mesh_diag.get_discretization(), -1);
}

TEST(KorDMProjDiag, ReadingOrWritingOutsideTheSamplesReportsAndAnswersNeutrally) {
  KorAssertionRecorder recorder;
  ProjDiagObjects objects;
  KorDMObject* object = objects.add(projdiag_polygon(3));
  KorDMProjDiag* d = object->get_proj_diag();
  d->update(object, 20);
  d->set_proj_information(1, Kor3dPoint(5, 5, 5), Kor3dPoint(5, 5, 4), 1.0, true);
  // With three samples the valid indices are 0 to 2, so -1 and 3 are the nearest ones outside on
  // either side.
  for (int i : {-1, 3}) {
    EXPECT_EQ(d->get_parameter(i), nullptr);
    EXPECT_EQ(d->get_orig_point(i), Kor3dPoint());
    EXPECT_EQ(d->get_distance(i), 0.0);
    d->set_proj_information(i, Kor3dPoint(9, 9, 9), Kor3dPoint(9, 9, 9), 9.0, true);
  }
  // Each of the four accessors reports under its own number, once for -1 and once for 3.
  EXPECT_EQ(recorder.count_of("kordmprojdiag_i", 110), 2u);
  EXPECT_EQ(recorder.count_of("kordmprojdiag_i", 117), 2u);
  EXPECT_EQ(recorder.count_of("kordmprojdiag_i", 124), 2u);
  EXPECT_EQ(recorder.count_of("kordmprojdiag_i", 136), 2u);
  // The value 9.0 must appear nowhere: a refused write may neither land in a neighbouring sample
  // nor be clamped to the first or last one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d->get_distance(i), i == 1 ? 1.0 : 0.0);
}

TEST(KorDMProjDiag, SamplesAndActivityFollowUndoAndRedo) {
  // Declared ahead of the objects so that it is destroyed after them.
  KorCMCache cache;
  ProjDiagObjects objects;
  KorDMObject* object = objects.add(projdiag_polygon(3), &cache);
  KorDMProjDiag* d = object->get_proj_diag();
  ASSERT_TRUE(cache.open_step(1));
  d->update(object, 20);
  d->set_proj_information(0, Kor3dPoint(0, 0, 1), Kor3dPoint(0, 0, 0), 1.0, true);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  // Step 2 overwrites a value that step 1 wrote and also switches the activity, so going back has
  // to restore both the samples and the flag.
  d->set_proj_information(0, Kor3dPoint(0, 0, 1), Kor3dPoint(0, 0, -1), 2.0, true);
  d->set_activity(false);
  ASSERT_TRUE(cache.close_step());

  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(d->get_distance(0), 1.0);
  EXPECT_TRUE(d->get_activity());
  // State 0 lies before step 1, when update had not yet run, hence no samples at all.
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_EQ(d->get_number_points(), 0);
  // This goes forward over both steps at once, and the values of step 2 must be back, not those of
  // step 1.
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_EQ(d->get_distance(0), 2.0);
  EXPECT_FALSE(d->get_activity());
  EXPECT_EQ(d->get_number_points(), 3);
}

TEST(KorDMProjDiag, ATessellationFollowsUndoAndRedoWithItsVersion) {
  KorCMCache cache;
  ProjDiagObjects objects;
  KorDMObject* object = objects.add(KorBrTest_make_wave_surface(6, 4.0, 0.3), &cache);
  auto* d = static_cast<KorDMSurfaceProjDiag*>(object->get_proj_diag());
  for (int step = 1; step <= 2; ++step) {
    ASSERT_TRUE(cache.open_step(step));
    d->update(object, 2 + 2 * step);  // 5 x 5, then 7 x 7 samples
    ASSERT_TRUE(cache.close_step());
  }
  const struct {
    int code;
    int samples;
  } rows[] = {{1, 25}, {0, 0}, {2, 49}, {1, 25}};
  // The rows run one after another from the state after step 2: back one step, back to the start,
  // forward over two steps, and back one again. Their order matters, since each row starts where
  // the former one ended.
  for (const auto& row : rows) {
    ASSERT_TRUE(cache.undo_redo(row.code));
    EXPECT_EQ(d->get_number_points(), row.samples) << row.code;
    const KorScMesh* mesh = d->get_mesh();
    // In state 0 there is no tessellation, so a null mesh counts as 0 vertices. Comparing the mesh
    // with the sample count shows that both return to the same version.
    EXPECT_EQ(mesh ? static_cast<int>(mesh->n_vertices()) : 0, row.samples) << row.code;
  }
}

// ---- display -------------------------------------------------------------------------------------------

TEST(KorDMProjDiagDisplay, EachSlotShowsItsItemWithItsStyleWhileItsFlagsAskForIt) {
  // The arrays behind the initializer_list members live only as long as rows itself, so a row
  // should be used by reference and not copied out of this scope.
  const struct {
    const char* name;
    std::initializer_list<int> flags;
    std::vector<std::size_t> shown;
  } rows[] = {
      {"largest", {0}, {0, 1, 2}},
      {"largest and every", {0, 1}, {1, 2, 3, 4}},
      {"every", {1}, {3, 4}},
      {"coloured", {1, 5}, {5}},
      {"gaps overlaps normals", {2, 3, 4}, {6, 7, 8, 9, 10, 11, 12, 13}},
      {"nothing", {}, {}},
  };
  for (const auto& row : rows) {
    ProjDiagObjects objects;
    KorDiDraw& view = objects.view;
    auto* d = static_cast<KorDMCurveProjDiag*>(projdiag_five_samples(objects));
    // The four points form two pairs, (0, 2) and (5, 4), so the line, point and label slots of
    // gaps and overlaps all have something to show. Without these points a missing item would not
    // prove that its flag was off.
    for (const Kor3dPoint& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(5, 0, 0), Kor3dPoint(4, 0, 0)}) {
      d->append_to_gap(p);
      d->append_to_overlap(p);
    }
    d->append_to_nor_dis(Kor3dPoint(1, 1, 1));
    d->draw(projdiag_options(row.flags), &view, 1);
    // A draw always leaves 14 keys here, even for the row that shows nothing; a slot that is not
    // asked for keeps its place but has no item in the view.
    ASSERT_EQ(d->get_item_keys().size(), 14u) << row.name;
    for (std::size_t k = 0; k < 14; ++k) {
      const bool expected = std::find(row.shown.begin(), row.shown.end(), k) != row.shown.end();
      const KorDiRecordedItem* item = projdiag_slot(view, d, k);
      // Hidden slots are checked as strictly as shown ones. In the second row, for instance, slot
      // 0 must vanish, because the needles already include the line of the largest deviation.
      ASSERT_EQ(item != nullptr, expected) << row.name << " slot " << k;
      if (!item) continue;
      const ProjDiagSlotStyle& style = kProjDiagCurveSlots[k];
      EXPECT_EQ(item->kind().str(), style.kind) << row.name << " slot " << k;
      if (style.mode >= 0) {
        const auto* points = item->content_as<KorDi3dPointArrayItem>();
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(points->representation_mode(), style.mode) << row.name << " slot " << k;
      }
      const auto* attribute = item->attribute_as<KorDaGaAttrib>();
      ASSERT_NE(attribute, nullptr);
      EXPECT_EQ(attribute->colour(), style.colour) << row.name << " slot " << k;
      EXPECT_EQ(attribute->point_size(), style.point_size) << row.name << " slot " << k;
      if (style.line_width >= 0) {
        EXPECT_EQ(attribute->line_width(), style.line_width) << row.name << " slot " << k;
      }
    }
    // The total catches items in the view that belong to none of the slots. The draw without flags
    // then has to remove everything shown before.
    EXPECT_EQ(view.n_items(), row.shown.size()) << row.name;
    d->draw(projdiag_options({}), &view, 1);
    EXPECT_EQ(view.n_items(), 0u) << row.name;
  }
}

TEST(KorDMProjDiagDisplay, TheLargestDeviationIsDrawnAndLabelledAtItsSample) {
  ProjDiagObjects objects;
  KorDiDraw& view = objects.view;
  KorDMProjDiag* d = projdiag_five_samples(objects);
  d->draw(projdiag_options({0}), &view, 1);
  const Kor3dPoint s(1, 0.1, 1.0), p(1, 0.1, 0.7);
  // The stored distance is -0.3, but the largest error is its magnitude.
  EXPECT_DOUBLE_EQ(d->get_max_error(), 0.3);
  EXPECT_EQ(projdiag_points(projdiag_slot(view, d, 0)), (KorArray<Kor3dPoint>{s, p}));
  EXPECT_EQ(projdiag_points(projdiag_slot(view, d, 1)), (KorArray<Kor3dPoint>{s, p}));
  EXPECT_EQ(projdiag_points(projdiag_slot(view, d, 2)), (KorArray<Kor3dPoint>{s}));
  EXPECT_EQ(projdiag_text(projdiag_slot(view, d, 2)), " 3D:0.3000");

  // With every needle shown the marker keeps only the sample point.
  d->draw(projdiag_options({0, 1}), &view, 1);
  // Flag 1 draws the projected end through the needles, so only the sample point remains marked,
  // while the label is unchanged.
  EXPECT_EQ(projdiag_points(projdiag_slot(view, d, 1)), (KorArray<Kor3dPoint>{s}));
  EXPECT_EQ(projdiag_text(projdiag_slot(view, d, 2)), " 3D:0.3000");
}

TEST(KorDMProjDiagDisplay, NeedlesFollowTheDeviationScale) {
  const double scales[] = {1.0, 10.0, 0.0};
  for (double scale : scales) {
    ProjDiagObjects objects;
    KorDiDraw& view = objects.view;
    KorDMProjDiag* d = projdiag_five_samples(objects);
    d->draw(projdiag_options({0, 1}, scale), &view, 1);
    const KorArray<Kor3dPoint>& needles = projdiag_points(projdiag_slot(view, d, 3));
    // Five samples give ten points, two per needle, with the displayed projection first and the
    // sample point second. The line of the largest deviation in slot 0 has the opposite order.
    ASSERT_EQ(needles.size(), 10u) << scale;
    for (int i = 0; i < 5; ++i) {
      const Kor3dPoint s(i, 0.1 * i * i, 1.0);
      // Sample 3 has no projection and is shown at its sample point.
      const double drop = i == 3 ? 0.0 : scale * kProjDiagDrop[i];
      // At scale 10 the drop of sample 4 becomes 1.2345; at scale 0 every needle shrinks to its
      // sample point, yet all ten points are still there.
      EXPECT_LT(needles[2 * i].distance(s + Kor3dVector(0, 0, -drop)), 1e-12) << scale << " " << i;
      EXPECT_EQ(needles[2 * i + 1], s) << scale << " " << i;
    }
    // The largest deviation's line joins the sample to its displayed point.
    d->draw(projdiag_options({0}, scale), &view, 1);
    const KorArray<Kor3dPoint>& line = projdiag_points(projdiag_slot(view, d, 0));
    ASSERT_EQ(line.size(), 2u);
    EXPECT_LT(line[0].distance(line[1]) - 0.3 * scale, 1e-12) << scale;
  }
}

TEST(KorDMProjDiagDisplay, SamplesBeyondTheLimitAreShownUnprojected) {
  ProjDiagObjects objects;
  KorDiDraw& view = objects.view;
  KorDMProjDiag* d = projdiag_five_samples(objects);
  KorDMProjDiagOptions options = projdiag_options({0, 1});
  options.use_limit = true;
  // All four deviations that were found, the smallest being 0.1, exceed this limit. The largest
  // error is then 0, but the label is still drawn, unlike in the case where no sample was ever
  // projected.
  options.limit = 0.01;
  d->draw(options, &view, 1);
  EXPECT_EQ(d->get_max_error(), 0.0);
  EXPECT_EQ(projdiag_text(projdiag_slot(view, d, 2)), " 3D:0.0000");
  const KorArray<Kor3dPoint>& needles = projdiag_points(projdiag_slot(view, d, 3));
  ASSERT_EQ(needles.size(), 10u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(needles[2 * i], needles[2 * i + 1]) << i;
  // A limit above every deviation keeps them all.
  options.limit = 0.31;
  d->draw(options, &view, 1);
  EXPECT_EQ(projdiag_text(projdiag_slot(view, d, 2)), " 3D:0.3000");
}

TEST(KorDMProjDiagDisplay, LabelsShowFourDecimalsWithAPointWhateverTheLocale) {
  const struct {
    const char* prefix;
    double value;
    const char* text;
  } rows[] = {{" 3D:", 0.12345, " 3D:0.1235"},
              {" G:", 2.0, " G:2.0000"},
              {" O:", 0.0, " O:0.0000"},
              {" 3D:", 123.456789, " 3D:123.4568"}};
  // The fourth decimal is rounded, not cut: 0.12345 becomes 0.1235 and 123.456789 becomes
  // 123.4568. Whole numbers keep their four zeros.
  for (const auto& row : rows) EXPECT_EQ(KorDMProjDiag::format_label(row.prefix, row.value).str(), row.text);
}

TEST(KorDMProjDiagDisplay, GapAndOverlapLabelsGiveEachPairsLengthAtItsMiddle) {
  ProjDiagObjects objects;
  KorDiDraw& view = objects.view;
  auto* d = static_cast<KorDMCurveProjDiag*>(projdiag_five_samples(objects));
  for (const Kor3dPoint& p :
       {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(5, 1, 0), Kor3dPoint(5, 1, 0.12345), Kor3dPoint(7, 7, 7)})
    d->append_to_gap(p);
  d->append_to_overlap(Kor3dPoint(1, 1, 1));
  d->append_to_overlap(Kor3dPoint(1, 1, 1.5));
  d->draw(projdiag_options({2, 3}), &view, 1);
  // A trailing single point is drawn but not labelled.
  EXPECT_EQ(projdiag_points(projdiag_slot(view, d, 7)).size(), 5u);
  const KorDiRecordedItem* labels = projdiag_slot(view, d, 8);
  // Points are taken two by two, so the step from (2, 0, 0) to (5, 1, 0) is no gap and has no
  // label. The second pair is 0.12345 long and its middle lies at z = 0.061725.
  EXPECT_EQ(projdiag_points(labels), (KorArray<Kor3dPoint>{Kor3dPoint(1, 0, 0), Kor3dPoint(5, 1, 0.061725)}));
  EXPECT_EQ(projdiag_text(labels, 0), " G:2.0000");
  EXPECT_EQ(projdiag_text(labels, 1), " G:0.1235");
  EXPECT_EQ(projdiag_text(projdiag_slot(view, d, 11)), " O:0.5000");
}

TEST(KorDMProjDiagDisplay, InactiveOrHiddenDiagnosesKeepOnlyTheirTransitionMarkers) {
  for (bool inactive : {true, false}) {
    ProjDiagObjects objects;
    KorDiDraw& view = objects.view;
    auto* d = static_cast<KorDMCurveProjDiag*>(projdiag_five_samples(objects));
    d->append_to_gap(Kor3dPoint(0, 0, 0));
    d->append_to_gap(Kor3dPoint(1, 0, 0));
    d->draw(projdiag_options({0, 1, 2}), &view, 1);
    // Slots 1 to 4 and 6 to 8 are filled; slot 0 stays empty because flag 1 is set along with flag
    // 0.
    EXPECT_EQ(view.n_items(), 7u);  // marker, label, needles, polyline, three gap items
    if (inactive) d->set_activity(false);
    // The two ways of hiding are tested apart: either the diagnosis is inactive and drawn with 1,
    // or it is active and drawn with 0. The flags stay the same, so the four deviation items
    // disappear for that reason alone.
    d->draw(projdiag_options({0, 1, 2}), &view, inactive ? 1 : 0);
    EXPECT_EQ(view.n_items(), 3u) << inactive;
    for (std::size_t k = 6; k < 9; ++k) EXPECT_NE(projdiag_slot(view, d, k), nullptr) << k;
  }
}

TEST(KorDMProjDiagDisplay, WithoutAProjectedSampleNothingOfTheDeviationIsShown) {
  ProjDiagObjects objects;
  KorDiDraw& view = objects.view;
  KorDMObject* object = objects.add(projdiag_polygon(4));
  KorDMProjDiag* d = object->get_proj_diag();
  // The update creates four samples, but no projection is written, so there is no largest
  // deviation to mark and no needle to draw.
  d->update(object, 20);
  d->draw(projdiag_options({0, 1}), &view, 1);
  EXPECT_EQ(view.n_items(), 0u);
  d->draw(projdiag_options({0, 1}), nullptr, 1);  // no view: nothing happens
  // The slots set up by the first draw are still there, so the call without a view has not
  // disturbed them.
  EXPECT_TRUE(d->get_item_keys().size() == 14u);
}

TEST(KorDMProjDiagDisplay, SampleArraysOfDifferentLengthsAreDrawnUpToTheShortest) {
  KorAssertionRecorder recorder;
  ProjDiagObjects objects;
  KorDiDraw& view = objects.view;
  KorDMProjDiag* d = projdiag_five_samples(objects);
  // Only the distances are cut to three; the other sample arrays keep five entries. Three needles
  // of two points remain, which explains the six points expected below.
  KorDMProjDiagTestAccess::dists(*d).set_size(3);
  d->draw(projdiag_options({0, 1}), &view, 1);
  EXPECT_EQ(recorder.count_of("kordmprojdiag", 236), 1u);
  EXPECT_EQ(projdiag_points(projdiag_slot(view, d, 3)).size(), 6u);
}

TEST(KorDMProjDiagDisplay, ClearingRemovesEveryItemAndFreesEveryAttribute) {
  KorAssertionRecorder recorder;
  ProjDiagObjects objects;
  KorDiDraw& view = objects.view;
  KorDMProjDiag* d = projdiag_five_samples(objects);
  d->draw(projdiag_options({0, 1}), &view, 1);
  ASSERT_EQ(view.n_items(), 4u);
  // One attribute more than keys: all are freed (the leak checker watches).
  KorDMProjDiagTestAccess::attributes(*d).append(new KorDaGaItemAttrib());
  d->clear_display(&view);
  EXPECT_EQ(recorder.count_of("kordmprojdiag", 417), 1u);
  EXPECT_EQ(view.n_items(), 0u);
  EXPECT_TRUE(d->get_item_keys().empty() && d->get_attributes().empty());
  // Drawn again and cleared without a view, or through a view that did not
  // make the keys: the keys are freed all the same (the leak checker watches).
  d->draw(projdiag_options({0}), &view, 1);
  d->clear_display(nullptr);
  EXPECT_TRUE(d->get_item_keys().empty());
  d->draw(projdiag_options({0}), &view, 1);
  // This view is empty and knows none of the keys, so freeing them cannot depend on finding their
  // items in it.
  KorDiDraw other;
  d->clear_display(&other);
  EXPECT_TRUE(d->get_item_keys().empty() && d->get_attributes().empty());
}

TEST(KorDMProjDiagDisplay, ColouredMeshesUseTheSymmetricRangeOrTheGivenLevels) {
  for (bool levels : {false, true}) {
    ProjDiagObjects objects;
    KorDiDraw& view = objects.view;
    KorDMObject* object = objects.add(projdiag_mesh(3));
    KorDMProjDiag* d = object->get_proj_diag();
    d->update(object, 20);
    for (int i = 0; i < 9; ++i) {
      const Kor3dPoint s = d->get_orig_point(i);
      // The signed distances run from -0.4 to 0.4 while the displacements run from 0 to 0.8. Since
      // the two differ, the check of the mesh values shows that the colours come from the stored
      // distance and not from the length of the displacement.
      d->set_proj_information(i, s, s + Kor3dVector(0, 0, 0.1 * i), 0.1 * i - 0.4, true);
    }
    KorDMProjDiagOptions options = projdiag_options({1, 5});
    if (levels) options.color_levels = KorArray<double>{-0.2, 0.0, 0.2};
    d->draw(options, &view, 1);
    // For a mesh the coloured item sits in slot 4, whereas a curve has its coloured polyline in
    // slot 5.
    const KorDiRecordedItem* item = projdiag_slot(view, d, 4);
    ASSERT_NE(item, nullptr) << levels;
    const auto* mesh = item->content_as<KorDiColoredMeshItem>();
    ASSERT_NE(mesh, nullptr);
    // Giving any levels changes the mapping mode from 0 to 1, and the colour scale then takes
    // exactly those levels instead of the symmetric range.
    EXPECT_EQ(mesh->mapping_mode(), levels ? 1 : 0);
    if (levels) {
      EXPECT_EQ(mesh->scale().levels(), options.color_levels);
    } else {
      // The range is wider than the data, which end at -0.4 and 0.4, so it cannot have been
      // derived from the samples.
      EXPECT_EQ(mesh->scale().low(), -0.5);
      EXPECT_EQ(mesh->scale().high(), 0.5);
    }
    ASSERT_EQ(mesh->mesh().values.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(mesh->mesh().values[i], 0.1 * i - 0.4, 1e-12) << i;
    EXPECT_EQ(mesh->n_faces(), 8u);
  }
}
