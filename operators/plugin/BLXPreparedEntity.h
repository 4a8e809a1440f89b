// BLXPreparedEntity: the face or edge an operator takes from its body before
// the run (smoothing, reduction): the preparation lists the faces and edges of
// the body's container (shells give their faces, wires their edges, loose
// faces and edges count themselves) and keeps a copy of the only one; the run
// finds the matching face or edge in its copy of the body again.
//
// A failed preparation lets any earlier prepared entity go: a run after it
// finds nothing prepared (2) instead of working on a body seen before.
#pragma once

#include <memory>

#include "BLXOperatorPluginExport.h"
#include "KorArray.h"

class KorBrContainer;
class KorBrEdge;
class KorBrFace;
class KorCgEntity;

class BLX_OPERATOR_PLUGIN_API BLXPreparedEntity {
 public:
  enum Kind { None = 0, Face = 1, Edge = 2 };

  BLXPreparedEntity();
  BLXPreparedEntity(const BLXPreparedEntity&) = delete;
  BLXPreparedEntity& operator=(const BLXPreparedEntity&) = delete;
  ~BLXPreparedEntity();

  // The faces and edges of the container in container order; false for a
  // null container.
  static bool ListFacesAndEdges(const KorBrContainer* container, KorArray<KorCgEntity*>& entities);

  // Keeps a copy of the container's only face or edge: 0; none or several
  // (or a copy that cannot be made): 2, and nothing stays prepared.
  int Prepare(const KorBrContainer* container);
  // Lets the prepared entity go.
  void Release();

  Kind kind() const { return kind_; }
  // The prepared copy (owned here), null when of the other kind or none.
  KorBrFace* face() const;
  KorBrEdge* edge() const;

  // The container's only face or edge, which must be of the prepared kind:
  // 0 and `listed` set; 2 when nothing is prepared, the container holds no
  // or several faces and edges, or the one it holds is of the other kind
  // (the body changed since the preparation).
  int Match(const KorBrContainer* container, KorCgEntity*& listed) const;

 private:
  std::unique_ptr<KorCgEntity> entity_;
  Kind kind_ = None;
};
