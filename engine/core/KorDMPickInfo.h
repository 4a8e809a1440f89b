// KorDMPickInfo: what a pick found on a modelled object, and its kinds.
// KorDMPickPT: a picked point of one object (its parameter and position).
// KorDMPickKP: picked key points of one object, each with a value (its
// weight in the pick's position).
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"

class KorDMKP;
class KorDMObject;
class KorDMPar;

// The pick result base. The object is not owned.
class BLX_BASICS_API KorDMPickInfo {
 public:
  virtual ~KorDMPickInfo() = default;
  KorDMPickInfo& operator=(const KorDMPickInfo&) = delete;

  virtual KorDMObject* get_object() const { return object_; }
  // The unit normal of the object's working entity at the pick's parameter
  // (parameter()); false (normal untouched) without object or parameter, or
  // where the parameter gives no normal (curves, polygons).
  virtual bool get_normal(Kor3dDirection& normal) const;
  // A tangent at the pick; false when there is none (see the kinds).
  virtual bool get_tangent(Kor3dVector& tangent) const = 0;
  // A new parameter of the pick on the object (the caller owns it); null when none.
  virtual KorDMPar* parameter() const { return nullptr; }
  // Pick results are copied only by clone().
  virtual void set_original_point(const Kor3dPoint& point) { original_point_ = point; }
  virtual const Kor3dPoint& get_original_point() const { return original_point_; }
  virtual void set_vector(const Kor3dVector& vector) { vector_ = vector; }
  virtual const Kor3dVector& get_vector() const { return vector_; }
  // The pick's position on the object's entity, or with `second` on the
  // entity of the object's second slot (the stored entity).
  virtual Kor3dPoint geometry(bool second) const = 0;
  virtual int set_mode(int mode) = 0;
  virtual KorDMPickInfo* clone() const = 0;

 protected:
  explicit KorDMPickInfo(KorDMObject* object) : object_(object) {}
  KorDMPickInfo(const KorDMPickInfo&) = default;

 private:
  KorDMObject* object_;
  Kor3dPoint original_point_;
  Kor3dVector vector_;
};

// A picked point of one object: the parameter of the point on the object's
// entity (owned) and the position found when it was picked.
class BLX_BASICS_API KorDMPickPT : public KorDMPickInfo {
 public:
  // Takes the parameter over (null: the pick has the position only).
  KorDMPickPT(KorDMObject* object, KorDMPar* par, const Kor3dPoint& position);
  // Takes the parameter over (the caller's pointer becomes null); the
  // original point is geometry(false).
  KorDMPickPT(KorDMObject* object, KorDMPar*& par);
  ~KorDMPickPT() override;

  // The parameter as held (null when none).
  const KorDMPar* get_par() const { return par_; }
  // The position found when picking.
  const Kor3dPoint& get_position() const { return position_; }
  // A new parameter rebuilt from the held one for the object's kind: a curve
  // parameter on a curve (surface curves included), a surface parameter on a
  // surface or face, a polygon parameter (index, local parameter) on a
  // polygon, a mesh parameter on a scan mesh (face for three or more weights,
  // edge for two, else vertex; a polygon parameter there names the vertex by
  // number). Null without parameter, for a parameter of another kind, or an
  // object of none of these kinds.
  KorDMPar* parameter() const override;
  // The derivative direction of the parameter on the working entity (a
  // curve's first derivative, a surface's derivative along u, ...): the
  // tangent is set in every case, to (0, 0, 1) when nothing was evaluated;
  // the answer is whether it was.
  bool get_tangent(Kor3dVector& tangent) const override;
  // The parameter evaluated on the object's working entity, or with `second`
  // on its stored entity; the picked position when there is no parameter,
  // object or entity, or the evaluation fails.
  Kor3dPoint geometry(bool second) const override;
  // Nothing changes; the answer is the key-point class of the object: 2 for
  // a curve, surface curve or polygon, 3 for a surface, face or scan mesh,
  // 0 otherwise.
  int set_mode(int mode) override;
  // A new pick on the same object with the parameter rebuilt as by
  // parameter(), the same original point and vector. A mesh parameter
  // without weights gives no parameter, as does an object of none of the
  // kinds (reported).
  KorDMPickPT* clone() const override;

 protected:
  KorDMPickPT(const KorDMPickPT& other);

 private:
  KorDMPar* par_;
  Kor3dPoint position_;
};

// Key points of one object with one value each. The pick owns its key points.
class BLX_BASICS_API KorDMPickKP : public KorDMPickInfo {
 public:
  // Takes the key points over. Lists of different lengths are reported and
  // both cut to the shorter (the key points beyond are deleted); then null
  // key points are dropped with their values, and non-finite values count 0.
  // The original point is geometry(false).
  KorDMPickKP(KorDMObject* object, KorArray<KorDMKP*> key_points, KorArray<double> values);
  ~KorDMPickKP() override;

  const KorArray<KorDMKP*>& get_vertices() const { return key_points_; }
  const KorArray<double>& get_values() const { return values_; }

  // Sum of value times key-point position over every key point, on the
  // object's working entity, or with `second` on its stored entity; the
  // origin without key points, object or entity.
  Kor3dPoint geometry(bool second) const override;
  // With four key points on a surface or face: w1 (P2 - P1) + w0 (P3 - P0) on
  // the control entity (a face's surface), the direction across a grid cell
  // along its second grid direction; with two or more otherwise P1 - P0 on
  // the working entity. False, the tangent untouched, with fewer than two.
  bool get_tangent(Kor3dVector& tangent) const override;
  // A new parameter of the weighted key points (null, reported, where none
  // can be given): on a curve the weighted sum of the key points' curve
  // parameters; on a surface or face the weighted sum of their (u, v) on the
  // control entity; on a polygon the first key point's index with local
  // parameter 1 - w0; on a scan mesh the first key point's vertex (one
  // weight), the edge joining the first two (two weights), or the face
  // holding the key points' vertices in face order around that edge (three
  // or more).
  KorDMPar* parameter() const override;
  // The key-point class after reducing the key points: 1 heaviest key point,
  // 2 pair, 3 all. Let k be the heaviest (first on a tie) and s the heaviest
  // of the others scanned cyclically from k + 1 (first on a tie).
  // - Requests below 4 ask for the smaller of the request and the number n
  //   of key points; 4 or more choose: 1 for n < 2 or a weight above 0.81,
  //   else 2 for n = 2, else 3 when w(k) + w(s) <= 0.9, else 2.
  // - Class 1 or less (n > 1): k and s with weights 1 and 0.
  // - Class 2: n = 4 reorders to k, s, u (opposite k), t (the other one)
  //   with weights w(k) + w(t), 1 minus that, 0, 0: the point on the edge from
  //   k to s. When the heaviest other key point lies opposite k, s is the
  //   heavier neighbour of k instead (first in cyclic order on a tie), so
  //   every key point is kept once. n = 3 or n >= 5 keeps k and s with
  //   weights w(k) + w(r) and 1 minus that, r = (2k - s) mod n. n <= 2: no
  //   change.
  // - Class 3 with four key points on a surface or face: the cell turned
  //   cyclically to start at the key point of smallest i + j (first on a
  //   tie). Otherwise no change.
  // The original point becomes geometry(false).
  int set_mode(int mode) override;
  // A copy with copies of the key points, the same weights, original point
  // and vector.
  KorDMPickKP* clone() const override;

 protected:
  KorDMPickKP(const KorDMPickKP& other);

 private:
  KorArray<KorDMKP*> key_points_;
  KorArray<double> values_;
};
