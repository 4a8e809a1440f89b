// Test features with real builds for the inspection components, registered
// in the part model under their late types:
//
//   moving frames  "BLXInspectTestMovingFramesLT": spec object 0 the spine
//                  (an object whose first wire is the spine), spec object 1
//                  the supports (optional); double attribute 0 the relative
//                  spine position the local-plane inspection keeps. Its body:
//                  copies of the spine's wire and of the supports' shells.
//   sweep          "BLXInspectTestSweepLT": spec object 0 its moving frames,
//                  spec object 1 the profile (an object whose first wire has
//                  one edge). Its body: one face, the profile translated along
//                  the spine, S(u, v) = P(u) + C(v) - C(v0), an exact
//                  non-rational spline surface whose v is the spine's own
//                  parameter (the tensor product of the profile's and the
//                  spine's B-spline forms). Profile and spine are lines or
//                  non-rational spline curves run along their edges over their
//                  whole ranges; anything else fails the build.
//
// All attributes are in the null component. A failed build leaves no result
// and status 0.
#pragma once

#include <initializer_list>
#include <vector>

#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXPartModel.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"

namespace blx_inspect_test {

inline DRXSpecObject* LinkedObject(DRXSpecObject* feature, int index) {
  const DRXAttrValue* v = feature->FindAttribute(GUID{}, DRXAttrType::SpecObj, index);
  return v && !v->objects.empty() ? feature->Resolve(v->objects[0]) : nullptr;
}

inline const KorBrWire* FirstWire(const KorBrContainer* container) {
  for (std::size_t i = 0; container && i < container->size(); ++i)
    if (const KorBrWire* wire = KorBrWire::cast(container->member(i))) return wire;
  return nullptr;
}

// The B-spline form of a one-edge wire's curve, run along the edge over its
// whole range; false for anything else.
inline bool SplineForm(const KorBrWire* wire, KorSbQrtBSpline& basis, KorArray<Kor3dPoint>& points) {
  const KorBrEdge* edge = wire && wire->n_edges() == 1 ? wire->edge(0) : nullptr;
  const KorCgCurve* curve = edge ? edge->geometry() : nullptr;
  if (!curve || edge->geometry_reversed_from_edge() || !wire->is_forward(0)) return false;
  const KorInterval range = edge->range();
  if (range.start() != curve->start_param() || range.end() != curve->end_param()) return false;
  points.clear();
  if (const auto* spline = dynamic_cast<const KorCgSplineCurve*>(curve)) {
    if (spline->is_rational()) return false;
    basis = spline->basis();
    spline->get_control_points(points);
    return true;
  }
  if (dynamic_cast<const KorCgLine*>(curve)) {
    basis = KorSbQrtBSpline(1, {range.start(), range.end()}, {2, 2});
    points.append(curve->position(range.start()));
    points.append(curve->position(range.end()));
    return true;
  }
  return false;
}

// The inputs of both builds: spec objects 0 and 1, when set.
class TestFeatureBuild : public DRXExtension<DRXIBuild> {
 public:
  using DRXExtension<DRXIBuild>::DRXExtension;
  HRESULT ListBuildInputs(DRXBaseUnknown* object, std::vector<DRXSpecObject*>& inputs) override {
    auto* feature = dynamic_cast<DRXSpecObject*>(object);
    for (int i : {0, 1})
      if (DRXSpecObject* input = feature ? LinkedObject(feature, i) : nullptr) inputs.push_back(input);
    return S_OK;
  }

 protected:
  static HRESULT Fail(DRXSpecObject* feature) {
    feature->SetResult(nullptr);
    feature->SetResultStatus(0);
    return E_FAIL;
  }
  // The members become the feature's result, in order.
  static HRESULT Succeed(DRXSpecObject* feature, std::initializer_list<KorCgEntity*> members,
                         const std::vector<KorCgEntity*>& more = {}) {
    auto* result = new KorBrContainer();
    for (KorCgEntity* m : members) result->add_member(m);
    for (KorCgEntity* m : more) result->add_member(m);
    feature->SetResult(result);
    feature->SetResultStatus(1);
    return S_OK;
  }
};

class MovingFramesBuild : public TestFeatureBuild {
 public:
  using TestFeatureBuild::TestFeatureBuild;
  HRESULT Build() override {
    auto* feature = dynamic_cast<DRXSpecObject*>(GetExtendedObject());
    DRXSpecObject* spine = LinkedObject(feature, 0);
    const KorBrWire* wire = spine ? FirstWire(spine->GetGeometry()) : nullptr;
    if (!wire) return Fail(feature);
    std::vector<KorCgEntity*> supports;
    if (DRXSpecObject* support = LinkedObject(feature, 1))
      if (const KorBrContainer* geometry = support->GetGeometry())
        for (std::size_t i = 0; i < geometry->size(); ++i)
          if (const KorBrShell* shell = KorBrShell::cast(geometry->member(i))) supports.push_back(shell->clone());
    return Succeed(feature, {wire->clone()}, supports);
  }
};

class SweepBuild : public TestFeatureBuild {
 public:
  using TestFeatureBuild::TestFeatureBuild;
  HRESULT Build() override {
    auto* feature = dynamic_cast<DRXSpecObject*>(GetExtendedObject());
    DRXSpecObject* frames = LinkedObject(feature, 0);
    DRXSpecObject* profile = LinkedObject(feature, 1);
    KorSbQrtBSpline bu, bv;
    KorArray<Kor3dPoint> pu, pv;
    if (!frames || !profile || !SplineForm(FirstWire(frames->GetGeometry()), bv, pv) ||
        !SplineForm(FirstWire(profile->GetGeometry()), bu, pu))
      return Fail(feature);
    // Row j of the net: the profile moved by the spine's control point j
    // less the spine's start point (a B-spline reproduces the start exactly).
    KorArray<Kor3dPoint> net;
    const Kor3dPoint start = pv[0];
    for (std::size_t j = 0; j < pv.size(); ++j)
      for (std::size_t i = 0; i < pu.size(); ++i) net.append(pu[i] + (pv[j] - start));
    auto* surface = new KorCgSplineSurface();
    if (surface->set(bu, bv, net, nullptr, true).failed()) {
      delete surface;
      return Fail(feature);
    }
    auto* face = new KorBrFace(surface, true);
    KorBrShell* shell = nullptr;
    if (KorBr_CreateShell(face, shell).failed() || !shell) {
      delete face;
      return Fail(feature);
    }
    return Succeed(feature, {shell});
  }
};

inline DRXBaseUnknown* CreateMovingFramesBuild(DRXBaseUnknown* extended) {
  return DRXNew<MovingFramesBuild>(extended);
}
inline DRXBaseUnknown* CreateSweepBuild(DRXBaseUnknown* extended) {
  return DRXNew<SweepBuild>(extended);
}

// Registers both late types once per process; true when they are served.
inline bool RegisterTestFeatures() {
  static const bool registered =
      DRXRegisterLateType("BLXInspectTestMovingFramesLT") &&
      DRXDictionary::Register("BLXInspectTestMovingFramesLT", IID_DRXIBuild, CreateMovingFramesBuild) &&
      DRXRegisterLateType("BLXInspectTestSweepLT") &&
      DRXDictionary::Register("BLXInspectTestSweepLT", IID_DRXIBuild, CreateSweepBuild);
  return registered;
}

// Links `input` as spec object `index` of `feature`.
inline void LinkInput(DRXSpecObject* feature, int index, const DRXSpecObject* input) {
  feature->SetAttribute(GUID{}, DRXAttrType::SpecObj, index, DRXAttrValue{{}, {}, {input->GetId()}, {}});
}

}  // namespace blx_inspect_test
