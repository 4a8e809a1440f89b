// The links to the session that the session installs at load (see the header).
#include "KorDMSessionLinks.h"

namespace kordm_session {

namespace {

// Constant-initialised: it holds no links until the session's unit installs
// them, whatever order the units' static objects are built in.
Links installed_links;

}  // namespace

void install(const Links& links) {
  installed_links = links;
}

KorExtendedDbObj* db_obj(const KorDMControl* control) {
  return control && installed_links.db_obj ? installed_links.db_obj(*control) : nullptr;
}

KorDiDraw* view(const KorDMControl* control) {
  return control && installed_links.view ? installed_links.view(*control) : nullptr;
}

KorDM::ViewLevel view_level(const KorDMControl* control) {
  return control && installed_links.view_level ? installed_links.view_level(*control) : 0;
}

const KorAttrib* display_attrib(const KorString* type_name) {
  return installed_links.display_attrib ? installed_links.display_attrib(type_name) : nullptr;
}

bool apply_property(KorDMObject* object, bool stored) {
  return installed_links.apply_property ? installed_links.apply_property(object, stored) : false;
}

}  // namespace kordm_session
