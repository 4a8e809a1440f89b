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
  // The object's normal at the pick; false (normal untouched) when there is none.
  virtual bool get_normal(Kor3dDirection& normal) const;
  // The object's tangent at the pick; false (tangent untouched) when there is none.
  virtual bool get_tangent(Kor3dVector& tangent) const;
  // A new parameter of the pick on the object (the caller owns it); null when none.
  virtual KorDMPar* parameter() const { return nullptr; }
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
  ~KorDMPickPT() override;

  // The parameter as held (null when none).
  const KorDMPar* get_par() const { return par_; }
  // The position found when picking.
  const Kor3dPoint& get_position() const { return position_; }
  KorDMPar* parameter() const override;
  // The unit normal of a surface or face at a surface parameter; false for
  // other picks and where the normal vanishes.
  bool get_normal(Kor3dDirection& normal) const override;
  // The parameter evaluated on the object's working entity, or with `second`
  // on its stored entity; the picked position when there is no parameter,
  // object or entity, or the evaluation fails.
  Kor3dPoint geometry(bool second) const override;
  // A point pick has no key-point class: nothing changes, the answer is 0.
  int set_mode(int mode) override;
  // A copy with a copy of the parameter.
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
  // Takes the key points over (null entries are dropped with their values).
  // One value per key point: missing values count 0, surplus ones are
  // dropped, non-finite ones count 0.
  KorDMPickKP(KorDMObject* object, KorArray<KorDMKP*> key_points, KorArray<double> values);
  ~KorDMPickKP() override;

  const KorArray<KorDMKP*>& get_vertices() const { return key_points_; }
  const KorArray<double>& get_values() const { return values_; }

  // Sum of value times key-point position over every key point, on the
  // object's working entity, or with `second` on its stored entity; the
  // origin without key points, object or entity.
  Kor3dPoint geometry(bool second) const override;
  // The key-point class: 1 single key point, 2 pair, 3 cell.
  // A request below 4 with at least two key points keeps two of them: the
  // one of largest value first (the first of equal ones), then the largest
  // of the others (on equal values the first in cyclic order after the
  // first one), with the values 1 and 0; the answer is the smaller of the
  // request and the former number of key points. With fewer than two key
  // points nothing changes and the answer is the smaller of the request and
  // their number (never below 0).
  // A request of 4 or more changes nothing: the class follows from the number
  // of key points of non-zero value (0 none, 1, 2, 3 for three or more).
  int set_mode(int mode) override;
  // A copy with copies of the key points.
  KorDMPickKP* clone() const override;

 protected:
  KorDMPickKP(const KorDMPickKP& other);

 private:
  KorArray<KorDMKP*> key_points_;
  KorArray<double> values_;
};
