// The corner step on hand-built corners: positions of position-connected
// chains (midpoint, leader, offsets, closed ring, fixed), symmetry planes,
// normals from tangents, common tangent planes and angles, edge tangents
// and their lengths, and common second-order forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCgPlane.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopo.h"
#include "KorDMTopoAttribs.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

// Reports are looked up by this source name together with a number. The constants below are those
// numbers, so they have to follow the reporting code whenever its numbering moves.
constexpr const char* kVertexSource = "kordmtoposrf";
constexpr int kAtCounts = 7931;
constexpr int kAtParallelPlanes = 7936;
constexpr int kAtParallelTangents = 7937;
// Expected once for the zero length ratio, where the two edge tangents are reported and left as
// they are.
constexpr int kAtDegenerate = 7938;

// A corner on a vertex of its own; entries without object keep the data set
// here (nothing to re-read), coordinate-system entries stand for planes.
struct HandCorner {
  // The attribute is handed to the vertex while `corner` keeps pointing into it, so the pointer is
  // good for as long as the attribute stays on that vertex.
  HandCorner() {
    vertex = mesh.create_vertex(Kor3dPoint(0, 0, 0));
    auto* attribute = new KorDMSrfCornerAttrib();
    corner = &attribute->srf_corner();
    EXPECT_TRUE(vertex->set_attribute(attribute));
  }
  // Objects and topology are released through delete_object, not plain delete. The mesh is a
  // member and therefore goes after this body has run.
  ~HandCorner() {
    for (KorDMObject* o : planes) o->delete_object(false);
    topo->delete_object(false);
  }
  // An entry with the tangents given; its normal is the one they define.
  KorDMCornerObjData& surface(const Kor3dPoint& p, const Kor3dVector& d1, const Kor3dVector& d2,
                              bool reversed = false) {
    KorDMPar* none = nullptr;
    KorAssertionRecorder quiet;  // an entry without object is reported on creation
    auto* d = new KorDMCornerObjData(nullptr, none);
    d->position = p;
    d->d1 = d1;
    d->d2 = d2;
    d->reversed = reversed;
    // `*` between vectors is the cross product and `%` the dot product. For d1 = (1, 0, 0) and d2
    // = (0, 1, 0) the normal is +z, and with `reversed` the swapped factors give -z.
    d->normal = Kor3dDirection(reversed ? d2 * d1 : d1 * d2);
    corner->append(d);
    // Entries and continuities grow in step. Continuity i belongs to the pair of entries i and i +
    // 1, and the last one closes the ring back to entry 0, so an entry without its continuity
    // would shift the pairs.
    corner->conts.append(new KorDMCornerContData());
    // The returned reference is the stored entry. Tests use it to overwrite data after the normal
    // has been computed from the tangents.
    return *corner->objects[corner->objects.size() - 1];
  }
  // The plane is spanned by x and y and its normal is their cross product: x = (0, 1, 0) and y =
  // (0, 0, 1) give the plane with normal (1, 0, 0). The object is remembered in `planes` for the
  // destructor.
  void plane(const Kor3dPoint& origin, const Kor3dVector& x, const Kor3dVector& y) {
    KorCgEntity* frame = new KorDMCoordSys(Kor3dCoordSys(origin, x, y, (x * y).normalized()));
    KorDMObject* o = new KorDMObject(frame, nullptr);
    planes.push_back(o);
    auto* d = new KorDMCornerObjData(o);
    corner->append(d);
    corner->conts.append(new KorDMCornerContData());
  }
  // The call operator of the corner gives the continuity after entry i, the index operator in at()
  // gives the entry itself.
  KorDMCornerContData& cont(int i) { return *(*corner)(i); }
  KorDMCornerObjData& at(int i) { return *(*corner)[i]; }
  // Marks entry i as one the others follow. With no entry marked, the tests expect a mean of the
  // connected ones.
  void lead(int i) { at(i).reference[0] = true; }
  void run() { topo->adjust_srf_vertex(vertex, false); }

  KorScMesh1 mesh{0};
  KorScVertex* vertex = nullptr;
  KorDMSrfCorner* corner = nullptr;
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  std::vector<KorDMObject*> planes;
};

// NaN and infinity both fail here. A plain comparison with a tolerance would not tell which
// component went wrong or that a division by zero happened.
bool finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

TEST(KorDMTopoSrfVertex, EntriesAreReReadFromTheirSurfaceUnlessItCannotBeEvaluatedThere) {
  auto* own = new KorCgPlane(Kor3dPoint(0, 0, 2), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorCgEntity* plane = own;
  KorDMObject* surface = new KorDMObject(plane, nullptr);
  {
    // The inner scope destroys the corner before the surface object, to which its two entries
    // refer, is deleted further down.
    HandCorner h;
    // The first entry has a usable parameter. The second has NaN for u, so its surface cannot be
    // evaluated there.
    for (const double u : {0.25, std::nan("")}) {
      KorDMPar* par = new KorDMSurfacePar(KorUVPar(u, 0.5));
      auto* d = new KorDMCornerObjData(surface, par);
      // Unit directions along u and v make d1 the derivative by u and d2 the derivative by v,
      // which is what the comparison with du and dv below needs.
      d->dir1 = KorUVVec(1, 0);
      d->dir2 = KorUVVec(0, 1);
      // Deliberately wrong data, far from the plane z = 2. Entry 0 must lose it when it is read
      // again, entry 1 must still have it afterwards.
      d->position = Kor3dPoint(9, 9, 9);
      d->d1 = Kor3dVector(2, 0, 0);
      d->d2 = Kor3dVector(0, 3, 0);
      h.corner->append(d);
      h.corner->conts.append(new KorDMCornerContData());
    }
    h.run();
    // The plane's own point and derivatives at (0.25, 0.5).
    Kor3dPoint p;
    Kor3dVector du, dv;
    own->evaluate(KorUVPar(0.25, 0.5), &p, &du, &dv);
    EXPECT_LE(h.at(0).position.distance(p), 1e-12);
    // Compared without tolerance, because the entry should hold the very values the plane's own
    // evaluation returns.
    EXPECT_EQ(h.at(0).d1, du);
    EXPECT_EQ(h.at(0).d2, dv);
    // No parameter to evaluate at: the entry keeps its data.
    EXPECT_EQ(h.at(1).position, Kor3dPoint(9, 9, 9));
    EXPECT_EQ(h.at(1).d1, Kor3dVector(2, 0, 0));
    EXPECT_EQ(h.at(1).d2, Kor3dVector(0, 3, 0));
    // The NaN parameter must not leak into the second derivatives or the normal of the entry that
    // was left alone.
    EXPECT_TRUE(finite(h.at(1).d11) && finite(h.at(1).normal.vector()));
  }
  surface->delete_object(false);
}

TEST(KorDMTopoSrfVertex, ACornerOfOneEntryIsReportedAndLeft) {
  HandCorner h;
  // The z part of d2 serves as the marker: had the step turned or projected the tangent, 0.5 would
  // have changed.
  h.surface(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0.5));
  KorAssertionRecorder recorder;
  h.run();
  EXPECT_EQ(recorder.count_of(kVertexSource, kAtCounts), 1u);
  EXPECT_EQ(h.at(0).d2.z(), 0.5);
}

// Level 2 asks for a common position, level 3 for a common position plus an offset. A leader keeps
// its point, and without one both entries move by the same amount.
TEST(KorDMTopoSrfVertex, PositionsOfAConnectedPairFollowTheLeaderOrMeetHalfWay) {
  struct Case {
    const char* name;
    int pos_info;
    Kor3dVector offset;
    int leader;  // -1: none
    bool first_fixed;
    Kor3dPoint want0, want1;
  };
  const Kor3dPoint p0(0, 0, 0), p1(0, 0, 1);
  const Kor3dVector o(0.1, 0, 0);
  // The offset is the second position minus the first. With the second leading at (0, 0, 1) and o
  // = (0.1, 0, 0) the first goes to (-0.1, 0, 1). Without a leader the midpoint (0, 0, 0.5) is
  // kept and each side takes half of o, which gives x = -0.05 and 0.05. The last row shows that a
  // fixed first position does not act as a leader: the second stays at p1 as well.
  const Case cases[] = {
      {"midpoint", 2, Kor3dVector(0, 0, 0), -1, false, Kor3dPoint(0, 0, 0.5), Kor3dPoint(0, 0, 0.5)},
      {"second leads", 2, Kor3dVector(0, 0, 0), 1, false, p1, p1},
      {"second leads, offset", 3, o, 1, false, p1 - o, p1},
      {"midpoint, offset", 3, o, -1, false, Kor3dPoint(-0.05, 0, 0.5), Kor3dPoint(0.05, 0, 0.5)},
      {"first fixed", 2, Kor3dVector(0, 0, 0), -1, true, p0, p1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandCorner h;
    // Both entries already have the shared edge tangent (1, 0, 0), as d2 of the first and d1 of
    // the second, so the positions are what differs.
    h.surface(p0, Kor3dVector(0, -1, 0), Kor3dVector(1, 0, 0));
    h.surface(p1, Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
    h.cont(0).pos_info = c.pos_info;
    h.cont(0).offset = c.offset;
    if (c.leader >= 0) h.lead(c.leader);
    h.at(0).pos_fixed = c.first_fixed;
    h.run();
    EXPECT_LE(h.at(0).position.distance(c.want0), 1e-12);
    EXPECT_LE(h.at(1).position.distance(c.want1), 1e-12);
  }
}

TEST(KorDMTopoSrfVertex, AClosedRingCarriesItsOffsetsButNotTheClosingOne) {
  HandCorner h;
  const Kor3dVector dirs[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  // Entry k uses directions k and k + 1 modulo 4, so neighbours share an edge tangent all the way
  // round. The points are spread out so that staying put would not pass.
  for (int k = 0; k < 4; ++k) h.surface(Kor3dPoint(k, 0.5 * k, -k), dirs[k], dirs[(k + 1) % 4]);
  const Kor3dVector o(0, 0, 0.1);
  for (int k = 0; k < 4; ++k) {
    // All four joints of the ring ask for the offset, including the closing one from entry 3 back
    // to entry 0.
    h.cont(k).pos_info = 3;
    h.cont(k).offset = o;
  }
  h.lead(0);
  h.run();
  // Counted from the leader at the origin, entry k ends at k times o: z = 0, 0.1, 0.2 and 0.3. The
  // closing joint would need 0.4 to equal 0, so its offset cannot be honoured and the chain is
  // walked from the leader instead.
  for (int k = 0; k < 4; ++k) EXPECT_LE(h.at(k).position.distance(Kor3dPoint(0, 0, 0) + k * o), 1e-12) << k;
}

TEST(KorDMTopoSrfVertex, SymmetryPlanesTakeTheCornerPointAndTheEdgeTangent) {
  {
    SCOPED_TRACE("one plane");
    HandCorner h;
    // The second tangent leaves the plane z = 1 with a slope of 0.5, which the adjustment has to
    // remove.
    h.surface(Kor3dPoint(0.3, 0.4, 0.5), Kor3dVector(0, -1, 0), Kor3dVector(1, 0, 0.5));
    h.plane(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
    h.cont(0).pos_info = 5;
    h.run();
    EXPECT_NEAR(h.at(0).position.z(), 1.0, 1e-12);
    // The point is dropped perpendicularly: z goes from 0.5 to 1 while x keeps its 0.3.
    EXPECT_NEAR(h.at(0).position.x(), 0.3, 1e-12);
    // The edge along the plane lies in it.
    EXPECT_NEAR(h.at(0).d2.z(), 0.0, 1e-12);
  }
  struct Case {
    const char* name;
    Kor3dPoint origin2;
    Kor3dVector x2, y2;
    Kor3dPoint want;
    std::size_t reports;
  };
  const Case cases[] = {
      // The plane before the surface is x = 2, the one after z = 1.
      {"two planes", Kor3dPoint(2, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), Kor3dPoint(2, 0.4, 1), 0},
      // Parallel planes z = 3 and z = 1: onto the first (the one before) only.
      {"parallel planes", Kor3dPoint(0, 0, 3), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dPoint(0.3, 0.4, 3), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandCorner h;
    h.surface(Kor3dPoint(0.3, 0.4, 0.5), Kor3dVector(0, -1, 0), Kor3dVector(1, 0, 0));
    h.plane(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
    h.plane(c.origin2, c.x2, c.y2);
    // Entry 0 is the surface, entry 1 the plane after it and entry 2 the plane before it, because
    // continuity 2 closes the ring from entry 2 to entry 0.
    h.cont(0).pos_info = 5;
    h.cont(2).pos_info = 5;
    KorAssertionRecorder recorder;
    h.run();
    // Two crossing planes leave the line x = 2, z = 1, and the corner keeps its y = 0.4 on it. For
    // parallel planes there is no such line, so one report is expected and the point goes to z =
    // 3.
    EXPECT_LE(h.at(0).position.distance(c.want), 1e-12);
    EXPECT_EQ(recorder.count_of(kVertexSource, kAtParallelPlanes), c.reports);
  }
}

TEST(KorDMTopoSrfVertex, NormalsComeFromTheTangents) {
  HandCorner h;
  h.surface(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), true);
  // Parallel tangents define no normal: the entry keeps its own.
  KorDMCornerObjData& flat = h.surface(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  // Set after surface() has stored the normal +z. The tangents (1, 0, 0) and (2, 0, 0) now have a
  // zero cross product, and normalising that would give NaN.
  flat.d2 = Kor3dVector(2, 0, 0);
  KorAssertionRecorder recorder;
  h.run();
  // The reversed entry takes d2 x d1, so its normal points to -z although its tangents are the
  // usual x and y.
  EXPECT_LE(h.at(0).normal.vector().angle(Kor3dVector(0, 0, -1)), 1e-12);
  EXPECT_LE(h.at(1).normal.vector().angle(Kor3dVector(0, 0, 1)), 1e-12);
  EXPECT_EQ(recorder.count_of(kVertexSource, kAtParallelTangents), 1u);
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(finite(h.at(k).d1) && finite(h.at(k).d2));
}

// Three surfaces around a vertex whose edges are not coplanar: E01 = (1, 0, 0),
// E12 = (0, 1, 0.3), E20 = (-1, -1, 0); entry k leaves along E(k-1,k) and E(k,k+1).
void three_around(HandCorner& h, bool last_reversed) {
  const Kor3dVector e01(1, 0, 0), e12(0, 1, 0.3), e20(-1, -1, 0);
  // The three normals before unit length are (0, 0, 1), (0, -0.3, 1) and (0.3, -0.3, 1), so no two
  // surfaces start with the same tangent plane.
  h.surface(Kor3dPoint(0, 0, 0), e20, e01);
  h.surface(Kor3dPoint(0, 0, 0), e01, e12);
  if (last_reversed)
    h.surface(Kor3dPoint(0, 0, 0), e12, e20, true);
  else
    h.surface(Kor3dPoint(0, 0, 0), e12, e20);
  // Continuity 2, between the last and the first entry, keeps its default. This makes an open
  // chain of three and not a closed ring.
  h.cont(0).tan_info = 2;
  h.cont(1).tan_info = 2;
}

TEST(KorDMTopoSrfVertex, AChainOfThreeGetsOneTangentPlane) {
  {
    SCOPED_TRACE("not led");
    HandCorner h;
    three_around(h, true);
    const Kor3dVector n0 = h.at(0).normal, n1 = h.at(1).normal, n2 = h.at(2).normal;
    ASSERT_LT(n0 % n2, 0.0);  // the last one is oriented the other way
    // The reversed entry enters the sum with its sign turned. Added as it stands, it would cancel
    // most of one of the other two normals instead of supporting them.
    const Kor3dVector want = (n0 + n1 - n2).normalized();
    h.run();
    EXPECT_LE(h.at(0).normal.vector().angle(want), 1e-12);
    EXPECT_LE(h.at(1).normal.vector().angle(want), 1e-12);
    // The common plane does not change orientation: the reversed entry ends on the opposite of the
    // common normal.
    EXPECT_LE(h.at(2).normal.vector().angle(-want), 1e-12);
    for (int k = 0; k < 3; ++k) {
      // With unit vectors the dot product is the sine of the angle out of the plane, so the bound
      // does not depend on the tangent lengths.
      EXPECT_NEAR(h.at(k).d1.normalized() % want, 0.0, 1e-12) << k;
      EXPECT_NEAR(h.at(k).d2.normalized() % want, 0.0, 1e-12) << k;
    }
  }
  {
    SCOPED_TRACE("the middle one leads");
    HandCorner h;
    three_around(h, false);
    h.lead(1);
    const Kor3dVector n1 = h.at(1).normal;
    h.run();
    for (int k = 0; k < 3; ++k) EXPECT_LE(h.at(k).normal.vector().angle(n1), 1e-9) << k;
    // The leader's plane is the common one, so its own tangent already lies in it and must come
    // back bit for bit.
    EXPECT_EQ(h.at(1).d1, Kor3dVector(1, 0, 0));
  }
}

TEST(KorDMTopoSrfVertex, AnAngleConnectionLeavesItsAngleBetweenTheNormals) {
  HandCorner h;
  const Kor3dVector e(1, 0, 0);
  // The normals start as (0, 0.1, 1) and (0, -0.2, 1), about 0.297 apart. The step has to open
  // this to 0.3, and the tight bound tells the two values apart.
  h.surface(Kor3dPoint(0, 0, 0), Kor3dVector(0, -1, 0.1), e);
  h.surface(Kor3dPoint(0, 0, 0), e, Kor3dVector(0, 1, 0.2));
  h.cont(0).tan_info = 3;
  // The continuity stores the angle as cosine and sine, so both have to be set and have to belong
  // to the same angle.
  h.cont(0).cos_angle = std::cos(0.3);
  h.cont(0).sin_angle = std::sin(0.3);
  h.run();
  EXPECT_NEAR(h.at(0).normal.vector().angle(h.at(1).normal.vector()), 0.3, 1e-9);
}

TEST(KorDMTopoSrfVertex, ATangentSymmetricSurfaceMeetsItsPlaneAtARightAngle) {
  HandCorner h;
  h.surface(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0.5), Kor3dVector(0, 1, 0.2));
  h.plane(Kor3dPoint(0, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1));  // normal x
  h.cont(0).tan_info = 6;
  h.run();
  // Meeting x = 0 at a right angle means that the surface normal lies in that plane, so its x
  // component vanishes. The tangent that leaves the plane, (1, 0, 0.5) before, turns onto the
  // plane's normal.
  EXPECT_NEAR(h.at(0).normal.vector().x(), 0.0, 1e-12);
  EXPECT_LE(h.at(0).d1.angle(Kor3dVector(1, 0, 0)), 1e-12);
}

TEST(KorDMTopoSrfVertex, TwoSurfacesAtAFreeCornerShareTheirEdgeTangentAndOneTangentPlane) {
  // Two surfaces meet at the corner of a patchwork: between them one shared
  // edge, on their other sides free boundary (no entry). Their tangents along
  // the shared edge start a little apart. Both lead; the tangent plane and
  // the edge tangent become common, and nothing is reported.
  for (const int leader : {-1, 0}) {
    SCOPED_TRACE(leader < 0 ? "both lead" : "the first leads");
    HandCorner h;
    // The second tangent, (0.5, 0.005, 0.085), is about half as long as the first and slightly off
    // in direction. The length ratio below is 0.5 to match.
    const Kor3dVector shared0(1, 0, 0.2), shared1 = 0.5 * Kor3dVector(1, 0.01, 0.17);
    h.surface(Kor3dPoint(0, 0, 0), Kor3dVector(0, -1, 0.1), shared0);
    h.surface(Kor3dPoint(0, 0, 0), shared1, Kor3dVector(0, 1, 0.05));
    // A null entry stands for the free boundary. It gets a continuity of its own, since both
    // arrays have to stay equally long.
    h.corner->objects.append(nullptr);
    h.corner->conts.append(new KorDMCornerContData());
    h.cont(0).pos_info = 2;
    h.cont(0).tan_info = 2;
    h.cont(0).length_ratio = 0.5;
    // The two joints next to the empty entry are set to level 1, no connection, so the step must
    // not reach for data there.
    for (int k = 1; k < 3; ++k) {
      h.cont(k).pos_info = 1;
      h.cont(k).tan_info = 1;
    }
    h.lead(0);
    if (leader < 0) h.lead(1);
    KorAssertionRecorder recorder;
    h.run();
    // An empty neighbour is a normal corner, so neither it nor the common tangent plane may cause
    // a report.
    EXPECT_TRUE(recorder.empty());
    const Kor3dVector a = h.at(0).d2, b = h.at(1).d1;
    EXPECT_LE(a.angle(b), 1e-12);
    EXPECT_NEAR(b.length(), 0.5 * a.length(), 1e-12);
    // With one leader its direction survives. With two the direction is a compromise, so there is
    // nothing to compare it with here.
    if (leader == 0) {
      EXPECT_LE(a.angle(shared0), 1e-12);
    }
    const Kor3dVector n0 = h.at(0).normal.vector(), n1 = h.at(1).normal.vector();
    EXPECT_LE(n0.angle(n1), 1e-9);
    EXPECT_NEAR(n0 % a.normalized(), 0.0, 1e-9);
  }
}

TEST(KorDMTopoSrfVertex, EdgeTangentsShareOneDirectionWithTheLengthsOfBothParametrisations) {
  struct Case {
    const char* name;
    int leader;
    double ratio;
    double want1, want2;  // lengths of entry 0's d2 and entry 1's d1
    bool along_first;     // the common direction is entry 0's own
    std::size_t reports;
  };
  // The ratio is the second length divided by the first. Lengths 2 and 3 already fit 1.5 and stay.
  // With ratio 2 the first keeps its 2 and the second grows to 4. A ratio of 0 would give a
  // tangent without length, so it is reported and both tangents stay.
  const Case cases[] = {
      {"neither leads", -1, 1.5, 2.0, 3.0, false, 0},
      {"the first leads", 0, 1.5, 2.0, 3.0, true, 0},
      {"the first leads, ratio 2", 0, 2.0, 2.0, 4.0, true, 0},
      {"zero ratio", -1, 0.0, 2.0, 3.0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandCorner h;
    const Kor3dVector t0 = 2.0 * Kor3dVector(1, 0.1, 0).normalized();
    const Kor3dVector t1 = 3.0 * Kor3dVector(1, -0.1, 0).normalized();
    h.surface(Kor3dPoint(0, 0, 0), Kor3dVector(0, -1, 0), t0);
    h.surface(Kor3dPoint(0, 0, 0), t1, Kor3dVector(0, 1, 0));
    h.cont(0).pos_info = 2;
    h.cont(0).length_ratio = c.ratio;
    if (c.leader >= 0) h.lead(c.leader);
    KorAssertionRecorder recorder;
    h.run();
    const Kor3dVector a = h.at(0).d2, b = h.at(1).d1;
    EXPECT_NEAR(a.length(), c.want1, 1e-12);
    EXPECT_NEAR(b.length(), c.want2, 1e-12);
    EXPECT_EQ(recorder.count_of(kVertexSource, kAtDegenerate), c.reports);
    if (c.reports) {
      EXPECT_EQ(a, t0);
      EXPECT_EQ(b, t1);
      // After a report the tangents still point in their two different directions, so the checks
      // of a common direction do not apply.
      continue;
    }
    EXPECT_LE(a.angle(b), 1e-12);
    if (c.along_first) {
      EXPECT_LE(a.angle(t0), 1e-12);
    }
    if (!c.along_first) {
      // The common direction is that of the plain sum, so the longer tangent pulls harder: lengths
      // 2 and 3 with slopes 0.1 and -0.1 give the slope -0.02, not 0.
      EXPECT_LE(a.angle(t0 + t1), 1e-12);
    }
  }
}

// The second-order form of entry d on the vectors x and y (both in the
// plane z = 0), with the unit normal z: x and y written in d's tangents.
double form_on(const KorDMCornerObjData& d, const Kor3dVector& x, const Kor3dVector& y) {
  // Cramer's rule writes x as xa * d1 + xb * d2, and y likewise. The tangents must not be
  // parallel, since the determinant would then be zero.
  const double det = d.d1.x() * d.d2.y() - d.d1.y() * d.d2.x();
  const double xa = (x.x() * d.d2.y() - x.y() * d.d2.x()) / det, xb = (d.d1.x() * x.y() - d.d1.y() * x.x()) / det;
  const double ya = (y.x() * d.d2.y() - y.y() * d.d2.x()) / det, yb = (d.d1.x() * y.y() - d.d1.y() * y.x()) / det;
  // The form is bilinear with the z components as coefficients. For x = y = d1 it gives xa = ya =
  // 1 and xb = yb = 0, which leaves d11.z.
  return xa * ya * d.d11.z() + (xa * yb + xb * ya) * d.d12.z() + xb * yb * d.d22.z();
}

TEST(KorDMTopoSrfVertex, AChainOfThreeGetsOneSecondFundamentalForm) {
  for (const bool last_fixed : {false, true}) {
    SCOPED_TRACE(last_fixed ? "the last one's form fixed" : "mean");
    HandCorner h;
    const Kor3dVector e01(1, 0, 0), e12(0, 1, 0), e20(-1, -1, 0);
    h.surface(Kor3dPoint(0, 0, 0), e20, e01);
    h.surface(Kor3dPoint(0, 0, 0), e01, e12);
    h.surface(Kor3dPoint(0, 0, 0), e12, e20);
    // The z parts of d11, d12 and d22 for each entry. They refer to different tangent pairs, so
    // equal numbers would not mean equal forms.
    const double zs[3][3] = {{0.4, 0.1, 0.2}, {0.2, -0.1, 0.6}, {0.3, 0.0, 0.1}};
    for (int k = 0; k < 3; ++k) {
      h.at(k).d11 = Kor3dVector(0.1 * k, 0.2, zs[k][0]);
      h.at(k).d12 = Kor3dVector(0.3, -0.1 * k, zs[k][1]);
      h.at(k).d22 = Kor3dVector(0.05, 0.1, zs[k][2]);
    }
    // The tangent connection alone is set. The common second-order form follows from it without a
    // curvature level.
    h.cont(0).tan_info = 2;
    h.cont(1).tan_info = 2;
    if (last_fixed) h.at(2).d11_fixed = h.at(2).d12_fixed = h.at(2).d22_fixed = true;
    // Copies taken before the run. All forms are measured on this one pair, because three values,
    // on (a, a), (a, b) and (b, b), determine a symmetric form.
    const Kor3dVector a = h.at(0).d1, b = h.at(0).d2;
    double want[3] = {0, 0, 0};
    // A fixed form is the single source for the chain. Otherwise the three forms are averaged with
    // equal weight.
    const std::vector<int> sources = last_fixed ? std::vector<int>{2} : std::vector<int>{0, 1, 2};
    for (int k : sources) {
      want[0] += form_on(h.at(k), a, a) / sources.size();
      want[1] += form_on(h.at(k), a, b) / sources.size();
      want[2] += form_on(h.at(k), b, b) / sources.size();
    }
    std::vector<Kor3dVector> tangential;
    for (int k = 0; k < 3; ++k)
      for (const Kor3dVector* v : {&h.at(k).d11, &h.at(k).d12, &h.at(k).d22})
        tangential.push_back(Kor3dVector(v->x(), v->y(), 0));
    h.run();
    std::size_t t = 0;
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(form_on(h.at(k), a, a), want[0], 1e-12);
      EXPECT_NEAR(form_on(h.at(k), a, b), want[1], 1e-12);
      EXPECT_NEAR(form_on(h.at(k), b, b), want[2], 1e-12);
      // The x and y parts must come back unchanged. The index t walks the saved list in the order
      // in which it was filled: entry by entry, then d11, d12, d22.
      for (const Kor3dVector* v : {&h.at(k).d11, &h.at(k).d12, &h.at(k).d22})
        EXPECT_EQ(Kor3dVector(v->x(), v->y(), 0), tangential[t++]);
    }
  }
}

}  // namespace

namespace {

// Third-order data: entries with the same orthonormal tangents in z = 0 and
// no second derivatives, so that each coefficient of the third-order form is
// the z component of one third derivative.
TEST(KorDMTopoSrfVertex, ThirdOrderFormsOfACurvatureChainAndTorsionSymmetry) {
  for (const bool last_fixed : {false, true}) {
    SCOPED_TRACE(last_fixed ? "the last one's form fixed" : "mean");
    HandCorner h;
    const double zs[3][4] = {{0.4, 0.1, 0.2, -0.3}, {0.2, -0.1, 0.6, 0.0}, {0.3, 0.0, 0.1, 0.6}};
    for (int k = 0; k < 3; ++k) {
      KorDMCornerObjData& d = h.surface(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
      d.d111 = Kor3dVector(0.1 * k, 0.2, zs[k][0]);
      d.d112 = Kor3dVector(0.3, -0.1, zs[k][1]);
      d.d122 = Kor3dVector(0.05, 0.1 * k, zs[k][2]);
      d.d222 = Kor3dVector(-0.2, 0.4, zs[k][3]);
    }
    // The two joints use different curvature levels, 2 and 3, and both still link their entries
    // into one chain.
    h.cont(0).cur_info = 2;
    h.cont(1).cur_info = 3;
    if (last_fixed) h.at(2).d111_fixed = h.at(2).d112_fixed = h.at(2).d122_fixed = h.at(2).d222_fixed = true;
    h.run();
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const Kor3dVector* v[4] = {&h.at(k).d111, &h.at(k).d112, &h.at(k).d122, &h.at(k).d222};
      for (int c = 0; c < 4; ++c) {
        // For the first coefficient the mean is (0.4 + 0.2 + 0.3) / 3 = 0.3. With the last one
        // fixed, its own 0.3, 0, 0.1 and 0.6 are taken over.
        const double want = last_fixed ? zs[2][c] : (zs[0][c] + zs[1][c] + zs[2][c]) / 3.0;
        EXPECT_NEAR(v[c]->z(), want, 1e-12);
      }
      EXPECT_EQ(h.at(k).d111.x(), 0.1 * k);
      EXPECT_EQ(h.at(k).d122.y(), 0.1 * k);
    }
  }
  {
    SCOPED_TRACE("torsion symmetric to a plane");
    HandCorner h;
    KorDMCornerObjData& d = h.surface(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
    d.d11 = Kor3dVector(0.2, 0, 0.5);
    d.d12 = Kor3dVector(0, 0.1, 0.3);
    d.d111 = Kor3dVector(0.7, 0.8, 0.9);
    h.plane(Kor3dPoint(0, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1));
    h.cont(0).tor_info = 4;
    h.run();
    // With orthonormal tangents the dual basis is the tangents themselves:
    // V = 3 ((a . d11) d11 + (b . d11) d12) = 3 * 0.2 * d11; only the normal part follows V.
    EXPECT_NEAR(h.at(0).d111.z(), 3.0 * 0.2 * 0.5, 1e-12);
    EXPECT_EQ(h.at(0).d111.x(), 0.7);
    EXPECT_EQ(h.at(0).d111.y(), 0.8);
  }
}

}  // namespace
