// KorXTransObj: the static codes, the golden vertex and wire texts,
// collecting (the codes of the additions, release), reading (failures,
// limits, text blocks, list growth) and the checks of the record readers
// on bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"
#include "KorXRecords.h"
#include "KorXTransObj.h"
#include "KorXTransObjTestSupport.h"

using namespace xtest;

// ---------------------------------------------------------------- codes

TEST(KorXTransObjCodes, FlagsShapesAndNumbering) {
  // With the second argument true the code is 'u' although the value is true, so the value does
  // not survive the text: reading 'u' back below stores false.
  EXPECT_EQ(KorXTransObj::char_from_boolean(true, false), 't');
  EXPECT_EQ(KorXTransObj::char_from_boolean(false, false), 'f');
  EXPECT_EQ(KorXTransObj::char_from_boolean(true, true), 'u');
  // Starts as true so that the check after reading 'u' proves that false was stored, not that the
  // variable was left as it was.
  bool flag = true;
  EXPECT_EQ(KorXTransObj::boolean_from_char('u', flag), 0);
  EXPECT_FALSE(flag);
  EXPECT_EQ(KorXTransObj::boolean_from_char('x', flag), 17);
  // The position of a letter is its shape number, and the two tables differ: 'c' is 2 for a shell
  // but 1 for a wire, 'o' is 1 for a shell but 3 for a wire.
  const char shells[] = "uocmn", wires[] = "ucdop";
  for (int s = 0; s < 5; ++s) {
    // -1 is no shape number, so a shell reader that returned 0 without storing a shape would fail
    // even for shape 0.
    int back = -1;
    EXPECT_EQ(KorXTransObj::char_from_shell_shape(s), shells[s]);
    EXPECT_EQ(KorXTransObj::shell_shape_from_char(shells[s], back), 0);
    EXPECT_EQ(back, s);
    EXPECT_EQ(KorXTransObj::char_from_wire_shape(s), wires[s]);
    EXPECT_EQ(KorXTransObj::wire_shape_from_char(wires[s], back), 0);
    EXPECT_EQ(back, s);
  }
  int shape = 0;
  // A shape number outside the table is written as '?', which the reader refuses with 17. A bad
  // shape therefore shows up when the text is read, not when it is written.
  EXPECT_EQ(KorXTransObj::char_from_shell_shape(7), '?');
  EXPECT_EQ(KorXTransObj::shell_shape_from_char('?', shape), 17);
  // Relative numbers count from 1 at the entity's first record: with base 5, number 5 becomes 1,
  // and absolute 1 becomes 5 again. The values 0 and -1 are not record numbers and pass through
  // unchanged.
  EXPECT_EQ(KorXTransObj::relative_seq(5, 5), 1);
  EXPECT_EQ(KorXTransObj::relative_seq(5, -1), -1);
  EXPECT_EQ(KorXTransObj::relative_seq(5, 0), 0);
  EXPECT_EQ(KorXTransObj::absolute_seq(5, 1), 5);
  KorXIoObjType t = KorXIoUnknown;
  // A vertex type has no counterpart in this mapping: the call returns 13 and leaves the output
  // untouched. This is why get_KorCgEntity cannot be asked for vertices by type in the reading
  // tests.
  EXPECT_EQ(KorXTransObj::xtype_from_qrttype(KorBrVertex::type_id(), t), 13);
  EXPECT_EQ(t, KorXIoUnknown);
  EXPECT_EQ(KorXTransObj::xtype_from_qrttype(KorBrShell::type_id(), t), 0);
  EXPECT_EQ(t, KorXIoShell);
}

TEST(KorXTransObjCodes, AdditionsRefuse) {
  CountingMemory memory;
  const KorXIoOptions options = writing();
  KorXTransObj x(&memory, &options);
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square());
  EXPECT_EQ(x.add_KorCgEntity(nullptr, false, 0, nullptr), KorXIoBadArgument);
  // The face itself is valid here; the digitising level 4 is what gets refused.
  EXPECT_EQ(x.add_KorCgEntity(face.get(), false, 4, nullptr), KorXIoBadArgument);
  EXPECT_EQ(x.add_KorBrShell(nullptr, false, -1, nullptr), KorXIoBadArgument);
  // A surface curve does not travel alone.
  EXPECT_EQ(x.add_KorCgEntity(face->boundary(0)->loop1()->diredge(0)->geometry(), false, 0, nullptr), KorXIoNotAlone);
  // A face without boundaries: 5; its entry stays with state 4 and is skipped.
  std::unique_ptr<KorBrFace> bare(new KorBrFace(face->geometry()->clone(), false));
  EXPECT_EQ(x.add_KorBrFace(bare.get(), false, 0, nullptr, false), KorXIoIncomplete);
  // Entry 1 belongs to the bare face, so the refused calls before it left no top-level entry
  // behind.
  EXPECT_EQ(x.top_entry(1)->state, 4);
  EXPECT_EQ(x.number_of_objects(), 1);  // its surface record
  // An edge without vertices inside a wire: 6.
  auto* lone = new KorBrEdge(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)), KorInterval(0, 1), false,
                             nullptr, nullptr);
  KorArray<KorBrEdge*> edges;
  edges.append(lone);
  std::unique_ptr<KorBrWire> wire(new KorBrWire(edges, 0.001));
  // The failed wire still takes a top-level entry, the second one, which is why two skip notes are
  // expected in the file below.
  EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), KorXIoNoRecord);
  TempFile file;
  // Neither entry can be written, yet the writer goes through both and leaves a note for each. The
  // return code tells the caller that the file is incomplete.
  EXPECT_EQ(x.write_to_file(file.get()), KorXIoWriteSkipped);
  const std::string text = file.text();
  EXPECT_NE(text.find("---erroneous object state 4, skipping top no. 1 out of 2\n"), std::string::npos);
  EXPECT_NE(text.find("---erroneous object state 4, skipping top no. 2 out of 2\n"), std::string::npos);

  // Without memory or options every operation refuses; a reading object
  // does not collect or write, a writing object does not read.
  KorXTransObj none(nullptr, &options);
  EXPECT_EQ(none.add_KorBrFace(face.get(), false, 0, nullptr, false), KorXIoNotReady);
  const KorXIoOptions r = reading();
  KorXTransObj reader(&memory, &r);
  EXPECT_EQ(reader.add_KorBrFace(face.get(), false, 0, nullptr, false), KorXIoNotReady);
  EXPECT_EQ(reader.write_to_file(file.get()), KorXIoNotReady);
  TextStream in("");
  // An empty text reads successfully in a reading object, so the failure here comes from x having
  // been set up for writing.
  EXPECT_FALSE(x.read_from_file(in.get(), 0, nullptr).ok());
  KorXTransObj empty(&memory, &options);
  // Writing with nothing collected is refused instead of producing an empty file.
  EXPECT_EQ(empty.write_to_file(file.get()), KorXIoNotReady);
}

TEST(KorXTransObjCodes, ReleasesEverything) {
  CountingMemory memory;
  {
    // The block makes x go out of scope before the pool is counted, while the pool itself outlives
    // x.
    const KorXIoOptions options = writing();
    KorXTransObj x(&memory, &options);
    std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
    EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), KorXIoDone);
    // reset() must give back the collected records and leave the object usable, so the same cube
    // is added again. That second collection is left in place on purpose: the destructor has to
    // release it.
    x.reset();
    EXPECT_EQ(x.number_of_objects(), 0);
    EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), KorXIoDone);
  }
  EXPECT_EQ(memory.live(), 0u);
}

// ---------------------------------------------------------------- golden texts

TEST(KorXTransObjText, LoneVertex) {
  KorBrVertex v(Kor3dPoint(1, 2, 3), 0.001);
  const std::string text = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrVertex(&v, nullptr, true), 0); });
  // A vertex on its own has no "#n" number, its edge count (the third number) is 0, and the line
  // listing its edges is absent. Compare the vertices of the wire in WireW1, which have the count
  // 1 and a list line.
  EXPECT_EQ(text,
            "\nvertex{ 0 -1 0\n"
            "   1.000000000000000    2.000000000000000    3.000000000000000\n"
            "   0.001000000000000 \n"
            "}vertex\n");
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  ASSERT_EQ(r.x.number_of_top_level_objects(), 1);
  // seq is the number that the entity's first sub-level record has or would have. It is 1 here
  // although the vertex brings no such records.
  EXPECT_EQ(r.x.top_entry(1)->seq, 1);
  // The mapped object belongs to the caller, hence the delete at the end of this test and the
  // unique_ptr in others.
  auto* back = r.map<KorBrVertex>(1);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->geometry().x(), 1.0);
  EXPECT_EQ(back->geometry().y(), 2.0);
  EXPECT_EQ(back->geometry().z(), 3.0);
  EXPECT_EQ(back->tolerance(), 0.001);
  delete back;
}

TEST(KorXTransObjText, NumbersReadBackBitForBit) {
  // Vertices, ranges and tolerances keep the "%20.15f" and "%20.15e" texts
  // where those read back exactly and are written exactly otherwise.
  const double third = 1.0 / 3.0;
  // These values do not survive 15 decimals: 1e-20 would be written as 0.000000000000000 and one
  // third would lose its last bits. They force the writer onto its exact form.
  KorBrVertex v(Kor3dPoint(third, -2.0 / 7.0, 1e-20), third * 1e-3);
  const std::string text = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrVertex(&v, nullptr, false), 0); });
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str() << text;
  std::unique_ptr<KorBrVertex> back(r.map<KorBrVertex>(1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->geometry().x(), third);
  EXPECT_EQ(back->geometry().y(), -2.0 / 7.0);
  EXPECT_EQ(back->geometry().z(), 1e-20);
  EXPECT_EQ(back->tolerance(), third * 1e-3);
  std::unique_ptr<KorBrWire> wire(example_wire());
  // One end of the range needs the exact form and the other does not, since 0.900000000000000
  // reads back as 0.9. Both forms thus occur in the same pair.
  const KorInterval range(third, 0.9);
  KorBrEdge* e = wire->edge(0);
  // The range is set together with the curve, so the curve is taken off the edge and attached
  // again with the new range.
  KorCgCurve* curve = e->detach_geometry();
  e->attach_geometry(curve, range);
  // The new range moves the ends of the edge away from (0,0,0) and (1,0,0). The vertices follow,
  // so that they still lie on the curve's ends.
  e->start_vertex()->set_geometry(curve->position(third));
  e->end_vertex()->set_geometry(curve->position(0.9));
  // The wire's own tolerance stands in its head line in exponent form, so this covers the other of
  // the two number formats.
  wire->set_vertex_tolerance(third * 1e-2);
  const std::string wtext = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
  Read w(wtext);
  ASSERT_TRUE(w.result.ok()) << w.result.message().c_str();
  std::unique_ptr<KorBrWire> wback(w.map<KorBrWire>(1));
  ASSERT_TRUE(wback);
  EXPECT_EQ(wback->edge(0)->range().start(), third);
  // Compared with the vertex of the source edge, not with rounded constants: the coordinates must
  // agree exactly.
  EXPECT_EQ(wback->edge(0)->start_vertex()->geometry(), e->start_vertex()->geometry());
  EXPECT_EQ(wback->vertex_tolerance(), third * 1e-2);
}

TEST(KorXTransObjText, WireW1) {
  std::unique_ptr<KorBrWire> wire(example_wire());
  const std::string text = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
  const std::vector<std::string> lines = lines_of(text);
  // Guards the fixed indexes used below; a shorter text ends the test here instead of reading past
  // the vector.
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], "\n");
  // The name stands in brackets after the keyword, the fifth number is the edge count, and 'o' is
  // wire shape 3 in the letter table.
  EXPECT_EQ(lines[1], "wire(w1){ 0 -1 -1 -1 1 1 o 1.000000000000000e-03\n");
  // The numbers 2 3 4 point to the records #2, #3 and #4 of the same wire: its curve, start vertex
  // and end vertex.
  EXPECT_EQ(lines[2], "#1 wireedge{ 0 -1 0 -1 2 3 4 f\n");
  // The range 0 to 1 comes first, then the edge tolerance, with the closing token on the same
  // line.
  EXPECT_EQ(lines[3], "   0.000000000000000    1.000000000000000    0.001000000000000 }wireedge\n");
  EXPECT_EQ(lines[4], "#2\n");
  EXPECT_EQ(lines[5], "bspcurv{\n");
  // The lines of the curve are not compared. The search for its closing token keeps the test
  // independent of how many there are.
  std::size_t at = 6;
  while (at < lines.size() && lines[at] != "}bspcurv\n") ++at;
  // Nine lines must follow the curve's closing token: four for each of the two vertices and one
  // that closes the wire. If the token is missing, at equals the line count and the test stops
  // here.
  ASSERT_LT(at + 9, lines.size());
  const std::vector<std::string> tail(lines.begin() + static_cast<long>(at) + 1, lines.end());
  // The last number of a vertex head is its edge count, and the next line lists those edges. Both
  // vertices name record 1, the wire edge.
  const std::vector<std::string> expected = {"#3 vertex{ 0 -1 1\n",
                                             "1 \n",
                                             "   0.000000000000000    0.000000000000000    0.000000000000000\n",
                                             "   0.001000000000000 }vertex\n",
                                             "#4 vertex{ 0 -1 1\n",
                                             "1 \n",
                                             "   1.000000000000000    0.000000000000000    0.000000000000000\n",
                                             "   0.001000000000000 }vertex\n",
                                             "}wire\n"};
  EXPECT_EQ(tail, expected);

  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  ASSERT_EQ(r.x.number_of_top_level_objects(), 1);
  EXPECT_EQ(r.x.top_entry(1)->seq, 1);
  // The four records are the wire edge, its curve and two vertices; the wire itself is a top-level
  // entry and is not counted among them.
  ASSERT_EQ(r.x.number_of_objects(), 4);
  const KorXIoObjType kinds[] = {KorXIoWireEdge, KorXIoBspCurve, KorXIoVertex, KorXIoVertex};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.x.sub_entry(i + 1)->type, kinds[i]);
  const auto* we = static_cast<const KorXWireEdge*>(r.x.sub_entry(1)->record);
  EXPECT_EQ(we->curve, 2);
  EXPECT_EQ(we->start_vertex, 3);
  EXPECT_EQ(we->end_vertex, 4);
  EXPECT_EQ(we->owner, 0);
  auto* back = r.map<KorBrWire>(1);
  ASSERT_TRUE(back);
  ASSERT_NE(back->name(), nullptr);
  EXPECT_STREQ(back->name()->c_str(), "w1");
  ASSERT_EQ(back->n_edges(), 1u);
  const KorBrEdge* e = back->edge(0);
  // The distance may be compared with exactly 0 because 0 and 1 have exact texts.
  EXPECT_EQ(dist(e->start_vertex()->geometry(), Kor3dPoint(0, 0, 0)), 0.0);
  EXPECT_EQ(dist(e->end_vertex()->geometry(), Kor3dPoint(1, 0, 0)), 0.0);
  EXPECT_FALSE(e->geometry_reversed_from_edge());
  delete back;
}

TEST(KorXTransObjText, SubLevelNumbersRestartForEachEntity) {
  std::unique_ptr<KorBrWire> w1(example_wire()), w2(example_wire());
  const std::string text = write_text([&](KorXTransObj& x) {
    EXPECT_EQ(x.add_KorBrWire(w1.get(), nullptr), 0);
    EXPECT_EQ(x.add_KorBrWire(w2.get(), nullptr), 0);
    // The first wire uses the records 1 to 4, so the second one starts at 5.
    EXPECT_EQ(x.top_entry(2)->seq, 5);
  });
  // The text starts with a line break, so the first "wire(w1)" is at index 1; searching from 5
  // passes it and finds the second.
  std::size_t second = text.find("wire(w1)", 5);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(text.find("#1 wireedge{ 0 -1 0 -1 2 3 4 f", second), std::string::npos);
  Read r(text);
  ASSERT_TRUE(r.result.ok());
  EXPECT_EQ(r.x.top_entry(2)->seq, 5);
  // The text says 2 for both wires, but the record in memory holds the absolute number: 2 relative
  // to base 5 is 5 + 2 - 1 = 6.
  EXPECT_EQ(static_cast<const KorXWireEdge*>(r.x.sub_entry(5)->record)->curve, 6);
}

// ---------------------------------------------------------------- reading

TEST(KorXTransObjRead, SecondOfThreeFails) {
  KorAssertionRecorder recorder;
  // The first argument becomes the x coordinate and the second the tolerance, so the middle vertex
  // is refused for its negative tolerance while its neighbours are good.
  const std::string text = vertex_text(1, 0.001) + vertex_text(2, -0.5) + vertex_text(3, 0.001);
  Read r(text);
  EXPECT_FALSE(r.result.ok());
  // Reading goes on after the failure. The final message then names the number of the failed
  // entity instead of the detailed cause.
  EXPECT_STREQ(r.result.message().c_str(), "--e: failed reading top entity : 2\n");
  // The failed entity keeps its place with a null record and state 4, so the vertex after it is
  // still number 3.
  ASSERT_EQ(r.x.number_of_top_level_objects(), 3);
  EXPECT_EQ(r.x.top_entry(2)->record, nullptr);
  EXPECT_EQ(r.x.top_entry(2)->state, 4);
  std::unique_ptr<KorBrVertex> third(r.map<KorBrVertex>(3));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->geometry().x(), 3.0);
  KorCgEntity* none = nullptr;
  EXPECT_FALSE(r.x.get_KorCgEntity(2, none).ok());
  EXPECT_EQ(none, nullptr);
  // The last entity failing gives its own failure.
  Read last(vertex_text(1, 0.001) + vertex_text(2, -0.5));
  EXPECT_FALSE(last.result.ok());
  // With nothing after the failed entity, the message is the one of the failure itself, without
  // the general line about a top entity.
  EXPECT_EQ(std::string(last.result.message().c_str()).find("failed reading top entity"), std::string::npos);
}

TEST(KorXTransObjRead, FailedEntityDoesNotSpillItsRecords) {
  std::unique_ptr<KorBrWire> wire(example_wire());
  std::string text = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
  // A bad flag in the wire edge: the wire fails; its vertices must not come
  // back as top-level vertices.
  const std::size_t at = text.find("4 f\n");
  ASSERT_NE(at, std::string::npos);
  // Offset 2 in "4 f" is the flag letter. 'x' is not a flag code, so the wire edge is refused
  // after the wire's head has been read.
  text[at + 2] = 'x';
  Read r(text + vertex_text(7, 0.001));
  EXPECT_STREQ(r.result.message().c_str(), "--e: failed reading top entity : 1\n");
  // The wire and the appended vertex make 2. If the reader resumed inside the failed wire, its two
  // vertices would be counted as well.
  ASSERT_EQ(r.x.number_of_top_level_objects(), 2);
  std::unique_ptr<KorBrVertex> v(r.map<KorBrVertex>(2));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->geometry().x(), 7.0);
}

TEST(KorXTransObjRead, EmptyTextsLimitsTextBlocksAndTypes) {
  {
    Read r("");
    EXPECT_TRUE(r.result.ok());
    EXPECT_EQ(r.x.number_of_top_level_objects(), 0);
  }
  {
    // The note that the writer leaves for a skipped entry is passed over by the reader and is
    // neither an entity nor a failure.
    Read r("---erroneous object state 4, skipping top no. 1 out of 1\n");
    EXPECT_TRUE(r.result.ok());
    EXPECT_EQ(r.x.number_of_top_level_objects(), 0);
  }
  KorMap<KorString, KorArray<KorString>> texts;
  // The argument 1 limits the number of top-level entities. The text block does not use up that
  // limit: the first vertex is read and the second is not.
  Read r("text(notes){\nfirst line\nsecond line\n}text\n" + vertex_text(1, 0.001) + vertex_text(2, 0.001), 1, &texts);
  EXPECT_TRUE(r.result.ok());
  EXPECT_EQ(r.x.number_of_top_level_objects(), 1);
  const KorArray<KorString>* notes = texts.find(KorString("notes"));
  ASSERT_NE(notes, nullptr);
  // The lines are stored without their line breaks, and the closing "}text" is not among them.
  ASSERT_EQ(notes->size(), 2u);
  EXPECT_STREQ((*notes)[1].c_str(), "second line");
  // n out of range, a kernel type without exchange type, a type not there.
  KorCgEntity* e = nullptr;
  EXPECT_FALSE(r.x.get_KorCgEntity(0, e).ok());
  // The text does hold a second vertex, but the limit stopped the reader before it, so there is no
  // entity 2.
  EXPECT_FALSE(r.x.get_KorCgEntity(2, e).ok());
  // Entry 1 is a vertex and still is not found, because the vertex type does not map to an
  // exchange type.
  EXPECT_FALSE(r.x.get_KorCgEntity(1, e, KorBrVertex::type_id()).ok());
  EXPECT_FALSE(r.x.get_KorCgEntity(1, e, KorBrShell::type_id()).ok());
  EXPECT_EQ(e, nullptr);
  // "sh{" is a shell; an empty shell ends by scanning.
  Read sh("sh{ 0 -1 -1 -1 0 -1 u 1.0e-3 1.0e-3 }shell\n");
  EXPECT_TRUE(sh.result.ok()) << sh.result.message().c_str();
  ASSERT_EQ(sh.x.number_of_top_level_objects(), 1);
  EXPECT_EQ(sh.x.top_entry(1)->type, KorXIoShell);
}

TEST(KorXTransObjRead, ShellsByTypeAndListGrowth) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  std::unique_ptr<KorBrShell> square(KorBrTest_make_shell(KorBrTest_make_planar_square(2.0)));
  std::vector<std::unique_ptr<KorBrEdge>> edges;
  // Each edge starts at its own x, so the edge that comes back can be recognised by position.
  for (int i = 0; i < 1000; ++i)
    edges.emplace_back(new KorBrEdge(new KorCgLine(Kor3dPoint(i, 0, 0), Kor3dVector(0, 1, 0)), KorInterval(0, 1), false,
                                     nullptr, nullptr));
  // The order matters for the numbers below: the cube is entry 1, the edges are 2 to 1001, and the
  // square is 1002.
  const std::string text = write_text([&](KorXTransObj& x) {
    EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), 0);
    for (auto& e : edges) EXPECT_EQ(x.add_KorCgEntity(e.get(), false, 0, nullptr), 0);
    EXPECT_EQ(x.add_KorBrShell(square.get(), false, 0, nullptr), 0);
  });
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  ASSERT_EQ(r.x.number_of_top_level_objects(), 1002);
  EXPECT_GT(r.x.number_of_objects(), 1000);
  // The lists grow by whole steps: one step past the initial 1000 sub-level
  // entries, nine past the initial 100 top-level entries.
  ASSERT_LT(r.x.number_of_objects(), 1999);
  // With more than 1000 and fewer than 1999 records, a single step of 1000 must be enough, giving
  // 2000.
  EXPECT_EQ(r.x.capacity_of_objects(), KorXTransObj::m_nInitialObj + KorXTransObj::m_nDeltaObj);
  EXPECT_EQ(r.x.capacity_of_objects(), 2000);
  EXPECT_EQ(r.x.capacity_of_top_level_objects(), 1100);
  KorCgEntity* e = nullptr;
  // With a type given, the number counts entities of that type alone: shell 2 is top-level entry
  // 1002, past the thousand edges.
  ASSERT_TRUE(r.x.get_KorCgEntity(2, e, KorBrShell::type_id()).ok());
  std::unique_ptr<KorBrShell> second(dynamic_cast<KorBrShell*>(e));
  ASSERT_TRUE(second);
  // One face identifies the square shell; the cube would have six.
  EXPECT_EQ(second->n_faces(), 1u);
  // Without a type, the number counts top-level entries: edge i is entry i + 2, so entry 1001 is
  // edge 999.
  std::unique_ptr<KorBrEdge> last(r.map<KorBrEdge>(1001));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->geometry()->start_position().x(), 999.0);
}

TEST(KorXTransObjRead, FailedTrimmedFaceDoesNotSpillItsCurves) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(0.25, true));
  std::string text =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrFace(face.get(), true, 1, nullptr, false), 0); });
  const std::size_t at = text.find("curve_2d_digitized 1\n");
  ASSERT_NE(at, std::string::npos);
  // 21 is the length of the searched line with its line break. The reader refuses level 3, so the
  // face fails in the middle of its nested blocks.
  text.replace(at, 21, "curve_2d_digitized 3\n");
  Read r(text + vertex_text(5, 0.001));
  EXPECT_STREQ(r.result.message().c_str(), "--e: failed reading top entity : 1\n");
  // The rest of the face contains curve blocks that could pass for entities of their own. A count
  // of 2 shows that the reader skipped to the end of the face before going on.
  ASSERT_EQ(r.x.number_of_top_level_objects(), 2);
  EXPECT_EQ(r.x.top_entry(2)->type, KorXIoVertex);
}

// ---------------------------------------------------------------- bad input

// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
// Starts from two good texts, a cube shell and a wire, and damages one place per case. Every
// damaged text must fail with some message and leave a top-level entry without a record.
TEST(KorXTransObjBadInput, ChecksOfTheRecordReaders) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  const std::string shell =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), 0); });
  std::unique_ptr<KorBrWire> wire(example_wire());
  const std::string wtext = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
  // The first match of from is replaced by to, except for three cases that the loop edits by
  // position; the from and to texts of those rows are not used.
  struct Case {
    const char* what;
    const std::string* text;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"shell with owner 1", &shell, "shell{ 0 -1 -1", "shell{ 0 -1 1"},
      {"shell version 1", &shell, "shell{ 0 -1", "shell{ 1 -1"},
      {"shell shape ?", &shell, " c ", " ? "},
      {"face without boundaries", &shell, "face{ 0 -1 0 2 1", "face{ 0 -1 0 2 0"},
      {"face reserved 1", &shell, "face{ 0 -1 0 2 1 3 0", "face{ 0 -1 0 2 1 3 1"},
      {"reversed edge range", &shell, "edge{ 0 -1 2", "edge{ 0 -1 2"},  // replaced below
      {"wire edge reversed range", &wtext, "   0.000000000000000    1.000000000000000    0.001",
       "   1.000000000000000    0.000000000000000    0.001"},
      {"wire edge negative tolerance", &wtext, "1.000000000000000    0.001000000000000 }wireedge",
       "1.000000000000000   -0.001000000000000 }wireedge"},
      {"vertex negative tolerance", &wtext, "   0.001000000000000 }vertex", "  -0.001000000000000 }vertex"},
      {"wire without edges", &wtext, "wire(w1){ 0 -1 -1 -1 1", "wire(w1){ 0 -1 -1 -1 0"},
      {"wire owner", &wtext, "wire(w1){ 0 -1 -1", "wire(w1){ 0 -1 2"},
      {"wire shape", &wtext, " o 1.0", " z 1.0"},
      {"absurd vertex edge count", &wtext, "#3 vertex{ 0 -1 1", "#3 vertex{ 0 -1 2000000000"},
      {"negative vertex edge count", &wtext, "#3 vertex{ 0 -1 1", "#3 vertex{ 0 -1 -4"},
      {"not a number", &wtext, "#1 wireedge{ 0 -1 0", "#1 wireedge{ 0 -1 zero"},
      {"line at sub level is read, unknown is not", &wtext, "#2\nbspcurv{", "#2\ncone{"},
  };
  for (const Case& c : cases) {
    // Adds the name of the case to the failure output, since all cases share the same checks.
    SCOPED_TRACE(c.what);
    std::string text = *c.text;
    const std::string what = c.what;
    if (what == "face without boundaries" || what == "face reserved 1") {
      // The first face record: field 5 (n_boundaries) or 7 (reserved).
      const std::size_t f = text.find(" face{ ");
      ASSERT_NE(f, std::string::npos);
      // " face{ " has 7 characters, so at now points to the first field.
      std::size_t at = f + 7;
      // Each step passes one blank: four steps lead to field 5 and six to field 7. In "0 -1 0 2 1
      // 3 0" those are the boundary count 1 and the reserved 0.
      for (int k = 1; k < (what == "face reserved 1" ? 7 : 5); ++k) at = text.find(' ', at) + 1;
      const std::size_t end = text.find(' ', at);
      text.replace(at, end - at, what == "face reserved 1" ? "1" : "0");
    } else if (what == "reversed edge range") {
      // The first edge record: swap its two range values.
      const std::size_t e = text.find(" edge{");
      ASSERT_NE(e, std::string::npos);
      const std::size_t nl = text.find('\n', e);
      // A range value is 20 characters wide with one blank between the two: the first starts at nl
      // + 1, the second at nl + 22, and the pair takes 41 characters.
      const std::string a = text.substr(nl + 1, 20), b = text.substr(nl + 22, 20);
      // Swapping equal values would leave the text valid, and the expected failure would not come.
      ASSERT_NE(a, b);
      text.replace(nl + 1, 41, b + " " + a);
    } else {
      const std::size_t at = text.find(c.from);
      // A from text that no longer matches the writer's format stops the test here; otherwise the
      // undamaged text would be read.
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::strlen(c.from), c.to);
    }
    Read r(text);
    EXPECT_FALSE(r.result.ok());
    // The entity counts although it failed; its record is null.
    EXPECT_EQ(r.x.number_of_top_level_objects(), 1);
    EXPECT_EQ(r.x.top_entry(1)->record, nullptr);
    EXPECT_STRNE(r.result.message().c_str(), "");
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(KorXTransObjBadInput, EveryCutOfTheTextsFails) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  std::unique_ptr<KorBrWire> wire(example_wire());
  KorBrVertex vertex(Kor3dPoint(1, 2, 3), 0.001);
  const std::string texts[] = {
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), 0); }),
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); }),
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrVertex(&vertex, nullptr, false), 0); }),
  };
  for (const std::string& full : texts) {
    const std::vector<std::string> lines = lines_of(full);
    std::string cut;
    // Every cut that leaves the entity's closing token out fails; the last
    // line holds the closing token.
    for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
      // The cut grows by one whole line per round, so the text is tried after each of its lines
      // except the last.
      cut += lines[n];
      Read r(cut);
      // A cut with just the leading blank line counts as an empty text, which reads successfully,
      // so there is no failure to expect.
      if (r.x.number_of_top_level_objects() == 0) continue;  // nothing of the entity yet
      EXPECT_FALSE(r.result.ok()) << "cut after line " << n;
      KorCgEntity* e = nullptr;
      // The unfinished entity must not be handed out in part: the call fails and the pointer stays
      // null.
      EXPECT_FALSE(r.x.get_KorCgEntity(1, e).ok());
      EXPECT_EQ(e, nullptr);
    }
  }
}
