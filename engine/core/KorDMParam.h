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
#include "KorDMProjDiagOptions.h"
#include "KorDMTopoConnectPar.h"
#include "KorGeneralAttribute.h"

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

}  // namespace KorDMParam
