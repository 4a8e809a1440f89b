// Shared helpers of the patch-from-curves tests: a part with a doubly curved
// datum face (the support) and four datum wires along its boundary lines,
// patch-from-curves features made through the container's factory, and edge
// sub-features made through the feature's edge creator with one boundary
// wire each.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BLXCLAShpMdlPatchFromCurves2.h"
#include "BLXPrepareFeatures.h"
#include "DRXPartModel.h"
#include "KorArray.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace BLXPatchFromCurves2Test {

constexpr double kPi = 3.14159265358979323846;
namespace A = BLXPatchFromCurves2Attributes;

// A doubly curved bicubic surface over 40 x 40 mm bulging by `bulge` mm.
inline KorCgSplineSurface* DoublyCurvedSurface(double bulge = 6.0) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      points.append(Kor3dPoint(40.0 * i / 3.0, 40.0 * j / 3.0,
                               bulge * std::sin(kPi * i / 3.0) * std::sin(kPi * j / 3.0) + 2.0 * i / 3.0));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// A part with the support face as a datum and four datum wires along the
// boundary lines v = 0, u = 1, v = 1, u = 0 of the surface (in that order:
// a closed loop of four edges).
class Part {
 public:
  explicit Part(double bulge = 6.0) : document_(DRXAdopt(new DRXDocument("Part1"))) {
    model_ = DRXGetPartModel(document_);
    surface_.reset(DoublyCurvedSurface(bulge));
    DRXBody* support = document_->AddBody("Support");
    support->AddMember(KorBrTest_make_shell(new KorBrFace(surface_->clone(), true)));
    support_ = model_->CreateDatum(support);
    const int kinds[] = {1, 0, 1, 0};
    const double values[] = {0.0, 1.0, 1.0, 0.0};
    for (int i = 0; i < 4; ++i) {
      DRXBody* body = document_->AddBody("Boundary");
      body->AddMember(KorBrTest_make_isoparametric_wire(surface_.get(), kinds[i], values[i]));
      curves_[i] = model_->CreateDatum(body);
    }
  }
  DRXDocument* Document() const { return document_; }
  DRXPartModel* Model() const { return model_; }
  DRXSpecObject* Support() const { return support_; }
  DRXSpecObject* Curve(int i) const { return curves_[i]; }
  const KorCgSplineSurface* Surface() const { return surface_.get(); }

  DRXSpecObject* NewFeature(const GUID& component) const {
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(model_->GetContainer()));
    DRXBaseUnknown_var feature;
    if (!factory || FAILED(factory->CreateFeature(component, feature))) return nullptr;
    return BLXGetSpecObject(feature);
  }

  // Sets edge `i` (0 to 3) of the feature: a new prepare-curves sub-feature
  // from the feature's edge creator, holding the boundary curve `curve`.
  DRXSpecObject* SetEdge(DRXSpecObject* feature, int i, int curve) const {
    BLXIAttributeAccess_var access(static_cast<DRXBaseUnknown*>(feature));
    BLXPfc2CurvesPreprocessingSubFeatureDefinition creator;
    DRXBaseUnknown_var sub;
    if (!access || FAILED(creator.CreateSubFeature(feature, sub)) || !sub) return nullptr;
    BLXIAttributeAccess_var subAccess(sub.get());
    BLXListOfSpecObj inputs{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(curves_[curve]))};
    if (FAILED(subAccess->SetListOfSpecObjAttrib(BLXPrepareCurvesAttributes::InputCurves, inputs, nullptr)) ||
        FAILED(access->SetSpecObjAttrib(A::Edge1 + i, sub, nullptr)))
      return nullptr;
    return BLXGetSpecObject(sub);
  }

 private:
  DRX_var<DRXDocument> document_;
  DRXPartModel* model_ = nullptr;
  std::unique_ptr<KorCgSplineSurface> surface_;
  DRXSpecObject* support_ = nullptr;
  DRXSpecObject* curves_[4] = {};
};

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/blxpfc2XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

inline BLXIAttributeAccess_var Access(DRXSpecObject* feature) {
  return BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(feature));
}

}  // namespace BLXPatchFromCurves2Test
