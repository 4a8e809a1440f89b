// The surface continuity record: defaults, fixed data as the control rows of
// the cross cubic, and the deep copy.
#include "KorDMSrfCont.h"

#include <gtest/gtest.h>

#include "KorAssertionRecorder.h"
#include "KorCgPlane.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorSbQrtBSpline.h"

namespace {

// The patch is a single bicubic Bezier piece: knots 0 and 1 with multiplicity 4 and 4 x 4 control
// points, the u index i running fastest. The modulo term bends the heights so that the second
// derivatives checked below do not vanish; for i = 2, j = 1 the height is 0.3 * 2 - 0.2 * 2 = 0.2.
KorCgSplineSurface wavy_patch() {
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(i, j, 0.3 * ((i * j) % 3) - 0.2 * i));
  return KorCgSplineSurface(b, b, points, nullptr, true);
}

// Both sides get the same parameter but opposite cross directions, as if one surface continued
// through (u, v). The record and its two parameters are allocated here and handed on by appending
// the result to a samples array.
KorDMSrfContSingleData* sample(double u, double v, const KorUVVec& cross) {
  auto* s = new KorDMSrfContSingleData();
  s->par1 = new KorDMSurfacePar(KorUVPar(u, v));
  s->par2 = new KorDMSurfacePar(KorUVPar(u, v));
  s->cross_dir1 = cross;
  s->cross_dir2 = KorUVVec(-cross.du(), -cross.dv());
  return s;
}

TEST(KorDMSrfCont, NewRecordsHaveLevelsZeroAndEmptyData) {
  KorDMSrfCont record;
  // A fresh record has level 0, while cont_info.reset() raises pos_info to 1; CopyIsDeep uses this
  // difference to tell a copied level from a default one.
  EXPECT_EQ(record.cont_info.pos_info, 0);
  EXPECT_EQ(record.data.along_dirs1.size(), 2u);
  EXPECT_EQ(record.data.cross_dirs2.size(), 2u);
  EXPECT_EQ(record.work_data.side_curves1.size(), 4u);
  EXPECT_EQ(record.work_data.side_curves2[3], nullptr);
  const KorDMSrfContSingleData s;
  EXPECT_EQ(s.cos_angle, 1.0);
  EXPECT_EQ(s.fix_set2, nullptr);
  EXPECT_EQ(s.fix_set1.normal, Kor3dDirection::z_dir());
}

TEST(KorDMSrfCont, FixedDataAreTheControlRowsOfTheCrossCubic) {
  const KorCgSplineSurface surface = wavy_patch();
  KorDMSrfContData data;
  data.samples.append(sample(0.0, 0.3, KorUVVec(1, 0)));
  data.samples.append(sample(0.0, 0.8, KorUVVec(1, 0.2)));
  // With no surface on either side there is nothing to evaluate, so the sets must stay at their
  // defaults.
  data.fill_fix_data(nullptr, nullptr);
  EXPECT_EQ(data.samples[0]->fix_set2, nullptr);
  EXPECT_EQ(data.samples[0]->fix_set1.offset1.length(), 0.0);

  data.fill_fix_data(&surface, &surface);
  for (std::size_t i = 0; i < 2; ++i) {
    const KorDMSrfContSingleData& s = *data.samples[i];
    // The cross cubic r -> S(uv + r d): its own samples give D1, D2.
    const KorUVPar uv = s.par1->get_uv();
    const KorUVVec d = s.cross_dir1;
    auto at = [&](double r) { return surface.position(KorUVPar(uv.u() + r * d.du(), uv.v() + r * d.dv())).vector(); };
    const double h = 1e-3;
    // The samples lie on u = 0, so at(-h) asks for u = -0.001, outside the patch. The central
    // difference holds only if position() continues the polynomial there; clamping to the boundary
    // would halve D1 for the direction (1, 0).
    const Kor3dVector d1 = (at(h) - at(-h)) * (1.0 / (2 * h));
    // Dividing by h squared, 1e-6, magnifies rounding errors, which is why the check that uses d2
    // has a wider tolerance than the one using d1 alone.
    const Kor3dVector d2 = (at(h) - 2.0 * at(0) + at(-h)) * (1.0 / (h * h));
    EXPECT_LE((s.fix_set1.point.vector() - at(0)).length(), 1e-14);
    // For a cubic with derivatives D1 and D2 at r = 0, the second control point lies D1 / 3 from
    // the first and the third lies 2/3 D1 + D2 / 6 from it. The offsets are all measured from the
    // set's point, not from the preceding row.
    EXPECT_LE((s.fix_set1.offset1 - d1 * (1.0 / 3.0)).length(), 1e-5);
    EXPECT_LE((s.fix_set1.offset2 - (d1 * (2.0 / 3.0) + d2 * (1.0 / 6.0))).length(), 1e-4);
    ASSERT_NE(s.fix_set2, nullptr);
    // Offset1 is linear in the direction, so negating the direction negates it. Offset2 would not
    // cancel this way, because its D2 term keeps its sign.
    EXPECT_LE((s.fix_set2->offset1 + s.fix_set1.offset1).length(), 1e-12);  // opposite cross direction
  }
  // A second call reuses side 2's sets.
  const KorDMSet* kept = data.samples[0]->fix_set2;
  data.fill_fix_data(nullptr, &surface);
  EXPECT_EQ(data.samples[0]->fix_set2, kept);
  // On a plane with D1 = (3, 0, 0) the rows are (1, 0, 0), (2, 0, 0), (3, 0, 0).
  const KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(3, 0, 0), Kor3dVector(0, 1, 0));
  data.fill_fix_data(&plane, nullptr);
  // D2 and D3 vanish on a plane, which leaves one third, two thirds and the whole of D1 as the
  // three offsets.
  EXPECT_LE((data.samples[0]->fix_set1.offset1 - Kor3dVector(1, 0, 0)).length(), 1e-15);
  EXPECT_LE((data.samples[0]->fix_set1.offset2 - Kor3dVector(2, 0, 0)).length(), 1e-15);
  EXPECT_LE((data.samples[0]->fix_set1.offset3 - Kor3dVector(3, 0, 0)).length(), 1e-15);
  // A coordinate system is skipped without a report; a failed evaluation is reported.
  KorAssertionRecorder recorder;
  const KorDMCoordSys frame;
  data.fill_fix_data(&frame, nullptr);
  EXPECT_EQ(recorder.count(), 0u);
  // Clearing the pointer after the delete lets the fill see a missing parameter instead of a
  // dangling one. Sample 0 can still be evaluated, so exactly one report is expected.
  delete data.samples[1]->par1;
  data.samples[1]->par1 = nullptr;
  data.fill_fix_data(&plane, nullptr);
  EXPECT_EQ(recorder.count(), 1u);
}

TEST(KorDMSrfCont, CopyIsDeep) {
  KorCgEntity* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorDMObject* surface = new KorDMObject(plane, nullptr);
  KorDMSrfCont source;
  // Object2 stays null on purpose: the source samples hold both par1 and par2, and the copy must
  // carry over only the parameter whose side has an object.
  source.object1 = surface;
  source.srf_edge_info1 = 2;
  source.data.samples.append(sample(1.0, 0.25, KorUVVec(-1, 0)));
  source.data.samples.append(sample(1.0, 0.75, KorUVVec(-1, 0)));
  source.data.samples[0]->t1 = 0.25;
  // Only the second sample gets a set for side 2, so the copy has to reproduce both the null and
  // the filled case.
  source.data.samples[1]->fix_set2 = new KorDMSet();
  source.data.samples[1]->fix_set2->offset3 = Kor3dVector(0, 0, 5);
  source.data.edge_basis1 = new KorSbQrtBSpline(3, {0.0, 1.0}, {4, 4});
  source.data.along_dirs1[1] = KorUVVec(0, -1);
  source.cont_info.reset();
  source.cont_info.fixed2[2] = true;
  source.mod_info[0].lead = 2;

  KorAssertionRecorder recorder;
  KorDMSrfCont copy;
  copy.data.samples.append(new KorDMSrfContSingleData());  // held: reported and deleted
  copy.copy(source);
  EXPECT_EQ(recorder.count(), 1u);
  // Two samples, not three: the one held before the copy is replaced rather than kept in front of
  // the copied ones.
  ASSERT_EQ(copy.data.samples.size(), 2u);
  EXPECT_NE(copy.data.samples[0]->par1, source.data.samples[0]->par1);
  EXPECT_TRUE(copy.data.samples[0]->par1->is_equal(*source.data.samples[0]->par1));
  EXPECT_EQ(copy.data.samples[0]->par2, nullptr);  // no object on side 2
  EXPECT_EQ(copy.data.samples[0]->t1, 0.25);
  EXPECT_EQ(copy.data.samples[0]->fix_set2, nullptr);
  ASSERT_NE(copy.data.samples[1]->fix_set2, nullptr);
  EXPECT_EQ(copy.data.samples[1]->fix_set2->offset3.z(), 5.0);
  ASSERT_NE(copy.data.edge_basis1, nullptr);
  EXPECT_NE(copy.data.edge_basis1, source.data.edge_basis1);
  EXPECT_EQ(copy.data.along_dirs1[1].dv(), -1.0);
  EXPECT_TRUE(copy.cont_info.fixed2[2]);
  EXPECT_EQ(copy.mod_info[0].lead, 2);

  // Without objects: no samples, but levels, flags and adjust state.
  KorDMSrfCont bare;
  // The reset makes pos_info 1 here while target still has 0, so the 1 found in target can only
  // come from the copy.
  bare.cont_info.reset();
  bare.mod_info[1].active = true;
  KorDMSrfCont target;
  target.copy(bare);
  EXPECT_TRUE(target.data.samples.empty());
  EXPECT_EQ(target.cont_info.pos_info, 1);
  EXPECT_TRUE(target.mod_info[1].active);
  // The records only refer to the object through object1; the test releases it itself, once the
  // checks are done.
  surface->delete_object(false);
}

}  // namespace
