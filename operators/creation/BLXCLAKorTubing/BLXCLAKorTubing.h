// BLXCLAKorTubing: the tubing operator plug-in. It builds a tube along the
// guide, oriented by the moving-frame body, through the kernel operator
// KorBtTubing, and reports the circular and reference deviations, the local
// plane and, when asked, four auxiliary bodies (axis, start and end sections,
// trim curves).
//
// Run: model cleared, PreRun, four auxiliary containers when auxiliary bodies
// are used; own parameters of another class 4, then an output present 3,
// then no factory 2 (the later rule wins). Guide and moving frames to
// containers (missing or empty: 2), support surfaces (a conversion that fails
// is only reported); a new separator; parameters missing or journal type 0
// give 4 over every earlier state. The arc angles normalised (a non-finite
// angle: 2), the centre offset, the kernel with its settings; a failed run is
// classified and numbered (0 or below 5, 100 21, 101 22, others 23), else the
// result-quality check. Whenever the kernel ran: its result and temporary
// objects, the deviations and the local plane; on success cell restructuring
// and the result body (6).
#pragma once

#include <cstdint>

#include "BLXCLATubing.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXTubingParameters.h"

class BLXCLAKorTubing : public BLXOperatorPlugin<BLXCLATubing, BLXTubingParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorTubing)
 public:
  BLXCLAKorTubing();
  ~BLXCLAKorTubing() override;

  int Run() override;

  // The adaptor's number of auxiliary containers.
  virtual std::uint64_t GetNumberOfAuxiliaryBodies();
  // True when the adaptor holds exactly four auxiliary containers, the index
  // is below four and the adaptor's auxiliary body does not fail; otherwise
  // false, with a soft assertion for a count other than four or an index out
  // of range.
  virtual bool GetAuxiliaryBody(std::uint64_t index, BLXBody_var& body);

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
