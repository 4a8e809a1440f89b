// BLXCLAKorInvert: the invert operator plug-in. The objects (bodies whose
// containers hold surfaces, shells or wires) are inverted by the kernel's
// KorInvert with the code of the invert mode, relative to a cell that the
// reference picks (modes 16 to 18). Normally the inverted geometry comes back
// as one result body; in datum mode each object is converted on its own with
// a dependency recorder of its own and comes back as a body of its own with a
// journal of its own (GetNumberOfResults, GetResultData).
//
// Mode to kernel code:
//   mode  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 others
//   code 17  0  5  6  4  2  7  8  9 10 11 12 13 14 15 16  1  3  1  0
//
// States: 3 output present, 4 own component missing (4 wins); mode 19
// returns the early state at once (counts 0, no PostRun); 2 no object; 7 an
// object fails the continuity test; 2 conversion failed or no container; 2
// reference cell not found (modes 16 to 18; a position outside the converted
// objects too); 2 the kernel operator cannot be built; 21 no result with one
// shell (classification 1, catalogue "BLXCLAKorInvert"); 6 no result body.
//
// Result numbers (datum mode): each result's 1-based position in the object
// list, so that they name the right objects when an object was left out.
#pragma once

#include "BLXCLAInvert.h"
#include "BLXInvertParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "DRXCollections.h"

class DRXCGMJournalList;
class DRXTopData;

class BLXCLAKorInvert : public BLXOperatorPlugin<BLXCLAInvert, BLXInvertParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorInvert)
 public:
  // Operation-specific state (classification 1).
  static constexpr int kNoSingleShell = 21;

  BLXCLAKorInvert();
  ~BLXCLAKorInvert() override;

  int Run() override;

  // The kernel code of an invert mode (the table above).
  static int KernelCode(int mode);

  // Datum mode: the number of result bodies (0 after a run outside datum mode).
  virtual int GetNumberOfResults();
  // Datum mode: for index 1..GetNumberOfResults() the result number, body and
  // the operator's top data carrying that result's journal; outside, number
  // 1 and null body and top data. The top data stays the operator's.
  virtual void GetResultData(int index, int& number, BLXBody_var& body, DRXTopData*& topData);

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  void ClearResults();

  DRXRawCollint resultNumbers_;
  DRXListValBLXBody_var resultBodies_;
  std::vector<DRXCGMJournalList*> resultJournals_;  // owned
  DRXTopData* topData_ = nullptr;                   // owned, made on first demand
};
