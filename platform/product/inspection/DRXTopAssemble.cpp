// The topological assemble operator's stand-in: faces grouped into shells
// across shared edges, each group oriented after its first face.
#include "DRXTopAssemble.h"

#include <atomic>

#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXObjectModeler.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorInvert.h"

namespace {
constexpr double kAssembleTolerance = 1.0e-3;
std::atomic<bool> g_failNextAssemble{false};

[[noreturn]] void RaiseAssembleError() {
  DRXRaise(new DRXError("AssembleFailed", "DRXTopAssemble"));
}
}  // namespace

void DRXFailNextTopAssemble(bool fail) noexcept {
  g_failNextAssemble = fail;
}

DRXTopAssemble* DRXCreateNewTopAssemble(DRXGeoFactory_var& factory, const DRXListPtr<DRXBody>& bodies) {
  return factory ? new DRXTopAssemble(bodies) : nullptr;
}

void DRXTopAssemble::Run() {
  faces_.clear();
  shells_ = 0;
  if (g_failNextAssemble.exchange(false)) RaiseAssembleError();
  KorArray<KorCgEntity*> faces;
  for (int i = 1; i <= bodies_.Size(); ++i) {
    const DRXBody* body = bodies_[i];
    const KorBrContainer* container = body ? body->GetContainer() : nullptr;
    for (std::size_t m = 0; container && m < container->size(); ++m)
      if (const KorBrShell* shell = KorBrShell::cast(container->member(m)))
        for (std::size_t f = 0; f < shell->n_faces(); ++f) faces.append(shell->face(f));
  }
  std::vector<AssembledFace> result(faces.size());
  for (std::size_t start = 0; start < faces.size(); ++start) {
    if (result[start].shell > 0) continue;
    bool ok = false;
    KorInvert invert(1, faces[start], kAssembleTolerance, ok);
    KorArray<KorArray<bool>> states;
    if (!ok || invert.make_orientation_flags(faces, states).failed()) RaiseAssembleError();
    ++shells_;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (result[i].shell > 0 || states[i].empty()) continue;
      result[i].face = static_cast<const KorBrFace*>(faces[i]);
      result[i].shell = shells_;
      result[i].orientation = states[i][0] ? -1 : 1;
    }
  }
  faces_ = std::move(result);
}
