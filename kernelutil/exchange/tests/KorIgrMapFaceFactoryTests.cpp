// Trimmed faces through the exchange text: the square with a hole (on a
// plane and on a spline surface) and the bicubic face, collected at
// digitisation levels 0, 1 and 3, written, read, and built back by the face
// factory; the tessellated area against 1 - pi r^2; digitisations attached
// as written; records of a face whose edge is a straight line are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BLIXutlTestSupport.h"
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
#include "KorXTransObjTestSupport.h"
#include "ScTesselationFactory.h"
#include "ScTriangleMesh.h"

using namespace xtest;

namespace {

// The radius goes into both the shape maker and the expected area, so the two stay in step when it
// changes.
constexpr double kRadius = 0.25;

// A missing mesh is recorded as a failure and then counted as area 0.0, so the caller's comparison
// fails too instead of dereferencing null.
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
    // The writer, its memory and its file end with this block; only the text crosses over, so the
    // reader cannot lean on anything the writer still holds.
    CountingMemory memory;
    const KorXIoOptions options{2, 2, 1, nullptr, 1.0};
    KorXTransObj x(&memory, &options);
    EXPECT_EQ(x.add_KorBrFace(face, true, level, nullptr, false), KorXIoDone);
    TempFile file;
    EXPECT_EQ(x.write_to_file(file.get()), KorXIoDone);
    text = file.text();
  }
  if (text_out) *text_out = text;
  // Declared before the transfer object that uses it, so it is destroyed after that object. The
  // face returned at the end outlives both.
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
  // Ownership of the mapped entity passes to the caller. An entity of another class is deleted
  // here and null returned; after a failed mapping e is still null, and both the cast and the
  // delete accept that.
  auto* f = dynamic_cast<KorBrFace*>(e);
  if (!f) delete e;
  return f;
}

}  // namespace

TEST(KorIgrMapFaceFactory, SquareWithHoleAtEveryLevel) {
  // With radius 0.25 the expected area is 1 - pi * 0.0625, about 0.80365.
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
      // Takes the array before the next assertion can leave the test, and keeps it until the end
      // of the iteration, past the writing and all comparisons that use the face.
      std::unique_ptr<double[]> owned(tuv);
      ASSERT_TRUE(KorBrUtils::KorBrDiredge_AttachExternalTolDig(marked, 0.01, n, tuv));
      std::string text;
      std::unique_ptr<KorBrFace> back(round_trip(face.get(), level, &text));
      ASSERT_TRUE(back);
      // Makes sure the round trip went through the intended kind of surface record, since the
      // geometric checks below would also pass if a flat spline had been written as a plane.
      EXPECT_NE(text.find(spline ? "surface_type bspsurf" : "surface_type plane"), std::string::npos);
      EXPECT_TRUE(back->check_validity().ok());
      ASSERT_EQ(back->n_boundaries(), face->n_boundaries());
      for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
        const KorBrLoop* lo = face->boundary(b)->loop1();
        const KorBrLoop* lb = back->boundary(b)->loop1();
        ASSERT_TRUE(lb);
        // Each boundary is expected back with its first loop only; the second loop stays null.
        EXPECT_EQ(back->boundary(b)->loop2(), nullptr);
        ASSERT_EQ(lb->n_diredges(), lo->n_diredges());
        for (std::size_t i = 0; i < lo->n_diredges(); ++i) {
          const KorBrDirEdge* d = lb->diredge(i);
          EXPECT_EQ(d->reversed_from_loop(), lo->diredge(i)->reversed_from_loop());
          // Exact equality is intended for the range ends: 17 digits after the point give 18
          // significant digits, enough to restore a double bit for bit.
          EXPECT_EQ(d->range().start(), lo->diredge(i)->range().start());
          EXPECT_EQ(d->range().end(), lo->diredge(i)->range().end());
          ASSERT_TRUE(d->edge());
          // Level 0 expects no digitisation, level 1 expects one on every directed edge, and level
          // 3 only on the one that had its own. At level 3 the marked edge, index 1 of the first
          // outer loop, is therefore the single one with a non-null result.
          const bool expect_dig = level == 1 || (level == 3 && lo->diredge(i) == marked);
          EXPECT_EQ(d->tol_dig() != nullptr, expect_dig) << b << " " << i;
          // Only at level 3 is the digitisation the one attached above, so only there must its
          // tolerance come back as the 0.01 given to the attach call.
          if (expect_dig && level == 3) {
            EXPECT_EQ(d->tol_dig()->tolerance, 0.01);
          }
          if (expect_dig) {
            EXPECT_GE(d->tol_dig()->n_points(), 2u);
          }
        }
      }
      // The first bound allows for the polygon that replaces the circle: an offset of 1e-4 along a
      // circumference of about 1.57 changes the area by roughly 1.6e-4, well inside 2e-3. The
      // second compares two tessellations made with the same settings, so it can be far tighter.
      EXPECT_NEAR(tessellated_area(back.get()), exact, 2e-3);
      EXPECT_NEAR(tessellated_area(back.get()), tessellated_area(face.get()), 1e-9);
      // The original face serves as the reference at these 20 parameter points, so a loop whose
      // sense was lost, swapping inside and outside, would show here.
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
      // Positions are compared exactly, not within a tolerance: the same surface data evaluated at
      // the same parameters must give the same doubles, so a rounding loss in the text would be
      // seen.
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
  // The second argument asks for trimmed output. CubeRecords passes false for the same shape and
  // gets linked sub-level records instead.
  EXPECT_EQ(x.add_KorBrShell(cube.get(), true, 0, nullptr), KorXIoDone);
  EXPECT_EQ(x.number_of_top_level_objects(), 6);
  EXPECT_EQ(x.number_of_objects(), 0);
  // Top-level entries are numbered from 1, so the last face is entry 6.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(x.top_entry(i)->type, KorXIoTrimSurface);
}

TEST(KorIgrMapFaceFactory, RefusedAndEmptyRecords) {
  KorAssertionRecorder recorder;
  CountingMemory memory;
  // A face whose edge is a straight line is refused.
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square());
  KorBrEdge* edge = face->boundary(0)->loop1()->diredge(0)->edge();
  // Range and end points are read while the edge still has its curve, because the next step
  // detaches and deletes it.
  const KorInterval range = edge->range();
  Kor3dPoint a, b;
  ASSERT_TRUE(edge->start_point(a) && edge->end_point(b));
  delete edge->detach_geometry();
  // The line runs from the old start point towards the old end point over the old range, so the
  // kind of curve is what the edge changes, not its place.
  edge->attach_geometry(new KorCgLine(a, Kor3dVector(b.x() - a.x(), b.y() - a.y(), b.z() - a.z()), range), range);
  KorXTrimSurface* rec = nullptr;
  // A refusal must leave the output pointer null and give back every block taken on the way, which
  // the live count of 0 confirms.
  EXPECT_FALSE(KorIgrMap::map_entity(&memory, face.get(), &rec, 0).ok());
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(memory.live(), 0u);
  // A null record: success without a face.
  KorBrFace* none = nullptr;
  // The cast picks the overload that reads a record; a bare nullptr has no record type to choose
  // by.
  EXPECT_TRUE(KorIgrMap::map_entity(static_cast<const KorXTrimSurface*>(nullptr), none).ok());
  EXPECT_EQ(none, nullptr);
  // A record whose surface cannot be mapped.
  KorXTrimSurface empty{};
  const KorResult r = KorIgrMap::map_entity(&empty, none);
  EXPECT_FALSE(r.ok());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test;
  // whatever follows the fixed sentence is left open.
  EXPECT_EQ(std::string(r.message().c_str()).rfind("KorX entity cannot be mapped to a QRT entity. ", 0), 0u);
  EXPECT_EQ(none, nullptr);
}

// ---------------------------------------------------------------- from face records

namespace {

// The unit cube written and read back: its records, and the run of the shell.
struct CubeRecords {
  std::unique_ptr<KorBrShell> cube{KorBrTest_make_unit_cube()};
  // Owns the records that list points into, so it has to live as long as list is used.
  std::unique_ptr<Read> read;
  KorXIoObj* list = nullptr;
  // Bounds of the run of records, both inclusive, counted from 1 like the references inside the
  // records.
  int first = 0;
  int last = 0;
  std::vector<int> faces;  // positions of the face records

  CubeRecords() {
    const std::string text =
        write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), KorXIoDone); });
    read = std::make_unique<Read>(text);
    EXPECT_TRUE(read->result.ok()) << read->result.message().c_str();
    first = read->x.top_entry(1)->seq;
    last = read->x.number_of_objects();
    // Shifted back by one entry so that a position can be used as an index directly: list[1] is
    // the first sub-level entry, and list[0] must not be touched.
    list = read->x.sub_entry(1) - 1;
    for (int i = first; i <= last; ++i)
      if (list[i].type == KorXIoFace) faces.push_back(i);
  }
  // The cast is unchecked. The caller must name the record type that belongs to the entry's type,
  // as of() and faces make possible.
  template <class R>
  R* at(int pos) {
    return static_cast<R*>(list[pos].record);
  }
  // Positions of the records of a kind.
  std::vector<int> of(KorXIoObjType type) const {
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
      if (list[i].type == type) out.push_back(i);
    return out;
  }
  // Tells whether any record of the run still names a kernel object. Each record type has its own
  // mapped field, so the entry type has to select the cast before the field can be read; entries
  // of other types are passed over.
  bool any_mapped() const {
    for (int i = first; i <= last; ++i) {
      const void* r = list[i].record;
      switch (list[i].type) {
        case KorXIoFace:
          if (static_cast<const KorXFace*>(r)->mapped) return true;
          break;
        case KorXIoBoundary:
          if (static_cast<const KorXBoundary*>(r)->mapped) return true;
          break;
        case KorXIoLoop:
          if (static_cast<const KorXLoop*>(r)->mapped) return true;
          break;
        case KorXIoDirEdge:
          if (static_cast<const KorXDirEdge*>(r)->mapped) return true;
          break;
        case KorXIoEdge:
          if (static_cast<const KorXEdge*>(r)->mapped) return true;
          break;
        case KorXIoVertex:
          if (static_cast<const KorXVertex*>(r)->mapped) return true;
          break;
        case KorXIoBspCurve:
          if (static_cast<const KorXBspCurve*>(r)->mapped) return true;
          break;
        case KorXIoBspSurface:
          if (static_cast<const KorXBspSurface*>(r)->mapped) return true;
          break;
        default:
          break;
      }
    }
    return false;
  }
  // Builds the face of the record at the position; null after a failure.
  KorBrFace* build(int pos, KorResult* status = nullptr) {
    // The factory works on the shared records, so what one build leaves in their mapped fields is
    // seen by the next build on the same CubeRecords.
    KorIgrMapFaceFactory factory(at<KorXFace>(pos), list, first, last);
    if (status) *status = factory.status();
    // The status has been copied out by now, so a caller learns the reason even when the iterator
    // is empty and null is returned.
    KorDynIterator<KorCgEntity>& it = factory.entities();
    it.reset();
    if (it.done()) return nullptr;
    // The iterator hands out const items, but the caller takes the face over and deletes it, hence
    // the const_cast.
    auto* face = const_cast<KorBrFace*>(dynamic_cast<const KorBrFace*>(it.current_item()));
    it.next();
    // One face record must yield exactly one entity.
    EXPECT_TRUE(it.done());
    return face;
  }
};

// Collects directed edges boundary by boundary, first loop before second, and skips loops that are
// null.
std::vector<const KorBrDirEdge*> diredges_of(const KorBrFace* face) {
  std::vector<const KorBrDirEdge*> out;
  for (std::size_t b = 0; b < face->n_boundaries(); ++b)
    for (const KorBrLoop* l : {face->boundary(b)->loop1(), face->boundary(b)->loop2()})
      if (l)
        for (std::size_t i = 0; i < l->n_diredges(); ++i) out.push_back(l->diredge(i));
  return out;
}

}  // namespace

TEST(KorIgrMapFaceFactoryRecords, CubeFacesShareTheirEdgesAndVertices) {
  CubeRecords c;
  ASSERT_EQ(c.faces.size(), 6u);
  // All six faces stay alive to the end of the test, because the edges and vertices inspected
  // below are shared between them and reached through raw pointers.
  std::vector<std::unique_ptr<KorBrFace>> built;
  for (int pos : c.faces) {
    KorResult status;
    built.emplace_back(c.build(pos, &status));
    ASSERT_TRUE(status.ok()) << status.message().c_str();
    ASSERT_TRUE(built.back());
    EXPECT_TRUE(built.back()->check_validity().ok());
    EXPECT_EQ(c.at<KorXFace>(pos)->mapped, built.back().get());
  }
  // Every kernel edge is used by exactly two directed edges of different
  // faces, and the cube has 12 edges and 8 vertices.
  std::map<const KorBrEdge*, std::set<const KorBrFace*>> uses;
  // Sets of addresses count distinct objects: a corner built once per face would give more than 8
  // entries even if the copies coincided in space.
  std::set<const KorBrVertex*> vertices;
  std::size_t n_diredges = 0;
  for (const auto& f : built)
    for (const KorBrDirEdge* d : diredges_of(f.get())) {
      ++n_diredges;
      ASSERT_TRUE(d->edge());
      uses[d->edge()].insert(f.get());
      vertices.insert(d->edge()->start_vertex());
      vertices.insert(d->edge()->end_vertex());
    }
  // Six faces with four directed edges each give 24 uses, which the next checks spread over 12
  // edges with two faces each.
  EXPECT_EQ(n_diredges, 24u);
  EXPECT_EQ(uses.size(), 12u);
  for (const auto& [edge, faces] : uses) EXPECT_EQ(faces.size(), 2u);
  EXPECT_EQ(vertices.size(), 8u);
  // The edge records hold the kernel edge that both directed edges use, and
  // each edge's curve runs between its vertices (in its marked sense).
  for (int pos : c.of(KorXIoEdge)) {
    const KorBrEdge* e = c.at<KorXEdge>(pos)->mapped;
    ASSERT_TRUE(e);
    EXPECT_EQ(uses.count(e), 1u);
    ASSERT_TRUE(e->geometry());
    Kor3dPoint p0 = e->geometry()->position(e->range().start());
    Kor3dPoint p1 = e->geometry()->position(e->range().end());
    // A reversed curve runs from end vertex to start vertex, so its end points are swapped before
    // being compared with the vertices.
    if (e->geometry_reversed_from_edge()) std::swap(p0, p1);
    EXPECT_LT(dist(p0, e->start_vertex()->geometry()), 1e-12);
    EXPECT_LT(dist(p1, e->end_vertex()->geometry()), 1e-12);
  }
  // The vertices stand at the corners of the unit cube.
  for (const KorBrVertex* v : vertices)
    for (double x : {v->geometry().x(), v->geometry().y(), v->geometry().z()})
      EXPECT_LT(std::min(std::fabs(x), std::fabs(x - 1.0)), 1e-15);
}

// Each case damages one reference or count in otherwise good records. The build must then report
// an error, return no face and undo every mapped field it had set before it met the damage.
TEST(KorIgrMapFaceFactoryRecords, BadReferencesGiveCode2AndLeaveNothingMapped) {
  struct Case {
    const char* name;
    std::function<void(CubeRecords&, KorXFace*)> spoil;
  };
  // Follows positions, not pointers: face to first boundary to its first loop, each step an index
  // into the list.
  auto first_loop = [](CubeRecords& c, KorXFace* f) {
    return c.at<KorXLoop>(c.at<KorXBoundary>(f->first_boundary)->loop1);
  };
  auto first_diredge = [&](CubeRecords& c, KorXFace* f) { return c.at<KorXDirEdge>(first_loop(c, f)->first_diredge); };
  // The cases cover zero, negative and too large positions, positions of the wrong record type,
  // and counts that exceed their chain, such as five directed edges claimed for four.
  const std::vector<Case> cases = {
      {"surface 0", [](CubeRecords&, KorXFace* f) { f->surface = 0; }},
      {"surface beyond the run", [](CubeRecords& c, KorXFace* f) { f->surface = c.last + 1; }},
      {"surface names a boundary", [](CubeRecords&, KorXFace* f) { f->surface = f->first_boundary; }},
      {"boundary chain short", [](CubeRecords&, KorXFace* f) { f->n_boundaries = 2; }},
      {"boundary count absurd", [](CubeRecords&, KorXFace* f) { f->n_boundaries = 2000000000; }},
      {"loop -7", [](CubeRecords& c, KorXFace* f) { c.at<KorXBoundary>(f->first_boundary)->loop1 = -7; }},
      {"loop chain short", [&](CubeRecords& c, KorXFace* f) { first_loop(c, f)->n_diredges += 1; }},
      {"loop chain loops",
       [&](CubeRecords& c, KorXFace* f) {
         // Makes the second directed edge point back to the first while the count stays as it was.
         // On a loop of four a walk by count alone would visit 1, 2, 1, 2 and end without
         // noticing, so repetition itself has to be detected.
         KorXLoop* l = first_loop(c, f);
         c.at<KorXDirEdge>(c.at<KorXDirEdge>(l->first_diredge)->next)->next = l->first_diredge;
       }},
      {"directed edge names a vertex",
       [&](CubeRecords& c, KorXFace* f) { first_loop(c, f)->first_diredge = c.of(KorXIoVertex).front(); }},
      {"edge names a face", [&](CubeRecords& c, KorXFace* f) { first_diredge(c, f)->edge = c.faces.back(); }},
      {"edge curve beyond the list",
       [&](CubeRecords& c, KorXFace* f) { c.at<KorXEdge>(first_diredge(c, f)->edge)->curve = 1 << 30; }},
      {"start vertex -3",
       [&](CubeRecords& c, KorXFace* f) { c.at<KorXEdge>(first_diredge(c, f)->edge)->start_vertex = -3; }},
      {"parameter curve names an edge",
       [&](CubeRecords& c, KorXFace* f) { first_diredge(c, f)->curve = first_diredge(c, f)->edge; }},
  };
  KorAssertionRecorder recorder;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Every case reads the cube afresh, since spoiling changes the records for good.
    CubeRecords c;
    ASSERT_FALSE(c.faces.empty());
    KorXFace* f = c.at<KorXFace>(c.faces.front());
    k.spoil(c, f);
    KorResult status;
    // Held by a smart pointer so that a face built against expectation is still released.
    std::unique_ptr<KorBrFace> face(c.build(c.faces.front(), &status));
    EXPECT_EQ(status.code(), KorResult::Error);
    EXPECT_FALSE(face);
    EXPECT_FALSE(c.any_mapped());
  }
}

TEST(KorIgrMapFaceFactoryRecords, FailedFaceKeepsTheEdgesOfAnEarlierFace) {
  KorAssertionRecorder recorder;
  CubeRecords c;
  ASSERT_EQ(c.faces.size(), 6u);
  std::unique_ptr<KorBrFace> first(c.build(c.faces[0]));
  ASSERT_TRUE(first);
  std::vector<const KorBrEdge*> shared;
  // Gathers the edges the first build left in the records, in order of position; a cube face
  // accounts for four.
  for (int pos : c.of(KorXIoEdge))
    if (c.at<KorXEdge>(pos)->mapped) shared.push_back(c.at<KorXEdge>(pos)->mapped);
  ASSERT_EQ(shared.size(), 4u);
  // A later face whose last directed edge has a bad parameter curve fails
  // after it took shared edges from the records.
  KorXFace* f = c.at<KorXFace>(c.faces[1]);
  KorXLoop* l = c.at<KorXLoop>(c.at<KorXBoundary>(f->first_boundary)->loop1);
  // Steps along the chain one time fewer than the count, three steps for four directed edges, to
  // reach the last one.
  int pos = l->first_diredge;
  for (int i = 1; i < l->n_diredges; ++i) pos = c.at<KorXDirEdge>(pos)->next;
  c.at<KorXDirEdge>(pos)->curve = -1;
  KorResult status;
  std::unique_ptr<KorBrFace> second(c.build(c.faces[1], &status));
  EXPECT_EQ(status.code(), KorResult::Error);
  EXPECT_FALSE(second);
  EXPECT_EQ(f->mapped, nullptr);
  // The first face and its edges are untouched; the edge records still name them.
  EXPECT_TRUE(first->check_validity().ok());
  // Gathered in the same order as before, so equality shows two things: no edge of the first face
  // was dropped from the records, and no edge newly made for the failed face stayed behind.
  std::vector<const KorBrEdge*> still;
  for (int p : c.of(KorXIoEdge))
    if (c.at<KorXEdge>(p)->mapped) still.push_back(c.at<KorXEdge>(p)->mapped);
  EXPECT_EQ(still, shared);
  for (const KorBrDirEdge* d : diredges_of(first.get()))
    EXPECT_NE(std::find(shared.begin(), shared.end(), d->edge()), shared.end());
}
