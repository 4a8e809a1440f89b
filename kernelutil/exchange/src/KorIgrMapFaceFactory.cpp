// Trimmed faces: kernel faces, loops and directed edges to trimmed-surface
// records (with digitised parameter curves by level), and the face factory
// that builds a kernel face back from such a record.
#include "KorIgrMapFaceFactory.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorCgBezierCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorXIoTypes.h"
#include "KorXUtilities.h"

namespace {

const char* const kMapSource = "blixutl.m/src/utl_xigrmap_map";
const char* const kFactorySource = "blixutl.m/src/utl_xigrmapfacefactory";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtTrimNullArgument = 121;
constexpr int kAtTrimShortDigitisation = 122;
constexpr int kAtFactorySurfaceType = 401;
constexpr int kAtFactoryPolyline = 402;
constexpr int kAtFactoryInvalidFace = 403;
constexpr int kAtFactorySecondFace = 404;
constexpr int kAtFactoryReserved = 405;
constexpr int kAtFactoryEdgeWithoutCurve = 406;

// A reason such as "no memory" comes back as the message "--e: cannot map : no memory" with a
// trailing newline. The mappers from kernel to records below use it for their own failures and
// pass on the results of nested calls unchanged.
KorResult fail(const char* why) {
  return KorResult::failure(KorString("--e: cannot map : ") + why + "\n");
}

void put3(double* out, const Kor3dPoint& p) {
  out[0] = p.x();
  out[1] = p.y();
  out[2] = p.z();
}

}  // namespace

// ---------------------------------------------------------------- kernel to records

KorResult KorIgrMap::map_entity(KorMemory* memory, const KorBrDirEdge* d, KorXTrimDirEdge** out, int dig_level) {
  // The result is built in a local record and handed over through *out at the very end, so on a
  // failure the caller's pointer keeps its old value.
  if (!memory || !d || !out) {
    qrt_soft_assertion(kMapSource, kAtTrimNullArgument);
    return fail("null argument");
  }
  auto* e = static_cast<KorXTrimDirEdge*>(memory->Alloc(sizeof(KorXTrimDirEdge)));
  if (!e) return fail("no memory");
  // Zeroing matters for more than tidiness: a type of 0 or a null pointer is how the factory
  // recognises a part that was not filled in, and give_back may release the record half way
  // through.
  std::memset(static_cast<void*>(e), 0, sizeof(KorXTrimDirEdge));
  // From here on a failing path has to leave through give_back, which releases the record together
  // with the curve records already hung on it and passes the result through.
  auto give_back = [&](KorResult r) {
    KorXUtilities::free_KorXTrimDirEdge(memory, e);
    return r;
  };
  e->range = d->range();
  e->reverse_to_edge = d->reversed_from_edge();
  e->reverse_to_loop = d->reversed_from_loop();
  KorUVPar uv;
  Kor3dPoint p;
  if (d->get_start_point(uv, p)) {
    put3(e->start, p);
    e->start_uv[0] = uv.u();
    e->start_uv[1] = uv.v();
  }
  if (d->get_end_point(uv, p)) {
    put3(e->end, p);
    e->end_uv[0] = uv.u();
    e->end_uv[1] = uv.v();
  }
  // A directed edge without geometry still maps, with curve_2d null and its type 0. The way back
  // is stricter: the factory refuses a record that has no curve_2d.
  if (const KorBrSurfaceCurve* sc = d->geometry()) {
    KorResult r = map_entity(memory, static_cast<const KorCgCurve*>(sc), &e->curve_2d, false);
    // Success without a record counts as a failure too, because the type set on the next line
    // promises a curve.
    if (!r.ok() || !e->curve_2d) return give_back(r.ok() ? fail("no parameter curve record") : r);
    e->curve_2d_type = KorXIoBspCurve;
  }
  double tolerance = 0.0;
  bool digitise = false;
  // Levels 1 and 2 always digitise, at the kernel's point tolerance. Level 3 does so when
  // KorBrDiredge_HasTolDig reports a digitisation, and uses the tolerance it reports. Any other
  // level writes none. Only level 3 fills dig_tol; after levels 1 and 2 it stays 0, and the
  // factory then attaches the polyline with 0.001.
  if (dig_level == 1 || dig_level == 2) {
    tolerance = Kor3dResObj::same_point_tol();
    digitise = true;
  } else if (dig_level == 3 && KorBrUtils::KorBrDiredge_HasTolDig(d, tolerance)) {
    e->dig_tol = tolerance;
    digitise = true;
  }
  if (digitise) {
    int n = 0;
    double* tuv = nullptr;
    KorBrUtils::KorBrDiredge_GetTolDig(d, n, tuv, tolerance);
    // The array from KorBrDiredge_GetTolDig is owned here at once, so the early return below frees
    // it as well.
    std::unique_ptr<double[]> owned(tuv);
    // A digitisation of fewer than two points is reported but does not fail the mapping;
    // curve_2d_digitized then stays null and the factory skips it.
    if (n < 2 || !tuv) qrt_soft_assertion(kMapSource, kAtTrimShortDigitisation);
    if (tuv && n >= 2) {
      KorResult r = map_entity(memory, n, tuv, &e->curve_2d_digitized);
      if (!r.ok() || !e->curve_2d_digitized) return give_back(r.ok() ? fail("no digitisation record") : r);
    }
  }
  if (const KorBrEdge* edge = d->edge()) {
    e->edge_range = edge->range();
    e->tolerance = edge->tolerance();
    e->degenerate = edge->is_degenerated();
    // The vertex positions are a first choice for the edge ends. When the edge has a curve, they
    // are overwritten further down by the curve's own points at both ends of the edge range;
    // without a curve they stand.
    if (edge->start_vertex()) put3(e->edge_start, edge->start_vertex()->geometry());
    if (edge->end_vertex()) put3(e->edge_end, edge->end_vertex()->geometry());
    if (const KorCgCurve* c = edge->geometry()) {
      // A line or an ellipse as edge curve is refused here and ends the mapping of the whole
      // directed edge, hence also of the loop and face that asked for it.
      if (!dynamic_cast<const KorCgSplineCurve*>(c) && !dynamic_cast<const KorCgBezierCurve*>(c))
        return give_back(fail("the edge curve is neither a spline nor a Bezier curve"));
      KorResult r = map_entity(memory, c, &e->curve_3d, false);
      if (!r.ok() || !e->curve_3d) return give_back(r.ok() ? fail("no edge curve record") : r);
      e->curve_3d_type = KorXIoBspCurve;
      put3(e->edge_start, c->position(e->edge_range.start()));
      put3(e->edge_end, c->position(e->edge_range.end()));
    }
  }
  *out = e;
  return KorResult();
}

KorResult KorIgrMap::map_entity(KorMemory* memory, const KorBrLoop* loop, KorXTrimLoop** out, int dig_level) {
  if (!memory || !loop || !out) {
    qrt_soft_assertion(kMapSource, kAtTrimNullArgument);
    return fail("null argument");
  }
  auto* l = static_cast<KorXTrimLoop*>(memory->Alloc(sizeof(KorXTrimLoop)));
  if (!l) return fail("no memory");
  std::memset(static_cast<void*>(l), 0, sizeof(KorXTrimLoop));
  if (loop->n_diredges() < 1) {
    // Nothing hangs on the loop record yet, so a plain Free is enough. Once the diredges array is
    // attached, free_KorXTrimLoop has to be used instead.
    memory->Free(l);
    return fail("a loop without directed edges");
  }
  const std::size_t n = loop->n_diredges();
  l->diredges = static_cast<KorXTrimDirEdge**>(memory->Alloc(sizeof(KorXTrimDirEdge*) * n));
  if (!l->diredges) {
    memory->Free(l);
    return fail("no memory");
  }
  std::memset(static_cast<void*>(l->diredges), 0, sizeof(KorXTrimDirEdge*) * n);
  // The count is set before the slots are filled, so that a failure in the loop below leaves a
  // record whose array and count agree. Slots not reached yet are null from the memset.
  l->n_diredges = static_cast<int>(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A null directed edge leaves a null slot and still counts in n_diredges; the factory skips
    // such slots when it reads the record.
    if (!loop->diredge(i)) continue;
    KorResult r = map_entity(memory, loop->diredge(i), &l->diredges[i], dig_level);
    if (!r.ok()) {
      KorXUtilities::free_KorXTrimLoop(memory, l);
      return r;
    }
  }
  *out = l;
  return KorResult();
}

KorResult KorIgrMap::map_entity(KorMemory* memory, const KorBrFace* face, KorXTrimSurface** out, int dig_level) {
  if (!memory || !face || !out) {
    qrt_soft_assertion(kMapSource, kAtTrimNullArgument);
    return fail("null argument");
  }
  auto* s = static_cast<KorXTrimSurface*>(memory->Alloc(sizeof(KorXTrimSurface)));
  if (!s) return fail("no memory");
  std::memset(static_cast<void*>(s), 0, sizeof(KorXTrimSurface));
  auto give_back = [&](KorResult r) {
    KorXUtilities::free_KorXTrimSurface(memory, s);
    return r;
  };
  s->reverse = face->reversed_to_shell_normal();
  const std::size_t nb = face->n_boundaries();
  if (nb < 1) return give_back(fail("a face without boundaries"));
  // There are two slots for each boundary: loop1 of boundary b goes to 2 * b and loop2 to 2 * b +
  // 1. With three boundaries the array has six slots, and the last boundary uses 4 and 5.
  // n_boundaries counts boundaries, not slots, so readers must double it.
  s->boundaries = static_cast<KorXTrimLoop**>(memory->Alloc(sizeof(KorXTrimLoop*) * 2 * nb));
  if (!s->boundaries) return give_back(fail("no memory"));
  std::memset(static_cast<void*>(s->boundaries), 0, sizeof(KorXTrimLoop*) * 2 * nb);
  s->n_boundaries = static_cast<int>(nb);
  const KorCgSurface* surface = face->geometry();
  if (!surface) return give_back(fail("a face without surface"));
  // A plane keeps its own record type; every other surface goes through the B-spline mapping.
  // surface_type must be set along with surface, since the factory casts the pointer by that type
  // alone.
  if (const auto* plane = dynamic_cast<const KorCgPlane*>(surface)) {
    KorXPlane* rec = nullptr;
    KorResult r = map_entity(memory, plane, &rec);
    if (!r.ok()) return give_back(r);
    s->surface = rec;
    s->surface_type = KorXIoPlane;
  } else {
    KorXBspSurface* rec = nullptr;
    KorResult r = map_entity(memory, surface, &rec, false);
    if (!r.ok()) return give_back(r);
    s->surface = rec;
    s->surface_type = KorXIoBspSurface;
  }
  for (std::size_t b = 0; b < nb; ++b) {
    const KorBrBoundary* boundary = face->boundary(b);
    // A null boundary or loop leaves its slots null, which keeps the positions of the later
    // boundaries intact.
    if (!boundary) continue;
    for (int k = 0; k < 2; ++k) {
      const KorBrLoop* loop = k == 0 ? boundary->loop1() : boundary->loop2();
      if (!loop) continue;
      KorResult r = map_entity(memory, loop, &s->boundaries[2 * b + k], dig_level);
      if (!r.ok()) return give_back(r);
    }
  }
  *out = s;
  return KorResult();
}

// ---------------------------------------------------------------- records to a kernel face

KorIgrMapFaceFactory::KorIgrMapFaceFactory(const KorXTrimSurface* record) {
  // The list is filled first and the iterator made over the finished list. After a failed build
  // the list is empty and status_ holds the reason.
  build(record);
  iterator_ = std::make_unique<KorDynListIterator<KorCgEntity>>(built_);
}

KorIgrMapFaceFactory::KorIgrMapFaceFactory(const KorXFace* record, KorXIoObj* list, int first, int last) {
  build(record, list, first, last);
  iterator_ = std::make_unique<KorDynListIterator<KorCgEntity>>(built_);
}

KorIgrMapFaceFactory::KorIgrMapFaceFactory(const KorIgrMapFaceFactory& other)
    : KorBrFactory(other), built_(other.built_), status_(other.status_) {
  // The iterator walks one particular list, so a copy gets a fresh one over its own built_ instead
  // of sharing the other object's iterator. Assignment does the same after replacing the list.
  iterator_ = std::make_unique<KorDynListIterator<KorCgEntity>>(built_);
}

KorIgrMapFaceFactory& KorIgrMapFaceFactory::operator=(const KorIgrMapFaceFactory& other) {
  if (this != &other) {
    built_ = other.built_;
    status_ = other.status_;
    iterator_ = std::make_unique<KorDynListIterator<KorCgEntity>>(built_);
  }
  return *this;
}

KorIgrMapFaceFactory::~KorIgrMapFaceFactory() = default;

void KorIgrMapFaceFactory::build(const KorXTrimSurface* record) {
  // A null record is not a failure: nothing is built and status_ is left alone, so the caller sees
  // an empty list.
  if (!record) return;
  // The message of the failing call wins; the fixed text is used when that message is empty.
  auto failed = [this](const KorResult& r, const char* why) {
    status_ = KorResult::failure(r.message().empty() ? KorString(why) : r.message());
  };
  std::unique_ptr<KorCgSurface> surface;
  if (record->surface_type == KorXIoPlane && record->surface) {
    KorCgPlane* plane = nullptr;
    const KorResult r = KorIgrMap::map_entity(static_cast<const KorXPlane*>(record->surface), plane);
    surface.reset(plane);
    if (!r.ok() || !plane) return failed(r, "the plane cannot be mapped");
  } else {
    // An unexpected surface type is reported and then fails through the "no surface" result below.
    // A plane type with a null surface pointer ends up here as well.
    if (record->surface_type != KorXIoBspSurface) qrt_soft_assertion(kFactorySource, kAtFactorySurfaceType);
    KorCgSurface* s = nullptr;
    const KorResult r = record->surface_type == KorXIoBspSurface && record->surface
                            ? KorIgrMap::map_entity(static_cast<const KorXBspSurface*>(record->surface), s)
                            : KorResult::failure(KorString("no surface"));
    // Ownership is taken before the result is checked, so a surface delivered along with a failure
    // is freed too.
    surface.reset(s);
    if (!r.ok() || !s) return failed(r, "the surface cannot be mapped");
  }
  KorBrFace* face = nullptr;
  // The parameter curves below need the surface after the unique_ptr has let go of it, hence the
  // plain pointer. It stays valid as long as the face does.
  const KorCgSurface* geometry = surface.get();
  KorResult r = construct_face(face, surface.get(), nullptr, 0, 2);
  if (!r.ok() || !face) return failed(r, "the face cannot be built");
  // The face holds the surface from here on; releasing it any earlier would leak it when
  // construct_face fails.
  surface.release();
  // Every early return below deletes the unfinished face. It is let go only on the last line, when
  // it enters built_.
  std::unique_ptr<KorBrFace> owned(face);
  for (int b = 0; b < record->n_boundaries; ++b) {
    KorBrBoundary* boundary = nullptr;
    r = construct_boundary(boundary, face, nullptr, nullptr);
    if (!r.ok()) return failed(r, "a boundary cannot be built");
    for (int k = 0; k < 2; ++k) {
      const KorXTrimLoop* xl = record->boundaries ? record->boundaries[2 * b + k] : nullptr;
      if (!xl) continue;
      KorBrLoop* loop = nullptr;
      r = construct_loop(loop, boundary);
      if (!r.ok()) return failed(r, "a loop cannot be built");
      for (int i = 0; i < xl->n_diredges; ++i) {
        const KorXTrimDirEdge* xd = xl->diredges ? xl->diredges[i] : nullptr;
        if (!xd) continue;
        KorBrEdge* edge = nullptr;
        // A type of 0 means the record carries no edge curve; edge then stays null and the
        // directed edge is built without an edge.
        if (xd->curve_3d_type != 0) {
          KorCgCurve* c = nullptr;
          r = xd->curve_3d ? KorIgrMap::map_entity(xd->curve_3d, c, nullptr) : KorResult::failure();
          std::unique_ptr<KorCgCurve> curve(c);
          if (!r.ok() || !c) return failed(r, "an edge curve cannot be mapped");
          // Edges are built without vertices, and anew for each record: two directed edges that
          // shared one kernel edge come back with an edge each.
          r = construct_edge(edge, curve.get(), xd->edge_range, xd->tolerance, xd->degenerate != 0, nullptr, nullptr);
          if (!r.ok() || !edge) return failed(r, "an edge cannot be built");
          curve.release();
        }
        std::unique_ptr<KorBrEdge> lone_edge(edge);  // until a directed edge holds it
        KorCgCurve* c = nullptr;
        // The surface is passed along so that the result is a curve on that surface. The cast two
        // lines below insists on this and also yields null for a null curve.
        r = xd->curve_2d ? KorIgrMap::map_entity(xd->curve_2d, c, geometry) : KorResult::failure();
        std::unique_ptr<KorCgCurve> curve(c);
        auto* sc = dynamic_cast<KorBrSurfaceCurve*>(c);
        if (!r.ok() || !sc) return failed(r, "a parameter curve cannot be mapped");
        KorBrDirEdge* diredge = nullptr;
        r = construct_diredge(diredge, sc, xd->range, edge, loop, xd->reverse_to_loop != 0, xd->reverse_to_edge != 0);
        if (!r.ok() || !diredge) return failed(r, "a directed edge cannot be built");
        // The directed edge now holds both the parameter curve and the edge, so both guards let go
        // together.
        curve.release();
        lone_edge.release();
        if (const KorXBspCurve* poly = xd->curve_2d_digitized) {
          // Accepted is an unweighted curve of order 2 with two more knots than poles. Pole k2
          // belongs to knot k2 + 1: three poles with knots 0, 0, 0.5, 1, 1 give the parameters 0,
          // 0.5 and 1. Poles are stored in threes, of which the first two are u and v, so this
          // example appends nine numbers.
          if (poly->order == 2 && poly->num_poles >= 2 && !poly->weights && poly->num_knots == poly->num_poles + 2) {
            KorArray<double> tuv;
            for (int k2 = 0; k2 < poly->num_poles; ++k2) {
              tuv.append(poly->knots[k2 + 1]);
              tuv.append(poly->poles[3 * k2]);
              tuv.append(poly->poles[3 * k2 + 1]);
            }
            // A polyline that does not fit or cannot be attached is reported and the face is kept.
            // The face-record build further down fails in the same case.
            if (!KorBrUtils::KorBrDiredge_AttachExternalTolDig(diredge, xd->dig_tol > 0.0 ? xd->dig_tol : 0.001, tuv))
              qrt_soft_assertion(kFactorySource, kAtFactoryPolyline);
          } else {
            qrt_soft_assertion(kFactorySource, kAtFactoryPolyline);
          }
        }
      }
    }
  }
  r = set_reversed_to_shell_normal(face, record->reverse != 0);
  if (!r.ok()) return failed(r, "the orientation cannot be set");
  // An invalid face is reported here but still delivered; map_entity below runs check_validity and
  // returns its outcome to the caller together with the face.
  if (!face->is_valid()) qrt_soft_assertion(kFactorySource, kAtFactoryInvalidFace);
  built_.append(owned.release());
}

KorResult KorIgrMap::map_entity(const KorXTrimSurface* record, KorBrFace*& face) {
  face = nullptr;
  KorIgrMapFaceFactory factory(record);
  const KorResult status = factory.status();
  if (!status.ok())
    return KorResult::failure(KorString("KorX entity cannot be mapped to a QRT entity. ") + status.message());
  KorDynIterator<KorCgEntity>& it = factory.entities();
  it.reset();
  // An empty list with a good status comes from a null record: the call succeeds and face stays
  // null, so callers must test the pointer as well as the result.
  if (it.done()) return KorResult();
  face = const_cast<KorBrFace*>(dynamic_cast<const KorBrFace*>(it.current_item()));
  it.next();
  // One record yields one face. A further entity is reported, and the first is used all the same.
  if (!it.done()) qrt_soft_assertion(kFactorySource, kAtFactorySecondFace);
  if (!face) return KorResult::failure(KorString("KorX entity cannot be mapped to a QRT entity. no face"));
  face->invalidate_cache();
  return face->check_validity();
}

// ---------------------------------------------------------------- face records to a kernel face

namespace {

// The records of one face's run, with every reference checked before it is
// followed, and the `mapped` fields set so far (cleared again on failure).
struct FaceRun {
  KorXIoObj* list;
  // Positions are absolute indexes into list, and first and last both belong to the run.
  int first;
  int last;
  std::string why;
  // One callback for each `mapped` field set, in order of setting. They are run, last first, only
  // when the construction fails.
  std::vector<std::function<void()>> undo;

  bool fail(const std::string& text) {
    // The first reason is kept, since it was given closest to the cause; later calls on the way
    // out cannot replace it.
    if (why.empty()) why = text;
    return false;
  }
  template <class T>
  void set_mapped(T*& slot, T* value) {
    slot = value;
    // The callback refers to the record's field itself, so the records must outlive the run. It
    // sets the field to null and does not restore an earlier value, so call this only for fields
    // that were not already in use.
    undo.push_back([&slot] { slot = nullptr; });
  }
  template <class R>
  R* get(int pos, KorXIoObjType type, const char* what) {
    // The order of the tests matters: the range is checked before list[pos] is read, and the type
    // before the record is cast to R.
    if (!list || pos < first || pos > last || list[pos].type != type || !list[pos].record) {
      fail(std::string("--e: bad reference to ") + what + "\n");
      return nullptr;
    }
    return static_cast<R*>(list[pos].record);
  }
  template <class R>
  bool chain(int start, int count, KorXIoObjType type, const char* what, int R::*next, std::vector<R*>& out) {
    out.clear();
    // A chain cannot be longer than the run has records: with first 10 and last 14, a count of 6
    // is refused. A count of 0 gives an empty chain and succeeds, so callers that need an element
    // check the count themselves.
    if (count < 0 || count > last - first + 1) return fail(std::string("--e: bad count of ") + what + "\n");
    std::unordered_set<int> seen;
    int pos = start;
    for (int i = 0; i < count; ++i) {
      R* r = get<R>(pos, type, what);
      if (!r) return false;
      // Without this test a chain that links back would deliver the same record twice, and its
      // object would be built twice.
      if (!seen.insert(pos).second) return fail(std::string("--e: looping chain of ") + what + "\n");
      out.push_back(r);
      // The link of the last counted element is read but not followed, so its value does not
      // matter.
      pos = r->*next;
    }
    return true;
  }
  // A space curve of an edge: "bspcurv", "line" or "ellipse".
  bool space_curve(int pos, std::unique_ptr<KorCgCurve>& out) {
    out.reset();
    // Three record types are allowed here while get accepts one, so the same checks are written
    // out.
    if (!list || pos < first || pos > last || !list[pos].record) return fail("--e: bad reference to a curve\n");
    switch (list[pos].type) {
      case KorXIoLine: {
        KorCgLine* c = nullptr;
        if (!KorIgrMap::map_entity(static_cast<KorXLine*>(list[pos].record), c).ok() || !c)
          return fail("--e: the line cannot be mapped\n");
        out.reset(c);
        return true;
      }
      case KorXIoEllipse: {
        KorCgEllipse* c = nullptr;
        if (!KorIgrMap::map_entity(static_cast<KorXEllipse*>(list[pos].record), c).ok() || !c)
          return fail("--e: the ellipse cannot be mapped\n");
        out.reset(c);
        return true;
      }
      case KorXIoBspCurve: {
        auto* rec = static_cast<KorXBspCurve*>(list[pos].record);
        KorCgCurve* c = nullptr;
        if (!KorIgrMap::map_entity(rec, c, nullptr).ok() || !c) return fail("--e: the curve cannot be mapped\n");
        out.reset(c);
        // Only the B-spline record remembers its curve; the line and ellipse branches set no
        // `mapped` field.
        set_mapped(rec->mapped, c);
        return true;
      }
      default:
        return fail("--e: bad reference to a curve\n");
    }
  }
};

}  // namespace

void KorIgrMapFaceFactory::build(const KorXFace* record, KorXIoObj* list, int first, int last) {
  if (!record) return;
  FaceRun run{list, first, last, {}, {}};
  KorBrFace* face = nullptr;
  std::unique_ptr<KorCgSurface> surface;
  // Ends the construction: the face (or the surface) goes with everything
  // built for it, and the records forget it.
  auto failed = [&](const KorResult& r) {
    // The text is the first reason noted in run, followed by the message of the failing call, with
    // a general text when both are empty.
    std::string text = run.why;
    if (!r.ok() && !r.message().empty()) text += r.message().c_str();
    if (text.empty()) text = "--e: the face cannot be built\n";
    status_ = KorResult::failure(KorString(text));
    // Before the face exists this deletes null, and the surface guard frees the surface instead.
    delete face;
    for (auto it = run.undo.rbegin(); it != run.undo.rend(); ++it) (*it)();
  };
  const KorResult bad = KorResult::failure();

  // The surface: a plane or a B-spline surface.
  const int sp = record->surface;
  if (list && sp >= first && sp <= last && list[sp].type == KorXIoPlane && list[sp].record) {
    KorCgPlane* plane = nullptr;
    const KorResult r = KorIgrMap::map_entity(static_cast<const KorXPlane*>(list[sp].record), plane);
    surface.reset(plane);
    // The comma order is needed: run.fail notes the reason, then failed puts it into status_.
    if (!r.ok() || !plane) return run.fail("--e: the plane cannot be mapped\n"), failed(r);
  } else {
    auto* rec = run.get<KorXBspSurface>(sp, KorXIoBspSurface, "a surface");
    if (!rec) return failed(bad);
    KorCgSurface* s = nullptr;
    const KorResult r = KorIgrMap::map_entity(rec, s);
    surface.reset(s);
    if (!r.ok() || !s) return run.fail("--e: the surface cannot be mapped\n"), failed(r);
    run.set_mapped(rec->mapped, s);
  }
  if (record->reserved != 0) qrt_soft_assertion(kFactorySource, kAtFactoryReserved);
  std::vector<KorXBoundary*> boundaries;
  if (record->n_boundaries < 1) return run.fail("--e: a face without boundaries\n"), failed(bad);
  // The whole boundary chain is checked before the face is constructed, so a broken chain fails
  // while there is little to take down.
  if (!run.chain<KorXBoundary>(record->first_boundary, record->n_boundaries, KorXIoBoundary, "a boundary",
                               &KorXBoundary::next, boundaries))
    return failed(bad);

  const KorCgSurface* geometry = surface.get();
  KorResult r = construct_face(face, surface.get(), nullptr, 0, 2);
  if (!r.ok() || !face) {
    // Cleared so that failed does not delete whatever a failing construct_face may have left in
    // the pointer.
    face = nullptr;
    return failed(r);
  }
  surface.release();
  // The record comes in as const, but its `mapped` field is written once the face is complete.
  auto* face_record = const_cast<KorXFace*>(record);

  for (KorXBoundary* xb : boundaries) {
    KorBrBoundary* boundary = nullptr;
    r = construct_boundary(boundary, face, nullptr, nullptr);
    if (!r.ok() || !boundary) return failed(r);
    run.set_mapped(xb->mapped, boundary);
    for (int k = 0; k < 2; ++k) {
      const int lp = k == 0 ? xb->loop1 : xb->loop2;
      // -1 stands for "none" in a boundary's loops, and likewise below for an edge, its curve and
      // vertices, and a digitised curve.
      if (lp == -1) continue;
      auto* xl = run.get<KorXLoop>(lp, KorXIoLoop, "a loop");
      if (!xl) return failed(bad);
      if (xl->n_diredges < 1) return run.fail("--e: a loop without directed edges\n"), failed(bad);
      std::vector<KorXDirEdge*> diredges;
      if (!run.chain<KorXDirEdge>(xl->first_diredge, xl->n_diredges, KorXIoDirEdge, "a directed edge",
                                  &KorXDirEdge::next, diredges))
        return failed(bad);
      KorBrLoop* loop = nullptr;
      r = construct_loop(loop, boundary);
      if (!r.ok() || !loop) return failed(r);
      run.set_mapped(xl->mapped, loop);
      for (KorXDirEdge* xd : diredges) {
        // The edge: taken from its record when an earlier face built it.
        KorBrEdge* edge = nullptr;
        KorBrEdge* new_edge = nullptr;
        std::vector<KorBrVertex*> new_vertices;
        // What this step made and no holder keeps yet goes on failure.
        auto drop_step = [&]() {
          // An edge that a directed edge already holds has references and is left to the face.
          // With no new edge, the loose vertices are deleted one by one; those taken from earlier
          // records are not in new_vertices and are never touched.
          if (new_edge && new_edge->n_refs() == 0) {
            delete new_edge;  // takes its new vertices along
          } else if (!new_edge) {
            for (KorBrVertex* v : new_vertices)
              if (v->n_refs() == 0) delete v;
          }
        };
        if (xd->edge != -1) {
          auto* xe = run.get<KorXEdge>(xd->edge, KorXIoEdge, "an edge");
          if (!xe) return failed(bad);
          // Reuse is what joins faces: two directed edges naming the same edge record, in this
          // face or in faces built from the same list, get one shared KorBrEdge. A reused edge
          // leaves new_edge null, so drop_step does not delete it.
          if (xe->mapped) {
            edge = xe->mapped;
          } else {
            std::unique_ptr<KorCgCurve> curve;
            if (xe->curve != -1 && !run.space_curve(xe->curve, curve)) return failed(bad);
            // An edge with neither a curve nor the degenerated flag is reported, and construction
            // goes on with a null curve.
            if (!curve && !xe->degenerated) qrt_soft_assertion(kFactorySource, kAtFactoryEdgeWithoutCurve);
            auto vertex = [&](int pos) -> KorBrVertex* {
              auto* xv = run.get<KorXVertex>(pos, KorXIoVertex, "a vertex");
              if (!xv) return nullptr;
              if (xv->mapped) return xv->mapped;
              KorBrVertex* v = nullptr;
              const KorResult rv =
                  construct_vertex(v, Kor3dPoint(xv->point[0], xv->point[1], xv->point[2]), xv->tolerance);
              if (!rv.ok() || !v) {
                run.fail(std::string("--e: a vertex cannot be built. ") + rv.message().c_str());
                return nullptr;
              }
              new_vertices.push_back(v);
              // Recorded at once, so that a later edge naming this vertex record picks up the same
              // vertex.
              run.set_mapped(xv->mapped, v);
              return v;
            };
            KorBrVertex* sv = nullptr;
            KorBrVertex* ev = nullptr;
            // drop_step must run before the return, while its local pointers are still there;
            // failed then deletes the face and clears the `mapped` fields that point to the
            // dropped objects.
            if (xe->start_vertex != -1 && !(sv = vertex(xe->start_vertex))) return drop_step(), failed(bad);
            if (xe->end_vertex != -1) {
              // A closed edge names the same record twice and gets one vertex for both ends.
              ev = xe->end_vertex == xe->start_vertex ? sv : vertex(xe->end_vertex);
              if (!ev) return drop_step(), failed(bad);
            }
            r = construct_edge(new_edge, curve.get(), KorInterval(xe->range_start, xe->range_end), xe->tolerance,
                               xe->degenerated, sv, ev);
            if (!r.ok() || !new_edge) {
              new_edge = nullptr;
              return drop_step(), failed(r);
            }
            curve.release();
            edge = new_edge;
            run.set_mapped(xe->mapped, edge);
          }
        }
        // The parameter curve on the face's surface, then the directed edge.
        auto* xc = run.get<KorXBspCurve>(xd->curve, KorXIoBspCurve, "a surface curve");
        if (!xc) return drop_step(), failed(bad);
        KorCgCurve* c = nullptr;
        r = KorIgrMap::map_entity(xc, c, geometry);
        std::unique_ptr<KorCgCurve> owned(c);
        auto* sc = dynamic_cast<KorBrSurfaceCurve*>(c);
        if (!r.ok() || !sc) return run.fail("--e: the surface curve cannot be mapped\n"), drop_step(), failed(r);
        KorBrDirEdge* diredge = nullptr;
        r = construct_diredge(diredge, sc, KorInterval(xd->range_start, xd->range_end), edge, loop,
                              xd->reversed_from_loop, xd->reversed_from_edge);
        if (!r.ok() || !diredge) return drop_step(), failed(r);
        owned.release();
        // Set after the directed edge has taken the curve, so the record never points to a curve
        // that the guard would still free.
        run.set_mapped(xc->mapped, c);
        run.set_mapped(xd->mapped, diredge);
        // A digitised parameter curve: a degree-1 polyline whose knots are the
        // digitisation parameters, made within the kernel's point tolerance.
        if (xd->dig_curve != -1) {
          auto* poly = run.get<KorXBspCurve>(xd->dig_curve, KorXIoBspCurve, "a digitised curve");
          // No drop_step from here on: the directed edge holds the new edge, and deleting the face
          // takes both away.
          if (!poly) return failed(bad);
          if (poly->order != 2 || poly->num_poles < 2 || poly->weights || poly->num_knots != poly->num_poles + 2)
            return run.fail("--e: the digitised curve is not a polyline\n"), failed(bad);
          KorArray<double> tuv;
          for (int k2 = 0; k2 < poly->num_poles; ++k2) {
            // The first and last knots are skipped as in the trimmed build above: four poles have
            // six knots, and knots 1 to 4 become the parameters.
            tuv.append(poly->knots[k2 + 1]);
            tuv.append(poly->poles[3 * k2]);
            tuv.append(poly->poles[3 * k2 + 1]);
          }
          if (!KorBrUtils::KorBrDiredge_AttachExternalTolDig(diredge, Kor3dResObj::same_point_tol(), tuv))
            return run.fail("--e: the digitisation cannot be attached\n"), failed(bad);
        }
      }
    }
  }
  r = set_reversed_to_shell_normal(face, record->reversed_to_shell_normal);
  if (!r.ok()) return failed(r);
  face->set_natural_boundary(record->natural_boundary);
  // Last of all, after every step that can fail. On success the `mapped` fields stay set, which
  // lets the next face of the list find the edges and vertices made here.
  run.set_mapped(face_record->mapped, face);
  built_.append(face);
}
