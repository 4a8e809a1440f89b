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
//   host error it raises becomes the message (and false); a body's flag is written only for a body whose first member
//   is a shell with a face, and tells whether that first face must be
//   inverted; a summed normal perpendicular to the direction counts as not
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
    // Each body's first face, keyed by its surface (a later body wins).
    struct Entry {
      const KorCgSurface* surface;
      int body;
      const KorBrFace* face;
    };
    // A vector sorted by surface (no std::map: its node insertion would make
    // the module export a weak standard-library symbol).
    std::vector<Entry> entries;
    for (int i = 1; i <= bodies_.Size(); ++i) {
      const DRXBody* body = bodies_[i];
      const KorBrContainer* container = body ? body->GetContainer() : nullptr;
      if (!container || container->empty()) continue;
      const KorBrShell* first = KorBrShell::cast(container->member(0));
      if (first && first->n_faces() > 0 && first->face(0)->geometry())
        Enter(entries, Entry{first->face(0)->geometry(), i, first->face(0)});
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
    const std::vector<DRXTopAssemble::AssembledFace>& assembled = assemble->GetResult();
    // Each assembled shell's summed unit normal, in its assembled sense.
    std::vector<Kor3dVector> sums(assemble->GetShellCount() + 1);
    for (const DRXTopAssemble::AssembledFace& a : assembled) {
      if (!a.face || a.shell <= 0) continue;
      KorUVPar uv;
      Kor3dVector n(1, 0, 0);
      if (KorGt_center(a.face, uv).ok()) a.face->oriented_normal(uv, n);
      sums[a.shell] += n * static_cast<double>(a.orientation);
    }
    const Kor3dVector direction(x, y, z);
    for (const Entry& entry : entries) {
      const DRXTopAssemble::AssembledFace* found = nullptr;
      for (const DRXTopAssemble::AssembledFace& a : assembled)
        if (a.face == entry.face) found = &a;
      if (!found || found->shell <= 0) continue;
      const bool along = sums[found->shell].normalized() % direction > 0.0;
      flags[entry.body] = along ? (found->orientation < 0 ? 1 : 0) : (found->orientation > 0 ? 1 : 0);
    }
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
