// BLXKorInspectServices: the geometry of spec objects (datums,
// feature results, B-rep references) as kernel containers for the inspection
// components. Each container is a copy that the services keep until they end;
// callers never release it.
//
// Choices callers rely on:
// - mode (PlaneMapMode): 0 keeps planes as they are; any other mode is refused.
// - flags: `update` brings a feature up to date before its result is read (a
//   failed update fails the conversion); `require_geometry` fails for an
//   object without geometry (else the answer is ok with a null container);
//   `drop_points` leaves lone vertices out of the copy.
// - A B-rep reference gives its cell alone: a face in a shell of its own
//   (orientation kept), an edge in a wire of its own, a vertex.
// - A null object, an object that is no spec object, a null factory
//   or a copy that fails: failure, with a null container.
#pragma once

#include <vector>

#include "BLXBody.h"
#include "BLXInspectExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "KorResult.h"

class KorBtContainer;

using DRXISpecObject_var = DRX_var<DRXBaseUnknown>;
using DRXListValDRXISpecObject_var = DRXListVal<DRXISpecObject_var>;

class BLX_INSPECT_API BLXKorInspectServices {
 public:
  BLXKorInspectServices() = default;
  ~BLXKorInspectServices();
  BLXKorInspectServices(const BLXKorInspectServices&) = delete;
  BLXKorInspectServices& operator=(const BLXKorInspectServices&) = delete;

  KorResult get_container(DRXGeoFactory_var& factory, DRXBaseUnknown* object, KorBtContainer*& container, int mode,
                          bool update, bool require_geometry, bool drop_points);
  // One entry per object, in list order (null for an object without geometry);
  // failure when one object fails (its entry is then null, the others made).
  KorResult get_containers(DRXGeoFactory_var& factory, const DRXListValDRXISpecObject_var& objects,
                           std::vector<KorBtContainer*>& containers, int mode, bool update, bool require_geometry,
                           bool drop_points);
  // Turns the container into a new body of the factory whose content takes
  // the container over (the pointer is cleared): S_OK, E_FAIL (nothing taken)
  // for a null factory or container. The flag is accepted for the callers'
  // signature.
  static HRESULT CreateBLXBodyFromContainer(DRXGeoFactory_var& factory, KorBtContainer*& container, BLXBody_var& body,
                                            bool flag);
  // The container of a body made by CreateBLXBodyFromContainer, else null.
  static const KorBtContainer* GetBodyContainer(const BLXBody* body);
  // The containers kept so far.
  std::size_t kept() const noexcept { return kept_.size(); }

 private:
  std::vector<KorBtContainer*> kept_;
};
