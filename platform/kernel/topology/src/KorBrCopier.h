// KorBrCopier: one deep-copy run over B-rep entities and geometry (not
// installed). Every original is copied at most once per run; later requests
// for the same original answer the same copy, so sharing survives. The run
// remembers (original, copy) pairs in the order the copies were made.
#pragma once

#include <unordered_map>
#include <vector>

#include "KorCgEntity.h"

class KorBrBoundary;
class KorBrDirEdge;
class KorBrEdge;
class KorBrFace;
class KorBrLoop;
class KorBrShell;
class KorBrVertex;
class KorBrWire;
class KorCgSurface;

class KorBrCopier {
 public:
  struct Pair {
    const KorCgEntity* original;
    KorCgEntity* copy;
    bool top;  // asked for by copy(), not made as part of another copy
  };

  // A copy of any kernel entity: B-rep entities deeply, surface curves with
  // their surface re-pointed to the surface's copy when there is one, other
  // geometry by clone(). Null for null or an entity whose clone fails.
  KorCgEntity* copy(const KorCgEntity* entity);
  // The copy of an original made in this run, or null.
  KorCgEntity* lookup(const KorCgEntity* original) const;
  const std::vector<Pair>& pairs() const { return pairs_; }

  KorBrVertex* copy_vertex(const KorBrVertex* vertex);
  KorBrEdge* copy_edge(const KorBrEdge* edge);
  KorBrDirEdge* copy_diredge(const KorBrDirEdge* diredge);
  KorBrLoop* copy_loop(const KorBrLoop* loop);
  KorBrBoundary* copy_boundary(const KorBrBoundary* boundary);
  KorBrFace* copy_face(const KorBrFace* face);
  KorBrShell* copy_shell(const KorBrShell* shell);
  KorBrWire* copy_wire(const KorBrWire* wire);
  KorCgEntity* copy_geometry(const KorCgEntity* geometry);

 private:
  void note(const KorCgEntity* original, KorCgEntity* copy);
  std::unordered_map<const KorCgEntity*, KorCgEntity*> map_;
  std::vector<Pair> pairs_;
  bool pending_top_ = false;
};
