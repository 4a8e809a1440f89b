// The shell position inspection: the centre of a shell in normalised face
// parameters, the point and first derivatives at normalised parameters of one
// of its faces, and the projection of a point onto it. Serves
// CLSID_BLXFactoryAccessKorShellPosition; answers BLXIShellPositionInspection
// through a tie object registered at load.
#include <cmath>
#include <memory>

#include "BLXAssertion.h"
#include "BLXInspectionItf.h"
#include "BLXUtlHX2ToQrtMap.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorGtPosition.h"

namespace {
// This text goes with every number passed to Fail, so a report is identified by the pair. The
// tests find it by the name after the last slash.
constexpr const char* kSource = "BLXKorShellPosition.m/src/BLXKorShellPosition";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtEvalConversion = 209;
// Evaluation and projection test the same container conditions but report different numbers, so a
// report also tells which of the two methods refused.
constexpr int kAtEvalNoContainer = 213;
constexpr int kAtEvalEmptyContainer = 217;
constexpr int kAtEvalNoShell = 223;
constexpr int kAtEvalFaceIndex = 231;
constexpr int kAtEvalFlatU = 240;
constexpr int kAtEvalFlatV = 247;
constexpr int kAtProjectConversion = 288;
constexpr int kAtProjectNoContainer = 292;
constexpr int kAtProjectEmptyContainer = 296;
constexpr int kAtProjectNoShell = 302;
constexpr int kAtProjectFailed = 315;
constexpr int kAtProjectNoFace = 320;
constexpr int kAtProjectFlatU = 336;
constexpr int kAtProjectFlatV = 343;

// Flattens a kernel vector into the caller's plain array. Points go through their vector() first,
// so one helper serves both points and derivatives.
void Copy(const Kor3dVector& v, double out[3]) {
  out[0] = v.x();
  out[1] = v.y();
  out[2] = v.z();
}

// The shell of a container holding exactly one entity, which is a shell.
KorBrShell* SingleShell(const KorBtContainer* container) {
  if (!container || container->size() != 1) return nullptr;
  return KorBrShell::cast(container->member(0));
}
}  // namespace

// Holds the three computations behind the tie. They read the inherited shell_ and convert it
// through services_ on every call, so nothing is cached between calls. GetShellCenter can fall
// back on domain_ and fails silently, while the other two need shell_ and report the failures that
// follow their argument checks through Fail.
class BLXKorShellPosition : public BLXShellPosition {
  DRX_DECLARE_CLASS(BLXKorShellPosition)
 public:
  // Outputs get their starting values before anything can fail, so a caller always reads face 1,
  // the middle (0.5, 0.5) and orientation 1 on an early exit. Here faceNumber counts from 1,
  // unlike the index taken by EvaluateAtNormalizedUV.
  bool GetShellCenter(int& faceNumber, double& u, double& v, int& orientation) override {
    faceNumber = 1;
    u = v = 0.5;
    orientation = 1;
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    // The shell: from the shell object when one is set, else mapped from the
    // domain (the mapped entity lives for this call; one of another kind is
    // no shell).
    KorBrShell* shell = nullptr;
    std::unique_ptr<KorCgEntity> mapped;
    // A shell object takes precedence: when it is set but gives no single shell, the domain is not
    // tried as a substitute.
    if (shell_) {
      KorBtContainer* container = nullptr;
      if (services_.get_container(factory, shell_.get(), container, 0, false, false, false).ok())
        shell = SingleShell(container);
    } else if (domain_) {
      BLXUtlHX2ToQrtDirective directive(factory);
      directive.set_try_to_keep_iso_curves(true);
      KorCgEntity* entity = nullptr;
      if (BLXUtlHX2ToQrtMap::map_domain(directive, domain_, entity, nullptr).ok() && entity) {
        // Ownership is taken before the cast, so an entity that turns out not to be a shell is
        // still released. The shell pointer is borrowed from mapped and must not outlive this
        // call.
        mapped.reset(entity);
        shell = KorBrShell::cast(entity);
      }
    } else {
      return false;
    }
    if (!shell || shell->n_faces() == 0) return false;
    KorBrFace* face = nullptr;
    KorUVPar uv;
    bool result = false;
    if (KorGt_center(shell, face, uv).ok() && face) {
      const KorInterval ru = face->range_u(), rv = face->range_v();
      // Both lengths must be positive because they are divisors below, and the centre must lie
      // within the ranges so that the results stay in 0 to 1. If a check fails, u and v keep 0.5.
      if (!ru.is_empty() && !rv.is_empty() && ru.contains(uv.u()) && rv.contains(uv.v()) && ru.length() > 0.0 &&
          rv.length() > 0.0) {
        // Maps the face parameter linearly onto 0 to 1: with a range from 2 to 6, a centre at 3
        // gives (3 - 2) / 4 = 0.25.
        u = (uv.u() - ru.start()) / ru.length();
        v = (uv.v() - rv.start()) / rv.length();
        result = true;
        // The kernel index counts from 0, so index 0 is reported as face 1. A negative index
        // leaves the starting value 1.
        const long at = shell->index_of(face);
        if (at >= 0) faceNumber = static_cast<int>(at) + 1;
      }
    }
    // Runs even when no centre was found. faceNumber is then still 1, so the orientation is that
    // of the first face although the method returns false.
    if (KorBrFace* oriented = shell->face(static_cast<std::size_t>(faceNumber - 1)))
      orientation = oriented->orientation_to_shell();
    return result;
  }

  // Takes a face index counted from 0. The checks run from the cheapest to the most specific, and
  // outputs are written after the last of them, so a refused call leaves the caller's arrays as
  // they were.
  bool EvaluateAtNormalizedUV(unsigned int index, const double* u, const double* v, double point[3], double du[3],
                              double dv[3]) override {
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    // Missing or non-finite parameters are refused before any evaluation.
    if (!u || !v || !point || !du || !dv || !std::isfinite(*u) || !std::isfinite(*v)) return false;
    KorBtContainer* container = nullptr;
    if (!services_.get_container(factory, shell_.get(), container, 0, false, false, false).ok())
      return Fail(kAtEvalConversion);
    if (!container) return Fail(kAtEvalNoContainer);
    if (container->empty()) return Fail(kAtEvalEmptyContainer);
    KorBrShell* shell = SingleShell(container);
    if (!shell || shell->n_faces() == 0) return Fail(kAtEvalNoShell);
    // The bound is tested before face() is called, so an index equal to the face count never
    // reaches the shell.
    KorBrFace* face = index < shell->n_faces() ? shell->face(index) : nullptr;
    if (!face) return Fail(kAtEvalFaceIndex);
    const KorUVPar lo = face->uv_min(), hi = face->uv_max();
    // Written as a negated comparison so that a NaN extent is refused along with a zero or
    // negative one.
    if (!(hi.u() - lo.u() > 0.0)) return Fail(kAtEvalFlatU);
    if (!(hi.v() - lo.v() > 0.0)) return Fail(kAtEvalFlatV);
    Kor3dPoint p;
    Kor3dVector su, sv;
    // Turns the normalised pair into face parameters: for a box from 2 to 6, 0.25 gives 3 and 1.5
    // gives 8, outside the box. The derivatives are passed on as the face returns them, without
    // scaling by the box extents.
    face->evaluate(KorUVPar(lo.u() + (hi.u() - lo.u()) * *u, lo.v() + (hi.v() - lo.v()) * *v), &p, &su, &sv, nullptr,
                   nullptr, nullptr);
    Copy(p.vector(), point);
    Copy(su, du);
    Copy(sv, dv);
    return true;
  }

  // Finds the foot of a point on the shell, then describes it by derivatives and by parameters
  // normalised over the box of the face it fell on. The trimmed flag is handed unchanged to the
  // kernel projection.
  bool ProjectPoint(const double point[3], bool trimmed, int& index, double foot[3], double du[3], double dv[3],
                    double& u, double& v) override {
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    if (!point || !foot || !du || !dv) return false;
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return false;
    KorBtContainer* container = nullptr;
    if (!services_.get_container(factory, shell_.get(), container, 0, false, false, false).ok())
      return Fail(kAtProjectConversion);
    if (!container) return Fail(kAtProjectNoContainer);
    if (container->empty()) return Fail(kAtProjectEmptyContainer);
    KorBrShell* shell = SingleShell(container);
    if (!shell || shell->n_faces() == 0) return Fail(kAtProjectNoShell);
    Kor3dPoint at;
    KorBrFace* face = nullptr;
    KorUVPar uv;
    int where = 0;
    if (!KorGt_project_point(Kor3dPoint(point[0], point[1], point[2]), shell, trimmed, at, face, uv, where).ok())
      return Fail(kAtProjectFailed);
    // Everything below reads the face, so a projection that succeeds without naming one is refused
    // with its own number.
    if (!face) return Fail(kAtProjectNoFace);
    // First write to an output: the projection fills locals, so every refusal above leaves the
    // caller's values alone.
    index = where;
    Copy(at.vector(), foot);
    Copy(face->du(uv), du);
    Copy(face->dv(uv), dv);
    const KorUVPar lo = face->uv_min(), hi = face->uv_max();
    // The extent is tested before the division that uses it, separately for U and V so that the
    // report names the flat direction.
    if (!(hi.u() - lo.u() > 0.0)) return Fail(kAtProjectFlatU);
    u = (uv.u() - lo.u()) / (hi.u() - lo.u());
    if (!(hi.v() - lo.v() > 0.0)) return Fail(kAtProjectFlatV);
    v = (uv.v() - lo.v()) / (hi.v() - lo.v());
    return true;
  }

 private:
  // Reports the position and returns false, which lets each refusal be a single return statement.
  static bool Fail(int at) {
    BLXSoftAssertion(kSource, at);
    return false;
  }
  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorShellPosition, BLXShellPosition)

class BLXKorShellPositionTie : public DRXExtension<BLXIShellPositionInspection> {
 public:
  using DRXExtension<BLXIShellPositionInspection>::DRXExtension;
  DRXISpecObject_var& GetShellSpec() override { return Impl()->GetShellSpec(); }
  void SetShellSpec(DRXISpecObject_var& shell) override { Impl()->SetShellSpec(shell); }
  DRXDomain* GetShellDomain() override { return Impl()->GetShellDomain(); }
  void SetShellDomain(DRXDomain* domain) override { Impl()->SetShellDomain(domain); }
  bool GetShellCenter(int& faceNumber, double& u, double& v, int& orientation) override {
    return Impl()->GetShellCenter(faceNumber, u, v, orientation);
  }
  bool EvaluateAtNormalizedUV(unsigned int face, const double* u, const double* v, double point[3], double du[3],
                              double dv[3]) override {
    return Impl()->EvaluateAtNormalizedUV(face, u, v, point, du, dv);
  }
  bool ProjectPoint(const double point[3], bool trimmed, int& index, double foot[3], double du[3], double dv[3],
                    double& u, double& v) override {
    return Impl()->ProjectPoint(point, trimmed, index, foot, du, dv, u, v);
  }

 private:
  // The cast is unchecked. It holds because the dictionary entry below ties this extension to
  // BLXKorShellPosition; registering it for another class would break it.
  BLXKorShellPosition* Impl() const { return static_cast<BLXKorShellPosition*>(GetExtendedObject()); }
};

static DRXBaseUnknown* CreateTIEBLXIShellPositionInspectionBLXKorShellPosition(DRXBaseUnknown* object) {
  return DRXNew<BLXKorShellPositionTie>(object);
}
DRXFillDictionary(BLXKorShellPosition, BLXIShellPositionInspection,
                  CreateTIEBLXIShellPositionInspectionBLXKorShellPosition)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorShellPosition>>(clsid, CLSID_BLXFactoryAccessKorShellPosition, iid,
                                                                     out);
}
