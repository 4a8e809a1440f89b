// KorBtShellOperator: splits a shell into shells of one face each.
//
// disassemble(shell) copies every face of the shell on its own, in shell
// order: each piece has its own surface, edges and vertices (an edge the
// shell's faces shared is no longer shared between the pieces); propagating
// attributes (names, source objects) follow. The shell itself stays as it
// is. With a dependency recorder every (shell face, piece) pair is recorded
// as a split, and reassembly records each (piece, new shell) pair as a
// generation. reassemble(container) puts every piece into a new shell of its
// own (the original shell's edge and vertex tolerances, the face's
// orientation flag kept), adds the shells to the container in order and
// appends them to `shells`; the pieces are then the shells'.
//
// Failures: a null shell or a shell without faces, a face that cannot be
// copied (nothing is kept); reassemble without pieces or without container, or
// a shell the container refuses (that shell is deleted, the shells added
// before stay). Pieces never reassembled go with the operator.
//
// Failure switch (tests): set_next_failure() makes the next disassemble fail
// as a face that cannot be copied would.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrFace;
class KorBrShell;
class KorBtContainer;
class KorObjectDependency;

class KOR_OPERATORS_API KorBtShellOperator {
 public:
  explicit KorBtShellOperator(KorObjectDependency* recorder = nullptr);
  ~KorBtShellOperator();
  KorBtShellOperator(const KorBtShellOperator&) = delete;
  KorBtShellOperator& operator=(const KorBtShellOperator&) = delete;

  KorResult disassemble(const KorBrShell* shell);
  KorResult reassemble(KorBtContainer* container, KorArray<KorBrShell*>* shells = nullptr);

  // Pieces waiting for reassembly.
  std::size_t n_pieces() const { return pieces_.size(); }

  static void set_next_failure(bool fail = true);

 private:
  void drop_pieces();

  KorObjectDependency* recorder_;
  KorArray<KorBrFace*> pieces_;  // owned until reassembled
  double edge_tolerance_ = 0.0;
  double vertex_tolerance_ = 0.0;
};
