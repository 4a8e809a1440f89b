// KorDMFuncGenerate: the function that makes one new patch for a modelling
// session. It has no function id: its users construct it, set its
// parameters, attach it to a modifier as static function when the operation
// needs one, and call the operations directly.
//
// Raw patches: the automatic patch (a bilinear Bezier patch spanning the box
// of the objects' points flattened into a plane, given or fitted, widened by
// 0.1 % of each half extent on every side), the region reference over a
// closed polygon of points (bilinear for four corners, else a one-face scan
// mesh retriangulated) and the scan-region patch (the automatic patch over
// the selected scan-region vertices, taken as they are). post_process
// finishes a raw patch into the result object that get_new_object hands
// over.
#pragma once

#include <vector>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMFunc.h"

class KorCgEntity;
class KorDbItemKey;
class KorString;
class KorDMObject;
class KorDMObjectSet;
class KorDMProjBase;
class KorScVertex;
class KorString;

class BLX_BASICS_API KorDMFuncGenerate : public KorDMFunc {
 public:
  // No object set, no result object, no parameters.
  KorDMFuncGenerate();
  // Forgets the object set and the result object without deleting them.
  ~KorDMFuncGenerate() override;
  // A copy shares the (not owned) set and result object with its source and
  // copies every other field; the raw patch not yet wrapped stays the
  // source's.
  KorDMFuncGenerate(const KorDMFuncGenerate& other);
  KorDMFuncGenerate& operator=(const KorDMFuncGenerate& other);

  // Stores the input: the set that receives the result object (may be null),
  // the representation of the result (1 Bezier, 2 B-spline, 3 polygon or
  // mesh), its minimum order (degree + 1), whether the tessellation follows
  // the integer relative tolerance instead of the tolerance, the two
  // tolerances and the smoothing factor (0: none). A result object not yet
  // fetched is forgotten.
  void set_parameter(KorDMObjectSet* set, int rep_type, int order, bool use_relative_tolerance, int relative_tolerance,
                     double tolerance, double smoothing_factor);

  // A new bilinear patch (the caller owns it) over the discretisation points
  // and control points of the attached modifier's objects to modify, flattened
  // into `plane`, or into the plane fitted to them when `plane` is null.
  // `patch` is set to null first; false, nothing made, without modifier,
  // without points, when no plane fits the points, when a point or the plane
  // is not finite or when the points span no rectangle.
  bool generate_auto_patch(const Kor3dPlane* plane, KorCgEntity*& patch);
  // A new patch (the caller owns it) over the closed polygon `points`: each
  // point is put into `plane` (its foot point) with `project_in_plane`, else
  // picked on the modifier's objects along the plane's normal (a point that
  // cannot be picked is skipped, with an assertion); repeated points and a
  // last point equal to the first are dropped. Four corners give a bilinear
  // Bezier patch (control net P0, P1, P3, P2), other counts a new scan mesh
  // with one face through the points, retriangulated. `patch` is set to null
  // first; false without parameters or modifier, and (with an assertion)
  // for fewer than three points, a point or plane that is not finite, fewer
  // than three points kept, or four corners spanning no area.
  bool generate_region_ref(const KorArray<Kor3dPoint>& points, bool project_in_plane, const Kor3dPlane& plane,
                           KorCgEntity*& patch);
  // The automatic patch over the selected scan-region vertices of the
  // projection base (the attached modifier's when null), taken as they are
  // (not flattened). `patch` is set to null first; false without base,
  // without selected vertex, when no plane fits them or when they span no
  // rectangle.
  bool generate_scan_region_patch(KorCgEntity*& patch, const KorDMProjBase* proj_base);
  // Converts the entity (taken over; null afterwards) into the set
  // representation of at least the set order and wraps it in a new result
  // object (added to the object set when there is one): 1 a one-segment
  // Bezier curve or surface, 2 a B-spline curve or surface (exact where the
  // kernel forms allow, otherwise fitted to the entity's discretisation
  // points), 3 a polygon or mesh (surfaces and faces tessellated). A polygon
  // asked as 1 or 2 becomes a curve fitted to its points; a scan mesh asked
  // as 1 or 2 becomes a patch over its region projected onto it. Another
  // representation wraps the entity unchanged. False, no object, the entity
  // deleted, when the entity does not fit the representation or a fit fails.
  bool post_process(KorCgEntity*& entity);
  // Hands the result object over (the caller owns it; null when none is
  // present), and forgets it. With `store_in_database` and a set, the object
  // is stored in the database of the set's controller (an assertion when
  // that fails: the object is still handed over). A key given with such a
  // controller is taken over by the object when the object's stored entity
  // is of the type last given to post_process; otherwise the item under the
  // key is deleted from the database. A given key is always taken over: kept
  // by the object or deleted.
  KorDMObject* get_new_object(bool store_in_database, KorDbItemKey* key);
  // Largest distance of the sample points from the entity that the last
  // post_process fitted to them (0 for an exact conversion); -1 while no
  // post_process succeeded.
  double get_deviation() const { return deviation_; }
  std::size_t n_fit_points() const { return fit_points_.size(); }

  bool has_parameters() const { return has_parameters_; }
  KorDMObjectSet* get_object_set() const { return object_set_; }
  int get_rep_type() const { return rep_type_; }
  int get_order() const { return order_; }
  bool get_use_relative_tolerance() const { return use_relative_tolerance_; }
  int get_relative_tolerance() const { return relative_tolerance_; }
  double get_tolerance() const { return tolerance_; }
  double get_smoothing_factor() const { return smoothing_factor_; }
  KorDMObject* get_result_object() const { return result_object_; }
  // Kernel type of the entity last given to post_process (null before).
  const KorString* get_input_type() const { return input_type_; }

  // Static steps: init succeeds while a result object is present and the
  // set is attached to the modifier as objects (1) or references (2, which
  // sets `references`); doit answers whether a result object is present;
  // exit succeeds.
  bool init(bool& run_global_modeller, bool& references) override;
  bool doit(bool references) override;
  bool exit() override;

 private:
  // The common last step of the patches: the box of the vertices on their
  // fitted plane, widened, as a bilinear patch into `patch` (left untouched
  // when the box is degenerate or no plane fits).
  bool auto_patch_core(const KorArray<KorScVertex*>& vertices, KorCgEntity*& patch);
  // post_process of a scan mesh asked as a patch: in a temporary session a
  // nested generator fits a Bezier patch over the mesh's region and projects
  // it onto the mesh; `entity` (taken over) becomes that patch, or the mesh
  // again when no patch results.
  void post_mesh_to_patch(KorCgEntity*& entity);

  bool has_parameters_ = false;
  KorDMObjectSet* object_set_ = nullptr;  // not owned
  int rep_type_ = 1;
  int order_ = 2;
  bool use_relative_tolerance_ = false;
  int relative_tolerance_ = 0;
  double tolerance_ = 0.0;
  double smoothing_factor_ = 0.0;
  KorDMObject* result_object_ = nullptr;  // not owned
  const KorString* input_type_ = nullptr;
  // The points of the last generation and the raw patch it made (owned by
  // the caller; not read by post_process, which works on what it is given).
  std::vector<Kor3dPoint> fit_points_;
  KorCgEntity* generated_ = nullptr;
  double deviation_ = -1.0;
};
