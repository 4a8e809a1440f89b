// Reference-point infos of a reference relation: how one point follows the
// references. Fixed points stay; translated points keep their offset to a foot
// point on a reference; rotated points keep their offset in the local frame
// (partials and normal) of a reference surface; crowning points keep their
// offset to the crowning function's reference position; coordinate-system
// points keep their local coordinates in a reference coordinate system.
//
// The `fast` flag of every query is the reference's evaluation flag of the
// global modeller: set, the reference is evaluated through the fast parameter
// bound to its first entity slot; clear, a plain parameter is evaluated.
// Either way evaluation reads the reference's second entity slot.
//
// Shared static scratch makes the infos single-threaded and not reentrant.
// Infos are not copyable: each owns its parameter.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"

class KorDMFuncCrowning;
class KorDMObject;
class KorDMPar;

class BLX_BASICS_API KorDMRefBaseInfo {
 public:
  virtual ~KorDMRefBaseInfo();
  virtual void get_position(Kor3dPoint& p, bool fast) const = 0;
  virtual void get_difference(Kor3dVector& v, bool fast) const = 0;

  // The foot point on the reference now; false (out untouched) without a
  // parameter.
  bool get_ref_position(Kor3dPoint& out, bool fast) const;
  KorDMObject* get_ref_object() const { return object_; }
  const KorDMPar* get_parameter() const { return parameter_; }
  const Kor3dPoint& get_point() const { return point_; }
  // The scratch point every info's difference goes through (no info is
  // re-entrant).
  static const Kor3dPoint& scratch_point() { return aux_p_; }

 protected:
  // Takes the parameter over (clears the caller's pointer); a curve or
  // surface parameter is rebound as a fast parameter on the object's first
  // entity slot (surface: positions only when `position_only`).
  KorDMRefBaseInfo(KorDMObject* object, KorDMPar*& parameter, bool position_only, const Kor3dPoint& point);
  KorDMRefBaseInfo(const KorDMRefBaseInfo&) = delete;
  KorDMRefBaseInfo& operator=(const KorDMRefBaseInfo&) = delete;
  // Forgets the reference object and deletes the parameter.
  void drop_reference();

  static Kor3dPoint aux_p_;

  KorDMObject* object_;  // not owned
  KorDMPar* parameter_;  // owned
  Kor3dPoint point_;
};

class BLX_BASICS_API KorDMRefBaseFix : public KorDMRefBaseInfo {
 public:
  explicit KorDMRefBaseFix(const Kor3dPoint& point);
  void get_position(Kor3dPoint& p, bool fast) const override;
  void get_difference(Kor3dVector& v, bool fast) const override;
};

class BLX_BASICS_API KorDMRefBaseTranslate : public KorDMRefBaseInfo {
 public:
  // A non-finite offset is reported and counts as zero.
  KorDMRefBaseTranslate(KorDMObject* object, KorDMPar*& parameter, const Kor3dVector& offset);
  void get_position(Kor3dPoint& p, bool fast) const override;
  void get_difference(Kor3dVector& v, bool fast) const override;
  const Kor3dVector& get_offset() const { return offset_; }

 private:
  Kor3dVector offset_;
};

class BLX_BASICS_API KorDMRefBaseRotate : public KorDMRefBaseInfo {
 public:
  // The offset is stored in the local frame (du, dv, n) of the foot point;
  // unless keep_lengths is set, du and dv are normalised first. On a frame
  // that does not span space (vanishing or parallel partials, no normal) the
  // offset is reported and kept in global coordinates: the point then
  // follows like a translated one.
  KorDMRefBaseRotate(KorDMObject* object, KorDMPar*& parameter, const Kor3dPoint& point, const Kor3dVector& offset,
                     bool keep_lengths);
  void get_position(Kor3dPoint& p, bool fast) const override;
  void get_difference(Kor3dVector& v, bool fast) const override;
  const Kor3dVector& get_local_offset() const { return local_offset_; }
  bool is_keep_lengths() const { return keep_lengths_; }
  bool is_local() const { return local_; }
  // Scratch normal and partials of the reference surface's evaluation,
  // shared by every rotated info.
  static const Kor3dVector& scratch_normal() { return normal_; }
  static const Kor3dVector& scratch_du() { return du_; }
  static const Kor3dVector& scratch_dv() { return dv_; }

 private:
  static Kor3dVector normal_;
  static Kor3dVector du_;
  static Kor3dVector dv_;

  Kor3dVector local_offset_;
  Kor3dVector offset_;  // the offset in global coordinates
  bool keep_lengths_;
  bool local_ = true;
};

class BLX_BASICS_API KorDMRefBaseCrowning : public KorDMRefBaseInfo {
 public:
  KorDMRefBaseCrowning(KorDMFuncCrowning* crowning, KorDMObject* object, KorDMPar*& parameter,
                       const Kor3dVector& offset);
  // While the crowning function knows no reference position the point stays
  // where it was built (reported).
  void get_position(Kor3dPoint& p, bool fast) const override;
  void get_difference(Kor3dVector& v, bool fast) const override;

 private:
  KorDMFuncCrowning* crowning_;  // not owned
  Kor3dVector offset_;
};

class BLX_BASICS_API KorDMRefBaseCoordSys : public KorDMRefBaseInfo {
 public:
  // `transform` maps into the coordinate system as it stood when the relation
  // was built.
  KorDMRefBaseCoordSys(KorDMObject* object, const Kor3dPoint& point, const Kor3dTransform& transform);
  void get_position(Kor3dPoint& p, bool fast) const override;
  void get_difference(Kor3dVector& v, bool fast) const override;
  const Kor3dPoint& get_local() const { return local_; }

 private:
  Kor3dPoint local_;
};
