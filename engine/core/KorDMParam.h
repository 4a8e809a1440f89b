// Persistent parameter records of the engine (scope KorDMParam): the
// topology settings Topo (type 3), the fixed continuity TopoFix (type 11) and
// the connection TopoConnect (type 12). Each writes its fields into the three
// flat arrays of a general attribute after the head (type id, version,
// sub-version) and reads them back: Topo directly, TopoFix and TopoConnect in
// two steps (the reader keeps the arrays, convert_attribute applies them to a
// topology manager once the objects are known). The projection settings Proj
// (type 4) and ProjControl (type 5) are read directly.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMGeometry.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMTopoConnectPar.h"
#include "KorGeneralAttribute.h"

class KorDMKP;
class KorDMObject;
class KorDMPar;
class KorDMTopo;

namespace KorDMParam {

class BLX_BASICS_API Topo : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 1;

  Topo(KorDM::ObjectType object_type, bool topology_on, bool vertex_option, bool display_switch, double t1_distance,
       double t1_angle, double t1_ratio, double t1_angle2, double t2_distance, double t2_angle, double t2_ratio,
       double t2_angle2, bool flag1, bool flag2, bool flag3, bool flag4, int value1, int value2, int value3,
       int value4);
  Topo();
  Topo(const Topo&) = default;
  Topo& operator=(const Topo&) = default;
  ~Topo() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 3; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);

  KorDM::ObjectType object_type = 0;
  bool topology_on = false;
  bool vertex_option = false;
  bool display_switch = false;
  double tolerances_1[4] = {0.0, 0.0, 0.0, 0.0};
  double tolerances_2[4] = {0.0, 0.0, 0.0, 0.0};
  bool display_flags[4] = {false, false, false, false};
  int display_values[4] = {28, 24, 11, 19};

 private:
  static const KorString class_name_;
};

class BLX_BASICS_API TopoFix : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 1;

  // Stores a clone of the parameter; the arrays handed in are emptied.
  TopoFix(KorDMObject* object, const KorDMPar* parameter, KorArray<double> values, KorArray<bool> fixed);
  TopoFix();
  ~TopoFix() override;
  TopoFix(const TopoFix&) = delete;
  TopoFix& operator=(const TopoFix&) = delete;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 11; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);
  // Rebuilds parameter and flags from the kept arrays for `object` and fixes
  // them in the topology (when given). Always false.
  bool convert_attribute(KorDMObject* object, KorDMTopo* topology);

  KorDMPar* parameter = nullptr;  // owned
  KorArray<double> values;
  KorArray<bool> fixed;
  KorDMObject* object = nullptr;  // not owned
  KorArray<int> stored_ints;
  KorArray<double> stored_doubles;

 private:
  static const KorString class_name_;
};

class BLX_BASICS_API TopoConnect : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 2;
  static constexpr int sub_version_ = 0;

  TopoConnect(KorDMObject* object, KorDMObject* other_object, KorDMTopoConnectPar par1, KorDMTopoConnectPar par2,
              bool connect_option, KorDM::PosInfo pos_info, const Kor3dVector& vector, KorDM::TanInfo tan_info,
              double tan_value, KorDM::CurInfo cur_info, KorDM::TorInfo tor_info);
  TopoConnect();
  TopoConnect(const TopoConnect&) = default;
  TopoConnect& operator=(const TopoConnect&) = default;
  ~TopoConnect() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 12; }
  // Without the other object: reported (kordmparam 1573), nothing written, false.
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);
  // Applies the kept arrays as a connection of `object` with `other` (null: a
  // coordinate system stored in the arrays) in the topology. Always false.
  bool convert_attribute(KorDMObject* object, KorDMObject* other, KorDMTopo* topology);

  KorDMObject* other_object = nullptr;
  KorDMTopoConnectPar connect_par_1;
  KorDMTopoConnectPar connect_par_2;
  bool connect_option = false;
  KorDM::PosInfo pos_info = 1;
  Kor3dVector vector;
  KorDM::TanInfo tan_info = 1;
  double tan_value = 0.0;
  KorDM::CurInfo cur_info = 1;
  KorDM::TorInfo tor_info = 1;
  KorDMObject* object = nullptr;
  KorArray<int> stored_ints;
  KorArray<double> stored_doubles;

 private:
  static const KorString class_name_;
};

// How modelled objects are projected onto the projection objects.
class BLX_BASICS_API Proj : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 2;

  Proj(int projection_type, bool along_direction, bool limit_distance, double max_distance, double approximation_value,
       bool object_option, bool adjust_pick_line, bool show_regions, int region_value_1, int region_value_2,
       int region_value_3, int projection_value, const Kor3dDirection& direction);
  Proj() = default;
  Proj(const Proj&) = default;
  Proj& operator=(const Proj&) = default;
  ~Proj() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 4; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  // Values that are not finite, or a stored null direction, are refused like
  // a short record (kordmparam 616).
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);

  int projection_type = 4;
  bool along_direction = false;
  bool limit_distance = false;
  double max_distance = 50.0;
  double approximation_value = 0.0;
  bool object_option = true;
  bool adjust_pick_line = false;
  bool show_regions = false;
  int region_value_1 = 2;
  int region_value_2 = 7;
  int region_value_3 = 1;
  int projection_value = 5;
  Kor3dDirection direction = Kor3dDirection::z_dir();

 private:
  static const KorString class_name_;
};

// Which objects are projected and diagnosed, with the diagnosis options.
class BLX_BASICS_API ProjControl : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 0;

  ProjControl(bool diagnosis_switch, bool projection_on, bool geometry_flag, bool reference_flag, bool automatic_choice,
              KorDMProjDiagOptions options);
  ProjControl() = default;
  ProjControl(const ProjControl&) = default;
  ProjControl& operator=(const ProjControl&) = default;
  ~ProjControl() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 5; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  // A negative list length, one whose doubles the arrays cannot hold, and
  // values that are not finite are refused (kordmparam 463).
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);

  bool diagnosis_switch = false;
  bool projection_on = false;
  bool geometry_flag = false;
  bool reference_flag = false;
  bool automatic_choice = true;
  KorDMProjDiagOptions options;

 private:
  static const KorString class_name_;
};

// ---- global modification and move (type 2, type 6) ----------------------------------------

// Settings of global modelling, handed by the modifier to its global modeller.
class BLX_BASICS_API GlobMod : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 0;

  GlobMod(bool pick_references, int outside_mode, bool rotation, bool along_direction, const Kor3dDirection& direction,
          bool key_point_option, bool limit_deviation, double max_deviation, double smoothing_factor);
  GlobMod() = default;
  GlobMod(const GlobMod&) = default;
  GlobMod& operator=(const GlobMod&) = default;
  ~GlobMod() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 2; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  // A stored direction that is null or not finite, or other values that are
  // not finite, are refused like a short record (kordmparam 138).
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);

  bool pick_references = true;
  int outside_mode = 3;
  bool rotation = false;
  bool along_direction = false;
  Kor3dDirection direction = Kor3dDirection::z_dir();
  bool key_point_option = false;
  bool limit_deviation = false;
  double max_deviation = 0.0;
  double smoothing_factor = 0.0;

 private:
  static const KorString class_name_;
};

// General settings of the interactive move function.
class BLX_BASICS_API Move : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 0;

  // The arrays are copied and sized to 3, 2 and 2 elements (missing ones
  // false or 0).
  Move(int selection_kind, int kp_parameter, int move_mode, KorArray<bool> mode_flags, KorArray<bool> option_flags,
       KorArray<int> option_values, bool fixed_step, double step_length, double value_2, Kor3dDirection direction,
       Kor3dPoint point, Kor3dDirection second_direction, double influence_radius, bool use_objects,
       bool use_references, bool switch_3, bool switch_4, int extrapolation_kind);
  Move();
  Move(const Move&) = default;
  Move& operator=(const Move&) = default;
  ~Move() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 6; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  // Null or non-finite stored directions and non-finite values are refused
  // like a short record (kordmparam 783).
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);

  int selection_kind = 2;
  int kp_parameter = 1;
  int move_mode = 0;
  KorArray<bool> mode_flags;
  KorArray<bool> option_flags;
  KorArray<int> option_values;
  bool fixed_step = false;
  double step_length = 0.0;
  double value_2 = 0.0;
  Kor3dDirection direction = Kor3dDirection::z_dir();
  Kor3dPoint point;
  Kor3dDirection second_direction = Kor3dDirection::z_dir();
  double influence_radius = 10.0;
  bool use_objects = false;
  bool use_references = false;
  bool switch_3 = false;
  bool switch_4 = false;
  int extrapolation_kind = 1;

 private:
  static const KorString class_name_;
};

// ---- selections and feature lines (types 7 to 10) -------------------------------------------

// A selection setting with a plane.
class BLX_BASICS_API SelectionInfo : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 0;

  SelectionInfo(int selection_index, KorDMProperty::Type property_type, Kor3dPlane plane, KorDM::ModelMode model_mode);
  SelectionInfo() = default;
  SelectionInfo(const SelectionInfo&) = default;
  SelectionInfo& operator=(const SelectionInfo&) = default;
  ~SelectionInfo() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 7; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  // A null or non-finite normal or a non-finite point is refused like a
  // short record (kordmparam 905).
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);

  int selection_index = -1;
  KorDMProperty::Type property_type = 0;
  Kor3dPlane plane;
  KorDM::ModelMode model_mode = 0;

 private:
  static const KorString class_name_;
};

// The selected key points of one modelled object, stored by index.
class BLX_BASICS_API KPSelectionInfo : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 0;

  // Stores a clone of every key point (the key points stay the caller's).
  KPSelectionInfo(const KorDMObject* object, KorArray<KorDMKP*> key_points);
  KPSelectionInfo() = default;
  // Deletes the key points.
  ~KPSelectionInfo() override;
  // Duplicated through clone only.
  KPSelectionInfo(const KPSelectionInfo&) = delete;
  KPSelectionInfo& operator=(const KPSelectionInfo&) = delete;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 8; }
  // A key point of another kind is reported (kordmparam 1000) and stores
  // nothing; a mesh key point without the object's mesh, or beyond it,
  // likewise.
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);
  // Rebuilds the key points on the object (kordmparam 1035 null object, 1088
  // version, 1085 short, a negative count, or an index outside the object's
  // control points, points or vertices).
  bool convert_attribute(const KorDMObject* object);

  KorArray<KorDMKP*> key_points;  // owned
  const KorDMObject* object = nullptr;
  KorArray<int> stored_ints;

 private:
  static const KorString class_name_;
};

// The selected vertices of a scan mesh, stored by vertex position.
class BLX_BASICS_API RegionSelection : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 0;

  explicit RegionSelection(KorDMObject* object);
  RegionSelection() = default;
  RegionSelection(const RegionSelection&) = default;
  RegionSelection& operator=(const RegionSelection&) = default;
  ~RegionSelection() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 9; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);
  // Selects the stored vertices in the object's mesh (kordmparam 1199 null
  // or not a mesh object, 1239 version, 1236 short or a position outside
  // the mesh: nothing selected). Always false.
  bool convert_attribute(KorDMObject* object);

  KorDMObject* object = nullptr;
  KorArray<int> stored_ints;

 private:
  static const KorString class_name_;
};

// A list of point pairs.
class BLX_BASICS_API FeatureLine : public KorGeneralAttribute {
 public:
  static constexpr int version_ = 1;
  static constexpr int sub_version_ = 0;

  // The record keeps 2 * pair_count
  // points (missing ones at the origin, extra ones dropped).
  FeatureLine(int pair_count, KorArray<Kor3dPoint> points);
  FeatureLine() = default;
  FeatureLine(const FeatureLine&) = default;
  FeatureLine& operator=(const FeatureLine&) = default;
  ~FeatureLine() override = default;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* t) const override { return t == &class_name_ || KorGeneralAttribute::isA(t); }
  KorDynObj* clone() const override;
  KorGeneralAttributeCategory get_category() const override { return 0; }
  KorGeneralAttributeType get_type() const override { return 10; }
  bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const override;
  // The length test is done in 64 bits: a negative count or one whose points
  // the doubles cannot hold is refused (kordmparam 1340).
  static KorGeneralAttribute* map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys);

  int pair_count = 0;
  KorArray<Kor3dPoint> points;

 private:
  static const KorString class_name_;
};

}  // namespace KorDMParam
