// Affine subspaces of n-space (MdAffSubSpace: one point and an orthonormal
// frame of the directions) and the sampled distances of one-parameter
// functions: between two curves at equal parameters, and the largest and
// smallest distance of a point from a curve.
#pragma once

#include "BLIXutlExport.h"
#include "KorApFunction.h"
#include "KorArray.h"
#include "KorJournal.h"
#include "UtlMdOnFrame.h"

class BLIX_UTL_API MdAffSubSpace {
 public:
  // The empty subspace.
  MdAffSubSpace() = default;
  // Through the origin along the first k coordinate axes.
  MdAffSubSpace(int n, int k);
  // The point p alone (no axes).
  explicit MdAffSubSpace(const KorArray<double>& p);
  // The line through p and q (no axes for q = p).
  MdAffSubSpace(const KorArray<double>& p, const KorArray<double>& q);
  // The plane through p, q and r (dependent directions dropped).
  MdAffSubSpace(const KorArray<double>& p, const KorArray<double>& q, const KorArray<double>& r);
  MdAffSubSpace(const KorArray<double>& p, const MdOrthoFrame& F);
  // Spanned by the points (dependent differences dropped).
  explicit MdAffSubSpace(const KorArray<KorArray<double>>& points);
  // Exactly k-dimensional, started from the points' differences and
  // completed from the least represented coordinate axes.
  MdAffSubSpace(int k, const KorArray<KorArray<double>>& points);
  MdAffSubSpace(const MdAffSubSpace&) = default;
  const MdAffSubSpace& operator=(const MdAffSubSpace& other);
  virtual ~MdAffSubSpace() = default;

  const KorArray<double>& some_point() const { return point_; }
  const MdOrthoFrame& adapted_frame() const { return frame_; }
  int dim_subspace() const { return frame_.dim_frame_space(); }
  int dim_ambient_space() const { return frame_.dim_ambient_space(); }

  void transform(const MdAffineMap& g);
  // The last axis changes sign (nothing for a point).
  void swap_orientation();
  // Orthogonal projection; empty for an x of another size.
  const KorArray<double> project_point(const KorArray<double>& x) const;
  // Distance to the other subspace with a closest pair p (on this one) and q
  // (on the other); r receives the rank of the least-squares solve. -1e20,
  // with p, q and r untouched, for empty subspaces or different ambient
  // dimensions.
  double distance(const MdAffSubSpace& other, KorArray<double>& p, KorArray<double>& q, int& r) const;

  virtual void debug(KorJournal& journal, KorDebug level, int indent) const;

 private:
  KorArray<double> point_;
  MdOrthoFrame frame_;
};

// Largest distance between f and g at count equal parameters over f's range;
// 1e20 for curves of other dimensions or ranges. Count 1 samples the start
// parameter; counts below 1 give 0.
BLIX_UTL_API double utl_md_dist(const KorAp1MFunction& f, const KorAp1MFunction& g, int count);
// Largest (smallest) distance of the point from count samples of f; -1e20
// (1e20) for a point of another dimension, count < 1 or no sample evaluated.
BLIX_UTL_API double utl_md_dist_max(const KorArray<double>& point, const KorAp1MFunction& f, int count);
BLIX_UTL_API double utl_md_dist_min(const KorArray<double>& point, const KorAp1MFunction& f, int count);
