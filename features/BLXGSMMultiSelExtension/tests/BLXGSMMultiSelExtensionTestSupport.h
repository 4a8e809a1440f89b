// Shared helpers of the multi-selection extension tests: a part with three
// doubly curved datum faces (and spare ones), and a multi-selection of
// surface-offset elements made from a new constant-offset feature, with the
// variable-offset template beside it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXGSMMultiSelExtension.h"
#include "DRXPartModel.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestMeasures.h"
#include "KorSbQrtBSpline.h"

namespace BLXMultiSelTest {

namespace A = BLXSurfaceOffset2Attributes;

// A doubly curved bicubic face of 40 x 40 mm starting at x = `x0`.
inline KorBrFace* CurvedFace(double x0) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  const double pi = 3.14159265358979323846;
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double z = 6.0 * std::sin(pi * i / 3.0) * std::sin(pi * j / 3.0) + 2.0 * i / 3.0;
      points.append(Kor3dPoint(x0 + 40.0 * i / 3.0, 40.0 * j / 3.0, z));
    }
  return new KorBrFace(new KorCgSplineSurface(basis, basis, points, nullptr, true), true);
}

// A part with `count` datum faces, 50 mm apart.
class Part {
 public:
  explicit Part(int count = 5) : document_(DRXAdopt(new DRXDocument("Part1"))) {
    model_ = DRXGetPartModel(document_);
    for (int k = 0; k < count; ++k) {
      DRXBody* body = document_->AddBody("Datum" + std::to_string(k + 1));
      body->AddMember(KorBrTest_make_shell(CurvedFace(50.0 * k)));
      datums_.push_back(model_->CreateDatum(body));
    }
  }
  DRXDocument* Document() const { return document_; }
  DRXPartModel* Model() const { return model_; }
  DRXSpecObject* Datum(int k) const { return datums_[static_cast<std::size_t>(k)]; }
  BLXListOfSpecObj Surfaces(std::initializer_list<int> indices) const {
    BLXListOfSpecObj out;
    for (int k : indices) out.emplace_back(static_cast<DRXBaseUnknown*>(Datum(k)));
    return out;
  }
  // A new plain feature of the component through the container's factory.
  DRXSpecObject* NewFeature(const GUID& component) const {
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(model_->GetContainer()));
    DRXBaseUnknown_var feature;
    if (!factory || FAILED(factory->CreateFeature(component, feature))) return nullptr;
    return BLXGetSpecObject(feature);
  }
  // A multi-selection whose active variant is the constant offset, holding
  // the datums given as inputs (in order).
  DRXSpecObject* NewMultiSel(std::initializer_list<int> inputs) const {
    DRXSpecObject* ms = BLXMakeGSMMultiSel(NewFeature(IID_BLXISurfaceOffset2));
    if (ms && inputs.size() > 0)
      BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(ms))
          ->SetListOfSpecObjAttrib(A::Surface, Surfaces(inputs), &IID_BLXISurfaceOffset2);
    return ms;
  }

 private:
  DRX_var<DRXDocument> document_;
  DRXPartModel* model_ = nullptr;
  std::vector<DRXSpecObject*> datums_;
};

template <class I>
DRX_var<I> As(DRXSpecObject* object) {
  return DRX_var<I>(static_cast<DRXBaseUnknown*>(object));
}

inline std::vector<DRXSpecObject*> Elements(DRXSpecObject* ms) {
  std::vector<DRXBaseUnknown_var> list;
  As<DRXIGSMMultiSel>(ms)->GetElements(list);
  std::vector<DRXSpecObject*> out;
  for (auto& e : list) out.push_back(BLXGetSpecObject(e));
  return out;
}

inline std::vector<DRXSpecObject*> Inputs(DRXSpecObject* ms, int type = 1) {
  std::vector<DRXBaseUnknown_var> list;
  As<DRXIGSMMultiSel>(ms)->GetInputs(list, type);
  std::vector<DRXSpecObject*> out;
  for (auto& e : list) out.push_back(BLXGetSpecObject(e));
  return out;
}

// Variant element n of the multi-selection's matrix configuration.
inline DRXSpecObject* Variant(DRXSpecObject* ms, int n) {
  DRXBaseUnknown_var element;
  As<BLXIMatrixConfiguration>(ms)->GetElement(element, n);
  return BLXGetSpecObject(element);
}

// Largest distance of a feature's result from the exact offset of its input by
// d, sampled on a 9 x 9 grid; huge without a result.
inline double OffsetError(const DRXSpecObject* feature, const DRXSpecObject* input, double d) {
  auto firstSurface = [](const KorBrContainer* geometry) -> const KorCgSurface* {
    std::vector<const KorBrEntity*> faces;
    DRXListCells(geometry, 0, faces);
    return faces.empty() ? nullptr : static_cast<const KorBrFace*>(faces.front())->geometry();
  };
  const KorCgSurface* result = firstSurface(feature->GetResult());
  const KorCgSurface* base = firstSurface(input->GetGeometry());
  if (!result || !base) return 1e300;
  return KorCgTest_offset_deviation(
             *result, *base, base->uv_min(), base->uv_max(), [d](const KorUVPar&) { return d; }, 9)
      .deviation;
}

inline double Distance(DRXSpecObject* feature) {
  double d = -1.0;
  As<BLXIAttributeAccess>(feature)->GetParmAttrib(A::OffsetDistanceConstant, d, &IID_BLXISurfaceOffset2Shared);
  return d;
}
}  // namespace BLXMultiSelTest
