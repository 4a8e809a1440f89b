// The batch framework: parameters written and read back, hostile parameter
// files, failure switches, the log and the state publisher.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DRXBatch.h"
#include "DRXEnvironment.h"

namespace {

// A parameters file in a temporary folder, removed at the end.
class BatchTestsFile {
 public:
  // mkdtemp replaces the six X characters in its argument with the name it makes, so the pattern
  // has to be a writable array and not a pointer to a literal.
  BatchTestsFile() {
    char pattern[] = "/tmp/drxbatchXXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  // Removes the folder with everything a test put in it, so parameter files and logs have to be
  // read back while the object is still in scope.
  ~BatchTestsFile() { std::filesystem::remove_all(folder_); }
  std::string Path(const char* name = "job.xml") const { return folder_ + "/" + name; }
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is handed back. Binary mode keeps the bytes exactly as given.
  std::string Write(const std::string& text, const char* name = "job.xml") const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

 private:
  std::string folder_;
};

struct ReadJob {
  HRESULT inputStatus = S_OK, outputStatus = S_OK;
  std::vector<std::string> inputs, folders;
  std::vector<std::string> arguments;  // OutputExtension1 ... as far as they exist
};

// Walks the reading interfaces from the job down to each value and releases every reference it
// gets. An unreadable or missing file is still expected to give a non-null interface: the failure
// shows in the two section statuses, and the lists of an unavailable section stay empty.
ReadJob ReadBack(const std::string& path) {
  ReadJob job;
  DRXIBatchZPK* zpk = DRXOpenBatchParameters(path.c_str());
  EXPECT_NE(zpk, nullptr);
  DRXIBatchSection* section = nullptr;
  job.inputStatus = zpk->GetInputSection(section);
  // Returns nothing because a failed ASSERT leaves the enclosing function with a plain return.
  // Such a failure ends this lambda only, and ReadBack goes on with what was collected so far.
  auto values = [](DRXIBatchSection* s, std::vector<std::string>& out) {
    DRXIBatchElementList* list = nullptr;
    ASSERT_EQ(s->GetElementList(list), S_OK);
    int n = -1;
    ASSERT_EQ(list->GetCount(n), S_OK);
    for (int i = 0; i < n; ++i) {
      DRXIBatchValue* e = nullptr;
      ASSERT_EQ(list->GetElement(i, e), S_OK);
      DRXUnicodeString text;
      e->GetValue(text);
      out.push_back(text.str());
      e->Release();
    }
    // The pointer starts as a non-null dummy so that the check for null proves GetElement stores
    // null itself when it fails. Index n is the first one past the end: with two elements, 0 and 1
    // are valid and 2 has to be refused.
    DRXIBatchValue* e = reinterpret_cast<DRXIBatchValue*>(1);
    EXPECT_NE(list->GetElement(n, e), S_OK);
    EXPECT_EQ(e, nullptr);
    list->Release();
  };
  if (section) {
    values(section, job.inputs);
    section->Release();
  }
  job.outputStatus = zpk->GetOutputSection(section);
  if (section) {
    values(section, job.folders);
    // The arguments have no count, so they are asked for by number from 1 until one is not found.
    // With OutputExtension1 and OutputExtension2 written, the request for 3 ends the loop; a gap
    // in the numbers would hide all later ones.
    for (int n = 1;; ++n) {
      DRXIBatchValue* arg = nullptr;
      if (section->GetSimpleArg(DRXString("OutputExtension" + std::to_string(n)), arg) != S_OK) break;
      DRXUnicodeString text;
      arg->GetValue(text);
      job.arguments.push_back(text.str());
      arg->Release();
    }
    section->Release();
  }
  zpk->Release();
  return job;
}

// The values hold what a careless writer or reader would alter: markup characters, both kinds of
// quote, a non-ASCII letter, blanks at the ends and a tab. Folders and arguments are written
// alternately, yet the output element list has to give the two folders alone, the arguments being
// reached by name.
TEST(DRXBatchParameters, WrittenParametersReadBackUnchanged) {
  BatchTestsFile file;
  DRXBatchParameters p;
  p.BeginInput();
  p.InsertFile("FileToProcess", "/a folder/R&D <1>/part \"one\".DRXPart", "", 1);
  p.InsertFile("FileToProcess", "/b/ü 'two'.blix", "", 1);
  p.EndInput();
  p.BeginOutput();
  p.InsertFolder("OutputFolder", "/out dir/&", "/out dir/&", 1, "*");
  p.InsertSimpleArg("OutputExtension1", "blix");
  p.InsertFolder("OutputFolder", " lead and trail ", " lead and trail ", 1, "*");
  p.InsertSimpleArg("OutputExtension2", "DRX\tPart");
  ASSERT_EQ(p.EndOutput(), S_OK);
  ASSERT_EQ(p.Save(file.Path().c_str()), S_OK);
  const ReadJob job = ReadBack(file.Path());
  EXPECT_EQ(job.inputStatus, S_OK);
  EXPECT_EQ(job.inputs, (std::vector<std::string>{"/a folder/R&D <1>/part \"one\".DRXPart", "/b/ü 'two'.blix"}));
  EXPECT_EQ(job.folders, (std::vector<std::string>{"/out dir/&", " lead and trail "}));
  EXPECT_EQ(job.arguments, (std::vector<std::string>{"blix", "DRX\tPart"}));
}

TEST(DRXBatchParameters, EndOutputWithoutBeginFails) {
  DRXBatchParameters p;
  EXPECT_EQ(p.EndOutput(), E_FAIL);
  EXPECT_EQ(p.InsertSimpleArg("X", "y"), E_FAIL);
  // /dev/null is not a folder, so no file can be created below it, whatever rights the test runs
  // with.
  EXPECT_EQ(p.Save("/dev/null/cannot"), E_FAIL);
}

// The name becomes part of the test's name, so it has to be unique in the list and made of
// letters, digits or underscores.
struct HostileCase {
  const char* name;
  const char* text;
  bool inputAvailable;
  bool outputAvailable;
};

class DRXBatchHostileParameters : public ::testing::TestWithParam<HostileCase> {};

TEST_P(DRXBatchHostileParameters, UnreadableFilesLeaveTheSectionsUnavailable) {
  BatchTestsFile file;
  const std::string path = file.Write(GetParam().text);
  const ReadJob job = ReadBack(path);
  EXPECT_EQ(job.inputStatus == S_OK, GetParam().inputAvailable);
  EXPECT_EQ(job.outputStatus == S_OK, GetParam().outputAvailable);
}

// Only the two cases that merely lack a section keep the other one. In the rest, one error costs
// both: TrailingGarbage has two complete sections, but the single x after the root makes the whole
// file unreadable.
INSTANTIATE_TEST_SUITE_P(
    Files, DRXBatchHostileParameters,
    ::testing::Values(
        HostileCase{"Empty", "", false, false}, HostileCase{"NotXml", "FileToProcess=/a/b.blix\n", false, false},
        HostileCase{"Truncated",
                    "<?xml version=\"1.0\"?>\n<DRXBatchParameters version=\"1\">\n <Input>\n  <File name=\"F\">/a",
                    false, false},
        HostileCase{"WrongRoot", "<Other><Input></Input></Other>", false, false},
        HostileCase{"MissingOutput",
                    "<DRXBatchParameters><Input><File name=\"F\">/a</File></Input></DRXBatchParameters>", true, false},
        HostileCase{"MissingInput", "<DRXBatchParameters><Output></Output></DRXBatchParameters>", false, true},
        HostileCase{"BadEntity", "<DRXBatchParameters><Input><File>&bogus;</File></Input></DRXBatchParameters>", false,
                    false},
        HostileCase{"NullCharacterReference",
                    "<DRXBatchParameters><Input><File>&#0;</File></Input></DRXBatchParameters>", false, false},
        HostileCase{"TooDeep",
                    "<DRXBatchParameters><a><b><c><d><e><f><g><h><i><j></j></i></h></g></f></e></d></c></b></a></"
                    "DRXBatchParameters>",
                    false, false},
        HostileCase{"TrailingGarbage", "<DRXBatchParameters><Input></Input><Output></Output></DRXBatchParameters>x",
                    false, false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(DRXBatchParameters, MissingFileLeavesBothSectionsUnavailable) {
  const ReadJob job = ReadBack("/no/such/parameters.xml");
  EXPECT_NE(job.inputStatus, S_OK);
  EXPECT_NE(job.outputStatus, S_OK);
}

// The last input being /in/999 shows that order is kept as well as number. The 999 folders are
// identical, so equal entries must not be merged.
TEST(DRXBatchParameters, AThousandInputsAndNineHundredNinetyNineFoldersAreAllRead) {
  BatchTestsFile file;
  DRXBatchParameters p;
  p.BeginInput();
  for (int i = 0; i < 1000; ++i) p.InsertFile("FileToProcess", DRXUnicodeString("/in/" + std::to_string(i)), "", 1);
  p.EndInput();
  p.BeginOutput();
  for (int i = 0; i < 999; ++i) p.InsertFolder("OutputFolder", "/out", "/out", 1, "*");
  p.EndOutput();
  p.Save(file.Path().c_str());
  const ReadJob job = ReadBack(file.Path());
  EXPECT_EQ(job.inputs.size(), 1000u);
  EXPECT_EQ(job.inputs.back(), "/in/999");
  EXPECT_EQ(job.folders.size(), 999u);
}

TEST(DRXBatchSwitches, EachPointFailsOnceAfterItsSuccesses) {
  BatchTestsFile file;
  DRXBatchParameters p;
  p.BeginInput();
  p.InsertFile("FileToProcess", "/a", "", 1);
  p.InsertFile("FileToProcess", "/b", "", 1);
  p.EndInput();
  p.BeginOutput();
  p.EndOutput();
  p.Save(file.Path().c_str());
  DRXIBatchZPK* zpk = DRXOpenBatchParameters(file.Path().c_str());
  DRXIBatchSection* input = nullptr;
  // With no count given, the very next call fails; the same call repeated then succeeds, as the
  // switch has been used up.
  DRXBatchFailNext(DRXBatchFailPoint::InputSection);
  EXPECT_EQ(zpk->GetInputSection(input), E_FAIL);
  EXPECT_EQ(input, nullptr);
  ASSERT_EQ(zpk->GetInputSection(input), S_OK);
  DRXIBatchElementList* list = nullptr;
  ASSERT_EQ(input->GetElementList(list), S_OK);
  // One success is let through first: element 0 is read, element 1 fails, and the second request
  // for element 1 succeeds.
  DRXBatchFailNext(DRXBatchFailPoint::InputElement, 1);
  DRXIBatchValue* e = nullptr;
  EXPECT_EQ(list->GetElement(0, e), S_OK);
  e->Release();
  EXPECT_EQ(list->GetElement(1, e), E_FAIL);
  EXPECT_EQ(list->GetElement(1, e), S_OK);
  e->Release();
  list->Release();
  input->Release();
  zpk->Release();
  DRXBatchFailNext(DRXBatchFailPoint::StatePublisher);
  EXPECT_EQ(DRXBatStatePubZPK::GetZPKStatePub(), nullptr);
  EXPECT_NE(DRXBatStatePubZPK::GetZPKStatePub(), nullptr);
  DRXBatchClearFailures();
}

TEST(DRXBatchLogZPK, AppendsTextUnchangedToTheJobLog) {
  BatchTestsFile file;
  const std::string log = file.Path("job.log");
  const char* old = DRXGetEnv("DRX_BATCH_LOG");
  // Copied before the variable is changed, so restoring it does not depend on the pointer obtained
  // above.
  const std::string kept = old ? old : "";
  DRXPutEnv(("DRX_BATCH_LOG=" + log).c_str());
  DRXBatchLogZPK::Clear();
  DRXBatchLogZPK::PutInLog(" \n ");
  DRXBatchLogZPK::PutInLog("line");
  DRXBatchLogZPK::PutInLog("\n");
  // The log is read while the process is still running, so each PutInLog must have its text in the
  // file by the time it returns. The three pieces join with nothing added between them.
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, " \n line\n");
  EXPECT_EQ(DRXBatchLogZPK::GetText(), " \n line\n");
  DRXPutEnv(old ? ("DRX_BATCH_LOG=" + kept).c_str() : "DRX_BATCH_LOG=");
  DRXBatchLogZPK::Clear();
}

TEST(DRXBatStatePubZPK, RecordsEveryValue) {
  // The recorded values are shared by the whole process, so they are cleared before and after to
  // keep tests independent. The repeated 100 has to appear twice.
  DRXBatStatePubZPK::ClearPublished();
  DRXBatStatePubZPK* publisher = DRXBatStatePubZPK::GetZPKStatePub();
  publisher->PublishProgress(1);
  publisher->PublishProgress(100);
  publisher->PublishProgress(100);
  EXPECT_EQ(DRXBatStatePubZPK::GetPublished(), (std::vector<int>{1, 100, 100}));
  DRXBatStatePubZPK::ClearPublished();
}

TEST(GetDRXIBatchZPK, WithoutAJobThereIsNoInterface) {
  const char* old = DRXGetEnv("DRX_BATCH_PARAMETERS");
  const std::string kept = old ? old : "";
  DRXPutEnv("DRX_BATCH_PARAMETERS=");
  EXPECT_EQ(GetDRXIBatchZPK(), nullptr);
  if (old) DRXPutEnv(("DRX_BATCH_PARAMETERS=" + kept).c_str());
}

}  // namespace
