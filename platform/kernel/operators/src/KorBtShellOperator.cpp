// Splitting a shell into single-face shells (see KorBtShellOperator.h).
#include "KorBtShellOperator.h"

#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBtCopyFactory.h"
#include "KorFailureSwitch.h"
#include "KorObjectDependency.h"

namespace {
// One switch for the whole process, not per operator: set_next_failure on one operator can make
// another's disassemble fail.
KorFailureSwitch<> g_shell_failure;
}  // namespace

KorBtShellOperator::KorBtShellOperator(KorObjectDependency* recorder) : recorder_(recorder) {}

KorBtShellOperator::~KorBtShellOperator() {
  drop_pieces();
}

void KorBtShellOperator::set_next_failure(bool fail) {
  if (fail)
    g_shell_failure.arm(true);
  else
    g_shell_failure.disarm();
}

void KorBtShellOperator::drop_pieces() {
  for (KorBrFace* face : pieces_) delete face;
  pieces_.clear();
}

KorResult KorBtShellOperator::disassemble(const KorBrShell* shell) {
  drop_pieces();
  // Taken before the input check, so a call refused for a null or empty shell goes through the
  // switch too.
  const bool injected = g_shell_failure.take().has_value();
  if (!shell || shell->n_faces() == 0) return KorResult::failure("KorBtShellOperator: no shell or no faces");
  // Kept for reassemble, which gives both tolerances to every shell it builds.
  edge_tolerance_ = shell->edge_tolerance();
  vertex_tolerance_ = shell->vertex_tolerance();
  KorBtCopyFactory copier;  // one copy run per face: nothing is shared between the pieces
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    KorBrFace* piece = injected ? nullptr : copier.make_copy(shell->face(i));
    if (!piece) {
      // All or nothing: if the third of five copies fails, the two already made are deleted.
      drop_pieces();
      return KorResult::failure("KorBtShellOperator: a face cannot be copied");
    }
    pieces_.append(piece);
  }
  // Recorded only once every copy exists, so no dependency names a piece that drop_pieces deleted.
  if (recorder_)
    for (std::size_t i = 0; i < pieces_.size(); ++i)
      recorder_->record_dependency(shell->face(i), pieces_[i], KorObjectDependency::Split);
  return KorResult();
}

// Wraps each piece in a shell of its own. A refusal stops the loop, but shells added earlier stay
// in the container.
KorResult KorBtShellOperator::reassemble(KorBtContainer* container, KorArray<KorBrShell*>* shells) {
  if (!container || pieces_.empty()) return KorResult::failure("KorBtShellOperator: nothing to reassemble");
  KorResult result;
  std::size_t used = 0;
  for (; used < pieces_.size(); ++used) {
    KorBrFace* face = pieces_[used];
    auto* shell = new KorBrShell(KorArray<KorBrFace*>{face}, edge_tolerance_, vertex_tolerance_);
    const bool taken = shell->n_faces() == 1;
    if (!taken || container->add_member(shell).failed()) {
      delete shell;  // lets a face it took go with it
      if (!taken) delete face;
      // The refused piece is already deleted; counting it as used keeps its pointer out of rest
      // and prevents a second delete.
      ++used;
      result = KorResult::failure("KorBtShellOperator: a shell was refused");
      break;
    }
    if (recorder_) recorder_->record_dependency(face, shell, KorObjectDependency::Generation);
    if (shells) shells->append(shell);
  }
  // Pieces not reached stay with the operator and go with it.
  KorArray<KorBrFace*> rest;
  // With five pieces and a refusal at index 2, used is 3, so pieces 3 and 4 remain for another
  // call.
  for (std::size_t i = used; i < pieces_.size(); ++i) rest.append(pieces_[i]);
  pieces_ = rest;
  return result;
}
