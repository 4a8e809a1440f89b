// KorIgrMap: geometry records <-> kernel curves and surfaces, polylines,
// make_uvbox and the process-wide surface tables.
#include "KorIgrMap.h"

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "KorAssert.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorMap.h"
#include "KorMemory.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"
#include "KorXRecordAccess.h"
#include "KorXUtilities.h"

namespace {

// Source name handed to the soft assertion hook together with a CheckLine number; the two tell a
// hook which check failed.
const char* const kIgrMapSource = "blixutl.m/src/utl_xigrmap_map";

// Lines of the internal checks reported to the assertion hook.
enum CheckLine : int {
  // Fixed numbers, not positions in the source, so edits to this unit leave the reported values as
  // they are.
  kNullRecord = 101,
  kOutputSet = 102,
  kNullArgument = 103,
  kRefusedClass = 104,
  kEmptyRange = 105,
  kDimension = 106,
  kNoParameters = 107,
};

// Builds the one message form used here: "too many poles" becomes "--e: cannot map : too many
// poles" with a line feed at the end. Used directly for bad data; check_failed is for calls and
// objects the mapping does not accept.
KorResult failure(const char* why) {
  return KorResult::failure(KorString("--e: cannot map : ") + why + "\n");
}

// Reports to the assertion hook first and then returns an ordinary failure, so the caller still
// has to test the result.
KorResult check_failed(int line, const char* why) {
  qrt_soft_assertion(kIgrMapSource, line);
  return failure(why);
}

// ---- surface tables

struct SurfaceUses {
  // Kept with its own type so that igr_forget_surface can compare it with the table entries
  // without converting the entity it is given.
  const KorCgSurface* surface = nullptr;
  // Slots counted from 0. A surface has several when it was registered more than once.
  std::vector<std::size_t> positions;          // entries of the index table
  std::vector<const KorXBspSurface*> records;  // records registered with it
};

// Slot i holds the surface with record index i + 1. Slots are set to null when a surface goes, not
// erased, because curve records refer to surfaces by position.
KorArray<const KorCgSurface*> g_surfaces;
KorMap<const KorCgSurface*, KorXBspSurface*> g_surface_to_record;
KorMap<const KorXBspSurface*, const KorCgSurface*> g_record_to_surface;
// Keyed by the surface's address as a kernel entity, for the delete listener.
KorMap<const KorCgEntity*, SurfaceUses> g_uses;

// Enters one surface and record pair in all four tables. Each call adds a slot, even for a surface
// already listed: one mapped twice at the start has positions 0 and 1, and table_index then
// answers 1. Neither object is owned by the tables.
void register_pair(const KorCgSurface* surface, const KorXBspSurface* record) {
  SurfaceUses& uses = g_uses[static_cast<const KorCgEntity*>(surface)];
  uses.surface = surface;
  // Must come before the append, while the size is still the position the surface is about to
  // take.
  uses.positions.push_back(g_surfaces.size());
  g_surfaces.append(surface);
  // The const is dropped because igr_surface hands the record back as a pointer to non-const.
  g_surface_to_record.enter(surface, const_cast<KorXBspSurface*>(record));
  g_record_to_surface.enter(record, surface);
  uses.records.push_back(record);
}

// Called by the kernel's delete listener with the entity that is going away. The address serves as
// a key, and the typed pointer comes from the stored entry. Entities that were not registered here
// are ignored.
void igr_forget_surface(const KorCgEntity* entity, void*) {
  SurfaceUses* uses = g_uses.find(entity);
  if (!uses) return;
  for (std::size_t at : uses->positions)
    if (at < g_surfaces.size() && g_surfaces[at] == uses->surface) g_surfaces[at] = nullptr;
  g_surface_to_record.remove(uses->surface);
  // A record address may have been entered again for another surface since, so a pair is removed
  // only while it still names this one.
  for (const KorXBspSurface* r : uses->records)
    if (g_record_to_surface.retrieve(r) == uses->surface) g_record_to_surface.remove(r);
  // Goes last, because uses points into this map and the steps above read it.
  g_uses.remove(entity);
}

// Listens from load to unload; declared after the tables, so it goes first.
struct IgrDeleteListener {
  IgrDeleteListener() { KorCg_add_delete_listener(igr_forget_surface, nullptr); }
  ~IgrDeleteListener() { KorCg_remove_delete_listener(igr_forget_surface, nullptr); }
} g_igr_listener;

// ---- record checks

bool igr_finite_all(const double* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// A knot vector of n poles and the order: finite, not decreasing, both ends
// clamped, a range that is not empty. Null when good, else the reason.
const char* knot_fault(const double* knots, long n, int order) {
  // The caller has checked order >= 2 and n >= order, which keeps the indices below inside the n +
  // order knots. Example: order 4 and 5 poles with 0 0 0 0 0.5 1 1 1 1 passes, as the range runs
  // from knots[3] = 0 to knots[5] = 1.
  const long count = n + order;
  for (long i = 0; i < count; ++i) {
    // Tested before the order of the knots, since a comparison with NaN is false and would let it
    // through as not decreasing.
    if (!std::isfinite(knots[i])) return "a knot is not a finite number";
    if (i > 0 && knots[i] < knots[i - 1]) return "the knots decrease";
  }
  // Compares exactly: the first `order` knots must be equal, and so must the last `order`, which
  // start at knots[n].
  for (int i = 1; i < order; ++i)
    if (knots[i] != knots[0] || knots[n + i] != knots[n]) return "the knot vector is not clamped at its ends";
  if (!(knots[n] > knots[order - 1])) return "the knot range is empty";
  return nullptr;
}

const char* weight_fault(const double* weights, std::size_t n) {
  // The negated comparison also catches NaN; infinity passes it and needs the second test.
  for (std::size_t i = 0; i < n; ++i)
    if (!(weights[i] > 0.0) || !std::isfinite(weights[i])) return "a weight is not positive and finite";
  return nullptr;
}

// Break points of a knot vector: equal knots (exactly) raise the current
// multiplicity, any other value opens a new break point.
void break_points(const double* knots, long count, std::vector<double>& values, std::vector<int>& mults) {
  // Example: 0 0 0 0.5 1 1 1 gives the values 0, 0.5, 1 with multiplicities 3, 1, 3. The first
  // knot opens an entry in any case, so back() has something to raise. No tolerance is used: knots
  // that differ in the last bit become separate break points.
  values.clear();
  mults.clear();
  for (long i = 0; i < count; ++i) {
    if (i > 0 && knots[i] == knots[i - 1]) {
      ++mults.back();
    } else {
      values.push_back(knots[i]);
      mults.push_back(1);
    }
  }
}

// Returns null for a good record, else the reason. The order of the tests matters: counts come
// before the arrays they measure, and the null tests before anything is read through the pointers.
const char* curve_record_fault(const KorXBspCurve* c) {
  if (c->order < 2 || c->num_poles < c->order) return "order or pole count out of range";
  // The sum is formed in long long so that a pole count near the int limit cannot overflow.
  if (c->num_knots != static_cast<long long>(c->num_poles) + c->order) return "the knot count is not poles + order";
  if (!c->poles || !c->knots || (c->rational && !c->weights)) return "the record misses its arrays";
  if (const char* why = knot_fault(c->knots, c->num_poles, c->order)) return why;
  if (!igr_finite_all(c->poles, 3 * static_cast<std::size_t>(c->num_poles))) return "a pole is not a finite number";
  if (c->rational)
    if (const char* why = weight_fault(c->weights, static_cast<std::size_t>(c->num_poles))) return why;
  return nullptr;
}

// The same sequence as for a curve, applied to both directions: counts, then arrays, then
// contents.
const char* surface_record_fault(const KorXBspSurface* s) {
  if (s->u_order < 2 || s->v_order < 2 || s->u_num_poles < s->u_order || s->v_num_poles < s->v_order)
    return "order or pole count out of range";
  // The pole total is passed to the kernel spline as an int, so the product of the two counts has
  // to fit one.
  if (static_cast<long long>(s->u_num_poles) * s->v_num_poles > INT_MAX) return "too many poles";
  if (s->u_num_knots != s->u_num_poles + s->u_order || s->v_num_knots != s->v_num_poles + s->v_order)
    return "the knot count is not poles + order";
  if (!s->poles || !s->u_knots || !s->v_knots || (s->rational && !s->weights)) return "the record misses its arrays";
  if (const char* why = knot_fault(s->u_knots, s->u_num_poles, s->u_order)) return why;
  if (const char* why = knot_fault(s->v_knots, s->v_num_poles, s->v_order)) return why;
  const std::size_t n = static_cast<std::size_t>(s->u_num_poles) * static_cast<std::size_t>(s->v_num_poles);
  if (!igr_finite_all(s->poles, 3 * n)) return "a pole is not a finite number";
  if (s->rational)
    if (const char* why = weight_fault(s->weights, n)) return why;
  return nullptr;
}

// ---- kernel to record helpers

// Knots of a clamped basis: the first and last break points `order` times,
// the others by multiplicity; scaled to [0, 1] with normalise.
void write_knots(const KorSbQrtBSpline& b, int order, bool normalise, double* out) {
  // The output needs room for the coefficient count plus the order. Example for order 4: break
  // points 2, 3, 6 with inner multiplicity 1 give 2 four times, 3, and 6 four times; normalised
  // they give 0 four times, (3 - 2) / (6 - 2) = 0.25, and 1 four times.
  const std::size_t nbp = b.n_bp();
  const double t0 = b.bp_val(0), t1 = b.bp_val(nbp - 1);
  std::size_t k = 0;
  for (std::size_t i = 0; i < nbp; ++i) {
    // The end multiplicities are taken from the order and not from the basis, which gives the
    // clamped ends knot_fault asks for.
    const int m = (i == 0 || i + 1 == nbp) ? order : b.bp_mult(i);
    double v = b.bp_val(i);
    // Divides by the length of the range, so callers must have refused an empty range before
    // asking for normalised knots.
    if (normalise) v = i == 0 ? 0.0 : i + 1 == nbp ? 1.0 : (v - t0) / (t1 - t0);
    for (int j = 0; j < m; ++j) out[k++] = v;
  }
}

// For a Bezier form the order equals the pole count n, so the vector has 2n entries: n zeros and
// then n ones. With 4 poles that is 0 0 0 0 1 1 1 1.
void bezier_knots(int n, double* out) {
  for (int i = 0; i < n; ++i) {
    out[i] = 0.0;
    out[n + i] = 1.0;
  }
}

// Poles (x, y, z, or x, y, 0 for d = 2) and weights from coefficients of
// dimension d (+1 when rational).
void fill_poles(const KorSbQrt1Spline& s, int d, bool rational, KorXBspCurve* rec) {
  // Coordinates are copied as the coefficients hold them, without dividing by the weight; the
  // mapping back to the kernel copies them the same way. The weight sits right behind the d
  // coordinates, at ci[d].
  const int dim = s.dim();
  const double* c = s.coeff_data();
  for (int i = 0; i < rec->num_poles; ++i) {
    const double* ci = c + static_cast<std::size_t>(i) * dim;
    rec->poles[3 * i] = ci[0];
    rec->poles[3 * i + 1] = ci[1];
    rec->poles[3 * i + 2] = d == 2 ? 0.0 : ci[2];
    if (rational) rec->weights[i] = ci[d];
  }
}

// True when the first and last poles differ in one of the given coordinates or, for a rational
// record, in weight. The comparison is exact, and callers store the negated result as phy_closed.
bool ends_differ(const KorXBspCurve* rec, int coordinates) {
  const int n = rec->num_poles;
  for (int k = 0; k < coordinates; ++k)
    if (rec->poles[k] != rec->poles[3 * (n - 1) + k]) return true;
  return rec->rational && rec->weights[0] != rec->weights[n - 1];
}

// Index (from 1) of the first entry of the table that is the surface, 0 when none.
short table_index(const KorCgSurface* surface) {
  if (!surface) return 0;
  // A surface listed more than once gets its lowest index. Indices that do not fit a short count
  // as none: slot 32766 gives 32767, slot 32767 gives 0.
  for (std::size_t i = 0; i < g_surfaces.size(); ++i)
    if (g_surfaces[i] == surface) return i + 1 <= SHRT_MAX ? static_cast<short>(i + 1) : 0;
  return 0;
}

// Common path for spline, Bezier and surface curves. The spline is taken by value because clamping
// a periodic one changes it, and the caller's curve must keep its form. The checks all come before
// the allocation and nothing after it can fail, so no half-filled record is left behind.
KorResult spline_curve_record(KorMemory* memory, KorSbQrt1Spline spline, bool rational, short surface_index,
                              bool bezier, bool normalise, KorXBspCurve** out) {
  if (!spline.is_valid()) return failure("the curve has no spline function");
  // A rational spline carries its weight as one more dimension: dimension 4 with weights is a
  // space curve, dimension 3 with weights a curve in the parameter plane.
  const int d = spline.dim() - (rational ? 1 : 0);
  if (d != 2 && d != 3) return check_failed(kDimension, "the spline dimension is neither 2 nor 3");
  // A periodic spline is written in its clamped form (the same shape).
  if (!bezier && spline.is_periodic()) {
    KorResult r = spline.elevate_bnd_mult(spline.degree() + 1);
    if (r.failed()) return failure("the periodic spline cannot be clamped");
  }
  // Read after the clamping above, which can change the number of coefficients.
  const std::size_t n = spline.n_coeff();
  if (n > static_cast<std::size_t>(INT_MAX)) return failure("too many poles");
  const int order = bezier ? static_cast<int>(n) : spline.degree() + 1;
  if (order > SHRT_MAX) return failure("the order does not fit the record");
  const KorSbQrtBSpline& basis = spline.b_spline();
  // An empty range would make write_knots divide by zero when normalising, and would give knots
  // that curve_record_fault refuses on the way back. Written as a negation so that NaN is refused
  // too.
  if (!bezier && !(basis.bp_val(basis.n_bp() - 1) - basis.bp_val(0) > 0.0))
    return check_failed(kEmptyRange, "the parameter range is empty");
  KorXBspCurve* rec = nullptr;
  if (!KorXRecordAccess::alloc_curve(memory, static_cast<long>(n), static_cast<short>(order), rational ? 1 : 0, &rec))
    return failure("the record cannot be allocated");
  // Zero even when the source spline was periodic, since it has been clamped by now.
  rec->periodic = 0;
  rec->non_uniform = 1;
  rec->surface_index = surface_index;
  if (bezier) {
    bezier_knots(static_cast<int>(n), rec->knots);
  } else {
    write_knots(basis, order, normalise, rec->knots);
  }
  fill_poles(spline, d, rational, rec);
  // Set for curves in the parameter plane and for two-pole curves. For other space curves no test
  // is made, and Bezier curves get 0.
  rec->planar = (!bezier && (d == 2 || n == 2)) ? 1 : 0;
  rec->phy_closed = ends_differ(rec, bezier ? 3 : d) ? 0 : 1;
  *out = rec;
  return KorResult();
}

// Clamped knots 0 0 1 1 for a record of two poles and order 2; the arrays must already be
// allocated.
void set_line_knots(KorXBspCurve* rec) {
  rec->knots[0] = rec->knots[1] = 0.0;
  rec->knots[2] = rec->knots[3] = 1.0;
}

}  // namespace

// ---- IgrBSpline

std::size_t IgrBSpline::n_coeff() const {
  // Clamped knots number coefficients + order and the first break point accounts for `order` of
  // them, so the remaining multiplicities add up to the coefficient count. Multiplicities 4, 1, 4
  // give 1 + 4 = 5. Fewer than two break points span nothing and give 0.
  if (n_bp_ < 2) return 0;
  std::size_t sum = 0;
  for (std::size_t i = 1; i < n_bp_; ++i) sum += static_cast<std::size_t>(mult_[i]);
  return sum;
}

// ---- records to kernel objects

KorResult KorIgrMap::map_entity(const KorXLine* line, KorCgLine*& out) {
  // The output pointer must be null on entry, as in the other mappings to kernel objects, so that
  // an object the caller still owns is not overwritten. On success the caller owns the new line.
  if (!line) return check_failed(kNullRecord, "null line record");
  if (out) return check_failed(kOutputSet, "the output is already set");
  // The range is looked at only for a bounded record; an unbounded one gets [0, 1] below whatever
  // its range fields hold.
  if (!igr_finite_all(line->start_point, 3) || !igr_finite_all(line->vector, 3) ||
      (line->bounded && !igr_finite_all(line->range, 2)))
    return failure("a line value is not a finite number");
  const KorInterval range = line->bounded ? KorInterval(line->range[0], line->range[1]) : KorInterval(0.0, 1.0);
  auto built = std::make_unique<KorCgLine>(Kor3dPoint(line->start_point[0], line->start_point[1], line->start_point[2]),
                                           Kor3dVector(line->vector[0], line->vector[1], line->vector[2]), range);
  // The kernel class decides whether vector and range make a line. A refused object is freed by
  // the unique_ptr, and the output stays null.
  if (!built->is_valid()) return failure("the line record gives no valid line (vector or range)");
  out = built.release();
  return KorResult();
}

// Builds the ellipse from centre, two axes and range. The record's normal and ratio are not read,
// so changing them alone has no effect here.
KorResult KorIgrMap::map_entity(const KorXEllipse* e, KorCgEllipse*& out) {
  if (!e) return check_failed(kNullRecord, "null ellipse record");
  if (out) return check_failed(kOutputSet, "the output is already set");
  if (!igr_finite_all(e->center, 3) || !igr_finite_all(e->axis1, 3) || !igr_finite_all(e->axis2, 3) ||
      !igr_finite_all(e->range, 2))
    return failure("an ellipse value is not a finite number");
  auto built = std::make_unique<KorCgEllipse>(
      e->range[0], e->range[1], Kor3dPoint(e->center[0], e->center[1], e->center[2]),
      Kor3dVector(e->axis1[0], e->axis1[1], e->axis1[2]), Kor3dVector(e->axis2[0], e->axis2[1], e->axis2[2]));
  if (!built->is_valid()) return failure("the ellipse record gives no valid ellipse (axes or range)");
  out = built.release();
  return KorResult();
}

// Builds a new plane owned by the caller. Both ranges are always passed on, and the validity test
// after construction covers axes and ranges together.
KorResult KorIgrMap::map_entity(const KorXPlane* p, KorCgPlane*& out) {
  if (!p) return check_failed(kNullRecord, "null plane record");
  if (out) return check_failed(kOutputSet, "the output is already set");
  if (!igr_finite_all(p->root_point, 3) || !igr_finite_all(p->u_dir, 3) || !igr_finite_all(p->v_dir, 3) ||
      !igr_finite_all(p->u_range, 2) || !igr_finite_all(p->v_range, 2))
    return failure("a plane value is not a finite number");
  const KorInterval u(p->u_range[0], p->u_range[1]);
  const KorInterval v(p->v_range[0], p->v_range[1]);
  auto built = std::make_unique<KorCgPlane>(Kor3dPoint(p->root_point[0], p->root_point[1], p->root_point[2]),
                                            Kor3dVector(p->u_dir[0], p->u_dir[1], p->u_dir[2]),
                                            Kor3dVector(p->v_dir[0], p->v_dir[1], p->v_dir[2]), &u, &v);
  if (!built->is_valid()) return failure("the plane record gives no valid plane (axes or ranges)");
  out = built.release();
  return KorResult();
}

// Gives a curve on a surface when one is passed in or found through the record's index, else a
// space curve. A surface passed in takes precedence over the index.
KorResult KorIgrMap::map_entity(const KorXBspCurve* rec, KorCgCurve*& out, const KorCgSurface* surface) {
  if (!rec) return check_failed(kNullRecord, "null curve record");
  if (out) return check_failed(kOutputSet, "the output is already set");
  if (const char* why = curve_record_fault(rec)) return failure(why);
  // The index counts from 1 and the table from 0. An index beyond the table, or a slot emptied by
  // the surface's destruction, leaves the pointer null, and the record becomes a space curve.
  if (!surface && rec->surface_index > 0 && static_cast<std::size_t>(rec->surface_index) <= g_surfaces.size())
    surface = g_surfaces[static_cast<std::size_t>(rec->surface_index) - 1];

  const bool rational = rec->rational != 0;
  // From 2 for a plain curve on a surface to 4 for a rational space curve; it is both the spline
  // dimension and the step between coefficients.
  const int dim = (surface ? 2 : 3) + (rational ? 1 : 0);
  const std::size_t n = static_cast<std::size_t>(rec->num_poles);
  std::vector<double> coeffs(n * dim);
  for (std::size_t i = 0; i < n; ++i) {
    double* c = coeffs.data() + i * dim;
    *c++ = rec->poles[3 * i];
    *c++ = rec->poles[3 * i + 1];
    // A curve on a surface lives in u and v, so the third pole coordinate of the record is
    // dropped.
    if (!surface) *c++ = rec->poles[3 * i + 2];
    if (rational) *c = rec->weights[i];
  }
  std::vector<double> values;
  std::vector<int> mults;
  break_points(rec->knots, rec->num_knots, values, mults);
  const IgrBSpline basis(rec->order - 1, values.size(), mults.data(), values.data());
  auto* spline = new KorSbQrt1Spline(basis, dim, rec->num_poles, coeffs.data());
  if (!spline->is_valid()) {
    // The message is read from the spline, so the result has to be built before the delete.
    KorResult r = failure(spline->status().message().c_str());
    delete spline;
    return r;
  }
  if (surface) {
    auto* c = new KorBrSplSurfaceCurve(false);
    c->set_surface_ref(surface);
    // From this call on the spline is no longer freed here; on failure only the curve object is
    // deleted.
    KorResult r = c->set_spl1_map(spline);
    if (r.failed()) {
      delete c;
      return failure(r.message().c_str());
    }
    out = c;
  } else {
    auto* c = new KorCgSplineCurve();
    KorResult r = c->set_spl1_map(spline);
    if (r.failed()) {
      delete c;
      return failure(r.message().c_str());
    }
    out = c;
  }
  return KorResult();
}

// Checks the record, builds the spline over both knot vectors and wraps it in a new surface owned
// by the caller. Poles keep their order in the record, one coefficient tuple each.
KorResult KorIgrMap::map_entity(const KorXBspSurface* rec, KorCgSurface*& out) {
  if (!rec) return check_failed(kNullRecord, "null surface record");
  if (out) return check_failed(kOutputSet, "the output is already set");
  if (const char* why = surface_record_fault(rec)) return failure(why);
  const bool rational = rec->rational != 0;
  const int dim = rational ? 4 : 3;
  const std::size_t n = static_cast<std::size_t>(rec->u_num_poles) * static_cast<std::size_t>(rec->v_num_poles);
  std::vector<double> coeffs(n * dim);
  for (std::size_t i = 0; i < n; ++i) {
    double* c = coeffs.data() + i * dim;
    c[0] = rec->poles[3 * i];
    c[1] = rec->poles[3 * i + 1];
    c[2] = rec->poles[3 * i + 2];
    if (rational) c[3] = rec->weights[i];
  }
  std::vector<double> uval, vval;
  std::vector<int> umul, vmul;
  break_points(rec->u_knots, rec->u_num_knots, uval, umul);
  break_points(rec->v_knots, rec->v_num_knots, vval, vmul);
  const IgrBSpline bu(rec->u_order - 1, uval.size(), umul.data(), uval.data());
  const IgrBSpline bv(rec->v_order - 1, vval.size(), vmul.data(), vval.data());
  auto* spline = new KorSbQrt2Spline(bu, bv, dim, static_cast<int>(n), coeffs.data());
  if (!spline->is_valid()) {
    KorResult r = failure(spline->status().message().c_str());
    delete spline;
    return r;
  }
  auto* s = new KorCgSplineSurface();
  KorResult r = s->set_spl2_map(spline);
  if (r.failed()) {
    delete s;
    return failure(r.message().c_str());
  }
  out = s;
  // Done last, so a failed mapping takes no slot. The tables keep the record's address, so the
  // record has to be given to forget_record before its memory is released; otherwise a later
  // record at that address could be taken for this one.
  register_pair(s, rec);
  return KorResult();
}

// ---- kernel objects to records

KorResult KorIgrMap::map_entity(KorMemory* memory, const KorCgLine* line, KorXLine** out) {
  // Cleared before the argument checks, so a failed call leaves null in the output. Values are
  // gathered and tested before the allocation, so a refused line takes nothing from the pool. The
  // record belongs to that pool.
  if (out) *out = nullptr;
  if (!memory || !line || !out) return check_failed(kNullArgument, "null argument");
  const Kor3dPoint& p = line->root_point();
  const Kor3dVector& v = line->direction();
  const double values[8] = {p.x(), p.y(), p.z(), v.x(), v.y(), v.z(), line->start_param(), line->end_param()};
  if (!igr_finite_all(values, 8)) return failure("a line value is not a finite number");
  auto* rec = static_cast<KorXLine*>(memory->Alloc(sizeof(KorXLine)));
  if (!rec) return failure("the record cannot be allocated");
  for (int k = 0; k < 3; ++k) {
    rec->start_point[k] = values[k];
    rec->vector[k] = values[3 + k];
  }
  rec->range[0] = values[6];
  rec->range[1] = values[7];
  // Tells the mapping back to use the stored range instead of [0, 1].
  rec->bounded = 1;
  *out = rec;
  return KorResult();
}

KorResult KorIgrMap::map_entity(KorMemory* memory, const KorCgEllipse* ellipse, KorXEllipse** out) {
  if (out) *out = nullptr;
  if (!memory || !ellipse || !out) return check_failed(kNullArgument, "null argument");
  const Kor3dPoint& c = ellipse->center();
  const Kor3dVector n = ellipse->plane_normal();
  const Kor3dVector& a1 = ellipse->axis_1();
  const Kor3dVector& a2 = ellipse->axis_2();
  // Divisor of the ratio below. Axes of length 4 and 2 give 0.5; a first axis of length 0 gives
  // infinity or NaN, which the finite test over all 15 values refuses.
  const double l1 = a1.length();
  const double v[15] = {c.x(),
                        c.y(),
                        c.z(),
                        n.x(),
                        n.y(),
                        n.z(),
                        a1.x(),
                        a1.y(),
                        a1.z(),
                        a2.x(),
                        a2.y(),
                        a2.z(),
                        a2.length() / l1,
                        ellipse->start_param(),
                        ellipse->end_param()};
  if (!igr_finite_all(v, 15)) return failure("an ellipse value is not a finite number");
  auto* rec = static_cast<KorXEllipse*>(memory->Alloc(sizeof(KorXEllipse)));
  if (!rec) return failure("the record cannot be allocated");
  for (int k = 0; k < 3; ++k) {
    rec->center[k] = v[k];
    rec->normal[k] = v[3 + k];
    rec->axis1[k] = v[6 + k];
    rec->axis2[k] = v[9 + k];
  }
  rec->ratio = v[12];
  rec->range[0] = v[13];
  rec->range[1] = v[14];
  *out = rec;
  return KorResult();
}

KorResult KorIgrMap::map_entity(KorMemory* memory, const KorCgPlane* plane, KorXPlane** out) {
  // The output is cleared only once both pointers have been tested, so with a null memory it keeps
  // its old value, unlike in the line and ellipse mappings.
  if (!out) return check_failed(kNullArgument, "null argument");
  if (!memory) return check_failed(kNullArgument, "null argument");
  *out = nullptr;
  if (!plane) return check_failed(kNullArgument, "null argument");
  const Kor3dPoint& b = plane->basepoint();
  const Kor3dVector& u = plane->u_axis();
  const Kor3dVector& v = plane->v_axis();
  const KorInterval ur = plane->range_u(), vr = plane->range_v();
  const double val[13] = {b.x(), b.y(), b.z(),      u.x(),    u.y(),      u.z(),   v.x(),
                          v.y(), v.z(), ur.start(), ur.end(), vr.start(), vr.end()};
  if (!igr_finite_all(val, 13)) return failure("a plane value is not a finite number");
  auto* rec = static_cast<KorXPlane*>(memory->Alloc(sizeof(KorXPlane)));
  if (!rec) return failure("the record cannot be allocated");
  for (int k = 0; k < 3; ++k) {
    rec->root_point[k] = val[k];
    rec->u_dir[k] = val[3 + k];
    rec->v_dir[k] = val[6 + k];
  }
  rec->u_range[0] = val[9];
  rec->u_range[1] = val[10];
  rec->v_range[0] = val[11];
  rec->v_range[1] = val[12];
  *out = rec;
  return KorResult();
}

// Chooses the form by class. Surface curves carry the index of their surface, the other curves
// index 0; lines become two-pole splines, and ellipses are refused because they have a record of
// their own.
KorResult KorIgrMap::map_entity(KorMemory* memory, const KorCgCurve* curve, KorXBspCurve** out, bool normalise) {
  if (out) *out = nullptr;
  if (!memory || !curve || !out) return check_failed(kNullArgument, "null argument");

  if (const auto* sc = dynamic_cast<const KorBrSurfaceCurve*>(curve)) {
    const bool bezier = dynamic_cast<const KorBrBezSurfaceCurve*>(sc) != nullptr;
    if (!bezier && !dynamic_cast<const KorBrSplSurfaceCurve*>(sc))
      return check_failed(kRefusedClass, "the surface curve has neither spline nor Bezier form");
    // The spline comes as an object this function has to free, hence the unique_ptr; its contents
    // are moved on below.
    std::unique_ptr<KorSbQrt1Spline> spline(sc->get_spl1_map());
    if (!spline) return failure("the curve has no spline function");
    // The index is looked up in the surface table at this moment. The surface must therefore be
    // registered before its curves are mapped, or the record gets index 0 and reads back as a
    // space curve.
    return spline_curve_record(memory, std::move(*spline), sc->is_rational(), table_index(sc->surface_ref()), bezier,
                               normalise, out);
  }
  if (const auto* spl = dynamic_cast<const KorCgSplineCurve*>(curve))
    return spline_curve_record(memory, spl->spl1_map(), spl->is_rational(), 0, false, normalise, out);
  if (const auto* line = dynamic_cast<const KorCgLine*>(curve)) {
    const Kor3dPoint a = line->start_position(), b = line->end_position();
    const double v[6] = {a.x(), a.y(), a.z(), b.x(), b.y(), b.z()};
    if (!igr_finite_all(v, 6)) return failure("a line value is not a finite number");
    KorXBspCurve* rec = nullptr;
    // The two end positions become the poles over [0, 1], with or without normalise, so the line's
    // own parameter range is not kept.
    if (!KorXRecordAccess::alloc_curve(memory, 2, 2, 0, &rec)) return failure("the record cannot be allocated");
    rec->non_uniform = 1;
    set_line_knots(rec);
    for (int k = 0; k < 6; ++k) rec->poles[k] = v[k];
    rec->planar = 1;
    rec->phy_closed = ends_differ(rec, 3) ? 0 : 1;
    *out = rec;
    return KorResult();
  }
  if (dynamic_cast<const KorCgEllipse*>(curve))
    return check_failed(kRefusedClass, "an ellipse travels as an ellipse record");
  if (const auto* bez = dynamic_cast<const KorCgBezierCurve*>(curve))
    return spline_curve_record(memory, bez->spl1_map(), bez->is_rational(), 0, true, normalise, out);
  return check_failed(kRefusedClass, "the curve class has no record");
}

// Makes a record for spline and Bezier surfaces and registers the pair. The spline is a local
// copy, so clamping it leaves the surface as it was.
KorResult KorIgrMap::map_entity(KorMemory* memory, const KorCgSurface* surface, KorXBspSurface** out, bool normalise) {
  if (out) *out = nullptr;
  if (!memory || !surface || !out) return check_failed(kNullArgument, "null argument");
  const bool bezier = dynamic_cast<const KorCgBezierSurface*>(surface) != nullptr;
  const auto* cps = dynamic_cast<const KorCgControlPointSurface*>(surface);
  if (!cps || (!bezier && !dynamic_cast<const KorCgSplineSurface*>(surface)))
    return check_failed(kRefusedClass, "the surface class has no record");
  KorSbQrt2Spline spline = cps->spl2_map();
  if (!spline.is_valid()) return failure("the surface has no spline function");
  const bool rational = cps->is_rational();
  if (spline.dim() - (rational ? 1 : 0) != 3) return check_failed(kDimension, "the spline dimension is not 3");
  if (!bezier) {
    // Each periodic direction is raised to full end multiplicity. This has to precede the reading
    // of the coefficient counts and knots below, which must describe the clamped form.
    for (KorSurfaceParDir dir : {KorDirU, KorDirV}) {
      const KorSbQrtBSpline& b = spline.qrt_bspline(dir);
      if (b.is_periodic() && spline.elevate_bnd_mult(dir, b.degree() + 1).failed())
        return failure("the periodic spline cannot be clamped");
    }
  }
  const KorSbQrtBSpline& bu = spline.qrt_bspline_u();
  const KorSbQrtBSpline& bv = spline.qrt_bspline_v();
  const std::size_t nu = spline.n_coeff_u(), nv = spline.n_coeff_v();
  const int u_order = bu.degree() + 1, v_order = bv.degree() + 1;
  if (!bezier) {
    const bool empty_u = !(bu.bp_val(bu.n_bp() - 1) - bu.bp_val(0) > 0.0);
    const bool empty_v = !(bv.bp_val(bv.n_bp() - 1) - bv.bp_val(0) > 0.0);
    // An empty range is reported in either case, but ends the mapping only with normalise, where
    // write_knots would divide by it.
    if (empty_u || empty_v) {
      qrt_soft_assertion(kIgrMapSource, kEmptyRange);
      if (normalise) return failure("the parameter range to normalise is empty");
    }
  }
  if (nu > static_cast<std::size_t>(INT_MAX) || nv > static_cast<std::size_t>(INT_MAX))
    return failure("too many poles");
  KorXBspSurface* rec = nullptr;
  if (!KorXRecordAccess::alloc_surface(memory, static_cast<long>(nu), static_cast<long>(nv),
                                       static_cast<short>(u_order), static_cast<short>(v_order), rational ? 1 : 0,
                                       &rec))
    return failure("the record cannot be allocated");
  // Periodicity and closure are asked of the surface itself, not of the clamped copy, so a
  // periodic surface is still marked as such although its knots are clamped.
  rec->u_periodic = surface->periodic_u() ? 1 : 0;
  rec->v_periodic = surface->periodic_v() ? 1 : 0;
  rec->u_non_uniform = rec->v_non_uniform = 1;
  rec->u_phy_closed = surface->closed_u() ? 1 : 0;
  rec->v_phy_closed = surface->closed_v() ? 1 : 0;
  rec->pos_orient = rec->on_off = 1;
  rec->num_boundaries = 0;
  if (bezier) {
    bezier_knots(static_cast<int>(nu), rec->u_knots);
    bezier_knots(static_cast<int>(nv), rec->v_knots);
  } else {
    write_knots(bu, u_order, normalise, rec->u_knots);
    write_knots(bv, v_order, normalise, rec->v_knots);
  }
  const int dim = spline.dim();
  const double* c = spline.coeff_data();
  const std::size_t n = nu * nv;
  for (std::size_t i = 0; i < n; ++i) {
    const double* ci = c + i * dim;
    rec->poles[3 * i] = ci[0];
    rec->poles[3 * i + 1] = ci[1];
    rec->poles[3 * i + 2] = ci[2];
    if (rational) rec->weights[i] = ci[3];
  }
  // Planar when x, y or z is the same for all poles (compared exactly, in
  // Cartesian values for a rational surface).
  bool same[3] = {true, true, true};
  // Comparing each pole with its predecessor is enough, since exact equality carries along the
  // chain. With weights, x = 2 at weight 1 and x = 4 at weight 2 both stand for 2 and count as the
  // same.
  for (std::size_t i = 1; i < n; ++i) {
    const double w0 = rational ? rec->weights[i - 1] : 1.0;
    const double w1 = rational ? rec->weights[i] : 1.0;
    for (int k = 0; k < 3; ++k)
      if (rec->poles[3 * (i - 1) + k] / w0 != rec->poles[3 * i + k] / w1) same[k] = false;
  }
  // Finds only planes at right angles to a coordinate axis; the poles of a tilted plane vary in x,
  // y and z and give 0.
  rec->planar = (n < 2 || same[0] || same[1] || same[2]) ? 1 : 0;
  *out = rec;
  // Adds a slot on every successful call, also when the surface is already listed. From here on
  // curves on this surface find its index.
  register_pair(surface, rec);
  return KorResult();
}

// Makes a degree-1 curve in the parameter plane from n triples (t, u, v). The t values become the
// knots, with the first and last doubled: t = 0, 0.4, 1 gives 0 0 0.4 1 1. They have to ascend,
// because a record with decreasing knots is refused when mapped back.
KorResult KorIgrMap::map_entity(KorMemory* memory, int n, const double* tuv, KorXBspCurve** out) {
  if (out) *out = nullptr;
  if (!memory || !tuv || !out) return check_failed(kNullArgument, "null argument");
  if (n < 2) return failure("fewer than two points");
  if (!igr_finite_all(tuv, 3 * static_cast<std::size_t>(n))) return failure("a point is not a finite number");
  KorXBspCurve* rec = nullptr;
  if (!KorXRecordAccess::alloc_curve(memory, n, 2, 0, &rec)) return failure("the record cannot be allocated");
  rec->non_uniform = 1;
  rec->knots[0] = tuv[0];
  for (int k = 0; k < n; ++k) {
    rec->knots[k + 1] = tuv[3 * k];
    rec->poles[3 * k] = tuv[3 * k + 1];
    rec->poles[3 * k + 1] = tuv[3 * k + 2];
    rec->poles[3 * k + 2] = 0.0;
  }
  rec->knots[n + 1] = tuv[3 * (n - 1)];
  rec->planar = 1;
  rec->phy_closed = ends_differ(rec, 2) ? 0 : 1;
  *out = rec;
  return KorResult();
}

// Makes a degree-1 curve through n points of 2 or 3 coordinates. The parametrisation is 0 for
// chord length, 1 for equal steps and 2 for the caller's parameters; the first two run over [0,
// 1].
KorResult KorIgrMap::map_entity(KorMemory* memory, int parametrisation, int stride, int n, const double* points,
                                const double* parameters, KorXBspCurve** out) {
  if (out) *out = nullptr;
  if (!memory || !points || !out) return check_failed(kNullArgument, "null argument");
  if (parametrisation == 2 && !parameters) return check_failed(kNoParameters, "the parameters are missing");
  if (stride != 2 && stride != 3) return failure("the stride is neither 2 nor 3");
  if (parametrisation < 0 || parametrisation > 2) return failure("unknown parametrisation");
  if (n < 2) return failure("fewer than two points");
  if (!igr_finite_all(points, static_cast<std::size_t>(stride) * n) ||
      (parametrisation == 2 && !igr_finite_all(parameters, static_cast<std::size_t>(n))))
    return failure("a value is not a finite number");
  KorXBspCurve* rec = nullptr;
  if (!KorXRecordAccess::alloc_curve(memory, n, 2, 0, &rec)) return failure("the record cannot be allocated");
  rec->non_uniform = 1;
  for (int k = 0; k < n; ++k) {
    const double* p = points + static_cast<std::size_t>(stride) * k;
    rec->poles[3 * k] = p[0];
    rec->poles[3 * k + 1] = p[1];
    rec->poles[3 * k + 2] = stride == 3 ? p[2] : 0.0;
  }
  double* knots = rec->knots;
  if (parametrisation == 2) {
    // The given parameters are used unscaled, with both ends doubled to clamp the curve. Their
    // order is not tested here.
    knots[0] = parameters[0];
    for (int k = 0; k < n; ++k) knots[k + 1] = parameters[k];
    knots[n + 1] = parameters[n - 1];
  } else {
    knots[0] = knots[1] = 0.0;
    double total = 0.0;
    for (int k = 1; k < n; ++k) {
      if (parametrisation == 0) {
        // Measured on the poles already filled in, where z is 0 for stride 2, so one formula
        // serves both strides.
        const double* a = rec->poles + 3 * (k - 1);
        const double* b = rec->poles + 3 * k;
        total +=
            std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
      } else {
        total += 1.0;
      }
      // Stores the running length at the inner points only; the last one is the total and becomes
      // the end knot 1. Points (0,0), (3,4), (3,19) give lengths 5 and 20, hence the knots 0 0
      // 0.25 1 1.
      if (k < n - 1) knots[k + 1] = total;
    }
    // When all points practically coincide the total is no usable divisor, and the inner knots are
    // spread evenly: four equal points give 0 0 1/3 2/3 1 1.
    for (int k = 1; k < n - 1; ++k)
      knots[k + 1] = total < 1e-10 ? static_cast<double>(k) / (n - 1) : knots[k + 1] / total;
    knots[n] = knots[n + 1] = 1.0;
  }
  rec->planar = 1;
  rec->phy_closed = ends_differ(rec, 3) ? 0 : 1;
  *out = rec;
  return KorResult();
}

// Builds the closed rectangle as a five-pole degree-1 space curve with z = 0, starting and ending
// at the minimum corner. It goes through a temporary record, so the checks of map_entity apply,
// including the null output on entry.
KorResult KorIgrMap::make_uvbox(const KorUVPar& uv_min, const KorUVPar& uv_max, KorCgCurve*& curve) {
  const double ua = uv_min.u(), va = uv_min.v(), ub = uv_max.u(), vb = uv_max.v();
  const double du = ub - ua, dv = vb - va;
  const double perimeter = 2.0 * (du + dv);
  // Also refuses NaN. One negative side can still leave a positive sum, as with sides -1 and 3,
  // but then the knot -0.25 follows 0 and map_entity refuses the record.
  if (!(perimeter > 0.0) || !std::isfinite(perimeter)) return failure("the uv box has no perimeter");
  KorMalloc memory;
  KorXBspCurve* rec = nullptr;
  if (!KorXRecordAccess::alloc_curve(&memory, 5, 2, 0, &rec)) return failure("the record cannot be allocated");
  const double corners[5][2] = {{ua, va}, {ub, va}, {ub, vb}, {ua, vb}, {ua, va}};
  for (int k = 0; k < 5; ++k) {
    rec->poles[3 * k] = corners[k][0];
    rec->poles[3 * k + 1] = corners[k][1];
    rec->poles[3 * k + 2] = 0.0;
  }
  // Each corner's knot is its share of the way round. A box 2 by 1 has perimeter 6 and the knots 0
  // 0 1/3 1/2 5/6 1 1.
  const double knots[7] = {0.0, 0.0, du / perimeter, (du + dv) / perimeter, (2.0 * du + dv) / perimeter, 1.0, 1.0};
  for (int k = 0; k < 7; ++k) rec->knots[k] = knots[k];
  rec->non_uniform = 1;
  rec->planar = 1;
  rec->phy_closed = 1;
  KorResult r = map_entity(rec, curve, nullptr);
  // Runs on success and failure alike. The record's arrays lie in the same block, so one call
  // releases everything.
  memory.Free(rec);
  return r;
}

// ---- surface tables

void KorIgrMap::clear() {
  // Empties all four tables without freeing surfaces or records. The next surface registered gets
  // index 1, so indices held from before no longer mean anything. The delete listener stays in
  // place and finds no entry for older surfaces.
  for (const KorCgSurface*& s : g_surfaces) s = nullptr;
  g_surfaces.clear();
  g_surface_to_record.clear();
  g_record_to_surface.clear();
  g_uses.clear();
}

const KorCgSurface* KorIgrMap::korcg_surface(const KorXBspSurface* record) {
  return g_record_to_surface.retrieve(record);
}

KorXBspSurface* KorIgrMap::igr_surface(const KorCgSurface* surface) {
  return g_surface_to_record.retrieve(surface);
}

// Counts slots, including repeated surfaces and those emptied by a destroyed surface.
std::size_t KorIgrMap::n_surfaces() {
  return g_surfaces.size();
}

const KorCgSurface* KorIgrMap::surface_at(std::size_t index) {
  // Counts from 0, so the surface of record index k is at k - 1. Null means either beyond the end
  // or an emptied slot.
  return index < g_surfaces.size() ? g_surfaces[index] : nullptr;
}

void KorIgrMap::forget_record(const KorXBspSurface* record) {
  // Looked up before the pair is removed, since the surface is needed to clean the other tables. A
  // record that is not registered is left alone, so a second call does nothing.
  const KorCgSurface* s = g_record_to_surface.retrieve(record);
  if (!s) return;
  g_record_to_surface.remove(record);
  // The surface may by now be paired with a newer record, and that pairing must stay.
  if (g_surface_to_record.retrieve(s) == record) g_surface_to_record.remove(s);
  if (SurfaceUses* uses = g_uses.find(static_cast<const KorCgEntity*>(s))) {
    std::vector<const KorXBspSurface*>& r = uses->records;
    // Removes every occurrence, as a record can have been registered more than once. The surface's
    // slots are kept, so its index still holds after the record is gone.
    for (auto it = r.begin(); it != r.end();) it = *it == record ? r.erase(it) : it + 1;
  }
}
