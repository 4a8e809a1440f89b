// KorBrLoop (a closed chain of directed edges on a face) and KorBrBoundary
// (one boundary of a face: a first loop and an optional second loop).
//
// Loop orientation on a face: walking the loop in its direction keeps the
// face's material on the left in the surface's parameter plane (u to the
// right, v up): an outer loop runs counter-clockwise, a hole clockwise.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorBrEntity.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorBrLoop : public KorBrEntity {
  KOR_DECLARE_TYPE(KorBrLoop, KorBrEntity)
 public:
  KorBrLoop() = default;
  // Releases the directed edges.
  ~KorBrLoop() override;

  KOR_BR_CAST(KorBrLoop)
  // A lone copy of the loop with its directed edges, their edges and
  // vertices (shared ones stay shared).
  KorBrLoop* clone() const override;

  std::size_t n_diredges() const { return diredges_.size(); }
  KorBrDirEdge* diredge(std::size_t index) const { return index < diredges_.size() ? diredges_[index] : nullptr; }
  // Index of a directed edge, -1 when it is not in the loop.
  long index_of(const KorBrDirEdge* diredge) const { return diredges_.find(const_cast<KorBrDirEdge*>(diredge)); }

  // Takes a directed edge (counted reference): after `predecessor`, or before
  // it when `before` is set; with no predecessor at the end (or at the front
  // when `before` is set). Refused (failure) for null, a directed edge that
  // already lies in a loop, or a predecessor that is not in this loop.
  KorResult attach_diredge(KorBrDirEdge* diredge, KorBrDirEdge* predecessor = nullptr, bool before = false);
  // Hands a directed edge back (no delete); failure when it is not here.
  KorResult detach_diredge(KorBrDirEdge* diredge);

  KorBrBoundary* boundary() const { return boundary_; }
  KorBrFace* face() const;

  // Gap at the junction after directed edge k (to k + 1, cyclically): the
  // distance in space between the loop-wise end of k and the loop-wise start
  // of its successor. -1 when a point is missing.
  double junction_gap(std::size_t k) const;

  bool is_valid() const override;
  // Every directed edge is valid, consecutive directed edges meet in space
  // within the edges' tolerance and share their vertex when both have one.
  KorResult check_validity() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  friend class KorBrBoundary;
  friend class KorBrDirEdge;
  KorArray<KorBrDirEdge*> diredges_;
  KorBrBoundary* boundary_ = nullptr;
};

class KOR_TOPOLOGY_API KorBrBoundary : public KorBrEntity {
  KOR_DECLARE_TYPE(KorBrBoundary, KorBrEntity)
 public:
  KorBrBoundary() = default;
  // Releases the loops.
  ~KorBrBoundary() override;

  KOR_BR_CAST(KorBrBoundary)
  KorBrBoundary* clone() const override;

  KorBrLoop* loop1() const { return loops_[0]; }
  KorBrLoop* loop2() const { return loops_[1]; }
  // Number of loops present (0 to 2); loop(i) counts present loops only.
  std::size_t n_loops() const { return (loops_[0] ? 1u : 0u) + (loops_[1] ? 1u : 0u); }
  KorBrLoop* loop(std::size_t index) const;
  // Takes a loop (counted reference) into the first or second slot. Refused
  // for null, a loop already in a boundary or an occupied slot.
  KorResult attach_loop1(KorBrLoop* loop);
  KorResult attach_loop2(KorBrLoop* loop);
  // Hands a loop back (no delete); failure when it is not here.
  KorResult detach_loop(KorBrLoop* loop);

  KorBrFace* face() const { return face_; }

  bool is_valid() const override;
  KorResult check_validity() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  friend class KorBrFace;
  friend class KorBrLoop;
  KorResult attach_loop(KorBrLoop* loop, int slot);
  KorBrLoop* loops_[2] = {nullptr, nullptr};
  KorBrFace* face_ = nullptr;
};
