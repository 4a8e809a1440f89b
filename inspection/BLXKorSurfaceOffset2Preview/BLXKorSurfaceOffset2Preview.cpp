// The surface-offset preview inspection: centre points and normals of the
// surfaces, and the corner points and normals of the first surface in the
// order its U and V boundary curves fix, for the manipulators of the
// surface-offset command. It never runs the operator. Serves
// CLSID_BLXFactoryAccessKorSurfaceOffset2Preview; answers
// BLXISurfaceOffset2PreviewInspection through a tie object registered at load.
#include <vector>

#include "BLXAssertion.h"
#include "BLXInspectionItf.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"
#include "KorDMSurfaceOrientation.h"
#include "KorGt.h"
#include "KorGtPosition.h"

namespace {
// Source text reported with the position number when the orientation mapping fails, the one
// failure this inspection reports.
constexpr const char* kSource = "BLXKorSurfaceOffset2Preview.m/src/BLXKorSurfaceOffset2Preview";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtOrientationMapping = 353;

DRXMathPoint ToPoint(const Kor3dPoint& p) {
  return DRXMathPoint(p.x(), p.y(), p.z());
}

// A unit direction: unchanged at squared length 1, scaled otherwise, the x
// axis for a null vector.
DRXMathDirection ToDirection(const Kor3dVector& n) {
  // The test is for exactly zero: a null vector has no direction to keep, whereas a very short one
  // is still passed on with its own.
  const double sq = n.sq_length();
  if (sq == 0.0) return DRXMathDirection::XAxis();
  return DRXMathDirection(n.x(), n.y(), n.z());
}

// Takes the first wire in container order and ignores later ones and members of other kinds. A
// null container gives null, so callers need one check for both cases.
KorBrWire* FirstWire(const KorBtContainer* container) {
  if (!container) return nullptr;
  for (std::size_t i = 0; i < container->size(); ++i)
    if (KorBrWire* wire = KorBrWire::cast(container->member(i))) return wire;
  return nullptr;
}
}  // namespace

// Both methods turn the stored surfaces into shells through CollectShells and fill two parallel
// lists. Centres cover every shell, while corners use the first face of the first shell and also
// need the U and V curves, which decide the order of the four results.
class BLXKorSurfaceOffset2Preview : public BLXSurfaceOffset2Preview {
  DRX_DECLARE_CLASS(BLXKorSurfaceOffset2Preview)
 public:
  // Gives one centre and normal per shell, taken on its first face. Both lists are cleared first
  // and appended to together, so entry n of one always belongs to entry n of the other.
  bool GetCenterPointsAndNormals(DRXListValDRXMathPoint& points, DRXListValDRXMathDirection& normals) override {
    points.RemoveAll();
    normals.RemoveAll();
    DRXListValDRXISpecObject_var surfaces = surfaces_;
    if (surfaces.Size() == 0) return false;
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    std::vector<KorBrShell*> shells;
    CollectShells(factory, surfaces, shells);
    if (shells.empty()) return true;
    for (KorBrShell* shell : shells) {
      KorBrFace* face = shell ? shell->face(0) : nullptr;
      // Shells without a usable first face are skipped instead of ending the loop, so the
      // remaining ones still get their centres.
      if (!face || !face->geometry()) continue;
      KorUVPar uv;
      Kor3dPoint centre;
      if (KorGt_center(face, uv, &centre).failed()) continue;
      Kor3dVector normal;
      face->geometry()->normal(uv, normal);
      // The geometry knows nothing of the shell's orientation: a flat square with normal (0, 0, 1)
      // in a reversed shell must give (0, 0, -1).
      if (face->reversed_to_shell_normal()) normal = -normal;
      points.Append(ToPoint(centre));
      normals.Append(ToDirection(normal));
    }
    // True only if no shell was skipped. With three shells, one of them faceless, the lists hold
    // two entries and the result is false; the entries do not say which shell is absent.
    return points.Size() == static_cast<int>(shells.size());
  }

  // Delivers either four corners or none. The surfaceRange flag chooses between the full parameter
  // range of the surface and the box to which the face is trimmed.
  bool GetCornerPointsAndDirections(bool surfaceRange, DRXListValDRXMathPoint& points,
                                    DRXListValDRXMathDirection& directions) override {
    points.RemoveAll();
    directions.RemoveAll();
    DRXListValDRXISpecObject_var surfaces = surfaces_;
    bool ok = surfaces.Size() > 0;
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    std::vector<KorBrShell*> shells;
    if (ok && (!CollectShells(factory, surfaces, shells) || shells.empty())) ok = false;
    if (!uDirection_ || !vDirection_) ok = false;
    if (!ok) return false;
    KorBtContainer* container = nullptr;
    KorBrWire* uWire = nullptr;
    KorBrWire* vWire = nullptr;
    // The container pointer is reused for V, so the U wire has to be picked out before the second
    // conversion overwrites it.
    if (services_.get_container(factory, uDirection_.get(), container, 0, false, false, false).ok())
      uWire = FirstWire(container);
    if (services_.get_container(factory, vDirection_.get(), container, 0, false, false, false).ok())
      vWire = FirstWire(container);
    if (!uWire || !vWire) return false;

    KorBrShell* shell = shells.front();
    KorBrFace* face = shell->n_faces() > 0 ? shell->face(0) : nullptr;
    // A missing face is tolerated up to here and leaves the surface null, which refuses the
    // request further down.
    const KorCgSurface* surface = face ? face->geometry() : nullptr;
    const bool reversed = face && face->reversed_to_shell_normal();

    // The value -1 marks a code as unset, so an entry the mapping did not fill is caught by the
    // range check below.
    int codes[4] = {-1, -1, -1, -1};
    // Reports and carries on with ok cleared; the checks that follow only lower the flag, and the
    // single exit after them refuses the request.
    if (map_surface_orientation_according_to_edges(shell, uWire, vWire, codes).failed()) {
      BLXSoftAssertion(kSource, kAtOrientationMapping);
      ok = false;
    }
    // Each corner once: a code outside the table, or a repeated one, is a
    // failed mapping too (no corner is evaluated at an unset parameter).
    bool seen[4] = {false, false, false, false};
    for (int code : codes) {
      // The range is tested before seen is indexed. For codes 0, 1, 1, 3 the third entry finds
      // seen[1] already set and the mapping is rejected.
      if (code < 0 || code > 3 || seen[code]) {
        ok = false;
        break;
      }
      seen[code] = true;
    }
    KorInterval u, v;
    if (!surfaceRange) {
      // This box exists only for a face trimmed along iso-curves; a face with a round hole, for
      // example, is refused here but can still answer for the whole surface.
      if (!face || !KorBr_face_is_trimmed_at_isocurves(face, u, v, true)) ok = false;
    } else if (surface) {
      u = surface->range_u();
      v = surface->range_v();
    }
    // Without a surface no corner can be delivered: the caller reads four.
    if (!surface) ok = false;
    // Nothing has been appended yet, so every refusal up to this point leaves both lists empty.
    if (!ok) return false;
    const KorUVPar lo(u.start(), v.start()), hi(u.end(), v.end());
    // Results follow the order of the codes, not the numbering of the corners. For a square of
    // side 2 the curves give (0, 0), (2, 0), (0, 2), (2, 2); swapping them exchanges the middle
    // two.
    for (int code : codes) {
      const KorUVPar at = KorGt::corner_parameter(code, lo, hi);
      Kor3dVector normal;
      surface->normal(at, normal);
      // Applies the same orientation rule as the centre normals, so both previews point to the
      // same side of the shell.
      if (reversed) normal = -normal;
      points.Append(ToPoint(surface->position(at)));
      directions.Append(ToDirection(normal));
    }
    return true;
  }

 private:
  // The shells of the converted surfaces, in list and container order; false
  // when the conversion failed.
  bool CollectShells(DRXGeoFactory_var& factory, DRXListValDRXISpecObject_var& surfaces,
                     std::vector<KorBrShell*>& shells) {
    // Null containers and members that are not shells are passed over, so no null pointer enters
    // the list. One surface may add several shells, which means positions in the result need not
    // match positions in the surface list.
    std::vector<KorBtContainer*> containers;
    if (!services_.get_containers(factory, surfaces, containers, 0, false, false, false).ok()) return false;
    for (KorBtContainer* c : containers) {
      if (!c) continue;
      for (std::size_t i = 0; i < c->size(); ++i)
        if (KorBrShell* shell = KorBrShell::cast(c->member(i))) shells.push_back(shell);
    }
    return true;
  }

  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorSurfaceOffset2Preview, BLXSurfaceOffset2Preview)

class BLXKorSurfaceOffset2PreviewTie : public DRXExtension<BLXISurfaceOffset2PreviewInspection> {
 public:
  using DRXExtension<BLXISurfaceOffset2PreviewInspection>::DRXExtension;
  DRXListValDRXISpecObject_var& GetSurfaces() override { return Impl()->GetSurfaces(); }
  void SetSurfaces(DRXListValDRXISpecObject_var& surfaces) override { Impl()->SetSurfaces(surfaces); }
  DRXISpecObject_var& GetUDirection() override { return Impl()->GetUDirection(); }
  void SetUDirection(DRXISpecObject_var& direction) override { Impl()->SetUDirection(direction); }
  DRXISpecObject_var& GetVDirection() override { return Impl()->GetVDirection(); }
  void SetVDirection(DRXISpecObject_var& direction) override { Impl()->SetVDirection(direction); }
  bool GetCenterPointsAndNormals(DRXListValDRXMathPoint& points, DRXListValDRXMathDirection& normals) override {
    return Impl()->GetCenterPointsAndNormals(points, normals);
  }
  bool GetCornerPointsAndDirections(bool surfaceRange, DRXListValDRXMathPoint& points,
                                    DRXListValDRXMathDirection& directions) override {
    return Impl()->GetCornerPointsAndDirections(surfaceRange, points, directions);
  }

 private:
  // The unchecked cast relies on the dictionary entry below, which registers this tie for
  // BLXKorSurfaceOffset2Preview.
  BLXKorSurfaceOffset2Preview* Impl() const { return static_cast<BLXKorSurfaceOffset2Preview*>(GetExtendedObject()); }
};

static DRXBaseUnknown* CreateTIEBLXISurfaceOffset2PreviewInspectionBLXKorSurfaceOffset2Preview(DRXBaseUnknown* object) {
  return DRXNew<BLXKorSurfaceOffset2PreviewTie>(object);
}
DRXFillDictionary(BLXKorSurfaceOffset2Preview, BLXISurfaceOffset2PreviewInspection,
                  CreateTIEBLXISurfaceOffset2PreviewInspectionBLXKorSurfaceOffset2Preview)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorSurfaceOffset2Preview>>(
      clsid, CLSID_BLXFactoryAccessKorSurfaceOffset2Preview, iid, out);
}
