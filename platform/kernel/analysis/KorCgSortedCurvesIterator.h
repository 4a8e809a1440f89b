// KorCgSortedCurvesIterator: chains curves whose ends meet. Each chain is a
// sequence of links (a curve and whether it runs reversed in the chain);
// consecutive links meet within the tolerance, and with an angle limit the
// tangent turns at most by that angle where they meet.
//
// Sort strategy 0 (the only one): a chain starts with the first curve of the
// list not yet used and runs along it; it grows at its end by the free curve
// end nearest to the chain's end (within the tolerance, and within the angle
// limit when one is given), ties going to the earlier curve of the list and,
// for one curve, to its start; when nothing fits at the end it grows at its
// front the same way; it stops when it closes (its end meets its start within
// the tolerance) or nothing fits. Every curve belongs to exactly one chain;
// null curves belong to none. The options argument is the kernel interface's
// slot for strategy options; it must be 0.
//
// The iterator refers to the curves; they must live as long as it. The
// constructor computes every chain (a tolerance that is not above 0 or NaN,
// an angle that is negative or NaN, an unknown strategy or options give no
// chain at all: valid() is false).
#pragma once

#include <cstddef>
#include <vector>

#include "KorAnalysisExport.h"
#include "KorArray.h"

class KorCgCurve;

class KOR_ANALYSIS_API KorCgSortedCurvesIterator {
 public:
  struct Link {
    KorCgCurve* curve;
    bool reversed;
  };

  // One chain's links, in chain order.
  class LinkIterator {
   public:
    explicit LinkIterator(const std::vector<Link>* links) : links_(links) {}
    void reset() { index_ = 0; }
    bool done() const { return !links_ || index_ >= links_->size(); }
    void next() {
      if (!done()) ++index_;
    }
    KorCgCurve* curve() const { return done() ? nullptr : (*links_)[index_].curve; }
    bool reversed() const { return !done() && (*links_)[index_].reversed; }

   private:
    const std::vector<Link>* links_;
    std::size_t index_ = 0;
  };

  // tolerance and angle are read at construction (angle null: no limit).
  KorCgSortedCurvesIterator(const KorArray<KorCgCurve*>& curves, const double* tolerance, const double* angle,
                            int strategy, int options);

  bool valid() const { return valid_; }
  std::size_t n_chains() const { return chains_.size(); }

  void reset() { index_ = 0; }
  bool done() const { return index_ >= chains_.size(); }
  void next() {
    if (!done()) ++index_;
  }
  // The links of the current chain (an iterator with nothing to give when done).
  LinkIterator links() const { return LinkIterator(done() ? nullptr : &chains_[index_]); }
  const std::vector<Link>& chain(std::size_t index) const { return chains_[index]; }
  // Whether the chain's end meets its start within the tolerance.
  bool closed(std::size_t index) const { return closed_[index]; }

 private:
  std::vector<std::vector<Link>> chains_;
  std::vector<bool> closed_;
  std::size_t index_ = 0;
  bool valid_ = false;
};
