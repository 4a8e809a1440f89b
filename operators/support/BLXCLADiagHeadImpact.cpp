// The head-impact input/output class: defaults and the input test.
#include "BLXCLADiagHeadImpact.h"

// Sets the starting values of the head-impact analysis and tests only the analysed body.
DRX_IMPLEMENT_CLASS(BLXCLADiagHeadImpact, BLXTopOperator)

BLXCLADiagHeadImpact::BLXCLADiagHeadImpact()
    : lengthEnabled_(0),
      separateEnabled_(0),
      individualEnabled_(0),
      length_(10.0),
      tolerance_(0.1),
      radius_(80.0),
      curvatureRadius_(10.0),
      curvatureRange_(100.0),
      ignored_(0) {}

BLXCLADiagHeadImpact::~BLXCLADiagHeadImpact() = default;

// The separate and individual bodies and their parameter lists are not tested here, so Success
// says nothing about them.
int BLXCLADiagHeadImpact::Check() const {
  return object_ && !object_->IsDisposed() ? BLXOperatorState::Success : BLXOperatorState::UnusableInput;
}
