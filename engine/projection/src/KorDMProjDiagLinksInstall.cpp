// The links of the engine's core to the projection diagnoses
// (KorDMProjDiagLinks.h), installed when the library loads.
#include "KorDMProjDiag.h"
#include "KorDMProjDiagLinks.h"

namespace {

// The constant exists only for its initializer: the lambda runs during static initialization and
// passes the four links to install.
[[maybe_unused]] const bool kProjDiagLinksInstalled = [] {
  kordm_proj_diag::Links links;
  links.create = [](kordm_proj_diag::Kind kind) -> KorDMProjDiag* {
    switch (kind) {
      case kordm_proj_diag::Kind::Curve:
        return new KorDMCurveProjDiag();
      case kordm_proj_diag::Kind::Surface:
        return new KorDMSurfaceProjDiag();
      case kordm_proj_diag::Kind::Mesh:
        return new KorDMMeshProjDiag();
    }
    // Reached only when kind holds a value outside the three cases, so a caller of create must
    // allow for null.
    return nullptr;
  };
  links.clear_display = [](KorDMProjDiag& diagnosis, KorDiDraw* view) { diagnosis.clear_display(view); };
  links.delete_object = [](KorDMProjDiag& diagnosis) { diagnosis.delete_object(); };
  // Pairs with the new in create; a null pointer is harmless here.
  links.destroy = [](KorDMProjDiag* diagnosis) { delete diagnosis; };
  kordm_proj_diag::install(links);
  return true;
}();

}  // namespace
