// The difference-vector inspection: the shape difference between two
// surfaces or curves as vectors in local frames at the Greville points of one
// of them, applied again as base points and displacements, and the B-spline
// structure the vectors refer to. Serves CLSID_BLXFactoryAccessKorDiffVector;
// answers BLXIDiffVectorInspection through a tie object registered at load.
// Every method answers S_OK or E_FAIL.
#include <cmath>
#include <vector>

#include "BLXInspectionItf.h"
#include "BLXUtlMappingAdjustments.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBtSimplify.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorFeatureModelingServices.h"

namespace {
// The entities of a container (shells give their faces, wires their edges).
bool Extract(const KorBtContainer* container, KorArray<KorCgEntity*>& entities) {
  // A null container answers false. The entities are pointers into the container's objects; no
  // method here deletes them.
  return container && KorBt_extract_from_container(container, entities, nullptr, true, false).ok();
}

// Turns back a face whose u and v the mapping exchanged.
void Normalise(KorCgEntity* entity) {
  // Anything but a face is left alone. Clearing the mark together with the flip keeps a second
  // call on the same face from exchanging u and v again.
  auto* face = dynamic_cast<KorBrFace*>(entity);
  if (face && BLXUtlMappingAdjustments::get_uv_exchanged_from_object(face)) {
    face->flip_u_v();
    BLXUtlMappingAdjustments::set_uv_exchanged_to_object(face, false);
  }
}

bool Finite(const DRXMathVector& v) {
  return std::isfinite(v.GetX()) && std::isfinite(v.GetY()) && std::isfinite(v.GetZ());
}
}  // namespace

// The objects come from the base class's setters, and each method needs its own part of them:
// computing takes primary, secondary and boundaries, applying takes primary and boundaries, the
// B-spline structure takes the secondary, simplifying the primary. No result is kept between
// calls; containers are asked for afresh. The DRX vector lists are indexed from 1, the KorArrays
// from 0.
class BLXKorDiffVector : public BLXDiffVector {
  DRX_DECLARE_CLASS(BLXKorDiffVector)
 public:
  HRESULT ComputeDifferenceVectors(DRXListValDRXMathVector& vectors) override {
    DRXGeoFactory_var factory;
    if (!primary_ || !secondary_ || FAILED(GetFactory(factory)) || boundaries_.Size() == 0) return E_FAIL;
    KorCgEntity* first = nullptr;
    KorCgEntity* second = nullptr;
    if (!Single(factory, primary_, first) || !Single(factory, secondary_, second)) return E_FAIL;
    KorArray<KorCgEntity*> boundaries;
    if (!Boundaries(factory, boundaries, true)) return E_FAIL;
    // A failure before this line leaves the caller's list as it was; a failure after it leaves the
    // list empty.
    vectors.RemoveAll();
    // Done only for a pair of faces, so that both are compared in their own u and v directions;
    // edges have nothing to turn back.
    if (dynamic_cast<KorBrFace*>(first) && dynamic_cast<KorBrFace*>(second)) {
      Normalise(first);
      Normalise(second);
    }
    FeatureModelingServices services(first, second);
    services.SetBoundaryObjects(boundaries, 0);
    int id = FeatureModelingServices::Undetermined;
    KorArray<double> u, v;
    KorArray<Kor3dVector> found;
    // The order of the chain matters: ComputeDiffVectors uses the transform id and the abscissae
    // that the two calls before it fill in. An empty result counts as failure at the end.
    if (!services.DetermineTransformID(id) || !services.CalculateGrevilleAbscissae(u, v, 1, nullptr) ||
        !services.ComputeDiffVectors(u, v, id, found))
      return E_FAIL;
    for (const Kor3dVector& d : found) vectors.Append(DRXMathVector(d.x(), d.y(), d.z()));
    return vectors.Size() > 0 ? S_OK : E_FAIL;
  }

  HRESULT GetOrdersBreaksAndMultiplicities(int& orderU, int& orderV, DRXRawCollint& multsU, DRXRawCollint& multsV,
                                           DRXRawColldouble& breaksU, DRXRawColldouble& breaksV) override {
    DRXGeoFactory_var factory;
    if (!secondary_ || FAILED(GetFactory(factory))) return E_FAIL;
    KorCgEntity* second = nullptr;
    if (!Single(factory, secondary_, second)) return E_FAIL;
    // The outputs are reset here and filled only after FillOrdersBreaksAndMults has succeeded
    // through locals. If it fails, the caller sees orders 0 and empty lists, not half an answer.
    orderU = orderV = 0;
    multsU.RemoveAll();
    multsV.RemoveAll();
    breaksU.RemoveAll();
    breaksV.RemoveAll();
    FeatureModelingServices services(nullptr, second);
    int ou = 0, ov = 0;
    KorArray<double> bu, bv;
    KorArray<int> mu, mv;
    if (!services.FillOrdersBreaksAndMults(ou, ov, bu, bv, mu, mv)) return E_FAIL;
    orderU = ou;
    orderV = ov;
    for (int m : mu) multsU.Append(m);
    for (int m : mv) multsV.Append(m);
    for (double b : bu) breaksU.Append(b);
    for (double b : bv) breaksV.Append(b);
    return S_OK;
  }

  // Works on the primary object, so vectors computed for one pair can be applied to another object
  // with enough Greville points to match. The results are gathered in local arrays and copied out
  // at the end; each failure leaves the caller's two lists untouched.
  HRESULT ApplyDifferenceVectors(const DRXListValDRXMathVector& vectors, DRXListValDRXMathPoint& points,
                                 DRXListValDRXMathVector& displacements) override {
    DRXGeoFactory_var factory;
    if (!primary_ || FAILED(GetFactory(factory)) || boundaries_.Size() == 0) return E_FAIL;
    KorBtContainer* container = nullptr;
    if (!services_.get_container(factory, primary_.get(), container, 0, true, true, true).ok() || !container)
      return E_FAIL;
    KorArray<KorCgEntity*> entities;
    if (!Extract(container, entities) || entities.empty()) return E_FAIL;
    // An object of several cells is applied through its simplified body,
    // which lives until the call ends.
    BLXBody_var simplified;
    // Holds references, so it sees the body that is created further down, and does nothing if none
    // was. Being declared after the factory and the body, it runs before either is destroyed, on
    // each way out of the method.
    struct BodyRelease {
      DRXGeoFactory_var& factory;
      BLXBody_var& body;
      ~BodyRelease() {
        if (body) DestroyBLXBody(factory, body);
      }
    } release{factory, simplified};
    if (entities.size() != 1) {
      if (FAILED(CreateSimplifiedBody(simplified)) || !simplified) return E_FAIL;
      // Emptied so that entities[0] below comes from the simplified body and not from the original
      // cells.
      entities.clear();
      if (!Extract(BLXKorInspectServices::GetBodyContainer(simplified.get()), entities) || entities.empty())
        return E_FAIL;
    }
    KorArray<KorCgEntity*> boundaries;
    if (!Boundaries(factory, boundaries, false)) return E_FAIL;
    KorCgEntity* entity = entities[0];
    Normalise(entity);
    FeatureModelingServices services(entity, nullptr);
    services.SetBoundaryObjects(boundaries, 0);
    KorArray<double> u, v;
    int id = FeatureModelingServices::Undetermined;
    if (!services.CalculateGrevilleAbscissae(u, v, 0, nullptr) || !services.DetermineTransformID(id)) return E_FAIL;
    // With the normal flag set, all three local components are reversed: (0, 0, 2) is applied as
    // -2 along the frame's z axis.
    const double sign = services.GetNormalFlag() ? -1.0 : 1.0;
    KorArray<Kor3dPoint> bases;
    KorArray<Kor3dVector> moves;
    Kor3dCoordSys frame, previous;
    // Uses the current `frame`, so GetFrame must have run for this point. The displacement is
    // measured from the base point, not from the frame's origin, so a gap between the two is part
    // of it. With both at (1, 0, 0), z axis (0, 0, 1), sign 1 and vector (0, 0, 2), the moved
    // point is (1, 0, 2) and the displacement (0, 0, 2). k counts from 1.
    auto place = [&](const Kor3dPoint& base, int k) {
      const DRXMathVector& d = vectors[k];
      const Kor3dPoint moved = frame.origin() + frame.x_axis() * (sign * d.GetX()) +
                               frame.y_axis() * (sign * d.GetY()) + frame.z_axis() * (sign * d.GetZ());
      bases.append(base);
      moves.append(moved - base);
    };
    if (auto* edge = dynamic_cast<KorBrEdge*>(entity)) {
      // One vector per Greville point, all finite: a shorter list is refused, not read past.
      if (vectors.Size() < static_cast<int>(u.size()) || !AllFinite(vectors, u.size())) return E_FAIL;
      const KorCgCurve* curve = edge->geometry();
      for (std::size_t i = 0; i < u.size(); ++i) {
        // The last frame is copied because GetFrame overwrites `frame`; the first point has no
        // predecessor and passes null.
        previous = frame;
        if (!FeatureModelingServices::GetFrame(curve, u[i], frame, i > 0 ? &previous : nullptr, id)) return E_FAIL;
        place(curve->position(u[i]), static_cast<int>(i) + 1);
      }
      if (bases.size() != u.size()) return E_FAIL;
    } else if (auto* face = dynamic_cast<KorBrFace*>(entity)) {
      const std::size_t count = u.size() * v.size();
      // A list longer than the grid is accepted and its surplus ignored. The size test must come
      // first, as AllFinite reads `count` entries without checking.
      if (vectors.Size() < static_cast<int>(count) || !AllFinite(vectors, count)) return E_FAIL;
      // v runs fastest and k follows it through both loops. With 3 values in v, the point i = 1, j
      // = 2 takes vector 1 * 3 + 2 + 1 = 6. The vectors have to be listed in this same order.
      int k = 1;
      for (std::size_t i = 0; i < u.size(); ++i) {
        for (std::size_t j = 0; j < v.size(); ++j, ++k) {
          previous = frame;
          const KorUVPar at(u[i], v[j]);
          // The whole first row (i = 0) is framed without a predecessor. After it, the previous
          // frame is that of the point visited just before: with 3 values in v, point (1, 0)
          // follows (0, 2).
          if (!FeatureModelingServices::GetFrame(face->geometry(), at, frame, i > 0 ? &previous : nullptr, id))
            return E_FAIL;
          place(face->geometry()->position(at), k);
        }
      }
      if (bases.size() != count) return E_FAIL;
    } else {
      return E_FAIL;
    }
    points.RemoveAll();
    displacements.RemoveAll();
    for (const Kor3dPoint& p : bases) points.Append(DRXMathPoint(p.x(), p.y(), p.z()));
    for (const Kor3dVector& d : moves) displacements.Append(DRXMathVector(d.x(), d.y(), d.z()));
    return S_OK;
  }

  // The primary object's faces merged where they join exactly, as a new body
  // of the geometry factory (the caller disposes of it).
  HRESULT CreateSimplifiedBody(BLXBody_var& body) override {
    DRXGeoFactory_var factory;
    if (!primary_ || FAILED(GetFactory(factory))) return E_FAIL;
    KorBtContainer* container = nullptr;
    if (!services_.get_container(factory, primary_.get(), container, 0, true, true, true).ok() || !container)
      return E_FAIL;
    KorBtContainer* simplified = nullptr;
    if (KorBt_simplify_container_objects(container, simplified, true, 0.0).failed() || !simplified) return E_FAIL;
    // If no body could be made, the simplified container is destroyed here. On success it is left
    // alone, because ApplyDifferenceVectors reads it back from the body through GetBodyContainer.
    if (FAILED(BLXKorInspectServices::CreateBLXBodyFromContainer(factory, simplified, body, false))) {
      KorBt_destroy_container(simplified);
      return E_FAIL;
    }
    return S_OK;
  }

 private:
  // Checks entries 1 to count; the caller must already know that the list is that long.
  static bool AllFinite(const DRXListValDRXMathVector& vectors, std::size_t count) {
    for (std::size_t k = 1; k <= count; ++k)
      if (!Finite(vectors[static_cast<int>(k)])) return false;
    return true;
  }

  // The one entity of an object's container.
  bool Single(DRXGeoFactory_var& factory, DRXISpecObject_var& object, KorCgEntity*& entity) {
    KorBtContainer* container = nullptr;
    if (!services_.get_container(factory, object.get(), container, 0, true, true, true).ok()) return false;
    KorArray<KorCgEntity*> entities;
    // An object of several cells is refused here, unlike in ApplyDifferenceVectors, which
    // simplifies it. `entity` is set only on success.
    if (!Extract(container, entities) || entities.size() != 1) return false;
    entity = entities[0];
    return true;
  }

  // The entities of the boundary objects, container after container. With
  // `strict` a failed extraction fails; otherwise the collection stops there.
  bool Boundaries(DRXGeoFactory_var& factory, KorArray<KorCgEntity*>& entities, bool strict) {
    std::vector<KorBtContainer*> containers;
    if (!services_.get_containers(factory, boundaries_, containers, 0, true, true, true).ok()) return false;
    // A null container counts as a failed extraction. Without `strict`, a failure at the second of
    // three containers ends the loop with the third never looked at, and still answers true.
    for (KorBtContainer* c : containers)
      if (!Extract(c, entities)) return !strict;
    return true;
  }

  // Gets containers from objects; not to be confused with the local `services` of the methods,
  // which do the geometry for one call.
  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorDiffVector, BLXDiffVector)

class BLXKorDiffVectorTie : public DRXExtension<BLXIDiffVectorInspection> {
 public:
  using DRXExtension<BLXIDiffVectorInspection>::DRXExtension;
  HRESULT SetInputObject(DRXISpecObject_var& object) override { return Impl()->SetInputObject(object); }
  HRESULT SetReferenceObject(DRXISpecObject_var& object) override { return Impl()->SetReferenceObject(object); }
  HRESULT SetBoundaryObjects(DRXListValDRXISpecObject_var& objects) override {
    return Impl()->SetBoundaryObjects(objects);
  }
  HRESULT ComputeDifferenceVectors(DRXListValDRXMathVector& vectors) override {
    return Impl()->ComputeDifferenceVectors(vectors);
  }
  HRESULT GetOrdersBreaksAndMultiplicities(int& orderU, int& orderV, DRXRawCollint& multsU, DRXRawCollint& multsV,
                                           DRXRawColldouble& breaksU, DRXRawColldouble& breaksV) override {
    return Impl()->GetOrdersBreaksAndMultiplicities(orderU, orderV, multsU, multsV, breaksU, breaksV);
  }
  HRESULT ApplyDifferenceVectors(const DRXListValDRXMathVector& vectors, DRXListValDRXMathPoint& points,
                                 DRXListValDRXMathVector& displacements) override {
    return Impl()->ApplyDifferenceVectors(vectors, points, displacements);
  }
  HRESULT CreateSimplifiedBody(BLXBody_var& body) override { return Impl()->CreateSimplifiedBody(body); }

 private:
  // The cast is unchecked. It holds because the dictionary entry below registers this tie for
  // BLXKorDiffVector only; registering it for another class would break it.
  BLXKorDiffVector* Impl() const { return static_cast<BLXKorDiffVector*>(GetExtendedObject()); }
};

static DRXBaseUnknown* CreateTIEBLXIDiffVectorInspectionBLXKorDiffVector(DRXBaseUnknown* object) {
  return DRXNew<BLXKorDiffVectorTie>(object);
}
DRXFillDictionary(BLXKorDiffVector, BLXIDiffVectorInspection, CreateTIEBLXIDiffVectorInspectionBLXKorDiffVector)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorDiffVector>>(clsid, CLSID_BLXFactoryAccessKorDiffVector, iid, out);
}
