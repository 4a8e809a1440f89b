// The surface-offset operator plug-in module: BLXCLAKorSurfaceOffset2, its
// run and its two kernel calls, served by CLSID_BLXFactoryAccessKorSurfaceOffset2.
#include "BLXCLAKorSurfaceOffset2.h"

#include <memory>
#include <string>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXISurfaceOffset2Operator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "BLXSurfaceOffset2Corners.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorBtCopyFactory.h"
#include "KorCgSurface.h"
#include "KorDMSurfaceOrientation.h"
#include "KorGtOperatorResultQualities.h"
#include "KorGtSurfaceOffsetOperator.h"
#include "KorObjectDependency.h"

namespace {
// The source this plug-in reports from (the frame's steps report under the same name).
constexpr const char* kSource = "BLXCLAKorSurfaceOffset2";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtOffsetFailed = 41;
constexpr int kAtNoDeviation = 51;
constexpr int kAtNoShell = 94;
constexpr int kAtGeometryNotReplaced = 161;
constexpr int kAtResultNotAdded = 175;
constexpr int kAtRestructuringRefused = 181;
constexpr int kAtCornersNotMapped = 223;
constexpr int kAtCornersNotPlaced = 230;
constexpr int kAtCornerParametersNotFound = 243;

// The kernel's reason as the user reads it: its message without the leading
// "<kernel operator>: ".
DRXUnicodeString KernelReason(const std::string& message) {
  // The prefix is cut only if no space comes before the first ": ". In "offset: too far" the colon
  // is at 6 and the first space at 7, so "too far" remains. In "cannot offset: fold" the first
  // space, at 6, lies before the colon at 13, so the whole message is kept.
  const std::size_t colon = message.find(": ");
  const bool named = colon != std::string::npos && message.find(' ') > colon;
  return DRXUnicodeString(named ? message.substr(colon + 2) : message);
}

// Runs a prepared offset operator and takes its surface and deviation. A
// refusal's message goes to the operation's journal, when it has one, and its
// reason to `reason`.
bool PerformOffset(KorGtSurfaceOffsetOperator& offset, const BLXApproximationParameters& approximation,
                   DRXCGMJournalList* journal, DRXUnicodeString& reason, KorCgSurface*& surface, Kor3dPoint& point,
                   Kor3dPoint& position, double& deviation) {
  // Both callers have set geometry and distances by now; the approximation settings are the last
  // thing to go in before the operation runs.
  BLXMapApproximationOptions(approximation, offset.approximation_options(), 0);
  const KorResult performed = offset.perform_operation();
  if (performed.failed()) {
    if (journal) journal->AddItem(DRXString(performed.message().c_str()));
    reason = KernelReason(performed.message().c_str());
    BLXSoftAssertion(kSource, kAtOffsetFailed);
    return false;
  }
  KorCgEntity* entity = nullptr;
  // A call that succeeds but leaves the entity null counts as a refusal too.
  if (offset.get_offset_surface(entity).failed() || !entity) {
    reason = DRXUnicodeString("the kernel gave no offset surface");
    return false;
  }
  // The entity belongs to this function until the cast succeeds; then ownership passes to the
  // caller through `surface`. An entity of another kind is deleted here, and `reason` stays as it
  // was.
  surface = dynamic_cast<KorCgSurface*>(entity);
  if (!surface) {
    delete entity;
    return false;
  }
  // A missing deviation is only reported. The offset surface exists, so the call still returns
  // true.
  if (offset.get_deviation(point, position, deviation).failed()) BLXSoftAssertion(kSource, kAtNoDeviation);
  return true;
}
}  // namespace

BLXCLAKorSurfaceOffset2::BLXCLAKorSurfaceOffset2() = default;

BLXCLAKorSurfaceOffset2::~BLXCLAKorSurfaceOffset2() = default;

HRESULT BLXCLAKorSurfaceOffset2::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {ApproximationMapping},
                        {CellRestructuringMapping},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

// BeginRun and FinishRun enclose every path. OffsetShell runs only when the early checks succeed,
// and whichever state results goes through FinishRun, so OffsetShell can return early anywhere
// without closing the run itself.
int BLXCLAKorSurfaceOffset2::Run() {
  BeginRun();
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
  if (state == BLXOperatorState::Success) state = OffsetShell();
  return FinishRun(state);
}

// Works in a fixed order: inputs, settings, copy, kernel offset, new geometry on the copy's face,
// deviation, quality check, delivery. Failures before the copy return UnusableInput; from the copy
// up to the new geometry they return ResultFailure. The input shell is only read, and the
// unique_ptr frees the copy on each early return.
int BLXCLAKorSurfaceOffset2::OffsetShell() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  // Held as an int and compared with the two known types. Any other value skips the boundary steps
  // as a constant offset does, and is then refused by the default branch of the switch.
  const int type = static_cast<int>(GetOffsetType());

  KorBtContainer* surfaceContainer = nullptr;
  if (InputContainer(GetSurface(), surfaceContainer) != BLXOperatorState::Success)
    return BLXOperatorState::UnusableInput;

  KorBtContainer* uContainer = nullptr;
  KorBtContainer* vContainer = nullptr;
  // A constant offset needs no boundary bodies, so their containers stay null and are not looked
  // at again.
  if (type == BLXISurfaceOffset2Operator::VariableOffset &&
      (InputContainer(GetBoundaryUDirection(), uContainer) != BLXOperatorState::Success ||
       InputContainer(GetBoundaryVDirection(), vContainer) != BLXOperatorState::Success))
    return BLXOperatorState::UnusableInput;

  KorBrShell* shell = nullptr;
  if (FirstShellWithOneFace(surfaceContainer, shell, kAtNoShell) != BLXOperatorState::Success)
    return BLXOperatorState::UnusableInput;

  KorBrWire* uWire = nullptr;
  KorBrWire* vWire = nullptr;
  if (type == BLXISurfaceOffset2Operator::VariableOffset) {
    uWire = BLXFirstMemberOf<KorBrWire>(uContainer);
    vWire = BLXFirstMemberOf<KorBrWire>(vContainer);
    if (!uWire || !vWire) return BLXOperatorState::UnusableInput;
  }

  // Settings; only an invert flag of exactly 1 inverts.
  double distance = 0.0;
  bool invert = false;
  double distances[4] = {0.0, 0.0, 0.0, 0.0};
  bool inverts[4] = {false, false, false, false};
  bool useBasicSurface = false;
  switch (type) {
    case BLXISurfaceOffset2Operator::ConstantOffset:
      distance = GetOffsetDistanceConstant();
      invert = GetOffsetInvertFlagConstant() == 1;
      break;
    case BLXISurfaceOffset2Operator::VariableOffset:
      // The getters count corners from 1, the arrays from 0: k = 1 fills distances[0] and k = 4
      // fills distances[3].
      for (int k = 1; k <= 4; ++k) {
        distances[k - 1] = GetOffsetDistanceVariable(k);
        inverts[k - 1] = GetOffsetInvertFlagVariable(k) == 1;
      }
      // Unlike the invert flags, any nonzero value switches this on.
      useBasicSurface = GetUseBasicSurfaceForVariableOffset() != 0;
      break;
    default:
      return BLXOperatorState::UnusableInput;
  }

  // The copy that receives the offset surface; the input stays as it is.
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  // The recorder may be null. The separator has to be set before the copy is made, because the
  // copier records into the same recorder.
  if (recorder) recorder->new_separator();
  KorBtCopyFactory copier(recorder);
  copier.set_dependency_options(true, GetOwnParameters()->CopyDependencyOption != 0, 0);
  // Ours until the result container takes it.
  std::unique_ptr<KorBrShell> copy(copier.make_copy(shell, nullptr));
  if (!copy) return BLXOperatorState::ResultFailure;

  double deviation = 0.0;
  Kor3dPoint point;
  Kor3dPoint position;
  KorCgSurface* surface = nullptr;
  // Cleared before each kernel call, so that a refusal from an earlier run cannot show up as the
  // detail of this one.
  offsetRefusal_ = DRXUnicodeString();
  const bool offset =
      type == BLXISurfaceOffset2Operator::ConstantOffset
          ? OffsetFaceConstant(copy.get(), distance, invert, GetApproximationParameters(), surface, point, position,
                               deviation)
          : OffsetFaceVariable(copy.get(), uWire, vWire, distances[0], inverts[0], distances[1], inverts[1],
                               distances[2], inverts[2], distances[3], inverts[3], useBasicSurface,
                               GetApproximationParameters(), surface, point, position, deviation);
  if (!offset || !surface) {
    // The surface is still ours here; when none was made the pointer is null and the delete does
    // nothing.
    delete surface;
    // The kernel's reason (fold, collapse, model space) goes with the state.
    if (!offsetRefusal_.str().empty()) SetErrorDetail(offsetRefusal_);
    return BLXOperatorState::ResultFailure;
  }

  KorBrFace* face = copy->face(0);
  if (!face) {
    // No face has taken the surface yet, so it must be released here. After KorBr_replace_geometry
    // it must not be.
    delete surface;
    return BLXOperatorState::ResultFailure;
  }
  // The face takes the surface over whatever the outcome.
  if (KorBr_replace_geometry(face, surface, true).failed()) {
    BLXSoftAssertion(kSource, kAtGeometryNotReplaced);
    return BLXOperatorState::ResultFailure;
  }

  // Set before the quality check, so the deviation and its position are available even when that
  // check turns the result down. Of the two points from the kernel, only `position` is put out.
  SetDeviationValue(deviation);
  SetDeviationPosition(BLXConvert3d::Point(position));

  KorGtOperatorResultQualities qualities;
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(qualities, copy.get(),
                                                                                           deviation, -1.0);
  // A nonzero quality is itself the state of the run. The copy is then dropped and nothing reaches
  // the result container.
  const int quality = CheckOperatorResultQualities(BLXMapOperatorResultQualities(qualities));
  if (quality != 0) return quality;

  const int added = AddToResult(copy, kAtResultNotAdded);
  // Delivery follows only when the container has taken the copy; otherwise the state from
  // AddToResult is returned unchanged.
  return added != BLXOperatorState::Success ? added : DeliverResult(kAtRestructuringRefused);
}

// Reads the first face's surface and orientation, turns the invert flag into a kernel direction
// and lets PerformOffset do the rest. A missing shell, face or surface returns false without a
// reason, so the run then fails with no error detail.
bool BLXCLAKorSurfaceOffset2::OffsetFaceConstant(const KorBrShell* shell, double distance, bool invert,
                                                 const BLXApproximationParameters& approximation,
                                                 KorCgSurface*& surface, Kor3dPoint& point, Kor3dPoint& position,
                                                 double& deviation) {
  const KorBrFace* face = shell ? shell->face(0) : nullptr;
  const KorCgSurface* basic = face ? face->geometry() : nullptr;
  if (!face || !basic) return false;
  // Orientation 0 with invert, or 1 without it, gives false, the direction against the normal. An
  // orientation above 1 gives true whatever the invert flag says.
  const unsigned char orientation = face->orientation();
  // Orientation 0 not inverted, or orientation 1 inverted, offsets along the
  // kernel's surface normal.
  const bool direction = orientation > 1 || orientation == (invert ? 1 : 0);

  KorGtSurfaceOffsetOperator offset(nullptr, 0.0, true, nullptr);
  offset.set_surface(basic);
  offset.set_offset_distance(distance);
  offset.set_offset_direction(direction);
  return PerformOffset(offset, approximation, GetJournal(), offsetRefusal_, surface, point, position, deviation);
}

// Finds which corner each of the four distances belongs to from the two boundary wires, puts the
// distances into the kernel's corner order and runs the offset on either the basic surface or the
// face. The mapping must come first, because the placement relies on its indices.
bool BLXCLAKorSurfaceOffset2::OffsetFaceVariable(const KorBrShell* shell, const KorBrWire* uWire,
                                                 const KorBrWire* vWire, double distance1, bool invert1,
                                                 double distance2, bool invert2, double distance3, bool invert3,
                                                 double distance4, bool invert4, bool useBasicSurface,
                                                 const BLXApproximationParameters& approximation,
                                                 KorCgSurface*& surface, Kor3dPoint& point, Kor3dPoint& position,
                                                 double& deviation) {
  const KorBrFace* face = shell ? shell->face(0) : nullptr;
  const KorCgSurface* basic = face ? face->geometry() : nullptr;
  const unsigned char orientation = face ? face->orientation() : 0;

  // Starts at -1, which is no valid corner slot, so an entry that the mapping leaves unset cannot
  // pass for corner 0.
  int indices[4] = {-1, -1, -1, -1};
  const KorResult mapped = map_surface_orientation_according_to_edges(shell, uWire, vWire, indices);
  // Two levels: a result that is not normal is reported, but only a failed one ends the call. A
  // mapping with a mere warning goes on to the placement below.
  if (!mapped.normal()) BLXSoftAssertion(kSource, kAtCornersNotMapped);
  if (mapped.failed()) return false;

  const double distances[4] = {distance1, distance2, distance3, distance4};
  const bool inverts[4] = {invert1, invert2, invert3, invert4};
  double corners[4];
  // This path never calls set_offset_direction, so the invert flags and the face orientation can
  // reach the kernel only through the values in `corners`.
  if (!BLXSurfaceOffset2PlaceCornerDistances(indices, distances, inverts, orientation, corners)) {
    BLXSoftAssertion(kSource, kAtCornersNotPlaced);
    return false;
  }

  KorGtSurfaceOffsetOperator offset(nullptr, 0.0, true, nullptr);
  // With the basic surface the four values are handed over as they are. With the face, the kernel
  // also looks up the corner parameters and reports through `ok` whether it found them.
  if (useBasicSurface) {
    offset.set_surface(basic);
    offset.set_offset_distance(corners);
  } else {
    offset.set_surface(face);
    bool ok = false;
    KorUVPar cornerUV[4];
    offset.set_offset_distance(corners, ok, cornerUV);
    // Reported only; the operation still runs, and its own result decides whether the offset
    // failed.
    if (!ok) BLXSoftAssertion(kSource, kAtCornerParametersNotFound);
    // PerformOffset accepts nothing but a KorCgSurface, and the caller puts that surface under the
    // copy's existing face, so an untrimmed surface is requested although a face went in.
    offset.set_result_as_untrimmed_surface(true);
  }
  return PerformOffset(offset, approximation, GetJournal(), offsetRefusal_, surface, point, position, deviation);
}

BLX_PLUGIN_MODULE(BLXCLAKorSurfaceOffset2, BLXCLASurfaceOffset2, CLSID_BLXFactoryAccessKorSurfaceOffset2,
                  BLXISurfaceOffset2Operator)
