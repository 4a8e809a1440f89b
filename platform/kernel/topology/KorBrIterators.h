// Iterators over the parts of faces and shells (kernel iterator protocol:
// reset, done, current_item, next; first resets). They read the entity when
// they are reset, so reset them after the topology changed.
//   KorBrFaceEdgeItr     every edge of a face once, in face order
//   KorBrFaceDirEdgeItr  every directed edge of a face, in face order
//   KorBrShellFaceItr    the faces of a shell in order
//   KorBrShellEdgeItr    every edge of a shell once, in order of first use
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorIterator.h"
#include "KorTopologyExport.h"

class KorBrDirEdge;
class KorBrEdge;
class KorBrFace;
class KorBrShell;

// Iterates over a snapshot array of entities taken by reset().
template <class T>
class KorBrSnapshotIterator : public KorDynIterator<T> {
 public:
  void reset() override {
    items_.clear();
    fill(items_);
    index_ = 0;
  }
  bool done() const override { return index_ >= items_.size(); }
  void next() override {
    if (!done()) ++index_;
  }
  const T* current_item() const override { return done() ? nullptr : items_[index_]; }
  // The current item for changing it.
  T* current() const { return done() ? nullptr : items_[index_]; }
  std::size_t count() const { return items_.size(); }

 protected:
  virtual void fill(KorArray<T*>& items) const = 0;

 private:
  KorArray<T*> items_;
  std::size_t index_ = 0;
};

class KOR_TOPOLOGY_API KorBrFaceEdgeItr : public KorBrSnapshotIterator<KorBrEdge> {
 public:
  explicit KorBrFaceEdgeItr(const KorBrFace* face) : face_(face) { reset(); }

 protected:
  void fill(KorArray<KorBrEdge*>& items) const override;

 private:
  const KorBrFace* face_;
};

class KOR_TOPOLOGY_API KorBrFaceDirEdgeItr : public KorBrSnapshotIterator<KorBrDirEdge> {
 public:
  explicit KorBrFaceDirEdgeItr(const KorBrFace* face) : face_(face) { reset(); }

 protected:
  void fill(KorArray<KorBrDirEdge*>& items) const override;

 private:
  const KorBrFace* face_;
};

class KOR_TOPOLOGY_API KorBrShellFaceItr : public KorBrSnapshotIterator<KorBrFace> {
 public:
  explicit KorBrShellFaceItr(const KorBrShell* shell) : shell_(shell) { reset(); }

 protected:
  void fill(KorArray<KorBrFace*>& items) const override;

 private:
  const KorBrShell* shell_;
};

class KOR_TOPOLOGY_API KorBrShellEdgeItr : public KorBrSnapshotIterator<KorBrEdge> {
 public:
  explicit KorBrShellEdgeItr(const KorBrShell* shell) : shell_(shell) { reset(); }

 protected:
  void fill(KorArray<KorBrEdge*>& items) const override;

 private:
  const KorBrShell* shell_;
};
