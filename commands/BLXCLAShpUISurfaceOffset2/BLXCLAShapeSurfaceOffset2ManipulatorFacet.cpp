// The manipulator facet of the surface-offset command: one arrow per constant
// surface (kind 0), four per variable surface (kind 1, one per corner), placed
// by the preview queries, with their clicks, drags and context menus.
#include "BLXAssertion.h"
#include "BLXCLAShapeSurfaceOffset2Facets.h"
#include "DRXMsgCatalog.h"

namespace {

// Keeps the arrows of the surface-offset command in step with its feature and turns actions on
// them into attribute writes. CreateManipulatorsCore makes the arrows hidden and without a
// position; UpdateManipulatorsCore then places, scales and shows them from the preview queries.
// The callbacks find the element, and for a variable offset the corner, from an arrow's index
// within its kind, so arrows must be stored in the order of the element list. The remembered
// surface list tells whether the variable arrows still fit the feature.
constexpr const char* kSurfaceOffset2ManipSource =
    "BLXCLAShpUISurfaceOffset2.m/src/BLXCLAShapeSurfaceOffset2ManipulatorFacet";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtResetWithoutHandler = 910;

namespace W = BLXSurfaceOffset2Widgets;
namespace A = BLXSurfaceOffset2Attributes;
using namespace BLXSurfaceOffset2UI;

// Within this kind the index of an arrow is the index of its element.
constexpr int kConstantKind = 0;
// Within this kind the index is 4 * element + corner, so index / 4 gives the element and index % 4
// the corner. Index 6 is corner 2 of element 1, both counted from 0.
constexpr int kVariableKind = 1;

// Origin, direction and scale are placeholders until the next update. The caller owns one
// reference to the new arrow.
BLXManipulator* SurfaceOffset2NewArrow(int kind, DRXCkeParm* parameter) {
  return new BLXManipulator(kind, DRXMathPoint(), DRXMathVector(0, 0, 1), 1.0, parameter);
}

// Reversal changes the sign of all three components: (0, 0, 1) becomes (0, 0, -1).
DRXMathVector SurfaceOffset2Vector(const DRXMathDirection& d, bool reversed) {
  const double s = reversed ? -1.0 : 1.0;
  return DRXMathVector(s * d.GetX(), s * d.GetY(), s * d.GetZ());
}

}  // namespace

BLXCLAShapeSurfaceOffset2ManipulatorFacet::~BLXCLAShapeSurfaceOffset2ManipulatorFacet() = default;

BLXManipulatorHandler* BLXCLAShapeSurfaceOffset2ManipulatorFacet::Handler() const {
  return command_ ? command_->GetManips() : nullptr;
}

DRXCkeParm* BLXCLAShapeSurfaceOffset2ManipulatorFacet::ConstantDistance() const {
  BLXFacetsAccessAdapter* facets = command_ ? command_->GetFacetsAccess() : nullptr;
  // This is the parameter facet's own working copy, the one the spinner drives. All constant
  // arrows share it, so they all stand for a single distance.
  auto* parms =
      facets ? dynamic_cast<BLXCLAShapeSurfaceOffset2ParmFacet*>(facets->Get(BLXFacetsAccess::Parm)) : nullptr;
  return parms ? parms->GetDistance() : nullptr;
}

HRESULT BLXCLAShapeSurfaceOffset2ManipulatorFacet::WriteCornerDistance(BLXManipulator* arrow) {
  BLXManipulatorHandler* handler = Handler();
  // A constant arrow, a null arrow or a missing handler gives -1, which the next test turns into
  // E_FAIL.
  const int index = handler && arrow && arrow->GetKind() == kVariableKind ? handler->IndexInKind(arrow) : -1;
  BLXListOfSpecObj elements;
  if (index < 0 || !arrow->GetDrivenParameter() ||
      FAILED(command_->GetSurfaceList(2, BLXIAttributeAccess::BLX_Objects, elements)) ||
      index >= 4 * static_cast<int>(elements.size()))
    return E_FAIL;
  // The corner number is also the attribute index of its distance: arrow 9 writes attribute 1 of
  // element 2.
  BLXIAttributeAccess_var element(elements[index / 4].get());
  return element ? element->SetParmLengthAttrib(index % 4, arrow->GetDrivenParameter()->GetLengthValue(),
                                                &IID_BLXISurfaceOffset2Variable)
                 : E_FAIL;
}

void BLXCLAShapeSurfaceOffset2ManipulatorFacet::AddContextMenus(int iKind, int iIndex, bool iWithSpread) {
  BLXManipulatorHandler* handler = Handler();
  // The arrow is looked up in the handler, so it must be added there before this method is called;
  // otherwise no menu is made.
  BLXManipulator* manipulator = handler ? handler->Get(iKind, iIndex) : nullptr;
  if (!manipulator) return;
  auto text = [](const char* key) {
    return DRXMsgCatalog::BuildMessage("BLXGeneralContextStrings", key, nullptr, 0, key).str();
  };
  // The numbers are the item values that ManipContextCBCore tests, so both places must change
  // together. Item 1 is offered on variable arrows only.
  manipulator->AddContextMenuItem(0, text("InvertAll.Title"));
  if (iWithSpread) manipulator->AddContextMenuItem(1, text("SpreadAll.Title"));
  manipulator->AddContextMenuItem(2, text("InvertAll.Title"));
  manipulator->AddContextMenuItem(3, text("AlignAllToThis.Title"));
}

void BLXCLAShapeSurfaceOffset2ManipulatorFacet::CreateManipulatorsCore(int, BLXManipulatorHandler& handler) {
  if (!command_) return;
  BLXIAttributeAccess_var access = Access(command_);
  BLXIPropertyAccess_var properties(command_->GiveMyFeature().get());
  int type = 0;
  if (!access || !properties || FAILED(ReadOffsetType(access.get(), type))) return;
  if (type == 1) {
    int n = 0;
    DRXCkeParm* distance = ConstantDistance();
    if (SUCCEEDED(command_->GetSurfaceListSize(1, BLXIAttributeAccess::BLX_Elements, n)) && distance && n > 0) {
      // Just the missing arrows are added, since existing ones already drive the shared distance.
      // With two arrows and five surfaces, indices 2, 3 and 4 are made; with five arrows and three
      // surfaces, the surplus is removed below.
      for (int k = handler.GetNumber(kConstantKind); k < n; ++k) {
        BLXManipulator* arrow = SurfaceOffset2NewArrow(kConstantKind, distance);
        handler.Add(arrow);
        // The handler keeps its own reference, so the one from creation is given up here. The
        // arrow stays valid for the calls that follow.
        arrow->Release();
        arrow->SetShown(false);
        AddContextMenus(kConstantKind, k, false);
      }
      if (handler.GetNumber(kConstantKind) > n) handler.RemoveUnusedManipulators(kConstantKind, n);
    }
    return;
  }
  BLXListOfSpecObj surfaces;
  const HRESULT hr = command_->GetSurfaceList(2, BLXIAttributeAccess::BLX_Elements, surfaces);
  bool differ = false;
  // Without a readable, non-empty list there is nothing to point at, so the variable arrows and
  // the memory of their surfaces go together.
  if (FAILED(hr) || surfaces.empty()) {
    handler.RemoveManipulator(kVariableKind, -1);
    remembered_.clear();
  } else {
    // A rebuild is needed when the number of surfaces, one of them or their order has changed. The
    // comparison is by position, because the position decides the arrow's index.
    differ = remembered_.size() != surfaces.size();
    for (std::size_t i = 0; !differ && i < remembered_.size(); ++i)
      differ = !remembered_[i] || !surfaces[i] || !remembered_[i]->IsEqual(surfaces[i].get());
    // The framework may have taken the arrows away since they were built.
    differ = differ || handler.GetNumber(kVariableKind) != 4 * static_cast<int>(surfaces.size());
    if (differ) {
      // All old arrows go first, so that the new ones are numbered from 0 and keep the 4 * element
      // + corner order.
      handler.RemoveManipulator(kVariableKind, -1);
      remembered_.clear();
    }
  }
  if (differ && !surfaces.empty()) {
    remembered_ = surfaces;
    BLXListOfSpecObj elements;
    bool complete = SUCCEEDED(command_->GetSurfaceList(2, BLXIAttributeAccess::BLX_Objects, elements));
    // The list compared above was read with BLX_Elements; this one is read with BLX_Objects, and
    // its entries carry the corner attributes.
    for (std::size_t p = 0; complete && p < elements.size(); ++p) {
      BLXIAttributeAccess_var element(elements[p].get());
      if (!element) {
        complete = false;
        break;
      }
      for (int j = 0; j < 4; ++j) {
        DRXCkeParm_var distance;
        if (FAILED(element->GetParmAttrib(j, distance, &IID_BLXISurfaceOffset2Variable, false)) || !distance) {
          // This leaves the corner loop only. The outer loop then ends on its own condition, as it
          // tests the same flag.
          complete = false;
          break;
        }
        // The arrow drives a working copy; a drag writes it into the corner.
        DRXCkeParm_var copy =
            DRXAdopt(DRXGetVolatileParmFactory()->CreateLength("OffsetDistanceVariable", distance->GetValue()));
        BLXManipulator* arrow = SurfaceOffset2NewArrow(kVariableKind, copy.get());
        handler.Add(arrow);
        arrow->Release();
        DRXString label;
        // Labels start again for each surface, from "(1) " to "(4) ", while the corner attributes
        // count from 0.
        label.BuildFromNum(j + 1, "(%d) ");
        arrow->SetLabel(label.str());
        arrow->SetShown(false);
        // The index must be the one the arrow has just received: element 2, corner 1 gives 4 * 2 +
        // 1 = 9.
        AddContextMenus(kVariableKind, static_cast<int>(4 * p) + j, true);
      }
    }
    // A rebuild that stopped early forgets the list, so that the next pass
    // builds the missing arrows again.
    if (!complete) remembered_.clear();
  }
}

void BLXCLAShapeSurfaceOffset2ManipulatorFacet::UpdateManipulatorsCore(int, BLXManipulatorHandler& handler) {
  BLXSubPanel* panel = command_ ? command_->GetPanel() : nullptr;
  BLXIAttributeAccess_var access = Access(command_);
  BLXIPropertyAccess_var properties(command_ ? command_->GiveMyFeature().get() : nullptr);
  int type = 0;
  // Until all of these can be read the arrows stay as they were. The panel is needed because its
  // widgets decide visibility and scale.
  if (!panel || !access || !properties || FAILED(ReadOffsetType(access.get(), type))) return;
  const bool show = IsChecked(panel, W::CheckButtonDisplayNormals);
  const double scale = IsChecked(panel, W::CheckButtonScaling) ? GetSpinnerValue(panel, W::SpinnerScaling) : 1.0;
  if (type == 2 && handler.GetNumber(kVariableKind) > 0) {
    BLXListOfSpecObj elements;
    // A different count means the arrows belong to another state of the list. Placing them would
    // put corners on the wrong surfaces, so nothing is moved until they are rebuilt.
    if (FAILED(command_->GetSurfaceList(2, BLXIAttributeAccess::BLX_Objects, elements)) ||
        handler.GetNumber(kVariableKind) != 4 * static_cast<int>(elements.size()))
      return;
    for (std::size_t p = 0; p < elements.size(); ++p) {
      BLXIAttributeAccess_var element(elements[p].get());
      if (!element) return;
      DRXBaseUnknown_var surface, u, v;
      const GUID* own = &IID_BLXISurfaceOffset2Variable;
      if (FAILED(element->GetSpecObjAttrib(A::Surface, surface, own, BLXIAttributeAccess::BLX_Objects, nullptr)) ||
          FAILED(element->GetSpecObjAttrib(A::BoundaryUDirection, u, own, BLXIAttributeAccess::BLX_Objects, nullptr)) ||
          FAILED(element->GetSpecObjAttrib(A::BoundaryVDirection, v, own, BLXIAttributeAccess::BLX_Objects, nullptr)))
        return;
      // Surfaces are previewed one at a time with their own boundary directions, so the four
      // results belong to this element without any further matching.
      DRXListValDRXISpecObject_var one;
      one.Append(DRXISpecObject_var(surface.get()));
      DRXListValDRXMathPoint points;
      DRXListValDRXMathDirection directions;
      if (FAILED(command_->ComputeVariablePreview(one, DRXISpecObject_var(u.get()), DRXISpecObject_var(v.get()), points,
                                                  directions)) ||
          points.Size() != 4 || directions.Size() != 4)
        return;
      // The preview lists count from 1, arrows and attributes from 0. For element 1 and k = 3 the
      // arrow is 6, the attributes have index 2, and the point is points[3].
      for (int k = 1; k <= 4; ++k) {
        const int index = static_cast<int>(4 * p) + k - 1;
        BLXManipulator* arrow = handler.Get(kVariableKind, index);
        unsigned char inverted = 0;
        DRXCkeParm_var distance;
        if (!arrow || FAILED(element->GetBoolAttrib(k - 1, inverted, own))) return;
        // The working copy takes the feature's value again, so a distance changed elsewhere also
        // reaches the arrow. An unreadable distance leaves the copy as it is and the arrow is
        // still placed.
        if (SUCCEEDED(element->GetParmAttrib(k - 1, distance, own, false)) && distance && arrow->GetDrivenParameter())
          arrow->GetDrivenParameter()->SetValue(distance->GetValue());
        arrow->SetOrigin(points[k]);
        arrow->SetDirection(SurfaceOffset2Vector(directions[k], inverted != 0));
        arrow->SetScale(scale);
        arrow->SetShown(show);
      }
    }
  }
  if (type == 1 && handler.GetNumber(kConstantKind) > 0) {
    BLXListOfSpecObj surfaces;
    if (FAILED(command_->GetSurfaceList(1, BLXIAttributeAccess::BLX_Elements, surfaces)) ||
        static_cast<int>(surfaces.size()) != handler.GetNumber(kConstantKind))
      return;
    DRXListValDRXISpecObject_var list;
    for (const DRXBaseUnknown_var& s : surfaces) list.Append(DRXISpecObject_var(s.get()));
    DRXListValDRXMathPoint points;
    DRXListValDRXMathDirection normals;
    // The result is not tested here: a failure that leaves the lists empty is caught by the size
    // comparison below, which needs one point and one normal per element.
    command_->ComputeConstantPreview(list, points, normals);
    BLXListOfSpecObj elements;
    if (FAILED(command_->GetSurfaceList(1, BLXIAttributeAccess::BLX_Objects, elements))) return;
    // As many points and normals as elements, else nothing is placed.
    if (points.Size() != static_cast<int>(elements.size()) || normals.Size() != points.Size()) return;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      BLXManipulator* arrow = handler.Get(kConstantKind, static_cast<int>(i));
      BLXIAttributeAccess_var element(elements[i].get());
      unsigned char inverted = 0;
      // An element that cannot be read is skipped and the others are still placed, whereas the
      // variable branch stops at its first failure.
      if (!arrow || !element ||
          FAILED(element->GetBoolAttrib(A::OffsetInvertFlagConstant, inverted, &IID_BLXISurfaceOffset2)))
        continue;
      // Preview lists count from 1, so element 0 takes entry 1.
      const int at = static_cast<int>(i) + 1;
      arrow->SetOrigin(points[at]);
      arrow->SetDirection(SurfaceOffset2Vector(normals[at], inverted != 0));
      arrow->SetScale(scale);
      arrow->SetShown(show);
    }
  }
}

void BLXCLAShapeSurfaceOffset2ManipulatorFacet::CleanManipulatorsCore(int) {
  BLXManipulatorHandler* handler = Handler();
  if (!handler) return;
  if (handler->GetNumber(kConstantKind) > 0) handler->RemoveManipulator(kConstantKind, -1);
  if (handler->GetNumber(kVariableKind) > 0) {
    // The surface list is forgotten together with its arrows, so the next creation pass sees a
    // difference and builds them again.
    handler->RemoveManipulator(kVariableKind, -1);
    remembered_.clear();
  }
}

void BLXCLAShapeSurfaceOffset2ManipulatorFacet::ResetManipulators() {
  // The memory is cleared before the handler is looked up, so even a reset without a handler
  // forces a rebuild later.
  remembered_.clear();
  BLXManipulatorHandler* handler = Handler();
  if (!handler) {
    BLXSoftAssertion(kSurfaceOffset2ManipSource, kAtResetWithoutHandler);
    return;
  }
  if (handler->GetNumber(kConstantKind) > 0) handler->RemoveManipulator(kConstantKind, -1);
  if (handler->GetNumber(kVariableKind) > 0) handler->RemoveManipulator(kVariableKind, -1);
}

int BLXCLAShapeSurfaceOffset2ManipulatorFacet::ManipCBCore(int event, BLXManipulator* manipulator, int detail) {
  BLXIAttributeAccess_var access = Access(command_);
  if (!access) return 0;
  BLXFeatureBase* featureBase = command_->GetFeatureBase();
  // A missing feature base counts as an empty feature. Event 37 then does nothing at all, while
  // event 38 still inverts the flag but returns 0.
  const bool empty = !featureBase || featureBase->IsObjectEmpty();
  int type = 0;
  if (FAILED(ReadOffsetType(access.get(), type))) return 0;
  const bool variable = type == 2;
  if (event == 37) {
    if (empty) return 0;
    // Only variable arrows write here, because each drives its own copy. The constant distance is
    // shared with the parameter facet, which has its own way of writing it to the feature.
    if (variable) WriteCornerDistance(manipulator);
    // The return value depends on the detail and, for 6, on the offset type: 2 gives 1, 6 gives 1
    // for a variable offset and otherwise 0, 1 gives 2, and the rest give 0.
    switch (detail) {
      case 2:
        return 1;
      case 6:
        return variable ? 1 : 0;
      case 1:
        return 2;
      default:
        return 0;
    }
  }
  if (event != 38) return 0;
  BLXManipulatorHandler* handler = Handler();
  const int index = handler ? handler->IndexInKind(manipulator) : -1;
  BLXListOfSpecObj elements;
  // An unknown arrow or an unreadable list changes no flag; the return value below depends just on
  // whether the feature is empty.
  if (index >= 0 && SUCCEEDED(command_->GetSurfaceList(type, BLXIAttributeAccess::BLX_Objects, elements))) {
    if (!variable && index < static_cast<int>(elements.size()))
      InvertFlag(elements[index].get(), A::OffsetInvertFlagConstant, &IID_BLXISurfaceOffset2);
    // With two elements the valid indices are 0 to 7; index 5 inverts flag 1 of element 1.
    if (variable && index < 4 * static_cast<int>(elements.size()))
      InvertFlag(elements[index / 4].get(), index % 4, &IID_BLXISurfaceOffset2Variable);
  }
  return empty ? 0 : 1;
}

int BLXCLAShapeSurfaceOffset2ManipulatorFacet::ManipContextCBCore(BLXManipulator* manipulator, int item) {
  BLXManipulatorHandler* handler = Handler();
  if (!handler || !manipulator) return 0;
  // Translates the arrow into kind and index; the overload below does the work.
  return ManipContextCBCore(manipulator->GetKind(), handler->IndexInKind(manipulator), item);
}

// The kind is not used: the feature's current offset type decides which arrows and attributes are
// meant. The method returns 0 when the request does not apply, and 1 once a known item has been
// taken up, even if a read or write fails on the way.
int BLXCLAShapeSurfaceOffset2ManipulatorFacet::ManipContextCBCore(int, int iIndex, int iItem) {
  BLXIAttributeAccess_var access = Access(command_);
  BLXManipulatorHandler* handler = Handler();
  BLXSubPanel* panel = command_ ? command_->GetPanel() : nullptr;
  if (!access || !handler || !panel) return 0;
  int type = 0;
  if (FAILED(ReadOffsetType(access.get(), type))) return 0;
  if (iIndex < 0 || iIndex >= handler->GetNumber(type == 1 ? kConstantKind : kVariableKind)) return 0;
  BLXListOfSpecObj elements;
  if (FAILED(command_->GetSurfaceList(type, BLXIAttributeAccess::BLX_Objects, elements))) return 0;
  if (type == 1) {
    const GUID* own = &IID_BLXISurfaceOffset2;
    if (iItem == 0 || iItem == 2) {
      // Each flag is inverted on its own, so flags 0, 1, 0 become 1, 0, 1. The loop stops at the
      // first failure, and elements already inverted stay so.
      for (const DRXBaseUnknown_var& element : elements)
        if (FAILED(InvertFlag(element.get(), A::OffsetInvertFlagConstant, own))) break;
    } else if (iItem == 3) {
      // A flag that cannot be read (an index past the list) writes nothing.
      BLXIAttributeAccess_var source(iIndex < static_cast<int>(elements.size()) ? elements[iIndex].get() : nullptr);
      unsigned char flag = 0;
      if (!source || FAILED(source->GetBoolAttrib(A::OffsetInvertFlagConstant, flag, own))) return 1;
      // Every element takes the flag of the chosen one: with flags 0, 1, 0 and index 1 the result
      // is 1, 1, 1. The chosen element is written too, with the value it already has.
      for (const DRXBaseUnknown_var& element : elements) {
        BLXIAttributeAccess_var target(element.get());
        if (!target || FAILED(target->SetBoolAttrib(A::OffsetInvertFlagConstant, flag, own))) break;
      }
    } else {
      return 0;
    }
    return 1;
  }
  const GUID* own = &IID_BLXISurfaceOffset2Variable;
  // The earlier test compared the index with the number of arrows; this one compares it with the
  // list just read, which protects the access to elements[e].
  if (iIndex >= 4 * static_cast<int>(elements.size())) return 0;
  const int e = iIndex / 4, c = iIndex % 4;
  BLXIAttributeAccess_var source(elements[e].get());
  if (iItem == 0 || iItem == 2) {
    // All corners of all elements are inverted, not just those of the chosen surface. A failure
    // ends both loops and leaves the earlier changes in place.
    for (const DRXBaseUnknown_var& element : elements)
      for (int corner = 0; corner < 4; ++corner)
        if (FAILED(InvertFlag(element.get(), corner, own))) return 1;
  } else if (iItem == 1) {
    // The distance of the chosen corner is read once and written to every corner of every element.
    // With three elements and index 6, the value of corner 2 of element 1 goes into twelve
    // corners.
    double value = 0.0;
    if (!source || FAILED(source->GetParmAttrib(c, value, own))) return 1;
    for (const DRXBaseUnknown_var& element : elements) {
      BLXIAttributeAccess_var target(element.get());
      for (int corner = 0; corner < 4; ++corner)
        if (!target || FAILED(target->SetParmLengthAttrib(corner, value, own))) return 1;
    }
  } else if (iItem == 3) {
    // As for a constant offset, but over corners: the flag of the chosen corner is copied to all
    // four corners of each element. It is read before the first write, so a failed read changes
    // nothing.
    unsigned char flag = 0;
    if (!source || FAILED(source->GetBoolAttrib(c, flag, own))) return 1;
    for (const DRXBaseUnknown_var& element : elements) {
      BLXIAttributeAccess_var target(element.get());
      for (int corner = 0; corner < 4; ++corner)
        if (!target || FAILED(target->SetBoolAttrib(corner, flag, own))) return 1;
    }
  } else {
    return 0;
  }
  return 1;
}
