// Tests of saved-operator files: layout, automatic names, the numeric
// locale, capture and replay of real runs, and malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "KelCgFit.h"
#include "KorAssertionRecorder.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtShellOffsetOperator.h"
#include "KorBtShellReassemblyOperator.h"
#include "KorBtShellTrimOperator.h"
#include "KorCgPlane.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtShellAlignOperator.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlModelParameter.h"
#include "KorUtlOperatorFactory.h"
#include "KorUtlOperatorTestSupport.h"

namespace {

using utl_operator_test::lines_of;
using utl_operator_test::read_text;
using utl_operator_test::ScratchFolder;
using utl_operator_test::write_text;

// A shell offset of the 2 x 2 wave shell by 0.5 within 1e-3, wrapped in a
// factory of its own operator.
struct WaveOffset {
  // Members are destroyed in reverse order, factory, then operator, then shell. The factory and
  // the operator hold plain pointers to the members declared before them, so changing the
  // declaration order would leave a pointer to a dead object during destruction.
  WaveOffset() : shell(utl_operator_test::wave_shell()) {
    op.set_shell(shell.get());
    op.set_offset_distance(0.5);
    op.set_tolerance(1e-3);
    factory.set_operator(&op);
  }
  std::unique_ptr<KorBrShell> shell;
  KorBtShellOffsetOperator op;
  KorUtlOperatorFactory factory;
};

// Gives one text per parameter in the form name:type=value, so that two parameter lists can be
// compared with a single EXPECT_EQ that also covers their order. Just the first value string
// enters the text: a parameter a of type int with values 1 and 2 reads "a:int=1", and one without
// values ends at the equals sign.
std::vector<std::string> value_texts(const KorArray<KorUtlParameter*>& parameters) {
  std::vector<std::string> texts;
  for (const KorUtlParameter* p : parameters) {
    KorArray<KorString> v;
    p->get_value_string(v);
    texts.push_back(std::string(p->name().c_str()) + ":" + p->type().c_str() + "=" + (v.empty() ? "" : v[0].c_str()));
  }
  return texts;
}

// Counts lines, not occurrences: a line that holds the part twice still adds one.
std::size_t count_containing(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

TEST(KorUtlSavedOperator, FileHoldsTheFourBlocksInKeyOrderThenTheInputModel) {
  ScratchFolder folder;
  WaveOffset w;
  const std::string path = folder.file("offset.sav");
  ASSERT_TRUE(w.factory.save_operator(KorString(path.c_str()), nullptr).ok());
  const std::vector<std::string> lines = lines_of(read_text(path));
  std::vector<std::string> blocks;
  std::size_t parameter_lines = 0, tolerance_lines = 0, approximation_lines = 0, id_lines = 0;
  // Name of the block being read, empty between blocks. The chain below tests for an opening line
  // first, so neither the opening nor the closing line is counted as content.
  std::string open;
  for (const std::string& l : lines) {
    if (l.rfind("text(", 0) == 0) {
      // For "text(Parameter){" the closing parenthesis is at index 14, so the name is the 14 - 5 =
      // 9 characters from index 5 on, "Parameter".
      open = l.substr(5, l.find(')') - 5);
      blocks.push_back(open);
    } else if (l == "}text") {
      // Without this reset the lines of the input model, which follow the last block, would be
      // counted as parameter lines.
      open.clear();
    } else if (open == "Parameter") {
      ++parameter_lines;
    } else if (open == "ModelTolerances") {
      ++tolerance_lines;
    } else if (open == "ApproximationOptions") {
      ++approximation_lines;
    } else if (open == "KorBtShellOffsetOperator") {
      ++id_lines;
    }
  }
  const std::vector<std::string> expected{"ApproximationOptions", "KorBtShellOffsetOperator", "ModelTolerances",
                                          "Parameter"};
  EXPECT_EQ(blocks, expected);
  // The operator's block has no content; its name alone tells the reader which operator to create.
  EXPECT_EQ(id_lines, 0u);
  EXPECT_EQ(parameter_lines, 8u);
  EXPECT_EQ(tolerance_lines, 3u);
  // With its opening and closing line this block takes 27 + 2 = 29 lines, a number that
  // FilesCutAtEveryLineFailOrReportAndLeakNothing relies on. A new approximation option changes
  // both places.
  EXPECT_EQ(approximation_lines, 27u);
  // The input model follows: the shell, named with its reference text.
  EXPECT_GE(count_containing(lines, "(Shell)"), 1u);
  // The 2 x 2 shell has four faces and each brings a spline surface, hence at least four such
  // lines.
  EXPECT_GE(count_containing(lines, "bspsurf"), 4u);
}

TEST(KorUtlSavedOperator, AutomaticNamesCountThroughTheProcess) {
  // Needs a process of its own: the counter starts at 0 with the library.
  ScratchFolder folder;
  KorGtShellAlignOperator align;
  KorUtlOperatorFactory first, second;
  first.set_operator(&align);
  second.set_operator(&align);
  first.set_repository_path(KorString(folder.path().c_str()));
  second.set_repository_path(KorString(folder.path().c_str()));
  // The call without a path makes up the file name from the operator id and the counter and puts
  // the file into the repository folder.
  ASSERT_TRUE(first.save_operator(nullptr).ok());
  EXPECT_EQ(first.last_saved_path(), KorString(folder.file("KorGtShellAlignOperator_1").c_str()));
  ASSERT_TRUE(first.save_operator(nullptr).ok());
  // The second factory gets number 3 and not 1, because the counter belongs to the process and not
  // to a factory. An earlier automatic save in the same process would shift all three numbers.
  ASSERT_TRUE(second.save_operator(nullptr).ok());
  for (const char* name : {"KorGtShellAlignOperator_1", "KorGtShellAlignOperator_2", "KorGtShellAlignOperator_3"})
    EXPECT_FALSE(read_text(folder.file(name)).empty()) << name;
}

TEST(KorUtlSavedOperator, SaveAndReadKeepANumericLocaleWithDecimalComma) {
  ScratchFolder folder;
  // Copied into a string, since later setlocale calls may overwrite the text behind the returned
  // pointer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // The decimal-comma locale generated into the build tree stays findable
  // while the factory switches away from it and back; the search path is put
  // back at the end.
  const char* path = std::getenv("LOCPATH");
  // The optional keeps an unset variable apart from one set to an empty text, so that the end of
  // the test can unset it or set it accordingly. The copy is needed because setenv may invalidate
  // the pointer from getenv.
  const std::optional<std::string> saved_path = path ? std::optional<std::string>(path) : std::nullopt;
  // A destructor does the restoring so that it also happens when GTEST_SKIP returns early. It
  // holds a reference, so saved_path has to be declared before put_back and outlive it.
  struct PutBack {
    const std::optional<std::string>& value;
    ~PutBack() {
      if (value)
        setenv("LOCPATH", value->c_str(), 1);
      else
        unsetenv("LOCPATH");
    }
  } put_back{saved_path};
  // An installed system locale is tried first; the search path is redirected to the build tree
  // just when that fails.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) {
    setenv("LOCPATH", BLIXUTL_LOCALE_DIR, 1);
    german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  }
  // A failed setlocale leaves the current locale as it was, so the skip has no locale to put back.
  if (!german) GTEST_SKIP() << "no locale with a decimal comma could be set up";
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  KorGtShellAlignOperator align;
  KorUtlOperatorFactory factory;
  factory.set_operator(&align);
  factory.set_repository_path(KorString(folder.path().c_str()));
  // The results of saving and reading are kept in variables and checked after the locale is
  // restored, so that a failed check cannot carry the decimal comma into the reporting or into
  // later tests.
  const KorResult w = factory.save_operator(KorString(folder.file("align").c_str()), nullptr);
  const std::string after_save = std::setlocale(LC_NUMERIC, nullptr);
  KorUtlOperatorFactory back;
  back.set_repository_path(KorString(folder.path().c_str()));
  const KorResult r = back.create_instance("align");
  const std::string after_read = std::setlocale(LC_NUMERIC, nullptr);
  const std::string text = read_text(folder.file("align"));
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(w.ok());
  EXPECT_TRUE(r.ok()) << r.message().c_str() << "\n" << text;
  EXPECT_EQ(after_save, before);
  EXPECT_EQ(after_read, before);
  EXPECT_NE(text.find("0.02"), std::string::npos);  // decimal points in the file
  // The absence of the comma form is checked as well, since a file that mixed both spellings would
  // pass the search for the decimal point.
  EXPECT_EQ(text.find("0,02"), std::string::npos);
  EXPECT_EQ(back.operator_id(), KorString("KorGtShellAlignOperator"));
}

// Runs the operator, saves it, rebuilds it from the file in a second factory and runs it again.
// Settings are compared as texts and the resulting shells by counts and geometry.
TEST(KorUtlSavedOperator, ShellOffsetIsCapturedAndReplayedFaithfully) {
  ScratchFolder folder;
  WaveOffset w;
  const KorResult run = w.factory.perform_operation();
  ASSERT_TRUE(run.ok()) << run.message().c_str();
  // Borrowed from the operator, which has to stay alive and must not run again while the shell is
  // compared below.
  const KorBrShell* first = w.op.get_result_shell();
  ASSERT_NE(first, nullptr);
  // The bound is the tolerance that WaveOffset sets on the operator.
  EXPECT_LE(w.op.get_deviation(), 1e-3);
  w.factory.set_repository_path(KorString(folder.path().c_str()));
  ASSERT_TRUE(w.factory.save_operator(nullptr).ok());
  // The number in an automatic name depends on earlier saves in the process, so the name is taken
  // from the factory. The folder is stripped because create_instance looks the name up in the
  // repository path.
  const std::string name = std::filesystem::path(w.factory.last_saved_path().c_str()).filename().string();

  KorUtlOperatorFactory replay;
  replay.set_repository_path(KorString(folder.path().c_str()));
  const KorResult created = replay.create_instance(KorString(name.c_str()));
  ASSERT_TRUE(created.ok()) << created.message().c_str();
  EXPECT_EQ(replay.operator_id(), w.factory.operator_id());
  EXPECT_EQ(value_texts(replay.options()), value_texts(w.factory.options()));
  EXPECT_EQ(value_texts(replay.model_tolerance_parameters()), value_texts(w.factory.model_tolerance_parameters()));
  EXPECT_EQ(value_texts(replay.approximation_parameters()), value_texts(w.factory.approximation_parameters()));
  EXPECT_TRUE(replay.is_ready());
  ASSERT_TRUE(replay.perform_operation().ok());
  const auto* again = static_cast<KorBtShellOffsetOperator*>(replay.get_operator());
  const KorBrShell* second = again->get_result_shell();
  ASSERT_NE(second, nullptr);
  // Has to be an ASSERT: the loop below takes its bound from the first shell and uses the same
  // index on the second.
  ASSERT_EQ(second->n_faces(), first->n_faces());
  KorArray<KorBrEdge*> e1, e2;
  KorArray<KorBrVertex*> v1, v2;
  first->get_edges(e1);
  second->get_edges(e2);
  first->get_vertices(v1);
  second->get_vertices(v2);
  // A 2 x 2 sheet has three lines of two edges in either direction, 6 + 6 = 12. Unshared inner
  // edges would give 4 * 4 = 16.
  EXPECT_EQ(e1.size(), 12u);
  EXPECT_EQ(e2.size(), e1.size());
  EXPECT_EQ(v2.size(), v1.size());
  // The deviation has to agree exactly, while the control points below may differ by 1e-12.
  EXPECT_EQ(again->get_deviation(), w.op.get_deviation());
  for (std::size_t f = 0; f < first->n_faces(); ++f) {
    const auto* a = dynamic_cast<const KorCgSplineSurface*>(first->face(f)->geometry());
    const auto* b = dynamic_cast<const KorCgSplineSurface*>(second->face(f)->geometry());
    // A face without a spline surface gives null from the cast and would be dereferenced in the
    // next line.
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->n_control_points(), b->n_control_points());
    for (std::size_t j = 0; j < a->n_control_points_v(); ++j)
      for (std::size_t i = 0; i < a->n_control_points_u(); ++i)
        EXPECT_LE(a->control_point(i, j).distance(b->control_point(i, j)), 1e-12);
  }
}

namespace {

// A circle of radius r about (cx, cy) in z = 0, as a closed wire of one cubic
// spline edge through 97 of its points.
std::unique_ptr<KorBrWire> circle_wire(double cx, double cy, double r) {
  KorArray<Kor3dPoint> points;
  // 96 intervals need 97 points, hence the loop up to and including n; the last point is at the
  // angle 2 pi, on top of the first.
  const int n = 96;
  for (int i = 0; i <= n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    points.append(Kor3dPoint(cx + r * std::cos(a), cy + r * std::sin(a), 0.0));
  }
  // In floating point sin(2 pi) is about -2.4e-16 and not 0, so the computed last point misses the
  // first by a rounding error. The copy closes the polygon exactly.
  points[n] = points[0];
  KorCgSplineCurve* curve = nullptr;
  KelCgCrvConvertPolygonToSpline(points, curve, 3);
  KorArray<KorCgCurve*> curves{curve};
  KorArray<KorBrWire*> wires;
  KorBr_CreateWires(curves, wires, 1e-9, 0);
  // The caller owns the wire and gets null when none was made, so it has to check the result
  // before use.
  return std::unique_ptr<KorBrWire>(wires.empty() ? nullptr : wires[0]);
}

}  // namespace

TEST(KorUtlSavedOperator, TrimmedPlaneSquareIsReplayedBitForBit) {
  // A lone plane face with its natural boundary among other inputs: the
  // replay must not resize it to the box of the trim circle.
  ScratchFolder folder;
  std::unique_ptr<KorBrShell> square(KorBrTest_make_shell(KorBrTest_make_planar_square()));
  std::unique_ptr<KorBrWire> circle = circle_wire(0.4, 0.55, 0.2);
  ASSERT_TRUE(circle);
  KorArray<const KorBrWire*> wires{circle.get()};
  KorBtShellTrimOperator op(square.get(), &wires);
  // The right side keeps the part of the square outside the circle, which is what the expected
  // area below is made of.
  op.set_side_of_result(KorGt::RIGHT_SIDE);
  KorUtlOperatorFactory factory;
  factory.set_operator(&op);
  ASSERT_TRUE(factory.perform_operation().normal());
  ASSERT_NE(op.get_result_shell(), nullptr);
  const double area = KorBrTest_uv_area(*op.get_result_shell()->face(0));
  // The square has area 1 and the circle pi * 0.2 * 0.2 = 0.12566, which leaves about 0.87434. The
  // absolute value leaves the sign of the parameter area open, and 1e-5 leaves room for the spline
  // approximation of the circle.
  EXPECT_NEAR(std::fabs(area), 1.0 - M_PI * 0.04, 1e-5);
  const std::string captured = folder.file("trim");
  ASSERT_TRUE(factory.save_operator(KorString(captured.c_str()), nullptr).ok());

  KorUtlOperatorFactory replay;
  replay.set_repository_path(KorString(folder.path().c_str()));
  const KorResult created = replay.create_instance("trim");
  ASSERT_TRUE(created.ok()) << created.message().c_str();
  ASSERT_TRUE(replay.is_ready());
  const auto* again = static_cast<KorBtShellTrimOperator*>(replay.get_operator());
  ASSERT_NE(again->get_shell(), nullptr);
  const auto* plane = dynamic_cast<const KorCgPlane*>(again->get_shell()->face(0)->geometry());
  const auto* original = dynamic_cast<const KorCgPlane*>(square->face(0)->geometry());
  ASSERT_TRUE(plane && original);
  EXPECT_EQ(plane->basepoint(), original->basepoint());
  EXPECT_EQ(plane->u_axis(), original->u_axis());
  EXPECT_EQ(plane->v_axis(), original->v_axis());
  // The ranges are compared exactly. A plane cut down to the box of the circle would run from
  // about 0.2 to 0.6 in one direction and from 0.35 to 0.75 in the other.
  EXPECT_EQ(plane->range_u().start(), original->range_u().start());
  EXPECT_EQ(plane->range_u().end(), original->range_u().end());
  EXPECT_EQ(plane->range_v().start(), original->range_v().start());
  EXPECT_EQ(plane->range_v().end(), original->range_v().end());
  ASSERT_TRUE(replay.perform_operation().normal());
  ASSERT_NE(again->get_result_shell(), nullptr);
  // Here the signed value is compared without a tolerance, so a flipped orientation or a change in
  // the last bit fails too.
  EXPECT_EQ(KorBrTest_uv_area(*again->get_result_shell()->face(0)), area);
  // Saved again, the replayed operator gives the captured file.
  const std::string resaved = folder.file("trim_again");
  ASSERT_TRUE(replay.save_operator(KorString(resaved.c_str()), nullptr).ok());
  EXPECT_EQ(read_text(resaved), read_text(captured));
}

TEST(KorUtlSavedOperator, CubeFacesAsSixShellsAreReplayedIntoOneClosedShell) {
  ScratchFolder folder;
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  // Owns the shells while the operator keeps plain pointers to them, so it is declared before the
  // operator and destroyed after it.
  std::vector<std::unique_ptr<KorBrShell>> shells;
  KorBtShellReassemblyOperator op;
  for (KorBrFace* f : faces) {
    shells.emplace_back(KorBrTest_make_shell(f));
    // The pointer stays valid when the vector grows, because growing moves the owning pointers and
    // not the shells.
    op.add_shell(shells.back().get());
  }
  KorUtlOperatorFactory factory;
  factory.set_operator(&op);
  // Saved without having been run: the file captures inputs and settings, and the run takes place
  // in the replay.
  ASSERT_TRUE(factory.save_operator(KorString(folder.file("cube").c_str()), nullptr).ok());
  KorUtlOperatorFactory replay;
  replay.set_repository_path(KorString(folder.path().c_str()));
  ASSERT_TRUE(replay.create_instance("cube").ok());
  EXPECT_TRUE(replay.is_ready());
  const auto* again = static_cast<KorBtShellReassemblyOperator*>(replay.get_operator());
  EXPECT_EQ(again->get_shells().size(), 6u);
  ASSERT_TRUE(replay.perform_operation().ok());
  ASSERT_EQ(again->get_result_shells().size(), 1u);
  KorBrShell* sewn = again->get_result_shells()[0];
  KorArray<KorBrEdge*> edges;
  KorArray<KorBrVertex*> vertices;
  sewn->get_edges(edges);
  sewn->get_vertices(vertices);
  EXPECT_EQ(sewn->n_faces(), 6u);
  // Six separate squares have 24 edges and 24 corners. In the closed cube two faces share an edge
  // and three meet at a corner, which leaves 12 edges and 8 vertices.
  EXPECT_EQ(edges.size(), 12u);
  EXPECT_EQ(vertices.size(), 8u);
  EXPECT_EQ(sewn->shape(), KorBrShell::Closed);
}

TEST(KorUtlSavedOperator, SavingWithoutOperatorOrToAnUnopenablePathFails) {
  ScratchFolder folder;
  KorUtlOperatorFactory empty;
  const KorResult none = empty.save_operator(KorString(folder.file("none").c_str()), nullptr);
  EXPECT_EQ(none.code(), KorResult::Error);
  // The refused save must not leave any content behind under the given name.
  EXPECT_TRUE(read_text(folder.file("none")).empty());
  KorGtShellAlignOperator align;
  KorUtlOperatorFactory factory;
  factory.set_operator(&align);
  // The parent folders do not exist, and the save is expected to fail and name the path in its
  // message, not to create them.
  const std::string bad = folder.file("no/such/folder/file");
  const KorResult r = factory.save_operator(KorString(bad.c_str()), nullptr);
  EXPECT_EQ(r.code(), KorResult::Error);
  EXPECT_NE(std::string(r.message().c_str()).find(bad), std::string::npos);
  // The path of an existing folder cannot be opened for writing as a file either.
  EXPECT_EQ(factory.save_operator(KorString(folder.path().c_str()), nullptr).code(), KorResult::Error);
}

// The golden text of a shell offset whose input model holds a shell of one
// bicubic face.
std::string saved_offset_text(const ScratchFolder& folder) {
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_bicubic_face()));
  KorBtShellOffsetOperator op;
  op.set_shell(shell.get());
  op.set_offset_distance(0.5);
  KorUtlOperatorFactory factory;
  factory.set_operator(&op);
  const std::string path = folder.file("golden");
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed save
  // the returned text may be empty.
  EXPECT_TRUE(factory.save_operator(KorString(path.c_str()), nullptr).ok());
  return read_text(path);
}

// Reads the text as a saved-operator file; answers whether the factory ended
// up with a usable operator, and checks that a failure says so.
bool read_as_saved(const ScratchFolder& folder, const std::string& text, KorResult* result = nullptr) {
  // Overwrites the same file on every call; the name differs from "golden", which
  // saved_offset_text writes into the same folder.
  write_text(folder.file("case"), text);
  KorUtlOperatorFactory factory;
  factory.set_repository_path(KorString(folder.path().c_str()));
  KorAssertionRecorder recorder;  // malformed files may report
  const KorResult r = factory.create_instance("case");
  if (result) *result = r;
  if (r.failed()) {
    EXPECT_NE(std::string(r.message().c_str()), "");
  }
  // Both conditions count: a file cut in its input model can leave an operator behind and still
  // have failed.
  return factory.get_operator() != nullptr && r.ok();
}

TEST(KorUtlSavedOperator, FilesCutAtEveryLineFailOrReportAndLeakNothing) {
  ScratchFolder folder;
  const std::vector<std::string> lines = lines_of(saved_offset_text(folder));
  ASSERT_GT(lines.size(), 40u);
  // The header ends with the "Parameter" block; the input model follows.
  std::size_t header_end = 0;
  // A later closing line overwrites an earlier one, so header_end becomes the number of lines up
  // to and including the last block.
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (lines[n] == "}text") header_end = n + 1;
  std::string text;
  // At step n the text holds the first n lines, since line n is appended at the end of the body.
  // Step 0 therefore reads an empty file.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    KorResult r;
    const bool usable = read_as_saved(folder, text, &r);
    // Cut inside the input model's records (after the blank line that ends
    // the header): the failed read stays the result although the options are
    // written afterwards.
    if (n > header_end + 1) {
      EXPECT_TRUE(r.failed()) << "cut at line " << n;
    }
    // Before the operator's block is complete (29 lines of approximation
    // options, then the two lines of the id) there can be no operator.
    if (n < 31) {
      // With 30 lines the operator's block is opened but not closed; 31 is the first length with
      // both of its lines. From there up to the input model the result is left open, and
      // read_as_saved merely checks that a failure has a message.
      EXPECT_FALSE(usable) << "cut at line " << n;
    }
    text += lines[n] + "\n";
  }
  // The counter-check: once the last line is added, the reassembled text has to be usable.
  EXPECT_TRUE(read_as_saved(folder, text));
}

TEST(KorUtlSavedOperator, MalformedFilesFailWithCodeTwo) {
  ScratchFolder folder;
  const std::string golden = saved_offset_text(folder);
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 generator(20261212);
  std::string noise;
  for (int i = 0; i < 4000; ++i) noise += static_cast<char>(generator() % 256);
  std::string unregistered = golden;
  // 24 is the length of the operator id. The replacement has the same length, so just the last
  // letter of the name changes.
  unregistered.replace(unregistered.find("KorBtShellOffsetOperator"), 24, "KorBtShellOffsetOperatoX");
  // Both ids are registered; it is the second operator block that makes the file invalid.
  std::string two_operators = "text(KorGtShellAlignOperator){\n}text\n" + golden;
  std::string unknown_type = golden;
  unknown_type.replace(unknown_type.find(": double"), 8, ": dubble");
  std::string nan_value = golden;
  const std::size_t at = nan_value.find("offset_distance");
  // Replaces the value with its parentheses: in "(0.5)" the closing one is 4 behind the opening
  // one, and the + 1 makes it 5 characters.
  nan_value.replace(nan_value.find("(", at), nan_value.find(")", at) - nan_value.find("(", at) + 1, "(nan)");
  std::string overlong = golden;
  overlong.replace(overlong.find("(Shell)"), 7, "(" + std::string(100000, 'x') + ")");
  // The flag usable separates damage that makes the whole read fail from damage to a single
  // parameter, after which the operator is still created and the result is ok.
  const struct {
    const char* name;
    std::string text;
    bool usable;
  } cases[] = {
      {"empty", "", false},
      {"random bytes", noise, false},
      {"no operator key", "text(Parameter){\n     a : int = (1)\n}text\n", false},
      {"unregistered operator", unregistered, false},
      {"two operators", two_operators, false},
      {"unknown parameter type", unknown_type, true},
      {"NaN value", nan_value, true},
      {"overlong reference (stays unresolved)", overlong, true},
  };
  for (const auto& c : cases) {
    KorResult r;
    EXPECT_EQ(read_as_saved(folder, c.text, &r), c.usable) << c.name;
    if (!c.usable) {
      EXPECT_EQ(r.code(), KorResult::Error) << c.name;
    }
  }
  // A folder as file name.
  KorUtlOperatorFactory factory;
  factory.set_repository_path(KorString(folder.path().c_str()));
  std::filesystem::create_directory(folder.file("sub"));
  EXPECT_EQ(factory.create_instance("sub").code(), KorResult::Error);
}

TEST(KorUtlSavedOperator, UnresolvedReferencesLeaveTheOperatorNotReady) {
  ScratchFolder folder;
  std::string golden = saved_offset_text(folder);
  // The shell is named otherwise: the reference finds nothing.
  const std::size_t at = golden.find("(Shell)");
  ASSERT_NE(at, std::string::npos);
  // Just the first "(Shell)" is exchanged, so the reference and the name in the input model no
  // longer match.
  golden.replace(at, 7, "(Other)");
  write_text(folder.file("renamed"), golden);
  KorUtlOperatorFactory factory;
  factory.set_repository_path(KorString(folder.path().c_str()));
  KorAssertionRecorder recorder;
  // An unresolved reference is no read error: the result is ok, and the problem shows in is_ready
  // and in the recorded assertion.
  EXPECT_TRUE(factory.create_instance("renamed").ok());
  EXPECT_FALSE(factory.is_ready());
  EXPECT_GE(recorder.count(), 1u);
  ASSERT_NE(factory.input_model(), nullptr);
  EXPECT_EQ(factory.input_model()->size(), 1u);
  // A file naming an unregistered operator clears the factory; the input model
  // read before stays.
  write_text(folder.file("unregistered"), "text(KorBtShellOffsetOperatoX){\n}text\n");
  EXPECT_EQ(factory.create_instance("unregistered").code(), KorResult::Error);
  // This is the id of a cleared factory; one that has never held an operator answers with an empty
  // text.
  EXPECT_EQ(factory.operator_id(), KorString("empty operator"));
  EXPECT_NE(factory.input_model(), nullptr);
}

}  // namespace
