// Projected curve strings: sampling onto surfaces, the merge of overlapping
// strings, transitions in the curve diagnosis, and end jets from the topology.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "BLXbasicsTestSupport.h"
#include "KelCgProj.h"
#include "KorAssertionRecorder.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorDMFastOps.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMTopo.h"

namespace {

// Control points run from x = 0.1 to 1.9 with y between 0.5 and 0.7, at constant height z = 2. A
// B-spline stays within the hull of its control points, so the curve keeps these bounds for any
// segment count. The caller owns the returned curve.
KorCgSplineCurve* projstring_line_curve(int segments) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), segments + 1, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
    // The cast keeps this from being an integer division, which would give 0 for all but the last
    // coefficient.
    const double s = static_cast<double>(i) / (basis.n_coeff() - 1);
    pts.append(Kor3dPoint(0.1 + 1.8 * s, 0.5 + 0.2 * std::sin(3.0 * s), 2.0));
  }
  return new KorCgSplineCurve(basis, pts);
}

// Builds n evenly spaced points on the x axis, where x and the curve parameter are both t. The
// offset serves as height z and as stored distance, so a smaller offset makes a string nearer. n
// must be at least 2 because of the division by n - 1. For example, (0.0, 0.6, 7) gives 0, 0.1, up
// to 0.6.
KelCgProjString* projstring_run(double from, double to, int n, double offset) {
  auto* s = new KelCgProjString();
  for (int i = 0; i < n; ++i) {
    const double t = from + (to - from) * i / (n - 1);
    s->append(new KelCgProjPoint(Kor3dPoint(t, 0, offset), KorUVPar(), offset, t, nullptr));
  }
  return s;
}

}  // namespace

TEST(KorDMProjBaseString, SamplingOneSegmentGivesAtMostCountPointsEndingAtTheEnd) {
  KorAssertionRecorder recorder;
  // The plane covers 0 to 2 both ways, which contains the whole curve seen along z. No sample can
  // therefore miss the surface, and the full count of 20 can be asserted.
  const KorInterval range(0.0, 2.0);
  KorCgEntity* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &range, &range);
  KorDMGeometry target(plane, nullptr);
  KorDMFastOps search;
  search.add_object(&target, 3);
  std::unique_ptr<KorCgSplineCurve> curve(projstring_line_curve(1));
  KelCgProjString string;
  const Kor3dDirection up(0, 0, 1);
  sample_curve_onto_surfaces(curve.get(), 20, &string, &search, true, &up);
  ASSERT_EQ(string.size(), 20u);
  EXPECT_NEAR(string.last()->ref_value(), curve->end_param(), 1e-12);
  for (std::size_t i = 0; i < string.size(); ++i) {
    // The plane is z = 0 and the direction is z, so the foot keeps x and y of the curve point at
    // the same parameter and loses its height. That height is the distance, 2.0 throughout.
    const Kor3dPoint source = curve->position(string[i]->ref_value());
    EXPECT_NEAR(string[i]->position().distance(Kor3dPoint(source.x(), source.y(), 0.0)), 0.0, 1e-9);
    EXPECT_NEAR(string[i]->distance(), 2.0, 1e-9);
  }
  // Three segments joined C2 have no inner break of quality 3: still one run.
  std::unique_ptr<KorCgSplineCurve> three(projstring_line_curve(3));
  KelCgProjString more;
  sample_curve_onto_surfaces(three.get(), 5, &more, &search, false, nullptr);
  EXPECT_EQ(more.size(), 5u);
  sample_curve_onto_surfaces(three.get(), 1, &more, &search, false, nullptr);  // refused
  // The refused call must leave the string as it was, with the five points of the call before.
  EXPECT_EQ(more.size(), 5u);
  EXPECT_TRUE(recorder.contains("kordmprojbase", 4166));
  // Exactly one record also shows that the two valid sampling calls raised no assertion.
  EXPECT_TRUE(recorder.records().size() == 1u);
}

TEST(KorDMProjBaseString, MergeHandsEveryPointOnceWithRisingParameters) {
  KorDMProjBase base(nullptr);
  base.set_parameter(
      KorDMParam::Proj(2, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
  // A straight curve along x at z = 0, its points at x = t.
  const KorSbQrtBSpline basis(1, KorInterval(0.0, 1.0), 1, 1);
  KorCgSplineCurve curve(basis, KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)});
  struct Row {
    const char* name;
    std::function<void(KelCgProjStringList&)> fill;
    std::size_t expected;
  } rows[] = {
      // The first string lies nearer: it keeps the overlap, the second's
      // leading points are skipped.
      {"nearer first",
       [](KelCgProjStringList& l) {
         // The first string ends at 0.6 and the second starts at 0.45 with step 0.05, so they
         // overlap from 0.45 to 0.6. Offset 0.01 against 0.5 decides which one keeps that stretch.
         l.append(projstring_run(0.0, 0.6, 7, 0.01));
         l.append(projstring_run(0.45, 1.0, 12, 0.5));
       },
       0},
      // The second lies nearer: the first is cut at its start.
      {"nearer second",
       [](KelCgProjStringList& l) {
         // Same parameters with the offsets swapped. Cutting the first string at 0.45 leaves its
         // points 0 to 0.4.
         l.append(projstring_run(0.0, 0.6, 7, 0.5));
         l.append(projstring_run(0.45, 1.0, 12, 0.01));
       },
       0},
      // A string inside its predecessor's overlap contributes nothing.
      {"swallowed",
       [](KelCgProjStringList& l) {
         // The middle string, 0.3 to 0.5, lies wholly within 0 to 0.8 and is farther away. The
         // third overlaps the first from 0.7 to 0.8 and has to carry the result on to 1.0.
         l.append(projstring_run(0.0, 0.8, 9, 0.01));
         l.append(projstring_run(0.3, 0.5, 3, 0.5));
         l.append(projstring_run(0.7, 1.0, 4, 0.2));
       },
       0},
  };
  for (const Row& row : rows) {
    KelCgProjStringList list;
    row.fill(list);
    std::size_t points = 0;
    // Counted before the merge, so the comparison below uses the input size whatever happens to
    // the list.
    for (std::size_t s = 0; s < list.size(); ++s) points += list[s]->size();
    KorArray<double> parameters;
    // A fresh copy per row, because approx gets a pointer to the curve and one row must not
    // influence the next.
    KorCgSplineCurve work(curve);
    KorDMProjBaseTestAccess::approx(base, &work, list, parameters);
    // An assertion that stops the test, since the checks below index the first and last parameter.
    ASSERT_GE(parameters.size(), 2u) << row.name;
    EXPECT_LT(parameters.size(), points) << row.name;  // the overlap is handed once
    // Strictly greater, so a parameter handed twice at a seam fails as well as one that steps
    // back.
    for (std::size_t i = 1; i < parameters.size(); ++i) EXPECT_GT(parameters[i], parameters[i - 1]) << row.name;
    EXPECT_EQ(parameters[0], 0.0) << row.name;
    EXPECT_EQ(parameters[parameters.size() - 1], 1.0) << row.name;
  }
}

TEST(KorDMProjBaseString, TransitionsMarkGapsOverlapsAndEmptyTheList) {
  struct Row {
    const char* name;
    double second_start;
    double shift;
    std::size_t gaps, overlaps;
  } rows[] = {{"gap", 0.6, 0.5, 2, 0}, {"overlap", 0.3, 0.5, 0, 2}, {"joined", 0.6, 0.05, 0, 0}};
  for (const Row& row : rows) {
    KelCgProjStringList list;
    list.append(projstring_run(0.0, 0.5, 3, 0.0));
    KelCgProjString* next = projstring_run(row.second_start, 1.0, 3, 0.0);
    // Puts the whole second string at the end of the first plus the shift, so the distance at the
    // transition is exactly row.shift whatever the start parameter.
    for (std::size_t i = 0; i < next->size(); ++i)
      (*next)[i]->set_position((*list.first()->last()).position() + Kor3dVector(0, row.shift, 0));
    list.append(next);
    KorDMCurveProjDiag diagnosis;
    mark_string_transitions(list, KorArray<double>{0.1, 0.2}, &diagnosis);
    // The call empties the list, so the strings must not be used afterwards and the next row
    // builds new ones.
    EXPECT_TRUE(list.empty()) << row.name;
    EXPECT_EQ(diagnosis.get_gap().size(), row.gaps) << row.name;
    EXPECT_EQ(diagnosis.get_overlap().size(), row.overlaps) << row.name;
  }
}

TEST(KorDMProjBaseString, AlongTheDirectionTheEndTakesTheJetItsTopologyAsks) {
  KorAssertionRecorder recorder;
  // Two pieces of one curve above the plane z = 0.2 x + 0.1 y, joined G1.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), 4, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    pts.append(Kor3dPoint(0.3 * i, 0.5 + 0.3 * std::sin(1.1 * i), 3.0 + 0.4 * std::cos(0.8 * i)));
  KorCgCurve* first = new KorCgSplineCurve(basis, pts);
  KorCgCurve* second = nullptr;
  ASSERT_TRUE(first->split_right(1.0, second).ok());
  // Cloned before the projection, which works on the object holding this curve. The expected
  // values below need the unprojected shape.
  std::unique_ptr<KorCgCurve> source(first->clone());
  KorCgEntity* e1 = first;
  KorCgEntity* e2 = second;
  auto* a = new KorDMObject(e1, nullptr);
  auto* b = new KorDMObject(e2, nullptr);
  KorDMTopo topo;
  topo.set_parameter(KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false,
                                      false, false, false, 28, 24, 11, 19));
  ASSERT_TRUE(topo.add_object(a, false));
  ASSERT_TRUE(topo.add_object(b, false));
  topo.connect_all(2, 2, 1, 1, nullptr);
  // The end that meets the second piece has index 3 and must be matched at level 2, while the free
  // start, index 2, stays at 0. Without this match the end jet check would not test what the
  // topology asks for.
  ASSERT_EQ(topo.get_crv_match_level(a, 3), 2);
  EXPECT_EQ(topo.get_crv_match_level(a, 2), 0);
  KorDMProjBase base(nullptr);
  base.set_parameter(
      KorDMParam::Proj(2, true, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection(0, 0, 1)));
  const KorInterval range(-1.0, 5.0);
  KorCgEntity* plane =
      new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0.2), Kor3dVector(0, 1, 0.1), &range, &range);
  auto* reference = new KorDMObject(plane, nullptr);
  ASSERT_TRUE(base.add_proj_object(reference, true));
  ASSERT_TRUE(base.project_object(a, KorDMProjDiagOptions(), &topo));
  // The end jet of the projected source curve, from its own derivatives.
  const auto* result = static_cast<const KorCgCurve*>(a->get_working_entity());
  const double t = source->end_param();
  const Kor3dPoint c = source->position(t);
  const Kor3dVector c1 = source->derivative(t, 1, KorEvalFromLeft);
  // Projecting along z keeps x and y and takes z from the plane equation. That map is linear, so
  // the first derivative goes through it in the same way, with no constant term to drop.
  const Kor3dPoint expected(c.x(), c.y(), 0.2 * c.x() + 0.1 * c.y());
  const Kor3dVector expected1(c1.x(), c1.y(), 0.2 * c1.x() + 0.1 * c1.y());
  EXPECT_NEAR(result->position(t).distance(expected), 0.0, 1e-9);
  // The tolerance scales with the length of the expected derivative, and the evaluation from the
  // left stays inside the curve at its end.
  EXPECT_NEAR((result->derivative(t, 1, KorEvalFromLeft) - expected1).length(), 0.0, 1e-8 * expected1.length());
  // The end check says nothing about the interior, so 51 samples from start to end must also
  // satisfy the plane equation.
  for (int i = 0; i <= 50; ++i) {
    const Kor3dPoint p = result->position(source->start_param() + (t - source->start_param()) * i / 50.0);
    EXPECT_NEAR(p.z() - 0.2 * p.x() - 0.1 * p.y(), 0.0, 1e-8);
  }
  // The objects are taken out of the projection base and the topology before they are deleted, so
  // neither is left holding a dangling pointer.
  base.remove_proj_object(reference, true);
  reference->delete_object(false);
  topo.remove_object(a, false);
  topo.remove_object(b, false);
  a->delete_object(false);
  b->delete_object(false);
}

// Both strings have a single point at (1, 0.5, 0), so there is no distance to report and the
// surface normals alone decide. Flat has normal z. Steep has a normal along (-1, 0, 0.2), about 79
// degrees away, which counts as a jump. Flipped has normal -z, and opposite normals count as the
// same plane.
TEST(KorDMProjBaseString, TransitionsMarkNormalJumpsBetweenTouchingStrings) {
  const KorInterval range(0.0, 1.0);
  KorCgPlane flat(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &range, &range);
  KorCgPlane steep(Kor3dPoint(1, 0, 0), Kor3dVector(0.2, 0, 1), Kor3dVector(0, 1, 0), &range, &range);
  KorCgPlane flipped(Kor3dPoint(1, 0, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 1, 0), &range, &range);
  struct Row {
    const char* name;
    const KorCgPlane* second;
    std::size_t jumps;
  } rows[] = {{"a crease", &steep, 1}, {"the same plane reversed", &flipped, 0}, {"one plane", &flat, 0}};
  for (const Row& row : rows) {
    KelCgProjStringList list;
    auto* first = new KelCgProjString(&flat);
    // Parameters 0.4 here and 0.5 in the second string differ, yet the coinciding positions must
    // keep the gap and overlap lists empty.
    first->append(new KelCgProjPoint(Kor3dPoint(1, 0.5, 0), KorUVPar(1, 0.5), 0.0, 0.4, &flat));
    auto* second = new KelCgProjString(row.second);
    second->append(new KelCgProjPoint(Kor3dPoint(1, 0.5, 0), KorUVPar(0, 0.5), 0.0, 0.5, row.second));
    list.append(first);
    list.append(second);
    KorDMCurveProjDiag diagnosis;
    mark_string_transitions(list, KorArray<double>{0.1, 0.2}, &diagnosis);
    EXPECT_EQ(diagnosis.get_nor_dis().size(), row.jumps) << row.name;
    EXPECT_TRUE(diagnosis.get_gap().empty() && diagnosis.get_overlap().empty()) << row.name;
  }
}
