// Tests of the parameter registry, the common parameter base, parameter text
// lines (writer and tolerant reader) and number lists.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorUtl3dParameter.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlEnumParameter.h"
#include "KorUtlModelParameter.h"
#include "KorUtlParameterTestSupport.h"

namespace {

struct ParameterRegistryCase {
  const char* type;        // asked for
  // Compared with the category enumerator cast to int, so the numbers must follow that
  // enumeration. The rows use 1 for plain values, 2 for enumerations, 3 for geometry and 4 for
  // model references.
  int category;            // 0: the registry gives null
  const char* type_name;   // type() of the parameter made
  const char* value_text;  // the default value's text
};

// Follows the rule for creators: a new object for the type name it knows, null for any other so
// that the lookup can go on. It stays registered once a test has added it, so its type name must
// not clash with one of the library. The value 7 differs from the default 0 and so identifies its
// objects.
KorUtlParameter* factory_test_creator(KorString type) {
  return type == "UtlFactoryTestKind" ? new KorUtlIntParameter(7) : nullptr;
}

// A parameter whose value has no single text.
class FactoryTestTwoTexts : public KorUtlParameterObject {
 public:
  FactoryTestTwoTexts() : KorUtlParameterObject(KorUtlParameter::builtin, "two") { set_name("pair"); }
  bool set_value(const char*) override { return true; }
  // Assigns two texts, which is the case the line writer cannot put into one pair of brackets.
  void get_value_string(KorArray<KorString>& out) const override { out = {KorString("a"), KorString("b")}; }
};

// KorUtl_convert_parameter is overloaded on its arguments: given parameters first it writes lines,
// given lines first it reads parameters. This helper covers the writing side and also checks that
// nothing goes into the log.
std::vector<std::string> factory_written_lines(KorArray<KorUtlParameter*>& list) {
  KorArray<KorString> lines;
  KorArray<KorString> log;
  KorUtl_convert_parameter(list, lines, log);
  EXPECT_TRUE(log.empty());
  std::vector<std::string> out;
  for (const KorString& l : lines) out.push_back(l.str());
  return out;
}

}  // namespace

TEST(KorUtlParameterFactory, CreatesEveryKindByTypeName) {
  KorAssertionRecorder recorder;  // the line kind reports that it has no text
  // Plain, geometric and enumeration types need their exact name, so "Double", "int " and "Points"
  // give null. Model classes also accept a leading part, so "K" already gives a vertex, but the
  // empty text does not count as one. The texts show two kinds of emptiness: an empty number list
  // prints one blank, a model reference without text prints nothing.
  const ParameterRegistryCase cases[] = {
      {"Point", 3, "Point", " 0, 0, 0 "},
      {"Vector", 3, "Vector", " 0, 0, 0 "},
      {"Direction", 3, "Direction", " 0, 0, 1 "},
      {"Line", 3, "Line", " "},
      {"bool", 1, "bool", "TRUE"},
      {"int", 1, "int", "0"},
      {"double", 1, "double", "0.000000"},
      {"int[]", 1, "int[]", " "},
      {"RemoveSegmentStrategy", 2, "RemoveSegmentStrategy", "KorSb::SegmentLengthRanked"},
      {"CellFusionType", 2, "CellFusionType", "KorAp::DisableCellFusion"},
      {"TransitionQualityDevType", 2, "TransitionQualityDevType", "KorAp::SurfDeviation"},
      {"ApTransitionQuality", 2, "ApTransitionQuality", "KorAp::G0"},
      {"RefineStrategy", 2, "RefineStrategy", "KorAp::UNLIMITED_BISECTION"},
      {"TransitionQuality", 2, "TransitionQuality", "KorCg::DC"},
      {"SideIndicator", 2, "SideIndicator", "KorGt::SIDE_UNKNOWN"},
      {"OperatorMode", 2, "OperatorMode", "KorGt::SHAPE_BIASED"},
      {"BetteringStrategy", 2, "BetteringStrategy", "None"},
      {"WireExtendType", 2, "WireExtendType", "None"},
      {"WireContinuationType", 2, "WireContinuationType", "G1_Continuation"},
      {"KorBrVertex", 4, "KorBrVertex", ""},
      {"KorBrEdge", 4, "KorBrEdge", ""},
      {"KorBrFace", 4, "KorBrFace", ""},
      {"KorBrWire", 4, "KorBrWire", ""},
      {"KorBrShell", 4, "KorBrShell", ""},
      {"KorBrVertex[]", 4, "KorBrVertex[]", ""},
      {"KorBrEdge[]", 4, "KorBrEdge[]", ""},
      {"KorBrFace[]", 4, "KorBrFace[]", ""},
      {"KorBrWire[]", 4, "KorBrWire[]", ""},
      {"KorBrShell[]", 4, "KorBrShell[]", ""},
      {"KorBr", 4, "KorBrVertex", ""},  // a leading part: the first class in vertex, edge, face, wire, shell
      {"KorBrF[]", 4, "KorBrFace[]", ""},
      {"K", 4, "KorBrVertex", ""},
      {"Double", 0, "", ""},
      {"int ", 0, "", ""},
      {"", 0, "", ""},
      {"point", 0, "", ""},
      {"Points", 0, "", ""},
      {"[]", 0, "", ""},
      {"transitionquality", 0, "", ""},
      {"doubles", 0, "", ""},
      {"KorBrFaces", 0, "", ""},
      {"KorBrFace[][]", 0, "", ""},
      {"KorCgEntity", 0, "", ""},
  };
  for (const ParameterRegistryCase& c : cases) {
    std::unique_ptr<KorUtlParameter> p(KorUtlParameterFactory::create_parameter(c.type));
    if (c.category == 0) {
      EXPECT_EQ(p, nullptr) << c.type;
      // The rest of the row reads through p, which is null here as expected.
      continue;
    }
    ASSERT_NE(p, nullptr) << c.type;
    EXPECT_EQ(static_cast<int>(p->category()), c.category) << c.type;
    EXPECT_EQ(p->type(), c.type_name) << c.type;
    EXPECT_TRUE(p->name().empty()) << c.type;
    EXPECT_EQ(korutl_value_text(*p), c.value_text) << c.type;
  }
  // A type name far longer than any real one must simply find no creator.
  const std::string overlong(100000, 'x');
  EXPECT_EQ(KorUtlParameterFactory::create_parameter(KorString(overlong)), nullptr);
}

TEST(KorUtlParameterFactory, RegistrationOrderIsThreeDBuiltinEnumerationsThenModel) {
  // Each creator of the library, in the registry's order, accepts the type
  // name of its own row and none of the others.
  const char* const order[] = {"Point",
                               "Vector",
                               "Direction",
                               "Line",
                               "bool",
                               "int",
                               "double",
                               "int[]",
                               "RemoveSegmentStrategy",
                               "CellFusionType",
                               "TransitionQualityDevType",
                               "ApTransitionQuality",
                               "RefineStrategy",
                               "TransitionQuality",
                               "SideIndicator",
                               "OperatorMode",
                               "BetteringStrategy",
                               "WireExtendType",
                               "WireContinuationType",
                               "KorBrFace[]"};
  const std::size_t n = std::size(order);
  // At least n, not exactly n: further creators may be registered behind those of the library,
  // such as the one a later test adds and never removes.
  ASSERT_GE(KorUtlParameterFactory::n_creators(), n);
  for (std::size_t i = 0; i < n; ++i) {
    // The position in the registry is part of what is tested. A creator added among these twenty
    // needs its type name at the same place in order. The five model classes share one creator, so
    // a single row stands for them.
    const KorUtlParameterCreator creator = KorUtlParameterFactory::creator_at(i);
    ASSERT_NE(creator, nullptr);
    for (std::size_t j = 0; j < n; ++j) {
      std::unique_ptr<KorUtlParameter> p(creator(order[j]));
      // With 20 creators and 20 names this makes 400 calls, of which 20 give an object. Since no
      // two creators accept the same one of these names, "int" can never be taken by the creator
      // of "int[]" or the other way round.
      EXPECT_EQ(p != nullptr, i == j) << "creator " << i << " asked for " << order[j];
    }
  }
  // The number of creators is the first position out of range and gives null.
  EXPECT_EQ(KorUtlParameterFactory::creator_at(KorUtlParameterFactory::n_creators()), nullptr);
}

TEST(KorUtlParameterFactory, DestroyedFactoryObjectLeavesItsCreatorRegistered) {
  // The count is taken here and not assumed, because it depends on what was registered earlier in
  // the process. Running the test twice in one process adds the creator twice, and the relative
  // check still holds.
  const std::size_t before = KorUtlParameterFactory::n_creators();
  { KorUtlParameterFactory registration(&factory_test_creator); }
  EXPECT_EQ(KorUtlParameterFactory::n_creators(), before + 1);
  // The registration object has already gone out of scope. Its constructor added the creator, and
  // the lookup must still find it.
  std::unique_ptr<KorUtlParameter> p(KorUtlParameterFactory::create_parameter("UtlFactoryTestKind"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(korutl_value_text(*p), "7");
  // A null creator is not registered: every later lookup would call it.
  { KorUtlParameterFactory none(nullptr); }
  EXPECT_EQ(KorUtlParameterFactory::n_creators(), before + 1);
}

TEST(KorUtlParameterObject, CopyTakesCategoryTypeAndNameAndStaysSeparate) {
  KorUtlDoubleParameter original("tolerance", 0.5);
  KorUtlDoubleParameter copy(original);
  EXPECT_EQ(copy.category(), KorUtlParameter::builtin);
  EXPECT_EQ(copy.type(), "double");
  EXPECT_EQ(copy.name(), "tolerance");
  // Renaming the copy must not reach the original, so the name may not be shared between them.
  copy.set_name("other");
  EXPECT_EQ(original.name(), "tolerance");
  KorUtlDoubleParameter assigned;
  assigned = original;
  EXPECT_EQ(assigned.name(), "tolerance");
  double v = 0;
  // Assignment carries the value as well as the name. The exact comparison is sound because 0.5
  // has an exact binary form.
  assigned.get_value(v);
  EXPECT_EQ(v, 0.5);
}

TEST(KorUtlParameterLines, NamesAndTypesAlignInColumns) {
  KorUtlOwnedParameters params;
  params.add(new KorUtlDoubleParameter("tolerance", 0.001));
  params.add(new KorUtlIntParameter("n", 3));
  const std::vector<std::string> lines = factory_written_lines(params.list());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "     tolerance : double = (0.001000)");
  EXPECT_EQ(lines[1], "     n         : int    = (3)");
  for (const std::string& line : lines) {
    // Names are padded to the longest one: 5 blanks, 9 characters for "tolerance" and one blank
    // put the colon at 15. The type starts at 17, is padded to the 6 characters of "double" and is
    // followed by a blank, so the equals sign stands at 24.
    EXPECT_EQ(line.find(':'), 15u) << line;
    EXPECT_EQ(line.find('='), 24u) << line;
  }
  KorUtlOwnedParameters none;
  EXPECT_TRUE(factory_written_lines(none.list()).empty());
}

TEST(KorUtlParameterLines, ValueWithoutOneTextKeepsTheBlankLineForm) {
  KorAssertionRecorder recorder;
  KorUtlOwnedParameters params;
  params.add(new FactoryTestTwoTexts());
  params.list().append(nullptr);  // a hole in a list is reported, not followed
  const std::vector<std::string> lines = factory_written_lines(params.list());
  // One line for two list entries: the null entry yields no line at all.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 511u);
  // The 17 characters up to the equals sign are followed by blanks alone, 494 of them, which makes
  // up the length of 511. There are no brackets, so the missing value stays visible.
  EXPECT_EQ(lines[0].substr(0, 17), "     pair : two =");
  EXPECT_EQ(lines[0].find_first_not_of(' ', 17), std::string::npos);
  // One report for the parameter without a single text and one for the null entry.
  EXPECT_EQ(recorder.count(), 2u);
  EXPECT_TRUE(recorder.contains("utl_parameter_factory", 118));
}

TEST(KorUtlParameterLines, LongNamesAndValuesAreNeverCut) {
  const std::string name(700, 'n');
  KorArray<int> many;
  // 300 numbers of six digits with ", " between them and a blank at each end take 1800 + 598 + 2 =
  // 2400 characters. Together with the name of 700 the line is well beyond 1024.
  for (int i = 0; i < 300; ++i) many.append(100000 + i);
  KorUtlOwnedParameters params;
  params.add(new KorUtlIntArrayParameter(KorString(name), &many));
  const std::vector<std::string> lines = factory_written_lines(params.list());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GT(lines[0].size(), 1024u);
  // The closing bracket comes last, so its presence shows that the end of the value was not lost.
  EXPECT_EQ(lines[0].back(), ')');

  KorArray<KorString> text{KorString(lines[0])};
  KorArray<KorString> log;
  KorUtlOwnedParameters back;
  KorUtl_convert_parameter(text, back.list(), log);
  // The reader fills the list directly and not through add, so adopt follows at once, before an
  // ASSERT can leave the test.
  back.adopt();
  ASSERT_EQ(back.list().size(), 1u);
  EXPECT_EQ(back.list()[0]->name(), KorString(name));
  KorArray<int> values;
  dynamic_cast<KorUtlIntArrayParameter&>(*back.list()[0]).get_value(values);
  EXPECT_EQ(values, many);
}

TEST(KorUtlParameterLines, EveryKindSurvivesWriteAndRead) {
  KorUtlOwnedParameters params;
  params.add(new KorUtlBoolParameter("flag", false));
  // INT_MIN is the hard case for reading, because its digits without the sign do not fit in an
  // int.
  params.add(new KorUtlIntParameter("count", INT_MIN));
  // Six decimals, as printed for 0.001, would cut this value to 0.004363 and turn 1e-7 into
  // 0.000000. These values make sure that the writer spends more digits where they are needed.
  params.add(new KorUtlDoubleParameter("g1", 0.004363323129985824));
  params.add(new KorUtlDoubleParameter("tiny", 1e-7));
  params.add(new KorUtlDoubleParameter("big", -1.5e300));
  const KorArray<int> order{3, 6, 4};
  params.add(new KorUtlIntArrayParameter("v_order", &order));
  auto* point = new KorUtl3dParameter<Kor3dPoint>();
  point->set_name("origin");
  point->set_value(KorArray<double>{1.5, -2.0 / 3.0, 1e-7});
  params.add(point);
  auto* dir = new KorUtl3dParameter<Kor3dDirection>();
  dir->set_name("axis");
  // The vector has length 2, not 1. The test compares the texts before and after, so it does not
  // depend on how a direction stores its length.
  dir->set_value(KorArray<double>{0.0, 2.0, 0.0});
  params.add(dir);
  params.add(new KorUtlEnumParameter<KorAp::TransitionQuality>("tq", KorAp::G2));
  // The value is 2 and its index is 1. An index written where a value is expected, or the reverse,
  // would not come back as G2_Continuation.
  params.add(new KorUtlEnumParameter<KorBt::WireContinuationType>("cont", KorBt::G2_Continuation));
  // No entities are given: a line carries the reference text alone, and the entities have to be
  // found again by resolve after reading.
  params.add(new KorUtlModelCollectionParameter<KorBrFace>("faces", "Faces_of_A", nullptr));
  params.add(new KorUtlModelItemParameter<KorBrEdge>("edge", "E1", nullptr));

  KorArray<KorString> lines;
  KorArray<KorString> log;
  KorUtl_convert_parameter(params.list(), lines, log);
  KorUtlOwnedParameters back;
  // Created after the writing step, so that the check for no reports applies to the reader.
  KorAssertionRecorder recorder;
  KorUtl_convert_parameter(lines, back.list(), log);
  back.adopt();
  EXPECT_TRUE(recorder.empty());
  // An ASSERT, since the loop and the fixed positions below index both lists.
  ASSERT_EQ(back.list().size(), params.list().size());
  for (std::size_t i = 0; i < back.list().size(); ++i) {
    KorUtlParameter& a = *params.list()[i];
    KorUtlParameter& b = *back.list()[i];
    EXPECT_EQ(b.name(), a.name());
    EXPECT_EQ(b.type(), a.type());
    EXPECT_EQ(b.category(), a.category());
    EXPECT_EQ(korutl_value_text(b), korutl_value_text(a)) << a.name().str();
  }
  // The doubles come back as the same values, not only the same texts.
  double g1 = 0;
  // The positions 2, 3 and 6 follow the order of the add calls above. A parameter inserted before
  // them shifts the numbers, and the reference cast then throws if the kind at that position is
  // another one.
  dynamic_cast<KorUtlDoubleParameter&>(*back.list()[2]).get_value(g1);
  EXPECT_EQ(g1, 0.004363323129985824);
  double tiny = 0;
  dynamic_cast<KorUtlDoubleParameter&>(*back.list()[3]).get_value(tiny);
  EXPECT_EQ(tiny, 1e-7);
  KorArray<double> xyz;
  dynamic_cast<KorUtl3dReference&>(*back.list()[6]).get_value(xyz);
  EXPECT_EQ(xyz, (KorArray<double>{1.5, -2.0 / 3.0, 1e-7}));
}

namespace {
// One line of input with the expected outcome. When made is false, the name, type and value fields
// are not looked at.
struct ParameterLineReadCase {
  const char* line;
  bool made;  // a parameter results
  const char* name;
  const char* type;
  const char* value_text;  // of the parameter made
  // Counts all reports raised while the line is read, so one bad value can count twice.
  std::size_t n_reports;   // soft assertions of every source
};
}  // namespace

TEST(KorUtlParameterLines, ReaderIsTolerant) {
  // A line is dropped when its type text names no type; a bad value does not drop it. The
  // parameter is then still made with its default, and each refused value here costs two reports,
  // as for -2147483649, one below INT_MIN. A missing or doubled bracket costs one report and the
  // value is still read. Text behind the closing bracket is ignored silently. Blanks around the
  // parts are dropped, but those inside quotes are kept, as in "my name" and "Face A".
  const ParameterLineReadCase cases[] = {
      {"n:int=(5)", true, "n", "int", "5", 0},
      {"     n   :   int   =   (  5  )  ", true, "n", "int", "5", 0},
      {"\"my name\" : int = (5)", true, "my name", "int", "5", 2},  // two quotes before the "="
      {"n : int = (\"1, 2\")", true, "n", "int", "1", 0},           // quotes after "=" are allowed
      {"int = (5)", true, "int", "int", "5", 0},                    // no ":": the name is the type
      {"n : int (5)", false, "", "", "", 2},  // "(" before "=", and without "=" the type text is "int5"
      {"n : Double = (1)", false, "", "", "", 1},
      {"n : int = (abc)", true, "n", "int", "0", 2},
      {"v : int[] = (1,2,3)xyz", true, "v", "int[]", " 1, 2, 3 ", 0},
      {"n : int = (5", true, "n", "int", "5", 1},
      {"n : int = 5)", true, "n", "int", "5", 1},
      {"n : int = ((5))", true, "n", "int", "5", 1},
      {"n : int = (\"5)", true, "n", "int", "5", 1},  // the quote stays open
      {"", false, "", "", "", 1},
      {"   ", false, "", "", "", 1},
      {" : = ()", false, "", "", "", 1},
      {"n : int = (99999999999999999999)", true, "n", "int", "0", 2},
      {"n : int = (-2147483649)", true, "n", "int", "0", 2},
      {"d : double = (nan)", true, "d", "double", "0.000000", 2},
      {"d : double = (-inf)", true, "d", "double", "0.000000", 2},
      {"d : double = (1e999)", true, "d", "double", "0.000000", 2},
      {"q : TransitionQuality = (KorCg::G2)", true, "q", "TransitionQuality", "KorCg::G2", 0},
      {"q : TransitionQuality = (g2)", true, "q", "TransitionQuality", "KorCg::G2", 0},
      {"f : KorBrFace[] = (\"Face A\")", true, "f", "KorBrFace[]", "Face A", 0},
      {"a : b : int = (1)", false, "", "", "", 1},      // the type text is "b:int"
      {"n : int = 1 = (2)", true, "n", "int", "2", 0},  // the value follows the last "="
  };
  for (const ParameterLineReadCase& c : cases) {
    // Made inside the loop, so that each line is counted on its own.
    KorAssertionRecorder recorder;
    KorArray<KorString> lines{KorString(c.line)};
    KorArray<KorString> log;
    KorUtlOwnedParameters out;
    KorUtl_convert_parameter(lines, out.list(), log);
    out.adopt();
    EXPECT_EQ(recorder.count(), c.n_reports) << c.line;
    EXPECT_TRUE(log.empty());
    if (!c.made) {
      EXPECT_TRUE(out.list().empty()) << c.line;
      // Each dropped line must raise this same report, whatever the reason. "n : int (5)" raises
      // another one besides.
      EXPECT_TRUE(recorder.contains("utl_parameter_factory", 236)) << c.line;
      continue;
    }
    ASSERT_EQ(out.list().size(), 1u) << c.line;
    EXPECT_EQ(out.list()[0]->name(), c.name) << c.line;
    EXPECT_EQ(out.list()[0]->type(), c.type) << c.line;
    EXPECT_EQ(korutl_value_text(*out.list()[0]), c.value_text) << c.line;
  }
}

TEST(KorUtlParameterLines, SkippedLineDoesNotStopTheLinesAfterIt) {
  KorAssertionRecorder recorder;
  // Lines one and three cannot be read. The parameters made move up, so the position in the result
  // is not the line number: "b" from the second line ends up at 0 and "c" from the fourth at 1.
  KorArray<KorString> lines{KorString("a : Double = (1)"), KorString("b : int = (2)"), KorString(""),
                            KorString("c : bool = (F)")};
  KorArray<KorString> log;
  KorUtlOwnedParameters out;
  out.list().append(nullptr);  // what the list held is dropped
  KorUtl_convert_parameter(lines, out.list(), log);
  out.adopt();
  ASSERT_EQ(out.list().size(), 2u);
  EXPECT_EQ(out.list()[0]->name(), "b");
  // The default of a bool parameter is TRUE, so FALSE proves that "(F)" was really read.
  EXPECT_EQ(korutl_value_text(*out.list()[1]), "FALSE");
  // One report for each of the two skipped lines.
  EXPECT_EQ(recorder.count(), 2u);
}

TEST(KorUtlParameterLines, HugeLineIsReadWhole) {
  KorAssertionRecorder recorder;
  // A number of 100000 digits in one line and 100000 leading blanks in the other: neither may be
  // cut, and the second line must not suffer from the first.
  std::string digits(100000, '1');
  KorArray<KorString> lines{KorString("n : int = (" + digits + ")"),
                            KorString(std::string(100000, ' ') + "m : int = (4)")};
  KorArray<KorString> log;
  KorUtlOwnedParameters out;
  KorUtl_convert_parameter(lines, out.list(), log);
  out.adopt();
  ASSERT_EQ(out.list().size(), 2u);
  EXPECT_EQ(korutl_value_text(*out.list()[0]), "0");  // out of range: refused, default kept
  EXPECT_EQ(korutl_value_text(*out.list()[1]), "4");
  // Both reports belong to the number out of range, the same count as for the short number out of
  // range in the table above. The long run of blanks gives none.
  EXPECT_EQ(recorder.count(), 2u);
}

namespace {
// The result is true when at least one number was read, even if the rest of the text was given up.
// A caller who needs the whole list has to compare the number of values as well.
struct NumberListIntCase {
  const char* text;
  std::vector<int> values;
  bool result;
  std::size_t n_reports;
};
struct NumberListDoubleCase {
  const char* text;
  std::vector<double> values;
  bool result;
  std::size_t n_reports;
};
}  // namespace

TEST(KorUtlNumberLists, IntegersReadTable) {
  // Reading goes from left to right and keeps what it has when it must stop. An empty place ends
  // it silently, so "1,,2" gives 1 alone; a number out of range ends it with a report, so the 3 in
  // the row with twenty digits is not reached. Another character after a number, such as ";" or a
  // blank at the end, is reported and passed over.
  const NumberListIntCase cases[] = {
      {"1,2,3", {1, 2, 3}, true, 0},
      {" 1, 2, 3 ", {1, 2, 3}, true, 1},  // the blank after the last number
      {"1;2", {1, 2}, true, 1},
      {"1,,2", {1}, true, 0},
      {"", {}, false, 0},
      {",", {}, false, 0},
      {"--1", {}, false, 0},
      {"+-1", {}, false, 0},
      {"010,2", {10, 2}, true, 0},  // base 10 only
      {"0x10", {0, 10}, true, 1},   // "x" is no separator: reported and passed over
      {"-2147483648,2147483647", {INT_MIN, INT_MAX}, true, 0},
      {"2147483648", {}, false, 1},
      {"1,99999999999999999999,3", {1}, true, 1},
      {"-99999999999999999999", {}, false, 1},
  };
  for (const NumberListIntCase& c : cases) {
    KorAssertionRecorder recorder;
    // The 42 is there to show that old contents are removed even when nothing can be read.
    KorArray<int> values{42};
    EXPECT_EQ(KorUtl_convert_array(c.text, values), c.result) << c.text;
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), c.values) << c.text;
    EXPECT_EQ(recorder.count(), c.n_reports) << c.text;
  }
  KorArray<int> values{1};
  EXPECT_FALSE(KorUtl_convert_array(nullptr, values));
  // A null text empties the array too, so the caller does not keep the earlier numbers.
  EXPECT_TRUE(values.empty());
}

TEST(KorUtlNumberLists, DoublesReadTable) {
  // Here hexadecimal notation is accepted, unlike for integers: "0x1p3" is 1 times 2 to the power
  // 3, so 8. Infinity and "nan" are refused although they are valid texts for a C double, and so
  // is 1e999, which is too large for one. As with integers, the numbers before the refused one
  // remain.
  const NumberListDoubleCase cases[] = {
      {"1.5,-2,3e2", {1.5, -2.0, 300.0}, true, 0},
      {" 1.5, 1e-07 ", {1.5, 1e-7}, true, 1},
      {"0x1p3,.5", {8.0, 0.5}, true, 0},
      {"1e999", {}, false, 1},
      {"1,nan", {1.0}, true, 1},
      {"inf", {}, false, 1},
      {"-infinity,1", {}, false, 1},
      {"--1", {}, false, 0},
      {",", {}, false, 0},
      {"1,,2", {1.0}, true, 0},
      {"1.5e", {1.5}, true, 1},  // "e" without digits is not part of the number
  };
  for (const NumberListDoubleCase& c : cases) {
    KorAssertionRecorder recorder;
    // Filled beforehand for the same reason as the integers: a row with no values expects the
    // array to be empty.
    KorArray<double> values{42.0};
    EXPECT_EQ(KorUtl_convert_array(c.text, values), c.result) << c.text;
    EXPECT_EQ(std::vector<double>(values.begin(), values.end()), c.values) << c.text;
    EXPECT_EQ(recorder.count(), c.n_reports) << c.text;
  }
  KorArray<double> values{1.0};
  EXPECT_FALSE(KorUtl_convert_array(nullptr, values));
  EXPECT_TRUE(values.empty());
}

TEST(KorUtlNumberLists, WrittenFormAndExactReadBack) {
  KorString text("old");
  KorUtl_convert_array(KorArray<int>{}, text);
  // An empty list is written as one blank, not as an empty text. The old contents "old" must be
  // gone.
  EXPECT_EQ(text, " ");
  KorUtl_convert_array(KorArray<int>{1, 2, 3}, text);
  EXPECT_EQ(text, " 1, 2, 3 ");
  KorUtl_convert_array(KorArray<int>{-7}, text);
  EXPECT_EQ(text, " -7 ");
  KorUtl_convert_array(KorArray<double>{}, text);
  EXPECT_EQ(text, " ");

  const KorArray<double> values{1.5, 1e-7, 0.004363323129985824, -1.0 / 3.0, 1e300, 0.0};
  KorUtl_convert_array(values, text);
  // Each number takes the digits it needs to be read back as the same double: 1e-7 and 1e300 stay
  // short, while -1/3 needs sixteen.
  EXPECT_EQ(text, " 1.5, 1e-07, 0.004363323129985824, -0.3333333333333333, 1e+300, 0 ");
  // Read with the C library (the "C" locale is in force in the test process).
  const char* p = text.c_str();
  for (double v : values) {
    char* end = nullptr;
    // strtod skips the blanks before a number and leaves end at the character behind it. The
    // comparison is exact on purpose, since a rounded value would mean too few digits were
    // written.
    EXPECT_EQ(std::strtod(p, &end), v);
    // Steps over the comma. After the last number it steps over the closing blank and lands on the
    // terminating zero, which is still inside the text.
    p = end + 1;
  }
}

TEST(KorUtlParameterFactory, NullTextLeavesEveryKindAsItWas) {
  // Every kind of the registry, asked to read a null text: only a model
  // reference accepts it (as the empty reference); the others answer false
  // and keep their default value.
  const char* const types[] = {"Point",
                               "Vector",
                               "Direction",
                               "Line",
                               "bool",
                               "int",
                               "double",
                               "int[]",
                               "RemoveSegmentStrategy",
                               "CellFusionType",
                               "TransitionQualityDevType",
                               "ApTransitionQuality",
                               "RefineStrategy",
                               "TransitionQuality",
                               "SideIndicator",
                               "OperatorMode",
                               "BetteringStrategy",
                               "WireExtendType",
                               "WireContinuationType",
                               "KorBrShell",
                               "KorBrVertex[]"};
  // Keeps the reports raised during the loop, for instance by the line kind, which has no text.
  // Their number is not checked.
  KorAssertionRecorder recorder;
  for (const char* type : types) {
    std::unique_ptr<KorUtlParameter> p(KorUtlParameterFactory::create_parameter(type));
    ASSERT_NE(p, nullptr) << type;
    // The text before and after is compared instead of a fixed default, so the list needs no
    // expected values and a new kind is added by its type name alone.
    const std::string before = korutl_value_text(*p);
    const bool model = p->category() == KorUtlParameter::model_reference;
    EXPECT_EQ(p->set_value(nullptr), model) << type;
    // This holds for the model references as well: they accept the null as an empty reference, and
    // a new one is empty already.
    EXPECT_EQ(korutl_value_text(*p), before) << type;
  }
}
