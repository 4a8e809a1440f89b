// The topological assemble operator's stand-in: faces grouped into shells
// across shared edges, each group oriented after its first face.
#include "DRXTopAssemble.h"

#include <atomic>

#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXObjectModeler.h"
#include "DRXTopology.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorInvert.h"

namespace {
// Used both to find which faces connect and to sew the result shells, so the two steps agree on
// what coincides.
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
  // The factory is only tested, not used further. The caller owns the operator.
  return factory ? new DRXTopAssemble(bodies) : nullptr;
}

DRXTopAssemble::DRXTopAssemble(const DRXListPtr<DRXBody>& bodies) : bodies_(bodies) {}

DRXTopAssemble::~DRXTopAssemble() = default;

std::unique_ptr<DRXBody> DRXTopAssemble::TakeResultBody() {
  return std::move(result_);
}

// Works from faces_ and shells_, so Run must have filled both. Each shell number takes one pass
// over all faces, which keeps the copies in result order.
void DRXTopAssemble::BuildResultBody() {
  auto body = std::make_unique<DRXBody>("Assembled");
  for (int k = 1; k <= shells_; ++k) {
    KorArray<KorBrFace*> copies;
    for (const AssembledFace& a : faces_) {
      if (a.shell != k || !a.face) continue;
      KorBrFace* copy = a.face->clone();
      if (!copy) continue;
      DRXKeepHostSurface(copy, DRXHostSurfaceOf(a.face));
      // Flips the face's own flag when its relative orientation is -1: flag 0 becomes 1 and flag 1
      // becomes 0, while +1 keeps the flag.
      copy->set_orientation(static_cast<unsigned char>((a.face->orientation() != 0) != (a.orientation < 0) ? 1 : 0));
      copies.append(copy);
    }
    KorBrShellOptions options;
    options.tolerance = kAssembleTolerance;
    // The flags set above are already consistent, so shell creation must not orient the faces
    // again.
    options.orientate = false;
    KorBrShell* shell = nullptr;
    if (copies.empty() || KorBr_CreateShell(copies, shell, &options).failed() || !shell) {
      // Copies already placed in a shell are not deleted here, only those still on their own.
      for (KorBrFace* copy : copies)
        if (!copy->shell()) delete copy;
      RaiseAssembleError();
    }
    body->AddMember(shell);
  }
  // Stored only when all shells are built; as Run reset it at the start, a failure leaves it null.
  result_ = std::move(body);
}

void DRXTopAssemble::Run() {
  faces_.clear();
  result_.reset();
  shells_ = 0;
  // Reads and clears the switch in one step, so a single request fails a single Run. The old
  // results are already dropped at this point.
  if (g_failNextAssemble.exchange(false)) RaiseAssembleError();
  KorArray<KorCgEntity*> faces;
  for (int i = 1; i <= bodies_.Size(); ++i) {
    const DRXBody* body = bodies_[i];
    const KorBrContainer* container = body ? body->GetContainer() : nullptr;
    // Members other than shells, such as wires, add no faces. A null body or container is passed
    // over.
    for (std::size_t m = 0; container && m < container->size(); ++m)
      if (const KorBrShell* shell = KorBrShell::cast(container->member(m)))
        for (std::size_t f = 0; f < shell->n_faces(); ++f) faces.append(shell->face(f));
  }
  // Runs parallel to `faces`: index i is the same face in both, and shell 0 means not assigned
  // yet.
  std::vector<AssembledFace> result(faces.size());
  for (std::size_t start = 0; start < faces.size(); ++start) {
    // Only a face without a shell starts a new one. If A and B connect and C is apart, A starts
    // shell 1 and takes B, B is skipped, and C starts shell 2.
    if (result[start].shell > 0) continue;
    bool ok = false;
    KorInvert invert(1, faces[start], kAssembleTolerance, ok);
    KorArray<KorArray<bool>> states;
    if (!ok || invert.make_orientation_flags(faces, states).failed()) RaiseAssembleError();
    ++shells_;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      // An empty state list marks a face not reached from the start face; it is left for a later
      // start.
      if (result[i].shell > 0 || states[i].empty()) continue;
      result[i].face = static_cast<const KorBrFace*>(faces[i]);
      result[i].shell = shells_;
      // The first flag tells whether the face must be reversed to agree with the start face.
      result[i].orientation = states[i][0] ? -1 : 1;
    }
  }
  // Must come before the build, which reads faces_.
  faces_ = std::move(result);
  BuildResultBody();
}
