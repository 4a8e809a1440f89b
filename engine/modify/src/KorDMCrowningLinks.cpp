// The links to the crowning function that it installs at load (see the header).
#include "KorDMCrowningLinks.h"

namespace kordm_crowning {

namespace {

// Constant-initialised: it holds no links until the crowning function's unit
// installs them, whatever order the units' static objects are built in.
Links crowning_links;

}  // namespace

void install(const Links& links) {
  crowning_links = links;
}

bool add_object(KorDMFuncCrowning* crowning, KorDMObject* object, bool flag) {
  return crowning_links.add_object && crowning_links.add_object(*crowning, object, flag);
}
bool remove_object(KorDMFuncCrowning* crowning, KorDMObject* object, bool flag) {
  return crowning_links.remove_object && crowning_links.remove_object(*crowning, object, flag);
}
bool add_ref_object(KorDMFuncCrowning* crowning, KorDMObject* object) {
  return crowning_links.add_ref_object && crowning_links.add_ref_object(*crowning, object);
}
bool remove_ref_object(KorDMFuncCrowning* crowning, KorDMObject* object) {
  return crowning_links.remove_ref_object && crowning_links.remove_ref_object(*crowning, object);
}
bool object_is_modified(KorDMFuncCrowning* crowning, KorDMObject* object, KorDM::ModificationType type) {
  return crowning_links.object_is_modified && crowning_links.object_is_modified(*crowning, object, type);
}
bool ref_object_is_modified(KorDMFuncCrowning* crowning, KorDMObject* object, KorDM::ModificationType type) {
  return crowning_links.ref_object_is_modified && crowning_links.ref_object_is_modified(*crowning, object, type);
}
bool recompute_relation(KorDMFuncCrowning* crowning) {
  return crowning_links.recompute_relation && crowning_links.recompute_relation(*crowning);
}
bool reset_object(KorDMFuncCrowning* crowning, KorDMObject* object) {
  return crowning_links.reset_object && crowning_links.reset_object(*crowning, object);
}
bool get_ref_position(KorDMFuncCrowning* crowning, const KorDMPar* par, Kor3dPoint& point) {
  return crowning_links.get_ref_position && crowning_links.get_ref_position(*crowning, par, point);
}

}  // namespace kordm_crowning
