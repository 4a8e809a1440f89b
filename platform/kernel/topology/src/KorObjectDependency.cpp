// The kernel's dependency recorder.
#include "KorObjectDependency.h"

#include <deque>
#include <unordered_set>

#include "KorBrGeom.h"

// Keeps a flat list of source-to-target links and answers queries by scanning it in recording
// order. The list overloads funnel into the single-pair record_dependency, which stamps each
// record with the current separator count. Direct queries compare objects by address, while
// get_final_target_objects walks the links breadth-first by repeating the direct target query.
// clear drops the records and starts the separator count again from zero.
KorResult KorObjectDependency::record_dependency(const KorObject* source, const KorObject* target, int type,
                                                 const int* qualifier, const KorString* role) {
  // One end may be null but not both; the queries skip a record whose wanted end is null.
  if (!source && !target) return kor_br::fail("KorObjectDependency::record_dependency: no source and no target");
  if (type < Undefined || type > Representation)
    return kor_br::fail("KorObjectDependency::record_dependency: unknown dependency type");
  Record r;
  r.separator = separators_;
  r.source = source;
  // Identity and type are stored beside the pointer, so the queries can filter by type without
  // dereferencing the recorded objects.
  r.source_identity = source ? source->identity() : 0;
  r.source_type = source ? source->type() : nullptr;
  r.target = target;
  r.target_identity = target ? target->identity() : 0;
  r.target_type = target ? target->type() : nullptr;
  r.type = type;
  r.has_qualifier = qualifier != nullptr;
  // The 0 stored without a qualifier differs from a real qualifier of 0 only through
  // has_qualifier.
  r.qualifier = qualifier ? *qualifier : 0;
  if (role) r.role = *role;
  records_.append(std::move(r));
  return KorResult();
}

KorResult KorObjectDependency::record_dependency(KorDynIterator<KorCgEntity>& sources,
                                                 KorDynIterator<KorCgEntity>& targets, int type, const int* index,
                                                 const KorString* role) {
  // The iterators are drained into arrays first because the targets are walked again for each
  // source.
  KorArray<const KorObject*> s, t;
  for (sources.reset(); !sources.done(); sources.next()) s.append(sources.current_item());
  for (targets.reset(); !targets.done(); targets.next()) t.append(targets.current_item());
  return record_dependency(s, t, type, index, role);
}

KorResult KorObjectDependency::record_dependency(const KorArray<const KorObject*>& sources,
                                                 const KorArray<const KorObject*>& targets, int type, const int* index,
                                                 const KorString* role) {
  KorResult result;
  // A failing pair does not stop the others; its result is merged. If either list is empty,
  // nothing is recorded.
  for (const KorObject* s : sources)
    for (const KorObject* t : targets) result.merge(record_dependency(s, t, type, index, role));
  return result;
}

void KorObjectDependency::clear() {
  records_.clear();
  separators_ = 0;
}

// Matches the recorded type exactly, by address or by content, so asking for a base type does not
// find derived objects. No wanted type accepts everything, even a record without a type.
bool KorObjectDependency::type_accepts(const KorString* recorded, const KorString* wanted) {
  if (!wanted) return true;
  if (!recorded) return false;
  return recorded == wanted || *recorded == *wanted;
}

KorResult KorObjectDependency::get_target_objects(const KorObject* source, KorArray<const KorObject*>& targets,
                                                  const KorString* type_name, const int* qualifier) const {
  targets.clear();
  if (!source) return kor_br::fail("KorObjectDependency::get_target_objects: no source");
  for (const Record& r : records_) {
    if (r.source != source || !r.target) continue;
    if (!type_accepts(r.target_type, type_name)) continue;
    // A record without a qualifier never matches a requested one, not even 0.
    if (qualifier && (!r.has_qualifier || r.qualifier != *qualifier)) continue;
    // The same pair may be recorded repeatedly; the target is returned once, at the place of its
    // first record.
    if (!targets.contains(r.target)) targets.append(r.target);
  }
  return KorResult();
}

KorResult KorObjectDependency::get_source_objects(const KorObject* target, KorArray<const KorObject*>& sources,
                                                  const KorString* type_name, const int* qualifier) const {
  sources.clear();
  if (!target) return kor_br::fail("KorObjectDependency::get_source_objects: no target");
  for (const Record& r : records_) {
    if (r.target != target || !r.source) continue;
    if (!type_accepts(r.source_type, type_name)) continue;
    if (qualifier && (!r.has_qualifier || r.qualifier != *qualifier)) continue;
    if (!sources.contains(r.source)) sources.append(r.source);
  }
  return KorResult();
}

// Intermediate objects are returned as well as the ends of chains. The type filter limits what is
// returned, not what is followed: with A to B to C and C's type wanted, B is still walked through.
// Starting with the source in seen ends cycles and keeps the source out of the result.
KorResult KorBrTopologicalObjDependency::get_final_target_objects(const KorObject* source,
                                                                  KorArray<const KorObject*>& targets,
                                                                  const KorString* type_name) const {
  targets.clear();
  if (!source) return kor_br::fail("KorBrTopologicalObjDependency::get_final_target_objects: no source");
  std::unordered_set<const KorObject*> seen{source};
  std::deque<const KorObject*> queue{source};
  KorArray<const KorObject*> step;
  while (!queue.empty()) {
    const KorObject* s = queue.front();
    queue.pop_front();
    get_target_objects(s, step);
    for (const KorObject* t : step) {
      if (!seen.insert(t).second) continue;
      queue.push_back(t);
      // Finds the recorded type of t from the first record that targets it, since the step array
      // holds bare pointers.
      for (std::size_t i = 0; i < n_records(); ++i) {
        const Record& r = record(i);
        if (r.target == t) {
          if (type_accepts(r.target_type, type_name) && !targets.contains(t)) targets.append(t);
          break;
        }
      }
    }
  }
  return KorResult();
}

// The pointers refer to the recorder's own records, so use them before recording more or clearing.
void KorBrTopologicalObjDependency::get_records_of_separator(int separator, KorArray<const Record*>& records) const {
  records.clear();
  for (std::size_t i = 0; i < n_records(); ++i)
    if (record(i).separator == separator) records.append(&record(i));
}
