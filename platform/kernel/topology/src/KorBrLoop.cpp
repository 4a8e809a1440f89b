// KorBrLoop and KorBrBoundary.
#include "KorBrLoop.h"

#include <algorithm>
#include <string>

#include "KorBrCopier.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrGeom.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"

// Keeps the order and ownership of directed edges in a loop, and of up to two loops in a boundary.
// Attaching takes a reference and sets the child's back pointer, detaching undoes both, and a
// child that already has a parent is refused, so it never sits in two places. Changes also reset
// the cached data of the face reached through the back pointers. Validity, boxes and
// transformations pass from the boundary down to its loops and on to their directed edges or
// edges.
KOR_DEFINE_TYPE(KorBrLoop);
KOR_DEFINE_TYPE(KorBrBoundary);

// ---- KorBrLoop

KorBrLoop::~KorBrLoop() {
  // The boundary holds a plain pointer to this loop, so its slot must be emptied or it would
  // dangle.
  if (boundary_) {
    for (KorBrLoop*& slot : boundary_->loops_)
      if (slot == this) slot = nullptr;
  }
  // The list is moved out first, so this loop is already empty while its directed edges are let go
  // one by one.
  KorArray<KorBrDirEdge*> held;
  held.swap(diredges_);
  for (KorBrDirEdge* d : held) {
    // The back pointer goes before the release: a directed edge that lives on through other
    // references must not point to a dead loop.
    d->loop_ = nullptr;
    KorBr_release(d);
  }
}

KorBrLoop* KorBrLoop::clone() const {
  KorBrCopier copier;
  return copier.copy_loop(this);
}

KorBrFace* KorBrLoop::face() const {
  return boundary_ ? boundary_->face() : nullptr;
}

KorResult KorBrLoop::attach_diredge(KorBrDirEdge* diredge, KorBrDirEdge* predecessor, bool before) {
  if (!diredge) return kor_br::fail("KorBrLoop::attach_diredge: no directed edge");
  if (diredge->loop_) return kor_br::fail("KorBrLoop::attach_diredge: the directed edge lies in a loop already");
  // Without a predecessor the new directed edge goes to the front or the end. With one at index 2,
  // before gives position 2, which pushes the predecessor to 3, and otherwise position 3 is used.
  std::size_t at = before ? 0 : diredges_.size();
  if (predecessor) {
    const long p = diredges_.find(predecessor);
    if (p < 0) return kor_br::fail("KorBrLoop::attach_diredge: the predecessor is not in this loop");
    at = before ? static_cast<std::size_t>(p) : static_cast<std::size_t>(p) + 1;
  }
  diredges_.insert(at, diredge);
  diredge->add_ref();
  diredge->loop_ = this;
  invalidate_cache();
  if (KorBrFace* f = face()) f->invalidate_cache();
  return KorResult();
}

KorResult KorBrLoop::detach_diredge(KorBrDirEdge* diredge) {
  const long at = diredge ? diredges_.find(diredge) : -1;
  if (at < 0) return kor_br::fail("KorBrLoop::detach_diredge: the directed edge is not in this loop");
  diredges_.remove(static_cast<std::size_t>(at));
  // The back pointer is cleared before the reference is given up, as the directed edge may not
  // outlive that call.
  diredge->loop_ = nullptr;
  diredge->remove_ref();
  if (KorBrFace* f = face()) f->invalidate_cache();
  return KorResult();
}

double KorBrLoop::junction_gap(std::size_t k) const {
  const std::size_t n = diredges_.size();
  // A negative result means the gap cannot be measured: the index is too large or an end point is
  // not available. True gaps are zero or more.
  if (k >= n) return -1.0;
  KorUVPar uv;
  Kor3dPoint a, b;
  if (!diredges_[k]->get_loop_end_point(uv, a)) return -1.0;
  // The modulo joins the last directed edge to the first. With n = 4, k = 3 measures from the end
  // of 3 to the start of 0; with n = 1 a single directed edge is measured against itself.
  if (!diredges_[(k + 1) % n]->get_loop_start_point(uv, b)) return -1.0;
  return a.distance(b);
}

bool KorBrLoop::is_valid() const {
  return check_validity().ok();
}

KorResult KorBrLoop::check_validity() const {
  const std::size_t n = diredges_.size();
  if (n == 0) return kor_br::fail("KorBrLoop: the loop has no directed edge");
  for (std::size_t k = 0; k < n; ++k) {
    KorResult r = diredges_[k]->check_validity();
    if (r.failed())
      return kor_br::fail("KorBrLoop: directed edge " + std::to_string(k) + ": " + std::string(r.message().c_str()));
  }
  for (std::size_t k = 0; k < n; ++k) {
    const KorBrDirEdge* a = diredges_[k];
    const KorBrDirEdge* b = diredges_[(k + 1) % n];
    // The looser of the two edges decides, but never below the kernel's point tolerance. Edge
    // tolerances of 0.001 and 0.01 allow a gap of 0.01.
    double tol = Kor3dResObj::same_point_tol();
    if (a->edge()) tol = std::max(tol, a->edge()->check_tolerance());
    if (b->edge()) tol = std::max(tol, b->edge()->check_tolerance());
    const double gap = junction_gap(k);
    // A gap of -1 counts as open too, so a junction that cannot be evaluated fails the check.
    if (gap < 0.0 || gap > tol)
      return kor_br::fail("KorBrLoop: the loop is not closed: gap " + std::to_string(gap) + " between directed edges " +
                          std::to_string(k) + " and " + std::to_string((k + 1) % n));
    const KorBrVertex* va = a->loop_end_vertex();
    const KorBrVertex* vb = b->loop_start_vertex();
    // Vertices are compared by identity: two separate vertices at the same place fail, while a
    // missing vertex on either side is accepted.
    if (va && vb && va != vb)
      return kor_br::fail("KorBrLoop: directed edges " + std::to_string(k) + " and " + std::to_string((k + 1) % n) +
                          " do not share their vertex");
  }
  return KorResult();
}

Kor3dBBox KorBrLoop::bbox() const {
  Kor3dBBox box;
  for (const KorBrDirEdge* d : diredges_) box.add(d->bbox());
  return box;
}

KorResult KorBrLoop::transform(const Kor3dTransform& transformation) {
  // A loop can use one edge twice, as along a seam; without this list that edge would be
  // transformed twice.
  KorArray<KorBrEdge*> done;
  KorResult r;
  for (KorBrDirEdge* d : diredges_) {
    KorBrEdge* e = d->edge();
    if (!e || done.contains(e)) continue;
    done.append(e);
    r.merge(e->transform(transformation));
  }
  return r;
}

// ---- KorBrBoundary

KorBrBoundary::~KorBrBoundary() {
  // Unhooks this boundary from its face first, so that the face keeps no pointer to it.
  if (face_) {
    const long at = face_->boundaries_.find(this);
    if (at >= 0) face_->boundaries_.remove(static_cast<std::size_t>(at));
  }
  for (KorBrLoop*& slot : loops_) {
    KorBrLoop* l = slot;
    slot = nullptr;
    if (l) {
      l->boundary_ = nullptr;
      KorBr_release(l);
    }
  }
}

KorBrBoundary* KorBrBoundary::clone() const {
  KorBrCopier copier;
  return copier.copy_boundary(this);
}

KorBrLoop* KorBrBoundary::loop(std::size_t index) const {
  // The index counts filled slots only: with the first slot empty and the second taken, index 0
  // gives the second loop. Past the last loop the result is null.
  std::size_t i = 0;
  for (KorBrLoop* l : loops_) {
    if (!l) continue;
    if (i == index) return l;
    ++i;
  }
  return nullptr;
}

KorResult KorBrBoundary::attach_loop(KorBrLoop* loop, int slot) {
  if (!loop) return kor_br::fail("KorBrBoundary::attach_loop: no loop");
  if (loop->boundary_) return kor_br::fail("KorBrBoundary::attach_loop: the loop lies in a boundary already");
  if (loops_[slot]) return kor_br::fail("KorBrBoundary::attach_loop: the slot is taken");
  loops_[slot] = loop;
  loop->add_ref();
  loop->boundary_ = this;
  if (face_) face_->invalidate_cache();
  return KorResult();
}

KorResult KorBrBoundary::attach_loop1(KorBrLoop* loop) {
  return attach_loop(loop, 0);
}
KorResult KorBrBoundary::attach_loop2(KorBrLoop* loop) {
  return attach_loop(loop, 1);
}

KorResult KorBrBoundary::detach_loop(KorBrLoop* loop) {
  for (KorBrLoop*& slot : loops_) {
    if (loop && slot == loop) {
      slot = nullptr;
      loop->boundary_ = nullptr;
      loop->remove_ref();
      if (face_) face_->invalidate_cache();
      return KorResult();
    }
  }
  return kor_br::fail("KorBrBoundary::detach_loop: the loop is not in this boundary");
}

bool KorBrBoundary::is_valid() const {
  return check_validity().ok();
}

KorResult KorBrBoundary::check_validity() const {
  // The first slot is required, the second is optional.
  if (!loops_[0]) return kor_br::fail("KorBrBoundary: no first loop");
  for (int i = 0; i < 2; ++i) {
    if (!loops_[i]) continue;
    KorResult r = loops_[i]->check_validity();
    if (r.failed()) return kor_br::fail("KorBrBoundary: loop " + std::to_string(i + 1) + ": " + r.message().c_str());
  }
  return KorResult();
}

Kor3dBBox KorBrBoundary::bbox() const {
  Kor3dBBox box;
  for (const KorBrLoop* l : loops_)
    if (l) box.add(l->bbox());
  return box;
}

KorResult KorBrBoundary::transform(const Kor3dTransform& transformation) {
  KorResult r;
  for (KorBrLoop* l : loops_)
    if (l) r.merge(l->transform(transformation));
  return r;
}
