// KorXTransObj: lists, collecting kernel topology into records, the text
// writer and the text reader of the topology records.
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
#include "KorXUtilities.h"

namespace {

const char* const kXTransObjSource = "blixutl.m/src/utl_xtransobj";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtLinkSet = 201;
constexpr int kAtNotBspCurve = 202;
constexpr int kAtUnknownEntry = 203;
constexpr int kAtSubLevelTrim = 204;
constexpr int kAtVertexEdges = 205;
constexpr int kAtUnknownWrite = 206;
constexpr int kAtEdgeNotProcessed = 207;

// True when the text reads back as exactly v.
bool reads_back(const char* first, const char* last, double v) {
  double back = 0.0;
  const auto r = std::from_chars(first, last, back);
  return r.ec == std::errc() && r.ptr == last && back == v;
}

// Right-aligned in 20 columns.
void column(std::string& out, const char* text, std::size_t n) {
  if (n < 20) out.append(20 - n, ' ');
  out.append(text, n);
}

// "%20.15f" when that text reads back as the same double; otherwise the
// shortest exact text (fixed, or exponent form where fixed would not fit a
// token), so that vertices, ranges and tolerances come back bit for bit.
void fixed(std::string& out, double v) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 15);
  if (r.ec == std::errc() && reads_back(buf, r.ptr, v)) return column(out, buf, static_cast<std::size_t>(r.ptr - buf));
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec == std::errc() && r.ptr - buf <= 64) return column(out, buf, static_cast<std::size_t>(r.ptr - buf));
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  column(out, buf, static_cast<std::size_t>(r.ptr - buf));
}

// "%20.15e" when that text reads back as the same double, else the shortest
// exact exponent form.
void expo(std::string& out, double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 15);
  if (!reads_back(buf, r.ptr, v)) r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  column(out, buf, static_cast<std::size_t>(r.ptr - buf));
}

void integer(std::string& out, long long v) {
  out += std::to_string(v);
}

}  // namespace

// ---------------------------------------------------------------- codes

char KorXTransObj::char_from_boolean(bool flag, bool undefined) {
  return undefined ? 'u' : (flag ? 't' : 'f');
}

int KorXTransObj::boolean_from_char(char c, bool& flag) {
  if (c == 't')
    flag = true;
  else if (c == 'f' || c == 'u')
    flag = false;
  else
    return KorXIoBadCode;
  return KorXIoDone;
}

static const char kShellShapes[] = "uocmn";
static const char kWireShapes[] = "ucdop";

char KorXTransObj::char_from_shell_shape(int shape) {
  return shape >= 0 && shape <= 4 ? kShellShapes[shape] : '?';
}
char KorXTransObj::char_from_wire_shape(int shape) {
  return shape >= 0 && shape <= 4 ? kWireShapes[shape] : '?';
}

static int shape_from(const char* table, char c, int& shape) {
  for (int i = 0; i < 5; ++i)
    if (table[i] == c) {
      shape = i;
      return KorXIoDone;
    }
  return KorXIoBadCode;
}
int KorXTransObj::shell_shape_from_char(char c, int& shape) {
  return shape_from(kShellShapes, c, shape);
}
int KorXTransObj::wire_shape_from_char(char c, int& shape) {
  return shape_from(kWireShapes, c, shape);
}

int KorXTransObj::xtype_from_qrttype(const KorString* type, KorXIoObjType& out) {
  struct Row {
    const KorString* id;
    KorXIoObjType x;
  };
  const Row rows[] = {{KorBrFace::type_id(), KorXIoFace},
                      {KorBrShell::type_id(), KorXIoShell},
                      {KorBrWire::type_id(), KorXIoWire},
                      {KorCgSplineCurve::type_id(), KorXIoBspCurve},
                      {KorCgSplineSurface::type_id(), KorXIoBspSurface},
                      {KorCgLine::type_id(), KorXIoLine},
                      {KorCgEllipse::type_id(), KorXIoEllipse}};
  for (const Row& r : rows)
    if (r.id == type) {
      out = r.x;
      return KorXIoDone;
    }
  return KorXIoNoXType;
}

int KorXTransObj::read_next_character(FILE* file, char& c) {
  char buf[korx::kFrameToken];
  std::size_t n = 0;
  korx::TextReader in(file);
  if (in.token(buf, sizeof buf, n) != korx::TextReader::kOk || n == 0) return KorXIoBadCode;
  c = buf[0];
  return KorXIoDone;
}

int KorXTransObj::read_sequence_number(FILE* file, int& n) {
  char buf[korx::kFrameToken];
  std::size_t len = 0;
  korx::TextReader in(file);
  if (in.token(buf, sizeof buf, len) != korx::TextReader::kOk || len < 2 || buf[0] != '#') return KorXIoBadCode;
  if (korx::parse_integer(std::string_view(buf + 1, len - 1), n) != korx::Num::kOk) return KorXIoBadCode;
  return KorXIoDone;
}

// ---------------------------------------------------------------- lists

KorXTransObj::KorXTransObj(KorMemory* memory, const KorXIoOptions* options) {
  if (!memory || !options) return;
  options_ = *options;
  memory_ = memory;
  state_ = 1;
  top_.entries = obj_list_alloc(m_nInitialTopObj);
  sub_.entries = obj_list_alloc(m_nInitialObj);
  if (top_.entries && sub_.entries) {
    top_.capacity = m_nInitialTopObj;
    sub_.capacity = m_nInitialObj;
    state_ = 2;
  }
}

KorXTransObj::~KorXTransObj() {
  clear();
  if (memory_) {
    if (top_.entries) memory_->Free(top_.entries);
    if (sub_.entries) memory_->Free(sub_.entries);
  }
  top_ = List();
  sub_ = List();
  memory_ = nullptr;
}

KorXIoObj* KorXTransObj::obj_list_alloc(int capacity) {
  auto* p = static_cast<KorXIoObj*>(memory_->Alloc(sizeof(KorXIoObj) * static_cast<std::size_t>(capacity)));
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(KorXIoObj) * static_cast<std::size_t>(capacity));
  return p;
}

int KorXTransObj::check_realloc(List& list, int delta) {
  if (list.count + 1 < list.capacity) return KorXIoDone;
  if (list.capacity > 0x3fffffff - delta) return KorXIoNoList;
  KorXIoObj* grown = obj_list_alloc(list.capacity + delta);
  if (!grown) return KorXIoNoList;
  std::memcpy(static_cast<void*>(grown), list.entries, sizeof(KorXIoObj) * static_cast<std::size_t>(list.capacity));
  memory_->Free(list.entries);
  list.entries = grown;
  list.capacity += delta;
  return KorXIoDone;
}

char* KorXTransObj::copy_name(const char* name) {
  if (!name || !*name) return nullptr;
  const std::size_t n = std::strlen(name) + 1;
  char* p = static_cast<char*>(memory_->Alloc(n));
  if (p) std::memcpy(p, name, n);
  return p;
}

int KorXTransObj::add_to_list(KorXIoObjType type, void* record, const char* name, int& position) {
  position = 0;
  if (check_realloc(sub_, m_nDeltaObj) != KorXIoDone) return KorXIoNoList;
  position = ++sub_.count;
  KorXIoObj& e = sub_.entries[position];
  e.type = type;
  e.record = record;
  e.name = copy_name(name);
  e.state = record ? 1 : 4;
  e.seq = position;
  return KorXIoDone;
}

int KorXTransObj::add_to_top_list(KorXIoObjType type, void* record, const char* name, int base) {
  if (check_realloc(top_, m_nDeltaTopObj) != KorXIoDone) return 0;
  const int position = ++top_.count;
  KorXIoObj& e = top_.entries[position];
  e.type = type;
  e.record = record;
  e.name = copy_name(name);
  e.state = record ? 1 : 4;
  e.seq = base;
  return position;
}

template <class R>
R* KorXTransObj::new_record() {
  void* p = memory_->Alloc(sizeof(R));
  if (!p) return nullptr;
  std::memset(p, 0, sizeof(R));
  return static_cast<R*>(p);
}

void KorXTransObj::free_record(KorXIoObj& e) {
  if (e.name) memory_->Free(e.name);
  if (e.record) {
    switch (e.type) {
      case KorXIoVertex: {
        auto* v = static_cast<KorXVertex*>(e.record);
        if (v->edges) memory_->Free(v->edges);
        memory_->Free(v);
        break;
      }
      case KorXIoShell:
      case KorXIoFace:
      case KorXIoBoundary:
      case KorXIoLoop:
      case KorXIoDirEdge:
      case KorXIoEdge:
      case KorXIoWire:
      case KorXIoWireEdge:
      case KorXIoPlane:
      case KorXIoLine:
      case KorXIoEllipse:
      case KorXIoBspCurve:
        memory_->Free(e.record);
        break;
      case KorXIoTrimSurface:
        KorXUtilities::free_KorXTrimSurface(memory_, static_cast<KorXTrimSurface*>(e.record));
        break;
      case KorXIoBspSurface:
        KorIgrMap::forget_record(static_cast<KorXBspSurface*>(e.record));
        memory_->Free(e.record);
        break;
      default:
        qrt_soft_assertion(kXTransObjSource, kAtUnknownEntry);
        break;
    }
  }
  e = KorXIoObj{};
}

void KorXTransObj::clear() {
  if (!memory_) return;
  for (int i = 1; i <= sub_.count; ++i) free_record(sub_.entries[i]);
  for (int i = 1; i <= top_.count; ++i) free_record(top_.entries[i]);
  sub_.count = 0;
  top_.count = 0;
}

int KorXTransObj::already_processed(const void* entity) const {
  auto it = processed_.find(entity);
  return it == processed_.end() ? 0 : it->second;
}

void KorXTransObj::log(const char* text) const {
  if (options_.log) std::fputs(text, options_.log);
}

// ---------------------------------------------------------------- collecting

namespace {
const char* entity_name(const KorCgEntity* e) {
  const KorString* n = e ? e->name() : nullptr;
  return n ? n->c_str() : nullptr;
}
template <class R>
R* rec_at(KorXIoObj* list, int pos) {
  return static_cast<R*>(list[pos].record);
}
void set_link(int& field, int value) {
  if (field > 0) qrt_soft_assertion(kXTransObjSource, kAtLinkSet);
  field = value;
}
// One record read by the reader of its type; the record is handed out even
// when the reader fails, so that the caller frees what was built.
template <class R>
KorResult read_record(KorResult (*reader)(FILE*, KorMemory*, R**), FILE* file, KorMemory* memory, void*& record) {
  R* x = nullptr;
  const KorResult r = reader(file, memory, &x);
  record = x;
  return r;
}
}  // namespace

KorResult KorXTransObj::read_geometry_record(FILE* file, int type, KorMemory* memory, void*& record) {
  switch (type) {
    case KorXIoPlane:
      return read_record(&KorXUtilities::read_KorXPlane, file, memory, record);
    case KorXIoBspSurface:
      return read_record(&KorXUtilities::read_KorXBspSurface, file, memory, record);
    case KorXIoBspCurve:
      return read_record(&KorXUtilities::read_KorXBspCurve, file, memory, record);
    case KorXIoLine:
      return read_record(&KorXUtilities::read_KorXLine, file, memory, record);
    case KorXIoTrimSurface:
      return read_record(&KorXUtilities::read_KorXTrimSurface, file, memory, record);
    default:
      return read_record(&KorXUtilities::read_KorXEllipse, file, memory, record);
  }
}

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
  if (!r.ok() || !record) {
    if (record) memory_->Free(record);
    record = nullptr;
    type = KorXIoUnknown;
  }
  if (top) {
    if (!add_to_top_list(type, record, entity_name(curve), sub_.count + 1)) {
      if (record) memory_->Free(record);
      return KorXIoNoList;
    }
  } else if (add_to_list(type, record, entity_name(curve), position) != KorXIoDone) {
    if (record) memory_->Free(record);
    return KorXIoNoList;
  }
  return record ? KorXIoDone : KorXIoNoRecord;
}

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
  bool stored = top ? add_to_top_list(type, record, entity_name(surface), sub_.count + 1) != 0
                    : add_to_list(type, record, entity_name(surface), position) == KorXIoDone;
  if (!stored) {
    if (record) memory_->Free(record);
    return KorXIoNoList;
  }
  return record ? KorXIoDone : KorXIoNoRecord;
}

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
  if (!top && with_edges && vertex->n_edges() > 0) {
    const std::size_t n = vertex->n_edges();
    rec->edges = static_cast<std::int64_t*>(memory_->Alloc(sizeof(std::int64_t) * n));
    if (!rec->edges) {
      memory_->Free(rec);
      return KorXIoNoRecord;
    }
    rec->n_edges = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i)
      rec->edges[i] = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(vertex->edge(i)));
  }
  if (top) {
    if (!add_to_top_list(KorXIoVertex, rec, entity_name(vertex), sub_.count + 1)) {
      memory_->Free(rec->edges);
      memory_->Free(rec);
      return KorXIoNoList;
    }
    return KorXIoDone;
  }
  if (add_to_list(KorXIoVertex, rec, entity_name(vertex), position) != KorXIoDone) {
    if (rec->edges) memory_->Free(rec->edges);
    memory_->Free(rec);
    return KorXIoNoList;
  }
  notify_processed(vertex, position);
  return KorXIoDone;
}

int KorXTransObj::make_xwireedge(const KorBrEdge* edge, bool top, bool with_vertices, int& position) {
  position = 0;
  if (!edge) return KorXIoNoRecord;
  auto* rec = new_record<KorXWireEdge>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXWireEdge{0, -1, -1, -1, -1, -1, -1, edge->is_degenerated(), 0.0, 0.0, edge->tolerance(), nullptr};
  if (top) {
    if (!add_to_top_list(KorXIoWireEdge, rec, entity_name(edge), sub_.count + 1)) {
      memory_->Free(rec);
      return KorXIoNoList;
    }
  } else {
    if (add_to_list(KorXIoWireEdge, rec, entity_name(edge), position) != KorXIoDone) {
      memory_->Free(rec);
      return KorXIoNoList;
    }
    notify_processed(edge, position);
  }
  const int top_index = top_.count;
  auto entry = [&]() -> KorXIoObj& { return top ? top_.entries[top_index] : sub_.entries[position]; };
  entry().state = 4;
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

int KorXTransObj::make_xedge(const KorBrEdge* edge, int& position) {
  position = 0;
  if (!edge) return KorXIoNoRecord;
  auto* rec = new_record<KorXEdge>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXEdge{0, -1, 0, -1, -1, -1, -1, edge->is_degenerated(), 0.0, 0.0, edge->tolerance(), nullptr};
  if (add_to_list(KorXIoEdge, rec, entity_name(edge), position) != KorXIoDone) {
    memory_->Free(rec);
    return KorXIoNoList;
  }
  const int self = position;
  sub_.entries[self].state = 4;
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
  if (rec->n_diredges < 1) return KorXIoIncomplete;
  int previous = 0;
  for (std::size_t i = 0; i < edge->n_diredges(); ++i) {
    const KorBrDirEdge* d = edge->diredge(i);
    int at = already_processed(d);
    if (!at) {
      const int code = make_xdiredge(d, true, at);
      if (code != KorXIoDone) return code;
    }
    auto* drec = rec_at<KorXDirEdge>(sub_.entries, at);
    drec->edge = self;
    if (previous == 0)
      rec->first_diredge = at;
    else
      set_link(rec_at<KorXDirEdge>(sub_.entries, previous)->next_around_edge, at);
    previous = at;
  }
  sub_.entries[self].state = 1;
  return KorXIoDone;
}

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
  if (add_to_list(KorXIoDirEdge, rec, entity_name(d), position) != KorXIoDone) {
    memory_->Free(rec);
    return KorXIoNoList;
  }
  const int self = position;
  sub_.entries[self].state = 0;
  notify_processed(d, self);
  int at = 0;
  int code = make_xcurve(d->geometry(), false, at);
  if (code != KorXIoDone) {
    sub_.entries[self].state = 4;
    return code;
  }
  rec->curve = at;
  if (sub_.entries[at].type != KorXIoBspCurve)
    qrt_soft_assertion(kXTransObjSource, kAtNotBspCurve);
  else
    rec_at<KorXBspCurve>(sub_.entries, at)->surface_index = 0;
  if (dig_level_ > 0) {
    code = make_xdiredge_dig2d(d, at);
    if (code != KorXIoDone) {
      sub_.entries[self].state = 4;
      return KorXIoNoRecord;
    }
    rec->dig_curve = at;
  }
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

int KorXTransObj::make_xdiredge_dig2d(const KorBrDirEdge* d, int& position) {
  position = 0;
  int n = 0;
  double* tuv = nullptr;
  KorBrUtils::KorBrDiredge_GetTolDig(d, n, tuv, Kor3dResObj::same_point_tol());
  std::unique_ptr<double[]> owned(tuv);
  KorXBspCurve* rec = nullptr;
  const bool made = tuv && n >= 2 && KorIgrMap::map_entity(memory_, n, tuv, &rec).ok() && rec;
  if (add_to_list(KorXIoBspCurve, made ? rec : nullptr, nullptr, position) != KorXIoDone) {
    if (rec) memory_->Free(rec);
    return KorXIoNoList;
  }
  return made ? KorXIoDone : KorXIoNoRecord;
}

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

int KorXTransObj::make_xloop(const void* loop_ptr, bool with_edges, int owner, int& position) {
  const auto* loop = static_cast<const KorBrLoop*>(loop_ptr);
  position = 0;
  auto* rec = new_record<KorXLoop>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXLoop{0, -1, owner, static_cast<int>(loop->n_diredges()), -1, nullptr};
  if (add_to_list(KorXIoLoop, rec, entity_name(loop), position) != KorXIoDone) {
    memory_->Free(rec);
    return KorXIoNoList;
  }
  const int self = position;
  sub_.entries[self].state = 0;
  if (rec->n_diredges < 1) {
    sub_.entries[self].state = 4;
    return KorXIoIncomplete;
  }
  int previous = 0;
  for (std::size_t i = 0; i < loop->n_diredges(); ++i) {
    int at = already_processed(loop->diredge(i));
    if (!at) {
      const int code = make_xdiredge(loop->diredge(i), with_edges, at);
      if (code != KorXIoDone) {
        sub_.entries[self].state = 4;
        return code;
      }
    }
    rec_at<KorXDirEdge>(sub_.entries, at)->owner = self;
    if (previous == 0)
      rec->first_diredge = at;
    else
      set_link(rec_at<KorXDirEdge>(sub_.entries, previous)->next, at);
    previous = at;
  }
  sub_.entries[self].state = 1;
  return KorXIoDone;
}

int KorXTransObj::make_xboundary(const KorBrBoundary* b, bool with_edges, int owner, int& position) {
  position = 0;
  auto* rec = new_record<KorXBoundary>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXBoundary{0, -1, owner, -1, -1, -1, nullptr};
  if (add_to_list(KorXIoBoundary, rec, nullptr, position) != KorXIoDone) {
    memory_->Free(rec);
    return KorXIoNoList;
  }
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

int KorXTransObj::make_xface(const KorBrFace* face, bool top, bool with_edges, int& position) {
  position = 0;
  if (!face) return KorXIoNoRecord;
  auto* rec = new_record<KorXFace>();
  if (!rec) return KorXIoNoRecord;
  *rec = KorXFace{0, -1, -1, -1, 0, -1, 0, -1, -1, false, false, nullptr};
  KorXIoObj* entry = nullptr;
  if (top) {
    const int t = add_to_top_list(KorXIoFace, rec, entity_name(face), sub_.count + 1);
    if (!t) {
      memory_->Free(rec);
      return KorXIoNoList;
    }
    entry = &top_.entries[t];
  } else {
    if (add_to_list(KorXIoFace, rec, entity_name(face), position) != KorXIoDone) {
      memory_->Free(rec);
      return KorXIoNoList;
    }
  }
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
  if (top) {
    const int t = add_to_top_list(KorXIoShell, rec, entity_name(shell), sub_.count + 1);
    if (!t) {
      memory_->Free(rec);
      return KorXIoNoList;
    }
    entry = &top_.entries[t];
  } else {
    if (add_to_list(KorXIoShell, rec, entity_name(shell), self) != KorXIoDone) {
      memory_->Free(rec);
      return KorXIoNoList;
    }
    entry = &sub_.entries[self];
  }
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
  const int t = add_to_top_list(KorXIoWire, rec, entity_name(wire), sub_.count + 1);
  if (!t) {
    memory_->Free(rec);
    return KorXIoNoList;
  }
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

void KorXTransObj::make_edgelists_around_vertices() {
  for (int i = 1; i <= sub_.count; ++i) {
    KorXIoObj& e = sub_.entries[i];
    if (e.type != KorXIoVertex || !e.record) continue;
    auto* v = static_cast<KorXVertex*>(e.record);
    if (v->edges_numbered || !v->edges) continue;
    int kept = 0;
    for (int k = 0; k < v->n_edges; ++k) {
      const void* edge = reinterpret_cast<const void*>(static_cast<std::intptr_t>(v->edges[k]));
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

KorXIoReturn KorXTransObj::add_KorBrShell(const KorBrShell* shell, bool trimmed, int dig_level, const char*) {
  if (!ready(2)) return KorXIoNotReady;
  if (dig_level < 0 || dig_level > 3) return KorXIoBadArgument;
  dig_level_ = dig_level;
  processed_.clear();
  if (!shell) return KorXIoNoRecord;
  if (trimmed) {
    // Each face as a self-contained trimmed record at top level.
    for (std::size_t i = 0; i < shell->n_faces(); ++i) {
      const int code = make_xface_trimmed(shell->face(i));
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
  if (code == KorXIoDone && with_edges) make_edgelists_around_vertices();
  return static_cast<KorXIoReturn>(code);
}

KorXIoReturn KorXTransObj::add_KorBrWire(const KorBrWire* wire, const char*) {
  if (!ready(2)) return KorXIoNotReady;
  processed_.clear();
  const int code = make_xwire(wire);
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
  if (const auto* e = dynamic_cast<const KorBrEdge*>(entity))
    return static_cast<KorXIoReturn>(make_xwireedge(e, true, false, at));
  if (const auto* v = dynamic_cast<const KorBrVertex*>(entity))
    return static_cast<KorXIoReturn>(make_xvertex(v, true, false, at));
  if (const auto* s = dynamic_cast<const KorCgSurface*>(entity))
    return static_cast<KorXIoReturn>(make_xsurface(s, true, at));
  const auto* c = dynamic_cast<const KorCgCurve*>(entity);
  if (c && !dynamic_cast<const KorBrSurfaceCurve*>(c)) return static_cast<KorXIoReturn>(make_xcurve(c, true, at));
  return KorXIoNotAlone;
}

// ---------------------------------------------------------------- writing

namespace {

bool is_topology(int t) {
  return t == KorXIoShell || t == KorXIoFace || t == KorXIoBoundary || t == KorXIoLoop || t == KorXIoDirEdge ||
         t == KorXIoEdge || t == KorXIoVertex || t == KorXIoWire || t == KorXIoWireEdge;
}
bool has_run(int t) {
  return t == KorXIoShell || t == KorXIoFace || t == KorXIoVertex || t == KorXIoWire || t == KorXIoWireEdge;
}

// The fields of a topology record after its opening token.
void topology_fields(std::string& s, bool top, const KorXIoObj& e, int base) {
  auto r = [base](int n) { return KorXTransObj::relative_seq(base, n); };
  auto ints = [&s](std::initializer_list<long long> v) {
    for (long long x : v) {
      integer(s, x);
      s += ' ';
    }
  };
  switch (e.type) {
    case KorXIoShell: {
      const auto* x = static_cast<const KorXShell*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), r(x->next), x->n_faces, r(x->first_face)});
      s += KorXTransObj::char_from_shell_shape(x->shape);
      s += ' ';
      expo(s, x->vertex_tolerance);
      s += ' ';
      expo(s, x->edge_tolerance);
      s += ' ';
      break;
    }
    case KorXIoFace: {
      const auto* x = static_cast<const KorXFace*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), r(x->next), x->n_boundaries, r(x->first_boundary), x->reserved,
            r(x->reserved_ref2), r(x->surface)});
      s += KorXTransObj::char_from_boolean(x->reversed_to_shell_normal, top);
      s += ' ';
      s += KorXTransObj::char_from_boolean(x->natural_boundary, false);
      s += ' ';
      break;
    }
    case KorXIoBoundary: {
      const auto* x = static_cast<const KorXBoundary*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), r(x->next), r(x->loop1), r(x->loop2)});
      break;
    }
    case KorXIoLoop: {
      const auto* x = static_cast<const KorXLoop*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), x->n_diredges, r(x->first_diredge)});
      break;
    }
    case KorXIoDirEdge: {
      const auto* x = static_cast<const KorXDirEdge*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner)});
      s += KorXTransObj::char_from_boolean(x->reversed_from_loop, x->owner < 0);
      s += ' ';
      ints({r(x->next), r(x->reserved_ref2), r(x->reserved_ref3), r(x->edge)});
      s += KorXTransObj::char_from_boolean(x->reversed_from_edge, x->edge < 0);
      s += ' ';
      ints({r(x->next_around_edge), r(x->curve)});
      integer(s, r(x->dig_curve));
      s += '\n';
      fixed(s, x->range_start);
      s += ' ';
      fixed(s, x->range_end);
      s += ' ';
      break;
    }
    case KorXIoEdge: {
      const auto* x = static_cast<const KorXEdge*>(e.record);
      ints({x->version, r(x->reserved_ref), x->n_diredges, r(x->first_diredge), r(x->curve), r(x->start_vertex),
            r(x->end_vertex)});
      s += KorXTransObj::char_from_boolean(x->degenerated, false);
      s += '\n';
      fixed(s, x->range_start);
      s += ' ';
      fixed(s, x->range_end);
      s += ' ';
      fixed(s, x->tolerance);
      s += ' ';
      break;
    }
    case KorXIoVertex: {
      const auto* x = static_cast<const KorXVertex*>(e.record);
      const bool listed = x->edges && x->edges_numbered;
      if (top ? listed || x->n_edges != 0 : !listed || x->n_edges < 1)
        qrt_soft_assertion(kXTransObjSource, kAtVertexEdges);
      integer(s, x->version);
      s += ' ';
      integer(s, r(x->reserved_ref));
      s += ' ';
      integer(s, listed ? x->n_edges : 0);
      s += '\n';
      if (listed) {
        for (int k = 0; k < x->n_edges; ++k) {
          integer(s, r(static_cast<int>(x->edges[k])));
          s += ' ';
        }
        s += '\n';
      }
      fixed(s, x->point[0]);
      s += ' ';
      fixed(s, x->point[1]);
      s += ' ';
      fixed(s, x->point[2]);
      s += '\n';
      fixed(s, x->tolerance);
      s += ' ';
      break;
    }
    case KorXIoWire: {
      const auto* x = static_cast<const KorXWire*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), r(x->next), x->n_edges, r(x->first_edge)});
      s += KorXTransObj::char_from_wire_shape(x->shape);
      s += ' ';
      expo(s, x->vertex_tolerance);
      break;
    }
    case KorXIoWireEdge: {
      const auto* x = static_cast<const KorXWireEdge*>(e.record);
      ints(
          {x->version, r(x->reserved_ref), r(x->owner), r(x->next), r(x->curve), r(x->start_vertex), r(x->end_vertex)});
      s += KorXTransObj::char_from_boolean(x->degenerated, false);
      s += '\n';
      fixed(s, x->range_start);
      s += ' ';
      fixed(s, x->range_end);
      s += ' ';
      fixed(s, x->tolerance);
      s += ' ';
      break;
    }
    default:
      break;
  }
}

bool put(FILE* file, const std::string& s) {
  return std::fwrite(s.data(), 1, s.size(), file) == s.size();
}

}  // namespace

KorXIoReturn KorXTransObj::write_object(FILE* file, bool top, KorXIoObj* entry, KorXIoObj* list, int n_sub, int base) {
  if (!entry || !file) return KorXIoNoRecord;
  std::string s;
  if (top) s += '\n';
  const int type = entry->type;
  KorXIoReturn result = KorXIoDone;
  if (is_topology(type)) {
    if (!entry->record) {
      put(file, s);
      std::fflush(file);
      return KorXIoDone;
    }
    if (!top || !has_run(type)) {
      s += '#';
      integer(s, relative_seq(base, entry->seq));
      s += ' ';
    }
    s += xtype_name(type);
    // White space in a name would split the opening token: it goes in as "_".
    if (entry->name) {
      s += '(';
      s += korx::token_name(type, entry->name);
      s += ')';
    }
    s += "{ ";
    topology_fields(s, top, *entry, base);
    // A top-level entity closes on a line of its own, after its sub-level
    // records (a lone vertex has none).
    if (top && has_run(type)) {
      s += '\n';
      put(file, s);
      s.clear();
      for (int i = 0; i < n_sub; ++i) {
        const KorXIoReturn sub = write_object(file, false, &list[base + i], list, n_sub, base);
        // A failing sub-level record is reported; the block is still closed so
        // that the text stays readable around it.
        if (sub != KorXIoDone && result == KorXIoDone) result = sub;
      }
    }
    s += '}';
    s += xtype_name(type);
    s += '\n';
    if (!put(file, s)) result = KorXIoGeometryWrite;
    std::fflush(file);
    return result;
  }
  KorResult r;
  switch (type) {
    case KorXIoPlane:
    case KorXIoBspSurface:
    case KorXIoLine:
    case KorXIoEllipse:
    case KorXIoBspCurve:
      if (!top) {
        s += '#';
        integer(s, relative_seq(base, entry->seq));
        s += '\n';
      }
      put(file, s);
      if (!entry->record) {
        r = KorResult::failure();
      } else if (type == KorXIoPlane) {
        r = KorXUtilities::write_KorXPlane(file, static_cast<KorXPlane*>(entry->record), entry->name);
      } else if (type == KorXIoBspSurface) {
        r = KorXUtilities::write_KorXBspSurface(file, static_cast<KorXBspSurface*>(entry->record), entry->name);
      } else if (type == KorXIoLine) {
        r = KorXUtilities::write_KorXLine(file, static_cast<KorXLine*>(entry->record), entry->name);
      } else if (type == KorXIoEllipse) {
        r = KorXUtilities::write_KorXEllipse(file, static_cast<KorXEllipse*>(entry->record), entry->name);
      } else {
        r = KorXUtilities::write_KorXBspCurve(file, static_cast<KorXBspCurve*>(entry->record), entry->name);
      }
      if (!r.ok()) result = KorXIoGeometryWrite;
      break;
    case KorXIoTrimSurface:
      if (!top) qrt_soft_assertion(kXTransObjSource, kAtSubLevelTrim);
      put(file, s);
      s.clear();
      if (!entry->record ||
          !KorXUtilities::write_KorXTrimSurface(file, static_cast<KorXTrimSurface*>(entry->record)).ok())
        result = KorXIoGeometryWrite;
      break;
    default:
      qrt_soft_assertion(kXTransObjSource, kAtUnknownWrite);
      put(file, s);
      break;
  }
  std::fflush(file);
  return result;
}

KorXIoReturn KorXTransObj::write_to_file(FILE* file) {
  if (!ready(2) || !file) return KorXIoNotReady;
  if (top_.count == 0) return KorXIoNotReady;
  KorXIoReturn result = KorXIoDone;
  char line[160];
  for (int i = 1; i <= top_.count; ++i) {
    KorXIoObj& e = top_.entries[i];
    const int base = e.seq;
    const int n_sub = (i < top_.count ? top_.entries[i + 1].seq : sub_.count + 1) - base;
    if (e.state != 1) {
      std::snprintf(line, sizeof line, "---erroneous object state %d, skipping top no. %d out of %d\n", e.state, i,
                    top_.count);
      std::fputs(line, file);
      result = KorXIoWriteSkipped;
      continue;
    }
    switch (e.type) {
      case KorXIoShell:
      case KorXIoFace:
      case KorXIoVertex:
      case KorXIoPlane:
      case KorXIoBspSurface:
      case KorXIoLine:
      case KorXIoEllipse:
      case KorXIoBspCurve:
      case KorXIoTrimSurface:
      case KorXIoWire:
      case KorXIoWireEdge:
        if (write_object(file, true, &e, sub_.entries, n_sub, base) != KorXIoDone) {
          std::snprintf(line, sizeof line, "---error writing top no. %d (type=%d) out of %d\n", i, e.type, top_.count);
          std::fputs(line, file);
          result = KorXIoWriteSkipped;
        }
        break;
      default:
        std::snprintf(line, sizeof line, "---erroneous top object type %d, skipping top no. %d out of %d\n", e.type, i,
                      top_.count);
        std::fputs(line, file);
        result = KorXIoWriteSkipped;
        break;
    }
  }
  std::fflush(file);
  return result;
}

// ---------------------------------------------------------------- reading

namespace {

using korx::Num;
using korx::TextReader;

// One token of the text (a short-lived reader: its look-ahead goes back into
// the stream, so that positions taken between tokens are exact).
TextReader::Status next_token(FILE* file, char* buf, std::size_t& len) {
  TextReader in(file);
  return in.token(buf, korx::kFrameToken, len);
}

struct FieldReader {
  FILE* file;
  int type;
  KorResult result;
  char buf[korx::kFrameToken];

  bool ok() const { return result.ok(); }
  template <class T>
  void number(T& value) {
    if (!ok()) return;
    TextReader in(file);
    Num n = Num::kOk;
    if constexpr (std::is_same_v<T, double>)
      n = korx::read_double(in, value, buf, sizeof buf);
    else
      n = korx::read_integer(in, value, buf, sizeof buf);
    if (n != Num::kOk) result = korx::number_failure(n, type, xtype_name(type), buf);
  }
  void numbers(std::initializer_list<int*> fields) {
    for (int* f : fields) number(*f);
  }
  char code() {
    if (!ok()) return 0;
    std::size_t len = 0;
    const TextReader::Status s = next_token(file, buf, len);
    if (s == TextReader::kEnd)
      result = korx::did_not_find_closing(type);
    else if (s != TextReader::kOk)
      result = korx::token_too_long();
    return ok() ? buf[0] : 0;
  }
  void flag(bool& value) {
    const char c = code();
    if (ok() && KorXTransObj::boolean_from_char(c, value) != KorXIoDone)
      fail(std::string("--e: invalid flag in ") + xtype_name(type) + ": " + buf + "\n");
  }
  void fail(const std::string& message) {
    if (ok()) result = korx::fail_message(message);
  }
  void check(bool condition, const char* what) {
    if (ok() && !condition) fail(std::string("--e: invalid ") + xtype_name(type) + ": " + what + "\n");
  }
};

bool is_closing_of(const char* buf, std::size_t len, int type) {
  return xtype_from_closing(buf, len) == type;
}

// Reads tokens until the closing token of `type`. Meeting the closing token
// of the enclosing top-level entity first fails and marks it closed.
KorResult scan_to_closing(FILE* file, int type, int top_type, bool& closed) {
  char buf[korx::kFrameToken];
  for (;;) {
    std::size_t len = 0;
    const TextReader::Status s = next_token(file, buf, len);
    if (s == TextReader::kEnd) return korx::did_not_find_closing(type);
    if (s != TextReader::kOk) continue;
    if (is_closing_of(buf, len, type)) return KorResult();
    if (top_type != type && is_closing_of(buf, len, top_type)) {
      closed = true;
      return korx::did_not_find_closing(type);
    }
  }
}

// A lone vertex has no sub-level records: its closing token must follow its
// numbers. Any other token is left in the text for the next entity (closed
// is set, so that nothing is scanned past it).
KorResult expect_closing(FILE* file, int type, bool& closed) {
  char buf[korx::kFrameToken];
  const long pos = std::ftell(file);
  std::size_t len = 0;
  const TextReader::Status s = next_token(file, buf, len);
  if (s == TextReader::kOk && is_closing_of(buf, len, type)) return KorResult();
  closed = true;
  if (pos >= 0 && s != TextReader::kEnd) std::fseek(file, pos, SEEK_SET);
  return korx::did_not_find_closing(type);
}

// Line records without a range (files written before lines carried one)
// stand for [0, 1]; an edge of such a file may use the line beyond it. The
// range becomes the smallest one holding [0, 1] and every edge's range on the
// line, so that the edges stay inside their curve and the line keeps its
// points.
void widen_unbounded_lines(KorXIoObj* list, int first, int last) {
  for (int i = first; i <= last; ++i) {
    double start = 0.0, end = 0.0;
    int curve = -1;
    if (list[i].type == KorXIoEdge && list[i].record) {
      const auto* e = static_cast<const KorXEdge*>(list[i].record);
      curve = e->curve;
      start = e->range_start;
      end = e->range_end;
    } else if (list[i].type == KorXIoWireEdge && list[i].record) {
      const auto* e = static_cast<const KorXWireEdge*>(list[i].record);
      curve = e->curve;
      start = e->range_start;
      end = e->range_end;
    } else {
      continue;
    }
    if (curve < first || curve > last || list[curve].type != KorXIoLine || !list[curve].record) continue;
    auto* line = static_cast<KorXLine*>(list[curve].record);
    if (line->bounded == 1) continue;
    if (line->bounded == 0) {  // the first edge on it: start from [0, 1]
      line->range[0] = 0.0;
      line->range[1] = 1.0;
      line->bounded = 2;
    }
    line->range[0] = std::min(line->range[0], start);
    line->range[1] = std::max(line->range[1], end);
  }
  for (int i = first; i <= last; ++i)
    if (list[i].type == KorXIoLine && list[i].record && static_cast<KorXLine*>(list[i].record)->bounded == 2)
      static_cast<KorXLine*>(list[i].record)->bounded = 1;
}

}  // namespace

KorResult KorXTransObj::read_topology(FILE* file, int type, bool top, void*& record, int base, int top_type,
                                      bool& closed) {
  record = nullptr;
  if (!memory_) return KorResult::failure();
  FieldReader in{file, type, KorResult(), {}};
  auto a = [base](int& n) { n = absolute_seq(base, n); };
  bool scan = !top;  // how the record ends
  void* rec = nullptr;
  std::int64_t* edges = nullptr;
  int version = 0;
  switch (type) {
    case KorXIoShell: {
      auto* x = new_record<KorXShell>();
      if (!x) return KorResult::failure();
      *x = KorXShell{0, -1, -1, -1, 0, -1, 0, 0.0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->n_faces, &x->first_face});
      const char c = in.code();
      if (in.ok() && shell_shape_from_char(c, x->shape) != KorXIoDone) in.fail("--e: invalid shell shape\n");
      in.number(x->vertex_tolerance);
      in.number(x->edge_tolerance);
      version = x->version;
      in.check(x->owner == -1, "owner");
      in.check(x->vertex_tolerance >= 0.0 && x->edge_tolerance >= 0.0, "tolerance");
      in.check(x->n_faces >= 0 && x->n_faces <= m_nMaxCount, "face count");
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->first_face}) a(*f);
      if (x->n_faces < 1) scan = true;
      break;
    }
    case KorXIoFace: {
      auto* x = new_record<KorXFace>();
      if (!x) return KorResult::failure();
      *x = KorXFace{0, -1, -1, -1, 0, -1, 0, -1, -1, false, false, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->n_boundaries, &x->first_boundary,
                  &x->reserved, &x->reserved_ref2, &x->surface});
      in.flag(x->reversed_to_shell_normal);
      in.flag(x->natural_boundary);
      version = x->version;
      in.check(x->n_boundaries > 0 && x->n_boundaries <= m_nMaxCount, "boundary count");
      in.check(x->reserved == 0, "reserved field");
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->first_boundary, &x->reserved_ref2, &x->surface}) a(*f);
      break;
    }
    case KorXIoBoundary: {
      auto* x = new_record<KorXBoundary>();
      if (!x) return KorResult::failure();
      *x = KorXBoundary{0, -1, -1, -1, -1, -1, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->loop1, &x->loop2});
      version = x->version;
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->loop1, &x->loop2}) a(*f);
      break;
    }
    case KorXIoLoop: {
      auto* x = new_record<KorXLoop>();
      if (!x) return KorResult::failure();
      *x = KorXLoop{0, -1, -1, 0, -1, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->n_diredges, &x->first_diredge});
      version = x->version;
      in.check(x->n_diredges >= 0 && x->n_diredges <= m_nMaxCount, "directed-edge count");
      for (int* f : {&x->reserved_ref, &x->owner, &x->first_diredge}) a(*f);
      break;
    }
    case KorXIoDirEdge: {
      auto* x = new_record<KorXDirEdge>();
      if (!x) return KorResult::failure();
      *x = KorXDirEdge{0, -1, -1, false, -1, -1, -1, -1, false, -1, -1, -1, 0.0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner});
      in.flag(x->reversed_from_loop);
      in.numbers({&x->next, &x->reserved_ref2, &x->reserved_ref3, &x->edge});
      in.flag(x->reversed_from_edge);
      in.numbers({&x->next_around_edge, &x->curve, &x->dig_curve});
      in.number(x->range_start);
      in.number(x->range_end);
      version = x->version;
      in.check(x->range_start <= x->range_end, "range");
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->reserved_ref2, &x->reserved_ref3, &x->edge,
                     &x->next_around_edge, &x->curve, &x->dig_curve})
        a(*f);
      break;
    }
    case KorXIoEdge: {
      auto* x = new_record<KorXEdge>();
      if (!x) return KorResult::failure();
      *x = KorXEdge{0, -1, 0, -1, -1, -1, -1, false, 0.0, 0.0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->n_diredges, &x->first_diredge, &x->curve, &x->start_vertex,
                  &x->end_vertex});
      in.flag(x->degenerated);
      in.number(x->range_start);
      in.number(x->range_end);
      in.number(x->tolerance);
      version = x->version;
      in.check(x->range_start <= x->range_end, "range");
      in.check(x->tolerance >= 0.0, "tolerance");
      in.check(x->n_diredges >= 0 && x->n_diredges <= m_nMaxCount, "directed-edge count");
      for (int* f : {&x->reserved_ref, &x->first_diredge, &x->curve, &x->start_vertex, &x->end_vertex}) a(*f);
      break;
    }
    case KorXIoVertex: {
      auto* x = new_record<KorXVertex>();
      if (!x) return KorResult::failure();
      *x = KorXVertex{0, -1, 0, {0.0, 0.0, 0.0}, 0.0, false, nullptr, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->n_edges});
      in.check(x->n_edges >= 0 && x->n_edges <= m_nMaxCount, "edge count");
      if (in.ok() && x->n_edges > 0) {
        edges = static_cast<std::int64_t*>(memory_->Alloc(sizeof(std::int64_t) * static_cast<std::size_t>(x->n_edges)));
        if (!edges) in.fail("--e: no memory for the edges of a vertex\n");
        for (int k = 0; in.ok() && k < x->n_edges; ++k) {
          int e = 0;
          in.number(e);
          edges[k] = absolute_seq(base, e);
        }
        x->edges = edges;
      }
      for (double& d : x->point) in.number(d);
      in.number(x->tolerance);
      version = x->version;
      in.check(x->tolerance >= 0.0, "tolerance");
      a(x->reserved_ref);
      if (top) scan = false;
      break;
    }
    case KorXIoWire: {
      auto* x = new_record<KorXWire>();
      if (!x) return KorResult::failure();
      *x = KorXWire{0, -1, -1, -1, 0, -1, 0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->n_edges, &x->first_edge});
      const char c = in.code();
      if (in.ok() && wire_shape_from_char(c, x->shape) != KorXIoDone) in.fail("--e: invalid wire shape\n");
      in.number(x->vertex_tolerance);
      version = x->version;
      in.check(x->owner == -1, "owner");
      in.check(x->n_edges > 0 && x->n_edges <= m_nMaxCount, "edge count");
      in.check(x->vertex_tolerance >= 0.0, "tolerance");
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->first_edge}) a(*f);
      break;
    }
    case KorXIoWireEdge: {
      auto* x = new_record<KorXWireEdge>();
      if (!x) return KorResult::failure();
      *x = KorXWireEdge{0, -1, -1, -1, -1, -1, -1, false, 0.0, 0.0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->curve, &x->start_vertex, &x->end_vertex});
      in.flag(x->degenerated);
      in.number(x->range_start);
      in.number(x->range_end);
      in.number(x->tolerance);
      version = x->version;
      in.check(x->range_start <= x->range_end, "range");
      in.check(x->tolerance >= 0.0, "tolerance");
      // A lone edge with neither curve nor vertices has no sub-level records.
      if (top && x->curve < 0 && x->start_vertex < 0 && x->end_vertex < 0) scan = true;
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->curve, &x->start_vertex, &x->end_vertex}) a(*f);
      break;
    }
    default:
      return korx::fail_message(std::string("--e: not a topology record: ") + xtype_name(type) + "\n");
  }
  in.check(version == 0, "version");
  if (in.ok()) {
    if (scan)
      in.result = scan_to_closing(file, type, top_type, closed);
    else if (top && type == KorXIoVertex)
      in.result = expect_closing(file, type, closed);
    else if (top) {
      in.result = read_sub_level_entities(file, base, type, closed);
      if (in.ok() && !closed) in.result = korx::did_not_find_closing(type);
    }
  }
  if (!in.ok()) {
    if (edges) memory_->Free(edges);
    memory_->Free(rec);
    return in.result;
  }
  record = rec;
  return in.result;
}

KorResult KorXTransObj::read_sub_level_entities(FILE* file, int base, int top_type, bool& closed) {
  closed = false;
  char buf[korx::kFrameToken];
  int n_read = 0;
  for (;;) {
    std::size_t len = 0;
    TextReader::Status s = next_token(file, buf, len);
    if (s == TextReader::kEnd) return korx::did_not_find_closing(top_type);
    int number = 0;
    if (s != TextReader::kOk || len < 2 || buf[0] != '#' ||
        korx::parse_integer(std::string_view(buf + 1, len - 1), number) != Num::kOk) {
      // The candidate closing token.
      if (s == TextReader::kOk && is_closing_of(buf, len, top_type)) {
        closed = true;
        if (n_read == 0)
          return korx::fail_message(std::string("--e: no sub-level records in ") + xtype_name(top_type) + "\n");
        return KorResult();
      }
      return korx::did_not_find_closing(top_type);
    }
    const long pos = std::ftell(file);
    if (pos < 0) {
      log("---error getting file position\n");
      return korx::fail_message("---error getting file position\n");
    }
    s = next_token(file, buf, len);
    if (s == TextReader::kEnd) return korx::did_not_find_closing(top_type);
    if (s != TextReader::kOk) return korx::token_too_long();
    KorString name;
    const int type = xtype_from_keyword(buf, len, &name);
    void* record = nullptr;
    KorResult r;
    switch (type) {
      case KorXIoShell:
      case KorXIoFace:
      case KorXIoVertex:
      case KorXIoWireEdge:
      case KorXIoBoundary:
      case KorXIoLoop:
      case KorXIoDirEdge:
      case KorXIoEdge:
        r = read_topology(file, type, false, record, base, top_type, closed);
        break;
      case KorXIoPlane:
      case KorXIoBspSurface:
      case KorXIoBspCurve:
      case KorXIoLine:
      case KorXIoEllipse:
        if (std::fseek(file, pos, SEEK_SET) != 0) return korx::fail_message("---error getting file position\n");
        r = read_geometry_record(file, type, memory_, record);
        break;
      default:
        r = korx::fail_message(std::string("--e: unexpected sub-level record: ") + buf + "\n");
        break;
    }
    if (!r.ok() || !record) {
      if (record) memory_->Free(record);
      return r.ok() ? KorResult::failure() : r;
    }
    int position = 0;
    if (add_to_list(static_cast<KorXIoObjType>(type), record, name.empty() ? nullptr : name.c_str(), position) !=
        KorXIoDone) {
      KorXIoObj tmp{static_cast<KorXIoObjType>(type), record, nullptr, 1, 0};
      free_record(tmp);
      return korx::fail_message("--e: the record list cannot grow\n");
    }
    ++n_read;
  }
}

KorResult KorXTransObj::read_from_file(FILE* file, int limit, KorMap<KorString, KorArray<KorString>>* texts) {
  if (!ready(1) || top_.count != 0 || limit < 0 || !file) return KorResult::failure();
  int n = 0;
  int failed_n = 0;
  KorResult failed;
  KorResult result;
  char buf[korx::kFrameToken];
  char line[200];
  for (;;) {
    const long pos = std::ftell(file);
    if (pos < 0) {
      log("---error getting file position\n");
      result = korx::fail_message("---error getting file position\n");
      break;
    }
    std::size_t len = 0;
    const TextReader::Status s = next_token(file, buf, len);
    if (s == TextReader::kEnd) break;
    if (s != TextReader::kOk) continue;
    KorString name;
    const int type = xtype_from_keyword(buf, len, &name);
    const char* name_ptr = name.empty() ? nullptr : name.c_str();
    KorResult r;
    bool entity = true;
    switch (type) {
      case KorXIoShell:
      case KorXIoFace:
      case KorXIoVertex:
      case KorXIoWire:
      case KorXIoWireEdge: {
        ++n;
        const int base = sub_.count + 1;
        void* record = nullptr;
        bool closed = false;
        r = read_topology(file, type, true, record, base, type, closed);
        if (r.ok()) widen_unbounded_lines(sub_.entries, base, sub_.count);
        if (!add_to_top_list(static_cast<KorXIoObjType>(type), record, name_ptr, base)) {
          KorXIoObj tmp{static_cast<KorXIoObjType>(type), record, nullptr, 1, 0};
          free_record(tmp);
          r = korx::fail_message("--e: the record list cannot grow\n");
        }
        // Resume after the failed entity's own closing token, so that its
        // sub-level records do not read as entities of their own.
        if (!r.ok() && !closed) {
          bool ignored = false;
          scan_to_closing(file, type, type, ignored);
        }
        break;
      }
      case KorXIoPlane:
      case KorXIoBspSurface:
      case KorXIoLine:
      case KorXIoEllipse:
      case KorXIoTrimSurface:
      case KorXIoBspCurve: {
        if (std::fseek(file, pos, SEEK_SET) != 0) {
          log("---error getting file position\n");
          result = korx::fail_message("---error getting file position\n");
          return result;
        }
        ++n;
        void* record = nullptr;
        r = read_geometry_record(file, type, memory_, record);
        if (!add_to_top_list(static_cast<KorXIoObjType>(type), record, name_ptr, sub_.count + 1)) {
          KorXIoObj tmp{static_cast<KorXIoObjType>(type), record, nullptr, 1, 0};
          free_record(tmp);
          r = korx::fail_message("--e: the record list cannot grow\n");
        }
        // A failed trimmed surface: resume after its own closing token, so
        // that its nested curve records do not read as entities.
        if (!r.ok() && type == KorXIoTrimSurface) {
          bool ignored = false;
          scan_to_closing(file, type, type, ignored);
        }
        break;
      }
      case KorXIoText: {
        entity = false;
        if (std::fseek(file, pos, SEEK_SET) != 0) {
          log("---error getting file position\n");
          return korx::fail_message("---error getting file position\n");
        }
        KorString block_name;
        KorArray<KorString> lines;
        r = KorXUtilities::read_KorText(file, block_name, lines);
        if (r.ok() && texts) {
          KorArray<KorString>& target = (*texts)[block_name];
          for (const KorString& l : lines) target.append(l);
        }
        if (!r.ok()) {
          std::snprintf(line, sizeof line, "---error reading top level entity %d of type %s\n", n, "text");
          log(line);
          result = r;
        }
        continue;
      }
      default:
        continue;
    }
    if (!r.ok()) {
      if (failed_n == 0) {
        failed_n = n;
        failed = r;
      }
      std::snprintf(line, sizeof line, "---error reading top level entity %d of type %s\n", n, xtype_name(type));
      log(line);
    }
    result = r;
    (void)entity;
    if (limit > 0 && n == limit) break;
  }
  if (result.ok() && failed_n != 0) {
    result = failed;
    char text[80];
    std::snprintf(text, sizeof text, "--e: failed reading top entity : %d\n", failed_n);
    result.set_message(KorString(text));
  }
  return result;
}
