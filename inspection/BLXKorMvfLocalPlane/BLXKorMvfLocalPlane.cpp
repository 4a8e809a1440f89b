// The moving-frame local plane inspection: turns a picked point into a
// position on the spine of a moving-frames feature (stored in the feature's
// double attribute 0 as a relative value), and gives the local frame plane
// and spine tangent, or the spine parameter, at the stored position. Serves
// CLSID_BLXFactoryAccessKorMvfLocalPlane; answers BLXIMvfLocalPlaneInspection
// through a tie object registered at load.
#include <cmath>
#include <memory>

#include "BLXAssertion.h"
#include "BLXInspectionItf.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "DRXPartModel.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"
#include "KorXgMovingFrame.h"
#include "KorXgPiecewiseCurve.h"

namespace {
// Converts between a 3D point and a relative position r from 0 to 1 along a spine. Since r lives
// on the feature and not in the inspection, a value stored by one inspection is read by others set
// on the same feature. GetLocalPlane and GetParameter therefore fail until a position has been
// stored, normally by SetParameterFromPoint. These three methods each get a fresh kernel frame
// from Build, use it and free it, so answers follow the feature's current geometry. Most failures
// pass through Hook, and the tie at the end only forwards calls to the implementation.
constexpr const char* kSource = "BLXKorMvfLocalPlane.m/src/BLXKorMvfLocalPlane";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSetNoFrames = 86;
constexpr int kAtSetNoAccess = 91;
constexpr int kAtSetNoFrame = 100;
constexpr int kAtSetWrite = 120;
constexpr int kAtPlaneNoFrames = 135;
constexpr int kAtPlaneNoAccess = 140;
constexpr int kAtPlaneRead = 147;
constexpr int kAtPlaneNoFrame = 153;
constexpr int kAtParamNoFrames = 183;
constexpr int kAtParamNoAccess = 188;
constexpr int kAtParamRead = 195;
constexpr int kAtParamNoFrame = 201;
constexpr int kAtBuildConversion = 227;
constexpr int kAtBuildNoContainer = 231;
constexpr int kAtBuildEmptyContainer = 235;
constexpr int kAtBuildNullEntity = 246;
constexpr int kAtBuildCurve = 269;
constexpr int kAtBuildFrame = 285;

// A spine whose parameter range is not longer than this counts as having no length: the stored
// position becomes 0.5 instead of a division by almost zero.
constexpr double kDegenerateRange = 1e-5;

// The constant false result lets the public methods report and fail in one return statement; Build
// returns a pointer and ignores it.
bool Hook(int at) {
  BLXSoftAssertion(kSource, at);
  return false;
}

// Null both for an empty handle and for an object whose implementation is not a DRXSpecObject;
// callers report either as missing access.
DRXSpecObject* SpecOf(const DRXISpecObject_var& object) {
  return object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
}

// The stored relative position, or false when the feature holds none that is finite.
bool ReadRelative(const DRXSpecObject* spec, double& r) {
  // The key (GUID{}, Double, 0) must match the one SetParameterFromPoint writes, or stored
  // positions are no longer found.
  const DRXAttrValue* value = spec->FindAttribute(GUID{}, DRXAttrType::Double, 0);
  // The order guards numbers[0] against a missing attribute or an empty list. The 0 to 1 range is
  // not checked here; it comes from the clamp at the write.
  if (!value || value->numbers.empty() || !std::isfinite(value->numbers[0])) return false;
  r = value->numbers[0];
  return true;
}
}  // namespace

class BLXKorMvfLocalPlane : public BLXMvfLocalPlane {
  DRX_DECLARE_CLASS(BLXKorMvfLocalPlane)
 public:
  bool SetParameterFromPoint(const double point[3]) override {
    if (!frames_) return Hook(kAtSetNoFrames);
    DRXSpecObject* spec = SpecOf(frames_);
    if (!spec) return Hook(kAtSetNoAccess);
    // A null or non-finite point is refused without a report, but only after the frames checks, so
    // missing frames are still reported.
    if (!point || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return false;
    std::unique_ptr<KorXgMovingFrame> frame(Build());
    if (!frame) return Hook(kAtSetNoFrame);
    const double start = frame->start_param(), end = frame->end_param();
    double t = 0.0;
    frame->get_param(Kor3dPoint(point[0], point[1], point[2]), t, false);
    frame.reset();
    double r = 0.5;
    // With a range of 0 to 1, t = 0.25 stores 0.25 and t = 1.3 stores 1. Storing the fraction and
    // not t keeps the position meaningful when the spine's range changes.
    if (end > start + kDegenerateRange) r = std::min(std::max((t - start) / (end - start), 0.0), 1.0);
    DRXAttrValue value;
    value.numbers.push_back(r);
    if (spec->IsRemoved()) return Hook(kAtSetWrite);
    spec->SetAttribute(GUID{}, DRXAttrType::Double, 0, value);
    return true;
  }

  // Fills plane with the origin, x axis and y axis, three numbers each. Both outputs are written
  // only after every step has succeeded, so a failure leaves them untouched.
  bool GetLocalPlane(double plane[9], double tangent[3]) override {
    if (!frames_) return Hook(kAtPlaneNoFrames);
    DRXSpecObject* spec = SpecOf(frames_);
    if (!spec) return Hook(kAtPlaneNoAccess);
    double r = 0.0;
    if (!ReadRelative(spec, r)) return Hook(kAtPlaneRead);
    if (!plane || !tangent) return false;
    std::unique_ptr<KorXgMovingFrame> frame(Build());
    if (!frame) return Hook(kAtPlaneNoFrame);
    // This blend gives exactly the start parameter at r = 0 and exactly the end parameter at r =
    // 1, with no rounding in between to step past the spine.
    const double t = (1.0 - r) * frame->start_param() + r * frame->end_param();
    Kor3dVector d;
    // The derivative is passed on without normalising, so the tangent's length depends on how the
    // spine is parameterised.
    frame->evaluate(t, KorEvalFromRight, nullptr, &d);
    Kor3dCoordSys local;
    if (!frame->local_frame(t, local, nullptr)) return false;
    const Kor3dPoint o = local.origin();
    const Kor3dVector a = local.x_axis(), b = local.y_axis();
    const double values[9] = {o.x(), o.y(), o.z(), a.x(), a.y(), a.z(), b.x(), b.y(), b.z()};
    for (int i = 0; i < 9; ++i) plane[i] = values[i];
    tangent[0] = d.x();
    tangent[1] = d.y();
    tangent[2] = d.z();
    return true;
  }

  bool GetParameter(double& parameter) override {
    if (!frames_) return Hook(kAtParamNoFrames);
    DRXSpecObject* spec = SpecOf(frames_);
    if (!spec) return Hook(kAtParamNoAccess);
    double r = 0.0;
    if (!ReadRelative(spec, r)) return Hook(kAtParamRead);
    std::unique_ptr<KorXgMovingFrame> frame(Build());
    if (!frame) return Hook(kAtParamNoFrame);
    // Must stay the same blend as in GetLocalPlane, so that the parameter returned is the one
    // where the plane is taken.
    parameter = (1.0 - r) * frame->start_param() + r * frame->end_param();
    return true;
  }

 private:
  // The kernel moving frame of the feature's geometry: the spine from its
  // wires, the supports from its faces and surfaces. Null on failure.
  KorXgMovingFrame* Build() {
    DRXGeoFactory_var factory;
    // No report is made here; the caller sees null and reports its own position.
    if (FAILED(GetFactory(factory))) return nullptr;
    KorBtContainer* container = nullptr;
    if (!services_.get_container(factory, frames_.get(), container, 0, false, false, false).ok()) {
      Hook(kAtBuildConversion);
      return nullptr;
    }
    if (!container) {
      Hook(kAtBuildNoContainer);
      return nullptr;
    }
    if (container->empty()) {
      Hook(kAtBuildEmptyContainer);
      return nullptr;
    }
    KorArray<KorXgPiecewiseCurve*> curves;
    KorArray<KorCgEntity*> entities;
    for (std::size_t i = 0; i < container->size(); ++i) {
      KorCgEntity* e = container->member(i);
      // A null member is reported but skipped, so a report from this loop does not mean that the
      // build failed.
      if (!e) {
        Hook(kAtBuildNullEntity);
        continue;
      }
      if (dynamic_cast<KorCgSurface*>(e) || dynamic_cast<KorBrFace*>(e)) {
        entities.append(e);
      } else if (auto* shell = KorBrShell::cast(e)) {
        // A shell is broken up into its faces, each becoming a support. Members of other kinds are
        // passed over without a report.
        for (std::size_t f = 0; f < shell->n_faces(); ++f) entities.append(shell->face(f));
      } else if (auto* wire = KorBrWire::cast(e)) {
        KorXgPiecewiseCurve* curve = nullptr;
        // A curve handed back here belongs to this method. A wire that gives none is reported and
        // left out, and the remaining wires still count.
        if (korxt_piecewise_get_curve_from_wire(wire, curve, 0.0)) {
          curves.append(curve);
        } else {
          delete curve;
          Hook(kAtBuildCurve);
        }
      }
    }
    int status = 0;
    auto* frame = new KorXgMovingFrame(0.02, 0.1, 0.01, curves, entities, status, false, 1);
    // The curves are freed once the frame is constructed, on success and failure alike; this
    // relies on the frame not using them afterwards. The entities are not freed here.
    for (KorXgPiecewiseCurve* c : curves) delete c;
    // Callers only ever see a usable frame or null, so a rejected frame has to be deleted here.
    if (status > 0 || !frame->is_valid()) {
      delete frame;
      Hook(kAtBuildFrame);
      return nullptr;
    }
    return frame;
  }

  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorMvfLocalPlane, BLXMvfLocalPlane)

class BLXKorMvfLocalPlaneTie : public DRXExtension<BLXIMvfLocalPlaneInspection> {
 public:
  using DRXExtension<BLXIMvfLocalPlaneInspection>::DRXExtension;
  DRXISpecObject_var& GetMovingFrames() override { return Impl()->GetMovingFrames(); }
  void SetMovingFrames(DRXISpecObject_var& frames) override { Impl()->SetMovingFrames(frames); }
  bool SetParameterFromPoint(const double point[3]) override { return Impl()->SetParameterFromPoint(point); }
  bool GetLocalPlane(double plane[9], double tangent[3]) override { return Impl()->GetLocalPlane(plane, tangent); }
  bool GetParameter(double& parameter) override { return Impl()->GetParameter(parameter); }

 private:
  // The unchecked cast holds because this tie is registered below for BLXKorMvfLocalPlane only.
  BLXKorMvfLocalPlane* Impl() const { return static_cast<BLXKorMvfLocalPlane*>(GetExtendedObject()); }
};

static DRXBaseUnknown* CreateTIEBLXIMvfLocalPlaneInspectionBLXKorMvfLocalPlane(DRXBaseUnknown* object) {
  return DRXNew<BLXKorMvfLocalPlaneTie>(object);
}
DRXFillDictionary(BLXKorMvfLocalPlane, BLXIMvfLocalPlaneInspection,
                  CreateTIEBLXIMvfLocalPlaneInspectionBLXKorMvfLocalPlane)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorMvfLocalPlane>>(clsid, CLSID_BLXFactoryAccessKorMvfLocalPlane, iid,
                                                                     out);
}
