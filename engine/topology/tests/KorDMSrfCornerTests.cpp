// Surface corners: cyclic indexing, ownership of entries, corner data from
// real surfaces (second and third order forms on known graphs, stored and
// evaluated data agreeing), normal changes and the curve-info queries.
#include "KorDMSrfCorner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "KorAssertionRecorder.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorSbQrtBSpline.h"

namespace {

// The graph z = f over [-1, 1]^2 as a Bezier patch of degree `degree`, with
// x and y linear and the Bernstein coefficients c of the one-variable part:
// z_ij = k (c_i + c_j).
KorCgEntity* graph(int degree, const double* lin, const double* c, double k) {
  // Full multiplicity at -1 and 1 makes a single Bezier span. The Bernstein polynomials sum to 1
  // in each direction, so coefficients k (c_i + c_j) give exactly z = k (f(u) + f(v)), without
  // mixed terms.
  const KorSbQrtBSpline b(degree, {-1.0, 1.0}, {degree + 1, degree + 1});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j <= degree; ++j)
    for (int i = 0; i <= degree; ++i) points.append(Kor3dPoint(lin[i], lin[j], k * (c[i] + c[j])));
  return new KorCgSplineSurface(b, b, points, nullptr, true);
}

// The directions have to be set before init_data(), which derives the tangents, the normal and the
// direction components from them and from the parameter. The caller owns the result until it
// deletes it or passes it to append().
KorDMCornerObjData* corner_data(KorDMObject* object, const KorUVPar& uv, const KorUVVec& dir1, const KorUVVec& dir2) {
  KorDMPar* par = new KorDMSurfacePar(uv);
  auto* d = new KorDMCornerObjData(object, par);
  d->dir1 = dir1;
  d->dir2 = dir2;
  d->init_data();
  return d;
}

TEST(KorDMSrfCornerForms, ParaboloidAndCubicGraphAtTheOrigin) {
  // On [-1, 1] the coefficients -1, 0, 1 reproduce x itself. With t = (x + 1) / 2, the
  // coefficients 1, -1, 1 give (1 - t)^2 - 2t(1 - t) + t^2 = (2t - 1)^2 = x^2.
  const double lin2[3] = {-1, 0, 1}, sq[3] = {1, -1, 1};
  KorCgEntity* para = graph(2, lin2, sq, 0.5);  // z = (x^2 + y^2) / 2
  KorDMObject* paraboloid = new KorDMObject(para, nullptr);
  KorDMCornerObjData* d = corner_data(paraboloid, KorUVPar(0, 0), KorUVVec(1, 0), KorUVVec(0, 1));
  // The start value 9 differs from each expected result, so an output that is not written fails
  // the checks.
  double l = 9, m = 9, n = 9;
  get_2ndFF(d, Kor3dVector(0, 0, 1), l, m, n);
  // With x = u and y = v, the second derivatives of z = (x^2 + y^2) / 2 along the normal are 1, 0
  // and 1.
  EXPECT_NEAR(l, 1.0, 1e-14);
  EXPECT_NEAR(m, 0.0, 1e-14);
  EXPECT_NEAR(n, 1.0, 1e-14);
  EXPECT_LE(d->normal.angle(Kor3dDirection::z_dir()), 1e-14);
  delete d;

  // The same scheme one degree higher: -1, 1, -1, 1 are the coefficients of (2t - 1)^3 = x^3.
  // Scaled by 1/6, the pure third derivatives become 1 and the mixed ones 0, giving the expected
  // p, q, r, s = 1, 0, 0, 1.
  const double lin3[4] = {-1, -1.0 / 3, 1.0 / 3, 1}, cube[4] = {-1, 1, -1, 1};
  KorCgEntity* cub = graph(3, lin3, cube, 1.0 / 6);  // z = (x^3 + y^3) / 6
  KorDMObject* cubic = new KorDMObject(cub, nullptr);
  d = corner_data(cubic, KorUVPar(0, 0), KorUVVec(1, 0), KorUVVec(0, 1));
  double p = 9, q = 9, r = 9, s = 9;
  get_3rdFF(d, Kor3dVector(0, 0, 1), p, q, r, s);
  EXPECT_NEAR(p, 1.0, 1e-13);
  EXPECT_NEAR(q, 0.0, 1e-13);
  EXPECT_NEAR(r, 0.0, 1e-13);
  EXPECT_NEAR(s, 1.0, 1e-13);
  // Null data and parallel tangents leave the outputs alone.
  get_2ndFF(nullptr, Kor3dVector(0, 0, 1), l, m, n);
  EXPECT_NEAR(l, 1.0, 1e-14);
  // Equal tangents span no plane, so the form cannot be computed; the call must report once and
  // keep the p found above.
  d->d2 = d->d1;
  // The recorder starts after the call with null data, so the count below covers the parallel
  // tangents only.
  KorAssertionRecorder recorder;
  get_3rdFF(d, Kor3dVector(0, 0, 1), p, q, r, s);
  EXPECT_NEAR(p, 1.0, 1e-13);
  EXPECT_EQ(recorder.count(), 1u);
  delete d;
  paraboloid->delete_object(false);
  cubic->delete_object(false);
}

TEST(KorDMSrfCornerData, DirectionsAndParallelDirections) {
  const double lin2[3] = {-1, 0, 1}, sq[3] = {1, -1, 1};
  KorCgEntity* para = graph(2, lin2, sq, 0.5);
  KorDMObject* object = new KorDMObject(para, nullptr);
  KorDMCornerObjData* d = corner_data(object, KorUVPar(0.2, 0.1), KorUVVec(1, 0), KorUVVec(0, 1));
  // u_in_dirs holds the components of the surface's u direction with respect to dir1 and dir2, and
  // v_in_dirs those of v. Here dir1 is u and dir2 is v, so they are (1, 0) and (0, 1).
  EXPECT_EQ(d->u_in_dirs.du(), 1.0);
  EXPECT_EQ(d->u_in_dirs.dv(), 0.0);
  EXPECT_EQ(d->v_in_dirs.dv(), 1.0);
  EXPECT_FALSE(d->reversed);
  d->dir1 = KorUVVec(0, 1);
  d->dir2 = KorUVVec(1, 0);
  // The derived members follow a change of directions only when init_data() runs again. With the
  // directions swapped, u = 0 * dir1 + 1 * dir2, and the determinant of dir1 and dir2 is 0 * 0 - 1
  // * 1 = -1, hence reversed.
  d->init_data();
  EXPECT_TRUE(d->reversed);
  EXPECT_EQ(d->u_in_dirs.du(), 0.0);
  EXPECT_EQ(d->u_in_dirs.dv(), 1.0);
  {
    KorAssertionRecorder recorder;
    // dir1 is still (0, 1), so the determinant is 0 * 2 - 1 * 0 = 0 and u has no components in
    // these directions. The finite check guards against a division by that zero.
    d->dir2 = KorUVVec(0, 2);
    d->init_data();
    EXPECT_EQ(recorder.count(), 1u);
    EXPECT_EQ(d->u_in_dirs.du(), 0.0);
    EXPECT_EQ(d->v_in_dirs.du(), 0.0);
    EXPECT_TRUE(std::isfinite(d->v_in_dirs.dv()));
  }
  // The fixed flags by index, in their order.
  d->fixed(KorDMCornerObjData::PosFixed) = true;
  // fixed() returns a reference that can be assigned to. Valid indices run from 0 to 12, and the
  // last one is the normal's flag.
  d->fixed(12) = true;
  EXPECT_TRUE(d->pos_fixed);
  EXPECT_TRUE(d->normal_fixed);
  KorArray<bool> flags(13, false);
  flags[5] = true;
  // set_fixed() overwrites the whole set of flags, so pos_fixed, raised above, drops back to
  // false.
  d->set_fixed(flags);
  EXPECT_TRUE(d->d11_fixed);
  EXPECT_FALSE(d->pos_fixed);
  {
    KorAssertionRecorder recorder;
    EXPECT_FALSE(d->fixed(13));
    EXPECT_EQ(recorder.count(), 1u);
  }
  // Copies are deep.
  KorDMCornerObjData twin(*d);
  // The twin outlives d, so it needs a parameter of its own; a shared one would be left dangling
  // when d is deleted.
  EXPECT_NE(twin.par, d->par);
  twin = *d;
  EXPECT_TRUE(twin.par->is_equal(*d->par));
  delete d;
  object->delete_object(false);
}

TEST(KorDMSrfCorner, GetDataInsideAndOutsideAnAdjustPassAgree) {
  const double lin3[4] = {-1, -1.0 / 3, 1.0 / 3, 1}, cube[4] = {-1, 1, -1, 1};
  KorCgEntity* cub = graph(3, lin3, cube, 0.4);
  KorDMObject* object = new KorDMObject(cub, nullptr);
  KorDMSrfCorner corner;
  // The entry's directions are neither unit length nor perpendicular, and they differ from a and b
  // below. The stored derivatives therefore have to be converted to the requested directions
  // before they can match evaluated ones.
  KorDMCornerObjData* d = corner_data(object, KorUVPar(0.3, -0.2), KorUVVec(0.8, 0.1), KorUVVec(-0.3, 0.9));
  corner.append(d);
  // append() takes the entry over and clears the caller's pointer; from here on it is reached as
  // corner[0].
  EXPECT_EQ(d, nullptr);
  const KorUVVec a(0.6, -0.4), b(0.2, 1.3);
  Kor3dPoint p[2];
  Kor3dVector v[2][9];
  for (int pass = 0; pass < 2; ++pass) {
    // The first round runs with the flag off and evaluates the surface, the second with it on and
    // uses the entry's stored data.
    corner.adjusting[0] = pass == 1;
    corner.get_data(object, false, a, b, p[pass], v[pass][0], v[pass][1], v[pass][2], v[pass][3], v[pass][4],
                    v[pass][5], v[pass][6], v[pass][7], v[pass][8]);
  }
  EXPECT_LE(p[0].distance(p[1]), 1e-12);
  for (int k = 0; k < 9; ++k) EXPECT_LE((v[0][k] - v[1][k]).length(), 1e-12) << k;
  // Along dir1 the stored d1 comes back.
  Kor3dVector da, db, x[7];
  Kor3dPoint point;
  // adjusting[0] is still true from the last round, so this reads stored data; asking for dir1
  // itself needs 1 * d1 + 0 * d2.
  corner.get_data(object, false, corner[0]->dir1, b, point, da, db, x[0], x[1], x[2], x[3], x[4], x[5], x[6]);
  EXPECT_LE((da - corner[0]->d1).length(), 1e-12);
  object->delete_object(false);
}

TEST(KorDMSrfCorner, CoordinateSystemEntriesUseTheirStoredDataAndKeepThemThroughNormalChanges) {
  KorCgEntity* frame = new KorDMCoordSys(
      Kor3dCoordSys(Kor3dPoint(1, 2, 3), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1)));
  KorDMObject* plane = new KorDMObject(frame, nullptr);
  KorDMSrfCorner corner;
  KorDMCornerObjData* d = new KorDMCornerObjData(plane);
  // This entry has no parameter and init_data() is not called, so the direction components are set
  // by hand, to the identity.
  d->u_in_dirs = KorUVVec(1, 0);
  d->v_in_dirs = KorUVVec(0, 1);
  corner.append(d);
  Kor3dPoint point;
  Kor3dVector da, db, x[7];
  corner.get_data(plane, false, KorUVVec(1, 0), KorUVVec(0, 1), point, da, db, x[0], x[1], x[2], x[3], x[4], x[5],
                  x[6]);
  EXPECT_EQ(point.distance(Kor3dPoint(1, 2, 3)), 0.0);
  EXPECT_EQ((da - Kor3dVector(1, 0, 0)).length(), 0.0);
  // An entry on a coordinate system ignores the change: its axes belong to the frame, so tangent
  // and normal must stay as they were.
  corner[0]->apply_normal_change(Kor3dDirection::z_dir(), Kor3dDirection::x_dir());
  EXPECT_EQ(corner[0]->d1, Kor3dVector(1, 0, 0));
  EXPECT_EQ(corner[0]->normal, Kor3dDirection::z_dir());
  plane->delete_object(false);

  // A free entry turns with the normal; to the opposite normal by a half turn.
  KorDMCornerObjData free_data(nullptr);
  free_data.d1 = Kor3dVector(2, 0, 0);
  free_data.d2 = Kor3dVector(0, 1, 0);
  // Opposite normals have a zero cross product, so they do not determine a rotation axis. The
  // checks therefore test only what holds for any axis in the tangent plane: length, flatness and
  // the right angle between the tangents.
  free_data.apply_normal_change(Kor3dDirection::z_dir(), -Kor3dDirection::z_dir());
  EXPECT_NEAR(free_data.d1.length(), 2.0, 1e-14);
  EXPECT_NEAR(free_data.d1.z(), 0.0, 1e-14);
  EXPECT_NEAR(free_data.d2.z(), 0.0, 1e-14);
  EXPECT_NEAR(free_data.d1 % free_data.d2, 0.0, 1e-14);
  EXPECT_EQ(free_data.normal, -Kor3dDirection::z_dir());
  free_data.apply_normal_change(-Kor3dDirection::z_dir(), Kor3dDirection::x_dir());
  EXPECT_NEAR(free_data.d1 % Kor3dVector(1, 0, 0), 0.0, 1e-14);
  EXPECT_NEAR(free_data.d2 % Kor3dVector(1, 0, 0), 0.0, 1e-14);
}

TEST(KorDMSrfCorner, CyclicIndexingAppendRemoveAndCopy) {
  KorAssertionRecorder recorder;
  KorDMSrfCorner corner;
  EXPECT_EQ(corner[0], nullptr);
  EXPECT_EQ(corner(2), nullptr);
  EXPECT_EQ(corner.obj(-1), nullptr);
  // An empty corner has no index to wrap to; each of the three accessors answers null and reports
  // once.
  EXPECT_EQ(recorder.count(), 3u);
  recorder.clear();
  // These addresses are markers that are only compared. The entries are constructed with a null
  // object and get the marker assigned afterwards, so the constructor has nothing to dereference.
  KorDMObject* objects[3] = {reinterpret_cast<KorDMObject*>(0x10), reinterpret_cast<KorDMObject*>(0x20),
                             reinterpret_cast<KorDMObject*>(0x30)};
  for (KorDMObject* o : objects) {
    KorDMPar* none = nullptr;
    KorDMCornerObjData* d = new KorDMCornerObjData(nullptr, none);
    d->object = o;
    corner.append(d);
    corner.conts.append(new KorDMCornerContData());
  }
  KorDMCornerObjData* null_data = nullptr;
  corner.append(null_data);
  // The null entry was not added; otherwise index -1 would wrap to it instead of to the third
  // object.
  EXPECT_EQ(corner.n_objects(), 3u);
  EXPECT_EQ(corner.obj(-1), objects[2]);
  EXPECT_EQ(corner.obj(3), objects[0]);
  EXPECT_EQ(corner(3), corner.conts[0]);

  KorDMSrfCorner copy;
  copy.copy(corner);
  EXPECT_NE(copy[1], corner[1]);
  EXPECT_EQ(copy.obj(1), objects[1]);
  recorder.clear();
  copy.copy(corner);  // entries held: reported and deleted, not leaked
  // Three entries and three continuity records were held, yet two reports are expected, so they
  // are not counted per item.
  EXPECT_EQ(recorder.count(), 2u);
  EXPECT_EQ(copy.n_objects(), 3u);

  delete corner.objects[0];
  corner.objects[0] = nullptr;
  corner.remove(objects[1]);
  // One of three entries is left: remove() drops the matching one and also the slot cleared above,
  // which it must pass without dereferencing. The continuity records are not touched and stay at
  // three.
  EXPECT_EQ(corner.n_objects(), 1u);
  EXPECT_EQ(corner.obj(0), objects[2]);
  EXPECT_EQ(corner.n_conts(), 3u);
}

TEST(KorDMSrfCorner, CurveInfoQueries) {
  KorDMSrfCorner corner;
  KorDMObject* objects[3] = {reinterpret_cast<KorDMObject*>(0x10), reinterpret_cast<KorDMObject*>(0x20),
                             reinterpret_cast<KorDMObject*>(0x30)};
  for (KorDMObject* o : objects) {
    KorDMPar* none = nullptr;
    KorDMCornerObjData* d = new KorDMCornerObjData(nullptr, none);
    d->object = o;
    corner.append(d);
    auto* c = new KorDMCornerContData();
    c->pos_info = c->tan_info = c->cur_info = c->tor_info = 1;
    // Record i belongs to the boundary between entry i and the next one, cyclically, so record 2
    // joins the last entry to the first.
    corner.conts.append(c);
  }
  corner(0)->pos_info = corner(0)->tan_info = corner(0)->cur_info = 2;  // A | B
  corner(2)->tan_info = corner(2)->cur_info = 2;                        // C | A
  bool first = false, second = false, third = false;
  corner.get_g0_curve_info(objects[0], objects[1], first, second, third);
  EXPECT_TRUE(first && second && third);  // curvature on both boundaries at A
  first = second = third = false;
  corner.get_g0_curve_info(objects[1], objects[2], first, second, third);
  // B lies between A | B at level 2 and B | C at level 1. The raised boundary on one side alone is
  // not enough to set a flag.
  EXPECT_FALSE(first || second || third);
  corner[1]->d2_fixed = true;  // B's tangent along the boundary with C
  corner.get_g0_curve_info(objects[1], objects[2], first, second, third);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second || third);
  first = second = false;
  corner.get_g1_curve_info(objects[0], objects[1], first, second);
  EXPECT_TRUE(first && second);
  bool g2 = false;
  corner.get_g2_curve_info(objects[2], objects[1], g2);  // C after its boundary with B: nothing decides
  EXPECT_FALSE(g2);
  KorAssertionRecorder recorder;
  // Starting from true shows that the call with a null neighbour leaves the output alone instead
  // of clearing it.
  g2 = true;
  corner.get_g2_curve_info(objects[0], nullptr, g2);
  EXPECT_TRUE(g2);
  EXPECT_EQ(recorder.count(), 1u);
}

}  // namespace
