// The links to the projection base that it installs at load (see the header).
#include "KorDMProjBaseLinks.h"

namespace kordm_proj_base {

namespace {

// Constant-initialised: it holds no links until the projection base's unit
// installs them, whatever order the units' static objects are built in.
Links proj_base_links;

}  // namespace

void install(const Links& links) {
  proj_base_links = links;
}

bool add_proj_object(KorDMProjBase* base, KorDMObject* object, bool update) {
  return proj_base_links.add_proj_object && proj_base_links.add_proj_object(*base, object, update);
}

bool remove_proj_object(KorDMProjBase* base, KorDMObject* object, bool update) {
  return proj_base_links.remove_proj_object && proj_base_links.remove_proj_object(*base, object, update);
}

}  // namespace kordm_proj_base
