// DRXCreateNewTopAssemble: stand-in of the host's topological assemble
// operator on a list of bodies. Run sews the faces of the bodies' shells into
// connected shells across edges that coincide within the tolerance, orients
// each assembled shell consistently (after its first face in body order) and
// keeps the faces' own surfaces. Errors are raised in the host error context.
//
// Choices callers rely on:
// - Tolerance 1e-3 model units (the topology point tolerance).
// - Result: one entry per face of the bodies' shells, in body, shell and face
//   order: the face, the number of its assembled shell (1-based, in the order
//   the shells are found) and its orientation in that shell relative to its
//   own (+1 kept, -1 reversed).
// - Result body (TakeResultBody, the caller's): one shell domain per
//   assembled shell, in shell order, of copies of its faces in result order,
//   sewn across their shared edges, each face oriented as in its assembled
//   shell; each copy keeps its original's host surface (DRXKeepHostSurface).
// - Failure: DRXError "AssembleFailed" of the catalogue "DRXTopAssemble" is
//   raised (DRXRaise), also when the failure switch DRXFailNextTopAssemble was
//   set (the switch then clears itself).
#pragma once

#include <memory>
#include <vector>

#include "BLXBody.h"
#include "BLXInspectExport.h"
#include "DRXCollections.h"

class DRXBody;
class KorBrFace;

class BLX_INSPECT_API DRXTopAssemble {
 public:
  struct AssembledFace {
    const KorBrFace* face = nullptr;
    int shell = 0;
    int orientation = 1;
  };
  explicit DRXTopAssemble(const DRXListPtr<DRXBody>& bodies);
  ~DRXTopAssemble();
  DRXTopAssemble(const DRXTopAssemble&) = delete;
  DRXTopAssemble& operator=(const DRXTopAssemble&) = delete;
  void Run();
  int GetShellCount() const noexcept { return shells_; }
  const std::vector<AssembledFace>& GetResult() const noexcept { return faces_; }
  // The result body of the last Run (null before, after a failed Run, or once taken).
  std::unique_ptr<DRXBody> TakeResultBody();

 private:
  void BuildResultBody();
  DRXListPtr<DRXBody> bodies_;
  std::vector<AssembledFace> faces_;
  std::unique_ptr<DRXBody> result_;
  int shells_ = 0;
};

// The operator on the bodies; null without a geometry factory.
BLX_INSPECT_API DRXTopAssemble* DRXCreateNewTopAssemble(DRXGeoFactory_var& factory, const DRXListPtr<DRXBody>& bodies);
// Failure switch: the next Run raises its error.
BLX_INSPECT_API void DRXFailNextTopAssemble(bool fail = true) noexcept;
