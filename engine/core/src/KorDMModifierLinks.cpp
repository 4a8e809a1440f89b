// The links to the modifier that the modifier installs at load (see the header).
#include "KorDMModifierLinks.h"

namespace kordm_modifier {

namespace {

// Constant-initialised: it holds no links until the modifier's unit installs
// them, whatever order the units' static objects are built in.
Links modifier_links;

// The flag answered without installed links.
bool& unlinked_gm_flag() {
  // Modifiers share this one flag as long as no link is installed, so it cannot tell them apart.
  static bool flag = false;
  return flag;
}

}  // namespace

// The whole table is replaced, not merged: a link left null here falls back to its default answer
// even if an earlier table had filled it.
void install(const Links& links) {
  modifier_links = links;
}

// This call and those below test just their own link, so a partly filled table works. The modifier
// is dereferenced once the link is there and must not be null then; KorDMFunc tests its modifier
// before it calls.
const KorDMRef* get_glob_modeller(const KorDMModify* modifier) {
  return modifier_links.get_glob_modeller ? modifier_links.get_glob_modeller(*modifier) : nullptr;
}
bool& gm_is_active(const KorDMModify* modifier) {
  // The link returns a pointer that is dereferenced at once, so an installed function must return
  // a valid one that outlives the call.
  return modifier_links.gm_is_active ? *modifier_links.gm_is_active(*modifier) : unlinked_gm_flag();
}
KorJournal* get_journal(const KorDMModify* modifier) {
  return modifier_links.get_journal ? modifier_links.get_journal(*modifier) : nullptr;
}
KorDebug get_debug_level(const KorDMModify* modifier) {
  // Level 0 is also what KorDMFunc answers without a modifier, so both cases look alike to its
  // callers.
  return modifier_links.get_debug_level ? modifier_links.get_debug_level(*modifier) : 0;
}
KorDiDraw* get_view(const KorDMModify* modifier) {
  return modifier_links.get_view ? modifier_links.get_view(*modifier) : nullptr;
}
KorDM::ViewLevel get_view_level(const KorDMModify* modifier) {
  return modifier_links.get_view_level ? modifier_links.get_view_level(*modifier) : 0;
}
KorCMCache* get_cache(const KorDMModify* modifier) {
  return modifier_links.get_cache ? modifier_links.get_cache(*modifier) : nullptr;
}
bool add_object_set(KorDMModify* modifier, KorDMObjectSet* set, KorDM::ObjectType type) {
  // False stands for a missing link as well as for a refusal by the modifier; the caller cannot
  // tell the two apart. The same holds for the other calls that return bool.
  return modifier_links.add_object_set && modifier_links.add_object_set(*modifier, set, type);
}
bool remove_object_set(KorDMModify* modifier, KorDMObjectSet* set, KorDM::ObjectType type) {
  return modifier_links.remove_object_set && modifier_links.remove_object_set(*modifier, set, type);
}
bool object_is_added(KorDMModify* modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type,
                     bool update, bool recompute_diagnosis) {
  return modifier_links.object_is_added &&
         modifier_links.object_is_added(*modifier, set, object, type, update, recompute_diagnosis);
}
bool object_is_modified(KorDMModify* modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ModificationType type,
                        bool recompute_diagnosis) {
  return modifier_links.object_is_modified &&
         modifier_links.object_is_modified(*modifier, set, object, type, recompute_diagnosis);
}
bool object_is_removed(KorDMModify* modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type,
                       bool update, bool recompute_diagnosis) {
  return modifier_links.object_is_removed &&
         modifier_links.object_is_removed(*modifier, set, object, type, update, recompute_diagnosis);
}
bool set_modeling_mode(KorDMModify* modifier, KorDMObject* object, KorDM::ModelMode previous) {
  // KorDMObject::set_modeling_mode() reports a false from here as a refusal, so without this link
  // it reports once for each attached modifier.
  return modifier_links.set_modeling_mode && modifier_links.set_modeling_mode(*modifier, object, previous);
}
bool set_property(KorDMModify* modifier, KorDMObject* object) {
  return modifier_links.set_property && modifier_links.set_property(*modifier, object);
}
KorDMTopo* get_topo(const KorDMModify* modifier, KorDM::ObjectType type) {
  return modifier_links.get_topo ? modifier_links.get_topo(*modifier, type) : nullptr;
}
bool project_geometry(const KorDMModify* modifier) {
  return modifier_links.project_geometry && modifier_links.project_geometry(*modifier);
}
bool project_reference(const KorDMModify* modifier) {
  return modifier_links.project_reference && modifier_links.project_reference(*modifier);
}
const ObjectTable* get_objects(const KorDMModify* modifier, KorDM::ObjectType type) {
  // Null means that no table is available, which differs from an empty table, so callers must test
  // the pointer before they go through it.
  return modifier_links.get_objects ? modifier_links.get_objects(*modifier, type) : nullptr;
}
void recompute_proj_diag(KorDMModify* modifier, KorDMObject* object) {
  // With no result to return, a missing link passes unnoticed by the caller.
  if (modifier_links.recompute_proj_diag) modifier_links.recompute_proj_diag(*modifier, object);
}

}  // namespace kordm_modifier
