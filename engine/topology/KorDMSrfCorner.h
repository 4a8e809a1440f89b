// Surface corners of the topology: the objects meeting at a surface-mesh
// vertex in cyclic order, each with its corner data (parameter, boundary
// directions, position, directional derivatives up to third order, normal and
// fixed flags), the continuity of each boundary between neighbours, and the
// second and third order forms of corner data.
#pragma once

#include <cstdint>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorUVPar.h"

class KorDMObject;
class KorDMPar;

class BLX_BASICS_API KorDMCornerObjData {
 public:
  // The thirteen fixed flags in their order; fixed(i) indexes them so.
  enum Fixed : int {
    PosFixed = 0,
    D1Fixed,
    D2Fixed,
    D1DirFixed,
    D2DirFixed,
    D11Fixed,
    D12Fixed,
    D22Fixed,
    D111Fixed,
    D112Fixed,
    D122Fixed,
    D222Fixed,
    NormalFixed,
    NFixed
  };

  // A surface or face object; takes `par` over (the caller's pointer becomes
  // null). Other objects are reported.
  KorDMCornerObjData(KorDMObject* obj, KorDMPar*& par);
  // A coordinate-system object: origin, axes and normal, the first-order
  // flags fixed. Other objects are reported.
  explicit KorDMCornerObjData(KorDMObject* obj);
  // Deep copies: the parameter is rebuilt, never shared.
  KorDMCornerObjData(const KorDMCornerObjData& other);
  KorDMCornerObjData& operator=(const KorDMCornerObjData& other);
  ~KorDMCornerObjData();

  // Evaluates position, normal and the directional derivatives along dir1
  // and dir2 from the parameter; u_in_dirs and v_in_dirs from the
  // directions (zero, after a report, when they are nearly parallel).
  void init_data();
  // Turns the free tangents by the rotation taking `from` to `to` (opposite
  // directions: a half turn about an axis orthogonal to `from`); the normal
  // becomes `to` unless fixed.
  void apply_normal_change(const Kor3dDirection& from, const Kor3dDirection& to);

  // Fixed flag i (0..12, in the order of Fixed); other indices are reported
  // and answer a scratch flag of the record's own.
  bool& fixed(int i);
  bool fixed(int i) const;
  // Sets the flags from an array in the order of Fixed (extra entries ignored,
  // missing ones left).
  void set_fixed(const KorArray<bool>& flags);

  KorDMObject* object = nullptr;  // not owned
  KorArray<bool> reference;       // two entries, indexed by the entity slot
  KorDMPar* par = nullptr;        // owned; a KorDMSurfacePar, null for a coordinate system
  KorUVVec dir1;
  KorUVVec dir2;
  KorUVVec u_in_dirs;
  KorUVVec v_in_dirs;
  bool reversed = false;
  bool pos_fixed = false;
  bool d1_fixed = false;
  bool d2_fixed = false;
  bool d1_dir_fixed = false;
  bool d2_dir_fixed = false;
  bool d11_fixed = false;
  bool d12_fixed = false;
  bool d22_fixed = false;
  bool d111_fixed = false;
  bool d112_fixed = false;
  bool d122_fixed = false;
  bool d222_fixed = false;
  bool normal_fixed = false;
  Kor3dPoint position;
  Kor3dVector d1, d2;
  Kor3dVector d11, d12, d22;
  Kor3dVector d111, d112, d122, d222;
  Kor3dDirection normal = Kor3dDirection::z_dir();

 private:
  bool scratch_flag_ = false;
};

struct BLX_BASICS_API KorDMCornerContData {
  KorDM::PosInfo pos_info = 0;
  KorDM::TanInfo tan_info = 0;
  KorDM::CurInfo cur_info = 0;
  KorDM::TorInfo tor_info = 0;
  Kor3dVector offset;
  Kor3dVector tangent_offset;
  double cos_angle = 1.0;
  double sin_angle = 0.0;
  double length_ratio = 1.0;
};

class BLX_BASICS_API KorDMSrfCorner {
 public:
  KorDMSrfCorner();
  // Corners own their entries: they are copied only with copy().
  KorDMSrfCorner(const KorDMSrfCorner&) = delete;
  KorDMSrfCorner& operator=(const KorDMSrfCorner&) = delete;
  ~KorDMSrfCorner();

  std::uint64_t n_objects() const { return objects.size(); }
  std::uint64_t n_conts() const { return conts.size(); }
  // Cyclic access (mathematical modulo). On an empty array: reported, a null
  // slot of the corner's own.
  KorDMObject* obj(int i);
  KorDMCornerObjData*& operator[](int i);
  KorDMCornerContData*& operator()(int i);

  // Takes `d` over (the caller's pointer becomes null); null changes nothing.
  void append(KorDMCornerObjData*& d);
  // Deletes the entries of `obj` and drops null entries; conts stay.
  void remove(KorDMObject* obj);
  // Deep copy; entries this corner held are reported and deleted first.
  void copy(const KorDMSrfCorner& other);

  // Position and directional derivatives of `obj` at the corner along a and
  // b: from the stored data when the slot is being adjusted or the entry has
  // no parameter, else evaluated. Unknown object: reported, outputs unchanged.
  void get_data(const KorDMObject* obj, bool slot, const KorUVVec& a, const KorUVVec& b, Kor3dPoint& point,
                Kor3dVector& da, Kor3dVector& db, Kor3dVector& daa, Kor3dVector& dab, Kor3dVector& dbb,
                Kor3dVector& daaa, Kor3dVector& daab, Kor3dVector& dabb, Kor3dVector& dbbb);
  // Which derivatives along the boundary of obj and other the corner decides.
  void get_g0_curve_info(const KorDMObject* obj, const KorDMObject* other, bool& first, bool& second, bool& third);
  void get_g1_curve_info(const KorDMObject* obj, const KorDMObject* other, bool& first, bool& second);
  void get_g2_curve_info(const KorDMObject* obj, const KorDMObject* other, bool& first);

  KorArray<bool> adjusting;               // two entries, indexed by the entity slot
  KorArray<KorDMCornerObjData*> objects;  // owned entries, may be null
  KorArray<KorDMCornerContData*> conts;   // owned entries

 private:
  struct Pair;
  bool find_pair(const KorDMObject* obj, const KorDMObject* other, Pair& pair);
  KorDMCornerObjData* null_obj_ = nullptr;
  KorDMCornerContData* null_cont_ = nullptr;
};

// Second fundamental form of corner data with respect to n (L, M, N along
// dir1, dir2); null data: outputs untouched.
BLX_BASICS_API void get_2ndFF(const KorDMCornerObjData* data, const Kor3dVector& n, double& l, double& m, double& nn);
// Third-order form (P, Q, R, S); null data or parallel tangents: outputs
// untouched (the latter reported).
BLX_BASICS_API void get_3rdFF(const KorDMCornerObjData* data, const Kor3dVector& n, double& p, double& q, double& r,
                              double& s);
