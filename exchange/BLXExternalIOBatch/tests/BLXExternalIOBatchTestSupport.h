// Shared state of the batch converter's tests: a temporary job folder with
// sample part documents and model files, the job's parameters, and every
// process-wide switch, log, publisher and setting put back at the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BLXBatchConverter.h"
#include "BLXExtIOOptions.h"
#include "DRXBatch.h"
#include "DRXEnvironment.h"
#include "DRXObjectModeler.h"
#include "DRXPaths.h"
#include "DRXSettingRepository.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"

// Changes state that belongs to the whole process, so only one job should be alive at a time. The
// destructor undoes what the constructor set up.
class BatchTestsJob {
 public:
  BatchTestsJob() {
    // An array and not a pointer to a literal, because `mkdtemp` replaces the six X's in place.
    char pattern[] = "/tmp/blxbatchXXXXXX";
    folder_ = ::mkdtemp(pattern);
    std::filesystem::create_directory(folder_ + "/in");
    std::filesystem::create_directory(folder_ + "/out");
    // Each variable is remembered before it is overwritten below; in the other order the test's
    // own values would be restored at the end.
    Remember("DRX_BATCH_PARAMETERS");
    Remember("DRX_BATCH_LOG");
    Remember("DRX_SETTINGS_PATH");
    Remember("WKTR19HF8BLIXDBExtensions");
    // The file does not exist yet. It appears when a test saves parameters under this name.
    DRXPutEnv(("DRX_BATCH_PARAMETERS=" + Path("job.xml")).c_str());
    DRXPutEnv("DRX_BATCH_LOG=");
    DRXPutEnv("DRX_SETTINGS_PATH=");
    // Comes after the variables are set, so the settings controller that the next query builds
    // already sees the test's environment.
    ResetShared();
    // Takes out the current provider and keeps it for the destructor, then the batch's own is
    // installed.
    previousOptions_ = DRXSetModelExchangeOptionsProvider(nullptr);
    BLXBatchInstallExchangeOptions();
  }
  ~BatchTestsJob() {
    DRXSetModelExchangeOptionsProvider(previousOptions_);
    ResetShared();
    for (const auto& [name, value] : environment_)
      DRXPutEnv((name + "=" + (value.first ? value.second : std::string())).c_str());
    std::filesystem::remove_all(folder_);
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string In(const std::string& name) const { return Path("in/" + name); }
  std::string Out() const { return Path("out"); }

  // Sample inputs: a part of the unit cube, a part of a bicubic face and a wire on it, a model of both.
  std::string WriteCubePart(const std::string& name = "cube.DRXPart") const {
    DRXDocument document("Cube");
    document.AddBody("Cube")->AddMember(KorBrTest_make_unit_cube());
    std::string message;
    EXPECT_TRUE(DRXWritePartFile(document, In(name).c_str(), message)) << message;
    return In(name);
  }
  std::string WriteMixedModel(const std::string& name = "mixed.blix") const {
    DRXDocument document("Mixed");
    // Kept in a variable because the wire added next is built on this face's geometry.
    KorBrFace* face = KorBrTest_make_bicubic_face();
    document.AddBody("Face")->AddMember(face);
    document.AddBody("Iso")->AddMember(KorBrTest_make_isoparametric_wire(face->geometry(), 1, 0.5));
    document.AddBody("Cube")->AddMember(KorBrTest_make_unit_cube());
    std::string message;
    EXPECT_TRUE(DRXWriteModelFile(document, In(name).c_str(), message)) << message;
    return In(name);
  }
  std::string WriteText(const std::string& name, const std::string& text) const {
    // Binary mode keeps the text byte for byte. The stream is a temporary that closes at the end
    // of the statement, so the file is complete when the path is returned.
    std::ofstream(In(name), std::ios::binary) << text;
    return In(name);
  }

  // The job's parameters: one (input, folder, type) per transfer.
  struct Transfer {
    std::string input, folder, type;
  };
  // Inputs and outputs go into separate sections, so the vector is walked twice in the same order.
  // Transfer i is matched by position and number alone: the second input belongs to the second
  // folder and to "OutputExtension2".
  void WriteParameters(const std::vector<Transfer>& transfers) const {
    DRXBatchParameters p;
    p.BeginInput();
    for (const Transfer& t : transfers) p.InsertFile("FileToProcess", DRXUnicodeString(t.input), "", 1);
    p.EndInput();
    p.BeginOutput();
    int n = 0;
    for (const Transfer& t : transfers) {
      p.InsertFolder("OutputFolder", DRXUnicodeString(t.folder), DRXUnicodeString(t.folder), 1, "*");
      // Incremented before use, so the numbering starts at 1.
      p.InsertSimpleArg(DRXString("OutputExtension" + std::to_string(++n)), DRXUnicodeString(t.type));
    }
    p.EndOutput();
    ASSERT_EQ(p.Save(Path("job.xml").c_str()), S_OK);
  }

  static const std::string& Log() { return DRXBatchLogZPK::GetText(); }
  static const std::vector<int>& Published() { return DRXBatStatePubZPK::GetPublished(); }
  // Writes to the repository directly and not through the settings controller. Both use the
  // repository of the same name, so the option queries see the value.
  static void Store(const char* key, int value) {
    DRXSettingRepository::GetRepository("BLXExtIOOptions")->WriteSetting(key, &value, 1);
  }

 private:
  void Remember(const char* name) {
    // A null result and an empty value would look alike as strings, so the flag records whether
    // the variable was set at all.
    const char* v = DRXGetEnv(name);
    environment_.emplace_back(name, std::make_pair(v != nullptr, std::string(v ? v : "")));
  }
  // Runs at both ends of a job, so a test neither inherits armed failures, log text or settings
  // nor leaves them behind. The controller is dropped as well; the next query builds a new one,
  // whose first commit takes the reset settings as the state to roll back to.
  static void ResetShared() {
    DRXBatchClearFailures();
    DRXOMClearFailures();
    DRXClearPathSwitches();
    DRXBatchLogZPK::Clear();
    DRXBatStatePubZPK::ClearPublished();
    DRXSettingRepository::ResetAllForTests();
    BLXExtIOResetControllerForTests();
  }

  std::string folder_;
  // Name, then whether it was set, then its value.
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> environment_;
  DRXModelExchangeOptionsProvider previousOptions_ = nullptr;
};
