// The flat-region (shell) input/output class: defaults and the input test.
#include "BLXCLADiagFlatRegionShell.h"

// Sets the starting values of the shell analysis and tests that there is a live body to analyse.
DRX_IMPLEMENT_CLASS(BLXCLADiagFlatRegionShell, BLXTopOperator)

BLXCLADiagFlatRegionShell::BLXCLADiagFlatRegionShell()
    : lengthEnabled_(0),
      type_(BLXIDiagFlatRegionShellOperator::FlatRegionType0),
      tessellationLength_(10.0),
      tolerance_(0.1),
      length_(100.0),
      distance_(1.0),
      ignored_(0) {}

BLXCLADiagFlatRegionShell::~BLXCLADiagFlatRegionShell() = default;

int BLXCLADiagFlatRegionShell::Check() const {
  // The null test must come first, since IsDisposed is called through the handle.
  return shell_ && !shell_->IsDisposed() ? BLXOperatorState::Success : BLXOperatorState::NoInput;
}
