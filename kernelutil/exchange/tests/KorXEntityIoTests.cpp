// Entry points for topology: shells, wires, faces and entities written and
// read through their own transfer objects; lists of entities; containers
// with a keyed text header; trimmed faces; the surfaces written ahead of a
// wire in order of first use; the resize of a lone plane face.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgSplineSurface.h"

using namespace xtest;

namespace {

using Sections = KorMap<KorString, KorArray<KorString>>;

KorArray<KorString> lines(std::initializer_list<const char*> items) {
  KorArray<KorString> out;
  for (const char* i : items) out.append(KorString(i));
  return out;
}

// A wire of two edges on surface curves: the first on `first`, the second on
// `second`.
KorBrWire* wire_on(const KorCgSurface* first, const KorCgSurface* second) {
  auto* c1 = KorBrSplSurfaceCurve::make_segment(first, KorUVPar(0.1, 0.1), KorUVPar(0.9, 0.1), 0.0, 1.0);
  auto* c2 = KorBrSplSurfaceCurve::make_segment(second, KorUVPar(0.2, 0.5), KorUVPar(0.8, 0.5), 0.0, 1.0);
  auto* a = new KorBrVertex(c1->start_position(), 1e-6);
  auto* b = new KorBrVertex(c1->end_position(), 1e-6);
  auto* c = new KorBrVertex(c2->start_position(), 1e-6);
  auto* d = new KorBrVertex(c2->end_position(), 1e-6);
  KorArray<KorBrEdge*> edges;
  edges.append(new KorBrEdge(c1, KorInterval(0, 1), false, a, b));
  edges.append(new KorBrEdge(c2, KorInterval(0, 1), false, c, d));
  return new KorBrWire(edges, 1e-6);
}

}  // namespace

TEST(KorXEntityIo, ShellWireAndFaceThroughTheirEntryPoints) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  TempFile file;
  KorXUtilities::clear();
  ASSERT_TRUE(KorXUtilities::write_KorBrShell(file.get(), cube.get(), 0, false).ok());
  ASSERT_TRUE(KorXUtilities::write_KorBrFace(file.get(), face.get(), 0, true).ok());
  EXPECT_FALSE(KorXUtilities::write_KorBrFace(file.get(), face.get(), 4, false).ok());
  const std::string text = file.text();
  KorXUtilities::clear();
  TextStream in(text);
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorBrShell(in.get(), shell).ok());
  std::unique_ptr<KorBrShell> owned(shell);
  EXPECT_EQ(shell->n_faces(), 6u);
  // The trimmed face that follows is not a topological face.
  const long at = std::ftell(in.get());
  KorBrFace* f = nullptr;
  EXPECT_FALSE(KorXUtilities::read_KorBrFace(in.get(), f).ok());
  EXPECT_EQ(f, nullptr);
  std::fseek(in.get(), at, SEEK_SET);
  ASSERT_TRUE(KorXUtilities::read_KorBrFace_trimmed(in.get(), f).ok());
  std::unique_ptr<KorBrFace> trimmed(f);
  EXPECT_TRUE(trimmed->check_validity().ok());
}

TEST(KorXEntityIo, WireSurfacesInOrderOfFirstUse) {
  std::unique_ptr<KorCgSplineSurface> a(KorBrTest_make_wave_surface(6, 1.0, 0.2));
  std::unique_ptr<KorCgSplineSurface> b(KorBrTest_make_wave_surface(6, 1.0, 0.7));
  std::string texts[2];
  for (std::string& text : texts) {
    std::unique_ptr<KorBrWire> wire(wire_on(b.get(), a.get()));
    TempFile file;
    KorXUtilities::clear();
    ASSERT_TRUE(KorXUtilities::write_KorBrWire(file.get(), wire.get()).ok());
    EXPECT_EQ(Access::surface_index(b.get()), 1u);
    EXPECT_EQ(Access::surface_index(a.get()), 2u);
    text = file.text();
  }
  EXPECT_EQ(texts[0], texts[1]);
  // A wire of space curves writes no surface.
  std::unique_ptr<KorBrWire> iso(KorBrTest_make_isoparametric_wire(a.get(), 1, 0.5));
  TempFile file;
  ASSERT_TRUE(KorXUtilities::write_KorBrWire(file.get(), iso.get()).ok());
  EXPECT_EQ(file.text().find("bspsurf{"), std::string::npos);
}

TEST(KorXEntityIo, ContainerWithHeader) {
  std::unique_ptr<KorCgSplineSurface> a(KorBrTest_make_wave_surface(6, 1.0, 0.2));
  KorBrContainer original;
  original.add_member(KorBrTest_make_unit_cube());
  original.add_member(wire_on(a.get(), a.get()));
  Sections header;
  header.enter(KorString("Parameter"), lines({"p 1", "q 2"}));
  header.enter(KorString("Operator"), lines({"op"}));
  TempFile file;
  KorXUtilities::clear();
  ASSERT_TRUE(KorXUtilities::write_KorBrContainer(file.get(), &original, &header).ok());
  const std::string text = file.text();
  ASSERT_LT(text.find("text(Operator){"), text.find("text(Parameter){"));
  EXPECT_EQ(text.rfind("text(Operator){\nop\n}text\ntext(Parameter){\np 1\nq 2\n}text\n", 0), 0u);
  // A second block of one name adds its lines to the same entry.
  const std::string doubled = text + "text(Operator){\nmore\n}text\n";
  KorXUtilities::clear();
  TextStream in(doubled);
  Sections back_header;
  KorBrContainer* back = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorBrContainer(in.get(), back, &back_header).ok());
  std::unique_ptr<KorBrContainer> owned(back);
  ASSERT_TRUE(back);
  // The cube, the surface written ahead of the wire, the wire.
  ASSERT_EQ(back->size(), 3u);
  EXPECT_TRUE(dynamic_cast<KorBrShell*>(back->member(0)));
  EXPECT_TRUE(dynamic_cast<KorCgSurface*>(back->member(1)));
  auto* wire = dynamic_cast<KorBrWire*>(back->member(2));
  ASSERT_TRUE(wire);
  EXPECT_EQ(wire->n_edges(), 2u);
  const KorArray<KorString>* op = back_header.find(KorString("Operator"));
  ASSERT_NE(op, nullptr);
  ASSERT_EQ(op->size(), 2u);
  EXPECT_STREQ((*op)[1].c_str(), "more");
  ASSERT_NE(back_header.find(KorString("Parameter")), nullptr);
  EXPECT_EQ(back_header.find(KorString("Parameter"))->size(), 2u);
}

TEST(KorXEntityIo, ListsAndTheirFailures) {
  KorAssertionRecorder recorder;
  TempFile file;
  const KorCgEntity* none[1] = {nullptr};
  EXPECT_FALSE(KorXUtilities::write_KorCgEntities(file.get(), 0, none, 0, false).ok());
  EXPECT_EQ(file.text(), "");
  // Only text blocks: no entities, a failure and no array.
  TextStream only("text(a){\nx\n}text\n");
  int count = 7;
  KorCgEntity** entities = nullptr;
  EXPECT_FALSE(KorXUtilities::read_KorCgEntities(only.get(), &count, entities).ok());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(entities, nullptr);
  // A header without entities leaves the container as it was.
  TextStream header_only("text(a){\nx\n}text\n");
  Sections sections;
  KorBrContainer* container = nullptr;
  EXPECT_FALSE(KorXUtilities::read_KorBrContainer(header_only.get(), container, &sections).ok());
  EXPECT_EQ(container, nullptr);
  EXPECT_NE(sections.find(KorString("a")), nullptr);
  // Several entities through one transfer object.
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  KorBrVertex v(Kor3dPoint(1, 2, 3), 0.01);
  const KorCgEntity* list[2] = {cube.get(), &v};
  TempFile two;
  ASSERT_TRUE(KorXUtilities::write_KorCgEntities(two.get(), 2, list, 0, false).ok());
  const std::string text = two.text();
  TextStream in(text);
  ASSERT_TRUE(KorXUtilities::read_KorCgEntities(in.get(), &count, entities).ok());
  ASSERT_EQ(count, 2) << text.substr(0, 3000);
  std::unique_ptr<KorCgEntity> e0(entities[0]), e1(entities[1]);
  delete[] entities;
  EXPECT_TRUE(dynamic_cast<KorBrShell*>(e0.get()));
  EXPECT_TRUE(dynamic_cast<KorBrVertex*>(e1.get()));
}

TEST(KorXEntityIo, LonePlaneFaceIsResizedToWhatWasReadWithIt) {
  std::unique_ptr<KorBrFace> plane(KorBrTest_make_planar_square(0.1));
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  for (bool with_cube : {true, false}) {
    SCOPED_TRACE(with_cube ? "with the cube" : "alone");
    KorArray<const KorCgEntity*> list;
    list.append(plane.get());
    if (with_cube) list.append(cube.get());
    TempFile file;
    KorXUtilities::clear();
    ASSERT_TRUE(KorXUtilities::write_KorCgEntities(file.get(), list, nullptr, 0, false).ok());
    TextStream in(file.text());
    KorArray<KorCgEntity*> read;
    // Entities already in the caller's array do not count.
    std::unique_ptr<KorBrVertex> earlier(new KorBrVertex(Kor3dPoint(50, 50, 0), 0.01));
    read.append(earlier.get());
    ASSERT_TRUE(KorXUtilities::read_KorCgEntities(in.get(), read, nullptr).ok());
    ASSERT_EQ(read.size(), with_cube ? 3u : 2u);
    std::unique_ptr<KorBrFace> face(dynamic_cast<KorBrFace*>(read[1]));
    ASSERT_TRUE(face);
    const Kor3dBBox box = face->bbox();
    if (with_cube) {
      delete read[2];
      EXPECT_LE(box.min().x(), 1e-9);
      EXPECT_GE(box.max().x(), 1.0 - 1e-9);
      EXPECT_GE(box.max().y(), 1.0 - 1e-9);
    } else {
      EXPECT_NEAR(box.max().x(), 0.1, 1e-12);
      EXPECT_NEAR(box.max().y(), 0.1, 1e-12);
    }
  }
}

// Files the exchange fuzz target found read with code 0 into entities that
// are not valid: line records whose keyword and field names are cut short, a
// wire whose edge curve ends 1.41 from the edge's end vertex, a shell whose
// face has an open loop (its misspelled field names corrected in the second
// file, so that the loop is what is refused). Each is refused with code 2 and
// a "--e:" message naming what is wrong.
TEST(KorXEntityIo, FuzzedFilesOfInvalidEntitiesAreRefused) {
  KorAssertionRecorder recorder;
  const struct {
    const char* file;
    const char* named;
  } cases[] = {
      {"line_abbreviated_fields_1.x", "expected version in line"},
      {"line_abbreviated_fields_2.x", "expected version in line"},
      {"line_abbreviated_fields_3.x", "expected version in line"},
      {"wire_edge_misses_vertex.x",
       "the wire is not valid: KorBrWire: edge 1: KorBrEdge: the curve does not reach the "
       "end vertex (distance 1.414214"},
      {"shell_open_loop.x", "expected attrib in bspcurv"},
      {"shell_open_loop_read_fields.x",
       "the shell is not valid: KorBrShell: face 0: KorBrFace: boundary 0: "
       "KorBrBoundary: loop 1: KorBrLoop: the loop is not closed: gap 1.000000"},
  };
  for (const auto& c : cases) {
    const std::string text = golden(std::string("refused/") + c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    KorXUtilities::clear();
    TextStream in(text);
    KorArray<KorCgEntity*> entities;
    const KorResult r = KorXUtilities::read_KorCgEntities(in.get(), entities, nullptr);
    for (KorCgEntity* e : entities) {
      EXPECT_TRUE(e->is_valid()) << c.file;
      delete e;
    }
    const std::string message = r.message().c_str();
    EXPECT_EQ(r.code(), KorResult::Error) << c.file << ": " << message;
    EXPECT_EQ(message.rfind("--e: ", 0), 0u) << c.file << ": " << message;
    EXPECT_NE(message.find(c.named), std::string::npos) << c.file << ": " << message;
  }
}

// A sound wire and shell, written and then edited where their geometry and
// topology must agree: a wire vertex moved 1.41 off the end of its edge's
// curve; the uv curve of a directed edge of the shell's face, and then the
// space curve of its edge, moved half a unit away from their vertices. Each
// edit reads back with code 2 and a "--e:" message that names what is
// wrong; unedited, each text reads back with 0.
TEST(KorXEntityIo, WiresAndShellsWhoseGeometryMissesTheirTopologyAreRefused) {
  KorAssertionRecorder recorder;
  struct Case {
    const char* what;
    std::string text;
    std::string from, to;
    const char* named;
  };
  std::vector<Case> cases;
  {
    std::unique_ptr<KorBrWire> wire(
        KorBrTest_make_polyline_wire({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)}));
    TempFile file;
    KorXUtilities::clear();
    ASSERT_TRUE(KorXUtilities::write_KorBrWire(file.get(), wire.get()).ok());
    cases.push_back({"wire", file.text(), "1.000000000000000    1.000000000000000    0.000000000000000",
                     "2.000000000000000    2.000000000000000    0.000000000000000",
                     "the wire is not valid: KorBrWire: edge 1: KorBrEdge: the curve does not reach the end vertex"});
  }
  {
    std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_planar_square()));
    TempFile file;
    KorXUtilities::clear();
    ASSERT_TRUE(KorXUtilities::write_KorBrShell(file.get(), shell.get(), 0, false).ok());
    // The second directed edge's curve (x = 1 of the square) moved to x = 0.5.
    const std::string head =
        "#12\nbspcurv{\nversion 0\nattrib 0\nBScurve\norder 2\nperiodic 0\nnon_uniform 1\n"
        "num_poles 2\n";
    const std::string one = " 1.00000000000000000e+00 ", half = " 5.00000000000000000e-01 ";
    const std::string tail = "0.00000000000000000e+00 0.00000000000000000e+00\n";
    const std::string tail1 = "1.00000000000000000e+00 0.00000000000000000e+00\n";
    cases.push_back(
        {"face", file.text(), head + one + tail + one + tail1, head + half + tail + half + tail1,
         "the face cannot be built: construct_diredge: the surface curve does not reach the edge's vertex"});
    const std::string head3 =
        "#14\nbspcurv{\nversion 0\nattrib 0\nBScurve\norder 2\nperiodic 0\nnon_uniform 1\n"
        "num_poles 2\n";
    cases.push_back({"edge", file.text(), head3 + one + tail + one + tail1, head3 + half + tail + half + tail1,
                     "the face cannot be built: construct_edge: the curve does not reach its vertices"});
  }
  for (const Case& c : cases) {
    for (bool edited : {false, true}) {
      std::string text = c.text;
      if (edited) {
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what << "\n" << text;
        ASSERT_EQ(text.find(c.from, at + 1), std::string::npos) << c.what << "\n" << text;
        text.replace(at, c.from.size(), c.to);
      }
      KorXUtilities::clear();
      TextStream in(text);
      KorArray<KorCgEntity*> entities;
      const KorResult r = KorXUtilities::read_KorCgEntities(in.get(), entities, nullptr);
      for (KorCgEntity* e : entities) {
        EXPECT_TRUE(e->is_valid()) << c.what;
        delete e;
      }
      EXPECT_EQ(r.code(), edited ? KorResult::Error : KorResult::Normal) << c.what << ": " << r.message().c_str();
      if (!edited) continue;
      const std::string message = r.message().c_str();
      EXPECT_EQ(message.rfind("--e:", 0), 0u) << c.what << ": " << message;
      EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
    }
  }
}
