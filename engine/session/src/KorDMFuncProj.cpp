// The projection function.
#include "KorDMFuncProj.h"

#include "KorDMModify.h"
#include "KorDMObject.h"

// Holds a projection request and takes it through the init, doit and exit steps. set_projection
// arms it by setting state to 1 and storing its own copy of the object list; init then derives two
// run flags from the modifier and marks the objects concerned. doit changes nothing and only
// reports whether the function is armed and has a modifier, and exit disarms it. The list array is
// owned here, the objects in it are not.
KorDMFuncProj::KorDMFuncProj(const KorDMFuncProj& other)
    : KorDMFunc(other),
      state(other.state),
      object_type(other.object_type),
      object_list(other.object_list ? new KorArray<KorDMObject*>(*other.object_list) : nullptr) {}

KorDMFuncProj& KorDMFuncProj::operator=(const KorDMFuncProj& other) {
  if (this == &other) return *this;
  KorDMFunc::operator=(other);
  state = other.state;
  object_type = other.object_type;
  delete object_list;
  object_list = other.object_list ? new KorArray<KorDMObject*>(*other.object_list) : nullptr;
  return *this;
}

KorDMFuncProj::~KorDMFuncProj() {
  delete object_list;
}

void KorDMFuncProj::set_projection(KorDM::ObjectType type, const KorArray<KorDMObject*>* objects) {
  state = 1;
  object_type = type;
  delete object_list;
  object_list = objects ? new KorArray<KorDMObject*>(*objects) : nullptr;
}

bool KorDMFuncProj::init(bool& run_global_modeller, bool& references) {
  const KorDMModify* modifier = get_modifier();
  if (!modifier) return false;
  const bool project_reference = modifier->project_reference();
  const bool project_geometry = modifier->project_geometry();
  run_global_modeller = object_type == 2 && project_reference && !project_geometry;
  references = object_type == 2;
  if (state != 1) return false;
  // Type 2 depends on the reference switch, other types on the geometry switch; with that switch
  // off, init succeeds without marking anything.
  if (!(references ? project_reference : project_geometry)) return true;
  KorArray<KorDMObject*> marked;
  if (object_list) {
    marked = *object_list;
  } else if (const auto* all = modifier->get_objects(object_type)) {
    for (const auto& entry : *all) marked.append(entry.first);
  }
  for (KorDMObject* object : marked)
    if (object) object->is_modified(0, false);
  return true;
}

bool KorDMFuncProj::doit(bool) {
  return state == 1 && get_modifier() != nullptr;
}

bool KorDMFuncProj::exit() {
  state = 0;
  delete object_list;
  object_list = nullptr;
  return true;
}
