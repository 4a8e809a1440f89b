// Message and resource catalogues: lookup, malformed files, parameters and the
// fallbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "DRXEnvironment.h"
#include "DRXMsgCatalog.h"

namespace {

// Writes small catalogue files into two resource folders and reads them back through
// DRXMsgCatalog, DRXRscCatalog and the BuildMessage functions. DRX_RESOURCE_PATH names first_
// before second_, so the folder a test writes to decides which file a load finds. A load keeps the
// valid lines and counts the malformed ones; lookups and message building then use what was kept,
// or fall back to a default or empty text. Unusable names, folders and oversized files fail the
// load as a whole.
class HostCatalogue : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per process: tests run in parallel.
    const std::string base = testing::TempDir() + "/host-cat-" + std::to_string(::getpid());
    std::filesystem::remove_all(base);
    first_ = base + "/a";
    second_ = base + "/b";
    std::filesystem::create_directories(first_ + "/msg");
    std::filesystem::create_directories(second_ + "/msg");
    DRXPutEnv(("DRX_RESOURCE_PATH=" + first_ + ":" + second_).c_str());
  }
  void TearDown() override {
    DRXPutEnv("DRX_RESOURCE_PATH=");
    std::filesystem::remove_all(testing::TempDir() + "/host-cat-" + std::to_string(::getpid()));
  }

  void Write(const std::string& dir, const std::string& file, const std::string& content) {
    // Binary mode passes carriage returns and NUL bytes through as given, and the temporary stream
    // closes the file before the caller loads it.
    std::ofstream(dir + "/msg/" + file, std::ios::binary) << content;
  }

  std::string first_, second_;
};

TEST_F(HostCatalogue, ReadsEntriesAndRejectsMalformedLines) {
  // Valid entries stand before and after the malformed ones, so a bad line must not end the
  // reading. The explicit std::string values make + join texts; between two plain literals it
  // would not compile.
  const std::string content =
      "// comment\n"
      "# another comment\n"
      "\n"
      "Title = \"Surface offset\";\n"
      "  Help.Line=\"Tab\\there \\\"quoted\\\" \\\\ end\\nnext\"   // trailing comment\n"
      "NoSemicolon = \"fine\"\n"
      "Crlf = \"windows\";\r\n"
      "Unicode = \"Fl\xC3\xA4"
      "che \xFF\";\n"
      "Title = \"second definition\";\n"                             // rejected: duplicate
      "Unclosed = \"no end;\n"                                       // rejected
      "Bad Key = \"x\";\n"                                           // rejected
      "NoQuotes = text;\n"                                           // rejected
      "Escape = \"\\q\";\n"                                          // rejected: unknown escape
      "Trailing = \"x\"; junk\n"                                     // rejected
      "= \"no key\";\n"                                              // rejected
      + std::string("Long") + std::string(300, 'k') + " = \"x\";\n"  // rejected: key too long
      + "Huge = \"" + std::string(70000, 'h') + "\";\n"              // rejected: text too long
      + "Nul = \"a" + std::string(1, '\0') + "b\";\n"                // rejected
      + "Last = \"still read\"";                                     // no final newline
  Write(first_, "HostCatTest.nls", content);
  DRXMsgCatalog catalogue;
  ASSERT_EQ(catalogue.LoadMsgCatalog("HostCatTest"), S_OK);
  // The first definition of a key wins, and the later one counts as a rejected line.
  EXPECT_EQ(catalogue.GetCatalogMsg("Title"), "Surface offset");
  EXPECT_EQ(catalogue.GetCatalogMsg("Help.Line"), "Tab\there \"quoted\" \\ end\nnext");
  EXPECT_EQ(catalogue.GetCatalogMsg("NoSemicolon"), "fine");
  EXPECT_EQ(catalogue.GetCatalogMsg("Crlf"), "windows");
  // The literal is split after \xA4 because the following c is a hex digit and would become part
  // of the escape. The lone byte FF is not valid UTF-8 and comes back as EF BF BD, the encoding of
  // the replacement character U+FFFD.
  EXPECT_EQ(catalogue.GetCatalogMsg("Unicode"),
            "Fl\xC3\xA4"
            "che \xEF\xBF\xBD");
  EXPECT_EQ(catalogue.GetCatalogMsg("Last"), "still read");
  // Blank lines and comments are not counted, only the ten lines marked as rejected above.
  EXPECT_EQ(catalogue.GetRejectedLineCount(), 10);
  EXPECT_FALSE(catalogue.HasKey("Unclosed"));
  EXPECT_EQ(catalogue.GetCatalogMsg("Missing"), "") << "a missing key gives an empty text";
  EXPECT_EQ(catalogue.UnloadMsgCatalog(), S_OK);
  EXPECT_EQ(catalogue.GetCatalogMsg("Title"), "");
}

TEST_F(HostCatalogue, SearchOrderAndMissingFiles) {
  Write(second_, "HostCatOrder.nls", "Key = \"from second\";\n");
  DRXMsgCatalog catalogue;
  ASSERT_EQ(catalogue.LoadMsgCatalog("HostCatOrder"), S_OK);
  EXPECT_EQ(catalogue.GetCatalogMsg("Key"), "from second");
  Write(first_, "HostCatOrder.nls", "Key = \"from first\";\n");
  // Loading again with the same object repeats the search from the first folder and replaces the
  // earlier entries.
  ASSERT_EQ(catalogue.LoadMsgCatalog("HostCatOrder"), S_OK);
  EXPECT_EQ(catalogue.GetCatalogMsg("Key"), "from first");

  for (const char* bad : {"NoSuchCatalogue", "", "../b/msg/HostCatOrder", "a/b", "a b"}) {
    // A new object for each name ensures that the empty lookup does not depend on an earlier load.
    DRXMsgCatalog c;
    EXPECT_EQ(c.LoadMsgCatalog(bad), E_FAIL) << bad;
    EXPECT_FALSE(c.IsLoaded());
    EXPECT_EQ(c.GetCatalogMsg("Key"), "");
  }
  DRXMsgCatalog nullName;
  EXPECT_EQ(nullName.LoadMsgCatalog(nullptr), E_FAIL);
  // The folder carries the exact name a catalogue file would have, so the path exists and only its
  // kind can make the load fail.
  std::filesystem::create_directories(first_ + "/msg/Folder.nls");
  DRXMsgCatalog folder;
  EXPECT_EQ(folder.LoadMsgCatalog("Folder"), E_FAIL) << "a folder is no catalogue";
}

TEST_F(HostCatalogue, BuildMessageWithParametersAndDefaults) {
  Write(first_, "HostCatMsg.nls",
        "Deviation = \"Deviation /P1 above /P2 (/P7)\";\n"
        "Nested = \"/P1\";\n");
  // The second parameter itself contains /P2, which would be replaced if the finished text were
  // scanned again. /P7 has no parameter and stays as written.
  const DRXUnicodeString params[] = {"0.5 mm", "/P2 0.1 mm"};
  EXPECT_EQ(DRXMsgCatalog::BuildMessage("HostCatMsg", "Deviation", params, 2, "unused"),
            "Deviation 0.5 mm above /P2 0.1 mm (/P7)")
      << "a parameter's own text is not substituted again";
  // The default text goes through the same substitution as a catalogue text, so /P1 becomes "0.5
  // mm".
  EXPECT_EQ(DRXMsgCatalog::BuildMessage("HostCatMsg", "Missing", params, 2, "Default /P1"), "Default 0.5 mm");
  EXPECT_EQ(DRXMsgCatalog::BuildMessage("NoSuchCatalogue", "Deviation", nullptr, 0, "fallback"), "fallback");
  EXPECT_EQ(DRXMsgCatalog::BuildMessage("HostCatMsg", "Missing", nullptr, 0, nullptr), "");
  // A count of 3 with a null array is treated as no parameters, so the placeholder stays.
  EXPECT_EQ(DRXMsgCatalog::BuildMessage("HostCatMsg", "Nested", nullptr, 3, ""), "/P1") << "null parameters";
  // Only /P with the number of a supplied parameter is replaced. Numbers start at 1, so /P0 stays,
  // as do /P without a digit and /Px.
  EXPECT_EQ(DRXMsg::BuildMessage("a /P1 b /P /Px /P0", params, 1), "a 0.5 mm b /P /Px /P0");
  // A negative count acts as 0.
  EXPECT_EQ(DRXMsg::BuildMessage("end /P1", params, -3), "end /P1");
}

TEST_F(HostCatalogue, ResourceCatalogues) {
  Write(first_, "HostCatRsc.rsc", "Cmd.Icon = \"I_Offset\";\nCmd.Accelerator = \"Ctrl+/P1\";\n");
  DRXRscCatalog rsc;
  ASSERT_EQ(rsc.LoadRscCatalog("HostCatRsc"), S_OK);
  DRXString result;
  EXPECT_EQ(rsc.GetCatalogRsc("Cmd.Icon", result), 1);
  EXPECT_EQ(result, "I_Offset");
  const DRXString key("O");
  EXPECT_EQ(rsc.GetCatalogRsc("Cmd.Accelerator", result, &key, 1), 1);
  EXPECT_EQ(result, "Ctrl+O");
  // The text set here shows that a failed lookup leaves the output alone.
  result = "kept";
  EXPECT_EQ(rsc.GetCatalogRsc("Cmd.Missing", result), 0);
  EXPECT_EQ(result, "kept");
  DRXMsgCatalog messages;
  // The file exists only with the ending .rsc, while message catalogues are looked up as .nls.
  EXPECT_EQ(messages.LoadMsgCatalog("HostCatRsc"), E_FAIL) << "resources are no messages";
}

TEST_F(HostCatalogue, OversizedFileIsNotRead) {
  {
    // Seeking past the end gives a file of 17 MiB and one byte without writing the gap. Its first
    // line is a valid entry, so E_FAIL refuses the whole file, not a line. The block closes the
    // stream before the load.
    std::ofstream out(first_ + "/msg/HostCatHuge.nls", std::ios::binary);
    out << "Key = \"x\";\n";
    out.seekp(17 * 1024 * 1024);
    out << '\n';
  }
  DRXMsgCatalog catalogue;
  EXPECT_EQ(catalogue.LoadMsgCatalog("HostCatHuge"), E_FAIL);
}

}  // namespace
