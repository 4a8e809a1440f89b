// KorBrEntity: the common base of the kernel's B-rep entities (vertices,
// edges, directed edges, loops, boundaries, faces, shells and wires) with
// their cast helpers, and the ownership rules shared by the whole B-rep. The
// attribute list and the name attribute (KorNameAttrib) belong to every
// kernel entity (KorCgEntity).
//
// Ownership. B-rep entities are counted objects (KorRCObj of KorObject):
//   - A holder takes a counted reference on what it holds: a container on its
//     members, a shell on its faces, a face on its boundaries, a boundary on
//     its loops, a loop on its directed edges, a directed edge on its edge, an
//     edge on its two vertices, a wire on its edges.
//   - A new entity has no reference: whoever made it owns it until a holder
//     takes it. Such an entity may be deleted directly; deleting an entity that
//     a holder still references reports a soft assertion (korbrentity, 60).
//   - A holder that goes (or replaces what it holds) drops its reference and
//     deletes the entity when no reference is left (KorBr_release).
//   - Hand-back operations (KorBrContainer::remove_member, KorBrShell::remove_face,
//     KorBrLoop::detach_diredge, ...) drop the reference without deleting: the
//     caller owns the entity again when no other holder is left.
//   - Geometry is owned exclusively: a face owns its surface, an edge its
//     curve, a directed edge its surface curves. Surface curves refer to the
//     face's surface without owning it (KorBrSurfaceCurve::surface_ref).
//
// Parent links (face -> shell, boundary -> face, loop -> boundary, directed
// edge -> loop) and use lists (edge -> directed edges, vertex -> edges) are
// plain pointers kept by the attach and detach operations.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorCgEntity.h"
#include "KorObject.h"
#include "KorString.h"
#include "KorTopologyExport.h"

class KorBrVertex;
class KorBrEdge;
class KorBrDirEdge;
class KorBrLoop;
class KorBrBoundary;
class KorBrFace;
class KorBrShell;
class KorBrWire;
class KorBrSurfaceCurve;
class KorBrContainer;

// Static cast helpers of a B-rep class: the object as this class, or null when
// it is null or of another class.
#define KOR_BR_CAST(Class)                            \
  static Class* cast(KorDynObj* object) {             \
    return dynamic_cast<Class*>(object);              \
  }                                                   \
  static const Class* cast(const KorDynObj* object) { \
    return dynamic_cast<const Class*>(object);        \
  }

class KOR_TOPOLOGY_API KorBrEntity : public KorCgEntity {
  KOR_DECLARE_TYPE(KorBrEntity, KorCgEntity)
 public:
  KorBrEntity(const KorBrEntity&) = delete;
  KorBrEntity& operator=(const KorBrEntity&) = delete;
  // Reports (korbrentity, 60) when a holder still references the entity.
  ~KorBrEntity() override;

  KOR_BR_CAST(KorBrEntity)

  // A deep copy owned by the caller: sub-entities are copied, shared
  // sub-entities stay shared among the copies, propagating attributes follow.
  KorBrEntity* clone() const override = 0;

  // Drops cached derived data (uv polygons, boxes); the next query rebuilds it.
  virtual void invalidate_cache() {}
  // A full consistency check with a message that names the first fault found;
  // the default answers is_valid().
  virtual KorResult check_validity() const;

 protected:
  KorBrEntity() = default;
};

// Drops one counted reference on a B-rep entity (or any kernel object) and
// deletes it when no reference is left. Null does nothing.
KOR_TOPOLOGY_API void KorBr_release(const KorObject* object);
