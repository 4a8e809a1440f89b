// The batch converter between the product's model files and part documents.
#include "BLXBatchConverter.h"

#include <cstdio>
#include <string>

#include "BLXExtIOOptions.h"
#include "DRXBatch.h"
#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXMsgCatalog.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "DRXPaths.h"

namespace {

constexpr const char* kCatalogue = "BLXBatchDataExchangeDlg";
// The same name has to be used to create and to delete the session, on every way out of the
// transfer loop.
constexpr const char* kSession = "Session_Batch_BLIX";

// Report lines from the catalogue; without the catalogue every line is skipped.
class Reports {
 public:
  // A catalogue that fails to load is not an error: the conversion still runs and its return code
  // is unaffected, only the report lines are missing.
  Reports() { loaded_ = SUCCEEDED(catalogue_.LoadMsgCatalog(kCatalogue)); }
  // Keys are given without their common prefix: "Info.Start" is looked up as
  // "BatchFunctions.Info.Start". On false, `text` is left as it was and callers must skip the
  // line.
  bool Text(const char* key, DRXUnicodeString& text) const {
    if (!loaded_) return false;
    text = DRXMsg::BuildMessage(catalogue_.GetCatalogMsg(DRXString("BatchFunctions.") + key));
    return true;
  }
  // Writes to the batch log at once, whereas the Message overloads below only append to a list
  // that BLXBatchMain writes out after the transfers.
  void Log(const char* key) const {
    DRXUnicodeString text;
    if (!Text(key, text)) return;
    DRXBatchLogZPK::PutInLog(text);
    DRXBatchLogZPK::PutInLog("\n");
  }
  void Message(DRXListValDRXUnicodeString& messages, const char* key) const {
    DRXUnicodeString text;
    if (Text(key, text)) messages.Append(text);
  }
  void Message(DRXListValDRXUnicodeString& messages, const char* key, const DRXUnicodeString& value) const {
    DRXUnicodeString text;
    if (Text(key, text)) messages.Append(text + value);
  }

 private:
  DRXMsgCatalog catalogue_;
  bool loaded_ = false;
};

DRXUnicodeString Number(int n) {
  DRXUnicodeString s;
  s.BuildFromNum(n, "%d");
  return s;
}

// The text of a caught host error, for the report.
DRXUnicodeString ErrorText(DRXBaseUnknown* error) {
  // The cast of a null pointer is null too, so a missing error object also ends in the generic
  // text.
  if (auto* e = dynamic_cast<DRXError*>(error)) return e->GetNLSMessage();
  return DRXUnicodeString("host error");
}

// Releases an interface pointer and clears it.
template <class I>
void Let(I*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Why the document services' last operation on `path` failed: their last
// message without its "cannot open <path>: " head ("the reason unknown" when
// they gave none).
DRXUnicodeString Reason(const DRXUnicodeString& path) {
  // The last message belongs to the document services as a whole, so this has to be called before
  // another of their operations can replace it.
  const std::string& message = DRXDocumentServices::GetLastMessage();
  const std::string head = path.str() + ": ";
  const std::size_t at = message.find(head);
  // Cuts through the path and its colon: for "/in/a.blix", "cannot open /in/a.blix: no access"
  // becomes "no access". A message that does not hold the path is returned whole.
  if (at != std::string::npos) return DRXUnicodeString(message.substr(at + head.size()));
  return DRXUnicodeString(message.empty() ? "the reason is unknown" : message);
}

// The features of a part document (top-level features of its part model,
// with their late types): "2 (BLXSurfaceOffset2MainLT, BLXPatchFromCurves2LT)",
// empty when it has none.
DRXUnicodeString FeaturesOf(DRXDocument* document) {
  // A document without a part model is treated like one without features, hence the null checks on
  // the model here and in the loop.
  DRXPartModel* model = DRXGetPartModel(document);
  DRXSpecObject* container = model ? model->GetContainer() : nullptr;
  int count = 0;
  std::string types;
  for (const DRXSpecObject_var& object : model ? model->GetObjects() : std::vector<DRXSpecObject_var>{})
    if (object->GetKind() == DRXSpecObject::Kind::Feature && object->GetParent() == container) {
      // The count is raised inside the condition, so the first type gets no separator and each
      // later one is preceded by a comma.
      types += std::string(count++ ? ", " : "") + object->GetInstanceLateType();
    }
  // Convert tests for this empty string to decide whether the warning is needed.
  if (count == 0) return DRXUnicodeString();
  return Number(count) + DRXUnicodeString(" (" + types + ")");
}

// Tally of one batch, shared by reference with Convert. The failures become the return code of the
// loop, the successes only appear in the report.
struct Counts {
  int failures = 0;
  int successes = 0;
};

// One transfer, after the folders have been checked: converts the input and reports.
void Convert(const Reports& reports, const DRXUnicodeString& input, const DRXUnicodeString& outputType,
             const DRXUnicodeString& outputPath, const DRXUnicodeString& baseName, DRXListValDRXUnicodeString& messages,
             Counts& counts) {
  // Only S_OK counts as saved; another success code such as S_FALSE is booked as a failure.
  auto saved = [&](HRESULT hr) {
    if (hr == S_OK) {
      ++counts.successes;
      reports.Message(messages, "Info.TransfertOK", outputPath);
    } else {
      ++counts.failures;
      reports.Message(messages, "Error.SaveAs", outputPath);
    }
  };
  // The requested output type alone picks the direction: "blix" opens the input as a document and
  // saves a model file, and any other value loads the input as a model and saves a part.
  if (outputType == "blix") {
    DRXDocument* document = nullptr;
    if (DRXDocumentServices::OpenDocument(input, document, false) != S_OK || !document) {
      ++counts.failures;
      reports.Message(messages, "Error.Open", baseName + DRXUnicodeString(": ") + Reason(input));
      return;
    }
    // A model file holds bodies only: the part's features stay behind, and the log says so.
    if (const DRXUnicodeString features = FeaturesOf(document); !features.IsNull())
      reports.Message(messages, "Warning.FeaturesLeft", features);
    saved(DRXDocumentServices::SaveAs(document, outputPath, "blix", true));
    // Done whatever the save returned, so the opened document does not stay behind for the next
    // transfer.
    DRXDocumentServices::Remove(document, 1);
    return;
  }
  auto* object = new DRXObject("blix");
  // Takes over the reference from new, so the object is released on each return below.
  DRXBaseUnknown_var hold = DRXAdopt<DRXBaseUnknown>(object);
  DRXIPersistent_var persistent(object);
  DRXIEditor_var editor(object);
  if (!persistent || !editor) {
    ++counts.failures;
    reports.Message(messages, "Error.Open", baseName);
    return;
  }
  // The status of the load is not looked at; what decides is whether the editor has a document
  // afterwards.
  persistent->LoadFile(input.ConvertToChar(), 1);
  DRXModelEditor* modelEditor = editor->GetEditor();
  DRXDocument* model = modelEditor ? modelEditor->GetDocument() : nullptr;
  if (!model) {
    ++counts.failures;
    reports.Message(messages, "Error.Open", baseName + DRXUnicodeString(": ") + Reason(input));
    return;
  }
  saved(DRXDocumentServices::SaveAs(model, outputPath, "DRXPart", true));
}

}  // namespace

// Splits an input path into folder, base name and type. It returns false when the folder is empty
// or is not an existing directory, and then the base name and type are not touched. The input file
// itself is not looked up here; that it cannot be opened shows up in Convert.
bool BLXBatchParseInputPath(const DRXUnicodeString& path, DRXUnicodeString& folder, DRXUnicodeString& baseName,
                            DRXUnicodeString& inputType) {
  DRXString narrowFolder, name;
  DRXSplitPath(path.ConvertToChar(), narrowFolder, name);
  DRXString resolved;
  // If the path cannot be resolved, the folder is kept as given and judged by the check below.
  if (DRXGetRealPath(narrowFolder, resolved, 0) == 0) narrowFolder = resolved;
  folder = DRXUnicodeString(narrowFolder);
  DRXFileInfo info;
  if (narrowFolder.IsNull() || DRXGetFileInfo(narrowFolder.c_str(), info) != 0 || !(info.mode & DRXFileInfoDirectory))
    return false;
  // The input type follows the last dot of the file name.
  const DRXUnicodeString file(name);
  // Searching backward keeps earlier dots in the base name: "a.b.blix" gives "a.b" and "blix".
  const int dot = file.SearchSubString(DRXUnicodeString("."), -1, DRXSearchBackward);
  baseName = DRXUnicodeString();
  inputType = DRXUnicodeString();
  if (dot >= 0) {
    baseName = file.SubString(0, dot);
    inputType = file.SubString(dot + 1);
  }
  return true;
}

// Returns 0 for a usable folder and a distinct code for each reason against it, tested from the
// empty name to the access check. `folder` is replaced by its resolved path, so the caller builds
// the output path and the error line from that form.
int BLXBatchCheckOutputFolder(DRXUnicodeString& folder) {
  DRXString resolved;
  if (DRXGetRealPath(folder.ToString(), resolved, 0) == 0) folder = DRXUnicodeString(resolved);
  if (folder.IsNull()) return 4;
  DRXFileInfo info;
  if (DRXGetFileInfo(folder.ConvertToChar(), info) != 0) return 3;
  if (!(info.mode & DRXFileInfoDirectory)) return 1;
  if (DRXFileAccess(folder.ConvertToChar(), 2) != 0) return 2;
  return 0;
}

// Adds a slash only when the folder does not end in one: "/out" and "/out/" both give
// "/out/part.blix" for base name "part" and extension "blix".
DRXUnicodeString BLXBatchOutputPath(const DRXUnicodeString& folder, const DRXUnicodeString& baseName,
                                    const DRXUnicodeString& extension) {
  DRXUnicodeString path = folder;
  if (path.IsNull() || path.str().back() != '/') path += DRXUnicodeString("/");
  return path + baseName + DRXUnicodeString(".") + extension;
}

// Runs the transfers one after another and returns the number that failed, or 231 without a
// session and 232 when the three lists differ in length. The lists are parallel and counted from
// 1: entry j of each describes transfer j. Output folders are rewritten with their resolved paths,
// and a null publisher only means that no progress is published.
int BLXBatchTransferLoop(DRXBatStatePubZPK* publisher, const DRXListValDRXUnicodeString& inputs,
                         const DRXListValDRXUnicodeString& outputTypes, DRXListValDRXUnicodeString& outputFolders,
                         DRXListValDRXUnicodeString& messages) {
  const Reports reports;
  const int n = inputs.Size();
  DRXSession* session = nullptr;
  if (Create_Session(kSession, session) != 0 || !session) {
    reports.Message(messages, "Error.CreateSession");
    return 231;
  }
  // Has to come before the loop, which indexes all three lists by the size of the inputs. The
  // session already exists here, so it is deleted before leaving.
  if (outputTypes.Size() != n || outputFolders.Size() != n) {
    reports.Message(messages, "Error.InvalidXmlFile");
    Delete_Session(kSession, 0, 0);
    return 232;
  }
  Counts counts;
  for (int j = 1; j <= n; ++j) {
    DRXUnicodeString folder, baseName, inputType;
    const bool parsed = BLXBatchParseInputPath(inputs[j], folder, baseName, inputType);
    reports.Message(messages, "Separ.Double");
    reports.Message(messages, "Info.TransferNumber", Number(j));
    reports.Message(messages, "Separ.Simple");
    reports.Message(messages, "Info.InputFile", baseName);
    if (!parsed) {
      ++counts.failures;
      reports.Message(messages, "Error.InputFileOrPath", inputs[j]);
    } else {
      reports.Message(messages, "Info.InputPath", folder);
      reports.Message(messages, "Info.InputType", inputType);
      reports.Message(messages, "Info.OutputType", outputTypes[j]);
      reports.Message(messages, "Separ.Simple");
      if (BLXBatchCheckOutputFolder(outputFolders[j]) != 0) {
        ++counts.failures;
        reports.Message(messages, "Error.OutputDirectory", outputFolders[j]);
      } else {
        // Mirrors the choice in Convert: whatever is not "blix" is written as a part, so the
        // extension fits the content.
        const DRXUnicodeString extension(outputTypes[j] == "blix" ? "blix" : "DRXPart");
        const DRXUnicodeString outputPath = BLXBatchOutputPath(outputFolders[j], baseName, extension);
        // A host error raised by a service fails this transfer only; its text is reported.
        DRXXHContext context;
        if (!context.Run(
                [&] { Convert(reports, inputs[j], outputTypes[j], outputPath, baseName, messages, counts); })) {
          DRXBaseUnknown* error = context.GetError();
          ++counts.failures;
          reports.Message(messages, "Error.HostError", ErrorText(error));
          // The error is released only after its text has been read into the report.
          if (error) error->Release();
        }
      }
    }
    // Integer percentage, published for failed transfers as well: three inputs give 33, 66 and
    // 100. The loop body runs only when n is at least 1, so the division is defined.
    if (publisher) publisher->PublishProgress(100 * j / n);
  }
  reports.Message(messages, "Separ.Double");
  Delete_Session(kSession, 0, 0);
  if (counts.failures == 0) {
    reports.Message(messages, "Info.BatchOK");
    return 0;
  }
  reports.Message(messages, "Error.NbErrors", Number(counts.failures));
  if (counts.successes > 0) reports.Message(messages, "Info.NbOK", Number(counts.successes));
  return counts.failures;
}

// Reads the job from the batch sections into three parallel lists, runs the transfers and returns
// the code, which is also what the "RC" line prints. 199 means there is no publisher or no batch
// object, 203 to 211 and 214 a job description that cannot be used. Otherwise the code is the
// number of unreadable output folders plus the result of the loop, so 0 means that nothing went
// wrong.
int BLXBatchMain() {
  DRXBatStatePubZPK* publisher = DRXBatStatePubZPK::GetZPKStatePub();
  if (!publisher) return 199;
  DRXBatchLogZPK::PutInLog(" \n ");
  const Reports reports;
  int code = 0;
  int warnings = 0;
  DRXXHContext context;
  // Run returns false when a host error ended the body early. `code` and `warnings` are declared
  // outside so that their values survive that.
  const bool ran = context.Run([&] {
    DRXIBatchZPK* batch = GetDRXIBatchZPK();
    if (!batch) {
      code = 199;
      return;
    }
    DRXBaseUnknown_var holdBatch = DRXAdopt<DRXBaseUnknown>(batch);
    reports.Log("Info.StartXML");
    // Returns nothing, so `return invalid(203);` logs, sets the code and leaves the enclosing
    // lambda in one statement. Interfaces still held must be released before it is called.
    auto invalid = [&](int c) {
      reports.Log("Error.InvalidXmlFile");
      code = c;
    };
    DRXListValDRXUnicodeString inputs, outputTypes, outputFolders, messages;

    DRXIBatchSection* section = nullptr;
    if (batch->GetInputSection(section) < 0 || !section) return invalid(203);
    DRXIBatchElementList* list = nullptr;
    const HRESULT listStatus = section->GetElementList(list);
    // The section is not needed once its list was asked for, so it is released before the status
    // is tested and the failing return has nothing left to free.
    Let(section);
    if (listStatus < 0 || !list) return invalid(204);
    int count = 0;
    if (list->GetCount(count) < 0 || count <= 0) {
      Let(list);
      return invalid(214);
    }
    for (int i = 0; i < count; ++i) {
      DRXIBatchValue* element = nullptr;
      if (list->GetElement(i, element) != S_OK || !element) {
        Let(list);
        return invalid(205);
      }
      DRXUnicodeString value;
      element->GetValue(value);
      inputs.Append(value);
      Let(element);
    }
    Let(list);

    // Both pointers were cleared by Let after the inputs, so the null tests here cannot be
    // satisfied by a stale pointer.
    if (batch->GetOutputSection(section) < 0 || !section) return invalid(206);
    if (section->GetElementList(list) < 0 || !list) {
      Let(section);
      return invalid(207);
    }
    int outputs = 0;
    // Inputs and outputs are paired by position, so a differing count rejects the whole job before
    // anything is converted.
    if (list->GetCount(outputs) < 0 || outputs != count) {
      Let(section);
      Let(list);
      return invalid(208);
    }
    for (int j = 0; j < outputs; ++j) {
      DRXIBatchValue* element = nullptr;
      if (list->GetElement(j, element) != S_OK || !element) {
        Let(section);
        Let(list);
        return invalid(209);
      }
      DRXUnicodeString folder;
      if (element->GetValue(folder) != S_OK) {
        if (warnings == 0) reports.Log("Warning.OutputDirectory");
        ++warnings;
        // An unreadable folder is a warning and not a refusal. The empty entry is still appended,
        // which keeps the folders in step with the inputs and types. The log line is written once,
        // however many folders are affected.
        folder = DRXUnicodeString();
      }
      outputFolders.Append(folder);
      DRXIBatchValue* argument = nullptr;
      // The elements are counted from 0 but the extension arguments from 1: element 0 goes with
      // "OutputExtension1". The argument comes from the section, which is why the section stays
      // held through this loop.
      if (section->GetSimpleArg(DRXString("OutputExtension") + Number(j + 1).ToString(), argument) != S_OK ||
          !argument) {
        Let(section);
        Let(list);
        Let(element);
        return invalid(210);
      }
      DRXUnicodeString type;
      if (argument->GetValue(type) != S_OK) {
        Let(section);
        Let(list);
        Let(element);
        Let(argument);
        return invalid(211);
      }
      outputTypes.Append(type);
      Let(argument);
      Let(element);
    }
    Let(section);
    Let(list);

    publisher->PublishProgress(1);
    reports.Log("Info.Start");
    // `code` is assigned only once the loop has returned, so a host error that escapes it leaves
    // the code at 0.
    code = warnings + BLXBatchTransferLoop(publisher, inputs, outputTypes, outputFolders, messages);
    for (const DRXUnicodeString& m : messages) {
      DRXBatchLogZPK::PutInLog(m);
      DRXBatchLogZPK::PutInLog("\n");
    }
    DRXBatchLogZPK::PutInLog(" *** ");
    publisher->PublishProgress(100);
    std::printf("=> RC = %d\n", code);
  });
  if (!ran) {
    // A host error outside the transfers: the code counted so far.
    if (DRXBaseUnknown* error = context.GetError()) error->Release();
    publisher->PublishProgress(100);
    // Falls back to the warnings counted while reading the outputs; a code that was already set is
    // kept.
    if (code == 0) code = warnings;
    std::printf("=> RC = %d\n", code);
  }
  std::fflush(stdout);
  return code;
}

namespace {

// Builds the exchange options from the current settings. A switch is on only when its setting is
// exactly 1, while the wire and shell mappings are passed on as they are.
DRXModelExchangeOptions OptionsFromSettings() {
  using O = BLXExtIOOptions;
  DRXModelExchangeOptions o;
  o.importCurves = O::geo_mapped(O::ImportCurves) == 1;
  o.importSurfaces = O::geo_mapped(O::ImportSurfaces) == 1;
  o.importFaces = O::geo_mapped(O::ImportFaces) == 1;
  o.importWires = O::geo_mapped(O::ImportWires) == 1;
  o.importShells = O::geo_mapped(O::ImportShells) == 1;
  o.wireMapping = O::wire_map_option();
  o.shellMapping = O::shell_map_option();
  o.exportCurves = O::export_geo_mapped(O::ExportCurves) == 1;
  o.exportSurfaces = O::export_geo_mapped(O::ExportSurfaces) == 1;
  return o;
}

}  // namespace

// Registers the function and not a filled set of options, so the settings are read when the
// provider is called and not at installation.
void BLXBatchInstallExchangeOptions() {
  DRXSetModelExchangeOptionsProvider(OptionsFromSettings);
}
