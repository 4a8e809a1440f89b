// Orthonormal frames (MdOrthoFrame: k orthonormal axes of n-space, the
// columns of an n x k matrix) and affine maps (MdAffineMap: an (n+1) x (n+1)
// matrix in row-vector convention, x -> x L + t) of n-space. Invalid input
// leaves the empty frame (0 x 0) or the empty map (0 x 0, dimension -1).
#pragma once

#include "BLIXutlExport.h"
#include "KorArray.h"
#include "KorJournal.h"
#include "KorLaDblMat.h"

class MdAffineMap;

class BLIX_UTL_API MdOrthoFrame {
 public:
  // The empty frame.
  MdOrthoFrame() = default;
  // The first k coordinate axes of n-space; empty unless 0 <= k <= n, n > 0.
  MdOrthoFrame(int n, int k);
  // k axes in the space of M's rows, started from M's columns: a dependent
  // or missing column is replaced by the unit vector started from the least
  // represented coordinate axis.
  MdOrthoFrame(int k, const KorLaDblMat& M);
  // An orthonormal basis of the span of M's columns (dependent ones dropped).
  explicit MdOrthoFrame(const KorLaDblMat& M);
  MdOrthoFrame(const MdOrthoFrame&) = default;
  MdOrthoFrame& operator=(const MdOrthoFrame&) = default;
  virtual ~MdOrthoFrame() = default;

  int dim_ambient_space() const { return axes_.rows(); }
  int dim_frame_space() const { return axes_.cols(); }
  const KorLaDblMat& axes_matrix() const { return axes_; }
  // The n components of axis i; a bad index reports a soft assertion and
  // gives the empty array.
  KorArray<double> axis(int i) const;
  // Adds axes until k = n.
  void complete();
  // Axis i times -1 (nothing for a bad index).
  void revert_axis(int i);
  // The axes under the linear part of g, orthonormalised again (axes whose
  // images become dependent are dropped). Nothing for a map of another
  // dimension or an empty frame.
  void transform(const MdAffineMap& g);
  // The orthonormal complement (n x (n - k)) into out.
  void normal_frame(MdOrthoFrame& out) const;
  // The parts of v inside and orthogonal to the span; empty for a v of
  // another size.
  const KorArray<double> frame_component(const KorArray<double>& v) const;
  const KorArray<double> normal_component(const KorArray<double>& v) const;

  virtual void debug(KorJournal& journal, KorDebug level, int indent) const;

 private:
  KorLaDblMat axes_;
};

class BLIX_UTL_API MdAffineMap {
 public:
  // The empty map (dimension -1).
  MdAffineMap() = default;
  // The identity of n-space.
  explicit MdAffineMap(int n);
  // The translation by t (an empty t gives the 1 x 1 matrix (0)).
  explicit MdAffineMap(const KorArray<double>& t);
  // The permutation sending coordinate i to position p[i]; empty unless p is
  // a permutation of 0..size-1 with size <= n.
  MdAffineMap(int n, const KorArray<int>& p);
  // Frame coordinates to ambient points: x -> origin + sum x_i a_i, the
  // axes completed to n.
  MdAffineMap(const KorArray<double>& origin, const MdOrthoFrame& F);
  // g given in the coordinates of F placed at origin.
  MdAffineMap(const MdAffineMap& g, const KorArray<double>& origin, const MdOrthoFrame& F);
  // Rotation by angle in the plane of the 2-frame F through origin (the
  // first axis turns towards the second).
  MdAffineMap(const KorArray<double>& origin, const MdOrthoFrame& F, double angle);
  // The identity of the normal's space, built through the frame placed along
  // the normal (p contributes its size only); empty for mismatched sizes or
  // a null normal.
  MdAffineMap(const KorArray<double>& p, const KorArray<double>& normal);
  MdAffineMap(const MdAffineMap&) = default;
  const MdAffineMap& operator=(const MdAffineMap& other);
  virtual ~MdAffineMap() = default;

  int dim() const { return m_.rows() - 1; }
  KorLaDblMat& mat() { return m_; }
  const KorLaDblMat& mat() const { return m_; }
  // L L^T equals the identity within 10 md_epsilon (reflections included).
  bool is_rigid_motion() const;
  MdAffineMap inv() const;
  // This map followed by b; maps of different dimensions give the identity
  // of 0-space, two empty maps the empty map.
  MdAffineMap operator*(const MdAffineMap& b) const;
  const MdAffineMap& operator*=(const MdAffineMap& b);

  // The linear part (vectors) or the whole map (points) on count packed
  // n-vectors, in place; the array forms take size / n of them.
  void act_on_vectors(int count, double* values) const;
  void act_on_vectors(KorArray<double>& values) const;
  void act_on_points(int count, double* values) const;
  void act_on_points(KorArray<double>& values) const;

  virtual void debug(KorJournal& journal, KorDebug level, int indent) const;

 private:
  KorLaDblMat m_;
};
