// BLXTopAdaptor: the kernel model of an operator run. It converts host bodies
// into kernel containers (get_container, get_containers), owns the containers
// it hands out, the result container, the temporary container, the auxiliary
// containers and the dependency recorder, builds the result body from the
// result container (get_result_body) and forgets the model (clear_model).
//
// Every operator plug-in has one as a member; its constructor binds it to the
// operator (set_operator), whose geometry factory makes the result bodies.
//
// Conversion (get_container):
//   - The container handed out is a new container of the model holding deep
//     copies of the body's kernel entities, in the body's order (entities
//     shared inside the body stay shared among the copies). A body is never
//     changed by a run, whatever the operator does to the copies, and the
//     copies need no dependency record (none is made).
//   - Plane map mode 0 hands the entities out as the body holds them. Mode 1
//     hands planes out as planes: a face on a plane (KorCgPlane), alone or as
//     the only face of a shell, becomes a copy of its plane, turned (u and v
//     exchanged) when the face is reversed to its plane so that the plane's
//     normal is the face's; every other entity as in mode 0.
//   - Every copy, its sub-entities and geometry included, is marked with the
//     body entity it was copied from (KorBtSourceObject.h), so that copies of
//     one body entity (bodies sharing it, a body converted twice) are known as
//     one source through get_zpk_source_object_from_object.
//   - A name, when given and not empty, is set on every B-rep entity handed
//     out (KorBrEntity::set_name), so that an operator finds its inputs by
//     name in the model.
//   - A body converted again in the same model (plane map mode 0, no name)
//     gives a new container holding the same copies as the first conversion,
//     so that an entity listed twice is one entity of the model.
//   - Failed results: a null body, a body that was disposed of or has no
//     kernel content, a plane map mode other than 0 and 1, an entity that
//     cannot be copied. The container is then null.
//
// Model lifetime: the handed-out containers live until clear_model or the
// adaptor's end; result, temporary and auxiliary containers and the recorder
// keep their addresses for the adaptor's whole life (clear_model empties them).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "BLXBody.h"
#include "BLXOperatorSupportExport.h"
#include "KorArray.h"
#include "KorResult.h"
#include "KorString.h"

class BLXCellRestructuringParameters;
class BLXTopOperator;
class KorBrTopologicalObjDependency;
class KorBtContainer;
class KorObjectDependency;

class BLX_OPERATOR_SUPPORT_API BLXTopAdaptor {
 public:
  enum PlaneMapMode : int { PlaneMapAsHeld = 0, PlaneMapAsPlane = 1 };

  BLXTopAdaptor();
  BLXTopAdaptor(const BLXTopAdaptor&) = delete;
  BLXTopAdaptor& operator=(const BLXTopAdaptor&) = delete;
  // Destroys the whole model.
  ~BLXTopAdaptor();

  // The operator whose geometry factory makes result bodies (not owned; null
  // unbinds).
  void set_operator(BLXTopOperator* op) { operator_ = op; }
  BLXTopOperator* get_operator() const { return operator_; }

  // One body to one container of the model (see above). `container` is set
  // to null first.
  KorResult get_container(const BLXBody* body, KorBtContainer*& container, int plane_map_mode = PlaneMapAsHeld,
                          const KorString* name = nullptr);
  // Every body of the list, in order, one container each. The array is
  // emptied first; a body that cannot be converted fails the call (the
  // containers made before it stay in the model, the array is emptied).
  KorResult get_containers(const DRXListValBLXBody_var& bodies, KorArray<KorBtContainer*>& containers,
                           int plane_map_mode = PlaneMapAsHeld);

  // Where an operator puts its results, what it makes along the way and
  // does not hand out, and the record of which entity it made from which.
  KorBtContainer* result_container() const { return result_; }
  KorBtContainer* temporary_container() const { return temporary_; }
  KorObjectDependency* dependency_recorder() const;

  // Makes `count` auxiliary containers (replacing those made before, which
  // go with their members); a negative count is taken as 0.
  void make_auxiliary_containers(int count);
  int n_auxiliary_containers() const { return static_cast<int>(auxiliary_.size()); }
  // Auxiliary container `index` (0-based), null outside the range.
  KorBtContainer* auxiliary_container(int index) const;

  // A new body of the operator's geometry factory holding deep copies of the
  // result container's members, in order; the model stays as it is. `body`
  // is set to null first. An empty result container gives a normal result
  // and a null body (the caller decides whether that is a failure). Failed
  // results: no operator bound, an operator without a geometry factory, a
  // member that cannot be copied, a body that cannot be made.
  KorResult get_result_body(BLXBody_var& body);
  // The same for auxiliary container `index`: a body of copies of its
  // members; an empty container gives a normal result and a null body.
  // Failed results as above, and an index without a container.
  KorResult get_auxiliary_body(std::size_t index, BLXBody_var& body);

  // The body counts of the last count_container: shells, faces, edges and
  // vertices (each entity once).
  struct BodyCounts {
    int shells = 0, faces = 0, edges = 0, vertices = 0;
  };
  // Counts the shells, faces, edges and vertices of the container as the
  // cell restructuring with these parameters would leave them into the body
  // counts, changing nothing. Restructuring keeps every cell as it is, so
  // that is the container's own B-rep: shells and bare faces, each face,
  // edge and vertex once. Failed (counts zero) for a null container or, with
  // restructuring enabled, a restructuring type the kernel does not know
  // (0, 1 and 2 are known).
  KorResult count_container(const KorBtContainer* container, const BLXCellRestructuringParameters& parameters);
  const BodyCounts& body_counts() const { return counts_; }
  // Forgets the model: the handed-out and auxiliary containers go (with
  // members not held elsewhere), result and temporary containers are
  // emptied and the recorder forgets every record and separator. The bound
  // operator stays.
  void clear_model();

  // Number of containers handed out since the last clear_model.
  int n_input_containers() const { return static_cast<int>(inputs_.size()); }

 private:
  KorResult convert(const BLXBody* body, KorBtContainer*& container, int plane_map_mode, const KorString* name);

  BLXTopOperator* operator_ = nullptr;       // not owned
  KorBtContainer* result_;                   // owned
  KorBtContainer* temporary_;                // owned
  KorBrTopologicalObjDependency* recorder_;  // owned
  std::vector<KorBtContainer*> inputs_;      // owned, in order of conversion
  // Source container of each plain conversion and its first copy (in inputs_).
  std::vector<std::pair<const KorBtContainer*, KorBtContainer*>> converted_;
  std::vector<KorBtContainer*> auxiliary_;  // owned
  BodyCounts counts_;
};
