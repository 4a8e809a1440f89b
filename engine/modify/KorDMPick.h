// KorDMPick: the pick context of a modifier (first cut): the objects that can
// be picked, searched through the modelling layer's search accelerator
// (KorDMFastOps), and the point pick that answers a new KorDMPickPT.
//
// Registration kinds (matched against a pick's types): 1 curves and
// polygons, 2 surfaces and faces, 3 meshes, 4 anything else (pick type 5
// still selects every surface, face and mesh). An object whose entity
// changed kind keeps the kind it was added with.
// The objects' boxes are measured again at every pick, so that picks see
// objects changed in place since the previous pick.
#pragma once

#include <cstddef>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFastOps.h"
#include "KorDMPickInfo.h"
#include "KorHashMap.h"
#include "KorResult.h"

class KorCMCache;
class KorDMObject;

class BLX_BASICS_API KorDMPick {
 public:
  explicit KorDMPick(KorCMCache* cache);
  ~KorDMPick() = default;
  KorDMPick(const KorDMPick&) = delete;
  KorDMPick& operator=(const KorDMPick&) = delete;

  KorCMCache* get_cache() const { return cache_; }
  // The view level at which the context shows what it picks (0 shows
  // nothing); its modifier keeps it in line with the global-modelling flag.
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  void set_view_level(KorDM::ViewLevel level) { view_level_ = level; }

  // Makes the object pickable; false for null, an object without entity and
  // one already added. The flag (update the search structures now) is
  // accepted: they are brought up to date at the next pick anyway.
  bool add_object(KorDMObject* object, bool update);
  // False for an object that was not added.
  bool remove_object(KorDMObject* object);
  bool contains(const KorDMObject* object) const;
  std::size_t n_objects() const { return objects_.size(); }
  // The objects in the order they were added.
  const KorArray<KorDMObject*>& get_objects() const { return objects_; }

  // A new pick (the caller deletes it) of the point nearest to `point` on
  // the pickable objects of the pick types (all when null), restricted to the
  // filter's objects when a filter is given; null when nothing is found. The
  // pick holds the object, the foot point's parameter and position; its
  // original point is `point` and its vector the offset from `point` to the
  // foot. `result`, when given, receives the search's outcome (code 2 when
  // nothing is found).
  KorDMPickPT* pick_point(const Kor3dPoint& point, KorDM::PickMode mode, KorArray<KorDM::PickType>* types,
                          KorScHashMap<KorDMObject*, int>* filter, KorResult* result);
  // As above for the first hit of the line (both ways along it) on the
  // pickable objects; the original point is the line's point and the
  // vector the offset from there to the hit.
  KorDMPickPT* pick_point(const Kor3dLine& line, KorDM::PickMode mode, KorArray<KorDM::PickType>* types,
                          KorScHashMap<KorDMObject*, int>* filter, KorResult* result);

 private:
  // The closest point to `origin`, or with a direction the first hit of
  // the line through it, as a new pick.
  KorDMPickPT* search(const Kor3dPoint& origin, const Kor3dVector* direction, KorDM::PickMode mode,
                      KorArray<KorDM::PickType>* types, KorScHashMap<KorDMObject*, int>* filter, KorResult* result);
  KorCMCache* cache_;
  KorDMFastOps fast_ops_;
  KorArray<KorDMObject*> objects_;
  KorDM::ViewLevel view_level_ = 0;
};
