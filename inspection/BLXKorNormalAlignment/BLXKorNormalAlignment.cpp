// The normal-alignment inspection: which surfaces to invert so that all
// normals point consistently, relative to a reference direction (bodies
// assembled along shared edges, each assembled shell turned so that its mean
// normal points along the direction) or to a reference face. Serves
// CLSID_BLXFactoryAccessKorNormalAlignment; answers
// BLXINormalAlignmentInspection through a tie object registered at load.
//
// Choices callers rely on:
// - Flags are read and written at positions 1..n; a flags list shorter than
//   the bodies (by direction) or the face entities (by reference face) is
//   refused with false and no flag written.
// - By direction: the bodies are assembled by DRXCreateNewTopAssemble; a
//   host error it raises becomes the message (and false); a body's flag is
//   written only for a body whose first domain is a shell whose first cell is
//   a face with a surface, and tells whether that first face must be
//   inverted; of bodies whose first faces share a surface only the last is
//   written; a summed normal perpendicular to the direction counts as not
//   along it.
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "BLXInspectionItf.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXObjectModeler.h"
#include "DRXTopAssemble.h"
#include "DRXTopology.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSurface.h"
#include "KorGtPosition.h"
#include "KorInvert.h"

class BLXKorNormalAlignment : public BLXNormalAlignment {
  DRX_DECLARE_CLASS(BLXKorNormalAlignment)
 public:
  bool AlignNormalsToDirection(double x, double y, double z, DRXRawCollint& flags, DRXUnicodeString& message) override {
    message = DRXUnicodeString();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    if (flags.Size() < bodies_.Size()) return false;
    // Each body's first face (cell 1 of its first domain, a shell), keyed by
    // its host surface; a later body on the same surface wins. A vector
    // sorted by surface (no std::map: its node insertion would make the
    // module export a weak standard-library symbol).
    std::vector<AlignEntry> entries;
    for (int i = 1; i <= bodies_.Size(); ++i) {
      const DRXBody* body = bodies_[i];
      if (!body || body->GetNbDomains() < 1) continue;
      const DRXDomain* domain = body->GetDomain(1, 0);
      if (!domain || !domain->IsATypeOf(DRXShellTypeId) || domain->GetNbCells() < 1) continue;
      short o = 1;
      const DRXCell* cell = domain->GetCell(1, &o);
      const DRXSurface* surface = cell && cell->IsATypeOf(DRXFaceTypeId) ? cell->GetSurface(0) : nullptr;
      if (surface) Enter(entries, AlignEntry{surface->GetKorSurface(), i, o, -1});
    }
    // In surface order (insertion sort by index: the iterator comparisons
    // of the library's sort would be exported by the module).
    for (std::size_t i = 1; i < entries.size(); ++i)
      for (std::size_t j = i; j > 0 && std::less<const KorCgSurface*>()(entries[j].surface, entries[j - 1].surface);
           --j)
        std::swap(entries[j], entries[j - 1]);
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    // Assemble the bodies; a host error of the assemble becomes the message.
    std::unique_ptr<DRXTopAssemble> assemble(DRXCreateNewTopAssemble(factory, bodies_));
    if (!assemble) return false;
    DRXXHContext context;
    if (!context.Run([&] { assemble->Run(); })) {
      DRXBaseUnknown* error = context.GetError();
      if (auto* hostError = error ? dynamic_cast<DRXError*>(error->GetImpl()) : nullptr)
        message = hostError->GetNLSMessage();
      if (error) error->Release();
      return false;
    }
    std::unique_ptr<DRXBody> result = assemble->TakeResultBody();
    assemble.reset();
    if (!result) return false;
    // Per assembled shell: its summed unit face normals in the shell's sense;
    // each input face found there records the shell and whether it keeps its
    // orientation.
    const DRXMathVector direction(x, y, z);
    std::vector<int> invert;
    for (int i = 1; i <= result->GetNbDomains(); ++i) {
      invert.push_back(0);
      const DRXDomain* domain = result->GetDomain(i, 0);
      if (!domain || !domain->IsATypeOf(DRXShellTypeId)) continue;
      DRXMathVector sum;
      for (int j = 1; j <= domain->GetNbCells(); ++j) {
        short o = 1;
        const DRXCell* cell = domain->GetCell(j, &o);
        if (!cell || !cell->IsATypeOf(DRXFaceTypeId)) continue;
        const DRXSurface* surface = cell->GetSurface(0);
        DRXSurParam at;
        DRXMathVector n(1.0, 0.0, 0.0);
        if (surface && SUCCEEDED(cell->GetParamInside(at))) surface->EvalNormal(at, n);
        if (cell->GetOrientation() * o < 0) n = UnitOrXAxis(-n);
        sum += n;
        if (!surface) continue;
        for (AlignEntry& entry : entries)
          if (entry.surface == surface->GetKorSurface()) {
            flags[entry.body] = entry.orientation == o ? 1 : 0;
            entry.shell = i;
          }
      }
      sum.Normalize();
      if (sum * direction > 0.0) invert.back() = 1;
    }
    for (const AlignEntry& entry : entries)
      if (entry.shell > 0 && invert[static_cast<std::size_t>(entry.shell - 1)] != 0)
        flags[entry.body] = flags[entry.body] == 0 ? 1 : 0;
    return true;
  }

  bool AlignNormalsToReferenceFace(int reference, DRXRawCollint& flags, double tolerance) override {
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    std::vector<KorBtContainer*> containers;
    if (!services_.get_containers(factory, faces_, containers, 0, false, false, false).ok()) return false;
    KorArray<KorCgEntity*> entities;
    for (KorBtContainer* c : containers)
      if (!c || KorBt_extract_from_container(c, entities, nullptr, true, false).failed()) return false;
    if (reference < 1 || reference > static_cast<int>(entities.size())) return false;
    if (flags.Size() < static_cast<int>(entities.size())) return false;
    bool ok = false;
    KorInvert invert(1, entities[reference - 1], tolerance, ok);
    if (!ok) return false;
    KorArray<KorArray<bool>> result;
    if (invert.make_orientation_flags(entities, result).failed()) return false;
    const int r = flags[reference];
    for (std::size_t i = 0; i < result.size(); ++i) {
      if (static_cast<int>(i) == reference - 1) continue;
      const bool inverted = !result[i].empty() && result[i][0];
      flags[static_cast<int>(i) + 1] = inverted ? (r == 0 ? 1 : 0) : r;
    }
    return !result.empty();
  }

 private:
  struct AlignEntry {
    const KorCgSurface* surface;
    int body;
    short orientation;
    int shell;
  };
  // A unit vector: kept when of squared length exactly 1, the x axis when
  // null, else divided by its length.
  static DRXMathVector UnitOrXAxis(DRXMathVector v) {
    const double sq = v.SquareNorm();
    if (sq == 1.0) return v;
    if (sq == 0.0) return DRXMathVector(1.0, 0.0, 0.0);
    return v / std::sqrt(sq);
  }
  template <class Entries, class Entry>
  static void Enter(Entries& entries, const Entry& entry) {
    for (auto& e : entries)
      if (e.surface == entry.surface) {
        e = entry;
        return;
      }
    entries.push_back(entry);
  }

  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorNormalAlignment, BLXNormalAlignment)

class BLXKorNormalAlignmentTie : public DRXExtension<BLXINormalAlignmentInspection> {
 public:
  using DRXExtension<BLXINormalAlignmentInspection>::DRXExtension;
  DRXListValDRXISpecObject_var& GetFaceSpecs() override { return Impl()->GetFaceSpecs(); }
  void SetFaceSpecs(DRXListValDRXISpecObject_var& faces) override { Impl()->SetFaceSpecs(faces); }
  bool AlignNormalsToDirection(double x, double y, double z, DRXRawCollint& flags, DRXUnicodeString& message) override {
    return Impl()->AlignNormalsToDirection(x, y, z, flags, message);
  }
  bool AlignNormalsToReferenceFace(int reference, DRXRawCollint& flags, double tolerance) override {
    return Impl()->AlignNormalsToReferenceFace(reference, flags, tolerance);
  }
  DRXListPtrDRXBody& GetBodyList() override { return Impl()->GetBodyList(); }
  void SetBodyList(DRXListPtrDRXBody& bodies) override { Impl()->SetBodyList(bodies); }

 private:
  BLXKorNormalAlignment* Impl() const { return static_cast<BLXKorNormalAlignment*>(GetExtendedObject()); }
};

static DRXBaseUnknown* CreateTIEBLXINormalAlignmentInspectionBLXKorNormalAlignment(DRXBaseUnknown* object) {
  return DRXNew<BLXKorNormalAlignmentTie>(object);
}
DRXFillDictionary(BLXKorNormalAlignment, BLXINormalAlignmentInspection,
                  CreateTIEBLXINormalAlignmentInspectionBLXKorNormalAlignment)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorNormalAlignment>>(clsid, CLSID_BLXFactoryAccessKorNormalAlignment,
                                                                       iid, out);
}
