// The assemble-shells input/output class and the pass-through query.
#include "BLXCLAAssembleShells.h"

#include <cmath>

#include "BLXKorBody.h"
#include "KorBrContainer.h"
#include "KorBrShell.h"

DRX_IMPLEMENT_CLASS(BLXCLAAssembleShells, BLXTopOperator)

bool BLXIsPassThroughBody(const BLXBody* body) {
  const KorBtContainer* container = BLXGetBodyContainer(body);
  if (!container) return false;
  bool shell = false;
  for (KorCgEntity* member : *container) {
    KorBrShell* s = KorBrShell::cast(member);
    // Members that are not shells are skipped and do not affect the answer.
    if (!s) continue;
    shell = true;
    // A shell without faces disqualifies the body, even if its shape is Closed.
    if (s->n_faces() == 0 || s->shape() != KorBrShell::Closed) return false;
  }
  // Still false when the container held no shell.
  return shell;
}

BLXCLAAssembleShells::BLXCLAAssembleShells() = default;

BLXCLAAssembleShells::~BLXCLAAssembleShells() = default;

int BLXCLAAssembleShells::Check() const {
  // Zero, negative values, infinities and NaN are all refused.
  if (!std::isfinite(resolution_) || !(resolution_ > 0.0)) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
