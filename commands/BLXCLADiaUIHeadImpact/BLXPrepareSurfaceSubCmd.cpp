// The prepare-surface sub-command of the head-impact command.
#include "BLXPrepareSurfaceSubCmd.h"

#include "BLXDiagFunctions.h"

namespace {

namespace H = BLXDiagHeadImpactAttributes;

// The arrows of the prepare-surface sub-command.
class PrepareSurfaceFacet : public BLXUIFacet {
 public:
  // The owner is not owned and is called without a null check, so it must exist for as long as the
  // facet is used.
  explicit PrepareSurfaceFacet(BLXPrepareSurfaceSubCmd* owner) : owner_(owner) {}
  void CreateManipulatorsCore(int, BLXManipulatorHandler& handler) override { owner_->CreateArrows(handler); }
  // An update makes the arrows anew rather than moving them, so a pointer to an arrow must be
  // fetched again afterwards.
  void UpdateManipulatorsCore(int, BLXManipulatorHandler& handler) override { owner_->CreateArrows(handler); }
  int ManipCBCore(int event, BLXManipulator* manipulator, int) override {
    return owner_->ArrowEvent(event, manipulator);
  }

 private:
  BLXPrepareSurfaceSubCmd* owner_;
};

}  // namespace

BLXPrepareSurfaceSubCmd::BLXPrepareSurfaceSubCmd(BLXStateCommand* command, int id, int parentWidget, int a,
                                                 const GUID& component, int b, int c, const GUID* second, bool d)
    : BLXSubCommandBase(command, id, parentWidget),
      component_(component),
      arguments_{a, b, c, second ? 1 : 0, d ? 1 : 0} {
  // Called from this constructor, where virtual calls already reach the overrides of this class;
  // from the base constructor they would not.
  Configure();
}

BLXSubPanel* BLXPrepareSurfaceSubCmd::CreateSubPanel(BLXSubPanel* const parent, const DRXString& name) {
  return new BLXSubPanel(parent, name.c_str());
}

DRXBaseUnknown* BLXPrepareSurfaceSubCmd::Feature() const {
  BLXStateCommand* command = GetStateCommand();
  return command ? command->GiveMyFeature().get() : nullptr;
}

void BLXPrepareSurfaceSubCmd::UseDirectionManipulators(int kind) {
  // The call is kept as text; no arrow changes here.
  calls_.push_back("UseDirectionManipulators(" + std::to_string(kind) + ")");
}

// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
void BLXPrepareSurfaceSubCmd::ShowManipulators(bool show) {
  calls_.push_back(show ? "ShowManipulators(1)" : "ShowManipulators(0)");
  // Set before CreateArrows runs, since that method reads it to decide whether to make arrows.
  shown_ = show;
  auto* owner = dynamic_cast<BLXBasesOwner*>(GetStateCommand());
  // A state command that is absent or has no manipulator handler leaves just the flag and the
  // record changed. The arrows then come with the next create or update of the facet.
  if (BLXManipulatorHandler* handler = owner ? owner->GetManips() : nullptr) CreateArrows(*handler);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void BLXPrepareSurfaceSubCmd::CreateFacets(BLXFeatureFacet*&, BLXDisplayFacet*&, BLXManipulatorFacet*& manipulator,
                                           BLXPanelFacet*&, BLXParmFacet*&, BLXSettingsFacet*&, BLXDashboardFacet*&,
                                           BLXSelectionFacet*&) {
  // The other facet pointers stay as the caller passed them. The new facet is handed over; this
  // class keeps no pointer to it.
  manipulator = new PrepareSurfaceFacet(this);
}

void BLXPrepareSurfaceSubCmd::CreateArrows(BLXManipulatorHandler& handler) {
  // All arrows of this kind go first, so hiding them or failing to read a list leaves none. Kinds
  // 0 and 1 are not touched.
  handler.RemoveUnusedManipulators(kArrowKind, 0);
  BLXIAttributeAccess_var access(Feature());
  BLXListOfSpecObj objects;
  BLXListOfInt flags;
  if (!shown_ || !access ||
      FAILED(access->GetListOfSpecObjAttrib(H::Objects, objects, &IID_BLXIDiagHeadImpact,
                                            BLXIAttributeAccess::BLX_Elements)) ||
      FAILED(access->GetListOfIntAttrib(H::InvertShellFlags, flags, nullptr)))
    return;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    DRXMathPoint foot;
    DRXMathVector normal;
    BLXManipulator* arrow = handler.CreateVectorParamManipulator(kArrowKind, 0, 0, 0, 0, 0, nullptr, false);
    // The arrow is made before the foot point is sought, so an object without one still takes its
    // place and the arrows after it keep the index of their object, which ArrowEvent relies on.
    if (!arrow || !BLXDiagShellFootPoint(objects[i].get(), foot, normal)) continue;
    // The flag list may be shorter than the object list; a missing entry counts as not turned.
    // With three objects and {-1}, the first arrow alone is turned.
    const bool turned = i < flags.size() && flags[i] == -1;
    arrow->SetPlacement(foot, turned ? -normal : normal);
  }
}

int BLXPrepareSurfaceSubCmd::ArrowEvent(int event, BLXManipulator* manipulator) {
  auto* owner = dynamic_cast<BLXBasesOwner*>(GetStateCommand());
  BLXManipulatorHandler* handler = owner ? owner->GetManips() : nullptr;
  BLXIAttributeAccess_var access(Feature());
  if (event != 38 || !manipulator || manipulator->GetKind() != kArrowKind || !handler || !access) return 0;
  const int index = handler->IndexInKind(manipulator);
  BLXListOfInt flags;
  if (index < 0 || FAILED(access->GetListOfIntAttrib(H::InvertShellFlags, flags, nullptr))) return 0;
  // A click on arrow 2 over an empty list first gives {1, 1, 1}, which the flip below makes {1, 1,
  // -1}.
  if (static_cast<int>(flags.size()) <= index) flags.resize(static_cast<std::size_t>(index) + 1, 1);
  int& flag = flags[static_cast<std::size_t>(index)];
  flag = flag == -1 ? 1 : -1;
  // The flag is stored before the arrow turns, so a failed write leaves the arrow as it was.
  if (FAILED(access->SetListOfIntAttrib(H::InvertShellFlags, flags, nullptr))) return 0;
  // Turned in place: the other facets still hear of this arrow.
  manipulator->SetPlacement(manipulator->GetOrigin(), -manipulator->GetDirection());
  return 1;
}
