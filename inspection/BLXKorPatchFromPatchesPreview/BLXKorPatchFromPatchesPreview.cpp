// The patch-from-patches preview inspection: before the patch-from-patches
// operator runs, whether a feature's prepared surfaces make one four-cornered
// surface, where its corners are with their U and V directions, whether the
// feature's corner vertices sit on distinct surface corners and whether a
// candidate vertex sits on one. It reads the feature, converts the prepared
// surfaces into a kernel container and runs the kernel's surface-from-shell
// operator (corners only) and, for the shell check, the model inspection; it
// never changes the feature. Serves CLSID_BLXFactoryAccessKorPatchFromPatchesPreview;
// answers BLXIPatchFromPatchesPreviewInspection through a tie object
// registered at load.
#include <memory>

#include "BLXAssertion.h"
#include "BLXIAttributeAccess.h"
#include "BLXInspectionItf.h"
#include "BLXPatchFromPatchesCorners.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "KorBrContainer.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBtSurfaceFromShellOperator.h"
#include "KorIhVDAModelInspectionOperator.h"

namespace {
// Each of the four public questions follows the same path. Prepare reads the feature, its prepared
// surfaces and the tolerances into a Prepared record and picks a shell, a surface-from-shell
// operator is built on that shell, and SurfaceCorners runs it and fetches the corners. What
// differs is which values are read, how strictly shells are counted and which failures are
// reported. The feature, the attribute index and the component have to be set on the object first,
// because Prepare reads all three. Callers come in through the tie, which forwards each call to
// the extended object.
constexpr const char* kPfpPreviewSource = "BLXKorPatchFromPatchesPreview.m/src/BLXKorPatchFromPatchesPreview";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoFeature = 96;
constexpr int kAtNoAttributeAccess = 103;
constexpr int kAtNoPreparedSurfaces = 111;
constexpr int kAtNoResolution = 124;
constexpr int kAtNoG1Tolerance = 133;
constexpr int kAtNoExtensionFactor = 141;
constexpr int kAtNoFactory = 150;
constexpr int kAtNoContainer = 164;
constexpr int kAtNoShell = 181;
// A failed surface operation reports this position and the next one together, see SurfaceCorners.
constexpr int kAtSurfaceStep = 214;
constexpr int kAtSurfaceFailed = 221;
constexpr int kAtInspectionFailed = 281;
constexpr int kAtCornerWithoutGeometry = 322;
constexpr int kAtCandidateContainer = 372;
constexpr int kAtCandidateWithoutGeometry = 384;
constexpr int kAtCandidateWithoutVertex = 391;

constexpr double kPfpPreviewPi = 3.14159265358979323846;

void PfpReport(int position) {
  BLXSoftAssertion(kPfpPreviewSource, position);
}

// What a compute method needs to read.
enum class Reads { G1Only, ResolutionAndG1, ResolutionG1AndExtension };

// The inputs every compute method starts from.
struct Prepared {
  BLXIAttributeAccess_var feature;
  DRXBaseUnknown_var surfaces;
  // Stays 0 when the prepared surfaces do not offer BLXIPrepareSurfaces. The capture limit is then
  // 0 as well, and only a vertex lying exactly on a corner is accepted.
  double resolution = 0.0;
  double g1 = 0.0;
  int extension = 0;
  DRXGeoFactory_var factory;
  KorBtContainer* container = nullptr;  // the services' own
  // Points at a member of the container above, so it is not to be deleted here.
  const KorBrShell* shell = nullptr;
};

// A direction of unit length: kept when its squared length is exactly 1,
// (1, 0, 0) for none, else divided by its length.
DRXMathDirection PfpUnit(const Kor3dVector& d) {
  // The test for exactly 1 passes a unit vector through without rounding it again, and the test
  // for 0 keeps the division below from dividing by zero. For example (0, 3, 4) has squared length
  // 25 and becomes (0, 0.6, 0.8).
  const double squared = d.sq_length();
  if (squared == 1.0) return DRXMathDirection(d.x(), d.y(), d.z());
  if (squared == 0.0) return DRXMathDirection(1.0, 0.0, 0.0);
  const double length = d.length();
  return DRXMathDirection(d.x() / length, d.y() / length, d.z() / length);
}

// The first vertex of a container, for the corner checks.
const KorBrVertex* PfpFirstVertex(const KorBtContainer* container) {
  if (!container) return nullptr;
  // Only direct members are looked at. A container that holds just a shell therefore gives null,
  // even though the shell has vertices of its own. A null member fails the cast and is passed
  // over.
  for (KorCgEntity* member : *container)
    if (auto* vertex = dynamic_cast<const KorBrVertex*>(member)) return vertex;
  return nullptr;
}
}  // namespace

class BLXKorPatchFromPatchesPreview : public BLXPatchFromPatchesPreview {
  DRX_DECLARE_CLASS(BLXKorPatchFromPatchesPreview)
 public:
  bool GetSurfaceCornersAndUVDirections(DRXListValDRXMathPoint& points, DRXListValDRXMathDirection& u,
                                        DRXListValDRXMathDirection& v) override {
    // The lists are emptied before anything can fail, so a refusal never leaves the caller with
    // results of an earlier call.
    points.RemoveAll();
    u.RemoveAll();
    v.RemoveAll();
    Prepared in;
    // The first shell is enough here: with two shells the corners of the first are still
    // delivered, while the checks below refuse such a feature.
    if (!Prepare(in, Reads::G1Only, true, true, false)) return false;
    // All four methods build the operator with the same arguments. Keep them equal, or the corners
    // shown to the user and the corners checked could come from different surfaces.
    KorBtSurfaceFromShellOperator op(in.shell, nullptr, in.g1, 3, 3, 0.1, 0.1);
    KorArray<Kor3dPoint> corners;
    // Must come before the directions are asked for, since it runs the operation they are read
    // from. Of the corner array only the size is used below.
    if (!SurfaceCorners(op, corners)) return false;
    // The operator numbers corners from 1, hence the loop bounds. Each pass appends once to every
    // list, so equal positions in the three lists belong to the same corner.
    for (std::size_t i = 1; i <= corners.size(); ++i) {
      Kor3dPoint point;
      Kor3dVector du, dv;
      op.get_surface_uv_directions(static_cast<int>(i), point, du, dv);
      points.Append(DRXMathPoint(point.x(), point.y(), point.z()));
      u.Append(PfpUnit(du));
      v.Append(PfpUnit(dv));
    }
    return true;
  }

  bool CheckPreparedShell() override {
    Prepared in;
    // Exactly one shell is required. A missing factory, container or shell makes the answer false
    // without a report, but unreadable attributes are still reported.
    if (!Prepare(in, Reads::ResolutionAndG1, false, false, false)) return false;
    KorArray<KorCgEntity*> entities;
    entities.append(const_cast<KorBrShell*>(in.shell));
    KorIhVDAModelTolerances tolerances;
    tolerances.model_resolution = in.resolution;
    tolerances.min_g1_quality = in.g1;
    // The quality range runs from the feature's own G1 angle up to pi.
    tolerances.max_g1_quality = kPfpPreviewPi;
    tolerances.quality_points = 90;
    tolerances.transition_quality_interpretation = false;
    KorIhVDAModelInspectionOperator inspection(entities, tolerances);
    // Clearing first makes the count below cover this run only.
    inspection.clear_reports();
    if (inspection.perform_inspection(3).failed()) {
      PfpReport(kAtInspectionFailed);
      return false;
    }
    // A single report is enough to refuse the shell, and the surface is then not computed at all.
    if (inspection.n_reports() != 0) return false;
    KorBtSurfaceFromShellOperator op(in.shell, nullptr, in.g1, 3, 3, 0.1, 0.1);
    KorArray<Kor3dPoint> corners;
    // Exactly four corners are demanded here, whereas the two corner checks accept four or more.
    return SurfaceCorners(op, corners) && corners.size() == 4;
  }

  // A corner that cannot be read, converted or resolved to a vertex with a point is left unset and
  // does not count against the feature. With no corner set the answer is true, provided the single
  // shell yields a surface with at least four corners.
  bool CheckPatchCorners() override {
    Prepared in;
    if (!Prepare(in, Reads::ResolutionG1AndExtension, false, true, false)) return false;
    Kor3dPoint points[4];
    bool set[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
      DRXBaseUnknown_var object;
      // The corners are spec object attributes 1 to 4, so k = 0 reads attribute 1.
      if (FAILED(in.feature->GetSpecObjAttrib(1 + k, object, nullptr, BLXIAttributeAccess::BLX_Elements, nullptr)))
        continue;
      KorBtContainer* container = nullptr;
      if (!services_.get_container(in.factory, object.get(), container, 0, false, false, false).ok() || !container)
        continue;
      const KorBrVertex* vertex = PfpFirstVertex(container);
      if (!vertex) continue;
      // The point may only be read once it is known to be attached.
      if (!vertex->geometry_attached()) {
        PfpReport(kAtCornerWithoutGeometry);
        continue;
      }
      points[k] = vertex->geometry();
      set[k] = true;
    }
    KorBtSurfaceFromShellOperator op(in.shell, nullptr, in.g1, 3, 3, 0.1, 0.1);
    KorArray<Kor3dPoint> corners;
    if (!SurfaceCorners(op, corners) || corners.size() < 4) return false;
    // The limit is compared with a squared distance. With factor 20 and resolution 0.001 it is
    // 0.02: a vertex 0.14 away gives 0.0196 and is captured, one 0.15 away gives 0.0225 and is
    // not.
    const double limit = static_cast<double>(in.extension) * in.resolution;
    // Holds 1-based surface corner numbers, with 0 for a corner that was not set.
    int numbers[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      if (!set[k]) continue;
      numbers[k] = blx_pfp_preview::FindNearestCorner(points[k], corners, limit);
      if (numbers[k] == 0) return false;
    }
    // No two set corners may share a surface corner. Numbers 1, 1, 3, 4 are refused, while 1, 0,
    // 0, 4 pass because unset corners are left out of the comparison.
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        if (numbers[a] != 0 && numbers[a] == numbers[b]) return false;
    return true;
  }

  // The surface is computed before the candidate is looked at, so an unusable shell gives false
  // without any report about the candidate. Unlike an unset corner in CheckPatchCorners, a
  // candidate without a container, vertex or point is refused and reported.
  bool IsVertexAtSurfaceCorner(DRXISpecObject_var& candidate) override {
    Prepared in;
    if (!Prepare(in, Reads::ResolutionG1AndExtension, false, true, true)) return false;
    KorBtSurfaceFromShellOperator op(in.shell, nullptr, in.g1, 3, 3, 0.1, 0.1);
    KorArray<Kor3dPoint> corners;
    if (!SurfaceCorners(op, corners) || corners.size() < 4) return false;
    KorBtContainer* container = nullptr;
    if (!services_.get_container(in.factory, candidate.get(), container, 0, false, false, false).ok() || !container) {
      PfpReport(kAtCandidateContainer);
      return false;
    }
    const KorBrVertex* vertex = PfpFirstVertex(container);
    if (!vertex) {
      PfpReport(kAtCandidateWithoutVertex);
      return false;
    }
    if (!vertex->geometry_attached()) {
      PfpReport(kAtCandidateWithoutGeometry);
      return false;
    }
    const double limit = static_cast<double>(in.extension) * in.resolution;
    return blx_pfp_preview::FindNearestCorner(vertex->geometry(), corners, limit) != 0;
  }

 private:
  // The common preparation: the feature, its prepared surfaces and the
  // values the method reads, the factory, the container and its shell.
  // `firstShell` takes the first shell met; otherwise exactly one shell must
  // be there. `reportFactory` and `reportContainer` report a missing factory
  // and failed containers or shells to the assertion hook.
  bool Prepare(Prepared& in, Reads reads, bool firstShell, bool reportFactory, bool reportContainer) {
    // feature_, attribute_ and component_ are inherited members that must have been set before the
    // call.
    if (!feature_) {
      PfpReport(kAtNoFeature);
      return false;
    }
    in.feature = BLXIAttributeAccess_var(feature_.get());
    if (!in.feature) {
      PfpReport(kAtNoAttributeAccess);
      return false;
    }
    // An attribute index the feature does not have ends here, for example 7 on a feature with
    // attributes 0 to 4.
    if (FAILED(in.feature->GetSpecObjAttrib(attribute_, in.surfaces, &component_, BLXIAttributeAccess::BLX_Objects,
                                            nullptr))) {
      PfpReport(kAtNoPreparedSurfaces);
      return false;
    }
    // The resolution is parameter 0 of the prepared surfaces object, whereas the G1 angle below is
    // parameter 0 of the feature itself.
    if (reads != Reads::G1Only) {
      DRX_var<BLXIPrepareSurfaces> prepared(in.surfaces.get());
      // Access is requested only if the object really is a surface preparation. For any other
      // object it stays null, the read is skipped and preparation goes on with resolution 0.
      BLXIAttributeAccess_var access(prepared ? in.surfaces.get() : nullptr);
      if (access && FAILED(access->GetParmAttrib(0, in.resolution, nullptr))) {
        PfpReport(kAtNoResolution);
        return false;
      }
    }
    if (FAILED(in.feature->GetParmAttrib(0, in.g1, nullptr))) {
      PfpReport(kAtNoG1Tolerance);
      return false;
    }
    if (reads == Reads::ResolutionG1AndExtension && FAILED(in.feature->GetIntAttrib(0, in.extension, nullptr))) {
      PfpReport(kAtNoExtensionFactor);
      return false;
    }
    if (FAILED(GetFactory(in.factory))) {
      if (reportFactory) PfpReport(kAtNoFactory);
      return false;
    }
    if (!services_.get_container(in.factory, in.surfaces.get(), in.container, 0, false, false, false).ok() ||
        !in.container) {
      if (reportContainer) PfpReport(kAtNoContainer);
      return false;
    }
    int shells = 0;
    // Without firstShell the loop runs to the end to count the shells, and in.shell is left at the
    // last one. That is harmless because any count other than 1 is refused below.
    for (KorCgEntity* member : *in.container) {
      if (!member || !member->isA(KorBrShell::type_id())) continue;
      ++shells;
      in.shell = KorBrShell::cast(member);
      if (firstShell) break;
    }
    if (!in.shell || (!firstShell && shells != 1)) {
      if (reportContainer) PfpReport(kAtNoShell);
      return false;
    }
    return true;
  }

  // Step 2 of the surface from the shell: the surface's corners.
  static bool SurfaceCorners(KorBtSurfaceFromShellOperator& op, KorArray<Kor3dPoint>& corners) {
    // One failure leaves two reports, and the corner array is then not filled.
    if (!op.perform_operation(2).normal()) {
      PfpReport(kAtSurfaceStep);
      PfpReport(kAtSurfaceFailed);
      return false;
    }
    op.get_surface_corners(corners);
    return true;
  }

  // Supplies the containers of the prepared surfaces as well as those of the corner and candidate
  // objects.
  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorPatchFromPatchesPreview, BLXPatchFromPatchesPreview)

class BLXKorPatchFromPatchesPreviewTie : public DRXExtension<BLXIPatchFromPatchesPreviewInspection> {
 public:
  using DRXExtension<BLXIPatchFromPatchesPreviewInspection>::DRXExtension;
  DRXISpecObject_var& GetPatchFromPatches() override { return Impl()->GetPatchFromPatches(); }
  void SetPatchFromPatches(DRXISpecObject_var& feature) override { Impl()->SetPatchFromPatches(feature); }
  void SetPrepareSurfaceAttribID(int index) override { Impl()->SetPrepareSurfaceAttribID(index); }
  void SetPrepareSurfaceComponentID(const GUID& component) override { Impl()->SetPrepareSurfaceComponentID(component); }
  bool GetSurfaceCornersAndUVDirections(DRXListValDRXMathPoint& points, DRXListValDRXMathDirection& u,
                                        DRXListValDRXMathDirection& v) override {
    return Impl()->GetSurfaceCornersAndUVDirections(points, u, v);
  }
  bool CheckPreparedShell() override { return Impl()->CheckPreparedShell(); }
  bool CheckPatchCorners() override { return Impl()->CheckPatchCorners(); }
  bool IsVertexAtSurfaceCorner(DRXISpecObject_var& candidate) override {
    return Impl()->IsVertexAtSurfaceCorner(candidate);
  }

 private:
  // The cast is unchecked. It relies on the tie being created only on objects of this class, which
  // is the class the registration below names.
  BLXKorPatchFromPatchesPreview* Impl() const {
    return static_cast<BLXKorPatchFromPatchesPreview*>(GetExtendedObject());
  }
};

static DRXBaseUnknown* CreateTIEBLXIPatchFromPatchesPreviewInspectionBLXKorPatchFromPatchesPreview(
    DRXBaseUnknown* object) {
  return DRXNew<BLXKorPatchFromPatchesPreviewTie>(object);
}
// Links class, interface and creator function, so a request for the interface on the class gets a
// tie. A change to any of the three names has to be made here too.
DRXFillDictionary(BLXKorPatchFromPatchesPreview, BLXIPatchFromPatchesPreviewInspection,
                  CreateTIEBLXIPatchFromPatchesPreviewInspectionBLXKorPatchFromPatchesPreview)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorPatchFromPatchesPreview>>(
      clsid, CLSID_BLXFactoryAccessKorPatchFromPatchesPreview, iid, out);
}
