// KorXTransObj: the topology transfer object of the exchange format. It
// collects kernel shells, faces, wires, edges, vertices, curves and surfaces
// into numbered records (two lists: top level and sub level, both counted
// from 1), writes them as text, reads such text back into records and builds
// new kernel topology from them.
//
// Numbering: each top-level entity owns the run of sub-level records from its
// base (its `seq`) to the next entity's base - 1. In memory a reference holds
// an absolute sub-level position; in the text a positive reference is written
// relative to the base (the first record of each run is 1); -1 means none and
// 0 the enclosing top-level entity.
//
// Reading is strict: every number must convert whole, a truncated entity
// fails ("--e: did not find: }keyword"), and after a failed top-level entity
// reading resumes after that entity's own closing token. The mappings check
// every reference (inside the entity's run, of the expected kind, chains of
// the stated length without loops) and answer code 2 otherwise; what a failed
// mapping built is released.
//
// Edge senses: an edge record has no sense field; the mappings decide the
// sense of an edge with a curve from its vertices. Wire edges: the curve runs
// reversed when its end lies nearer the start vertex and its start nearer the
// end vertex (ties keep it forward). Shell and face edges are built by the
// face factory, whose kernel edge construction marks the curve reversed when
// it reaches the vertices only in the other sense.
#pragma once

#include "BLIXutlExport.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "KorArray.h"
#include "KorMap.h"
#include "KorResult.h"
#include "KorString.h"
#include "KorXIoTypes.h"

class KorMemory;
class KorCgEntity;
class KorCgCurve;
class KorCgSurface;
class KorBrShell;
class KorBrFace;
class KorBrBoundary;
class KorBrLoop;
class KorBrDirEdge;
class KorBrEdge;
class KorBrVertex;
class KorBrWire;

// One record in a list of the transfer object.
struct BLIX_UTL_API KorXIoObj {
  KorXIoObjType type;
  void* record;  // owned by the transfer object; null when none could be built
  char* name;    // copy in the transfer object's memory, or null
  int state;     // 1 complete, 4 missing or failed, 0 while being built
  int seq;       // sub level: own position; top level: base
};

struct BLIX_UTL_API KorXIoOptions {
  int reserved1;     // callers pass 2
  int mode;          // 1 reading, 2 writing
  int reserved2;     // callers pass 1
  FILE* log;         // reader messages, or null
  double reserved3;  // callers pass 1.0
};

enum KorXIoReturn : int {
  KorXIoDone = 0,
  KorXIoNotReady = 2,
  KorXIoBadArgument = 3,
  KorXIoNoList = 4,
  KorXIoIncomplete = 5,
  KorXIoNoRecord = 6,
  KorXIoNoXType = 13,
  KorXIoNotAlone = 14,
  KorXIoWriteSkipped = 15,
  KorXIoGeometryWrite = 16,
  KorXIoBadCode = 17,
};

struct BLIX_UTL_API KorXShell {
  int version, reserved_ref, owner, next, n_faces, first_face, shape;
  double vertex_tolerance, edge_tolerance;
  KorBrShell* mapped;
};

struct BLIX_UTL_API KorXFace {
  int version, reserved_ref, owner, next, n_boundaries, first_boundary, reserved, reserved_ref2, surface;
  bool reversed_to_shell_normal, natural_boundary;
  KorBrFace* mapped;
};

struct BLIX_UTL_API KorXBoundary {
  int version, reserved_ref, owner, next, loop1, loop2;
  KorBrBoundary* mapped;
};

struct BLIX_UTL_API KorXLoop {
  int version, reserved_ref, owner, n_diredges, first_diredge;
  KorBrLoop* mapped;
};

struct BLIX_UTL_API KorXDirEdge {
  int version, reserved_ref, owner;
  bool reversed_from_loop;
  int next, reserved_ref2, reserved_ref3, edge;
  bool reversed_from_edge;
  int next_around_edge, curve, dig_curve;
  double range_start, range_end;
  KorBrDirEdge* mapped;
};

struct BLIX_UTL_API KorXEdge {
  int version, reserved_ref, n_diredges, first_diredge, curve, start_vertex, end_vertex;
  bool degenerated;
  double range_start, range_end, tolerance;
  KorBrEdge* mapped;
};

struct BLIX_UTL_API KorXVertex {
  int version, reserved_ref, n_edges;
  double point[3];
  double tolerance;
  bool edges_numbered;
  std::int64_t* edges;  // n_edges entries: kernel edges while collecting, then record positions
  KorBrVertex* mapped;
};

struct BLIX_UTL_API KorXWire {
  int version, reserved_ref, owner, next, n_edges, first_edge, shape;
  double vertex_tolerance;
  KorBrWire* mapped;
};

struct BLIX_UTL_API KorXWireEdge {
  int version, reserved_ref, owner, next, curve, start_vertex, end_vertex;
  bool degenerated;
  double range_start, range_end, tolerance;
  KorBrEdge* mapped;
};

// A replacement of the shell or wire mapping: (flag, top-level entry, the
// sub-level list addressed at position 0, out entity).
using KorXMapper = void (*)(bool, KorXIoObj*, KorXIoObj*, KorCgEntity**);
BLIX_UTL_API void KorUtl_set_x_shell_mapper(KorXMapper mapper);
BLIX_UTL_API void KorUtl_set_x_wire_mapper(KorXMapper mapper);

class BLIX_UTL_API KorXTransObj {
 public:
  static const int m_nInitialTopObj = 100;
  static const int m_nInitialObj = 1000;
  static const int m_nDeltaTopObj = 100;
  static const int m_nDeltaObj = 1000;
  // Counts that size allocations (vertex edge lists) above this are refused.
  static const int m_nMaxCount = 1000000;

  // Neither memory nor options are owned; the options are copied.
  KorXTransObj(KorMemory* memory, const KorXIoOptions* options);
  ~KorXTransObj();
  KorXTransObj(const KorXTransObj&) = delete;
  KorXTransObj& operator=(const KorXTransObj&) = delete;

  // ---- collecting (writing mode); the name arguments are not used: names
  // come from the entities' name attributes (white space in a name is written
  // as "_", so that the opening token stays one token). add_KorBrFace
  // collects the face's edges and vertices only with `with_edges`; without,
  // its directed edges read back with no edge. add_KorCgEntity collects a
  // face with them, so that a face written alone comes back whole.
  KorXIoReturn add_KorBrShell(const KorBrShell* shell, bool trimmed, int dig_level, const char* name);
  KorXIoReturn add_KorBrFace(const KorBrFace* face, bool trimmed, int dig_level, const char* name, bool with_edges);
  KorXIoReturn add_KorBrWire(const KorBrWire* wire, const char* name);
  KorXIoReturn add_KorBrEdge(const KorBrEdge* edge, const char* name, bool with_vertices);
  KorXIoReturn add_KorBrVertex(const KorBrVertex* vertex, const char* name, bool with_edges);
  KorXIoReturn add_KorCgEntity(const KorCgEntity* entity, bool trimmed, int dig_level, const char* name);

  int number_of_objects() const { return sub_.count; }
  int number_of_top_level_objects() const { return top_.count; }
  // Allocated entries of each list (position 0 included).
  int capacity_of_objects() const { return sub_.capacity; }
  int capacity_of_top_level_objects() const { return top_.capacity; }
  // Entries at positions 1 to count (null outside).
  KorXIoObj* top_entry(int i) { return (i >= 1 && i <= top_.count) ? &top_.entries[i] : nullptr; }
  KorXIoObj* sub_entry(int i) { return (i >= 1 && i <= sub_.count) ? &sub_.entries[i] : nullptr; }
  void reset() { clear(); }

  // ---- writing
  KorXIoReturn write_to_file(FILE* file);
  static KorXIoReturn write_object(FILE* file, bool top, KorXIoObj* entry, KorXIoObj* list, int n_sub, int base);

  // ---- reading (reading mode); limit 0: no limit. Text blocks go into the
  // map (entry created when missing) or are dropped without one.
  KorResult read_from_file(FILE* file, int limit, KorMap<KorString, KorArray<KorString>>* texts);

  // ---- mapping: the n-th top-level entity (of the kernel type when given)
  // as a new kernel entity owned by the caller.
  KorResult get_KorCgEntity(int n, KorCgEntity*& out, const KorString* type = nullptr);
  // Clears `mapped` in the records at positions first to last.
  void reset_user_field(int first, int last);

  // ---- static conversions
  static char char_from_boolean(bool flag, bool undefined);
  static int boolean_from_char(char c, bool& flag);
  static char char_from_shell_shape(int shape);
  static int shell_shape_from_char(char c, int& shape);
  static char char_from_wire_shape(int shape);
  static int wire_shape_from_char(char c, int& shape);
  static int relative_seq(int base, int n) { return n > 0 ? n - base + 1 : n; }
  static int absolute_seq(int base, int n) { return n > 0 ? n + base - 1 : n; }
  static int xtype_from_qrttype(const KorString* type, KorXIoObjType& out);
  static int read_next_character(FILE* file, char& c);
  static int read_sequence_number(FILE* file, int& n);

 private:
  struct List {
    int capacity = 0;
    int count = 0;
    KorXIoObj* entries = nullptr;
  };
  friend struct KorXTopologyMapping;

  int state_ = 0;
  KorXIoOptions options_{};
  KorMemory* memory_ = nullptr;
  List top_;
  List sub_;
  int dig_level_ = 0;
  std::unordered_map<const void*, int> processed_;

  bool ready(int mode) const { return state_ == 2 && options_.mode == mode; }
  KorXIoObj* obj_list_alloc(int capacity);
  int check_realloc(List& list, int delta);
  int add_to_list(KorXIoObjType type, void* record, const char* name, int& position);
  int add_to_top_list(KorXIoObjType type, void* record, const char* name, int base);
  // A new record into the top list (top) or the sub list (position set); the
  // position in its list, or 0 with the record freed when the list cannot grow.
  int store_record(KorXIoObjType type, void* record, const char* name, bool top, int& position);
  char* copy_name(const char* name);
  void free_record(KorXIoObj& entry);
  void clear();
  template <class R>
  R* new_record();
  int already_processed(const void* entity) const;
  void notify_processed(const void* entity, int position) { processed_[entity] = position; }

  int make_xshell(const KorBrShell* shell, bool top);
  int make_xface(const KorBrFace* face, bool top, bool with_edges, int& position);
  int make_xboundary(const KorBrBoundary* boundary, bool with_edges, int owner, int& position);
  int make_xface_trimmed(const KorBrFace* face);
  int make_xdiredge_dig2d(const KorBrDirEdge* diredge, int& position);
  int make_xloop(const void* loop, bool with_edges, int owner, int& position);
  int make_xdiredge(const KorBrDirEdge* diredge, bool with_edges, int& position);
  int make_xedge(const KorBrEdge* edge, int& position);
  int make_xvertex(const KorBrVertex* vertex, bool top, bool with_edges, int& position);
  int make_xwire(const KorBrWire* wire);
  int make_xwireedge(const KorBrEdge* edge, bool top, bool with_vertices, int& position);
  int make_xcurve(const KorCgCurve* curve, bool top, int& position);
  int make_xsurface(const KorCgSurface* surface, bool top, int& position);
  void make_edgelists_around_vertices();

  KorResult read_sub_level_entities(FILE* file, int base, int top_type, bool& closed);
  KorResult read_top(FILE* file, int type, void*& record, int base);
  KorResult read_topology(FILE* file, int type, bool top, void*& record, int base, int top_type, bool& closed);
  // One geometry record (plane, B-spline surface or curve, line, ellipse,
  // trimmed surface) read from the file's present position.
  static KorResult read_geometry_record(FILE* file, int type, KorMemory* memory, void*& record);
  KorResult map_entry(KorXIoObj* entry, int first, int last, KorCgEntity*& out);
  void log(const char* text) const;
};
