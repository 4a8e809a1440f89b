// The sweep preview inspection: a row of points on the result surface of a
// sweep, the isoline at the spine parameter its moving frames hold (read
// through a moving-frame local plane inspection made for each call). Serves
// CLSID_BLXFactoryAccessKorSweepPreview; answers BLXISweepPreviewInspection
// through a tie object registered at load.
#include <memory>
#include <vector>

#include "BLXAssertion.h"
#include "BLXInspectionItf.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "DRXPartModel.h"
#include "KorAssert.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSplineSurface.h"
#include "KorXbPiecewiseSpline.h"

namespace {
// Names this module in the reports; the tests look its reports up by the stem BLXKorSweepPreview
// together with a number.
constexpr const char* kSource = "BLXKorSweepPreview.m/src/BLXKorSweepPreview";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoSweep = 97;
constexpr int kAtNoAccess = 103;
constexpr int kAtNoAttribute = 110;
constexpr int kAtNoFrames = 114;
constexpr int kAtNoParameter = 131;
constexpr int kAtEmptyContainer = 146;
constexpr int kAtNoFace = 172;
// Reported through the kernel's own assertion, as are kAtNoSurface, kAtNoSpline and kAtNotTaken.
// These four concern a single face and do not end the call, whereas the other positions go through
// Hook and do.
constexpr int kAtNullEntry = 181;
constexpr int kAtNoSurface = 193;
constexpr int kAtNoSpline = 206;
constexpr int kAtNotTaken = 209;
constexpr int kAtNoPieces = 217;
constexpr int kAtNoFirst = 227;
constexpr int kAtNoIsoline = 239;

// Answers false so that a failing check can report and leave in one return statement.
bool Hook(int at) {
  BLXSoftAssertion(kSource, at);
  return false;
}
}  // namespace

// Keeps no result between calls: sweep, moving frames and surface are read again each time, so a
// changed spine position shows in the next call.
class BLXKorSweepPreview : public BLXSweepPreview {
  DRX_DECLARE_CLASS(BLXKorSweepPreview)
 public:
  bool GetIsolinePoints(DRXListValDRXMathPoint& points) override {
    // Cleared before the first check. Points are appended only after the last failure exit, so an
    // answer of false leaves the list empty rather than holding an earlier row.
    points.RemoveAll();
    if (!sweep_) return Hook(kAtNoSweep);
    auto* spec = dynamic_cast<DRXSpecObject*>(sweep_->GetImpl());
    if (!spec) return Hook(kAtNoAccess);
    // The sweep names its moving frames by an object link, and only the first linked object is
    // followed.
    const DRXAttrValue* link = spec->FindAttribute(GUID{}, DRXAttrType::SpecObj, 0);
    if (!link || link->objects.empty()) return Hook(kAtNoAttribute);
    DRXSpecObject* framesSpec = spec->Resolve(link->objects[0]);
    if (!framesSpec) return Hook(kAtNoFrames);
    DRXISpecObject_var frames(framesSpec);
    DRXGeoFactory_var factory;
    // Failures to get the factory or the helper inspection answer false without a report; the
    // numbered positions cover missing inputs and unusable geometry.
    if (FAILED(GetFactory(factory))) return false;

    double t = 0.0;
    {
      BLXIBaseInspection_var base;
      if (FAILED(BLXCreateBaseInspection(IID_BLXIMvfLocalPlaneInspection, base, factory)) || !base) return false;
      BLXIMvfLocalPlaneInspection_var plane(base);
      if (!plane) return false;
      // The frames must be set before the parameter is read. The parameter lands in t, which is
      // declared outside the block because the isoline needs it after the helper inspection has
      // been let go.
      plane->SetMovingFrames(frames);
      if (!plane->GetParameter(t)) return Hook(kAtNoParameter);
    }

    KorBtContainer* container = nullptr;
    // No container at all is a silent failure, while a container that exists but holds nothing is
    // reported just below. The container is borrowed: nothing here deletes it or its faces.
    if (!services_.get_container(factory, sweep_.get(), container, 0, false, false, false).ok() || !container)
      return false;
    if (container->empty()) return Hook(kAtEmptyContainer);
    std::vector<KorCgEntity*> faces;
    // Gathers the faces of all shells in the container; members of other kinds are passed over.
    for (std::size_t i = 0; i < container->size(); ++i)
      if (auto* shell = KorBrShell::cast(container->member(i)))
        for (std::size_t f = 0; f < shell->n_faces(); ++f) faces.push_back(shell->face(f));
    if (faces.empty()) return Hook(kAtNoFace);

    // One piece is made per usable face. A face that yields no spline is reported and skipped, so
    // the call still succeeds if at least one piece remains and the sort accepts the pieces.
    std::vector<KorXbPiecewiseQrt2Spline*> pieces;
    for (KorCgEntity* entry : faces) {
      if (!entry) {
        qrt_soft_assertion(kSource, kAtNullEntry);
        continue;
      }
      // An entry may be a surface itself or a face that carries one, so both are tried before
      // giving up on it.
      const KorCgSurface* surface = dynamic_cast<KorCgSurface*>(entry);
      if (!surface)
        if (auto* face = dynamic_cast<KorBrFace*>(entry)) surface = face->geometry();
      if (!surface) {
        qrt_soft_assertion(kSource, kAtNoSurface);
        continue;
      }
      // Spline and Bezier surfaces both carry their spline function.
      auto* controlled = dynamic_cast<const KorCgControlPointSurface*>(surface);
      // The spline handed out here has to end with an owner: either the piece takes it or it is
      // deleted below.
      KorSbQrt2Spline* spline = controlled ? controlled->get_spl2_map() : nullptr;
      if (!spline) {
        qrt_soft_assertion(kSource, kAtNoSpline);
        continue;
      }
      auto* piece = new KorXbPiecewiseQrt2Spline;
      piece->append(KorConstV, spline);
      // A pointer still set after append means the piece did not take the spline, so it is
      // reported and freed here to avoid a leak.
      if (spline) {
        qrt_soft_assertion(kSource, kAtNotTaken);
        delete spline;
      }
      pieces.push_back(piece);
    }
    faces.clear();
    // The sort works on the vector in place. If it fails, or no piece was made, whatever the
    // vector holds is still owned here and must be deleted before leaving.
    if (pieces.empty() || !korxb_piecewise_sort_surfaces(pieces)) {
      for (KorXbPiecewiseQrt2Spline* p : pieces) delete p;
      return Hook(kAtNoPieces);
    }
    // The row is read from the front piece alone. It passes to a smart pointer so that the later
    // exits free it, and the remaining pieces are deleted at once.
    std::unique_ptr<KorXbPiecewiseQrt2Spline> first(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) delete pieces[i];
    if (!first) return Hook(kAtNoFirst);

    // Clamps the spine parameter to the surface's v range, because the surface may be shorter than
    // the spine. With v ending at 0.5, a parameter of 0.9 becomes 0.5.
    t = std::min(t, first->end_param(1));
    t = std::max(t, first->start_param(1));
    KorXbPiecewiseQrt1Spline isoline;
    // Holding v fixed at t leaves a curve in u, which is the profile as it sits at that place on
    // the spine.
    if (first->isoline(KorConstV, t, isoline).failed() || isoline.empty()) return Hook(kAtNoIsoline);
    KorArray<double> params;
    // The approximation picks the parameters, so the number of points follows from the curve's
    // shape and is not fixed here.
    korxb_piecewise_approx_param(isoline.bspline(), params, 1);
    for (double u : params) {
      Kor3dPoint p;
      // A parameter that cannot be evaluated is left out of the row without failing the call.
      if (isoline.evaluate(u, KorEvalFromRight, &p, nullptr, nullptr, nullptr))
        points.Append(DRXMathPoint(p.x(), p.y(), p.z()));
    }
    return true;
  }

 private:
  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorSweepPreview, BLXSweepPreview)

class BLXKorSweepPreviewTie : public DRXExtension<BLXISweepPreviewInspection> {
 public:
  using DRXExtension<BLXISweepPreviewInspection>::DRXExtension;
  DRXISpecObject_var& GetSweep() override { return Impl()->GetSweep(); }
  void SetSweep(DRXISpecObject_var& sweep) override { Impl()->SetSweep(sweep); }
  bool GetIsolinePoints(DRXListValDRXMathPoint& points) override { return Impl()->GetIsolinePoints(points); }

 private:
  // The cast is unchecked. It holds because the dictionary entry below registers this tie for
  // BLXKorSweepPreview objects.
  BLXKorSweepPreview* Impl() const { return static_cast<BLXKorSweepPreview*>(GetExtendedObject()); }
};

// Called with the object being extended; the tie holds no data of its own and forwards each call
// to that object.
static DRXBaseUnknown* CreateTIEBLXISweepPreviewInspectionBLXKorSweepPreview(DRXBaseUnknown* object) {
  return DRXNew<BLXKorSweepPreviewTie>(object);
}
// Ties class, interface and creator together; without this entry a query for the interface would
// not reach the tie.
DRXFillDictionary(BLXKorSweepPreview, BLXISweepPreviewInspection, CreateTIEBLXISweepPreviewInspectionBLXKorSweepPreview)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  // The runtime's entry into the module. C linkage keeps the exported name unmangled so that it
  // can be found by name.
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorSweepPreview>>(clsid, CLSID_BLXFactoryAccessKorSweepPreview, iid,
                                                                    out);
}
