// KorXTransObj, records to kernel topology: get_KorCgEntity, the shell, wire,
// face, lone-edge and vertex mappings, names returned as attributes, and the
// hooks that replace the shell and wire mappings.
//
// Every reference is checked before it is followed: it must lie inside the
// entity's run of sub-level records and name a record of the expected kind;
// chains must give their count of distinct records. Anything else fails with
// code 2 and releases what the mapping built (each new kernel entity holds a
// counted reference of the mapping until the end, so that releasing those
// references deletes exactly what no holder keeps).
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgEllipse.h"
#include "KorCgEntity.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"
#include "KorIgrMap.h"
#include "KorIgrMapFaceFactory.h"
#include "KorXRecords.h"
#include "KorXTransObj.h"

namespace {

// Passed with one of the fixed positions below to each soft assertion raised in this file.
const char* const kXTopologySource = "blixutl.m/src/utl_xtopology";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMappingFailed = 301;
// The three checks from here to kAtLoneEdgeVertices, and kAtLoneVertexEdges, only report: the
// mapping goes on after them, whereas kAtMappingFailed goes with a failure.
constexpr int kAtChainNotEnded = 303;
constexpr int kAtOrientation = 304;
constexpr int kAtLoneEdgeVertices = 305;
constexpr int kAtLoneVertexEdges = 306;

// Shared by all KorXTransObj objects. Null selects the built-in mapping of KorXTopologyMapping.
KorXMapper g_shell_mapper = nullptr;
KorXMapper g_wire_mapper = nullptr;

// Squared distance: edge() only compares sums of these, so no square root is needed.
double dist2(const Kor3dPoint& a, const Kor3dPoint& b) {
  const double x = a.x() - b.x(), y = a.y() - b.y(), z = a.z() - b.z();
  return x * x + y * y + z * z;
}

}  // namespace

// Passing null brings the built-in shell mapping back. map_entry hands the mapper a result pointer
// preset to null, and treats a null result or an entity that is not a shell as a failed mapping.
void KorUtl_set_x_shell_mapper(KorXMapper mapper) {
  g_shell_mapper = mapper;
}
// Same contract as the shell hook, with a wire as the required result.
void KorUtl_set_x_wire_mapper(KorXMapper mapper) {
  g_wire_mapper = mapper;
}

// The mapping of one top-level entity's run of records.
struct KorXTopologyMapping {
  // Borrowed array, indexed by absolute positions and not relative to first.
  KorXIoObj* list;
  // first and last are both inclusive; a run with last below first is empty, and every reference
  // into it is refused.
  int first;
  int last;
  // The first reason for failure; map_entry turns it into the result's message.
  std::string why;
  // One counted reference per entry, given back by the destructor.
  std::vector<KorBrEntity*> kept;
  // Vertex by record position, so that edges that name the same vertex record share one kernel
  // vertex.
  std::unordered_map<int, KorBrVertex*> vertices;

  ~KorXTopologyMapping() {
    for (KorBrEntity* e : kept) KorBr_release(e);
  }

  // Keeps only the first reason, since the innermost check fails first and the callers' later
  // texts would hide it. Returns false so that a check can fail and return in one statement.
  bool fail(const std::string& text) {
    if (why.empty()) why = text;
    qrt_soft_assertion(kXTopologySource, kAtMappingFailed);
    return false;
  }
  template <class E>
  E* keep(E* e) {
    // The reference is taken at once, so an early return anywhere later still releases the entity
    // through kept.
    e->add_ref();
    kept.push_back(e);
    return e;
  }
  // The record at a position of the run, of the given kind; null otherwise.
  template <class R>
  R* get(int pos, KorXIoObjType type, const char* what) {
    // The range test has to come first because it guards the array access, and the type test is
    // what makes the cast from the untyped record pointer valid.
    if (pos < first || pos > last || list[pos].type != type || !list[pos].record) {
      fail(std::string("--e: bad reference to ") + what + "\n");
      return nullptr;
    }
    return static_cast<R*>(list[pos].record);
  }
  // Follows a chain of `count` records from `start`; each must be distinct.
  template <class R>
  bool chain(int start, int count, KorXIoObjType type, const char* what, int R::*next, std::vector<int>& out) {
    // Callers may pass a used vector; on failure it holds the positions reached so far.
    out.clear();
    std::unordered_set<int> seen;
    int pos = start;
    // The count governs the walk, not the end mark. With 5 -> 7 -> 5 and a count of 3, positions 5
    // and 7 are stored and the second 5 fails as a loop. With a count of 2 the walk stops after 7,
    // and the next position 5 is merely reported below.
    for (int i = 0; i < count; ++i) {
      R* r = get<R>(pos, type, what);
      if (!r) return false;
      if (!seen.insert(pos).second) return fail(std::string("--e: looping chain of ") + what + "\n");
      out.push_back(pos);
      pos = r->*next;
    }
    // A chain that goes on past its count is accepted, cut at the count. A count of 0 also gets
    // here, with the start position itself compared to -1.
    if (pos != -1) qrt_soft_assertion(kXTopologySource, kAtChainNotEnded);
    return true;
  }

  // ---- geometry
  // A space curve: "bspcurv", "line" or "ellipse".
  bool space_curve(int pos, std::unique_ptr<KorCgCurve>& out) {
    out.reset();
    // get() accepts a single kind, and a curve may be one of three, so the same range and null
    // tests are repeated here before the switch on the type.
    if (pos < first || pos > last || !list[pos].record) return fail("--e: bad reference to a curve\n");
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
        // Lets map_entry pass the record's name on to the curve. mapped_of has no case for lines
        // and ellipses, so the branches above store nothing.
        rec->mapped = c;
        out.reset(c);
        return true;
      }
      default:
        return fail("--e: bad reference to a curve\n");
    }
  }
  // ---- topology
  KorBrVertex* vertex(int pos) {
    // A second request for the same position returns the vertex already built and takes no further
    // reference.
    auto it = vertices.find(pos);
    if (it != vertices.end()) return it->second;
    auto* rec = get<KorXVertex>(pos, KorXIoVertex, "a vertex");
    if (!rec) return nullptr;
    auto* v = keep(new KorBrVertex(Kor3dPoint(rec->point[0], rec->point[1], rec->point[2]), rec->tolerance));
    // The vertices map serves the sharing within this mapping; the mapped field serves the naming
    // loop at the end of map_entry.
    rec->mapped = v;
    vertices[pos] = v;
    return v;
  }
  // An edge from its curve, range and vertices; the sense of the curve comes
  // from the vertices (the record has no field for it).
  KorBrEdge* edge(int curve_pos, double start, double end, bool degenerated, int start_pos, int end_pos,
                  double tolerance) {
    // The end vertex is only tried when the start vertex exists, so the single test of ev covers
    // both.
    KorBrVertex* sv = vertex(start_pos);
    KorBrVertex* ev = sv ? vertex(end_pos) : nullptr;
    if (!ev) return nullptr;
    std::unique_ptr<KorCgCurve> curve;
    // A position of -1 means an edge without a curve; any other position must give one.
    if (curve_pos != -1 && !space_curve(curve_pos, curve)) return nullptr;
    // Taken before release() empties the unique_ptr; the test of the sense below still needs the
    // curve.
    const KorCgCurve* c = curve.get();
    auto* e = keep(new KorBrEdge(curve.release(), KorInterval(start, end), degenerated, sv, ev, tolerance));
    if (c) {
      // Compares both ways of pairing curve ends with vertices. For a curve running from (0,0,0)
      // to (1,0,0), a start vertex at (1,0,0) and an end vertex at (0,0,0), the crossed sum is 0
      // and the straight sum is 2, so the edge is marked reversed. Equal sums, as for a closed
      // curve whose two ends coincide, leave the sense as it is.
      const Kor3dPoint p0 = c->position(start), p1 = c->position(end);
      const Kor3dPoint &s = sv->geometry(), &t = ev->geometry();
      if (dist2(t, p0) + dist2(s, p1) < dist2(s, p0) + dist2(t, p1)) e->set_geometry_reversed_from_edge(true);
    }
    return e;
  }
  // A face from its record, by the face factory: edges and vertices shared
  // with faces built before are taken from the records' mapped fields.
  KorBrFace* face(KorXFace* rec) {
    // The factory gets the same run limits that get() checks against.
    KorIgrMapFaceFactory factory(rec, list, first, last);
    const KorResult status = factory.status();
    if (!status.ok()) {
      const std::string why = status.message().c_str();
      // Texts that already start with the error prefix pass unchanged, others get it added. The
      // comma expression records the reason and then yields the null pointer to return.
      return fail(why.rfind("--e:", 0) == 0 ? why : "--e: the face cannot be built: " + why + "\n"), nullptr;
    }
    KorDynIterator<KorCgEntity>& it = factory.entities();
    it.reset();
    // Only the first entity of the factory is looked at; if it is not a face, the mapping fails.
    auto* f = it.done() ? nullptr : const_cast<KorBrFace*>(dynamic_cast<const KorBrFace*>(it.current_item()));
    if (!f) return fail("--e: no face was built\n"), nullptr;
    // Held until the mapping ends, so that faces built before a later one fails are released too.
    return keep(f);
  }
  KorBrShell* shell(KorXShell* rec) {
    std::vector<int> chain_of;
    // A shell record with no faces skips the chain, its first_face is not looked at, and a shell
    // with an empty face list is built.
    if (rec->n_faces > 0 &&
        !chain<KorXFace>(rec->first_face, rec->n_faces, KorXIoFace, "a face", &KorXFace::next, chain_of))
      return nullptr;
    KorArray<KorBrFace*> faces;
    for (int at : chain_of) {
      // No check is needed here: chain() has tested range, type and record of every position it
      // returned.
      auto* f = static_cast<KorXFace*>(list[at].record);
      KorBrFace* kf = face(f);
      if (!kf) return nullptr;
      faces.append(kf);
    }
    // Not put into kept: map_entry hands the shell to refuse_invalid, which either passes it on or
    // deletes it.
    auto* s = new KorBrShell(faces, rec->edge_tolerance, rec->vertex_tolerance);
    // A failed orientation is only reported; the validity check in map_entry still decides about
    // the shell.
    if (!s->orientate_normal(0).ok()) qrt_soft_assertion(kXTopologySource, kAtOrientation);
    rec->mapped = s;
    return s;
  }
  KorBrWire* wire(KorXWire* rec) {
    std::vector<int> chain_of;
    // Unlike shell(), this has no test for a count of 0: the chain then gives an empty list and
    // the wire is built from it.
    if (!chain<KorXWireEdge>(rec->first_edge, rec->n_edges, KorXIoWireEdge, "a wire edge", &KorXWireEdge::next,
                             chain_of))
      return nullptr;
    KorArray<KorBrEdge*> list_of;
    for (int at : chain_of) {
      auto* we = static_cast<KorXWireEdge*>(list[at].record);
      // Consecutive edges that name the same vertex record get the same kernel vertex through
      // vertex().
      KorBrEdge* e = edge(we->curve, we->range_start, we->range_end, we->degenerated, we->start_vertex, we->end_vertex,
                          we->tolerance);
      if (!e) return nullptr;
      we->mapped = e;
      list_of.append(e);
    }
    // The shape is left Unknown here because map_entry calls evaluate_shape on every wire,
    // including one made by the hook. Like the shell, the wire is not put into kept.
    auto* w = new KorBrWire(list_of, rec->vertex_tolerance, KorBrWire::Unknown);
    rec->mapped = w;
    return w;
  }
};

// Clears pointers only and deletes nothing. The limits are clamped to 1..sub_.count, so an empty
// run or one reaching past the list is harmless.
void KorXTransObj::reset_user_field(int first, int last) {
  for (int i = std::max(first, 1); i <= std::min(last, sub_.count); ++i) {
    void* r = sub_.entries[i].record;
    if (!r) continue;
    // The record pointer is untyped, so each kind needs its own cast. The cases must match those
    // of mapped_of: a kind read there but not cleared here could yield an entity of an earlier
    // mapping.
    switch (sub_.entries[i].type) {
      case KorXIoShell:
        static_cast<KorXShell*>(r)->mapped = nullptr;
        break;
      case KorXIoFace:
        static_cast<KorXFace*>(r)->mapped = nullptr;
        break;
      case KorXIoBoundary:
        static_cast<KorXBoundary*>(r)->mapped = nullptr;
        break;
      case KorXIoLoop:
        static_cast<KorXLoop*>(r)->mapped = nullptr;
        break;
      case KorXIoDirEdge:
        static_cast<KorXDirEdge*>(r)->mapped = nullptr;
        break;
      case KorXIoEdge:
        static_cast<KorXEdge*>(r)->mapped = nullptr;
        break;
      case KorXIoVertex:
        static_cast<KorXVertex*>(r)->mapped = nullptr;
        break;
      case KorXIoWire:
        static_cast<KorXWire*>(r)->mapped = nullptr;
        break;
      case KorXIoWireEdge:
        static_cast<KorXWireEdge*>(r)->mapped = nullptr;
        break;
      case KorXIoBspSurface:
        static_cast<KorXBspSurface*>(r)->mapped = nullptr;
        break;
      case KorXIoBspCurve:
        static_cast<KorXBspCurve*>(r)->mapped = nullptr;
        break;
      default:
        break;
    }
  }
}

namespace {

// Counterpart of reset_user_field, with the same kinds. Null means that the record has no kernel
// entity to name.
KorCgEntity* mapped_of(const KorXIoObj& e) {
  void* r = e.record;
  if (!r) return nullptr;
  switch (e.type) {
    case KorXIoShell:
      return static_cast<KorXShell*>(r)->mapped;
    case KorXIoFace:
      return static_cast<KorXFace*>(r)->mapped;
    case KorXIoBoundary:
      return static_cast<KorXBoundary*>(r)->mapped;
    case KorXIoLoop:
      return static_cast<KorXLoop*>(r)->mapped;
    case KorXIoDirEdge:
      return static_cast<KorXDirEdge*>(r)->mapped;
    case KorXIoEdge:
      return static_cast<KorXEdge*>(r)->mapped;
    case KorXIoVertex:
      return static_cast<KorXVertex*>(r)->mapped;
    case KorXIoWire:
      return static_cast<KorXWire*>(r)->mapped;
    case KorXIoWireEdge:
      return static_cast<KorXWireEdge*>(r)->mapped;
    case KorXIoBspSurface:
      return static_cast<KorXBspSurface*>(r)->mapped;
    case KorXIoBspCurve:
      return static_cast<KorXBspCurve*>(r)->mapped;
    default:
      return nullptr;
  }
}

// Null entities and empty names are passed over, so the naming loop can call this for every record
// of a run.
void name_entity(KorCgEntity* e, const char* name) {
  if (e && name && *name) e->add_attrib(new KorNameAttrib(KorString(name)));
}

// A shell or wire whose topology and geometry disagree (an edge's curve that
// misses its vertices, a loop that does not close) is deleted, with the
// reason of its validity check.
KorBrEntity* refuse_invalid(KorBrEntity* built, const char* what, std::string& why) {
  // A mapping that failed earlier comes through as null and keeps the reason it has.
  if (!built) return nullptr;
  const KorResult valid = built->check_validity();
  if (valid.ok()) return built;
  if (why.empty()) why = std::string("--e: the ") + what + " is not valid: " + valid.message().c_str() + "\n";
  qrt_soft_assertion(kXTopologySource, kAtMappingFailed);
  delete built;
  return nullptr;
}

// The general text serves the cases that leave no reason, such as a plane that map_entity refuses
// or a hook that returns nothing.
KorResult failed(const std::string& why) {
  return KorResult::failure(KorString(why.empty() ? std::string("--e: cannot map the entity\n") : why));
}

}  // namespace

KorResult KorXTransObj::map_entry(KorXIoObj* entry, int first, int last, KorCgEntity*& out) {
  out = nullptr;
  if (!entry || !entry->record) return KorResult::failure(KorString("--e: no record\n"));
  // Edges and vertices are shared through the records' mapped fields: forget
  // what an earlier mapping of this run built.
  reset_user_field(first, last);
  // m keeps the raw entries pointer, and check_realloc frees that array when the list grows, so
  // nothing may be added to sub_ while m lives.
  KorXTopologyMapping m{sub_.entries, first, last, {}, {}, {}};
  KorCgEntity* built = nullptr;
  switch (entry->type) {
    case KorXIoShell: {
      if (g_shell_mapper) {
        KorCgEntity* e = nullptr;
        g_shell_mapper(true, entry, sub_.entries, &e);
        // The type is proved here because the static_cast to KorBrShell below relies on it; a
        // wrong entity is deleted and counts as no result.
        if (e && !dynamic_cast<KorBrShell*>(e)) {
          delete e;
          e = nullptr;
        }
        built = e;
      } else {
        built = m.shell(static_cast<KorXShell*>(entry->record));
      }
      built = refuse_invalid(static_cast<KorBrShell*>(built), "shell", m.why);
      break;
    }
    case KorXIoWire: {
      KorBrWire* w = nullptr;
      if (g_wire_mapper) {
        KorCgEntity* e = nullptr;
        g_wire_mapper(true, entry, sub_.entries, &e);
        // The cast gives null both for no result and for a wrong type; only the latter leaves an
        // entity to delete.
        w = dynamic_cast<KorBrWire*>(e);
        if (e && !w) delete e;
      } else {
        w = m.wire(static_cast<KorXWire*>(entry->record));
      }
      // Done before the validity check, so that the wire is judged with its shape evaluated.
      if (w) w->evaluate_shape(false);
      built = refuse_invalid(w, "wire", m.why);
      break;
    }
    case KorXIoFace: {
      auto* rec = static_cast<KorXFace*>(entry->record);
      KorBrFace* f = m.face(rec);
      if (f) {
        const KorResult valid = f->check_validity();
        if (!valid.ok()) {
          // An invalid face stays in m.kept and is released with the mapping; built stays null,
          // which leads to the failure branch.
          m.why = std::string("KorX entity cannot be mapped to a QRT entity. ") + valid.message().c_str();
        } else {
          // The mapping lets go of the face: the caller owns it, without a holder.
          m.kept.erase(std::find(m.kept.begin(), m.kept.end(), f));
          // The entry has to leave kept as well as the count going down, or m's destructor would
          // release the face handed to the caller.
          f->remove_ref();
          f->invalidate_cache();
          built = f;
        }
      }
      break;
    }
    case KorXIoWireEdge: {
      auto* rec = static_cast<KorXWireEdge*>(entry->record);
      // Vertex references are reported but not followed: a lone edge is built with null vertices,
      // and its curve keeps its own sense.
      if (rec->start_vertex != -1 || rec->end_vertex != -1) qrt_soft_assertion(kXTopologySource, kAtLoneEdgeVertices);
      std::unique_ptr<KorCgCurve> curve;
      // Leaving the switch with built still null ends in the failure branch, with the reason set
      // by space_curve.
      if (rec->curve != -1 && !m.space_curve(rec->curve, curve)) break;
      built = new KorBrEdge(curve.release(), KorInterval(rec->range_start, rec->range_end), rec->degenerated, nullptr,
                            nullptr, rec->tolerance);
      rec->mapped = static_cast<KorBrEdge*>(built);
      break;
    }
    case KorXIoVertex: {
      auto* rec = static_cast<KorXVertex*>(entry->record);
      // A lone vertex is built from its point and tolerance alone; the edges its record lists are
      // only reported.
      if (rec->n_edges != 0) qrt_soft_assertion(kXTopologySource, kAtLoneVertexEdges);
      auto* v = new KorBrVertex(Kor3dPoint(rec->point[0], rec->point[1], rec->point[2]), rec->tolerance);
      rec->mapped = v;
      built = v;
      break;
    }
    case KorXIoTrimSurface: {
      KorBrFace* f = nullptr;
      const KorResult r = KorIgrMap::map_entity(static_cast<const KorXTrimSurface*>(entry->record), f);
      // Returns the mapper's own result, so the caller sees its message and not the general one.
      if (!r.ok()) {
        delete f;
        return r;
      }
      built = f;
      break;
    }
    case KorXIoPlane: {
      KorCgPlane* p = nullptr;
      // On failure built stays null and m.why empty, so the caller gets the general text; the four
      // cases below work the same way.
      if (KorIgrMap::map_entity(static_cast<KorXPlane*>(entry->record), p).ok()) built = p;
      break;
    }
    case KorXIoLine: {
      KorCgLine* p = nullptr;
      if (KorIgrMap::map_entity(static_cast<KorXLine*>(entry->record), p).ok()) built = p;
      break;
    }
    case KorXIoEllipse: {
      KorCgEllipse* p = nullptr;
      if (KorIgrMap::map_entity(static_cast<KorXEllipse*>(entry->record), p).ok()) built = p;
      break;
    }
    case KorXIoBspSurface: {
      KorCgSurface* p = nullptr;
      if (KorIgrMap::map_entity(static_cast<KorXBspSurface*>(entry->record), p).ok()) built = p;
      break;
    }
    case KorXIoBspCurve: {
      KorCgCurve* p = nullptr;
      if (KorIgrMap::map_entity(static_cast<KorXBspCurve*>(entry->record), p, nullptr).ok()) built = p;
      break;
    }
    default:
      return KorResult::failure(KorString("--e: this entity cannot be mapped\n"));
  }
  if (!built) {
    // The reason is copied first, then the records' pointers are cleared, and only at the return
    // does m's destructor release the entities they pointed to.
    KorResult r = failed(m.why);
    // What the failed mapping built goes with the mapping's references.
    reset_user_field(first, last);
    return r;
  }
  out = built;
  name_entity(built, entry->name);
  // Reached only on success. Gives names to the parts through the mapped fields that the mapping
  // has just filled.
  for (int i = first; i <= last; ++i) name_entity(mapped_of(sub_.entries[i]), sub_.entries[i].name);
  return KorResult();
}

// n counts from 1, over all top-level entries or, with a type, over the entries of that type only.
KorResult KorXTransObj::get_KorCgEntity(int n, KorCgEntity*& out, const KorString* type) {
  out = nullptr;
  if (n < 1 || n > top_.count) return KorResult::failure(KorString("--e: no such entity\n"));
  int index = n;
  if (type) {
    KorXIoObjType x = KorXIoUnknown;
    if (xtype_from_qrttype(type, x) != KorXIoDone) return KorResult::failure(KorString("--e: no exchange type\n"));
    index = 0;
    // seen goes up only on a matching type. With the entries wire, face, wire and a request for
    // wire number 2, the third entry brings seen to 2 and index becomes 3.
    for (int i = 1, seen = 0; i <= top_.count; ++i)
      if (top_.entries[i].type == x && ++seen == n) {
        index = i;
        break;
      }
    if (index == 0) return KorResult::failure(KorString("--e: no such entity\n"));
  }
  KorXIoObj* entry = &top_.entries[index];
  // In a top-level entry seq is the position of its first sub-level record, and the run ends just
  // before the next entry's. With seq 1 and 6 and 9 sub-level records, the runs are 1 to 5 and 6
  // to 9.
  const int first = entry->seq;
  const int last = index < top_.count ? top_.entries[index + 1].seq - 1 : sub_.count;
  reset_user_field(first, last);
  return map_entry(entry, first, last, out);
}
