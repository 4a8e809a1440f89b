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
