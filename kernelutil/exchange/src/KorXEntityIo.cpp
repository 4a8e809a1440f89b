// Entry points of the exchange format for topology: vertices, edges, wires,
// faces, shells, any kernel entity, lists of entities, trimmed faces and
// kernel containers with a keyed text header.
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

#include "KorAssert.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"
#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorXTransObj.h"
#include "KorXUtilities.h"

namespace {

// Reads and writes kernel topology in the exchange format by moving it through a KorXTransObj.
// Writers add entities to one such object and flush it with write_to_file; readers fill one from
// the file, then rebuild entities from it by 1-based index. Surfaces under a wire's edges go to
// the file before the wire itself. The container and keyed-text variants build on the entity and
// list functions. Readers share text_section_map_, which the array reader sets for the length of
// one call, so that text sections reach the caller's map.
const char* const kXEntityIoSource = "blixutl.m/src/utl_xutilities3";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtWireSurfaces = 501;
// Raised when a reader is handed an output pointer that is not null. The old pointer is then
// overwritten, not freed, so callers should pass null.
constexpr int kAtOutputSet = 502;
constexpr int kAtResize = 503;

// The write and read options differ only in their second value, 2 against 1.
const KorXIoOptions kWrite{2, 2, 1, nullptr, 1.0};
const KorXIoOptions kRead{2, 1, 1, nullptr, 1.0};

// Zero means success. Every other code becomes the same plain failure, so the number itself does
// not reach the caller.
KorResult code_result(int code) {
  return code == 0 ? KorResult() : KorResult::failure();
}

// The surfaces under a wire's edge curves, once each in order of first use
// along the wire, written ahead of the wire so that its curves refer to them.
KorResult write_wire_surfaces(FILE* file, const KorCgEntity* entity) {
  // Null and anything that is not a wire succeed with nothing written, which lets callers pass an
  // entity of unknown kind.
  const auto* wire = dynamic_cast<const KorBrWire*>(entity);
  if (!wire) return KorResult();
  // Surfaces are compared by address. Edges lying on A, B, A give the order A, B; the set alone
  // would lose that order, hence the vector beside it.
  std::unordered_set<const KorCgSurface*> seen;
  std::vector<const KorCgSurface*> order;
  for (std::size_t i = 0; i < wire->n_edges(); ++i) {
    const KorBrEdge* e = wire->edge(i);
    const auto* sc = e ? dynamic_cast<const KorBrSurfaceCurve*>(e->geometry()) : nullptr;
    if (sc && sc->surface_ref() && seen.insert(sc->surface_ref()).second) order.push_back(sc->surface_ref());
  }
  KorResult result;
  // A failed surface does not stop the rest; the first failure is the one returned.
  for (const KorCgSurface* s : order) {
    const KorResult r = KorXUtilities::write_KorCgSurface(file, s);
    if (!r.ok() && result.ok()) result = r;
  }
  return result;
}

// Runs one add step on a fresh transfer object and writes it out only if the step returned 0, so a
// failed add puts nothing in the file from here. The pool is declared outside the inner block
// because the object uses it and must be destroyed first.
template <class Add>
KorResult write_with(FILE* file, Add add) {
  KorAlloc pool(0, stderr);
  int code = 0;
  {
    KorXTransObj x(&pool, &kWrite);
    code = add(x);
    if (code == 0) code = x.write_to_file(file);
  }
  return code_result(code);
}

// Reads the file into a transfer object and rebuilds entity 1 as an E. With a null file, out keeps
// its old value; after any later failure it is null. On success the caller owns the new entity.
template <class E>
KorResult read_one(FILE* file, E*& out, const KorString* type, KorMap<KorString, KorArray<KorString>>* texts) {
  if (out) qrt_soft_assertion(kXEntityIoSource, kAtOutputSet);
  if (!file) return KorResult::failure();
  out = nullptr;
  KorAlloc pool(0, stderr);
  KorXTransObj x(&pool, &kRead);
  KorResult r = x.read_from_file(file, 1, texts);
  if (!r.ok()) return r;
  KorCgEntity* entity = nullptr;
  r = x.get_KorCgEntity(1, entity, type);
  if (!r.ok()) return r;
  out = dynamic_cast<E*>(entity);
  // The entity was rebuilt but is of another kind. Nobody else holds it at this point, so it is
  // deleted before failing.
  if (!out) {
    delete entity;
    return KorResult::failure();
  }
  return r;
}

}  // namespace

KorResult KorXUtilities::write_KorBrVertex(FILE* file, const KorBrVertex* vertex) {
  if (!file || !vertex) return KorResult::failure();
  return write_with(file, [&](KorXTransObj& x) { return x.add_KorBrVertex(vertex, nullptr, false); });
}

KorResult KorXUtilities::write_KorBrEdge(FILE* file, const KorBrEdge* edge) {
  if (!file || !edge) return KorResult::failure();
  return write_with(file, [&](KorXTransObj& x) { return x.add_KorBrEdge(edge, nullptr, false); });
}

KorResult KorXUtilities::write_KorBrWire(FILE* file, const KorBrWire* wire) {
  if (!file || !wire) return KorResult::failure();
  // The surfaces must precede the wire in the file. A failure here is only reported by the
  // assertion; the returned result is that of the wire.
  if (!write_wire_surfaces(file, wire).ok()) qrt_soft_assertion(kXEntityIoSource, kAtWireSurfaces);
  return write_with(file, [&](KorXTransObj& x) { return x.add_KorBrWire(wire, nullptr); });
}

KorResult KorXUtilities::write_KorBrFace(FILE* file, const KorBrFace* face, int level, bool trimmed) {
  if (!file || !face) return KorResult::failure();
  return write_with(file, [&](KorXTransObj& x) { return x.add_KorBrFace(face, trimmed, level, nullptr, true); });
}

KorResult KorXUtilities::write_KorBrShell(FILE* file, const KorBrShell* shell, int level, bool trimmed) {
  if (!file || !shell) return KorResult::failure();
  return write_with(file, [&](KorXTransObj& x) { return x.add_KorBrShell(shell, trimmed, level, nullptr); });
}

KorResult KorXUtilities::write_KorCgEntity(FILE* file, const KorCgEntity* entity, int level, bool trimmed) {
  if (!file || !entity) return KorResult::failure();
  // The entity may be a wire behind its base pointer, so it gets the same surface step as
  // write_KorBrWire.
  if (!write_wire_surfaces(file, entity).ok()) qrt_soft_assertion(kXEntityIoSource, kAtWireSurfaces);
  return write_with(file, [&](KorXTransObj& x) { return x.add_KorCgEntity(entity, trimmed, level, nullptr); });
}

// Collects all entities in one transfer object and writes them with a single write_to_file. Wire
// surfaces go straight to the file inside the loop, so they land ahead of every entity of the
// list.
KorResult KorXUtilities::write_KorCgEntities(FILE* file, int count, const KorCgEntity** entities, int level,
                                             bool trimmed) {
  if (!file || !entities || count <= 0) return KorResult::failure();
  KorAlloc pool(0, stderr);
  int code = 0;
  {
    KorXTransObj x(&pool, &kWrite);
    for (int i = 0; i < count; ++i) {
      if (!write_wire_surfaces(file, entities[i]).ok()) qrt_soft_assertion(kXEntityIoSource, kAtWireSurfaces);
      const int c = x.add_KorCgEntity(entities[i], trimmed, level, nullptr);
      // Later entities are still added after a failure. The first nonzero code is kept and
      // outranks the code of the final write.
      if (c != 0 && code == 0) code = c;
    }
    // Entities that failed stay in the lists and are skipped by the writer.
    const int w = x.write_to_file(file);
    if (code == 0) code = w;
  }
  return code_result(code);
}

// Writes the text sections first, then each entity through its own write_KorCgEntity call, unlike
// the pointer-array overload, which shares one transfer object. A failing section or entity does
// not stop the others, and the first failure is returned.
KorResult KorXUtilities::write_KorCgEntities(FILE* file, const KorArray<const KorCgEntity*>& entities,
                                             KorMap<KorString, KorArray<KorString>>* sections, int level,
                                             bool trimmed) {
  KorResult result;
  if (file && sections) {
    for (const auto& [key, lines] : *sections) {
      const KorResult r = write_KorText(file, key, lines);
      if (!r.ok() && result.ok()) result = r;
    }
  }
  for (const KorCgEntity* e : entities) {
    const KorResult r = write_KorCgEntity(file, e, level, trimmed);
    if (!r.ok() && result.ok()) result = r;
  }
  return result;
}

KorResult KorXUtilities::read_KorBrShell(FILE* file, KorBrShell*& shell) {
  return read_one(file, shell, KorBrShell::type_id(), text_section_map_);
}
KorResult KorXUtilities::read_KorBrWire(FILE* file, KorBrWire*& wire) {
  return read_one(file, wire, KorBrWire::type_id(), text_section_map_);
}
KorResult KorXUtilities::read_KorBrFace(FILE* file, KorBrFace*& face) {
  return read_one(file, face, KorBrFace::type_id(), text_section_map_);
}
// No type is passed, and the cast in read_one is to the base class, so the kind of entity is not
// restricted here.
KorResult KorXUtilities::read_KorCgEntity(FILE* file, KorCgEntity*& entity) {
  return read_one(file, entity, nullptr, text_section_map_);
}

// Takes another path than the other readers: a trimmed-surface record is read into a local pool
// and mapped to a face. The text section map is not involved.
KorResult KorXUtilities::read_KorBrFace_trimmed(FILE* file, KorBrFace*& face) {
  if (!file) return KorResult::failure();
  KorMalloc pool;
  KorXTrimSurface* rec = nullptr;
  KorResult r = read_KorXTrimSurface(file, &pool, &rec);
  if (!r.ok()) return r;
  r = KorIgrMap::map_entity(rec, face);
  // The record is only an intermediate and is freed whether or not the mapping succeeded.
  free_KorXTrimSurface(&pool, rec);
  return r;
}

// Rebuilds every top-level object of the file. The caller owns the array, to be released with
// delete[], and the entities in it. Count may be null; a file without objects is a failure.
KorResult KorXUtilities::read_KorCgEntities(FILE* file, int* count, KorCgEntity**& entities) {
  if (entities) qrt_soft_assertion(kXEntityIoSource, kAtOutputSet);
  if (count) *count = 0;
  entities = nullptr;
  if (!file) return KorResult::failure();
  KorAlloc pool(0, stderr);
  KorXTransObj x(&pool, &kRead);
  KorResult r = x.read_from_file(file, 0, text_section_map_);
  if (!r.ok()) return r;
  const int n = x.number_of_top_level_objects();
  if (count) *count = n;
  if (n == 0) return KorResult::failure();
  // The trailing parentheses set all slots to null, so a slot that get_KorCgEntity leaves alone
  // can be told from a rebuilt entity.
  entities = new KorCgEntity*[static_cast<std::size_t>(n)]();
  KorResult first;
  KorResult last;
  for (int i = 1; i <= n; ++i) {
    last = x.get_KorCgEntity(i, entities[i - 1], nullptr);
    if (!last.ok() && first.ok()) first = last;
  }
  // If the last object failed, its result is returned, otherwise the first failure, if there was
  // one. With three objects of which only the second fails, the second's result comes back while
  // count stays 3.
  return last.ok() ? first : last;
}

// Appends the rebuilt entities to the caller's array, which takes them over. A failure result can
// come with entities appended, since those that were rebuilt are kept.
KorResult KorXUtilities::read_KorCgEntities(FILE* file, KorArray<KorCgEntity*>& entities,
                                            KorMap<KorString, KorArray<KorString>>* sections, bool size_planar_faces) {
  struct Registered {
    // The map is shared by all readers of the class, so the destructor clears it on every return
    // path. Otherwise a later read would use a pointer to the caller's map after this call.
    explicit Registered(KorMap<KorString, KorArray<KorString>>* map) { text_section_map_ = map; }
    ~Registered() { text_section_map_ = nullptr; }
  } registered(sections);
  if (!file) return KorResult::failure();
  int count = 0;
  KorCgEntity** read = nullptr;
  const KorResult result = read_KorCgEntities(file, &count, read);
  // Frees the array of pointers only; the entities live on in the caller's array.
  std::unique_ptr<KorCgEntity*[]> owned(read);
  std::vector<KorBrFace*> planar;
  Kor3dBBox box;
  for (int i = 0; i < count; ++i) {
    KorCgEntity* e = read[i];
    if (!e) continue;
    KorBrFace* face = dynamic_cast<KorBrFace*>(e);
    // A shell with a single face is treated like that face when looking for planar faces.
    if (auto* shell = dynamic_cast<KorBrShell*>(e); shell && shell->n_faces() == 1) face = shell->face(0);
    // Planar faces with a natural boundary are kept out of the box, because their own extent is
    // what the box will decide.
    if (size_planar_faces && face && dynamic_cast<const KorCgPlane*>(face->geometry()) && face->natural_boundary())
      planar.push_back(face);
    else
      box.add(e->bbox());
    entities.append(e);
  }
  // Lone plane faces are sized to what was read with them in this call.
  const std::size_t n_read = static_cast<std::size_t>(std::max(count, 0));
  // Needs something other than planar faces to measure. With three entities of which two are
  // planar, the box of the third sizes both; with planar faces alone nothing is resized.
  if (!planar.empty() && planar.size() < n_read && !box.is_empty())
    for (KorBrFace* f : planar)
      if (!KorBr_resize_planar_face(f, box).ok()) qrt_soft_assertion(kXEntityIoSource, kAtResize);
  return result;
}

KorResult KorXUtilities::write_KorBrContainer(FILE* file, const KorBrContainer* container,
                                              KorMap<KorString, KorArray<KorString>>* sections) {
  if (!file) return KorResult();
  KorResult result;
  if (sections)
    for (const auto& [key, lines] : *sections) {
      const KorResult r = write_KorText(file, key, lines);
      if (!r.ok() && result.ok()) result = r;
    }
  if (container) {
    KorArray<KorCgEntity*> members;
    container->get_members_in_order_of_addition(members);
    for (const KorCgEntity* m : members) {
      const KorResult r = write_KorCgEntity(file, m, 0, false);
      if (!r.ok() && result.ok()) result = r;
    }
  }
  return result;
}

// Creates the container only if at least one entity was read; otherwise the caller's pointer is
// left as it was. Check it apart from the result, as a partial read returns a failure together
// with a filled container.
KorResult KorXUtilities::read_KorBrContainer(FILE* file, KorBrContainer*& container,
                                             KorMap<KorString, KorArray<KorString>>* sections, bool size_planar_faces) {
  KorArray<KorCgEntity*> entities;
  const KorResult r = read_KorCgEntities(file, entities, sections, size_planar_faces);
  if (!entities.is_empty()) {
    container = new KorBrContainer();
    for (KorCgEntity* e : entities) container->add_member(e);
  }
  return r;
}
