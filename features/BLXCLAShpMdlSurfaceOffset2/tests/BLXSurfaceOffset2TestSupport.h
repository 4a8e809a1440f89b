// Shared helpers of the surface-offset feature tests: a part document with a
// doubly curved datum face (a bicubic patch of 40 x 40 mm whose radii of
// curvature stay well above the offsets used), features made through the
// container's feature factory, and measurements of a feature's result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXISurfaceOffset2Operator.h"
#include "BLXKorBody.h"
#include "DRXError.h"
#include "DRXPartModel.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestMeasures.h"
#include "KorSbQrtBSpline.h"

namespace BLXSurfaceOffset2Test {

// A doubly curved bicubic face, `size` mm wide, bulging by `bulge` mm, moved by `dx` mm along x.
inline KorBrFace* DoublyCurvedFace(double size = 40.0, double bulge = 6.0, double dx = 0.0) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  const double pi = 3.14159265358979323846;
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double z = bulge * std::sin(pi * i / 3.0) * std::sin(pi * j / 3.0) + 0.05 * size * i / 3.0;
      points.append(Kor3dPoint(dx + size * i / 3.0, size * j / 3.0, z));
    }
  return new KorBrFace(new KorCgSplineSurface(basis, basis, points, nullptr, true), true);
}

// A part with one datum holding a shell of the doubly curved face.
class Part {
 public:
  explicit Part(double bulge = 6.0) : document_(DRXAdopt(new DRXDocument("Part1"))) {
    body_ = document_->AddBody("Datum");
    body_->AddMember(KorBrTest_make_shell(DoublyCurvedFace(40.0, bulge)));
    model_ = DRXGetPartModel(document_);
    datum_ = model_->CreateDatum(body_);
  }
  DRXDocument* Document() const { return document_; }
  DRXPartModel* Model() const { return model_; }
  DRXSpecObject* Datum() const { return datum_; }

  // A new feature of the major component through the container's factory.
  DRXSpecObject* NewFeature(const GUID& component) const {
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(model_->GetContainer()));
    DRXBaseUnknown_var feature;
    if (!factory || FAILED(factory->CreateFeature(component, feature))) return nullptr;
    return BLXGetSpecObject(feature);
  }

 private:
  DRX_var<DRXDocument> document_;
  DRXBody* body_ = nullptr;
  DRXPartModel* model_ = nullptr;
  DRXSpecObject* datum_ = nullptr;
};

inline BLXIAttributeAccess_var Access(DRXSpecObject* feature) {
  return BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(feature));
}

// The surface of the first face of a geometry, or null.
inline const KorCgSurface* FirstSurface(const KorBrContainer* geometry) {
  std::vector<const KorBrEntity*> faces;
  DRXListCells(geometry, 0, faces);
  return faces.empty() ? nullptr : static_cast<const KorBrFace*>(faces.front())->geometry();
}

// Largest distance of the result from the exact offset of the input by d,
// sampled on a 9 x 9 grid matched by parameter; huge without a result.
inline double OffsetError(const DRXSpecObject* feature, const DRXSpecObject* input, double d) {
  const KorCgSurface* result = FirstSurface(feature->GetResult());
  const KorCgSurface* base = FirstSurface(input->GetGeometry());
  if (!result || !base) return 1e300;
  return KorCgTest_offset_deviation(
             *result, *base, base->uv_min(), base->uv_max(), [d](const KorUVPar&) { return d; }, 9)
      .deviation;
}

// What the operator itself gives for a geometry offset by d (default parameters).
struct Direct {
  double deviation = -1.0;
  DRXMathPoint position;
};
inline Direct RunOperatorDirectly(const KorBrContainer* geometry, double d) {
  Direct out;
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory());
  BLXBody_var body;
  BLXCreateBodyFromContainerCopy(factory, geometry, body);
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  DRXTopData topData(configuration);
  BLXITopologicalOperator_var op;
  if (FAILED(BLXCreateTopologicalOperator(IID_BLXISurfaceOffset2Operator, op, factory, &topData))) return out;
  BLXISurfaceOffset2Operator_var offset(op.get());
  offset->SetSurface(body);
  offset->SetOffsetType(BLXISurfaceOffset2Operator::ConstantOffset);
  offset->SetOffsetDistanceConstant(d);
  offset->SetOffsetInvertFlagConstant(0);
  if (op->Run() != 0) return out;
  BLXBody_var result;
  op->GetResult(result);
  DRX_var<DRXError> error = DRXAdopt(op->GetState());
  out.deviation = offset->GetDeviationValue();
  out.position = offset->GetDeviationPosition();
  return out;
}

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/blxso2XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};
}  // namespace BLXSurfaceOffset2Test
