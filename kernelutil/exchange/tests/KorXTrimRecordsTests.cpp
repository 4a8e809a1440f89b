// Trimmed-face records as text: the blocks and keyed lines written, the
// records read back, and the readers' checks (digitised level 3, dig_tol 0,
// edge number 4 in third place, an unknown surface type, counts beyond the
// limit, every cut of the text), each failing with its message and giving
// back all it took from the pool.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "BLIXutlTestSupport.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorIgrMap.h"

using namespace xtest;

// Passes the three calls on unchanged. read takes the memory of the new record from the given pool
// and hands the record over through s; free must get that same pool.
struct KorXTrimAccessTest {
  static KorResult write(FILE* f, const KorXTrimSurface* s) { return KorXUtilities::write_KorXTrimSurface(f, s); }
  static KorResult read(FILE* f, KorMemory* m, KorXTrimSurface** s) {
    return KorXUtilities::read_KorXTrimSurface(f, m, s);
  }
  static void free(KorMemory* m, KorXTrimSurface* s) { KorXUtilities::free_KorXTrimSurface(m, s); }
};

namespace {

// Maps a face with a hole to a trimmed-face record at the given digitising level and returns its
// text. The record is already given back on return. Uses EXPECT throughout, because gtest's ASSERT
// macros need a function returning void.
std::string trimmed_text(int level) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(0.25, true));
  CountingMemory memory;
  KorXTrimSurface* rec = nullptr;
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, face.get(), &rec, level).ok());
  TempFile file;
  EXPECT_TRUE(KorXTrimAccessTest::write(file.get(), rec).ok());
  KorXTrimAccessTest::free(&memory, rec);
  // Checks mapping and freeing as a pair: whatever map_entity took must be returned by the one
  // free call.
  EXPECT_EQ(memory.live(), 0u);
  return file.text();
}

// The stream ends with this call, but the record lives on in the pool and the caller must free it
// with the same pool.
KorResult read_trim_text(const std::string& text, CountingMemory& memory, KorXTrimSurface** rec) {
  TextStream in(text);
  return KorXTrimAccessTest::read(in.get(), &memory, rec);
}

}  // namespace

TEST(KorXTrimRecords, WrittenBlocksReadBack) {
  const std::string text = trimmed_text(1);
  // Looks for each block anywhere in the text, without checking their order; comparing the
  // rewritten text below covers that.
  for (const char* line :
       {"trimsurf{\nversion 0\nattrib 0\nsurface_type bspsurf\nbspsurf{\n", "reverse 0\n", "n_boundaries 2\n",
        "boundary 1\ntrimboundary{\nversion 0\nattrib 0\n", "trimloop{\nversion 0\nattrib 0\nn_diredges 4\n",
        "boundary_loop_diredge 1 1 3\n", "trimloop{\nversion 0\nattrib 0\nn_diredges 0\n}trimloop\n",
        "curve_2d_digitized 1\n", "curve_3d 1\n", "curve_3d_type bspcurv\n", "n_nonboundary_diredges 0\n}trimsurf\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  CountingMemory memory;
  KorXTrimSurface* rec = nullptr;
  const KorResult r = read_trim_text(text, memory, &rec);
  ASSERT_TRUE(r.ok()) << r.message().c_str();
  ASSERT_TRUE(rec);
  // 13 is the type number for "bspsurf"; a plane has 9, as the plane test below shows.
  EXPECT_EQ(rec->surface_type, 13);
  ASSERT_EQ(rec->n_boundaries, 2);
  // The count stays 2 and a null pointer holds the place, so code that walks the boundaries must
  // test each one before using it.
  EXPECT_EQ(rec->boundaries[1], nullptr);  // the empty second loop
  ASSERT_TRUE(rec->boundaries[0]);
  EXPECT_EQ(rec->boundaries[0]->n_diredges, 4);
  EXPECT_TRUE(rec->boundaries[0]->diredges[2]->curve_2d_digitized);
  // Written again, the record gives the same text.
  TempFile again;
  ASSERT_TRUE(KorXTrimAccessTest::write(again.get(), rec).ok());
  // Equal texts show that nothing written is lost in reading, and that the null boundary is
  // written as an empty loop again.
  EXPECT_EQ(again.text(), text);
  KorXTrimAccessTest::free(&memory, rec);
  EXPECT_EQ(memory.live(), 0u);
}

TEST(KorXTrimRecords, ChecksOfTheReaders) {
  const std::string text = trimmed_text(1);
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* message;
  };
  // Each row needs a line that the level 1 text contains. The dig_tol row also raises the level to
  // 2 and inserts a tolerance line; its 0 appears as 0.000000 in the message.
  const Case cases[] = {
      {"digitised level 3", "curve_2d_digitized 1\n", "curve_2d_digitized 3\n",
       "--e: invalid : curve_2d_digitized 3\n"},
      {"dig_tol 0", "curve_2d_digitized 1\n", "curve_2d_digitized 2\ndig_tol 0\n", "--e: invalid : dig_tol 0.000000\n"},
      {"edge number 4 in third place", "boundary_loop_diredge 1 1 3\n", "boundary_loop_diredge 1 1 4\n",
       "--e: invalid : boundary_loop_diredge 1 1 4\n"},
      {"unknown surface type", "surface_type bspsurf\n", "surface_type cone\n", "--e: unknown type: cone\n"},
      {"absurd loop count", "n_diredges 4\n", "n_diredges 2000000\n", "--e: invalid : n_diredges 2000000\n"},
      {"negative boundary count", "n_boundaries 2\n", "n_boundaries -1\n", "--e: invalid : n_boundaries -1\n"},
      {"edge-data flag 2", "curve_3d 1\n", "curve_3d 2\n", "--e: invalid : curve_3d 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = text;
    const std::size_t at = bad.find(c.from);
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, std::strlen(c.from), c.to);
    // A fresh pool for each case, so that the live count below belongs to this case alone.
    CountingMemory memory;
    KorXTrimSurface* rec = nullptr;
    const KorResult r = read_trim_text(bad, memory, &rec);
    EXPECT_FALSE(r.ok());
    EXPECT_STREQ(r.message().c_str(), c.message);
    // On failure the reader itself frees what it had built and leaves the pointer null, so the
    // caller has nothing to release.
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(memory.live(), 0u);
  }
}

TEST(KorXTrimRecords, EveryCutOfTheTextFails) {
  const std::string text = trimmed_text(0);
  const std::vector<std::string> lines = lines_of(text);
  std::string cut;
  // Leaves out the last line, which closes the record. Even the shortest cut holds the opening
  // "trimsurf{", so unlike an empty text no cut may succeed.
  for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
    cut += lines[n];
    CountingMemory memory;
    KorXTrimSurface* rec = nullptr;
    EXPECT_FALSE(read_trim_text(cut, memory, &rec).ok()) << n;
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(memory.live(), 0u);
  }
}

TEST(KorXTrimRecords, PlaneReadsBackAndNullRecordsWriteNothingUseful) {
  // With false as the last argument the face lies on a plane; the tests that pass true get a
  // spline surface.
  std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(0.25, false));
  CountingMemory memory;
  KorXTrimSurface* rec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, face.get(), &rec, 0).ok());
  EXPECT_EQ(rec->surface_type, 9);
  TempFile file;
  ASSERT_TRUE(KorXTrimAccessTest::write(file.get(), rec).ok());
  // The first record is freed before the text is read, so the second one is built from the text
  // alone.
  KorXTrimAccessTest::free(&memory, rec);
  const std::string text = file.text();
  EXPECT_NE(text.find("surface_type plane\nplane{"), std::string::npos);
  KorXTrimSurface* back = nullptr;
  ASSERT_TRUE(read_trim_text(text, memory, &back).ok());
  EXPECT_EQ(back->surface_type, 9);
  KorXTrimAccessTest::free(&memory, back);
  // A record without surface: frame only, and failure.
  KorXTrimSurface empty{};
  TempFile bare;
  // The call reports failure but still closes the block: version and attrib are written with their
  // zero values, and nothing about surface or boundaries follows.
  EXPECT_FALSE(KorXTrimAccessTest::write(bare.get(), &empty).ok());
  EXPECT_EQ(bare.text(), "trimsurf{\nversion 0\nattrib 0\n}trimsurf\n");
  EXPECT_EQ(memory.live(), 0u);
}

TEST(KorXTrimRecords, AFailingDirectedEdgeClosesTheOpenBlocks) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(0.25, true));
  CountingMemory memory;
  KorXTrimSurface* rec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, face.get(), &rec, 0).ok());
  // Damages the second directed edge of the outer loop, so the first one is still written in full
  // before the failure.
  rec->boundaries[0]->diredges[1]->curve_2d_type = 0;  // no parameter curve to write
  TempFile file;
  EXPECT_FALSE(KorXTrimAccessTest::write(file.get(), rec).ok());
  KorXTrimAccessTest::free(&memory, rec);
  const std::string text = file.text();
  // Writing stops at the failing edge, so the last "trimdedge{" in the text is the one that
  // failed.
  const std::size_t at = text.rfind("trimdedge{");
  ASSERT_NE(at, std::string::npos);
  // The open blocks are closed from the inside out, one token directly after the other, which
  // keeps the nesting of the text balanced.
  EXPECT_NE(text.find("\n}trimdedge\n}trimloop\n}trimboundary\n}trimsurf\n", at), std::string::npos);
  // The type is checked before its key is written, so the failed edge leaves no curve_2d_type
  // line.
  EXPECT_EQ(text.find("curve_2d_type", at), std::string::npos);
  // Freeing must also return the parameter curve of the edge whose type was set to 0; otherwise
  // blocks would still be live here.
  EXPECT_EQ(memory.live(), 0u);
}
