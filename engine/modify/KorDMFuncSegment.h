// Segmentation of modelled objects: where an object's segment boundaries are
// inserted, split, trimmed or removed. compute_segment_parameters turns a
// caller's request (positions, a count or a spacing, the mode) into the list
// of parameters on the object's geometry at which its segmentation changes.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorCg.h"
#include "KorDMFunc.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorHashMap.h"
#include "KorSbQrt2Spline.h"
#include "KorUVPar.h"

class KorDMObject;
class KorDMObjectSet;
class KorCgCurve;
class KorCgEntity;
class KorCgPolygon;
class KorCgSurface;
class KorDMPar;
class KorExtendedDbObj;

// Most parameters one request may produce; a request asking for more is
// refused with a report and appends nothing.
inline constexpr int kMaxSegmentParameters = 100000;

// Appends the parameters at which `object` is segmented (KorDMCurvePar,
// KorDMPolygonPar or KorDMSurfacePar, owned by the caller).
//   insertion      the insertion family (insert, split, trim); false: removal
//                  or a polygon mode
//   split          admits positions next to existing break points
//   polygon_mode   polygon refine or filter: each point gives its parameter
//   segment_count  pieces per segment; -1: from `spacing` (largest piece
//                  length); 0: at the points
// Answers whether a parameter was appended (and true in polygon mode on a
// polygon). Refused with a report, appending nothing: no object, a face or
// surface-curve object in the wrong modelling mode, a count below -1, a
// spacing that is not a positive number with count -1, NaN points, more
// parameters than kMaxSegmentParameters.
BLX_BASICS_API bool compute_segment_parameters(KorDMObject* object, const KorArray<Kor3dPoint>& points, bool insertion,
                                               bool split, bool polygon_mode, int segment_count, double spacing,
                                               KorArray<KorDMPar*>& parameters);

// Adds points to a polyline so that no two consecutive points lie more than
// `distance` apart (each long segment is divided into equal parts). Leaves the
// list unchanged and answers false for an empty list, a distance that is not a
// positive number, or when more than kMaxSegmentParameters points would be added.
BLX_BASICS_API bool refine_point_list(double distance, KorArray<Kor3dPoint>& points);

// The modelling function that changes the segmentation of a modifier's
// objects: knot insertion, split into objects, trim to one piece, knot
// removal and polygon refinement and filtering. Use: one set-up operation, attach to a
// modifier as static function, apply, then get_new_objects.
//
// Control-point curves, control-point surfaces, polygons, faces (through their
// surface) and the edges of faces (half-edge objects) are handled. A face split
// or trimmed to one side is replaced by its pieces in get_new_objects; a split
// half-edge stays with its face, and the face is put back into the set so that
// the set knows its new half-edges.
// A copy holds its own side parameter, polyline and points, no adjust records and no
// created objects.
class BLX_BASICS_API KorDMFuncSegment : public KorDMFunc {
 public:
  KorDMFuncSegment();
  KorDMFuncSegment(const KorDMFuncSegment& other);
  KorDMFuncSegment& operator=(const KorDMFuncSegment& other);
  ~KorDMFuncSegment() override;

  // Set-ups. Each selects its mode completely and drops the objects created
  // by an earlier run that were never handed over. A refused set-up (with a
  // report) leaves the function unset: init answers false.
  void set_insertion(KorDMObjectSet* set, bool curves, bool surfaces, bool faces, KorCg::TransitionQuality quality,
                     bool split, double spacing);
  void set_insertion(KorDMObject* object, const Kor3dPoint& point, KorCg::TransitionQuality quality, bool split,
                     int count);
  void set_insertion(KorDMObject* object, const Kor3dPoint& point, KorCg::TransitionQuality quality, bool split,
                     double spacing);
  void set_trimming(KorDMObject* object, const KorArray<Kor3dPoint>& points, const KorDMPar* side);
  void set_removal(KorDMObject* object, bool use_tolerance, double tolerance, const KorArray<Kor3dPoint>& points);
  void set_polygon_refine(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points);
  // Thins the polygon's points over the range (merging points closer than
  // half the distance, keeping the rest within the distance of the original).
  void set_polygon_filter(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points);

  // Cuts a surface object along a polyline in its parameter domain and
  // re-fits the parts so that their boundary follows it. direction 0: the
  // polyline runs in u and cuts v; 1: runs in v and cuts u. The polyline is
  // taken over (the caller's pointer is set to null); it needs two points or
  // more, finite, with the running coordinate strictly increasing and
  // spanning the surface's range. With both_sides the object keeps the lower
  // part and the upper part becomes a new object; otherwise the part holding
  // `side` (a surface parameter) is kept.
  void set_reapprox_trimming(KorDMObject* object, KorSurfaceParConst direction, KorArray<KorUVPar>*& polyline,
                             bool both_sides, const KorDMPar* side);

  bool init(bool& first, bool& references) override;
  bool doit(bool references) override;
  bool exit() override { return true; }

  // Hands the created objects over to `set` (and its controller's database
  // when `store`); out receives them.
  void get_new_objects(KorArray<KorDMObject*>& out, KorDMObjectSet* set, bool store);

  int get_continuity() const { return continuity_; }
  const KorDMPar* get_trim_side() const { return trim_side_; }
  const KorArray<KorDMObject*>& new_objects() const { return new_objects_; }
  // Largest deviation the re-fits of the last re-approximated trimming measured: at the samples they were
  // fitted to, and along each part's side that follows the cut (401 evenly spread points).
  double get_fit_deviation() const { return fit_deviation_; }

 private:
  bool change_segmentation(KorDMObject* object, KorArray<KorDMPar*>& parameters);
  bool change_curve(KorDMObject* object, const KorCgCurve* curve, KorArray<KorDMPar*>& parameters,
                    KorArray<KorCgEntity*>& created, KorCgEntity*& result);
  // Knot removal (removal mode) or insertion with the function's continuity on a curve; the kernel may replace it.
  bool change_curve_knots(KorCgCurve*& curve, const KorArray<double>& values) const;
  bool change_surface(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters,
                      KorArray<KorCgEntity*>& created, KorCgEntity*& result);
  bool change_polygon(const KorCgPolygon* polygon, KorArray<KorDMPar*>& parameters, KorArray<KorCgEntity*>& created,
                      KorCgEntity*& result);
  bool change_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters);
  bool split_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters);
  bool trim_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters);
  // A working copy of the face outside every set (attributes copied).
  KorDMObject* face_working_copy(KorDMObject* object) const;
  bool change_edge(KorDMObject* object, KorArray<KorDMPar*>& parameters);
  bool split_half_edge(KorDMObject* object, const KorArray<double>& values);
  // Hands a half-edge made by a split to the modifier's pick and, among the
  // objects to modify, to the global modeller; then lists it as created.
  void add_created_half_edge(KorDMObject* half_edge);
  // Puts a face whose half-edges changed back into the set (and database).
  void hand_over_face(KorDMObject* face, KorDMObjectSet* set, KorExtendedDbObj* db);
  bool segment_object(KorDMObject* object, KorArray<KorDMObject*>& modified);
  bool trim_surface();
  // Running (F) and cut (G) coordinates of the trimming, and back.
  double trim_f(const KorUVPar& uv) const { return trim_direction_ == 0 ? uv.u() : uv.v(); }
  double trim_g(const KorUVPar& uv) const { return trim_direction_ == 0 ? uv.v() : uv.u(); }
  KorUVPar trim_uv(double f, double g) const { return trim_direction_ == 0 ? KorUVPar(f, g) : KorUVPar(g, f); }
  bool trim_cut(double f, double& g) const;
  void reset_for_setup();
  // The polygon refine and filter set-ups: `mode` is the flag of the one asked
  // for, `not_polygon_report` its report for an object that is no polygon.
  void set_polygon_thinning(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points,
                            int not_polygon_report, bool& mode);
  void drop_new_objects();
  void copy_from(const KorDMFuncSegment& other);

  KorDMObject* object_ = nullptr;
  KorDMObjectSet* object_set_ = nullptr;
  bool use_curves_ = false;
  bool use_surfaces_ = false;
  bool use_faces_ = false;
  KorDMPar* trim_side_ = nullptr;  // owned
  KorArray<Kor3dPoint> points_;
  KorSurfaceParConst trim_direction_ = 0;
  KorArray<KorUVPar>* trim_polyline_ = nullptr;  // owned
  bool reapprox_trimming_ = false;
  bool configured_ = false;
  bool insertion_ = false;
  bool keep_one_side_ = false;
  bool polygon_refine_ = false;
  bool polygon_filter_ = false;
  int continuity_ = 0;
  int segment_count_ = 0;
  double spacing_ = 0.0;
  bool split_ = false;
  double polygon_distance_ = 0.0;
  bool use_removal_tolerance_ = false;
  double removal_tolerance_ = 0.0;
  KorArray<KorDMObject*> new_objects_;
  KorDMObject* split_face_ = nullptr;  // the face the last run replaced by the pieces in new_objects_
  bool has_modified_ = false;
  double fit_deviation_ = 0.0;
  KorDMTopoAdjustInfo adjust_info_{false};
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> object_adjust_infos_;  // infos owned
};
