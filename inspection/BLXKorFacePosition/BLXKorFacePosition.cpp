// The face position inspection: the normalised parameters of a point inside a
// face near its parameter centre, one centre point per face, and four points
// near the middles of the face's parameter boundaries, pulled inwards. Serves
// CLSID_BLXFactoryAccessKorFacePosition; answers BLXIFacePositionInspection
// through a tie object registered at load.
#include <cmath>
#include <memory>

#include "BLXInspectionItf.h"
#include "BLXUtlHX2ToQrtMap.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrUtils.h"
#include "KorBtCopyFactory.h"
#include "KorCgSurface.h"

namespace {
DRXMathPoint ToMath(const Kor3dPoint& p) {
  return DRXMathPoint(p.x(), p.y(), p.z());
}

// The one face of a container holding one shell of one face, or null.
KorBrFace* OnlyFace(const KorBrContainer* container) {
  // A null container, an empty one and one with several members give null here, so a caller needs
  // no check of its own before passing the container in.
  if (!container || container->size() != 1) return nullptr;
  KorBrShell* shell = KorBrShell::cast(container->member(0));
  if (!shell || shell->n_faces() != 1) return nullptr;
  return shell->face(0);
}
}  // namespace

// The three queries share two inherited inputs, face_ and cell_, and fetch the geometry factory
// before any other work. The centre queries take face_ first and turn to cell_ when there is no
// face object. Both go through GetFaceCenterUV, one for fractions of the range, the other for raw
// parameters it can evaluate on the surface. GetBoundaryMidPoints works from face_ alone.
class BLXKorFacePosition : public BLXFacePosition {
  DRX_DECLARE_CLASS(BLXKorFacePosition)
 public:
  // The centre parameter of the face: the middle of the parameter box for a
  // natural face, else the middle of the trimmed box moved into the face.
  static bool GetFaceCenterUV(const KorBrFace* face, bool normalise, double& u, double& v) {
    if (!face || !face->geometry()) return false;
    // These full ranges are the denominators of the normalisation, while the trimmed box below
    // supplies the starting point. With a range of [0, 4] and a trimmed box of [1, 2], the middle
    // is 1.5 and the normalised value 0.375, not 0.5.
    const KorInterval ru = face->range_u(), rv = face->range_v();
    // The fraction is written as the constant 0.5, so it is exact and involves no division.
    if (face->natural_boundary()) {
      u = normalise ? 0.5 : ru.mid();
      v = normalise ? 0.5 : rv.mid();
      return true;
    }
    KorInterval tu, tv;
    if (KorBrUtils::KorBrFace_GetUVRanges(face, tu, tv).failed()) return false;
    KorUVPar at(tu.mid(), tv.mid());
    // The middle of the box can fall in a hole or outside a concave outline. GetInsideUv then
    // replaces the point in place; a middle that is already inside stays where it is.
    if (!face->param_in_face(at) && KorBrUtils::KorBrFace_GetInsideUv(face, at).failed()) return false;
    if (normalise) {
      // A box of no width gives no fraction: refused rather than divided by zero.
      if (!(ru.length() > 0.0) || !(rv.length() > 0.0)) return false;
      u = (at.u() - ru.start()) / ru.length();
      v = (at.v() - rv.start()) / rv.length();
    } else {
      u = at.u();
      v = at.v();
    }
    return true;
  }

  bool GetNormalizedCenterUV(double& u, double& v) override {
    // The outputs are set before the first possible failure, so a refused call leaves (0.5, 0.5)
    // and not the caller's old values.
    u = v = 0.5;
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    const KorBrFace* face = nullptr;
    // Owns the face built from a cell. It has to outlive the face pointer, which points into it;
    // on the face object path it stays empty.
    std::unique_ptr<KorCgEntity> mapped;
    if (face_) {
      KorBtContainer* container = nullptr;
      if (!services_.get_container(factory, face_.get(), container, 0, false, false, false).ok()) return false;
      face = OnlyFace(container);
    } else if (cell_) {
      mapped = MapCell(factory);
      face = KorBrFace::cast(mapped.get());
    }
    double cu = 0.5, cv = 0.5;
    // A null face is refused in here. That covers a container without exactly one face, a cell
    // that maps to something else, and the case of no input.
    if (!GetFaceCenterUV(face, true, cu, cv)) return false;
    u = cu;
    v = cv;
    return true;
  }

  bool GetCenterPoints(DRXListValDRXMathPoint& points) override {
    // Clearing first means that a failure at any later step leaves an empty list.
    points.RemoveAll();
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    KorArray<KorCgEntity*> entities;
    std::unique_ptr<KorCgEntity> mapped;
    if (face_) {
      KorBtContainer* container = nullptr;
      if (!services_.get_container(factory, face_.get(), container, 0, false, false, false).ok() || !container)
        return false;
      // Extraction accepts a container of several shells, where OnlyFace would refuse it, so this
      // query can return more than one point.
      if (KorBt_extract_from_container(container, entities, nullptr, true, false).failed()) return false;
    } else if (cell_) {
      mapped = MapCell(factory);
      // The array only borrows the pointer. Ownership stays with mapped, declared outside this
      // branch so that the face survives until the loop has used it.
      if (mapped) entities.append(mapped.get());
    }
    if (entities.empty()) return false;
    // Points are collected aside, so one entity that is no face, or has no centre, discards the
    // centres found before it.
    DRXListValDRXMathPoint found;
    for (std::size_t i = 0; i < entities.size(); ++i) {
      const KorBrFace* face = KorBrFace::cast(entities[i]);
      double u = 0.0, v = 0.0;
      if (!face || !GetFaceCenterUV(face, false, u, v)) return false;
      found.Append(ToMath(face->geometry()->position(KorUVPar(u, v))));
    }
    points = found;
    return points.Size() > 0;
  }

  bool GetBoundaryMidPoints(DRXMathPoint& p1, DRXMathPoint& p2, DRXMathPoint& p3, DRXMathPoint& p4, double t) override {
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory)) || !face_) return false;
    // This test must come before the clamp: comparisons with NaN are false, so the clamp would
    // pass it through into the positions. Infinite values need no such test, as they clamp to 0 or
    // 1.
    if (std::isnan(t)) return false;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    KorBtContainer* container = nullptr;
    if (!services_.get_container(factory, face_.get(), container, 0, false, false, false).ok() || !container)
      return false;
    // The work is done on a private copy, destroyed at the single exit below. An early return
    // between here and there would leak it.
    auto* copy = new KorBtContainer;
    KorBtCopyFactory copier;
    bool ok = copier.copy_container(container, copy).ok();
    // A failed copy gives a null face, then a null surface, then a false result, so the destroy
    // call is still reached.
    const KorBrFace* face = ok ? OnlyFace(copy) : nullptr;
    const KorCgSurface* surface = face ? face->geometry() : nullptr;
    KorInterval u, v;
    ok = surface && KorBrUtils::KorBrFace_GetUVRanges(face, u, v).ok();
    if (ok) {
      const double lu = u.length(), lv = v.length();
      // Each inset is a fraction of the whole box width. For v in [0, 2] and t = 0.25 the first
      // two points lie at v = 0.5 and v = 1.5; at t = 0.5 all four meet in the middle, and beyond
      // that they change sides.
      p1 = ToMath(surface->position(KorUVPar(u.mid(), v.start() + t * lv)));
      p2 = ToMath(surface->position(KorUVPar(u.mid(), v.end() - t * lv)));
      p3 = ToMath(surface->position(KorUVPar(u.start() + t * lu, v.mid())));
      p4 = ToMath(surface->position(KorUVPar(u.end() - t * lu, v.mid())));
    }
    // The face and surface pointers refer into the copy, so the positions must be evaluated before
    // this call.
    KorBt_destroy_container(copy);
    return ok;
  }

 private:
  // The face cell as a new kernel face of this call, or null.
  std::unique_ptr<KorCgEntity> MapCell(DRXGeoFactory_var& factory) const {
    // Callers cast the result to a face, hence the directive not to wrap a stand-alone face in a
    // shell. The caller owns the returned entity.
    BLXUtlHX2ToQrtDirective directive(factory);
    directive.set_stand_alone_face_as_shell(false);
    directive.set_try_to_keep_iso_curves(true);
    KorCgEntity* entity = nullptr;
    if (BLXUtlHX2ToQrtMap::map_cell(directive, cell_, entity, nullptr).failed()) return nullptr;
    return std::unique_ptr<KorCgEntity>(entity);
  }

  // Supplies the containers for face objects. The queries read them and do not destroy them.
  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorFacePosition, BLXFacePosition)

class BLXKorFacePositionTie : public DRXExtension<BLXIFacePositionInspection> {
 public:
  using DRXExtension<BLXIFacePositionInspection>::DRXExtension;
  DRXISpecObject_var& GetFaceSpec() override { return Impl()->GetFaceSpec(); }
  void SetFaceSpec(DRXISpecObject_var& face) override { Impl()->SetFaceSpec(face); }
  DRXCell* GetFaceCell() override { return Impl()->GetFaceCell(); }
  void SetFaceCell(DRXCell* cell) override { Impl()->SetFaceCell(cell); }
  bool GetNormalizedCenterUV(double& u, double& v) override { return Impl()->GetNormalizedCenterUV(u, v); }
  bool GetCenterPoints(DRXListValDRXMathPoint& points) override { return Impl()->GetCenterPoints(points); }
  bool GetBoundaryMidPoints(DRXMathPoint& p1, DRXMathPoint& p2, DRXMathPoint& p3, DRXMathPoint& p4, double t) override {
    return Impl()->GetBoundaryMidPoints(p1, p2, p3, p4, t);
  }

 private:
  // The cast is unchecked; it relies on the dictionary entry below, which registers this tie for
  // BLXKorFacePosition.
  BLXKorFacePosition* Impl() const { return static_cast<BLXKorFacePosition*>(GetExtendedObject()); }
};

static DRXBaseUnknown* CreateTIEBLXIFacePositionInspectionBLXKorFacePosition(DRXBaseUnknown* object) {
  return DRXNew<BLXKorFacePositionTie>(object);
}
DRXFillDictionary(BLXKorFacePosition, BLXIFacePositionInspection, CreateTIEBLXIFacePositionInspectionBLXKorFacePosition)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorFacePosition>>(clsid, CLSID_BLXFactoryAccessKorFacePosition, iid,
                                                                    out);
}
