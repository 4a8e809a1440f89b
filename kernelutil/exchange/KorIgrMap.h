// KorIgrMap: the mappings between the geometry records of the exchange
// format and kernel objects (all named map_entity), the two polyline
// records, make_uvbox, and the process-wide surface tables; IgrBSpline, the
// break-point view of a record's knot vector.
//
// Records to kernel objects: the output pointer must be null on entry; the
// new object belongs to the caller. B-spline records are checked before
// anything is built: knot counts must be poles + order, knots finite and not
// decreasing, both ends clamped (the first and the last `order` knots equal),
// poles finite and weights positive and finite; otherwise code 2.
//
// Kernel objects to records: records come from the strategy passed in and
// belong to the caller; on failure the output stays null and a partly built
// record is given back with Free. Periodic splines are brought to clamped
// form first (the same shape). Failure for an empty range to normalise, a
// uv box of zero perimeter, the point polyline with given parameters but
// none passed, and a spline surface without a spline function.
//
// Surface tables (process-wide, not owning): every B-spline surface mapped in
// either direction is appended to the surface index table (a curve record's
// surface_index k names entry k - 1) and registered in the two maps. clear()
// empties them; a destroyed surface is forgotten at once (its slot becomes
// null, no index moves). Internal checks report to the kernel assertion hook
// with the source "blixutl.m/src/utl_xigrmap_map".
#pragma once

#include "BLIXutlExport.h"

#include <cstddef>

#include "KorResult.h"
#include "KorSbBSpline.h"
#include "KorUVPar.h"
#include "KorXRecords.h"

class KorMemory;
class KorCgCurve;
class KorCgLine;
class KorCgEllipse;
class KorCgPlane;
class KorCgSurface;
class KorCgEntity;
class KorBrFace;
class KorBrLoop;
class KorBrDirEdge;

// A knot vector seen as break points: `n_bp` values with multiplicities. The
// two arrays belong to the caller; copies share them.
class BLIX_UTL_API IgrBSpline : public KorSbBSpline {
 public:
  IgrBSpline(int degree, std::size_t n_bp, int* multiplicities, double* values)
      : degree_(degree), n_bp_(n_bp), mult_(multiplicities), val_(values) {}
  IgrBSpline(const IgrBSpline&) = default;
  IgrBSpline& operator=(const IgrBSpline&) = default;
  // Forgets the arrays (they are not freed here).
  ~IgrBSpline() override {
    mult_ = nullptr;
    val_ = nullptr;
  }

  int degree() const override { return degree_; }
  std::size_t n_bp() const override { return n_bp_; }
  // Sum of the multiplicities of break points 1 to n_bp - 1 (0 below two).
  std::size_t n_coeff() const override;
  double bp_val(std::size_t i) const override { return i < n_bp_ ? val_[i] : 0.0; }
  int bp_mult(std::size_t i) const override { return i < n_bp_ ? mult_[i] : 0; }
  bool is_clamped() const override { return true; }
  bool is_periodic() const override { return false; }

 private:
  int degree_;
  std::size_t n_bp_;
  int* mult_;
  double* val_;
};

class BLIX_UTL_API KorIgrMap {
 public:
  // ---- records to kernel objects
  static KorResult map_entity(const KorXLine* line, KorCgLine*& out);
  static KorResult map_entity(const KorXEllipse* ellipse, KorCgEllipse*& out);
  static KorResult map_entity(const KorXPlane* plane, KorCgPlane*& out);
  // A space spline curve, or a spline curve on `surface` (or, without one,
  // on entry surface_index - 1 of the surface index table when there is one).
  static KorResult map_entity(const KorXBspCurve* curve, KorCgCurve*& out, const KorCgSurface* surface);
  // A spline surface; appended to the table and registered with the record.
  static KorResult map_entity(const KorXBspSurface* surface, KorCgSurface*& out);

  // A kernel face from a trimmed-surface record (KorIgrMapFaceFactory); out
  // stays null for a null record. Failure: "KorX entity cannot be mapped to a
  // QRT entity. " and the factory's message.
  static KorResult map_entity(const KorXTrimSurface* record, KorBrFace*& face);

  // ---- kernel objects to records
  static KorResult map_entity(KorMemory* memory, const KorCgLine* line, KorXLine** out);
  static KorResult map_entity(KorMemory* memory, const KorCgEllipse* ellipse, KorXEllipse** out);
  static KorResult map_entity(KorMemory* memory, const KorCgPlane* plane, KorXPlane** out);
  // Spline, Bezier and surface curves and lines; knots scaled to [0, 1] with
  // normalise (lines always get 0, 0, 1, 1).
  static KorResult map_entity(KorMemory* memory, const KorCgCurve* curve, KorXBspCurve** out, bool normalise);
  // Spline and Bezier surfaces; appended to the table and registered.
  static KorResult map_entity(KorMemory* memory, const KorCgSurface* surface, KorXBspSurface** out, bool normalise);
  // Degree-1 curve through n parameter-space points given as (t, u, v)
  // triples: poles (u, v, 0), knots t0, t0, t1, ..., t(n-1), t(n-1).
  static KorResult map_entity(KorMemory* memory, int n, const double* tuv, KorXBspCurve** out);
  // Degree-1 curve through n points (stride 2: x, y; 3: x, y, z) with chord
  // length (0), uniform (1) or given (2) parameters.
  static KorResult map_entity(KorMemory* memory, int parametrisation, int stride, int n, const double* points,
                              const double* parameters, KorXBspCurve** out);

  // The closed counter-clockwise rectangle from uv_min to uv_max as a degree-1
  // space curve (x = u, y = v) with chord-length knots on [0, 1].
  static KorResult make_uvbox(const KorUVPar& uv_min, const KorUVPar& uv_max, KorCgCurve*& curve);

  // ---- surface tables
  // Trimmed-face records of a kernel face, loop or directed edge with the
  // digitisation level (0 none; 1, 2 every directed edge within the kernel's
  // point tolerance; 3 those that carry a digitisation, with its tolerance).
  // Spatial edge curves must be spline or Bezier curves. The output is set on
  // success only; on failure what was built goes back to the memory.
  static KorResult map_entity(KorMemory* memory, const KorBrFace* face, KorXTrimSurface** out, int dig_level);
  static KorResult map_entity(KorMemory* memory, const KorBrLoop* loop, KorXTrimLoop** out, int dig_level);
  static KorResult map_entity(KorMemory* memory, const KorBrDirEdge* diredge, KorXTrimDirEdge** out, int dig_level);

  static void clear();
  // The kernel surface registered for the record, or null.
  static const KorCgSurface* korcg_surface(const KorXBspSurface* record);
  // The record registered for the kernel surface, or null.
  static KorXBspSurface* igr_surface(const KorCgSurface* surface);
  // Size of the surface index table and its entry (null for a destroyed
  // surface or an index beyond the table).
  static std::size_t n_surfaces();
  static const KorCgSurface* surface_at(std::size_t index);
  // Drops the record from the record-to-surface map (and the surface's entry
  // in the other map when it points to the record): called when a record is
  // released before the tables are cleared.
  static void forget_record(const KorXBspSurface* record);
};
