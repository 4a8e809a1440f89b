// Shared helpers of the patch-from-patches tests: a part whose datums are the
// four pieces (a 2 x 2 split of the parameter box) of one doubly curved
// bicubic surface, references to the pieces' vertices at the surface's corners,
// patch-from-patches features made through the container's factory with a
// preparation of the pieces.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BLXCLAShpMdlPatchFromPatches.h"
#include "BLXPrepareFeatures.h"
#include "DRXPartModel.h"
#include "KelCg.h"
#include "KorArray.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace BLXPatchFromPatchesTest {

constexpr double kPi = 3.14159265358979323846;
namespace A = BLXPatchFromPatchesAttributes;

inline KorCgSplineSurface* PfpSurface(double x0 = 0.0) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      points.append(Kor3dPoint(x0 + 30.0 * i / 3.0, 30.0 * j / 3.0,
                               5.0 * std::sin(kPi * i / 3.0) * std::sin(kPi * j / 3.0) + 1.5 * i / 3.0));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

class Part {
 public:
  Part() : document_(DRXAdopt(new DRXDocument("Part1"))), surface_(PfpSurface()) {
    model_ = DRXGetPartModel(document_);
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) pieces_.push_back(Datum(KorBrTest_make_shell(new KorBrFace(Piece(i, j), true))));
    // The corners: references to the vertices of the pieces at the surface's corners.
    const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
      DRXSpecObject* piece = pieces_[static_cast<std::size_t>(c[1] * 2 + c[0])];
      const Kor3dPoint at = surface_->position(KorUVPar(c[0], c[1]));
      std::vector<const KorBrEntity*> vertices;
      DRXListCells(piece->GetGeometry(), 2, vertices);
      int nearest = 0;
      for (std::size_t v = 0; v < vertices.size(); ++v)
        if (static_cast<const KorBrVertex*>(vertices[v])->geometry().distance(at) <
            static_cast<const KorBrVertex*>(vertices[static_cast<std::size_t>(nearest)])->geometry().distance(at))
          nearest = static_cast<int>(v);
      corners_.push_back(model_->CreateBRepReference(piece, 2, nearest));
    }
  }
  DRXDocument* Document() const { return document_; }
  DRXPartModel* Model() const { return model_; }
  const KorCgSplineSurface* Surface() const { return surface_.get(); }
  const std::vector<DRXSpecObject*>& Pieces() const { return pieces_; }
  DRXSpecObject* Corner(int k) const { return corners_[static_cast<std::size_t>(k)]; }
  DRXSpecObject* Datum(KorCgEntity* entity) {
    DRXBody* body = document_->AddBody("Datum");
    body->AddMember(entity);
    return model_->CreateDatum(body);
  }

  DRXSpecObject* NewFeature(const GUID& component) const {
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(model_->GetContainer()));
    DRXBaseUnknown_var feature;
    if (!factory || FAILED(factory->CreateFeature(component, feature))) return nullptr;
    return BLXGetSpecObject(feature);
  }

  // A feature on the given pieces (a new preparation from the feature's
  // creator) and the four corners.
  DRXSpecObject* Patch(const std::vector<DRXSpecObject*>& pieces) const {
    DRXSpecObject* feature = NewFeature(IID_BLXIPatchFromPatches);
    BLXIAttributeAccess_var access(static_cast<DRXBaseUnknown*>(feature));
    BLXPfPShellPreprocessingSubFeatureDefinition creator;
    DRXBaseUnknown_var sub;
    if (!access || FAILED(creator.CreateSubFeature(feature, sub)) || !sub) return nullptr;
    BLXListOfSpecObj inputs;
    for (DRXSpecObject* piece : pieces) inputs.emplace_back(static_cast<DRXBaseUnknown*>(piece));
    if (FAILED(BLXIAttributeAccess_var(sub.get())->SetListOfSpecObjAttrib(0, inputs, nullptr)) ||
        FAILED(access->SetSpecObjAttrib(A::PrepareSurfaces, sub, nullptr)))
      return nullptr;
    for (int k = 0; k < 4; ++k)
      if (FAILED(access->SetSpecObjAttrib(A::PatchCorner1 + k, corners_[static_cast<std::size_t>(k)], nullptr)))
        return nullptr;
    // A tight approximation, so that the result is the surface the pieces came from.
    namespace X = BLXApproximationAttributes;
    if (FAILED(access->SetBoolAttrib(X::ApproxEnabled, 1, &IID_BLXIApproximation)) ||
        FAILED(access->SetBoolAttrib(X::ToleranceEnabled, 1, &IID_BLXIApproximation)) ||
        FAILED(access->SetDoubleAttrib(X::Tolerance, 1e-7, &IID_BLXIApproximation)))
      return nullptr;
    return feature;
  }

 private:
  KorCgSurface* Piece(int i, int j) const {
    KorCgSurface* piece = nullptr;
    KelCgSurfaceParamTrafo(surface_.get(), KorUVPar(0.5 * i, 0.5 * j), KorUVPar(0.5 * (i + 1), 0.5 * (j + 1)), piece);
    return piece;
  }

  DRX_var<DRXDocument> document_;
  DRXPartModel* model_ = nullptr;
  std::unique_ptr<KorCgSplineSurface> surface_;
  std::vector<DRXSpecObject*> pieces_;
  std::vector<DRXSpecObject*> corners_;
};

inline BLXIAttributeAccess_var Access(DRXSpecObject* feature) {
  return BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(feature));
}

}  // namespace BLXPatchFromPatchesTest
