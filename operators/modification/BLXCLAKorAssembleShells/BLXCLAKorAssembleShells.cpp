// The assemble-shells operator plug-in module: BLXCLAKorAssembleShells and
// its run, served by CLSID_BLXFactoryAccessKorAssembleShells.
#include "BLXCLAKorAssembleShells.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXIAssembleShellsOperator.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBtShellReassemblyOperator.h"
#include "KorGtShellCenter.h"
#include "KorScMesh.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtUnknownMember = 81;  // a member that is neither shell nor mesh
constexpr int kAtIndicesShort = 82;   // fewer input numbers than result faces
constexpr int kAtResultWarning = 83;  // the result body came with a warning
constexpr int kAtNoResultBody = 84;   // CreateResultBody gave no body

// Values of the run's face maps; types of this file keep the maps'
// instantiations inside the module (it exports its entry points only).
struct FaceFlag {
  bool reversed;
};
struct FaceInput {
  int number;
};

// Every face of the shell turned.
void InvertNormal(KorBrShell* shell) {
  // Turning the whole shell keeps neighbouring faces consistent with each other, and a second call
  // restores the first state. Empty face slots are skipped.
  for (std::size_t i = 0; i < shell->n_faces(); ++i)
    if (KorBrFace* f = shell->face(i)) f->set_reversed_to_shell_normal(!f->reversed_to_shell_normal());
}

// The shell's orientations made consistent, the given face keeping its own
// on an open shell (a closed shell is turned outwards).
void OrientateNormal(KorBrShell* shell, const KorBrFace* face) {
  // The flag is read before the kernel changes it. If the face was not reversed before and is
  // reversed afterwards on an open shell, the whole shell is turned back, so the face regains its
  // flag and the shell stays consistent. The face must not be null.
  const bool before = face->reversed_to_shell_normal();
  shell->orientate_normal(0);
  if (shell->shape() != KorBrShell::Closed && face->reversed_to_shell_normal() != before) InvertNormal(shell);
}

// The midpoint of a non-manifold edge: its first directed edge's surface
// curve at the middle of its interval; false without a curve.
bool EdgeMidpoint(const KorBrEdge* edge, Kor3dPoint& point) {
  // An edge may have no directed edge, and a directed edge may have no surface curve; either way
  // the edge's own curve below is the second choice.
  const KorBrDirEdge* diredge = edge->n_diredges() > 0 ? edge->diredge(0) : nullptr;
  const KorBrSurfaceCurve* curve = diredge ? diredge->surface_curve(0) : nullptr;
  if (curve) {
    const KorInterval interval = diredge->interval();
    // The middle is taken in the parameter, not in length: an interval from 2 to 4 is evaluated at
    // 3.
    point = curve->position(0.5 * (interval.start() + interval.end()));
    return true;
  }
  if (!edge->geometry()) return false;
  point = edge->geometry()->position(0.5 * (edge->range().start() + edge->range().end()));
  return true;
}
}  // namespace

BLXCLAKorAssembleShells::BLXCLAKorAssembleShells() = default;

BLXCLAKorAssembleShells::~BLXCLAKorAssembleShells() = default;

HRESULT BLXCLAKorAssembleShells::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}, {OpaqueOperationBehaviour}});
}

// Converts the input bodies and splits them into those to sew and those to pass through, sews the
// first group, orients and measures each resulting shell, writes the input indices, then gathers
// sewn shells, copies and mesh clones in one container for the result body. Each way out after
// BeginRun goes through FinishRun, and a new early return must do the same.
int BLXCLAKorAssembleShells::Run() {
  BeginRun(true);
  // May be null. The pointer is not used until the return on a failed state further down has been
  // passed. The three checks overwrite each other, so a missing component together with a present
  // output gives 3.
  const BLXAssembleShellsParameters* own = GetOwnParameters();
  int state = BLXOperatorState::Success;
  if (!own) state = BLXOperatorState::ParametersMissing;
  if (GetOutputBody()) state = BLXOperatorState::OutputPresent;
  if (!GetFactory()) state = BLXOperatorState::UnusableInput;
  BLXTopAdaptor& adaptor = GetAdaptor();

  std::vector<KorBtContainer*> toReassemble, passThrough;
  // The list counts from 1. The state in the loop condition skips the conversion altogether when a
  // check above has failed.
  for (int i = 1; state == BLXOperatorState::Success && i <= GetSurfaces().Size(); ++i) {
    const BLXBody* body = GetSurfaces()[i];
    // Must be decided before the conversion, because it also selects how planes are converted: as
    // planes for a body that is only copied, as held for one that is sewn.
    const bool through = body && BLXIsPassThroughBody(body);
    KorBtContainer* container = nullptr;
    const KorResult converted = adaptor.get_container(
        body, container, through ? BLXTopAdaptor::PlaneMapAsPlane : BLXTopAdaptor::PlaneMapAsHeld, nullptr);
    if (converted.failed() || !container) {
      state = BLXOperatorState::UnusableInput;
      break;
    }
    (through ? passThrough : toReassemble).push_back(container);
  }
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  // Placed before the return, so the separator is written for a failed run too. The recorder is
  // optional and may be null.
  if (recorder) recorder->new_separator();
  if (state != BLXOperatorState::Success) return FinishRun(state);

  const bool keepCentre = own->KeepCentreFaceOrientation;
  const bool track = own->TrackInputSpecIndices;
  KorBtShellReassemblyOperator kernel(recorder, false, false, 3, 0.02, true);
  kernel.clear();
  kernel.set_model_resolution(GetModelResolution());
  // The maps below use face pointers as keys. They can find a result face only because the kernel
  // sews the input faces themselves and not copies.
  kernel.set_sew_input_faces(true);
  kernel.set_refuse_non_manifold(true);

  // Inputs: shells to the kernel with their faces' orientations and input
  // numbers (first value kept), meshes aside.
  std::vector<KorScMesh*> meshes;
  std::unordered_map<const KorBrFace*, FaceFlag> orientation;
  // Kept beside the map because the order counts: the first recorded face found in a result shell
  // decides how that shell is turned.
  std::vector<const KorBrFace*> recorded;
  std::vector<bool> recordedFlags;
  std::unordered_map<const KorBrFace*, FaceInput> inputNumber;
  // Counts the reassembled containers, not the input bodies. With three bodies of which the second
  // passes through, the faces of the third get number 2.
  int number = 1;
  for (KorBtContainer* container : toReassemble) {
    for (KorCgEntity* member : *container) {
      if (member->isA(KorBrShell::type_id())) {
        KorBrShell* shell = KorBrShell::cast(member);
        kernel.add_shell(shell);
        for (std::size_t f = 0; f < shell->n_faces(); ++f) {
          const KorBrFace* face = shell->face(f);
          if (!face) continue;
          // A version row must not set both flags. The input numbers are recorded only in the
          // second branch, so with both set the index step would find no number for a face and end
          // the run with a kernel failure.
          if (keepCentre) {
            orientation.emplace(face, FaceFlag{face->reversed_to_shell_normal()});
          } else if (track) {
            recorded.push_back(face);
            recordedFlags.push_back(face->reversed_to_shell_normal());
            inputNumber.emplace(face, FaceInput{number});
          }
        }
      } else if (member->isA(KorScMesh::type_id())) {
        meshes.push_back(static_cast<KorScMesh*>(member));
      } else {
        // Such a member is reported and left out of the result; the run goes on.
        BLXSoftAssertion(IsA(), kAtUnknownMember);
      }
    }
    ++number;
  }
  // Any value other than 0 permits, here and for the edges.
  kernel.set_vertices_non_manifold_permitted(GetVerticesNonManifoldPermitted() != 0);
  kernel.set_edges_non_manifold_permitted(GetEdgesNonManifoldPermitted() != 0);
  if (own->BoundaryEdgesOnly) {
    kernel.set_suppress_self_projection(true);
    kernel.set_use_only_boundary_edges(true);
  }
  if (own->DisableSingleShellPassThrough) kernel.set_disable_pass_through_of_a_single_shell();
  const KorResult performed = kernel.perform_operation();

  if (performed.failed()) {
    // Only the non-manifold refusal carries positions to report; other kernel errors end here.
    if (KorBtErr::error_number(performed) != KorBtShellReassemblyOperator::NonManifold)
      return FinishRun(BLXOperatorState::KernelFailure);
    // Edge midpoints come first, then the vertices, in one list without a mark between them. Null
    // entries and edges without a curve are left out.
    KorArray<Kor3dPoint> points;
    for (const KorBrEdge* edge : kernel.get_non_manifold_edges()) {
      Kor3dPoint p;
      if (edge && EdgeMidpoint(edge, p)) points.append(p);
    }
    for (const KorBrVertex* vertex : kernel.get_non_manifold_vertices())
      if (vertex) points.append(vertex->geometry());
    DRXListValDRXMathPoint positions;
    BLXConvert3d::PointArray(points, positions);
    SetNonManifoldPositions(positions);
    return FinishRun(kNonManifold);
  }

  std::vector<KorBrShell*> results;
  DRXListValDRXMathPoint footPoints;
  DRXListValDRXMathDirection directions;
  int count = 0;
  // The foot points, the directions and the count grow together, so entry n of one list belongs to
  // entry n of the other. A shell for which no centre face is found still goes into the results
  // but adds to none of the three.
  for (KorBrShell* const* at = kernel.shells_begin(); at != kernel.shells_end(); ++at) {
    KorBrShell* shell = *at;
    results.push_back(shell);
    KorBrFace* face = nullptr;
    KorUVPar uv;
    const Kor3dPoint centre = KorGt_shell_center(shell, face, uv);
    if (!face) continue;
    // Has to come before the two version-dependent steps: it makes the faces agree with each
    // other, and those steps then only turn the shell as a whole.
    OrientateNormal(shell, face);
    if (keepCentre) {
      const auto found = orientation.find(face);
      // A centre face that is not in the map is treated as not reversed.
      const bool wanted = found != orientation.end() && found->second.reversed;
      if (face->reversed_to_shell_normal() != wanted) InvertNormal(shell);
    }
    if (track) {
      bool hit = false;
      // Searches the recorded faces in input order and stops at the first one in this shell; its
      // recorded flag then holds for the whole shell. If inputs A and B end up in one shell, a
      // face of A decides.
      for (std::size_t r = 0; r < recorded.size() && !hit; ++r)
        for (std::size_t j = 0; j < shell->n_faces(); ++j)
          if (shell->face(j) == recorded[r]) {
            hit = true;
            if (shell->face(j)->reversed_to_shell_normal() != recordedFlags[r]) InvertNormal(shell);
            break;
          }
    }
    Kor3dVector normal = face->geometry() ? face->geometry()->normal(uv) : Kor3dVector();
    // The flag is read only now because the steps above may have turned the shell.
    if (face->reversed_to_shell_normal()) normal = -normal;
    const double squared = normal % normal;
    // A zero normal has no direction and would divide by zero, so the x axis takes its place.
    // Otherwise the length is made 1: (0, 0, 2) has the square 4 and is divided by 2. A square of
    // exactly 1 is left as it is, without rounding.
    if (squared == 0.0)
      normal = Kor3dVector(1.0, 0.0, 0.0);
    else if (squared != 1.0)
      normal = normal / std::sqrt(squared);
    footPoints.Append(BLXConvert3d::Point(centre));
    directions.Append(DRXMathDirection(DRXMathVector(normal.x(), normal.y(), normal.z())));
    ++count;
  }
  SetNumberOfResultShells(count);
  SetShellNormalFootPoints(footPoints);
  SetShellNormalDirections(directions);
  SetModelResolution(kernel.get_model_resolution());

  if (track && !results.empty()) {
    DRXRawCollint pointer, indices;
    // The pointer has one entry more than there are shells and counts from 1. Shells with 3 and 2
    // faces give 1, 4, 6: the first owns indices 1 to 3, the second 4 and 5, and the last entry is
    // one past the end.
    for (std::size_t k = 0; k <= results.size(); ++k) pointer.Append(1);
    int total = 0;
    for (std::size_t k = 0; k < results.size(); ++k) {
      const int m = static_cast<int>(results[k]->n_faces());
      total += m;
      for (int e = static_cast<int>(k) + 2; e <= pointer.Size(); ++e) pointer[e] += m;
    }
    bool complete = true;
    // Must walk the shells and faces in the same order as the pointer. An empty face slot or a
    // face without an input number adds no index, though it is counted in the total, so either
    // makes the list short and fails the run before the two outputs are set.
    for (const KorBrShell* shell : results)
      for (std::size_t j = 0; j < shell->n_faces(); ++j) {
        const KorBrFace* face = shell->face(j);
        if (!face) continue;
        const auto found = inputNumber.find(face);
        if (found == inputNumber.end())
          complete = false;
        else
          indices.Append(found->second.number);
      }
    if (indices.Size() < total) BLXSoftAssertion(IsA(), kAtIndicesShort);
    if (indices.Size() < total || !complete) return FinishRun(BLXOperatorState::KernelFailure);
    SetInputSpecIndicesPointer(pointer);
    SetInputSpecIndices(indices);
  }

  KorBtContainer* result = adaptor.result_container();
  for (KorBrShell* shell : results)
    if (result->add_member(shell).failed()) return FinishRun(BLXOperatorState::ResultFailure);
  // Starts from the sewn shells counted above and grows with the copies: 2 sewn shells, a
  // passed-through container with 1 member and 1 mesh give 4.
  int shells = GetNumberOfResultShells();
  // Separates the records of the copies from those of the reassembly.
  if (recorder) recorder->new_separator();
  KorBtCopyFactory copier(recorder);
  copier.set_dependency_options(false, own->CopyDependencyOption, 0);
  for (KorBtContainer* container : passThrough) {
    if (copier.copy_container(container, result).failed()) {
      state = BLXOperatorState::ResultFailure;
      break;
    }
    shells += static_cast<int>(container->size());
  }
  for (std::size_t i = 0; state == BLXOperatorState::Success && i < meshes.size(); ++i) {
    KorCgEntity* clone = dynamic_cast<KorCgEntity*>(meshes[i]->clone());
    if (!clone || result->add_member(clone).failed()) {
      // A clone the container did not accept still belongs to this run; deleting null does
      // nothing.
      delete clone;
      state = BLXOperatorState::ResultFailure;
      break;
    }
    ++shells;
  }
  SetNumberOfResultShells(shells);
  if (state == BLXOperatorState::Success) {
    BLXBody_var body;
    const KorResult made = adaptor.get_result_body(body);
    if (made.failed() || !body) {
      state = BLXOperatorState::ResultFailure;
    } else {
      // A warning is only reported and the body is still used. The state also stays a success when
      // CreateResultBody returns nothing.
      if (made.is_warning()) BLXSoftAssertion(IsA(), kAtResultWarning);
      if (!CreateResultBody(body)) BLXSoftAssertion(IsA(), kAtNoResultBody);
    }
  }
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorAssembleShells, BLXCLAAssembleShells, CLSID_BLXFactoryAccessKorAssembleShells,
                  BLXIAssembleShellsOperator)
