// KorDMFuncCrowning: the crowning function (function id 5). Vectors placed at
// points of the objects of a modifier define one smooth displacement field
// over the normalised (u, v) square of a reference surface; the global
// modeller moves every related point of the objects by the field value at
// its reference parameter (crowning reference-point infos). The function
// keeps its undoable state (parameters, vectors, object records, the
// interpolation system) in a LocalData record versioned by the session's
// cache.
//
// The field: one basis function per vector whose foot point has a closest
// point on the reference, a tensor product of two one-dimensional bumps
// shaped by shape, border and transition; the coefficients solve the
// interpolation system so that the field carries every vector at its own
// parameter.
#pragma once

#include <memory>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorDMObjectSet.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorRCPtr.h"
#include "KorUVPar.h"

class KorCgEntity;
class KorDMControl;
class KorDMModify;
class KorDMObject;
class KorAttrib;
class KorDMCurvePar;
class KorDMPar;
class KorDMSurfacePar;
class KorDiDraw;
class KorDiItemKey;
class KorScMesh;
class KorScVertex;

class BLX_BASICS_API KorDMFuncCrowning : public KorDMFunc {
 public:
  // One vector (owned by the vector list).
  struct VectorInfo {
    VectorInfo() = default;
    VectorInfo(const VectorInfo&) = delete;
    VectorInfo& operator=(const VectorInfo&) = delete;
    ~VectorInfo();
    Kor3dPoint point;               // foot point on the object as recorded
    Kor3dVector vector;             // direction times length
    KorDMObject* object = nullptr;  // not owned
    KorDMPar* par = nullptr;        // owned
  };

  // What the function recorded of one object when it was added; shared
  // between versions of the local data.
  class ObjectInfo : public KorDMRCObj {
   public:
    ObjectInfo() = default;
    ObjectInfo(const ObjectInfo&) = delete;
    ObjectInfo& operator=(const ObjectInfo&) = delete;
    ~ObjectInfo() override;
    KorCgEntity* recorded_geometry = nullptr;  // owned
    // Recorded vertex positions: of a mesh object's own mesh, or of the
    // tessellation of a surface or face.
    KorScHashMap<const KorScVertex*, Kor3dPoint> vertex_positions;
    KorScMesh* tessellation = nullptr;  // owned; surfaces and faces
    // (u, v) of every tessellation vertex (owned parameters).
    KorScHashMap<const KorScVertex*, KorDMSurfacePar*> vertex_parameters;
    // A curve's approximating polygon, or a copy of a polygon's points (owned).
    KorArray<Kor3dPoint>* polygon_points = nullptr;
    // The curve parameter of every polygon point (curves only; owned).
    KorArray<KorDMCurvePar*>* curve_parameters = nullptr;
    // Deviation display: the record's item in `view`, removed with the record.
    KorAttrib* display_attrib = nullptr;  // owned
    KorDiItemKey* display_key = nullptr;  // a key of `view`
    KorDiDraw* view = nullptr;            // not owned
  };
  using ObjectHolder = KorRCPtr<ObjectInfo>;

  class LocalData;

  explicit KorDMFuncCrowning(KorDMModify* modifier);
  ~KorDMFuncCrowning() override;
  // Copies would share owned vector entries and object records.
  KorDMFuncCrowning(const KorDMFuncCrowning&) = delete;
  KorDMFuncCrowning& operator=(const KorDMFuncCrowning&) = delete;

  KorDMModify* get_crowning_modifier() const { return crowning_modifier_; }

  // ---- parameters and vectors
  // True when anything that changes the result changed. Transition, border
  // and shape are compared before clamping (NaN counts as a change) and then
  // clamped to 1..3, [0, 0.5] and [0, 3] (NaN to the lower bound).
  bool set_parameter(bool show_deviation, bool show_reference, double deviation_range, int transition, bool apply,
                     double border, double shape, KorDMControl* control);
  // Adds (index outside the list) or replaces the vector at index; the point
  // is taken to the closest point of the object (of any object to modify
  // when object is null). The foot point and the direction come back.
  bool define_vector(int index, KorDMObject* object, const Kor3dPoint& point, double length, Kor3dPoint& foot,
                     Kor3dDirection& direction);
  bool set_vector(int index, const Kor3dDirection& direction, double length);
  void remove_vector(int index);
  // Reads the parameters and appends every vector's foot point and vector.
  void get_data(double& shape, double& border, int& transition, bool& apply, KorArray<Kor3dPoint>& points,
                KorArray<Kor3dVector>& vectors) const;
  bool show_deviation() const { return show_deviation_; }
  bool show_reference() const { return show_reference_; }
  double deviation_range() const { return deviation_range_; }
  int n_vectors() const;
  // 0 up to date; 1 rebuild the reference; 2 rebuild after restoring the
  // objects' recorded geometry.
  int init_crowning_mode() const;
  KorDMObject* ref_object() const;

  // ---- what the global modeller forwards
  bool reset_object(KorDMObject* object);
  bool add_object(KorDMObject* object, bool flag);
  bool remove_object(KorDMObject* object, bool flag);
  bool object_is_modified(KorDMObject* object, KorDM::ModificationType type);
  bool add_ref_object(KorDMObject* object);
  bool remove_ref_object(KorDMObject* object);
  bool ref_object_is_modified(KorDMObject* object, KorDM::ModificationType type);
  bool has_record(const KorDMObject* object) const;
  // The record of the object, or null.
  const ObjectInfo* get_object_info(const KorDMObject* object) const;

  // ---- the field
  // Parameters, boundary cases, matrix and inverse, then the coefficients.
  // True at once while the mode is not 0; false without a reference surface.
  bool recompute_relation();
  // Coefficients from the inverse and the vectors (zero with apply off).
  void adjust_crowning();
  // The reference position of par (a surface parameter on the reference)
  // plus the field value there.
  bool get_ref_position(const KorDMPar* par, Kor3dPoint& point);
  // phi_l at the normalised parameter.
  double compute_trans_poly_value(int l, const KorUVPar& uv);
  // The bump's reparametrisation P and its profile F.
  double compute_parameter_value(int boundary_case, double centre, double x);
  double compute_function_value(int boundary_case, double t) const;
  // The normalised reference parameters of the system, their vector indices
  // and the coefficients.
  const KorArray<KorUVPar>& parameter_array() const;
  const KorArray<int>& index_array() const;
  const KorArray<Kor3dVector>& coefficients() const;

  // ---- steps
  bool init(bool& run_global_modeller, bool& references) override;
  bool doit(bool references) override;
  bool exit() override;
  // Labels of the vector lengths and of the displacements reached, and the
  // deviation colouring of every crowned object, in the modifier's view.
  void draw() override;
  // The automatic reference patch, shown while show_reference is on.
  void draw_preview();

  // ---- undo slots
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

 protected:
  bool prepare_for_modification(bool keep_contents) override;
  bool reload_current_data() override;

 private:
  LocalData* data() const { return local_; }
  void init_crowning();
  // A new automatic reference patch through the vectors' foot points (null
  // when none can be made).
  KorCgEntity* make_auto_reference();
  // The closest point of the object (or of every object to modify) to point.
  bool pick_vector_point(KorDMObject*& object, Kor3dPoint& point, KorDMPar*& par) const;
  bool restore_recorded_geometry(KorDMObject* object);
  void raise_mode(int mode);

  // Display: removes the label items and every record's deviation item.
  void clear_display();
  void draw_labels(KorDiDraw* view);
  void draw_deviation(KorDiDraw* view, KorDMObject* object, ObjectInfo& record);

  KorAttrib* label_attribs_[2] = {nullptr, nullptr};  // owned; 0 vector lengths, 1 displacements
  KorDiItemKey* label_keys_[2] = {nullptr, nullptr};
  KorDiDraw* label_view_ = nullptr;        // the view of the label keys
  KorAttrib* reference_attrib_ = nullptr;  // owned
  bool show_deviation_ = false;
  bool show_reference_ = false;
  double deviation_range_ = 0.0;
  // The function's own set (made with the first automatic reference): holds
  // that reference as a reference object of the modifier.
  std::unique_ptr<KorDMObjectSet> set_;
  KorDMControl* control_ = nullptr;  // not used further
  bool saved_global_flag_ = false;
  KorDMModify* crowning_modifier_;  // not owned
  LocalData* local_;
  KorDMDataSet versions_;
};
