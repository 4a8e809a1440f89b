// Error objects: parameters, messages from catalogues and their fallbacks, and
// the fatal error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "DRXEnvironment.h"
#include "DRXError.h"

namespace {

// Builds error messages from a key, a catalogue name and parameters, using a resource folder that
// the fixture creates and names in DRX_RESOURCE_PATH. GetNLSMessage looks up the text and fills
// its placeholders; without a text it joins catalogue, key and parameters instead. The fatal error
// tests need no folder and run as death tests, because DRXFatalError ends the process.
class HostError : public testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = testing::TempDir() + "/host-error-res-" + std::to_string(::getpid());
    dir_ = dir;
    std::filesystem::create_directories(dir + "/msg");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // a test reads it.
    std::ofstream(dir + "/msg/HostErrorTest.nls") << "Broken = \"Face /P1 of /P2 is broken (/P3)\";\n";
    DRXPutEnv(("DRX_RESOURCE_PATH=" + dir).c_str());
  }
  void TearDown() override {
    DRXPutEnv("DRX_RESOURCE_PATH=");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(HostError, MessageFromTheCatalogueWithParameters) {
  DRXError* error = new DRXError("Broken", "HostErrorTest");
  const DRXUnicodeString face("3"), shell("Shell.1");
  error->SetNLSParameters(2, &face, &shell);
  EXPECT_EQ(error->GetNLSParameterCount(), 2);
  EXPECT_EQ(error->GetNLSParameter(2), "Shell.1");
  // Parameter numbers start at 1. A number past the count reads as empty here, yet in the message
  // its placeholder /P3 stays as written.
  EXPECT_EQ(error->GetNLSParameter(3), "");
  EXPECT_EQ(error->GetNLSMessage(), "Face 3 of Shell.1 is broken (/P3)");
  EXPECT_TRUE(error->IsAKindOf(DRXError::ClassName()));
  EXPECT_EQ(error->Release(), 0u);
}

TEST_F(HostError, ParameterCountsAreBounded) {
  DRXError error("Broken", "HostErrorTest");
  const DRXUnicodeString a("a");
  error.SetNLSParameters(3, &a, nullptr, &a);  // a null parameter counts as empty
  EXPECT_EQ(error.GetNLSMessage(), "Face a of  is broken (a)");
  // Only five pointers follow the count of 9, so the count must be cut to the maximum before the
  // arguments are read. A negative count acts as 0, and a list of seven keeps its first five.
  error.SetNLSParameters(9, &a, &a, &a, &a, &a);
  EXPECT_EQ(error.GetNLSParameterCount(), DRXError::MaxNLSParameters);
  error.SetNLSParameters(-4);
  EXPECT_EQ(error.GetNLSParameterCount(), 0);
  DRXListValDRXUnicodeString seven;
  for (const char* t : {"1", "2", "3", "4", "5", "6", "7"}) seven.Append(t);
  error.SetNLSParameters(seven);
  EXPECT_EQ(error.GetNLSParameterCount(), 5);
  EXPECT_EQ(error.GetNLSParameter(5), "5");
}

TEST_F(HostError, DefaultMessageWhenTheTextIsMissing) {
  const DRXUnicodeString p("x"), q("y");
  struct Case {
    const char* key;
    const char* catalogue;
    const char* expected;
  } cases[] = {{"Missing", "HostErrorTest", "HostErrorTest.Missing (x, y)"},
               {"Broken", "NoSuchCatalogue", "NoSuchCatalogue.Broken (x, y)"},
               {"Broken", "../HostErrorTest", "../HostErrorTest.Broken (x, y)"}};
  for (const Case& c : cases) {
    DRXError error(c.key, c.catalogue);
    error.SetNLSParameters(2, &p, &q);
    EXPECT_EQ(error.GetNLSMessage(), c.expected);
  }
  DRXError empty;
  // With no key, catalogue or parameters only the separating dot is left, without parentheses.
  EXPECT_EQ(empty.GetNLSMessage(), ".");
}

TEST(HostFatalError, StopsTheProcess) {
  EXPECT_DEATH(DRXFatalError("AssertionFailed:ipCmdDef != NULL"), "AssertionFailed:ipCmdDef != NULL");
}

TEST(HostFatalError, FullFormNamesTheTextsSourceAndLine) {
  // The two null texts leave no trace, so only "second" stands in the brackets. The expected text
  // is a regular expression, which is why brackets and parentheses are escaped.
  EXPECT_DEATH(DRXFatalError("AssertionFailed:x", nullptr, "second", nullptr, "Mod.m/src/File", 122),
               "AssertionFailed:x \\[second\\] \\(Mod.m/src/File, 122\\)");
}

}  // namespace
