// KorXTransObj, collecting: kernel curves, surfaces and topology (vertices,
// edges, directed edges, loops, boundaries, faces, shells, wires) turned
// into exchange records in the top and sub lists.
#include "KorXTransObj.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include <memory>
#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorXFrame.h"
#include "KorXRecords.h"
#include "KorXText.h"
#include "KorXTransObjInternal.h"
#include "KorXUtilities.h"

// ---------------------------------------------------------------- collecting

namespace {
// Gives null both for a null entity and for one without a name. The text belongs to the entity's
// own string, so it may be used only while that entity is alive and unchanged.
const char* entity_name(const KorCgEntity* e) {
  const KorString* n = e ? e->name() : nullptr;
  return n ? n->c_str() : nullptr;
}
// The cast is unchecked, so the caller must know that the entry at this position holds an R. List
// positions start at 1; throughout this code a position of 0 stands for "none yet".
template <class R>
R* rec_at(KorXIoObj* list, int pos) {
  return static_cast<R*>(list[pos].record);
}
// The links start at -1, so a value above 0 shows that the record already has a successor and is
// about to enter a second chain. That is reported through the soft assertion before the new value
// is written.
void set_link(int& field, int value) {
  if (field > 0) qrt_soft_assertion(kXTransObjSource, kAtLinkSet);
  field = value;
}
}  // namespace

// Lines and ellipses keep records of their own; every other curve is converted to a spline record.
// A failed conversion still takes a list entry, with unknown type and no record, and gives
// KorXIoNoRecord, while KorXIoNoList means that the entry itself could not be stored. For a
// top-level curve position stays 0, because it reports places in the sub list.
int KorXTransObj::make_xcurve(const KorCgCurve* curve, bool top, int& position) {
  position = 0;
  if (!curve) return KorXIoNoRecord;
  void* record = nullptr;
  KorXIoObjType type = KorXIoUnknown;
  KorResult r;
  if (const auto* line = dynamic_cast<const KorCgLine*>(curve)) {
    KorXLine* rec = nullptr;
    r = KorIgrMap::map_entity(memory_, line, &rec);
    record = rec;
    type = KorXIoLine;
  } else if (const auto* ellipse = dynamic_cast<const KorCgEllipse*>(curve)) {
    KorXEllipse* rec = nullptr;
    r = KorIgrMap::map_entity(memory_, ellipse, &rec);
    record = rec;
    type = KorXIoEllipse;
  } else {
    KorXBspCurve* rec = nullptr;
    r = KorIgrMap::map_entity(memory_, curve, &rec, false);
    record = rec;
    type = KorXIoBspCurve;
  }
  // This also covers a mapper that fails after it has set its output pointer. Type is reset
  // together with the record, so that no entry claims to hold a line, ellipse or spline that is
  // not there.
  if (!r.ok() || !record) {
    if (record) memory_->Free(record);
    record = nullptr;
    type = KorXIoUnknown;
  }
  // store_record gives 0 for failure, unlike the make_ methods, whose success value is KorXIoDone.
  // Mixing up the two tests would turn a stored record into an error.
  int at = 0;
  if (!store_record(type, record, entity_name(curve), top, at)) return KorXIoNoList;
  if (!top) position = at;
  return record ? KorXIoDone : KorXIoNoRecord;
}

// Works like make_xcurve with two forms: a plane keeps its own record and any other surface
// becomes a spline surface. If the mapper fails, record stays null, an entry of unknown type is
// stored and the caller gets KorXIoNoRecord.
int KorXTransObj::make_xsurface(const KorCgSurface* surface, bool top, int& position) {
  position = 0;
  if (!surface) return KorXIoNoRecord;
  void* record = nullptr;
  KorXIoObjType type = KorXIoUnknown;
  if (const auto* plane = dynamic_cast<const KorCgPlane*>(surface)) {
    KorXPlane* rec = nullptr;
    if (KorIgrMap::map_entity(memory_, plane, &rec).ok()) record = rec;
    type = KorXIoPlane;
  } else {
    KorXBspSurface* rec = nullptr;
    if (KorIgrMap::map_entity(memory_, surface, &rec, false).ok()) record = rec;
    type = KorXIoBspSurface;
  }
  if (!record) type = KorXIoUnknown;
  int at = 0;
  if (!store_record(type, record, entity_name(surface), top, at)) return KorXIoNoList;
  if (!top) position = at;
  return record ? KorXIoDone : KorXIoNoRecord;
}

// Copies the point and tolerance and, for a sub-level vertex when with_edges is set, notes the
// edges that meet there. A top-level vertex goes out without an edge list, since its edges are not
// collected with it.
int KorXTransObj::make_xvertex(const KorBrVertex* vertex, bool top, bool with_edges, int& position) {
  position = 0;
  if (!vertex) return KorXIoNoRecord;
  auto* rec = new_record<KorXVertex>();
  if (!rec) return KorXIoNoRecord;
  rec->reserved_ref = -1;
  const Kor3dPoint& p = vertex->geometry();
  rec->point[0] = p.x();
  rec->point[1] = p.y();
  rec->point[2] = p.z();
  rec->tolerance = vertex->tolerance();
  // The list holds the addresses of the kernel edges for now, because many of those edges have no
  // position yet while the vertex is being collected. make_edgelists_around_vertices must run
  // afterwards to turn the addresses into positions.
  if (!top && with_edges && vertex->n_edges() > 0) {
    const std::size_t n = vertex->n_edges();
    rec->edges = static_cast<std::int64_t*>(memory_->Alloc(sizeof(std::int64_t) * n));
    if (!rec->edges) {
      // The record is not in any list at this point, so nothing else would release it.
      memory_->Free(rec);
      return KorXIoNoRecord;
    }
    rec->n_edges = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i)
      rec->edges[i] = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(vertex->edge(i)));
  }
  int at = 0;
  if (!store_record(KorXIoVertex, rec, entity_name(vertex), top, at)) return KorXIoNoList;
  if (top) return KorXIoDone;
  position = at;
  // Registered positions refer to the sub list, which is why the top-level case returns before
  // this call. From here on, other edges that end in this vertex find the same record instead of
  // making a copy.
  notify_processed(vertex, position);
  return KorXIoDone;
}

// Stores the edge record first and fills in its curve and vertices afterwards through rec, which
// stays valid because the record is allocated separately from the list. Wire edges carry no
// directed edges; a shell or face uses make_xedge instead.
int KorXTransObj::make_xwireedge(const KorBrEdge* edge, bool top, bool with_vertices, int& position) {
  position = 0;
  if (!edge) return KorXIoNoRecord;
  auto* rec = new_record<KorXWireEdge>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXWireEdge{0, -1, -1, -1, -1, -1, -1, edge->is_degenerated(), 0.0, 0.0, edge->tolerance(), nullptr};
  int stored_at = 0;
  if (!store_record(KorXIoWireEdge, rec, entity_name(edge), top, stored_at)) return KorXIoNoList;
  if (!top) {
    position = stored_at;
    notify_processed(edge, position);
  }
  // A new top-level entry is the last one, so the count is its position. The lambda looks the
  // entry up again at each use, because collecting the curve and vertices adds entries to the sub
  // list, and a reference kept across those calls could go stale.
  const int top_index = top_.count;
  auto entry = [&]() -> KorXIoObj& { return top ? top_.entries[top_index] : sub_.entries[position]; };
  // State 4 marks an entry whose collection did not finish. It is set in advance, so each early
  // return below leaves the entry marked, and only the last step changes it to 1.
  entry().state = 4;
  // An edge without a curve is accepted: the curve reference stays -1 and the range stays 0 to 0.
  if (const KorCgCurve* curve = edge->geometry()) {
    rec->range_start = edge->range().start();
    rec->range_end = edge->range().end();
    int at = 0;
    const int code = make_xcurve(curve, false, at);
    if (code != KorXIoDone) return code;
    rec->curve = at;
  }
  if (with_vertices) {
    for (int k = 0; k < 2; ++k) {
      const KorBrVertex* v = edge->vertex(k == 1);
      if (!v) return KorXIoNoRecord;
      // A vertex shared with an earlier edge keeps one record. On a closed edge whose two ends are
      // the same vertex, the first pass stores it, say at 7, and the second pass finds 7, so both
      // references are 7.
      int at = already_processed(v);
      if (!at) {
        const int code = make_xvertex(v, false, true, at);
        if (code != KorXIoDone) return code;
      }
      (k == 0 ? rec->start_vertex : rec->end_vertex) = at;
    }
  }
  entry().state = 1;
  return KorXIoDone;
}

// Collects an edge with its curve, both end vertices and all its directed edges, including those
// that belong to faces not reached yet. make_xedge and make_xdiredge call each other, and the
// registration of each record before its neighbours are visited is what ends that recursion.
int KorXTransObj::make_xedge(const KorBrEdge* edge, int& position) {
  position = 0;
  if (!edge) return KorXIoNoRecord;
  auto* rec = new_record<KorXEdge>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXEdge{0, -1, 0, -1, -1, -1, -1, edge->is_degenerated(), 0.0, 0.0, edge->tolerance(), nullptr};
  if (!store_record(KorXIoEdge, rec, entity_name(edge), false, position)) return KorXIoNoList;
  const int self = position;
  sub_.entries[self].state = 4;
  // Must come before the directed edges are collected: make_xdiredge looks up its edge, finds this
  // position and stops there. Without it, the two methods would call each other without end.
  notify_processed(edge, self);
  if (const KorCgCurve* curve = edge->geometry()) {
    rec->range_start = edge->range().start();
    rec->range_end = edge->range().end();
    int at = 0;
    const int code = make_xcurve(curve, false, at);
    if (code != KorXIoDone) return code;
    rec->curve = at;
  }
  for (int k = 0; k < 2; ++k) {
    const KorBrVertex* v = edge->vertex(k == 1);
    if (!v) return KorXIoNoRecord;
    int at = already_processed(v);
    if (!at) {
      const int code = make_xvertex(v, false, true, at);
      if (code != KorXIoDone) return code;
    }
    (k == 0 ? rec->start_vertex : rec->end_vertex) = at;
  }
  rec->n_diredges = static_cast<int>(edge->n_diredges());
  // An edge that no directed edge uses cannot be part of a face, so the addition stops here with
  // the entry still in state 4.
  if (rec->n_diredges < 1) return KorXIoIncomplete;
  int previous = 0;
  for (std::size_t i = 0; i < edge->n_diredges(); ++i) {
    const KorBrDirEdge* d = edge->diredge(i);
    int at = already_processed(d);
    if (!at) {
      const int code = make_xdiredge(d, true, at);
      if (code != KorXIoDone) return code;
    }
    // Set here as well as in make_xdiredge, because a directed edge that was found already
    // registered may be the very one whose collection led here, and its own assignment comes only
    // after this method returns.
    auto* drec = rec_at<KorXDirEdge>(sub_.entries, at);
    drec->edge = self;
    // Builds the chain around the edge. With directed edges at 5 and 9, first_diredge becomes 5,
    // the next_around_edge of record 5 becomes 9, and that of record 9 stays -1 as the end of the
    // chain.
    if (previous == 0)
      rec->first_diredge = at;
    else
      set_link(rec_at<KorXDirEdge>(sub_.entries, previous)->next_around_edge, at);
    previous = at;
  }
  sub_.entries[self].state = 1;
  return KorXIoDone;
}

// Stores the directed edge, then its curve, then a digitized curve if a dig level is set, and last
// its edge. The fields owner and next stay -1 here; make_xloop fills them in when it reaches this
// directed edge.
int KorXTransObj::make_xdiredge(const KorBrDirEdge* d, bool with_edges, int& position) {
  position = 0;
  if (!d) return KorXIoNoRecord;
  auto* rec = new_record<KorXDirEdge>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXDirEdge{0,
                     -1,
                     -1,
                     d->reversed_from_loop(),
                     -1,
                     -1,
                     -1,
                     -1,
                     d->reversed_from_edge(),
                     -1,
                     -1,
                     -1,
                     d->range().start(),
                     d->range().end(),
                     nullptr};
  if (!store_record(KorXIoDirEdge, rec, entity_name(d), false, position)) return KorXIoNoList;
  const int self = position;
  sub_.entries[self].state = 0;
  // Registered before the edge is collected, because make_xedge walks all directed edges of that
  // edge and has to find this record when it comes to d, rather than store a second one.
  notify_processed(d, self);
  int at = 0;
  int code = make_xcurve(d->geometry(), false, at);
  if (code != KorXIoDone) {
    sub_.entries[self].state = 4;
    return code;
  }
  rec->curve = at;
  // The type is tested before the cast, since surface_index exists in the spline record and
  // writing it into a line or ellipse record would hit other data. A different curve type is
  // reported, but the directed edge is still kept.
  if (sub_.entries[at].type != KorXIoBspCurve)
    qrt_soft_assertion(kXTransObjSource, kAtNotBspCurve);
  else
    rec_at<KorXBspCurve>(sub_.entries, at)->surface_index = 0;
  // With dig level 0 no second curve is made and dig_curve stays -1. A failure is passed on as
  // KorXIoNoRecord whatever its cause was.
  if (dig_level_ > 0) {
    code = make_xdiredge_dig2d(d, at);
    if (code != KorXIoDone) {
      sub_.entries[self].state = 4;
      return KorXIoNoRecord;
    }
    rec->dig_curve = at;
  }
  // Without with_edges the reference to the edge stays -1, and neither edges nor vertices are
  // collected for the face.
  if (with_edges && d->edge()) {
    int e = already_processed(d->edge());
    if (!e) {
      code = make_xedge(d->edge(), e);
      if (code != KorXIoDone) return code;
    }
    rec->edge = e;
  }
  sub_.entries[self].state = 1;
  return KorXIoDone;
}

// Digitizes the directed edge into n points and maps them to a spline curve in the sub list. At
// least two points are needed. If no curve results, an entry without a record is still added, and
// the caller is told KorXIoNoRecord.
int KorXTransObj::make_xdiredge_dig2d(const KorBrDirEdge* d, int& position) {
  position = 0;
  int n = 0;
  double* tuv = nullptr;
  KorBrUtils::KorBrDiredge_GetTolDig(d, n, tuv, Kor3dResObj::same_point_tol());
  // The digitizer hands over an array that this method has to delete, so it is wrapped at once and
  // released on every way out.
  std::unique_ptr<double[]> owned(tuv);
  KorXBspCurve* rec = nullptr;
  const bool made = tuv && n >= 2 && KorIgrMap::map_entity(memory_, n, tuv, &rec).ok() && rec;
  // add_to_list answers with KorXIoDone on success, whereas store_record and add_to_top_list
  // answer with a value other than 0. The comparison must therefore stay explicit.
  if (add_to_list(KorXIoBspCurve, made ? rec : nullptr, nullptr, position) != KorXIoDone) {
    if (rec) memory_->Free(rec);
    return KorXIoNoList;
  }
  return made ? KorXIoDone : KorXIoNoRecord;
}

// The trimmed form keeps surface and boundaries in one record, so nothing is added to the sub
// list, and the position passed on is simply the next free one. A face that cannot be mapped still
// takes a top-level entry without a record.
int KorXTransObj::make_xface_trimmed(const KorBrFace* face) {
  if (!face) return KorXIoNoRecord;
  KorXTrimSurface* rec = nullptr;
  const bool made = KorIgrMap::map_entity(memory_, face, &rec, dig_level_).ok() && rec;
  if (!add_to_top_list(KorXIoTrimSurface, made ? rec : nullptr, nullptr, sub_.count + 1)) {
    KorXUtilities::free_KorXTrimSurface(memory_, rec);
    return KorXIoNoList;
  }
  return made ? KorXIoDone : KorXIoNoRecord;
}

// The untyped pointer has to be a KorBrLoop and must not be null, as it is used without a test;
// make_xboundary skips missing loops before calling. The owner is the position of the boundary
// record.
int KorXTransObj::make_xloop(const void* loop_ptr, bool with_edges, int owner, int& position) {
  const auto* loop = static_cast<const KorBrLoop*>(loop_ptr);
  position = 0;
  auto* rec = new_record<KorXLoop>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXLoop{0, -1, owner, static_cast<int>(loop->n_diredges()), -1, nullptr};
  if (!store_record(KorXIoLoop, rec, entity_name(loop), false, position)) return KorXIoNoList;
  const int self = position;
  sub_.entries[self].state = 0;
  // A loop without directed edges encloses nothing, so it ends the addition as incomplete. The
  // entry stays in the list in state 4.
  if (rec->n_diredges < 1) {
    sub_.entries[self].state = 4;
    return KorXIoIncomplete;
  }
  int previous = 0;
  for (std::size_t i = 0; i < loop->n_diredges(); ++i) {
    // The directed edge may have been stored already, when a neighbouring face collected the edge
    // they share. In that case only its owner and its place in this loop are added now.
    int at = already_processed(loop->diredge(i));
    if (!at) {
      const int code = make_xdiredge(loop->diredge(i), with_edges, at);
      if (code != KorXIoDone) {
        sub_.entries[self].state = 4;
        return code;
      }
    }
    rec_at<KorXDirEdge>(sub_.entries, at)->owner = self;
    // The chain follows the order of the loop and is not closed into a ring. Directed edges at 4,
    // 8 and 11 give first_diredge 4, then next 8 and 11, and the last one keeps -1.
    if (previous == 0)
      rec->first_diredge = at;
    else
      set_link(rec_at<KorXDirEdge>(sub_.entries, previous)->next, at);
    previous = at;
  }
  sub_.entries[self].state = 1;
  return KorXIoDone;
}

// A boundary has up to two loops, and a missing one leaves its reference at -1. The boundary must
// not be null. Its entry begins in state 4, so a loop that fails leaves it marked as unfinished.
int KorXTransObj::make_xboundary(const KorBrBoundary* b, bool with_edges, int owner, int& position) {
  position = 0;
  auto* rec = new_record<KorXBoundary>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXBoundary{0, -1, owner, -1, -1, -1, nullptr};
  if (!store_record(KorXIoBoundary, rec, nullptr, false, position)) return KorXIoNoList;
  const int self = position;
  sub_.entries[self].state = 4;
  for (int k = 0; k < 2; ++k) {
    const KorBrLoop* loop = k == 0 ? b->loop1() : b->loop2();
    if (!loop) continue;
    int at = 0;
    const int code = make_xloop(loop, with_edges, self, at);
    if (code != KorXIoDone) return code;
    (k == 0 ? rec->loop1 : rec->loop2) = at;
  }
  sub_.entries[self].state = 1;
  return KorXIoDone;
}

// Collects the surface first and then each boundary with its loops, linking the boundaries through
// next. For a top-level face position stays 0, since the caller has no sub-level reference to set.
int KorXTransObj::make_xface(const KorBrFace* face, bool top, bool with_edges, int& position) {
  position = 0;
  if (!face) return KorXIoNoRecord;
  auto* rec = new_record<KorXFace>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXFace{0, -1, -1, -1, 0, -1, 0, -1, -1, false, false, nullptr};
  int stored_at = 0;
  const int t = store_record(KorXIoFace, rec, entity_name(face), top, stored_at);
  if (!t) return KorXIoNoList;
  // This pointer may be kept during the whole method because everything collected below goes into
  // the sub list, so the top list does not grow. The sub-level entry gets no such pointer and is
  // indexed again each time.
  KorXIoObj* entry = top ? &top_.entries[t] : nullptr;
  if (!top) position = stored_at;
  // An owner of 0 tells a sub-level record that it belongs to the top-level entity; real sub-level
  // positions start at 1.
  const int self = top ? 0 : position;
  auto state = [&](int s) { (top ? *entry : sub_.entries[self]).state = s; };
  state(0);
  int at = 0;
  int code = make_xsurface(face->geometry(), false, at);
  if (code != KorXIoDone) {
    state(4);
    return code;
  }
  rec->surface = at;
  rec->n_boundaries = static_cast<int>(face->n_boundaries());
  rec->natural_boundary = face->natural_boundary();
  rec->reversed_to_shell_normal = face->reversed_to_shell_normal();
  // Even a face that fills its natural limits needs a boundary here. The surface has already been
  // stored by this point and stays in the sub list.
  if (rec->n_boundaries < 1) {
    state(4);
    return KorXIoIncomplete;
  }
  int previous = 0;
  for (std::size_t i = 0; i < face->n_boundaries(); ++i) {
    code = make_xboundary(face->boundary(i), with_edges, self, at);
    if (code != KorXIoDone) {
      state(4);
      return code;
    }
    if (previous == 0)
      rec->first_boundary = at;
    else
      set_link(rec_at<KorXBoundary>(sub_.entries, previous)->next, at);
    previous = at;
  }
  state(1);
  return KorXIoDone;
}

// Stores the shell and then each face with its edges and vertices, chained through next. The first
// face that fails ends the work with state 4, and the records collected up to then remain. A shell
// with no faces succeeds, with first_face left at -1.
int KorXTransObj::make_xshell(const KorBrShell* shell, bool top) {
  if (!shell) return KorXIoNoRecord;
  auto* rec = new_record<KorXShell>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXShell{0,
                   -1,
                   -1,
                   -1,
                   static_cast<int>(shell->n_faces()),
                   -1,
                   static_cast<int>(shell->shape()),
                   shell->vertex_tolerance(),
                   shell->edge_tolerance(),
                   nullptr};
  int self = 0;
  KorXIoObj* entry = nullptr;
  const int t = store_record(KorXIoShell, rec, entity_name(shell), top, self);
  if (!t) return KorXIoNoList;
  entry = top ? &top_.entries[t] : &sub_.entries[self];
  const int top_index = top ? top_.count : 0;
  auto set_state = [&](int s) { (top ? top_.entries[top_index] : sub_.entries[self]).state = s; };
  set_state(0);
  int previous = 0;
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    int at = 0;
    const int code = make_xface(shell->face(i), false, true, at);
    if (code != KorXIoDone) {
      set_state(4);
      return code;
    }
    // make_xface does not know its shell, so the owner is filled in here, with 0 when the shell is
    // the top-level record.
    rec_at<KorXFace>(sub_.entries, at)->owner = top ? 0 : self;
    if (previous == 0)
      rec->first_face = at;
    else
      set_link(rec_at<KorXFace>(sub_.entries, previous)->next, at);
    previous = at;
  }
  (void)entry;
  set_state(1);
  return KorXIoDone;
}

// A wire is stored at top level and its edges as sub-level wire edges, chained in wire order.
// Edges are not looked up first, so an edge that occurs twice in a wire gets two records, each
// with its own next link. Shared end vertices are still stored once.
int KorXTransObj::make_xwire(const KorBrWire* wire) {
  if (!wire) return KorXIoNoRecord;
  auto* rec = new_record<KorXWire>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXWire{0,
                  -1,
                  -1,
                  -1,
                  static_cast<int>(wire->n_edges()),
                  -1,
                  static_cast<int>(wire->shape()),
                  wire->vertex_tolerance(),
                  nullptr};
  int unused = 0;
  const int t = store_record(KorXIoWire, rec, entity_name(wire), true, unused);
  if (!t) return KorXIoNoList;
  top_.entries[t].state = 0;
  int previous = 0;
  for (std::size_t i = 0; i < wire->n_edges(); ++i) {
    int at = 0;
    const int code = make_xwireedge(wire->edge(i), false, true, at);
    if (code != KorXIoDone) {
      top_.entries[t].state = 4;
      return code;
    }
    rec_at<KorXWireEdge>(sub_.entries, at)->owner = 0;
    if (previous == 0)
      rec->first_edge = at;
    else
      set_link(rec_at<KorXWireEdge>(sub_.entries, previous)->next, at);
    previous = at;
  }
  top_.entries[t].state = 1;
  return KorXIoDone;
}

// Second pass over the sub list, needed because a vertex can be stored before the edges that meet
// in it. It has to run before processed_ is cleared again, as that is where the addresses are
// looked up.
void KorXTransObj::make_edgelists_around_vertices() {
  for (int i = 1; i <= sub_.count; ++i) {
    KorXIoObj& e = sub_.entries[i];
    if (e.type != KorXIoVertex || !e.record) continue;
    auto* v = static_cast<KorXVertex*>(e.record);
    // Vertices numbered by an earlier addition are skipped. Their lists already hold positions,
    // which must not be taken for addresses again.
    if (v->edges_numbered || !v->edges) continue;
    int kept = 0;
    for (int k = 0; k < v->n_edges; ++k) {
      const void* edge = reinterpret_cast<const void*>(static_cast<std::intptr_t>(v->edges[k]));
      // Positions are packed towards the front of the same array, which works because kept never
      // passes k. For three edges where the second was not collected and the others are at 6 and
      // 9, the list becomes 6, 9 and the count 2.
      const int at = already_processed(edge);
      // Edges around the vertex that this addition did not collect (edges of
      // other faces of the owner) are left out of the list.
      if (at) v->edges[kept++] = at;
    }
    if (kept == 0) qrt_soft_assertion(kXTransObjSource, kAtEdgeNotProcessed);
    v->n_edges = kept;
    v->edges_numbered = true;
  }
}

// Entry point for a shell, either as one linked structure or as separate trimmed faces. The name
// argument is not used; names come from the entities themselves.
KorXIoReturn KorXTransObj::add_KorBrShell(const KorBrShell* shell, bool trimmed, int dig_level, const char*) {
  if (!ready(2)) return KorXIoNotReady;
  if (dig_level < 0 || dig_level > 3) return KorXIoBadArgument;
  dig_level_ = dig_level;
  // Registered positions hold for one addition only. Adding the same shell twice therefore gives
  // two independent sets of records.
  processed_.clear();
  if (!shell) return KorXIoNoRecord;
  if (trimmed) {
    // Each face as a self-contained trimmed record at top level.
    for (std::size_t i = 0; i < shell->n_faces(); ++i) {
      const int code = make_xface_trimmed(shell->face(i));
      // Stops at the first face that fails; trimmed faces added before it stay in the top list.
      if (code != KorXIoDone) return static_cast<KorXIoReturn>(code);
    }
    return KorXIoDone;
  }
  const int code = make_xshell(shell, true);
  if (code == KorXIoDone) make_edgelists_around_vertices();
  return static_cast<KorXIoReturn>(code);
}

KorXIoReturn KorXTransObj::add_KorBrFace(const KorBrFace* face, bool trimmed, int dig_level, const char*,
                                         bool with_edges) {
  if (!ready(2)) return KorXIoNotReady;
  if (dig_level < 0 || dig_level > 3) return KorXIoBadArgument;
  dig_level_ = dig_level;
  processed_.clear();
  if (trimmed) return static_cast<KorXIoReturn>(make_xface_trimmed(face));
  int at = 0;
  const int code = make_xface(face, true, with_edges, at);
  // Without edges no vertices are collected either, so there is nothing to number.
  if (code == KorXIoDone && with_edges) make_edgelists_around_vertices();
  return static_cast<KorXIoReturn>(code);
}

// Takes no dig level, because wire edges have no directed edges and dig_level_ is not read on this
// path.
KorXIoReturn KorXTransObj::add_KorBrWire(const KorBrWire* wire, const char*) {
  if (!ready(2)) return KorXIoNotReady;
  processed_.clear();
  const int code = make_xwire(wire);
  // Runs even after a failure, so that vertices collected before it hold positions rather than
  // addresses.
  make_edgelists_around_vertices();
  return static_cast<KorXIoReturn>(code);
}

KorXIoReturn KorXTransObj::add_KorBrEdge(const KorBrEdge* edge, const char*, bool with_vertices) {
  if (!ready(2)) return KorXIoNotReady;
  processed_.clear();
  int at = 0;
  const int code = make_xwireedge(edge, true, with_vertices, at);
  if (code == KorXIoDone && with_vertices) make_edgelists_around_vertices();
  return static_cast<KorXIoReturn>(code);
}

KorXIoReturn KorXTransObj::add_KorBrVertex(const KorBrVertex* vertex, const char*, bool) {
  if (!ready(2)) return KorXIoNotReady;
  processed_.clear();
  int at = 0;
  return static_cast<KorXIoReturn>(make_xvertex(vertex, true, false, at));
}

// Finds the kind of the entity and passes it to the matching method. Topology is tested before
// plain geometry. A null entity counts as a bad argument here, while the typed methods report it
// as KorXIoNoRecord.
KorXIoReturn KorXTransObj::add_KorCgEntity(const KorCgEntity* entity, bool trimmed, int dig_level, const char* name) {
  if (!ready(2)) return KorXIoNotReady;
  if (dig_level < 0 || dig_level > 3 || !entity) return KorXIoBadArgument;
  dig_level_ = dig_level;
  processed_.clear();
  int at = 0;
  if (const auto* s = dynamic_cast<const KorBrShell*>(entity)) return add_KorBrShell(s, trimmed, dig_level, name);
  if (const auto* w = dynamic_cast<const KorBrWire*>(entity)) return add_KorBrWire(w, name);
  // A face travels with its edges and vertices: without them its directed
  // edges would read back with no edge.
  if (const auto* f = dynamic_cast<const KorBrFace*>(entity)) return add_KorBrFace(f, trimmed, dig_level, name, true);
  // An edge added this way comes without vertices, so both vertex references stay -1. To include
  // them, call add_KorBrEdge with with_vertices set.
  if (const auto* e = dynamic_cast<const KorBrEdge*>(entity))
    return static_cast<KorXIoReturn>(make_xwireedge(e, true, false, at));
  if (const auto* v = dynamic_cast<const KorBrVertex*>(entity))
    return static_cast<KorXIoReturn>(make_xvertex(v, true, false, at));
  if (const auto* s = dynamic_cast<const KorCgSurface*>(entity))
    return static_cast<KorXIoReturn>(make_xsurface(s, true, at));
  const auto* c = dynamic_cast<const KorCgCurve*>(entity);
  // A surface curve depends on the surface it lies on, so it is turned away along with any kind
  // not tested above.
  if (c && !dynamic_cast<const KorBrSurfaceCurve*>(c)) return static_cast<KorXIoReturn>(make_xcurve(c, true, at));
  return KorXIoNotAlone;
}
