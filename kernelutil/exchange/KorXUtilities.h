// KorXUtilities: the exchange utilities: writers and readers of the geometry
// records (line, plane, ellipse, B-spline curve and surface, point set) in
// their record frame, text blocks, the allocation of B-spline records, the
// registry of the surfaces written (which gives each its index), and the
// entry points that write kernel curves and surfaces and read them back.
//
// Record frame (one record):
//   keyword "{"  or  keyword "(" name ")" "{"       opening line
//   "version 0"
//   "attrib 0"
//   body lines
//   "}" keyword                                      closing line
// Reals are written "%22.17e", integers "%d" and flags 0 or 1, always in the
// "C" number syntax whatever the process locale; readers convert the same
// way. A name goes into the opening token with every white-space character
// turned into "_", cut (at a character boundary) so that the token keeps to
// 255 characters.
//
// Results: a KorResult with code 0 on success and 2 on failure; reader
// failures carry a message beginning with "--e: ". The B-spline and point-set
// body readers also keep one diagnostic line beginning with "--" that says
// where the body failed ("--failed at pole 1\n"; last_diagnostic); nothing is
// written to the standard streams. Readers bound every token (255 characters in the
// frame, 511 in the bodies; "--e: token too long\n" beyond) and refuse numbers
// that do not convert whole, are not finite or do not fit their field; counts
// are refused before anything is allocated when they are negative, above the
// writers' limits (1,000,000 curve poles, 100,000,000 surface poles) or too
// large for their fields. Reading is strict about the layout the writers
// give: the keywords ("version", "attrib" and each value line's field) must
// be the writers' words, and a value line holds its numbers and nothing
// more: a misspelled field ("--e: expected <field> in <type> : <token>") or
// an extra value ("--e: unexpected value after <field> in <type> : <token>";
// in the B-spline and point-set bodies a "--failed, extra value after
// <field>" diagnostic) fails the record. A line, plane or ellipse record
// whose values give no valid kernel object fails with "--e: invalid <type>:
// <field>": a line's vector of length 0 or empty range; a plane's u_dir of
// length 0, a v_dir of length 0 or parallel to it, an empty u or v range; an
// ellipse's empty range, axis1 of length 0, an axis2 of length 0 or parallel
// to axis1. A failed reader gives its record back to the pool and leaves the
// out pointer null; the stream stays where reading stopped.
//
// Line records carry their parameter range ("range" after "vector"); a
// record without one, as files written before held, stands for [0, 1].
//
// Surface indices: writing a "bspsurf" record registers the kernel surface it
// was mapped from (register_surface) when its body is written, so that the
// indices count the surface records a reader can read: 1, 2, 3... from
// clear(). A destroyed surface is forgotten (its slot stays empty, no index
// moves).
//
// Not reentrant: the registry and KorIgrMap's tables are process-wide.
#pragma once

#include "BLIXutlExport.h"

#include <cstddef>
#include <cstdio>

#include "KorArray.h"
#include "KorMap.h"
#include "KorResult.h"
#include "KorString.h"
#include "KorXRecords.h"

class KorMemory;
class KorCgCurve;
class KorCgLine;
class KorCgEllipse;
class KorCgSurface;
class KorCgEntity;
class KorBrSurfaceCurve;
class KorBrVertex;
class KorBrEdge;
class KorBrWire;
class KorBrFace;
class KorBrShell;
class KorBrContainer;
class KorIgrMap;
class KorXTransObj;
struct KorXUtilitiesTestAccess;
struct KorXRecordAccess;

class BLIX_UTL_API KorXUtilities {
 public:
  KorXUtilities() = default;
  KorXUtilities(const KorXUtilities&) = default;
  KorXUtilities& operator=(const KorXUtilities&) { return *this; }

  // ---- text blocks
  // "text{" (or "text(name){" for a non-empty name), the lines, "}text".
  // Fails, writing nothing, for a null stream and for lines that would not
  // read back as written: longer than 65,536 characters, holding a line feed
  // or carriage return, or closing the block (text after the first "}" equal
  // to "text").
  static KorResult write_KorText(FILE* file, const KorString& name, const KorArray<KorString>& lines);
  // Finds the next block opened by the first token of a line, stores its name
  // and appends its lines (each read whole, up to 65,536 characters; the line
  // end and anything from the last carriage return on cut off) until the
  // closing line.
  static KorResult read_KorText(FILE* file, KorString& name, KorArray<KorString>& lines);

  // ---- single curves and surfaces (records from a heap pool, released here)
  // Spline, Bezier and surface curves as "bspcurv", lines as "line",
  // ellipses as "ellipse". A surface curve's surface is written first when it
  // has no index yet; when it cannot be written (no record for its class, or
  // a record that fails its checks) the curve is not written either (soft
  // assertion, failure). Any other curve: soft assertion, failure.
  static KorResult write_KorCgCurve(FILE* file, const KorCgCurve* curve);
  // Spline and Bezier surfaces as "bspsurf" (registering the surface).
  static KorResult write_KorCgSurface(FILE* file, const KorCgSurface* surface);
  // Each reads the next record of its type and builds a new kernel object,
  // owned by the caller. The out pointer must be null on entry.
  static KorResult read_KorCgLine(FILE* file, KorCgLine*& line);
  static KorResult read_KorCgEllipse(FILE* file, KorCgEllipse*& ellipse);
  // A record with a surface index k > 0 becomes a curve on registered surface
  // k, else on entry k of KorIgrMap's list of surfaces mapped, else a space
  // curve.
  static KorResult read_KorCgCurve(FILE* file, KorCgCurve*& curve);
  static KorResult read_KorCgSurface(FILE* file, KorCgSurface*& surface);
  // A "pset" record as a degree-1 spline with `insert` points inserted
  // between consecutive points.
  static KorResult read_KorCgCurve_as_pointset(FILE* file, int insert, KorCgCurve*& curve);
  // Reads a curve whose x and y are parameters of `surface` (or a curve
  // record on a surface) and makes it a spline curve on `surface`.
  static KorResult read_KorBrSurfaceCurve(FILE* file, KorCgSurface*& surface, KorBrSurfaceCurve*& curve);

  // A trimmed face ("trimsurf" record) as a new kernel face.
  static KorResult read_KorBrFace_trimmed(FILE* file, KorBrFace*& face);

  // ---- topology, entities and containers (through a transfer object over
  // a region pool of its own). Levels 0 to 3 select the digitised parameter
  // curves of trimmed faces; with `trimmed`, faces travel as "trimsurf"
  // records. A wire is preceded by the "bspsurf" records of the surfaces its
  // edge curves lie on, in order of first use along the wire.
  static KorResult write_KorBrVertex(FILE* file, const KorBrVertex* vertex);
  static KorResult write_KorBrEdge(FILE* file, const KorBrEdge* edge);
  static KorResult write_KorBrWire(FILE* file, const KorBrWire* wire);
  static KorResult write_KorBrFace(FILE* file, const KorBrFace* face, int level, bool trimmed);
  static KorResult write_KorBrShell(FILE* file, const KorBrShell* shell, int level, bool trimmed);
  static KorResult write_KorCgEntity(FILE* file, const KorCgEntity* entity, int level, bool trimmed);
  static KorResult write_KorCgEntities(FILE* file, int count, const KorCgEntity** entities, int level, bool trimmed);
  // The text blocks of `sections` (ascending key order), then each entity.
  static KorResult write_KorCgEntities(FILE* file, const KorArray<const KorCgEntity*>& entities,
                                       KorMap<KorString, KorArray<KorString>>* sections, int level, bool trimmed);
  // The first top-level entity, of the class asked for; out null on entry.
  // read_KorBrFace reads a topological face only (not a trimmed one).
  static KorResult read_KorBrShell(FILE* file, KorBrShell*& shell);
  static KorResult read_KorBrWire(FILE* file, KorBrWire*& wire);
  static KorResult read_KorBrFace(FILE* file, KorBrFace*& face);
  static KorResult read_KorCgEntity(FILE* file, KorCgEntity*& entity);
  // All top-level entities; the array (new[]) belongs to the caller.
  static KorResult read_KorCgEntities(FILE* file, int* count, KorCgEntity**& entities);
  // All entities appended to `entities`, text blocks into `sections`. With
  // `size_planar_faces`, a lone plane face with natural boundary read
  // together with other entities is resized to their bounding box (not when
  // the box is empty); without it every entity is kept as stored.
  static KorResult read_KorCgEntities(FILE* file, KorArray<KorCgEntity*>& entities,
                                      KorMap<KorString, KorArray<KorString>>* sections, bool size_planar_faces = true);
  // A keyed text header and the members in order of addition.
  static KorResult write_KorBrContainer(FILE* file, const KorBrContainer* container,
                                        KorMap<KorString, KorArray<KorString>>* sections);
  // A new container of the entities read (left as it was when none was read),
  // read as read_KorCgEntities reads them. Saved-operator files pass
  // `size_planar_faces` false: their replay needs the inputs as captured.
  static KorResult read_KorBrContainer(FILE* file, KorBrContainer*& container,
                                       KorMap<KorString, KorArray<KorString>>* sections, bool size_planar_faces = true);

  // Resets the static state before a file is read or written: KorIgrMap's
  // tables, the surface registry and the text-section map pointer.
  static void clear();

  // The diagnostic line of the last B-spline or point-set record read in this
  // thread ("--failed at pole 1\n"), empty when it read or failed without one.
  static const char* last_diagnostic();

 protected:
  // ---- surface registry
  // Gives the surface the next index unless it has one; null: soft assertion.
  static void register_surface(const KorCgSurface* surface);
  // The surface's index, 0 when it has none.
  static std::size_t surface_index(const KorCgSurface* surface);
  // The surface with that index; null for 0, beyond the registry, or a slot
  // whose surface was destroyed.
  static const KorCgSurface* surface(std::size_t index);

 private:
  friend class KorIgrMap;
  friend class KorXTransObj;
  friend struct KorXTrimAccess;
  friend struct KorXTrimAccessTest;
  friend struct KorXUtilitiesTestAccess;
  friend struct KorXRecordAccess;
  struct KorXRecordAccess;

  // ---- record writers (name may be null). Nothing is written and the
  // result is a failure for a null stream or record; a line, plane or ellipse
  // with a number that is not finite is refused likewise. A B-spline record
  // that fails its body checks is written as an empty record (frame only).
  static KorResult write_KorXLine(FILE* file, const KorXLine* line, const char* name);
  static KorResult write_KorXPlane(FILE* file, const KorXPlane* plane, const char* name);
  static KorResult write_KorXEllipse(FILE* file, const KorXEllipse* ellipse, const char* name);
  static KorResult write_KorXBspCurve(FILE* file, const KorXBspCurve* curve, const char* name);
  static KorResult write_KorXBspSurface(FILE* file, const KorXBspSurface* surface, const char* name);

  // ---- record readers (records allocated from memory)
  static KorResult read_KorXLine(FILE* file, KorMemory* memory, KorXLine** line);
  static KorResult read_KorXPlane(FILE* file, KorMemory* memory, KorXPlane** plane);
  static KorResult read_KorXEllipse(FILE* file, KorMemory* memory, KorXEllipse** ellipse);
  static KorResult read_KorXBspCurve(FILE* file, KorMemory* memory, KorXBspCurve** curve);
  static KorResult read_KorXBspSurface(FILE* file, KorMemory* memory, KorXBspSurface** surface);
  static KorResult read_KorXBspCurve_as_pointset(FILE* file, KorMemory* memory, int insert, KorXBspCurve** curve);

  // ---- trimmed faces ("trimsurf" with "trimboundary", "trimloop" and
  // "trimdedge" blocks). The release functions give back a record with
  // everything it points to (nothing for a null memory). The readers refuse
  // counts above 1,000,000 before allocating; a surface type "plane" is read
  // back as written.
  static void free_KorXTrimDirEdge(KorMemory* memory, KorXTrimDirEdge* edge);
  static void free_KorXTrimLoop(KorMemory* memory, KorXTrimLoop* loop);
  static void free_KorXTrimSurface(KorMemory* memory, KorXTrimSurface* surface);
  // A failing writer closes the blocks it opened (the result stays a failure).
  static KorResult write_KorXTrimDirEdge(FILE* file, const KorXTrimDirEdge* edge);
  static KorResult write_dedge_body(FILE* file, const KorXTrimDirEdge* edge);
  static KorResult write_KorXTrimSurface(FILE* file, const KorXTrimSurface* surface);
  static KorResult read_KorXTrimDirEdge(FILE* file, KorMemory* memory, KorXTrimDirEdge** edge);
  static KorResult read_KorXTrimLoop(FILE* file, KorMemory* memory, KorXTrimLoop** loop);
  static KorResult read_KorXTrimSurface(FILE* file, KorMemory* memory, KorXTrimSurface** surface);

  // ---- B-spline record allocation: one block, header zeroed; 1 on success.
  // Refused (0, nothing allocated, *out untouched) for a count below 2 or
  // below its order, an order below 2, counts whose block size does not fit,
  // or a null memory or out pointer.
  static short alloc_KorXBspCurve(KorMemory* memory, long num_poles, short order, short rational, KorXBspCurve** curve);
  static short alloc_KorXBspSurface(KorMemory* memory, long u_num_poles, long v_num_poles, short u_order, short v_order,
                                    short rational, KorXBspSurface** surface);

  // Text blocks met while entities are read (not owned); null outside such a read.
  static KorMap<KorString, KorArray<KorString>>* text_section_map_;
};
