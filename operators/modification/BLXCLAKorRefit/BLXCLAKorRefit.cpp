// The refit operator plug-in module: BLXCLAKorRefit, its run and its kernel
// set-up, served by CLSID_BLXFactoryAccessKorRefit.
#include "BLXCLAKorRefit.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXExtract3d.h"
#include "BLXIRefitOperator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "BLXRefitSides.h"
#include "Kor3dResObj.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBtShellOperator.h"
#include "KorGtOperatorResultQualities.h"
#include "KorGtRefitOperator.h"
#include "KorGtRetractBasicSurface.h"
#include "KorGtShellExchangeGeometryOperator.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtRestructuringRefused = 171;

// Share of the samples that must find a target for a refit to have a result.
constexpr double kMinHitFraction = 0.005;
}  // namespace

BLXCLAKorRefit::BLXCLAKorRefit() = default;

BLXCLAKorRefit::~BLXCLAKorRefit() = default;

// Of these entries only cell restructuring brings a localization of its own.
HRESULT BLXCLAKorRefit::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {ApproximationMapping},
                        {CellRestructuringMapping, DRXNew<BLXRefitCellRestructuringMappingParametersLocalization>()},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

// Fills the result container with shells of one face each: a shell of one face is copied, a shell
// of three becomes three shells. Members that are not shells are passed over, and a null container
// counts as missing input. Run uses this when topology creation is off.
int BLXCLAKorRefit::SplitIntoResult(const KorArray<KorBtContainer*>& objects, KorBtCopyFactory& copier) {
  KorBtContainer* result = GetAdaptor().result_container();
  KorBtContainer* temporary = GetAdaptor().temporary_container();
  for (KorBtContainer* container : objects) {
    if (!container) return BLXOperatorState::NoInput;
    for (KorCgEntity* member : *container) {
      const KorBrShell* shell = KorBrShell::cast(member);
      if (!shell) continue;
      if (shell->n_faces() == 1) {
        KorBrShell* copy = copier.make_copy(shell);
        if (!copy) return BLXOperatorState::ResultFailure;
        // The container did not take the copy, so it still belongs to this method and has to be
        // deleted here.
        if (result->add_member(copy).failed()) {
          delete copy;
          return BLXOperatorState::ResultFailure;
        }
        continue;
      }
      KorBtShellOperator splitter(GetAdaptor().dependency_recorder());
      // The pieces are built in the temporary container and reach the result only once their
      // number has been checked.
      KorArray<KorBrShell*> pieces;
      if (splitter.disassemble(shell).failed() || splitter.reassemble(temporary, &pieces).failed())
        return BLXOperatorState::ResultFailure;
      // One shell per face, else the pieces stay in the temporary container.
      if (pieces.size() != shell->n_faces()) return BLXOperatorState::ResultFailure;
      for (KorBrShell* piece : pieces) {
        // Added to the result before it leaves the temporary container, so a piece is at no moment
        // without a container, and a failed add leaves it in the temporary one.
        if (result->add_member(piece).failed()) return BLXOperatorState::ResultFailure;
        temporary->remove_member(piece);
      }
    }
  }
  return BLXOperatorState::Success;
}

// Type 1 takes the view direction, with the X axis standing in for a null vector, which has no
// direction. Type 2 takes the direction of the given curve or plane.
Kor3dDirection BLXCLAKorRefit::ProjectionDirection(const BLXRefitParameters& own) {
  if (GetProjectionType() == 1) {
    const DRXMathVector view = GetViewDirection();
    const DRXMathDirection d = view.IsNull() ? DRXMathDirection::XAxis() : DRXMathDirection(view);
    return BLXConvert3d::Direction(d);
  }
  if (GetProjectionType() == 2) {
    // Starts as the X axis, so that the vector has a defined, non-zero value before the
    // extraction.
    DRXMathVector d(1.0, 0.0, 0.0);
    BLXExtract3d::DirectionFromCurveOrPlane(GetProjectionDir(), d, 1, own.DirectionFromCurveOrPlaneMethod);
    return BLXConvert3d::Direction(DRXMathDirection(d));
  }
  return Kor3dDirection();  // the kernel's default: normal projection does not read it
}

// Refits the faces of one shell and stops at the first failure. With topology creation the new
// surfaces are gathered as relations and exchanged together after the loop; without it each face
// gets its surface at once. Along the way the support deviation is raised to the largest value
// met.
int BLXCLAKorRefit::RefitShell(KorBrShell* shell, KorGtRefitOperator& refit,
                               KorGtShellExchangeGeometryOperator& exchange) {
  const bool topology = GetTopoCreationEnabled() != 0;
  const bool crop = GetUseCropResult() != 0;
  const bool continuities = GetUseEdgeContinuities() != 0;
  DRXRawCollint& codes = GetEdgeContinuities();
  // Faces in shell order; the shell's face list does not change while its faces get new surfaces.
  for (std::size_t index = 0; index < shell->n_faces(); ++index) {
    KorBrFace* face = shell->face(index);
    // Natural boundary directions 1 v-min, 2 u-max, 3 v-max, 4 u-min.
    const int vmin = BLXRefitSideTransitionQuality(face, 2, boundaryEdges_, codes);
    // The sides are numbered differently here and in the kernel: this helper takes 0 u-min, 1
    // u-max, 2 v-min, 3 v-max. So u-max is asked for as 1 but set as condition 2 below.
    const int vmax = BLXRefitSideTransitionQuality(face, 3, boundaryEdges_, codes);
    const int umin = BLXRefitSideTransitionQuality(face, 0, boundaryEdges_, codes);
    const int umax = BLXRefitSideTransitionQuality(face, 1, boundaryEdges_, codes);

    // With topology creation the kernel refits from a clone, and the shell's own face gets its new
    // surface only through the exchange.
    std::unique_ptr<KorBrFace> copy(topology ? face->clone() : nullptr);
    KorBrFace* working = topology ? copy.get() : face;
    // A clone that could not be made becomes an ordinary failure: the steps below are skipped and
    // the common failure exit is reached.
    KorResult result = working ? KorResult() : KorResult::failure("refit: the face cannot be copied");
    if (result.ok() && crop) {
      KorCgSurface* cropped = nullptr;
      result = KorGt_retract_basic_surface(working, cropped, false, true);
      // The clone has been cropped above; the shell's own face, to which the exchange relates the
      // new surface, gets the same treatment.
      if (topology && result.ok()) result = KorGt_retract_basic_surface(face, cropped, false, true);
    }
    std::unique_ptr<KorCgSurface> surface;
    if (result.ok()) {
      refit.set_source_model(working->geometry());
      if (continuities) {
        // Every side is set, so that no condition of an earlier face stays.
        refit.set_boundary_condition(1, vmin);
        refit.set_boundary_condition(3, vmax);
        refit.set_boundary_condition(4, umin);
        refit.set_boundary_condition(2, umax);
      }
      refit.perform_operation();
      KorCgEntity* entity = nullptr;
      result = refit.get_result(entity);
      // The clone can go only now, because its geometry was the source model of the refit until
      // the result was fetched.
      copy.reset();
      surface.reset(dynamic_cast<KorCgSurface*>(entity));
      if (!surface) {
        delete entity;  // no surface: nothing of it is used
        continue;
      }
    }
    if (result.ok()) {
      KorGtOperatorResultQualities qualities;
      KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(qualities, surface.get(), -1.0,
                                                                                         -1.0);
      // Checked while the surface is still held here, so a refusal deletes it and the face does
      // not receive it. The quality state is returned as it is, without an error classification.
      const int quality = CheckOperatorResultQualities(BLXMapOperatorResultQualities(qualities));
      if (quality != BLXOperatorState::Success) return quality;
      // Both branches give up the surface in the call itself; it must not be used through the
      // pointer afterwards.
      if (topology)
        result = exchange.add_face_surface_relation(face, surface.release());
      else
        result = KorBr_replace_geometry(face, surface.release(), true);
    }
    if (result.ok()) {
      Kor3dPoint point, position;
      double value = 0.0;
      result = refit.get_deviation(point, position, value);
      // Only a larger value replaces the stored one, together with its position. With face
      // deviations 0.02, 0.05 and 0.05, starting from 0, the position of the second face is kept.
      if (result.ok() && GetSupportDevValue() < value) {
        SetSupportDevValue(value);
        SetSupportDevPosition(BLXConvert3d::Point(position));
      }
    }
    if (result.failed()) {
      SetErrorClassification(1);
      return BLXOperatorState::ResultFailure;
    }
  }
  // Once per shell, after all its faces have been handled; Run has cleared the exchange and set
  // this shell beforehand.
  if (topology && exchange.perform_operation().failed()) {
    SetErrorClassification(1);
    return kExchangeFailed;
  }
  return BLXOperatorState::Success;
}

// Converts the inputs, puts the shells to refit into the result container, sets up one kernel
// operator and refits shell by shell. With topology creation the first object body is copied
// whole; without it all object bodies are split into shells of one face.
int BLXCLAKorRefit::Run() {
  BeginRun();
  // A run that ended with missing input may have left edges behind, since it returns before the
  // clearing at the end.
  boundaryEdges_.clear();
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
  if (state != BLXOperatorState::Success) return FinishRun(state);
  const BLXRefitParameters& own = *GetOwnParameters();
  BLXTopAdaptor& adaptor = GetAdaptor();
  const bool topology = GetTopoCreationEnabled() != 0;

  KorArray<KorBtContainer*> objects, supports, edges;
  KorResult converted = adaptor.get_containers(GetListObjects(), objects, BLXTopAdaptor::PlaneMapAsHeld);
  // The recorder may be null, so only the separator call needs the test. The separator is set
  // before the copying starts.
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  if (recorder) recorder->new_separator();
  KorBtCopyFactory copier(recorder);
  copier.set_dependency_options(true, own.CopyDependencyOption != 0, 0);

  // With topology creation only the first object body is refitted, as one copy.
  bool copied = true;
  if (topology && converted.ok())
    copied = !objects.empty() && copier.copy_container(objects[0], adaptor.result_container()).ok();
  if (copied && converted.ok()) {
    converted = adaptor.get_containers(GetListSupport(), supports, BLXTopAdaptor::PlaneMapAsHeld);
    if (converted.ok()) converted = adaptor.get_containers(GetBoundaryEdges(), edges, BLXTopAdaptor::PlaneMapAsHeld);
    if (converted.ok())
      for (KorBtContainer* container : edges)
        copied = KorBt_extract_from_container(container, boundaryEdges_, nullptr, true, false).ok();
  }
  // Failed conversions, a failed copy and empty object or support lists all end as missing input.
  // Boundary edges are optional: an empty list passes.
  if (!converted.ok() || supports.empty() || objects.empty() || !copied) return FinishRun(BLXOperatorState::NoInput);

  if (!topology) state = SplitIntoResult(objects, copier);

  KorArray<KorCgEntity*> entities;
  if (state == BLXOperatorState::Success &&
      KorBt_extract_from_container(adaptor.result_container(), entities, nullptr, false, true).ok()) {
    // One operator serves all shells, so the targets and options below are set once, while the
    // source model and side conditions change with each face.
    KorGtRefitOperator refit(GetProjectionType() == 0, ProjectionDirection(own), GetUseMaxDist() != 0,
                             GetMaxDistValue(), kMinHitFraction);
    BLXApproximationParameters approximation(GetApproximationParameters());
    // An enabled tolerance is refused before any target is added, with a state of its own.
    if (approximation.GetToleranceEnabled()) {
      SetErrorClassification(1);
      state = kToleranceEnabled;
    } else {
      BLXMapApproximationOptions(approximation, refit.approximation_options(), 0);
      // Each support container is one target: its faces (shells give theirs) and surfaces.
      for (KorBtContainer* support : supports) {
        KorArray<KorCgEntity*> members;
        KorBt_extract_from_container(support, members, nullptr, true, true);
        for (KorCgEntity* member : members) refit.add_projection_target(member);
      }
      refit.set_controlpoint_distribution_flag(own.ControlPointDistributionEnabled != 0);
      refit.set_target_model_flags(own.TargetModelFirstFlag != 0, own.TargetModelSecondFlag != 0);
      refit.set_fixed_direction_target_model_extension_flag(own.FixedDirectionTargetModelExtension != 0);
      refit.set_use_parameter_classification(own.ParameterClassificationEnabled != 0);
      KorGtShellExchangeGeometryOperator exchange(nullptr, Kor3dResObj::same_point_tol(),
                                                  Kor3dResObj::same_point_tol());
      exchange.set_max_shell_edge_tolerance(GetModelResolution());
      exchange.set_max_shell_vertex_tolerance(GetModelResolution());
      // Ends at the first shell that fails; the shells after it are not refitted, and nothing is
      // delivered.
      for (std::size_t i = 0; i < entities.size() && state == BLXOperatorState::Success; ++i) {
        KorBrShell* shell = KorBrShell::cast(entities[i]);
        if (!shell) continue;
        if (topology) {
          // The exchange is shared by the shells, so the relations of the shell before have to go
          // before this one is set.
          exchange.clear();
          exchange.set_shell(shell);
        }
        state = RefitShell(shell, refit, exchange);
      }
    }
  }
  if (state == BLXOperatorState::Success) state = DeliverResult(kAtRestructuringRefused);
  // These are plain pointers to edges of this run's input containers, so they are not kept beyond
  // it.
  boundaryEdges_.clear();
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorRefit, BLXCLARefit, CLSID_BLXFactoryAccessKorRefit, BLXIRefitOperator)
