// Part documents and model files: round trips measured on sampled geometry,
// the exchange options applied, and files that must be refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "DRXObjectModelerTestSupport.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorCgLine.h"

namespace {

// Writes documents to part files and blix model files in a temporary folder, reads them back, and
// compares body names, entity kinds and sampled positions with the original. Doc keeps one
// document reference for a scope, so a failed assertion still releases it. Exchange options count
// at the moment of a read or a write, so a test installs them in a scope placed around just the
// call they should affect. The refusal tests run from a table: each row turns the text of freshly
// written good files into a bad one, and one shared test body reads it and checks the message.
struct Doc {
  DRXDocument* d;
  explicit Doc(DRXDocument* document) : d(document) {}
  ~Doc() {
    // A refused read returns null, and tests wrap that result before asserting on it, so the
    // destructor has to accept an empty holder.
    if (d) d->Release();
  }
  DRXDocument* operator->() const { return d; }
};

// A document of several bodies: the cube shell, a square with a hole, a wire on the bicubic surface.
DRXDocument* MakeMixedDocument() {
  // The caller gets the reference made by new and must release it, which tests do through Doc. The
  // order of bodies is part of the contract, since tests address them by index: 0 the cube, 1 the
  // holed square, 2 the face with its wire.
  auto* document = new DRXDocument("Mixed part");
  document->AddBody("Cube")->AddMember(KorBrTest_make_unit_cube());
  document->AddBody("Holed square")->AddMember(KorBrTest_make_square_with_hole(0.25, true));
  KorBrFace* bicubic = KorBrTest_make_bicubic_face();
  DRXBody* wires = document->AddBody("Iso");
  // The face goes in before the wire, so an export numbers them Iso.1 and Iso.2. Several tests
  // look for these names.
  wires->AddMember(bicubic);
  wires->AddMember(KorBrTest_make_isoparametric_wire(bicubic->geometry(), 1, 0.5));
  return document;
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps the bytes as written, so two files can be compared exactly. A file that does
  // not open yields an empty string, so callers first assert that the write succeeded.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DRXPartFile, RoundTripKeepsNamesKindsAndGeometry) {
  OMTestsFolder folder;
  Doc original(MakeMixedDocument());
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*original.d, folder.Path("mixed.DRXPart").c_str(), message)) << message;
  Doc read(DRXReadPartFile(folder.Path("mixed.DRXPart").c_str(), message));
  ASSERT_NE(read.d, nullptr) << message;
  EXPECT_EQ(read->GetName(), "Mixed part");
  // An assertion rather than an expectation, because the loop below indexes three bodies in both
  // documents.
  ASSERT_EQ(read->GetBodies().size(), 3u);
  for (std::size_t b = 0; b < 3; ++b) {
    const DRXBody& x = *original->GetBodies()[b];
    const DRXBody& y = *read->GetBodies()[b];
    EXPECT_EQ(x.GetName(), y.GetName());
    ASSERT_EQ(x.GetContainer()->size(), y.GetContainer()->size());
    for (std::size_t m = 0; m < x.GetContainer()->size(); ++m)
      EXPECT_STREQ(DRXEntityKind(x.GetContainer()->member(m)), DRXEntityKind(y.GetContainer()->member(m)));
    // Points are compared pairwise within 1e-9, so a change in the order of members fails as well
    // as a change of shape.
    OMTestsExpectSameSamples(OMTestsSampleBody(x), OMTestsSampleBody(y));
  }
  // Written again, the file is the same text.
  ASSERT_TRUE(DRXWritePartFile(*read.d, folder.Path("again.DRXPart").c_str(), message)) << message;
  // Sampling reads a face's surface and not its boundary, so the hole does not show in the points.
  // Equal texts also catch written data that would change from one round trip to the next.
  EXPECT_EQ(ReadAll(folder.Path("mixed.DRXPart")), ReadAll(folder.Path("again.DRXPart")));
}

TEST(DRXModelFile, ExportThenImportGivesTheBodiesBack) {
  OMTestsFolder folder;
  Doc original(MakeMixedDocument());
  std::string message;
  ASSERT_TRUE(DRXWriteModelFile(*original.d, folder.Path("mixed.blix").c_str(), message)) << message;
  Doc model(DRXReadModelFile(folder.Path("mixed.blix").c_str(), message));
  ASSERT_NE(model.d, nullptr) << message;
  EXPECT_EQ(model->GetName(), "Mixed part");
  // Objects: Cube, Holed square, Iso.1 (face), Iso.2 (wire); wires joined into "Wires", shells into "Shells".
  std::vector<std::string> names;
  for (const auto& b : model->GetBodies()) names.push_back(b->GetName());
  // A body with one member keeps its plain name, while the two members of Iso are told apart by a
  // number. Three bodies therefore come back as four, and the Iso wire is found in the joined body
  // at index 3.
  EXPECT_EQ(names, (std::vector<std::string>{"Shells", "Holed square", "Iso.1", "Wires"}));
  OMTestsExpectSameSamples(OMTestsSampleBody(*original->GetBodies()[0]), OMTestsSampleBody(*model->GetBodies()[0]));
  // The Iso body is now spread over two bodies, so their samples are joined again, face first and
  // wire second, as in the original. With a wire of one edge that makes 25 + 9 = 34 points.
  OMTestsExpectSameSamples(OMTestsSampleBody(*original->GetBodies()[2]), [&] {
    std::vector<Kor3dPoint> p = OMTestsSampleBody(*model->GetBodies()[2]);
    std::vector<Kor3dPoint> q = OMTestsSampleBody(*model->GetBodies()[3]);
    p.insert(p.end(), q.begin(), q.end());
    return p;
  }());
}

// Passed as a provider to OMTestsScopedOptions. Fields not set here keep their defaults. A
// shellMapping of 2 gives one body per face of a shell.
DRXModelExchangeOptions NoCurvesSplitShells() {
  DRXModelExchangeOptions o;
  o.importWires = false;
  o.importCurves = false;
  o.shellMapping = 2;
  return o;
}

TEST(DRXModelFile, ImportOptionsDropWiresAndSplitShellsIntoFaces) {
  OMTestsFolder folder;
  Doc original(MakeMixedDocument());
  std::string message;
  ASSERT_TRUE(DRXWriteModelFile(*original.d, folder.Path("m.blix").c_str(), message));
  // Installed after the write, so the file still holds the wire and the shell, and it is the
  // import that has to drop or split them.
  OMTestsScopedOptions options(NoCurvesSplitShells);
  Doc model(DRXReadModelFile(folder.Path("m.blix").c_str(), message));
  ASSERT_NE(model.d, nullptr) << message;
  int faces = 0;
  for (const auto& b : model->GetBodies())
    for (KorCgEntity* e : *b->GetContainer()) {
      // Kinds are C strings, so they are compared by content. Comparing the pointers with == would
      // test addresses, which is also why the count below goes through std::string.
      EXPECT_STRNE(DRXEntityKind(e), "wire") << b->GetName();
      EXPECT_STRNE(DRXEntityKind(e), "shell") << b->GetName();
      faces += std::string(DRXEntityKind(e)) == "face";
    }
  EXPECT_EQ(faces, 6 + 2);  // the cube's six faces, the holed square, the bicubic face
  EXPECT_EQ(model->GetBodies()[0]->GetName(), "Cube.1");
  // The cube is the first body written, so its six faces take indices 0 to 5 and are numbered from
  // 1: index 5 is Cube.6.
  EXPECT_EQ(model->GetBodies()[5]->GetName(), "Cube.6");
}

DRXModelExchangeOptions SplitWires() {
  DRXModelExchangeOptions o;
  // A wireMapping of 2 gives one body per edge, where the default joins wires into a single body.
  o.wireMapping = 2;
  return o;
}
DRXModelExchangeOptions WirePerBody() {
  DRXModelExchangeOptions o;
  // A wireMapping of 1 gives one body per wire, which keeps the name of the body it was written
  // from.
  o.wireMapping = 1;
  return o;
}

TEST(DRXModelFile, WireMappingsGiveOneBodyPerWireOrPerEdge) {
  OMTestsFolder folder;
  Doc original(new DRXDocument("Wires"));
  KorBrShell* cube = KorBrTest_make_unit_cube();
  KorBrFace* bicubic = KorBrTest_make_bicubic_face();
  // The surface is added first, so wires A and B sit at indices 1 and 2 in the models read below.
  original->AddBody("Surface")->AddMember(bicubic);
  original->AddBody("A")->AddMember(KorBrTest_make_isoparametric_wire(bicubic->geometry(), 1, 0.25));
  original->AddBody("B")->AddMember(KorBrTest_make_isoparametric_wire(bicubic->geometry(), 0, 0.75));
  original->AddBody("Cube")->AddMember(cube);
  std::string message;
  ASSERT_TRUE(DRXWriteModelFile(*original.d, folder.Path("w.blix").c_str(), message)) << message;
  {
    // The same file is read under two mappings. The block's end puts the previous provider back
    // before the second mapping is installed.
    OMTestsScopedOptions options(WirePerBody);
    Doc model(DRXReadModelFile(folder.Path("w.blix").c_str(), message));
    ASSERT_NE(model.d, nullptr) << message;
    // Surface, A, B and Cube: four bodies, because neither wire is joined with the other.
    ASSERT_EQ(model->GetBodies().size(), 4u);
    EXPECT_EQ(model->GetBodies()[1]->GetName(), "A");
    EXPECT_EQ(model->GetBodies()[2]->GetName(), "B");
  }
  {
    OMTestsScopedOptions options(SplitWires);
    Doc model(DRXReadModelFile(folder.Path("w.blix").c_str(), message));
    ASSERT_NE(model.d, nullptr) << message;
    // The edge number is added even when the wire has a single edge.
    EXPECT_EQ(model->GetBodies()[1]->GetName(), "A.1");
    // Body 1 holds one edge of A, so equality with the whole wire holds just because A consists of
    // one edge. A wire of more edges would need its bodies joined first.
    OMTestsExpectSameSamples(OMTestsSampleBody(*original->GetBodies()[1]), OMTestsSampleBody(*model->GetBodies()[1]));
  }
}

DRXModelExchangeOptions NoSurfaceExport() {
  DRXModelExchangeOptions o;
  o.exportSurfaces = false;
  return o;
}

TEST(DRXModelFile, WithoutSurfaceExportTheModelHasNoSurfaceFaceOrShell) {
  OMTestsFolder folder;
  Doc original(MakeMixedDocument());
  std::string message;
  {
    // The export option is read while writing, so the scope surrounds the write alone.
    OMTestsScopedOptions options(NoSurfaceExport);
    ASSERT_TRUE(DRXWriteModelFile(*original.d, folder.Path("c.blix").c_str(), message)) << message;
  }
  // The file's text is searched instead of being read back, so the import rules cannot hide an
  // object that was written.
  const std::string text = ReadAll(folder.Path("c.blix"));
  EXPECT_EQ(text.find("object face"), std::string::npos);
  EXPECT_EQ(text.find("object shell"), std::string::npos);
  // The wire keeps number 2 although the face before it was left out, so numbers come from the
  // position in the body, not from what was exported. This also stops an empty file from passing
  // the two checks above.
  EXPECT_NE(text.find("object wire Iso.2"), std::string::npos);
}

TEST(DRXModelFile, LineWiresAndPlaneFacesComeBackAsWritten) {
  // A wire on a line edge beyond [0, 1] and a plane face with its natural
  // boundary next to a cube: the wire stays valid and the face keeps its size.
  OMTestsFolder folder;
  Doc original(new DRXDocument("Lines"));
  // Starting at the origin with direction (1, 0, 0), parameter -1 lies at (-1, 0, 0) and parameter
  // 2 at (2, 0, 0). The edge's vertices must sit at exactly these ends.
  auto* line = new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), KorInterval(-1, 2));
  KorArray<KorBrEdge*> edges;
  edges.append(new KorBrEdge(line, KorInterval(-1, 2), false, new KorBrVertex(Kor3dPoint(-1, 0, 0), 1e-3),
                             new KorBrVertex(Kor3dPoint(2, 0, 0), 1e-3), 1e-3));
  original->AddBody("Line")->AddMember(new KorBrWire(edges, 1e-3));
  original->AddBody("Square")->AddMember(KorBrTest_make_planar_square(0.1));
  original->AddBody("Cube")->AddMember(KorBrTest_make_unit_cube());
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*original.d, folder.Path("l.DRXPart").c_str(), message)) << message;
  Doc part(DRXReadPartFile(folder.Path("l.DRXPart").c_str(), message));
  ASSERT_NE(part.d, nullptr) << message;
  for (std::size_t b = 0; b < 3; ++b)
    OMTestsExpectSameSamples(OMTestsSampleBody(*original->GetBodies()[b]), OMTestsSampleBody(*part->GetBodies()[b]));
  ASSERT_TRUE(DRXWriteModelFile(*original.d, folder.Path("l.blix").c_str(), message)) << message;
  // Without this mapping the wire would come back in a joined body named "Wires", and the check
  // for "Line" would fail.
  OMTestsScopedOptions options(WirePerBody);
  Doc model(DRXReadModelFile(folder.Path("l.blix").c_str(), message));
  ASSERT_NE(model.d, nullptr) << message;
  ASSERT_EQ(model->GetBodies().size(), 3u);
  EXPECT_EQ(model->GetBodies()[0]->GetName(), "Line");
  // Nine samples over [-1, 2] lie 0.375 apart, starting at x = -1. Had the range been cut to [0,
  // 1], the first point would be x = 0, off by 1 against a tolerance of 1e-9.
  OMTestsExpectSameSamples(OMTestsSampleBody(*original->GetBodies()[0]), OMTestsSampleBody(*model->GetBodies()[0]));
  OMTestsExpectSameSamples(OMTestsSampleBody(*original->GetBodies()[1]), OMTestsSampleBody(*model->GetBodies()[1]));
  auto* wire = dynamic_cast<KorBrWire*>(model->GetBodies()[0]->GetContainer()->member(0));
  ASSERT_NE(wire, nullptr);
  EXPECT_TRUE(wire->check_validity().ok());
}

struct BadFile {
  const char* name;
  // Receives the texts of a good part and a good model and returns the bad file's content. It is a
  // plain function pointer, so the lambdas in the table cannot capture.
  std::string (*content)(const std::string& goodPart, const std::string& goodModel);
  bool asPart;
  // Text that must occur somewhere in the reader's message, not the full message.
  const char* message;
};

class DRXModelFilesBadInput : public ::testing::TestWithParam<BadFile> {};

TEST_P(DRXModelFilesBadInput, IsRefusedWithAMessage) {
  OMTestsFolder folder;
  Doc original(MakeMixedDocument());
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*original.d, folder.Path("good.DRXPart").c_str(), message));
  ASSERT_TRUE(DRXWriteModelFile(*original.d, folder.Path("good.blix").c_str(), message));
  const std::string bad = GetParam().content(ReadAll(folder.Path("good.DRXPart")), ReadAll(folder.Path("good.blix")));
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the reader opens the file.
  std::ofstream(folder.Path("bad"), std::ios::binary) << bad;
  // Cleared so that the checks below see what the failing read reported and nothing left by the
  // writes.
  message.clear();
  DRXDocument* read = GetParam().asPart ? DRXReadPartFile(folder.Path("bad").c_str(), message)
                                        : DRXReadModelFile(folder.Path("bad").c_str(), message);
  EXPECT_EQ(read, nullptr);
  if (read) read->Release();
  EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
  // Searching for an empty text succeeds in any string, so rows that give no expected text rely on
  // this check to require a message.
  EXPECT_FALSE(message.empty());
}

// Row names become test names, so they must be unique and made of letters, digits or underscores.
// Rows that cut a file keep a prefix of real writer output, so the reader meets valid content up
// to the cut.
INSTANTIATE_TEST_SUITE_P(
    Files, DRXModelFilesBadInput,
    ::testing::Values(
        BadFile{"EmptyPart", [](const std::string&, const std::string&) { return std::string(); }, true,
                "not a DRXPart"},
        BadFile{"EmptyModel", [](const std::string&, const std::string&) { return std::string(); }, false,
                "not a blix"},
        BadFile{"ModelAsPart", [](const std::string&, const std::string& m) { return m; }, true,
                "a blix model file is not a DRXPart document"},
        BadFile{"PartAsModel", [](const std::string& p, const std::string&) { return p; }, false,
                "a DRXPart document is not a blix model file"},
        BadFile{"TruncatedPartHeader", [](const std::string& p, const std::string&) { return p.substr(0, 40); }, true,
                "missing"},
        BadFile{"TruncatedPartGeometry",
                [](const std::string& p, const std::string&) { return p.substr(0, p.size() * 2 / 3); }, true, ""},
        BadFile{"TruncatedModel", [](const std::string&, const std::string& m) { return m.substr(0, m.size() / 2); },
                false, ""},
        BadFile{"PartWithoutGeometry",
                [](const std::string& p, const std::string&) { return p.substr(0, p.find("geometry") + 9); }, true,
                "geometry"},
        BadFile{"AbsurdMemberCount",
                [](const std::string& p, const std::string&) {
                  std::string t = p;
                  // The 11 characters of "body 1 Cube" give way to a header promising 999999999
                  // members while one follows. If the writer's wording changes, find returns npos
                  // and replace throws, so the row fails instead of testing nothing.
                  t.replace(t.find("body 1 Cube"), 11, "body 999999999 Cube");
                  return t;
                },
                true, "does not read"},
        BadFile{"OverlongLine",
                [](const std::string&, const std::string&) {
                  return "DRXPart 1\ndocument " + std::string(100000, 'x') + "\ngeometry\n";
                },
                true, "document line"},
        BadFile{"EllipseWithParallelAxes",
                [](const std::string&, const std::string& m) {
                  // axis2 is (2, 0, 0), twice axis1, so the two axes span no plane. The entity is
                  // appended to a complete model, so the refusal comes from this geometry alone.
                  return m + "ellipse{\nversion 0\nattrib 0\ncenter 0 0 0\nnormal 0 0 1\naxis1 1 0 0\n"
                             "axis2 2 0 0\nratio 2\nrange 0 1\n}ellipse\n";
                },
                false, "the geometry does not read (--e: invalid ellipse: axis2)"},
        BadFile{"LineWithoutDirection",
                [](const std::string&, const std::string& m) {
                  // A zero vector gives the line no direction, although each field is present and
                  // well formed.
                  return m + "line{\nversion 0\nattrib 0\nstart_point 0 0 0\nvector 0 0 0\n}line\n";
                },
                false, "--e: invalid line: vector"},
        BadFile{"MisspelledAttributeLine",
                [](const std::string&, const std::string& m) {
                  // Just the case of one letter differs, so keywords must be matched exactly.
                  return m + "line{\nversion 0\natTrib 0\nstart_point 0 0 0\nvector 1 0 0\n}line\n";
                },
                false, "--e: expected attrib in line : atTrib"},
        BadFile{"ExtraNumberInAPlane",
                [](const std::string&, const std::string& m) {
                  // v_range takes two numbers. The third has to be reported, not skipped, or a
                  // damaged line could pass as a valid one.
                  return m + "plane{\nversion 0\nattrib 0\nroot_point 0 0 0\nu_dir 1 0 0\nv_dir 0 1 0\n"
                             "u_range 0 1\nv_range 0 1 5\n}plane\n";
                },
                false, "--e: unexpected value after v_range in plane : 5"},
        BadFile{"WrongModelFormat",
                [](const std::string&, const std::string& m) {
                  std::string t = m;
                  // The new text has the same eight characters in length, so nothing but the
                  // format number differs from a good file.
                  t.replace(t.find("format 1"), 8, "format 7");
                  return t;
                },
                false, "format"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(DRXModelFiles, UnwritableFolderFailsWithoutPartialFile) {
  Doc original(MakeMixedDocument());
  std::string message;
  // /dev/null is a device, not a folder, so no file can be created beneath it whatever rights the
  // test runs with.
  EXPECT_FALSE(DRXWritePartFile(*original.d, "/dev/null/folder/x.DRXPart", message));
  EXPECT_NE(message.find("cannot write"), std::string::npos);
  // Cleared so that the next check proves the model writer's own message, not the one left by the
  // part writer.
  message.clear();
  EXPECT_FALSE(DRXWriteModelFile(*original.d, "/no/such/folder/x.blix", message));
  EXPECT_NE(message.find("cannot write"), std::string::npos);
}

}  // namespace
