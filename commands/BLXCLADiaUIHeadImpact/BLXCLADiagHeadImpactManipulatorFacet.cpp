// The head-impact manipulators: one arrow per separate (kind 0) or individual
// (kind 1) object on the middle of its first face, along the face normal,
// whose length edits the object's distance and whose click reverses it.
#include <algorithm>

#include "BLXCLADiagHeadImpactCmd.h"
#include "BLXDiagFunctions.h"
#include "BLXGeoUtils.h"
#include "BLXIBaseInspection.h"
#include "BLXInspectionItf.h"

namespace {

namespace H = BLXDiagHeadImpactAttributes;

// The lists, panel parameter and widget of a manipulator kind.
struct HeadImpactKind {
  // The object, distance and flag lists run in parallel: entry i of each belongs to arrow i of the
  // kind, so they must keep the same length.
  int objects, distances, flags, parmId, widget;
  int color;  // -1: the framework's default
};
// Indexed by the manipulator kind itself, so the order of the rows is fixed. The panel shows
// parameter 29 in widget 35 and parameter 30 in widget 36; the pairs here must match those it
// creates.
constexpr HeadImpactKind kHeadImpactKinds[] = {
    {H::SeparateObjects, H::SeparateDistances, H::SeparateOrientation, 29, 35, -1},
    {H::IndividualObjects, H::IndividualDistances, H::IndividualOrientation, 30, 36, 244}};

constexpr int kHiValueEvent = 37, kHiReverseEvent = 38;

// Extends kind k to one manipulator per object and trims it back; false when
// the lists cannot be read or differ in size (nothing changes).
bool HeadImpactCreateKind(BLXIAttributeAccess* access, BLXManipulatorHandler& handler, int k) {
  // The caller must pass 0 or 1, since k is not checked before it indexes the table.
  const HeadImpactKind& kind = kHeadImpactKinds[k];
  BLXListOfSpecObj objects;
  BLXListOfParm parameters;
  // Both lists are read and compared before any arrow is touched. With two objects over one
  // distance, the loops below would read parameters[1] past the end.
  if (FAILED(access->GetListOfSpecObjAttrib(kind.objects, objects, nullptr, BLXIAttributeAccess::BLX_Elements)) ||
      FAILED(access->GetListOfParmAttrib(kind.distances, parameters, nullptr, false)) ||
      objects.size() != parameters.size())
    return false;
  const int n = static_cast<int>(objects.size());
  // A list written anew holds new parameters: the arrows kept drive them.
  for (int i = 0; i < std::min(n, handler.GetNumManipulators(k)); ++i)
    handler.GetManipulator(k, i)->SetDrivenParameter(parameters[static_cast<std::size_t>(i)].get());
  // Counts from the first missing arrow: with one arrow present and n = 3, i takes 2 and 3 and the
  // new arrows drive parameters 1 and 2. With n or more present, nothing is made.
  for (int i = handler.GetNumManipulators(k) + 1; i <= n; ++i) {
    if (BLXManipulator* made = handler.CreateVectorParamManipulator(
            k, 0, 1, 1, 0, 0, parameters[static_cast<std::size_t>(i - 1)].get(), false)) {
      if (kind.color >= 0) made->SetColor(BLXColor(kind.color));
      made->SetOption(false);
    }
    // A new arrow has no placement yet. HeadImpactUpdateKind shows the arrows one by one after
    // placing them.
    handler.SetShowMode(false, k, -1);
  }
  if (handler.GetNumManipulators(k) > n) handler.RemoveUnusedManipulators(k, n);
  return true;
}

// Places and shows the manipulators of kind k; false when no inspection could
// be made (the update ends). A kind whose lists do not match its
// manipulators is left as it is.
bool HeadImpactUpdateKind(BLXIAttributeAccess* access, BLXManipulatorHandler& handler, int k, HRESULT& status) {
  const HeadImpactKind& kind = kHeadImpactKinds[k];
  BLXListOfSpecObj objects;
  BLXListOfInt flags;
  // The status goes back to the caller, because a failed read and a kind that is merely skipped
  // both return true.
  status = access->GetListOfSpecObjAttrib(kind.objects, objects, nullptr, BLXIAttributeAccess::BLX_Elements);
  if (SUCCEEDED(status)) status = access->GetListOfIntAttrib(kind.flags, flags, nullptr);
  const int n = handler.GetNumManipulators(k);
  if (FAILED(status) || n <= 0 || static_cast<int>(objects.size()) != n || static_cast<int>(flags.size()) != n)
    return true;
  BLXIBaseInspection_var inspection;
  // One inspection serves all objects of the kind; the loop gives it a new factory and shell each
  // time.
  if (FAILED(BLXCreateBaseInspectionWithoutGeoFactory(IID_BLXIShellPositionInspection, inspection)) || !inspection)
    return false;
  for (int i = 0; i < n; ++i) {
    BLXManipulator* manipulator = handler.GetManipulator(k, i);
    if (!manipulator) continue;
    DRXBaseUnknown* object = objects[static_cast<std::size_t>(i)].get();
    DRXGeoFactory_var factory = BLXGeoUtils::GetGeoFactory(object);
    inspection->SetFactory(factory);
    BLXIShellPositionInspection_var shell(inspection.get());
    if (!shell) continue;
    DRXISpecObject_var spec(object);
    shell->SetShellSpec(spec);
    const double u = 0.5, v = 0.5;
    double point[3], du[3], dv[3];
    // An object that cannot be evaluated is passed over, and its arrow keeps the placement and
    // visibility it had.
    if (!shell->EvaluateAtNormalizedUV(0, &u, &v, point, du, dv)) continue;
    const DRXMathVector a(du[0], du[1], du[2]), b(dv[0], dv[1], dv[2]);
    // Swapping the factors of the cross product reverses the arrow. The result is not normalised:
    // a square of side 4 gives a z of 16 with flag 0 and -16 with flag 1.
    const DRXMathVector direction = flags[static_cast<std::size_t>(i)] == 0 ? a ^ b : b ^ a;
    manipulator->SetPlacement(DRXMathPoint(point[0], point[1], point[2]), direction);
    handler.SetShowMode(true, k, i);
  }
  return true;
}

}  // namespace

void BLXCLADiagHeadImpactManipulatorFacet::CreateManipulatorsCore(int, BLXManipulatorHandler& handler) {
  BLXIAttributeAccess_var access(command_ ? command_->GiveMyFeature().get() : nullptr);
  if (!access || !command_->GetHeadImpactPanel()) return;
  // The individual arrows are made only when the lists of the separate ones could be read and
  // agree in size.
  if (HeadImpactCreateKind(access, handler, 0)) HeadImpactCreateKind(access, handler, 1);
}

void BLXCLADiagHeadImpactManipulatorFacet::UpdateManipulatorsCore(int, BLXManipulatorHandler& handler) {
  BLXIAttributeAccess_var access(command_ ? command_->GiveMyFeature().get() : nullptr);
  if (!access) return;
  HRESULT status = S_OK;
  // A failed read for kind 0 also ends the update of kind 1, whereas a kind 0 without arrows
  // returns true with a good status and lets kind 1 go on.
  if (!HeadImpactUpdateKind(access, handler, 0, status) || FAILED(status)) return;
  HeadImpactUpdateKind(access, handler, 1, status);
}

int BLXCLADiagHeadImpactManipulatorFacet::ManipCBCore(int event, BLXManipulator* manipulator, int detail) {
  BLXManipulatorHandler* handler = command_ ? command_->GetManips() : nullptr;
  if (!manipulator || !handler) return 0;
  return HandleManipulatorEvent(manipulator->GetKind(), handler->IndexInKind(manipulator), event, detail);
}

int BLXCLADiagHeadImpactManipulatorFacet::HandleManipulatorEvent(int k, int index, int eventKind, int detail) {
  BLXIAttributeAccess_var access(command_ ? command_->GiveMyFeature().get() : nullptr);
  BLXCLADiagHeadImpactPanel* panel = command_ ? command_->GetHeadImpactPanel() : nullptr;
  // The kind is tested before it indexes the table. Arrows of kind 2, which belong to the
  // prepare-surface sub-command, therefore get 0 here.
  if (!access || !panel || !command_->GetManips() || (k != 0 && k != 1) || index < 0) return 0;
  const HeadImpactKind& kind = kHeadImpactKinds[k];
  if (eventKind == kHiValueEvent) {
    // These details put the distance parameter of this arrow behind the panel widget and write
    // nothing, so the panel value read below belongs to the arrow being moved.
    if (detail == 0 || detail == 3) {
      BLXListOfParm parameters;
      if (SUCCEEDED(access->GetListOfParmAttrib(kind.distances, parameters, nullptr, false)) &&
          index < static_cast<int>(parameters.size()))
        panel->ReplaceWidgetParm(kind.widget, kind.parmId, parameters[static_cast<std::size_t>(index)].get(), nullptr,
                                 false, false);
      return 0;
    }
    if (detail != 1 && detail != 2 && detail != 5 && detail != 6) return 0;
    BLXListOfDouble distances;
    if (FAILED(access->GetListOfParmAttrib(kind.distances, distances, nullptr)) ||
        index >= static_cast<int>(distances.size()))
      return 0;
    // The whole list is read and written back with one entry changed: {5, 5} with arrow 0 at 7
    // becomes {7, 5}. The write makes new parameters, which HeadImpactCreateKind then hands to the
    // arrows it keeps.
    distances[static_cast<std::size_t>(index)] = panel->GetParmValueDouble(kind.parmId);
    if (FAILED(access->SetListOfParmLengthAttrib(kind.distances, distances, nullptr))) return 0;
    return detail == 1 ? 2 : 1;
  }
  if (eventKind == kHiReverseEvent) {
    BLXListOfInt flags;
    if (SUCCEEDED(access->GetListOfIntAttrib(kind.flags, flags, nullptr)) && index < static_cast<int>(flags.size())) {
      int& flag = flags[static_cast<std::size_t>(index)];
      // The arrow itself is not turned here; HeadImpactUpdateKind reads the flag and turns it at
      // the next update.
      flag = flag == 0 ? 1 : 0;
      access->SetListOfIntAttrib(kind.flags, flags, nullptr);
    }
    return 1;
  }
  return 0;
}
