// The host batch framework: the batch parameters (written by a job's frame as
// an XML file, read back in the batch process through DRXIBatchZPK), the
// batch log, the state publisher, the job frame base DRXBatchFrame, and the
// test switches that make each service fail.
//
// The batch process finds its job through two environment variables, which
// the runner (drxbatch) sets:
//   DRX_BATCH_PARAMETERS   the parameters file of the job
//   DRX_BATCH_LOG          the log file the job appends to (none: the log is kept in memory only)
//
// Parameters file (UTF-8; text content kept exactly, blanks included; the five
// XML escapes and character references &#N; / &#xN; are understood):
//   <?xml version="1.0" encoding="UTF-8"?>
//   <DRXBatchParameters version="1">
//    <Input>
//     <File name="FileToProcess" type="1" filter="">/path/of/input</File>
//    </Input>
//    <Output>
//     <Folder name="OutputFolder" type="1" filter="*" display="...">/output/folder</Folder>
//     <Arg name="OutputExtension1">blix</Arg>
//    </Output>
//   </DRXBatchParameters>
// A file that does not read (missing, above 16 MiB, not this XML) leaves both
// sections unavailable; a missing section leaves that section unavailable.
// At most 1,000,000 elements are read per section.
#pragma once

#include <string>
#include <vector>

#include "DRXBaseUnknown.h"
#include "DRXBatchExport.h"
#include "DRXDialog.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"

#define DRX_GUID(name, text) DRX_BATCH_API DRX_GUID_DECLARE(name, text)
#include "DRXBatchIdentifiers.def"
#undef DRX_GUID

// ---- writing the parameters (interactive side) --------------------------------------

class DRX_BATCH_API DRXBatchParameters {
 public:
  DRXBatchParameters() = default;

  HRESULT BeginInput();
  HRESULT InsertFile(const DRXString& name, const DRXUnicodeString& path, const DRXUnicodeString& filter, int fileType);
  HRESULT EndInput();
  HRESULT BeginOutput();
  HRESULT InsertFolder(const DRXString& name, const DRXUnicodeString& folder, const DRXUnicodeString& display,
                       int fileType, const DRXUnicodeString& filter);
  HRESULT InsertSimpleArg(const DRXString& name, const DRXUnicodeString& value);
  // S_OK, or E_FAIL when no output section was begun.
  HRESULT EndOutput();

  // The parameters as the XML text above.
  std::string ToXml() const;
  // Writes ToXml() to `path`: S_OK, or E_FAIL when the file cannot be written.
  HRESULT Save(const char* path) const;

  struct Entry {
    std::string kind;  // "File", "Folder" or "Arg"
    std::string name;
    std::string value;
    std::string filter;
    std::string display;
    int type = 0;
  };
  const std::vector<Entry>& GetInput() const noexcept { return input_; }
  const std::vector<Entry>& GetOutput() const noexcept { return output_; }

 private:
  std::vector<Entry> input_;
  std::vector<Entry> output_;
  int section_ = 0;  // 0 none, 1 input, 2 output
  bool outputBegun_ = false;
};

// ---- reading the parameters (batch side) --------------------------------------------

class DRX_BATCH_API DRXIBatchValue : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIBatchValue)
 public:
  virtual HRESULT GetValue(DRXUnicodeString& text) = 0;
};

class DRX_BATCH_API DRXIBatchElementList : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIBatchElementList)
 public:
  virtual HRESULT GetCount(int& count) = 0;
  // The element at a 0-based index (one reference for the caller): S_OK, or a
  // non-zero status with a null element.
  virtual HRESULT GetElement(int index, DRXIBatchValue*& element) = 0;
};

class DRX_BATCH_API DRXIBatchSection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIBatchSection)
 public:
  virtual HRESULT GetElementList(DRXIBatchElementList*& list) = 0;
  // The simple argument of that name (output section).
  virtual HRESULT GetSimpleArg(const DRXString& name, DRXIBatchValue*& argument) = 0;
};

class DRX_BATCH_API DRXIBatchZPK : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIBatchZPK)
 public:
  virtual HRESULT GetInputSection(DRXIBatchSection*& section) = 0;
  virtual HRESULT GetOutputSection(DRXIBatchSection*& section) = 0;
};

// The batch interface of the current job (one reference for the caller), or
// null when no job is set (DRX_BATCH_PARAMETERS) or the switch says so.
DRX_BATCH_API DRXIBatchZPK* GetDRXIBatchZPK();
// The same over a given parameters file (tests, the runner).
DRX_BATCH_API DRXIBatchZPK* DRXOpenBatchParameters(const char* path);

// ---- log and state publisher --------------------------------------------------------

class DRX_BATCH_API DRXBatchLogZPK {
 public:
  // Appends the text unchanged to the job's log.
  static void PutInLog(const DRXUnicodeString& text);
  // Everything this process put in the log since the last Clear.
  static const std::string& GetText();
  static void Clear();
};

class DRX_BATCH_API DRXBatStatePubZPK {
 public:
  // The publisher of the job, or null when the switch says so.
  static DRXBatStatePubZPK* GetZPKStatePub();
  // Publishes the progress of the job in percent (every value is recorded).
  void PublishProgress(int percent);
  static const std::vector<int>& GetPublished();
  static void ClearPublished();
};

// ---- the job frame --------------------------------------------------------------------

class DRX_BATCH_API DRXBatchFrame : public DRXDlgFrame {
 public:
  DRXBatchFrame(DRXDialog* parent, const DRXString& name, long style);
  const char* GetKind() const override { return "DRXBatchFrame"; }
  // Writes the job's parameters; the base has none to write.
  virtual HRESULT WriteBatchParameters(DRXBatchParameters* parameters);
};

// ---- test switches --------------------------------------------------------------------

enum class DRXBatchFailPoint {
  StatePublisher,  // GetZPKStatePub answers null
  BatchInterface,  // GetDRXIBatchZPK answers null
  InputSection,    // GetInputSection fails
  OutputSection,
  InputList,  // GetElementList of the input section fails
  OutputList,
  InputCount,  // GetCount of the input list fails
  OutputCount,
  InputElement,  // GetElement of the input list fails
  OutputElement,
  OutputValue,  // GetValue of an output folder element fails
  SimpleArg,    // GetSimpleArg fails
  SimpleArgValue,
  Count
};

// The call at `point` after `successes` further successful calls there fails
// (once); a negative value disarms the point.
DRX_BATCH_API void DRXBatchFailNext(DRXBatchFailPoint point, int successes = 0);
DRX_BATCH_API void DRXBatchClearFailures();
// Consumes one call at `point`: true when it is to fail now.
DRX_BATCH_API bool DRXBatchShouldFail(DRXBatchFailPoint point);
