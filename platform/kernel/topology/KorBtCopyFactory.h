// KorBtCopyFactory: deep copies of kernel entities and containers, optionally
// recording in a dependency recorder which copy came from which original.
//
// Copies keep sharing: within one make_copy or copy_container run, a vertex,
// edge or surface met several times is copied once and the copies share it.
// Propagating attributes (names) follow the copies.
//
// Dependency options (set_dependency_options):
//   record_sub_entities     besides each copied top-level entity, record its
//                           faces, boundaries, loops, directed edges, edges,
//                           vertices, surfaces and curves
//   record_as_modification  record the pairs as Modification (the copy takes
//                           the original's place) instead of Copy
//   qualifier               a non-zero value goes into every record's qualifier
// Records are made only while a recorder is bound, in the order the copies are
// made (a parent before its sub-entities).
//
// Source marking (set_source_marking, off by default): every copy made, its
// sub-entities and geometry included, is marked as a copy of its original
// (KorBt_set_source_object, KorBtSourceObject.h); the product's body
// conversion copies this way.
#pragma once

#include "KorArray.h"
#include "KorCgEntity.h"
#include "KorResult.h"
#include "KorString.h"
#include "KorTopologyExport.h"

class KorBrContainer;
class KorBrEdge;
class KorBrFace;
class KorBrShell;
class KorBrVertex;
class KorBrWire;
class KorObjectDependency;

class KOR_TOPOLOGY_API KorBtCopyFactory {
 public:
  explicit KorBtCopyFactory(KorObjectDependency* recorder = nullptr) : recorder_(recorder) {}

  void set_dependency_recorder(KorObjectDependency* recorder) { recorder_ = recorder; }
  KorObjectDependency* dependency_recorder() const { return recorder_; }
  void set_dependency_options(bool record_sub_entities, bool record_as_modification, int qualifier);
  void set_source_marking(bool mark) { mark_sources_ = mark; }
  bool source_marking() const { return mark_sources_; }

  // A deep copy owned by the caller (null for null or an entity that cannot
  // be copied). `related`: entities of the original (sub-entities included)
  // are replaced by their copies; entries that are not part of it are copied
  // too, in the same run, and replaced by those copies (owned by the caller).
  KorCgEntity* make_copy(const KorCgEntity* entity, KorArray<const KorCgEntity*>* related = nullptr);
  KorBrShell* make_copy(const KorBrShell* shell, KorArray<const KorCgEntity*>* related = nullptr);
  KorBrFace* make_copy(const KorBrFace* face, KorArray<const KorCgEntity*>* related = nullptr);
  KorBrWire* make_copy(const KorBrWire* wire, KorArray<const KorCgEntity*>* related = nullptr);
  KorBrEdge* make_copy(const KorBrEdge* edge, KorArray<const KorCgEntity*>* related = nullptr);
  KorBrVertex* make_copy(const KorBrVertex* vertex, KorArray<const KorCgEntity*>* related = nullptr);

  // Copies the source's members (those accepting the type name, every member
  // for null) into the target, in order, in one run. `entities`: as `related`
  // of make_copy; entries that are not part of the copied members are copied
  // and added to the target as well. Failure for a null container or an
  // entity that cannot be copied (what was copied stays in the target).
  KorResult copy_container(const KorBrContainer* source, KorBrContainer* target, const KorString* type_name = nullptr,
                           KorArray<const KorCgEntity*>* entities = nullptr);

 private:
  KorObjectDependency* recorder_ = nullptr;
  bool record_sub_entities_ = false;
  bool record_as_modification_ = false;
  int qualifier_ = 0;
  bool mark_sources_ = false;
};
