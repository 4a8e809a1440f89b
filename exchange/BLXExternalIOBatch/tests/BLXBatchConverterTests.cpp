// The batch converter: return codes, the report, progress, conversions with
// the exchange options, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "BLXExternalIOBatchTestSupport.h"
#include "DRXMsgCatalog.h"
#include "DRXPartModel.h"
#include "KorCgSplineCurve.h"
#include "KorSbQrtBSpline.h"

namespace {

// Runs batchmain's whole job in the test process and checks it from outside: return code, standard
// output, log, published progress and the files it leaves. Tests write input files and parameters
// through a BatchTestsJob, arm a failure point where one is wanted, and call RunBatch; the log and
// the progress are then read back through the same class. Expected report lines are built with
// Report from the dialog's message catalogue, so they follow its wording. One test calls the
// transfer loop directly, since batchmain turns unequal lists away earlier.
std::string Report(const std::string& key, const std::string& value = "") {
  return DRXMsgCatalog::BuildMessage("BLXBatchDataExchangeDlg", ("BatchFunctions." + key).c_str(), nullptr, 0, "")
             .str() +
         value;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// batchmain with its standard output.
int RunBatch(std::string* printed = nullptr) {
  ::testing::internal::CaptureStdout();
  const int rc = BLXBatchMain();
  // Fetched even when the caller does not want the text, because googletest keeps a capture open
  // until it is read and allows one at a time.
  const std::string out = ::testing::internal::GetCapturedStdout();
  if (printed) *printed = out;
  return rc;
}

// ---- return codes of the parameters

struct CodeCase {
  const char* name;
  DRXBatchFailPoint point;
  int successes;
  int code;
};

class BLXBatchMainCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(BLXBatchMainCodes, EachUnavailableServiceGivesItsCode) {
  BatchTestsJob job;
  const std::string cube = job.WriteCubePart();
  job.WriteParameters({{cube, job.Out(), "blix"}, {cube, job.Out(), "blix"}});
  // Armed only after the cube and the parameters are written, so that the failure meets the run
  // and not the preparation.
  DRXBatchFailNext(GetParam().point, GetParam().successes);
  std::string printed;
  EXPECT_EQ(RunBatch(&printed), GetParam().code);
  // The "=> RC" line is missing for these codes, whereas 231, which comes from the transfer loop,
  // is printed. No progress is published either.
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(BatchTestsJob::Published().empty());
  if (GetParam().code != 199) {
    EXPECT_EQ(BatchTestsJob::Log(), " \n " + Report("Info.StartXML") + "\n" + Report("Error.InvalidXmlFile") + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Parameters, BLXBatchMainCodes,
                         ::testing::Values(CodeCase{"InputSection", DRXBatchFailPoint::InputSection, 0, 203},
                                           CodeCase{"InputList", DRXBatchFailPoint::InputList, 0, 204},
                                           CodeCase{"InputElement", DRXBatchFailPoint::InputElement, 1, 205},
                                           CodeCase{"OutputSection", DRXBatchFailPoint::OutputSection, 0, 206},
                                           CodeCase{"OutputList", DRXBatchFailPoint::OutputList, 0, 207},
                                           CodeCase{"OutputCount", DRXBatchFailPoint::OutputCount, 0, 208},
                                           CodeCase{"OutputElement", DRXBatchFailPoint::OutputElement, 1, 209},
                                           CodeCase{"SimpleArg", DRXBatchFailPoint::SimpleArg, 1, 210},
                                           CodeCase{"SimpleArgValue", DRXBatchFailPoint::SimpleArgValue, 0, 211},
                                           CodeCase{"InputCount", DRXBatchFailPoint::InputCount, 0, 214},
                                           CodeCase{"BatchInterface", DRXBatchFailPoint::BatchInterface, 0, 199}),
                         [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(BLXBatchMain, WithoutPublisherReturns199AndLogsNothing) {
  BatchTestsJob job;
  DRXBatchFailNext(DRXBatchFailPoint::StatePublisher);
  EXPECT_EQ(RunBatch(), 199);
  // Not even the opening " \n " is logged, so the publisher has to be there before the first write
  // to the log.
  EXPECT_EQ(BatchTestsJob::Log(), "");
}

TEST(BLXBatchMain, WithoutBatchInterfaceTheLogHoldsOnlyTheOpening) {
  BatchTestsJob job;
  DRXBatchFailNext(DRXBatchFailPoint::BatchInterface);
  EXPECT_EQ(RunBatch(), 199);
  EXPECT_EQ(BatchTestsJob::Log(), " \n ");
}

TEST(BLXBatchMain, NoInputFilesGives214) {
  BatchTestsJob job;
  job.WriteParameters({});
  // An empty input list is answered like an input count that cannot be read: both give 214.
  EXPECT_EQ(RunBatch(), 214);
  EXPECT_TRUE(Contains(BatchTestsJob::Log(), Report("Error.InvalidXmlFile")));
}

TEST(BLXBatchMain, SessionThatCannotBeCreatedGives231) {
  BatchTestsJob job;
  job.WriteParameters({{job.WriteCubePart(), job.Out(), "blix"}});
  DRXOMFailNext(DRXOMFailPoint::CreateSession);
  std::string printed;
  EXPECT_EQ(RunBatch(&printed), 231);
  // The parameters were fine, so the run goes through its normal end: the code is printed, and the
  // log closes with " *** " after the error.
  EXPECT_EQ(printed, "=> RC = 231\n");
  EXPECT_TRUE(Contains(BatchTestsJob::Log(), Report("Error.CreateSession") + "\n *** "));
}

TEST(BLXBatchTransferLoop, ListsOfDifferentLengthsGive232AndDeleteTheSession) {
  BatchTestsJob job;
  DRXListValDRXUnicodeString inputs, types, folders, messages;
  inputs.Append(DRXUnicodeString(job.WriteCubePart()));
  inputs.Append(DRXUnicodeString(job.WriteCubePart("b.DRXPart")));
  types.Append("blix");
  types.Append("blix");
  folders.Append(DRXUnicodeString(job.Out()));
  // Called directly, because batchmain compares the counts itself and returns 208 before the loop
  // could answer 232. Here two inputs and two types meet one folder.
  EXPECT_EQ(BLXBatchTransferLoop(DRXBatStatePubZPK::GetZPKStatePub(), inputs, types, folders, messages), 232);
  ASSERT_EQ(messages.Size(), 1);
  EXPECT_EQ(messages[1].str(), Report("Error.InvalidXmlFile"));
  DRXSession* session = nullptr;
  EXPECT_EQ(Create_Session("Session_Batch_BLIX", session), 0);  // the loop's session is gone
  Delete_Session("Session_Batch_BLIX", 0, 0);
}

TEST(BLXBatchMain, AThousandInputsAndNineHundredNinetyNineFoldersGive208) {
  BatchTestsJob job;
  DRXBatchParameters p;
  p.BeginInput();
  // None of these files is written to disk; the counts are compared before an input is opened, so
  // names are enough.
  for (int i = 0; i < 1000; ++i) p.InsertFile("FileToProcess", DRXUnicodeString(job.In(std::to_string(i))), "", 1);
  p.EndInput();
  p.BeginOutput();
  // One folder short: 1000 inputs stand against 999 folders, and the extensions are numbered from
  // 1 to match their folders.
  for (int i = 0; i < 999; ++i) {
    p.InsertFolder("OutputFolder", DRXUnicodeString(job.Out()), "", 1, "*");
    p.InsertSimpleArg(DRXString("OutputExtension" + std::to_string(i + 1)), "blix");
  }
  p.EndOutput();
  p.Save(job.Path("job.xml").c_str());
  EXPECT_EQ(RunBatch(), 208);
}

struct BadParameters {
  const char* name;
  const char* text;
  int code;
};

class BLXBatchMainBadParameters : public ::testing::TestWithParam<BadParameters> {};

TEST_P(BLXBatchMainBadParameters, AnswerACode) {
  BatchTestsJob job;
  // Writes raw text where the run looks for its parameters, bypassing DRXBatchParameters; binary
  // mode keeps the bytes exactly as given.
  std::ofstream(job.Path("job.xml"), std::ios::binary) << GetParam().text;
  EXPECT_EQ(RunBatch(), GetParam().code);
}

// The code shows how far the reading got. Text that does not parse gives 203, the same as an
// unavailable input section; a missing Output gives 206; a folder without its extension argument
// gets past the folders and gives 210.
INSTANTIATE_TEST_SUITE_P(
    Files, BLXBatchMainBadParameters,
    ::testing::Values(
        BadParameters{"Truncated", "<?xml version=\"1.0\"?><DRXBatchParameters><Input><File name=\"F", 203},
        BadParameters{"NotXml", "this is no XML at all", 203}, BadParameters{"Empty", "", 203},
        BadParameters{"MissingOutput",
                      "<DRXBatchParameters><Input><File name=\"FileToProcess\">/a/b.DRXPart</File></Input>"
                      "</DRXBatchParameters>",
                      206},
        BadParameters{"MissingExtension",
                      "<DRXBatchParameters><Input><File>/a/b.DRXPart</File></Input><Output>"
                      "<Folder>/tmp</Folder></Output></DRXBatchParameters>",
                      210}),
    [](const ::testing::TestParamInfo<BadParameters>& info) { return std::string(info.param.name); });

// ---- transfers

TEST(BLXBatchMain, OneUnreadableOutputFolderCountsTwice) {
  BatchTestsJob job;
  job.WriteParameters({{job.WriteCubePart(), job.Out(), "blix"}});
  // The one failure is counted at two places: reading the folder adds a warning, and the transfer
  // then runs with an empty folder and fails. That is why a single transfer returns 2.
  DRXBatchFailNext(DRXBatchFailPoint::OutputValue);
  std::string printed;
  EXPECT_EQ(RunBatch(&printed), 2);
  EXPECT_EQ(printed, "=> RC = 2\n");
  const std::string log = BatchTestsJob::Log();
  EXPECT_TRUE(Contains(log, Report("Warning.OutputDirectory") + "\n"));
  EXPECT_TRUE(Contains(log, Report("Error.OutputDirectory") + "\n"));
}

TEST(BLXBatchMain, PartToModelAndBackKeepsTheGeometryFile) {
  BatchTestsJob job;
  job.WriteParameters({{job.WriteCubePart(), job.Out(), "blix"}});
  std::string printed;
  ASSERT_EQ(RunBatch(&printed), 0) << BatchTestsJob::Log();
  EXPECT_EQ(printed, "=> RC = 0\n");
  ASSERT_TRUE(std::filesystem::exists(job.Out() + "/cube.blix"));
  const std::string log = BatchTestsJob::Log();
  EXPECT_TRUE(Contains(log, Report("Info.TransfertOK", job.Out() + "/cube.blix") + "\n"));
  // The last messages: "Separ.Double", then "Info.BatchOK", then " *** ".
  EXPECT_TRUE(Contains(log, Report("Separ.Double") + "\n" + Report("Info.BatchOK") + "\n *** "));
  // 1 is published at the start, 100 after the only transfer, and 100 once more at the end of the
  // run.
  EXPECT_EQ(BatchTestsJob::Published(), (std::vector<int>{1, 100, 100}));
}

TEST(BLXBatchMain, UpperCaseBlixGivesAPartDocument) {
  BatchTestsJob job;
  // The type is compared by case: "BLIX" does not select the model file, so the result is
  // mixed.DRXPart.
  job.WriteParameters({{job.WriteMixedModel(), job.Out(), "BLIX"}});
  ASSERT_EQ(RunBatch(), 0) << BatchTestsJob::Log();
  std::string message;
  DRXDocument* part = DRXReadPartFile((job.Out() + "/mixed.DRXPart").c_str(), message);
  ASSERT_NE(part, nullptr) << message;
  EXPECT_EQ(part->GetName(), "Mixed");
  part->Release();
}

TEST(BLXBatchMain, NameWithoutDotGivesDotAndTheExtensionInsideTheFolder) {
  BatchTestsJob job;
  const std::string cube = job.WriteCubePart("cubepart");
  // Without a dot both the base name and the input type are empty, so the output path is the
  // folder, "/", nothing, "." and "blix", and the file is named ".blix".
  job.WriteParameters({{cube, job.Out(), "blix"}});
  ASSERT_EQ(RunBatch(), 0) << BatchTestsJob::Log();
  EXPECT_TRUE(std::filesystem::exists(job.Out() + "/.blix"));
  EXPECT_FALSE(std::filesystem::exists(job.Path("out.blix")));
}

TEST(BLXBatchMain, FolderWithTrailingSeparatorGetsNoSecondOne) {
  EXPECT_EQ(BLXBatchOutputPath("/a/b/", "n", "blix").str(), "/a/b/n.blix");
  EXPECT_EQ(BLXBatchOutputPath("/a/b", "n", "DRXPart").str(), "/a/b/n.DRXPart");
  EXPECT_EQ(BLXBatchOutputPath("/a/b", "", "blix").str(), "/a/b/.blix");
}

TEST(BLXBatchMain, ThreeTransfersWithOneFailure) {
  BatchTestsJob job;
  const std::string cube = job.WriteCubePart();
  // The second file names a body but ends before its member lines, so it fails to open while the
  // transfers around it go on.
  job.WriteParameters({{cube, job.Out(), "blix"},
                       {job.WriteText("broken.DRXPart", "DRXPart 1\ndocument X\nbody 1 B\n"), job.Out(), "blix"},
                       {job.WriteCubePart("second.DRXPart"), job.Out(), "blix"}});
  std::string printed;
  EXPECT_EQ(RunBatch(&printed), 1);
  EXPECT_EQ(printed, "=> RC = 1\n");
  // The steps are whole-number divisions: 100 / 3 = 33, 200 / 3 = 66 and 300 / 3 = 100, framed by
  // the opening 1 and the closing 100. The failed second transfer moves the progress like the
  // others.
  EXPECT_EQ(BatchTestsJob::Published(), (std::vector<int>{1, 33, 66, 100, 100}));
  const std::string log = BatchTestsJob::Log();
  EXPECT_TRUE(Contains(log, Report("Error.Open", "broken: a body's member lines are missing") + "\n"));
  EXPECT_TRUE(Contains(log, Report("Error.NbErrors", "1") + "\n" + Report("Info.NbOK", "2") + "\n *** "));
}

TEST(BLXBatchMain, BadModelFilesFailTheirTransferWithTheirMessage) {
  BatchTestsJob job;
  const std::string model = job.WriteMixedModel();
  std::ifstream in(model, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  // Four ways for the content not to fit: nothing at all, a model cut at half its length, a part
  // under a .blix name, and a model under a .DRXPart name. The last two show that the extension,
  // and not the content, selects the reader.
  job.WriteParameters(
      {{job.WriteText("empty.blix", ""), job.Out(), "DRXPart"},
       {job.WriteText("truncated.blix", whole.str().substr(0, whole.str().size() / 2)), job.Out(), "DRXPart"},
       {job.WriteCubePart("other.blix"), job.Out(), "DRXPart"},
       {job.WriteMixedModel("other.DRXPart"), job.Out(), "blix"}});
  EXPECT_EQ(RunBatch(), 4);
  const std::string log = BatchTestsJob::Log();
  // "other" belongs to two transfers, so this check proves at least one of them; the return value
  // 4 proves that both failed.
  for (const char* name : {"empty", "truncated", "other"}) EXPECT_TRUE(Contains(log, Report("Error.Open", name)));
  EXPECT_FALSE(std::filesystem::exists(job.Out() + "/empty.DRXPart"));
}

// A file that does not open is reported with the reader's reason, the line
// and the late type of a part model included.
TEST(BLXBatchMain, AFileThatDoesNotOpenIsReportedWithTheReadersReason) {
  BatchTestsJob job;
  // Registering may answer false when the name is already known, for instance when the test is
  // repeated in one process; the second condition accepts that.
  ASSERT_TRUE(DRXRegisterLateType("BLXBatchTestReasonLT") || DRXIsLateTypeKnown("BLXBatchTestReasonLT"));
  DRXDocument document("Cube");
  document.AddBody("Cube")->AddMember(KorBrTest_make_unit_cube());
  ASSERT_NE(DRXGetPartModel(&document)->CreateFeature("BLXBatchTestReasonLT", nullptr), nullptr);
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(document, job.In("known.DRXPart").c_str(), message)) << message;
  std::ifstream in(job.In("known.DRXPart"), std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  std::string unknown = whole.str();
  const std::size_t at = unknown.find("BLXBatchTestReasonLT");
  ASSERT_NE(at, std::string::npos);
  // The feature is created under a registered type and renamed in the text afterwards, which gives
  // a file that is correct except for a type nobody registered.
  unknown.replace(at, std::strlen("BLXBatchTestReasonLT"), "BLXBatchTestUnknownLT");
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(unknown.begin(), unknown.begin() + at, '\n'));
  const std::size_t model = unknown.find("model ");
  const std::size_t modelLine =
      1 + static_cast<std::size_t>(std::count(unknown.begin(), unknown.begin() + model, '\n'));
  job.WriteParameters({{job.WriteText("unknown.DRXPart", unknown), job.Out(), "blix"},
                       {job.WriteText("broken.DRXPart", "DRXPart 1\ndocument X\nbody 1 B\n"), job.Out(), "blix"},
                       {job.WriteText("empty.blix", ""), job.Out(), "DRXPart"}});
  EXPECT_EQ(RunBatch(), 3);
  const std::string log = BatchTestsJob::Log();
  EXPECT_TRUE(Contains(log, Report("Error.Open", "unknown: part model line " + std::to_string(line - modelLine) +
                                                     ": unknown late type \"BLXBatchTestUnknownLT\"\n")))
      << log;
  EXPECT_TRUE(Contains(log, Report("Error.Open", "broken: a body's member lines are missing\n"))) << log;
  EXPECT_TRUE(Contains(log, Report("Error.Open", "empty: ") + "not a blix model file\n")) << log;
}

// A part with features becomes a model file of its bodies; the log says that
// the features were left out.
TEST(BLXBatchMain, APartWithFeaturesGivesItsBodiesAndSaysTheFeaturesWereLeft) {
  BatchTestsJob job;
  ASSERT_TRUE(DRXRegisterLateType("BLXBatchTestFeatureLT") || DRXIsLateTypeKnown("BLXBatchTestFeatureLT"));
  DRXDocument document("Cube");
  document.AddBody("Cube")->AddMember(KorBrTest_make_unit_cube());
  DRXPartModel* model = DRXGetPartModel(&document);
  // Two features of the same type: the warning counts 2 and lists the name twice, so equal types
  // are not merged.
  ASSERT_NE(model->CreateFeature("BLXBatchTestFeatureLT", nullptr), nullptr);
  ASSERT_NE(model->CreateFeature("BLXBatchTestFeatureLT", nullptr), nullptr);
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(document, job.In("featured.DRXPart").c_str(), message)) << message;
  job.WriteParameters({{job.In("featured.DRXPart"), job.Out(), "blix"}, {job.WriteCubePart(), job.Out(), "blix"}});
  ASSERT_EQ(RunBatch(), 0) << BatchTestsJob::Log();
  const std::string log = BatchTestsJob::Log();
  // The warning stands directly before the success line of the same transfer and does not count as
  // a failure: the run returned 0.
  EXPECT_TRUE(Contains(log, Report("Warning.FeaturesLeft", "2 (BLXBatchTestFeatureLT, BLXBatchTestFeatureLT)\n") +
                                Report("Info.TransfertOK", job.Out() + "/featured.blix")))
      << log;
  // The part without features says nothing of them.
  EXPECT_EQ(log.find(Report("Warning.FeaturesLeft")), log.rfind(Report("Warning.FeaturesLeft")));
  std::unique_ptr<DRXDocument, void (*)(DRXDocument*)> read(
      DRXReadModelFile((job.Out() + "/featured.blix").c_str(), message), [](DRXDocument* d) {
        if (d) d->Release();
      });
  ASSERT_TRUE(read) << message;
  // The cube, the one body (read with the shells joined).
  EXPECT_EQ(read->GetBodies().size(), 1u);
}

TEST(BLXBatchMain, UnusableInputFolderAndUnwritableOutputFolderFailTheirTransfers) {
  BatchTestsJob job;
  const std::string cube = job.WriteCubePart();
  job.WriteParameters({{"/no/such/folder/x.DRXPart", job.Out(), "blix"}, {cube, job.Out(), "blix"}});
  // This refusal reaches the second transfer: the first fails on its input folder without using it
  // up. Otherwise the second would succeed and the run would return 1.
  DRXRefuseNextWriteAccess();
  EXPECT_EQ(RunBatch(), 2);
  const std::string log = BatchTestsJob::Log();
  EXPECT_TRUE(Contains(log, Report("Error.InputFileOrPath", "/no/such/folder/x.DRXPart")));
  EXPECT_TRUE(Contains(log, Report("Error.OutputDirectory", job.Out())));
}

TEST(BLXBatchMain, HostErrorInATransferFailsItAndTheRunEndsProperly) {
  BatchTestsJob job;
  const std::string cube = job.WriteCubePart();
  job.WriteParameters({{cube, job.Out(), "blix"}, {job.WriteCubePart("b.DRXPart"), job.Out(), "blix"}});
  // The error is raised in the first save only; the second transfer then writes b.blix, which
  // shows that a raised error ends its transfer and not the loop.
  DRXOMFailNext(DRXOMFailPoint::RaiseInSaveAs);
  std::string printed;
  EXPECT_EQ(RunBatch(&printed), 1);
  EXPECT_EQ(printed, "=> RC = 1\n");
  const std::string log = BatchTestsJob::Log();
  EXPECT_TRUE(Contains(log, Report("Error.HostError")));
  EXPECT_TRUE(Contains(log, Report("Error.NbErrors", "1") + "\n" + Report("Info.NbOK", "1") + "\n *** "));
  EXPECT_EQ(BatchTestsJob::Published().back(), 100);
  EXPECT_EQ(DRXGetCurrentSession(), nullptr);  // deleted
  EXPECT_TRUE(std::filesystem::exists(job.Out() + "/b.blix"));
}

TEST(BLXBatchMain, SaveFailuresAndMissingBlixInterfacesAreReported) {
  BatchTestsJob job;
  job.WriteParameters({{job.WriteCubePart(), job.Out(), "blix"}, {job.WriteMixedModel(), job.Out(), "DRXPart"}});
  // The two points hit different transfers: the save fails for cube, and the missing editor
  // interface keeps the mixed model from opening, which the log reports as Error.Open.
  DRXOMFailNext(DRXOMFailPoint::SaveAs);
  DRXOMFailNext(DRXOMFailPoint::BlixEditor);
  EXPECT_EQ(RunBatch(), 2);
  const std::string log = BatchTestsJob::Log();
  EXPECT_TRUE(Contains(log, Report("Error.SaveAs", job.Out() + "/cube.blix")));
  EXPECT_TRUE(Contains(log, Report("Error.Open", "mixed")));
}

TEST(BLXBatchMain, WithoutTheCatalogueTheReportLinesAreSkipped) {
  BatchTestsJob job;
  job.WriteParameters({{job.WriteCubePart(), job.Out(), "blix"}});
  const char* old = DRXGetEnv("DRX_RESOURCE_PATH");
  // Copied, because the pointer into the environment may no longer hold once DRXPutEnv changes the
  // variable.
  const std::string kept = old ? old : "";
  DRXPutEnv(("DRX_RESOURCE_PATH=" + job.Path("in")).c_str());
  std::string printed;
  // EXPECT and not ASSERT: a failure here must not leave the test before the path is put back
  // below.
  EXPECT_EQ(RunBatch(&printed), 0);
  DRXPutEnv(old ? ("DRX_RESOURCE_PATH=" + kept).c_str() : "DRX_RESOURCE_PATH=");
  EXPECT_EQ(printed, "=> RC = 0\n");
  EXPECT_EQ(BatchTestsJob::Log(), " \n  *** ");
}

// ---- the exchange options act

TEST(BLXBatchOptions, WithoutCurveImportAPartHasNoWireBodyAndSplitShellsGiveAFaceEach) {
  BatchTestsJob job;
  BatchTestsJob::Store("IdImportCurves", 0);
  BatchTestsJob::Store("IdImportWires", 0);
  // With 2 each face of a shell becomes a body of its own, so each body below has just one member.
  BatchTestsJob::Store("IdMappedShells", 2);
  job.WriteParameters({{job.WriteMixedModel(), job.Out(), "DRXPart"}});
  ASSERT_EQ(RunBatch(), 0) << BatchTestsJob::Log();
  std::string message;
  DRXDocument* part = DRXReadPartFile((job.Out() + "/mixed.DRXPart").c_str(), message);
  ASSERT_NE(part, nullptr) << message;
  int faces = 0;
  for (const auto& body : part->GetBodies()) {
    ASSERT_EQ(body->GetContainer()->size(), 1u);
    const std::string kind = DRXEntityKind(body->GetContainer()->member(0));
    EXPECT_NE(kind, "wire");
    EXPECT_NE(kind, "curve");
    faces += kind == "face";
  }
  // The model's own face gives 1 and the cube's split shell gives 6, so 7 in all; the wire is left
  // out.
  EXPECT_EQ(faces, 1 + 6);
  EXPECT_EQ(part->GetBodies().back()->GetName(), "Cube.6");
  part->Release();
}

// The kinds of the bodies of the part a model with a curve object and a face becomes.
std::vector<std::string> ConvertedKinds(BatchTestsJob& job) {
  DRXDocument document("Curve and face");
  // Degree 3 with the end knots 0 and 1 repeated four times each needs 4 + 4 - 3 - 1 = 4 poles,
  // the number given below.
  const KorSbQrtBSpline cubic(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> poles{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, -1, 0), Kor3dPoint(3, 0, 1)};
  document.AddBody("Spline")->AddMember(new KorCgSplineCurve(cubic, poles));
  document.AddBody("Face")->AddMember(KorBrTest_make_bicubic_face());
  std::string message;
  EXPECT_TRUE(DRXWriteModelFile(document, job.In("curve.blix").c_str(), message)) << message;
  job.WriteParameters({{job.In("curve.blix"), job.Out(), "DRXPart"}});
  EXPECT_EQ(RunBatch(), 0) << BatchTestsJob::Log();
  std::vector<std::string> kinds;
  DRXDocument* part = DRXReadPartFile((job.Out() + "/curve.DRXPart").c_str(), message);
  EXPECT_NE(part, nullptr) << message;
  // EXPECT only records the failure, and a fatal ASSERT cannot be used in a function that returns
  // a value, so null is caught by hand.
  if (!part) return kinds;
  for (const auto& body : part->GetBodies())
    for (KorCgEntity* e : *body->GetContainer()) kinds.push_back(DRXEntityKind(e));
  part->Release();
  return kinds;
}

TEST(BLXBatchOptions, WithoutCurveImportAPartHasNoCurveBody) {
  {
    // The first job lives in its own block, so it is gone before the second one changes the
    // options.
    BatchTestsJob job;
    EXPECT_EQ(ConvertedKinds(job), (std::vector<std::string>{"curve", "face"}));
  }
  BatchTestsJob job;
  BatchTestsJob::Store("IdImportCurves", 0);
  EXPECT_EQ(ConvertedKinds(job), (std::vector<std::string>{"face"}));
}

TEST(BLXBatchOptions, WithoutSurfaceExportASavedModelHasNoSurface) {
  BatchTestsJob job;
  BatchTestsJob::Store("IdExportSurfaces", 0);
  DRXDocument document("Mixed");
  KorBrFace* face = KorBrTest_make_bicubic_face();
  document.AddBody("Face")->AddMember(face);
  document.AddBody("Iso")->AddMember(KorBrTest_make_isoparametric_wire(face->geometry(), 0, 0.5));
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(document, job.In("mixed.DRXPart").c_str(), message));
  job.WriteParameters({{job.In("mixed.DRXPart"), job.Out(), "blix"}});
  ASSERT_EQ(RunBatch(), 0) << BatchTestsJob::Log();
  std::ifstream in(job.Out() + "/mixed.blix");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("object face"), std::string::npos);
  EXPECT_EQ(text.str().find("object surface"), std::string::npos);
  // The wire must still be there; without this check a model file with nothing in it would pass.
  EXPECT_NE(text.str().find("object wire Iso"), std::string::npos);
}

}  // namespace
