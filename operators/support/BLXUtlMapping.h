// The host/kernel mapping of datum mode: the mark of adjustments a
// conversion made (BLXUtlMappingAdjustments), the wrapper of a kernel
// dependency recorder that remembers which body entity became which kernel
// entity (BLXUtlZpkObjectDependency), and the conversions of one object
// into a kernel container and of a kernel container back into a body.
//
// Mapping adjustments: a face held with u and v exchanged against the host's
// view, or an edge held with its vertices exchanged, carries the mark; the
// mark propagates into copies. The conversions here make no adjustment (they
// never mark); callers that hold marked entities mark them themselves.
//
// Journal items of map_body, one per member of the new body, in order:
// "<i> from <j>" (i the member's 1-based position in the new body, j the
// 1-based position of its source among the members of the converted body),
// or "<i> new" when no source is known.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorSupportExport.h"
#include "KorArray.h"
#include "KorObject.h"
#include "KorResult.h"

class DRXCGMJournalList;
class KorBtContainer;
class KorCgEntity;
class KorObjectDependency;

class BLX_OPERATOR_SUPPORT_API BLXUtlMappingAdjustments : public KorAttrib {
  KOR_DECLARE_TYPE(BLXUtlMappingAdjustments, KorAttrib)
 public:
  BLXUtlMappingAdjustments() = default;
  BLXUtlMappingAdjustments* clone() const override { return new BLXUtlMappingAdjustments(*this); }
  bool sharable() const override { return false; }
  bool propagate() const override { return true; }

  bool uv_exchanged = false;
  bool vertices_exchanged = false;

  // The mark of an entity, null when it has none.
  static BLXUtlMappingAdjustments* find(const KorCgEntity* entity);
  static bool get_uv_exchanged_from_object(const KorCgEntity* entity);
  static bool get_vertices_exchanged_from_object(const KorCgEntity* entity);
  // Marks the entity (a mark is attached when it has none).
  static void set_uv_exchanged(KorCgEntity* entity, bool exchanged);
  static void set_vertices_exchanged(KorCgEntity* entity, bool exchanged);
};

// A kernel recorder (not owned) with the body-entity to kernel-entity pairs
// of one conversion.
class BLX_OPERATOR_SUPPORT_API BLXUtlZpkObjectDependency {
 public:
  explicit BLXUtlZpkObjectDependency(KorObjectDependency* recorder) : recorder_(recorder) {}
  KorObjectDependency* get_kernel_recorder() const { return recorder_; }
  // The kernel entity of the body member at 1-based position `position`.
  void record(int position, const KorCgEntity* kernel) {
    positions_.append(position);
    entities_.append(kernel);
  }
  // The body position of a kernel entity of the conversion, 0 when unknown.
  int position_of(const KorCgEntity* kernel) const;

 private:
  KorObjectDependency* recorder_;
  KorArray<int> positions_;
  KorArray<const KorCgEntity*> entities_;
};

class BLX_OPERATOR_SUPPORT_API BLXUtlHX2ToQrtMap {
 public:
  // A new wrapper of the recorder (owned by the caller); null without a recorder.
  static BLXUtlZpkObjectDependency* create_zpk_object_dependency(KorObjectDependency* recorder, bool record_sub,
                                                                 bool record_modifications);
};

class BLX_OPERATOR_SUPPORT_API BLXUtlHX2ToQrtObjMap {
 public:
  // A new kernel container (owned by the caller) holding copies of the
  // body's members, each recorded in the wrapper; null for a body without
  // kernel content, a failed copy or a missing wrapper. The plane map mode
  // and the flags are accepted as given (planes are handed out as held).
  static KorBtContainer* map_container(const BLXBody* body, DRXGeoFactory_var& factory,
                                       BLXUtlZpkObjectDependency* wrapper, int plane_map_mode, int f1, int f2, int f3,
                                       int f4, int f5, int f6, int f7, int f8, int f9);
};

class BLX_OPERATOR_SUPPORT_API BLXUtlQrtToHX2ObjMap {
 public:
  // A new body of the factory holding a copy of the container's members;
  // one journal item per member (see above) naming its source through the
  // wrapper's recorder and the wrapper. Failure (body null) for a missing
  // container, factory or journal, or a body that cannot be made.
  static KorResult map_body(const KorBtContainer* container, DRXGeoFactory_var& factory, BLXBody_var& body,
                            const BLXUtlZpkObjectDependency* wrapper, DRXCGMJournalList* journal, int options);
};
