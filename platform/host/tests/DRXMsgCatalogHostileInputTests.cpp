// Catalogue lines with long comments: the length limit holds for the entry, so
// a valid entry is kept whatever the length of the comment after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "DRXEnvironment.h"
#include "DRXMsgCatalog.h"

namespace {

// Writes catalogues with lines far longer than an entry may be and checks which part of a line the
// limit applies to. The fixture points DRX_RESOURCE_PATH to its own folder, Write puts a file in
// the msg folder below it, and each test loads that file into a new catalogue. Long comments must
// leave the entries intact, while overlong or malformed entries are rejected one by one and
// reading goes on.
class HostileCatalogue : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per process: tests run in parallel.
    base_ = testing::TempDir() + "/host-hostile-cat-" + std::to_string(::getpid());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ + "/msg");
    DRXPutEnv(("DRX_RESOURCE_PATH=" + base_).c_str());
  }
  void TearDown() override {
    // The empty value removes the variable, so later tests in this process do not search the
    // deleted folder.
    DRXPutEnv("DRX_RESOURCE_PATH=");
    std::filesystem::remove_all(base_);
  }
  void Write(const std::string& file, const std::string& content) {
    std::ofstream(base_ + "/msg/" + file, std::ios::binary) << content;
  }
  std::string base_;
};

TEST_F(HostileCatalogue, LongCommentsDoNotCostTheEntry) {
  const std::string longComment(300000, 'c');  // far beyond the longest entry
  // In the Slashes entry both // pairs before the closing quote are text, and the escaped quote
  // between them does not end it. The comment starts only at the // after the semicolon.
  const std::string content = "Kept = \"value\"; // " + longComment + "\n" + "NoSemicolon = \"second\" //" +
                              longComment + "\r\n" + "  # " + longComment +
                              "\n" +  // comment lines are no entries either
                              "// " + longComment + "\n" + "Slashes = \"a//b \\\" // c\"; // " + longComment + "\n" +
                              "Last = \"after\"; //" + longComment;  // no final newline
  Write("HostileCat.nls", content);
  DRXMsgCatalog catalogue;
  ASSERT_EQ(catalogue.LoadMsgCatalog("HostileCat"), S_OK);
  EXPECT_EQ(catalogue.GetCatalogMsg("Kept"), "value");
  EXPECT_EQ(catalogue.GetCatalogMsg("NoSemicolon"), "second");
  EXPECT_EQ(catalogue.GetCatalogMsg("Slashes"), "a//b \" // c") << "a // inside the text is text";
  EXPECT_EQ(catalogue.GetCatalogMsg("Last"), "after");
  EXPECT_EQ(catalogue.GetRejectedLineCount(), 0);
}

TEST_F(HostileCatalogue, TheEntryItselfStaysLimited) {
  // Each of the first four lines fails for its own reason: a text of 70000 characters, a // inside
  // a quote that never closes, a stray word before the comment, and a NUL byte, which costs the
  // line its entry even though it stands in the comment.
  const std::string content = "Huge = \"" + std::string(70000, 'h') + "\"; // short\n" + "Unclosed = \"// " +
                              std::string(300000, 'u') + "\n" + "Junk = \"x\" junk // " + std::string(300000, 'j') +
                              "\n" + "Nul = \"x\"; // a" + std::string(1, '\0') + "b\n" + "Good = \"kept\";\n";
  Write("HostileCatLimits.nls", content);
  DRXMsgCatalog catalogue;
  ASSERT_EQ(catalogue.LoadMsgCatalog("HostileCatLimits"), S_OK);
  EXPECT_FALSE(catalogue.HasKey("Huge"));
  EXPECT_FALSE(catalogue.HasKey("Unclosed"));
  EXPECT_FALSE(catalogue.HasKey("Junk"));
  EXPECT_FALSE(catalogue.HasKey("Nul"));
  EXPECT_EQ(catalogue.GetCatalogMsg("Good"), "kept");
  EXPECT_EQ(catalogue.GetRejectedLineCount(), 4);
}

}  // namespace
