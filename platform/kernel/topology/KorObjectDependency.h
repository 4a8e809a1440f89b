// KorObjectDependency: the kernel's dependency recorder. Operators record
// which entities they made from which (source -> target, a type, an optional
// qualifier such as a vertex index, an optional role text); callers read the
// records back. Separators group the records of one operation: every record
// carries the number of separators opened before it (0 before the first).
//
// Records keep the objects' addresses and identity numbers only to identify
// them; the recorder never dereferences them after recording (the type name
// is taken when the record is made), so objects may go while records remain.
//
// KorBrTopologicalObjDependency is the recorder the topology operators and the
// capture of operators create; it adds the transitive queries.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorCgEntity.h"
#include "KorIterator.h"
#include "KorObject.h"
#include "KorResult.h"
#include "KorString.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorObjectDependency {
 public:
  // Kinds of dependency.
  enum Type : int {
    Undefined = 0,
    Copy = 1,            // the target is a copy of the source
    Generation = 2,      // the target was made from the source
    Modification = 3,    // the target is the source changed
    Split = 4,           // the target is a piece of the source
    Merge = 5,           // the target unites several sources
    Deletion = 6,        // the source went without a target
    Representation = 7,  // the target represents the source in another form (a mesh of a face)
  };

  struct Record {
    int separator = 0;
    const KorObject* source = nullptr;
    int source_identity = 0;
    const KorString* source_type = nullptr;
    const KorObject* target = nullptr;
    int target_identity = 0;
    const KorString* target_type = nullptr;
    int type = Undefined;
    bool has_qualifier = false;
    int qualifier = 0;
    KorString role;
  };

  KorObjectDependency() = default;
  KorObjectDependency(const KorObjectDependency&) = delete;
  KorObjectDependency& operator=(const KorObjectDependency&) = delete;
  virtual ~KorObjectDependency() = default;

  // Opens a new group of records.
  virtual void new_separator() { ++separators_; }
  int n_separators() const { return separators_; }

  // One record. Failure (nothing recorded) when source and target are both
  // null or the type lies outside 0..7.
  virtual KorResult record_dependency(const KorObject* source, const KorObject* target, int type,
                                      const int* qualifier = nullptr, const KorString* role = nullptr);
  // One record per (source, target) pair of the two lists (sources outer,
  // targets inner), in order; the index goes into every record's qualifier.
  // An empty list records nothing (success).
  virtual KorResult record_dependency(KorDynIterator<KorCgEntity>& sources, KorDynIterator<KorCgEntity>& targets,
                                      int type, const int* index = nullptr, const KorString* role = nullptr);
  KorResult record_dependency(const KorArray<const KorObject*>& sources, const KorArray<const KorObject*>& targets,
                              int type, const int* index = nullptr, const KorString* role = nullptr);

  std::size_t n_records() const { return records_.size(); }
  const Record& record(std::size_t index) const { return records_[index]; }
  // Forgets every record and separator.
  void clear();

  // Targets recorded for the source (each once, in record order); with a type
  // name only targets whose class name (taken when recorded) is that name,
  // with a qualifier only records carrying that qualifier. The array is emptied
  // first. Failure for a null source.
  KorResult get_target_objects(const KorObject* source, KorArray<const KorObject*>& targets,
                               const KorString* type_name = nullptr, const int* qualifier = nullptr) const;
  // Sources recorded for the target, likewise.
  KorResult get_source_objects(const KorObject* target, KorArray<const KorObject*>& sources,
                               const KorString* type_name = nullptr, const int* qualifier = nullptr) const;

 protected:
  static bool type_accepts(const KorString* recorded, const KorString* wanted);

 private:
  KorArray<Record> records_;
  int separators_ = 0;
};

class KOR_TOPOLOGY_API KorBrTopologicalObjDependency : public KorObjectDependency {
 public:
  KorBrTopologicalObjDependency() = default;

  // The targets reached from the source through any number of records (each
  // once, breadth-first; the source itself is not listed), with the filters
  // of get_target_objects applied to what is listed.
  KorResult get_final_target_objects(const KorObject* source, KorArray<const KorObject*>& targets,
                                     const KorString* type_name = nullptr) const;
  // Records of one separator group.
  void get_records_of_separator(int separator, KorArray<const Record*>& records) const;
};
