// The links to the projection diagnoses that the projection installs at load
// (see the header).
#include "KorDMProjDiagLinks.h"

namespace kordm_proj_diag {

namespace {

// Constant-initialised: it holds no links until the projection's unit
// installs them, whatever order the units' static objects are built in.
Links proj_diag_links;

}  // namespace

void install(const Links& links) {
  proj_diag_links = links;
}

KorDMProjDiag* create(Kind kind) {
  return proj_diag_links.create ? proj_diag_links.create(kind) : nullptr;
}

void clear_display(KorDMProjDiag* diagnosis, KorDiDraw* view) {
  if (proj_diag_links.clear_display) proj_diag_links.clear_display(*diagnosis, view);
}

void delete_object(KorDMProjDiag* diagnosis) {
  if (proj_diag_links.delete_object) proj_diag_links.delete_object(*diagnosis);
}

void destroy(KorDMProjDiag* diagnosis) {
  if (proj_diag_links.destroy) proj_diag_links.destroy(diagnosis);
}

}  // namespace kordm_proj_diag
