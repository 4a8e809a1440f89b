// The record frame, the line, plane and ellipse records and text blocks:
// golden texts, names in opening tokens, skipping, the number text against
// the C library's, and text-block lines.
#include <cmath>
#include <cstring>
#include <random>

#include "BLIXutlTestSupport.h"
#include "Kor3dVector.h"

using namespace xtest;

namespace {

// Checks that line, plane and ellipse records and text blocks keep their exact text form and
// survive a round trip. Writers fill a temporary file whose whole text is compared, and readers
// parse streams built from golden or hand-made text. The constants here are the values behind the
// golden files, so the two have to change together. Records that are read come from the
// CountingMemory passed in and go back to it through Free, which is why tests end by expecting no
// live blocks. Text blocks use string arrays instead and need no such release.
const KorXLine kLine = {{1.0, -2.5, 0.1}, {0.0, 3.25, -1e-7}, {0.0, 0.0}, 0};
const KorXPlane kPlane = {{0.5, 1.5, -2.0}, {1.0, 0.0, 0.0}, {0.0, 0.6, 0.8}, {-1.0, 2.0}, {0.0, 0.75}};
const KorXEllipse kEllipse = {{1.0, 2.0, 3.0},         {0.0, 0.0, 1.0}, {2.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 0.5,
                              {0.0, 3.141592653589793}};

// The check is an EXPECT because gtest's ASSERT macros need a function returning void. After a
// failed write the caller therefore still gets whatever text the file holds.
template <class Record>
std::string simple_written(const Record& record, const char* name = nullptr) {
  TempFile f;
  const KorResult r = Access::write(f.get(), &record, name);
  EXPECT_TRUE(r.ok()) << r.message().c_str();
  return f.text();
}

// Compares bits, not values, so 0.0 and -0.0 count as different and a last-digit rounding error
// shows. n counts doubles, not bytes.
bool same_record_values(const double* a, const double* b, int n) {
  return std::memcmp(a, b, sizeof(double) * n) == 0;
}

}  // namespace

TEST(SimpleRecords, WritersMatchTheGoldenTexts) {
  EXPECT_EQ(simple_written(kLine), golden("line.txt"));
  EXPECT_EQ(simple_written(kLine, "x axis\t1"), golden("line_named.txt"));
  EXPECT_EQ(simple_written(kPlane), golden("plane.txt"));
  EXPECT_EQ(simple_written(kEllipse), golden("ellipse.txt"));
}

TEST(SimpleRecords, ReadersGiveTheValuesBack) {
  CountingMemory memory;
  {
    TextStream in(golden("line_named.txt"));
    KorXLine* line = nullptr;
    ASSERT_TRUE(Access::read(in.get(), &memory, &line).ok());
    EXPECT_TRUE(same_record_values(line->start_point, kLine.start_point, 3));
    EXPECT_TRUE(same_record_values(line->vector, kLine.vector, 3));
    memory.Free(line);
  }
  {
    TextStream in(golden("plane.txt"));
    KorXPlane* plane = nullptr;
    ASSERT_TRUE(Access::read(in.get(), &memory, &plane).ok());
    // One comparison covers the whole record: 3 + 3 + 3 coordinates and two ranges of 2 make 13
    // doubles. It relies on the fields lying next to each other in declaration order, so a field
    // added in between would break the count.
    EXPECT_TRUE(same_record_values(&plane->root_point[0], &kPlane.root_point[0], 13));
    memory.Free(plane);
  }
  {
    TextStream in(golden("ellipse.txt"));
    KorXEllipse* e = nullptr;
    ASSERT_TRUE(Access::read(in.get(), &memory, &e).ok());
    // Four triples, the ratio and a range of 2 make 15 doubles in a row.
    EXPECT_TRUE(same_record_values(&e->center[0], &kEllipse.center[0], 15));
    memory.Free(e);
  }
  EXPECT_EQ(memory.live(), 0u);
}

TEST(SimpleRecords, LinesCarryTheirRange) {
  KorXLine bounded = kLine;
  bounded.range[0] = -1.0;
  bounded.range[1] = 2.5;
  bounded.bounded = 1;
  const std::string text = simple_written(bounded);
  // The range line is the last one before the closing line and appears only when bounded is set;
  // kLine has bounded 0, and its golden text has no such line.
  EXPECT_EQ(text, edited(golden("line.txt"), "}line\n", "range " + e17(-1.0) + " " + e17(2.5) + "\n}line\n"));
  CountingMemory memory;
  TextStream in(text);
  KorXLine* back = nullptr;
  ASSERT_TRUE(Access::read(in.get(), &memory, &back).ok());
  EXPECT_EQ(back->bounded, 1);
  EXPECT_TRUE(same_record_values(back->range, bounded.range, 2));
  memory.Free(back);
  // A record without a range (as files written before ranges were) reads as
  // one without: the mapping gives the line over [0, 1].
  TextStream old(golden("line.txt"));
  ASSERT_TRUE(Access::read(old.get(), &memory, &back).ok());
  EXPECT_EQ(back->bounded, 0);
  memory.Free(back);
  EXPECT_EQ(memory.live(), 0u);
}

TEST(SimpleRecords, NumbersAreTheCLibraryText) {
  // Random bit patterns cover subnormals, huge and tiny exponents.
  std::mt19937_64 gen(20240611);
  for (int i = 0; i < 3000; ++i) {
    double v[6];
    for (double& x : v) {
      // An exponent field of all ones encodes infinity or NaN, which the writers refuse, so such
      // patterns are drawn again.
      do {
        const std::uint64_t bits = gen();
        std::memcpy(&x, &bits, sizeof x);
      } while (!std::isfinite(x));
    }
    // The first round pins values that random bits would hardly hit: both zeros, the smallest
    // subnormal, the largest finite double, and decimals that are awkward to round.
    if (i == 0) {
      v[0] = 0.0;
      v[1] = -0.0;
      v[2] = 4.9406564584124654e-324;
      v[3] = 1.7976931348623157e308;
      v[4] = 9.999999999999999e22;
      v[5] = 0.1;
    }
    const KorXLine line = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {0.0, 0.0}, 0};
    // The expected text is put together here without the writer, so a change to the frame, the
    // field order or the number format shows up.
    const std::string expected = "line{\nversion 0\nattrib 0\nstart_point " + e17(v[0]) + " " + e17(v[1]) + " " +
                                 e17(v[2]) + "\nvector " + e17(v[3]) + " " + e17(v[4]) + " " + e17(v[5]) + "\n}line\n";
    ASSERT_EQ(simple_written(line), expected) << i;
    // ... and every value reads back exactly; a vector whose length
    // underflows to 0 gives no valid kernel line and is refused.
    CountingMemory memory;
    TextStream in(expected);
    KorXLine* back = nullptr;
    const KorResult r = Access::read(in.get(), &memory, &back);
    // The negated comparison also sends a NaN length to the refusal branch. A length that
    // overflows to infinity is still greater than 0, so that line has to read back.
    if (!(Kor3dVector(v[3], v[4], v[5]).length() > 0.0)) {
      EXPECT_EQ(r.message(), "--e: invalid line: vector\n") << i;
      EXPECT_EQ(back, nullptr) << i;
      continue;
    }
    ASSERT_TRUE(r.ok()) << i << ": " << r.message().c_str();
    ASSERT_TRUE(same_record_values(back->start_point, line.start_point, 3)) << i;
    ASSERT_TRUE(same_record_values(back->vector, line.vector, 3)) << i;
    memory.Free(back);
  }
}

// One white-space character becomes one underscore. An empty name still writes its brackets,
// "line(){", while the null default of simple_written gives plain "line{".
TEST(SimpleRecords, NamesGoIntoTheTokenWithoutWhiteSpaceAndCutToFit) {
  struct Case {
    const char* name;
    const char* token;
  } cases[] = {
      {"plain", "line(plain){"},
      {"with blank", "line(with_blank){"},
      {"tab\tnew\nline\rcr\vvt\fff", "line(tab_new_line_cr_vt_ff){"},
      {"", "line(){"},
      {"a(b)", "line(a(b)){"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(lines_of(simple_written(kLine, k.name))[0], std::string(k.token) + "\n") << k.name;
  // A long name is cut so that the token keeps to 255 characters, and the
  // record still reads.
  const std::string long_name(400, 'n');
  const std::string text = simple_written(kLine, long_name.c_str());
  const std::string first = lines_of(text)[0];
  EXPECT_EQ(first.size(), 256u);  // 255 characters and the line feed
  // "line(" and "){" take 7 of the 255 characters, which leaves 248 for the name.
  EXPECT_EQ(first, "line(" + std::string(255 - 7, 'n') + "){\n");
  // A multi-byte character at the cut is not split.
  std::string utf8(247, 'u');
  utf8 += "\xC3\xA9\xC3\xA9";  // the first two-byte character straddles the limit
  // 247 bytes plus a two-byte character would need 249, one more than the 248 available, so the
  // character is dropped whole and the token ends up at 254 bytes.
  const std::string cut = lines_of(simple_written(kLine, utf8.c_str()))[0];
  EXPECT_EQ(cut, "line(" + std::string(247, 'u') + "){\n");
  CountingMemory memory;
  TextStream in(text);
  KorXLine* line = nullptr;
  EXPECT_TRUE(Access::read(in.get(), &memory, &line).ok());
  memory.Free(line);
}

TEST(SimpleRecords, ReadingSkipsOtherRecords) {
  // A plane first, then the line (tokens before the closing line are refused:
  // see the malformed-input tests).
  std::string text = golden("plane.txt") + golden("line.txt");
  TextStream in(text);
  CountingMemory memory;
  KorXLine* line = nullptr;
  ASSERT_TRUE(Access::read(in.get(), &memory, &line).ok());
  EXPECT_TRUE(same_record_values(line->vector, kLine.vector, 3));
  memory.Free(line);
  // A record written with a name reads like one without: the name is not
  // returned, and two records in a row read one after the other.
  TextStream two(golden("line_named.txt") + golden("line.txt"));
  for (int i = 0; i < 2; ++i) {
    KorXLine* l = nullptr;
    ASSERT_TRUE(Access::read(two.get(), &memory, &l).ok()) << i;
    memory.Free(l);
  }
  // Both records are used up, so a third read finds no opening token. It has to report that and
  // leave nothing allocated.
  KorXLine* none = nullptr;
  const KorResult r = Access::read(two.get(), &memory, &none);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.message(), "--e: did not find: line{\n");
  EXPECT_EQ(memory.live(), 0u);
}

TEST(SimpleRecords, WritersRefuseWhatCannotBeWritten) {
  TempFile f;
  EXPECT_TRUE(Access::write(nullptr, &kLine).failed());
  // The cast tells the call which record type is meant; a bare nullptr carries none.
  EXPECT_TRUE(Access::write(f.get(), static_cast<const KorXLine*>(nullptr)).failed());
  KorXLine bad = kLine;
  bad.vector[1] = std::nan("");
  EXPECT_EQ(Access::write(f.get(), &bad).message(), "--e: not a finite number : line\n");
  KorXEllipse e = kEllipse;
  e.ratio = INFINITY;
  EXPECT_TRUE(Access::write(f.get(), &e).failed());
  KorXPlane p = kPlane;
  p.v_range[1] = -INFINITY;
  EXPECT_TRUE(Access::write(f.get(), &p).failed());
  // The refused records all went to this one file, so its being empty shows that the numbers are
  // checked before the first byte is written.
  EXPECT_EQ(f.text(), "");
  // A stream that cannot be written reports the failure.
  FILE* read_only = fmemopen(const_cast<char*>("fixed"), 5, "r");
  ASSERT_NE(read_only, nullptr);
  EXPECT_TRUE(Access::write(read_only, &kLine).failed());
  std::fclose(read_only);
}

TEST(SimpleRecords, ReadersRefuseNullArguments) {
  CountingMemory memory;
  TextStream in(golden("line.txt"));
  KorXLine* line = nullptr;
  EXPECT_TRUE(Access::read(nullptr, &memory, &line).failed());
  EXPECT_TRUE(Access::read(in.get(), nullptr, &line).failed());
  EXPECT_TRUE(Access::read(in.get(), &memory, static_cast<KorXLine**>(nullptr)).failed());
  // Refusal comes before any allocation, so a caller has nothing to free after these errors.
  EXPECT_EQ(memory.allocations(), 0u);
}

TEST(TextBlocks, WriteAndReadBack) {
  KorArray<KorString> lines{KorString("KorGtShellAlign"), KorString("  indented, with blanks"), KorString("")};
  TempFile f;
  ASSERT_TRUE(KorXUtilities::write_KorText(f.get(), KorString("Operator"), lines).ok());
  EXPECT_EQ(f.text(), golden("text.txt"));
  KorString name;
  KorArray<KorString> back;
  ASSERT_TRUE(KorXUtilities::read_KorText(f.get(), name, back).ok());
  EXPECT_EQ(name, "Operator");
  EXPECT_EQ(back, lines);
}

TEST(TextBlocks, EmptyListAndUnnamedBlock) {
  TempFile f;
  ASSERT_TRUE(KorXUtilities::write_KorText(f.get(), KorString(), KorArray<KorString>()).ok());
  // An empty name leaves out the brackets here, unlike in a line record, where it gives "line(){".
  EXPECT_EQ(f.text(), "text{\n}text\n");
  KorString name("old");
  KorArray<KorString> lines;
  ASSERT_TRUE(KorXUtilities::read_KorText(f.get(), name, lines).ok());
  EXPECT_TRUE(name.is_empty());
  EXPECT_TRUE(lines.is_empty());
}

TEST(TextBlocks, LongLinesComeBackWhole) {
  const std::string long_line(300, 'h');
  // 65536 characters is the longest line allowed; with 65537 both the reader and the writer fail,
  // as the tests below show. The 300-character line exceeds the 255 that limit a token, a limit
  // that does not apply to text lines.
  const std::string longest(65536, 'L');
  KorArray<KorString> lines{KorString(long_line), KorString(longest)};
  TempFile f;
  ASSERT_TRUE(KorXUtilities::write_KorText(f.get(), KorString("Header"), lines).ok());
  // The stream stands at the end of the output, and C requires a flush or a repositioning before
  // switching from writing to reading.
  f.rewind();
  KorString name;
  KorArray<KorString> back;
  ASSERT_TRUE(KorXUtilities::read_KorText(f.get(), name, back).ok());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].str(), long_line);
  EXPECT_EQ(back[1].str(), longest);
}

// A line ends at its first carriage return, so "mid\rcut" gives "mid" and the rest is lost. A
// closing token after other characters still closes: "x}text" ends the block, and neither "x" nor
// the later "b" is returned. Blanks may precede an opening token, and the rest of its line is
// ignored.
TEST(TextBlocks, ReadingRules) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
    const char* name;
  } cases[] = {
      {"line ends cut", "text(k){\r\nwindows\r\nunix\nmid\rcut\n}text\r\n", {"windows", "unix", "mid"}, "k"},
      {"closing line inside", "text{\na\nx}text\nb\n}text\n", {"a"}, ""},
      {"only the first token of a line opens", "noise text{ more\n text(n){ rest of line\nv\n}text\n", {"v"}, "n"},
      {"closing without line feed", "text{\nlast\n}text", {"last"}, ""},
      {"skips other records", golden("line.txt") + "text(t){\n1\n}text\n", {"1"}, "t"},
  };
  for (const Case& k : cases) {
    TextStream in(k.text);
    KorString name;
    KorArray<KorString> lines;
    const KorResult r = KorXUtilities::read_KorText(in.get(), name, lines);
    ASSERT_TRUE(r.ok()) << k.what << ": " << r.message().c_str();
    EXPECT_EQ(name, k.name) << k.what;
    std::vector<std::string> got;
    for (const KorString& l : lines) got.push_back(l.str());
    EXPECT_EQ(got, k.lines) << k.what;
  }
}

TEST(TextBlocks, Failures) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
    std::size_t lines;
  } cases[] = {
      {"no block", "line{\n}line\n", "--e: did not find: text{\n", 0},
      {"empty", "", "--e: did not find: text{\n", 0},
      {"no closing line", "text(a){\none\ntwo\n", "--e: did not find: }text\n", 2},
      {"line too long", "text{\n" + std::string(65537, 'x') + "\n}text\n", "--e: line too long\n", 0},
  };
  for (const Case& k : cases) {
    TextStream in(k.text);
    KorString name;
    KorArray<KorString> lines;
    const KorResult r = KorXUtilities::read_KorText(in.get(), name, lines);
    EXPECT_TRUE(r.failed()) << k.what;
    EXPECT_EQ(r.message(), k.message) << k.what;
    // Lines read before the end of the stream stay in the array when the closing line is missing,
    // so a non-empty array does not mean success; the result has to be checked.
    EXPECT_EQ(lines.size(), k.lines) << k.what;
  }
  KorString name;
  KorArray<KorString> lines;
  EXPECT_TRUE(KorXUtilities::read_KorText(nullptr, name, lines).failed());
}

TEST(TextBlocks, LinesThatWouldNotReadBackAreRefused) {
  const std::vector<std::string> bad = {"two\nlines", "carriage\rreturn", "}text", "ends the block }text",
                                        std::string(65537, 'x')};
  for (const std::string& line : bad) {
    TempFile f;
    // The bad line comes second, so the empty file shows that the lines are all checked before the
    // opening token goes out.
    KorArray<KorString> lines{KorString("fine"), KorString(line)};
    EXPECT_TRUE(KorXUtilities::write_KorText(f.get(), KorString("k"), lines).failed()) << line.substr(0, 20);
    EXPECT_EQ(f.text(), "") << line.substr(0, 20);
  }
  EXPECT_TRUE(KorXUtilities::write_KorText(nullptr, KorString("k"), KorArray<KorString>()).failed());
  // "}text" inside a longer word that does not follow the first "}" is fine.
  TempFile f;
  // Only the text after the first "}" counts: "texts" and "b}text" both differ from "text", so
  // neither line closes the block.
  KorArray<KorString> ok{KorString("}texts"), KorString("a}b}text")};
  EXPECT_TRUE(KorXUtilities::write_KorText(f.get(), KorString("name with blanks"), ok).ok());
  f.rewind();
  KorString name;
  KorArray<KorString> back;
  ASSERT_TRUE(KorXUtilities::read_KorText(f.get(), name, back).ok());
  // White space in a block name becomes underscores as well, so the name comes back changed while
  // the lines come back exactly.
  EXPECT_EQ(name, "name_with_blanks");
  EXPECT_EQ(back, ok);
}
