// Key-point modifications: how one key point (control point) of an entity
// moves in a key-point move. Each holds the key point, its position when the
// modification was made, two exponents of the weight factor and, per kind, a
// weight, a vector or a rotation; under a symmetric property it also keeps
// the key point's mirror partner (its complement) and places it.
//
// Weight factor of a step with weights (x, y): x^|i| * y^|j|, each power
// replaced by its reciprocal when its exponent is negative; a missing weight
// counts as 1 (reported, kordmkpmod_i 60). The steps share static scratch
// (target_, res_, object_, par_, difference_): modify is not re-entrant.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorResult.h"

class KorCgEntity;
class KorDMFastOps;
class KorDMGeometry;
class KorDMKP;
class KorDMPar;
class KorDMPropertySymmetric;

class BLX_BASICS_API KorDMKPMod {
 public:
  // Deletes the key point and the complement. A modification owns both, so
  // it is never copied.
  virtual ~KorDMKPMod();
  KorDMKPMod(const KorDMKPMod&) = delete;
  KorDMKPMod& operator=(const KorDMKPMod&) = delete;

  // Moves the key point (and places its complement) for one step: entity of
  // the moved object (a face's surface), the step's vector, factor, weights,
  // search structure and pick line, the symmetric property or null. The
  // entity is changed in place (the caller prepared it for modification).
  virtual void modify(const KorCgEntity& entity, const Kor3dVector& vector, double factor,
                      const KorArray<double>& weights, KorDMFastOps* fast_ops, Kor3dLine* line,
                      const KorDMPropertySymmetric* symmetric) = 0;

  // Takes the partner over and clears the pointer (kordmkpmod 63 for null,
  // 64 when one is set already: the old one is deleted).
  void set_complement(KorDMKP*& complement);
  // Places the complement at the mirror image of the key point, or a key
  // point that is its own partner onto the plane (kordmkpmod 73 without a
  // property, 74 without a complement).
  void symmetrize(const KorCgEntity& entity, const KorDMPropertySymmetric* symmetric);

  const KorDMKP* used_kp() const { return key_point; }
  const KorDMKP* get_complement() const { return complement; }
  const Kor3dPoint& get_origin() const { return origin; }
  // Moves the position the steps place the key point from (a step places it
  // relative to this origin; the key point itself is not moved).
  void set_origin(const Kor3dPoint& at) { origin = at; }
  const KorArray<int>& get_exponents() const { return exponents; }

  static KorResult res_;
  static Kor3dVector difference_;
  static Kor3dPoint target_;
  static KorDMGeometry* object_;
  static KorDMPar* par_;

 protected:
  // Takes the key point over (the caller's pointer becomes null); origin is
  // its position on the entity. The key point must not be null.
  KorDMKPMod(const KorCgEntity& entity, KorDMKP*& key_point, int i, int j);
  // wx * wy of the weights (see the file comment).
  double weight_factor(const KorArray<double>& weights) const;
  // Places the key point at target_: directly, or on a surface curve through
  // the pick line's hit (report `line_failed` of kordmkpmod_i when the search fails).
  void place(const KorCgEntity& entity, KorDMFastOps* fast_ops, Kor3dLine* line,
             const KorDMPropertySymmetric* symmetric, int line_failed);

  KorDMKP* key_point = nullptr;   // owned
  KorDMKP* complement = nullptr;  // owned
  Kor3dPoint origin;
  KorArray<int> exponents;
};

class BLX_BASICS_API KorDMKPModProperty : public KorDMKPMod {
 public:
  KorDMKPModProperty(const KorCgEntity& entity, KorDMKP*& key_point) : KorDMKPMod(entity, key_point, 0, 0) {}
  // Only places the complement (when a symmetric property is given).
  void modify(const KorCgEntity& entity, const Kor3dVector& vector, double factor, const KorArray<double>& weights,
              KorDMFastOps* fast_ops, Kor3dLine* line, const KorDMPropertySymmetric* symmetric) override;
};

class BLX_BASICS_API KorDMKPModWeight : public KorDMKPMod {
 public:
  KorDMKPModWeight(const KorCgEntity& entity, KorDMKP*& key_point, double w, int i, int j)
      : KorDMKPMod(entity, key_point, i, j), weight(w) {}
  // origin + (wx * w * wy) * vector; the factor is not used.
  void modify(const KorCgEntity& entity, const Kor3dVector& vector, double factor, const KorArray<double>& weights,
              KorDMFastOps* fast_ops, Kor3dLine* line, const KorDMPropertySymmetric* symmetric) override;
  double get_weight() const { return weight; }

 private:
  double weight;
};

class BLX_BASICS_API KorDMKPModVector : public KorDMKPMod {
 public:
  KorDMKPModVector(const KorCgEntity& entity, KorDMKP*& key_point, const Kor3dVector& v, int i, int j)
      : KorDMKPMod(entity, key_point, i, j), vector_(v) {}
  // origin + (wx * factor * wy) * v; the step's vector is not used.
  void modify(const KorCgEntity& entity, const Kor3dVector& vector, double factor, const KorArray<double>& weights,
              KorDMFastOps* fast_ops, Kor3dLine* line, const KorDMPropertySymmetric* symmetric) override;

 private:
  Kor3dVector vector_;
};

class BLX_BASICS_API KorDMKPModAngle : public KorDMKPMod {
 public:
  // Radial vector r = (origin - p) minus its part along d, tangential t = d x (origin - p).
  KorDMKPModAngle(const KorCgEntity& entity, KorDMKP*& key_point, double a, const Kor3dPoint& p,
                  const Kor3dDirection& d, int i, int j);
  // Turns the origin by theta = wx * a * wy * factor (radians) about the axis:
  // origin + (cos theta - 1) r + sin theta t; the step's vector is not used.
  void modify(const KorCgEntity& entity, const Kor3dVector& vector, double factor, const KorArray<double>& weights,
              KorDMFastOps* fast_ops, Kor3dLine* line, const KorDMPropertySymmetric* symmetric) override;
  const Kor3dVector& get_radial() const { return radial; }
  const Kor3dVector& get_tangential() const { return tangential; }

 private:
  double angle;
  Kor3dVector radial;
  Kor3dVector tangential;
};
