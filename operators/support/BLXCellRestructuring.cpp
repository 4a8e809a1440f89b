// Cell restructuring of an operator's result container.
#include "BLXCellRestructuring.h"

#include "BLXAssertion.h"
#include "BLXCellRestructuringParameters.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSurface.h"

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtNoResultContainer = 38;
constexpr int kAtUnknownRestructuringType = 40;
constexpr int kAtUnusableMember = 42;
constexpr int kAtShellNotOriented = 46;

namespace {

bool FaceUsable(const KorBrFace* face) {
  return face && face->geometry() && face->geometry()->is_valid();
}

// Shells and bare faces are judged by their surfaces alone, other members by their own validity. A
// shell without faces passes, because the loop finds nothing to reject.
bool MemberUsable(const KorCgEntity* member) {
  if (!member) return false;
  if (const KorBrShell* shell = KorBrShell::cast(member)) {
    for (std::size_t i = 0; i < shell->n_faces(); ++i)
      if (!FaceUsable(shell->face(i))) return false;
    return true;
  }
  if (const KorBrFace* face = KorBrFace::cast(member)) return FaceUsable(face);
  return member->is_valid();
}

int Refuse(int code, int line) {
  BLXSoftAssertion(__FILE__, line);
  return code;
}

}  // namespace

int ApplyCellRestructuring(KorBtContainer* resultContainer, const BLXCellRestructuringParameters& parameters,
                           KorBtContainer* /*temporaryContainer*/, KorObjectDependency* /*dependencyRecorder*/) {
  // Tested before the container, so a disabled request answers 0 even when the container is null.
  if (!parameters.GetCellRestructuringEnabled()) return 0;
  if (!resultContainer) return Refuse(-1, kAtNoResultContainer);
  const int type = parameters.GetRestructuringType();
  if (type < 0 || type > 2) return Refuse(-2, kAtUnknownRestructuringType);
  // All members are checked before any shell is turned, so the refusals up to -3 leave the
  // container untouched.
  for (const KorCgEntity* member : *resultContainer)
    if (!MemberUsable(member)) return Refuse(-3, kAtUnusableMember);
  if (parameters.GetPropagateShellNormalFlag()) {
    // Stops at the first shell that fails: if the second of three does, the first stays oriented
    // and the third is not tried.
    for (KorCgEntity* member : *resultContainer)
      if (KorBrShell* shell = KorBrShell::cast(member))
        if (!shell->orientate_normal(0).ok()) return Refuse(-4, kAtShellNotOriented);
  }
  return 0;
}
