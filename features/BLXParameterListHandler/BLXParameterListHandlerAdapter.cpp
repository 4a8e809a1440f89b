// The parameter-list handler adapter: neutral answers to the manipulator
// queries, the active manipulators and recreation flags of the sets, and the
// three edits that keep the lists of points parallel.
#include "BLXParameterListHandlerAdapter.h"

#include <algorithm>
#include <cmath>

#include "BLXAssertion.h"
#include "BLXCkeParmAttributeServices.h"
#include "BLXGeoUtils.h"
#include "BLXIAttributeAccess.h"

// Gives a feature default answers to the handler queries and keeps its parallel lists in step when
// a point is inserted, removed or moved. A derived class supplies the lists, their ids and the
// attribute behind a list; the edits read through those virtual calls and write through
// BLXIAttributeAccess, which the same object must also implement. The active position and the
// recreation flag of a set sit in two lists sized on first use. ReplacePoint hands the first and
// last point to MoveEndPoint, which in turn calls RemovePoint for interior points that fall
// outside the new range.
DRX_IMPLEMENT_INTERFACE(BLXIParameterListHandler, DRXBaseUnknown)

namespace {
constexpr const char* kParmListSource = "BLXParameterListHandler.m/src/BLXParameterListHandlerAdapter";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtInsertNoAccess = 412;
constexpr int kAtInsertCurveParms = 418;
constexpr int kAtInsertParmIds = 447;
constexpr int kAtInsertParmAccess = 463;
constexpr int kAtInsertParmValues = 467;
constexpr int kAtInsertEvaluate = 489;
constexpr int kAtInsertParmWrite = 494;
constexpr int kAtInsertVisibility = 501;
constexpr int kAtInsertRevertFlags = 522;
constexpr int kAtInsertCurveWrite = 548;
constexpr int kAtRemoveNoAccess = 571;
constexpr int kAtRemoveCurveParms = 577;
constexpr int kAtRemoveCurveWrite = 590;
constexpr int kAtRemoveParmIds = 604;
constexpr int kAtRemoveParmList = 622;
constexpr int kAtRemoveParmWrite = 634;
constexpr int kAtRemoveVisibility = 648;
constexpr int kAtRemoveRevertFlags = 667;
constexpr int kAtReplaceNoAccess = 701;
constexpr int kAtReplaceCurveParms = 707;
constexpr int kAtReplaceCurve = 731;
constexpr int kAtReplaceFactory = 737;
constexpr int kAtReplaceInspection = 744;
constexpr int kAtReplaceEndRemove = 790;
constexpr int kAtReplaceEndWrite = 801;
constexpr int kAtReplaceCurveWrite = 833;
constexpr int kAtReplaceParmIds = 851;
constexpr int kAtReplaceParmList = 866;
constexpr int kAtReplaceParmWrite = 874;
constexpr int kAtReplaceRevertFlags = 889;

// Clamping of a moved end point, in relative lengths along the curve.
constexpr double kEndStep = 0.001;
// Equals 1 minus kEndStep, so a start point clamped to it still leaves room for one step before
// the end of the curve.
constexpr double kEndBound = 0.999;

// Records the soft assertion and hands the status back unchanged, so a failing step is reported
// and returned in one statement. Refused arguments, such as an end position in RemovePoint or a
// parameter already in the list, return directly without a report.
HRESULT ParmListFail(int at, HRESULT status) {
  BLXSoftAssertion(kParmListSource, at);
  return status;
}

BLXListOfParm ToParmVector(const DRXListValDRXICkeParm_var& parameters) {
  BLXListOfParm out;
  for (int i = 1; i <= parameters.Size(); ++i) out.push_back(parameters[i]);
  return out;
}

// Entry `from` moved to position `to` (both valid positions).
template <class List>
void MoveEntry(List& list, int from, int to) {
  // `auto` drops a reference, so this is a copy that outlives the removal of its entry.
  auto value = list[from];
  list.RemovePosition(from);
  // `to` counts in the list after the removal: moving entry 2 of {A, B, C, D} to 3 first leaves
  // {A, C, D} and then gives {A, C, B, D}.
  list.InsertAt(to, value);
}

// Whether t lies within DRXFunctionEpsilon of an entry.
bool OnAnEntry(const DRXRawColldouble& parameters, double t) {
  for (int i = 1; i <= parameters.Size(); ++i)
    if (std::fabs(parameters[i] - t) <= DRXFunctionEpsilon) return true;
  return false;
}
}  // namespace

// Copies the per-set state only; the interface base is built anew instead of being copied from the
// other object.
BLXParameterListHandlerAdapter::BLXParameterListHandlerAdapter(const BLXParameterListHandlerAdapter& other)
    : BLXIParameterListHandler(), recreation_(other.recreation_), active_(other.active_) {}

BLXParameterListHandlerAdapter& BLXParameterListHandlerAdapter::operator=(const BLXParameterListHandlerAdapter& other) {
  if (this != &other) {
    recreation_ = other.recreation_;
    active_ = other.active_;
  }
  return *this;
}

BLXParameterListHandlerAdapter::~BLXParameterListHandlerAdapter() = default;

// Gives every set one entry of 0 in both lists, meaning no active manipulator and no recreation.
// It runs on demand from SetSlot because the number of sets comes from a virtual call, which would
// not reach a derived class during construction of this one. Once the lists are filled, further
// calls do nothing.
void BLXParameterListHandlerAdapter::Init() {
  if (!active_.IsEmpty()) return;
  const int n = GetNumberOfManipulatorSets();
  for (int i = 0; i < n; ++i) {
    active_.Append(0);
    recreation_.Append(0);
  }
}

// ---- neutral answers

bool BLXParameterListHandlerAdapter::IsManipulatorSetEnabled(int, unsigned char& length, unsigned char& angle,
                                                             unsigned char& point) {
  length = angle = point = 0;
  return false;
}

bool BLXParameterListHandlerAdapter::IsAngleEnabled(int, unsigned char& first, unsigned char& second,
                                                    unsigned char& third) {
  // Unlike the set query above, the neutral answer here is that all three angle flags are on.
  first = second = third = 1;
  return true;
}

// Builds the list from the overload with three components and drops the third, so a successful
// call yields exactly two ids. On failure the list is left empty.
HRESULT BLXParameterListHandlerAdapter::GetManipulatorComponentsForModify(int set, DRXRawCollint& lists) {
  lists.RemoveAll();
  int a = 0, b = 0, c = 0;
  const HRESULT hr = GetManipulatorComponents(set, a, b, c);
  if (SUCCEEDED(hr)) {
    lists.Append(a);
    lists.Append(b);
  }
  return hr;
}

// The count of 0 makes GetRevertFlagIds stop with an empty list, so a feature without revert flags
// passes through the edits with S_OK.
HRESULT BLXParameterListHandlerAdapter::GetManipulatorRevertFlagIdsSize(int, unsigned char, int& count) {
  count = 0;
  return S_OK;
}

// The answer 1 is not a failure to FAILED(): the caller gets an empty list and can tell it from
// S_OK.
HRESULT BLXParameterListHandlerAdapter::GetRevertLengthFlagsList(int, DRXRawCollint& flags) {
  flags.RemoveAll();
  return 1;
}

HRESULT BLXParameterListHandlerAdapter::GetRevertAngleFlagsList(int, DRXRawCollint& flags) {
  flags.RemoveAll();
  return 1;
}

// ---- entries of the lists

template <class List, class Value>
HRESULT BLXParameterListHandlerAdapter::EntryOf(HRESULT (BLXIParameterListHandler::*read)(int, List&), int id,
                                                int position, Value& value) {
  List list;
  // The member pointer still dispatches virtually, so the list comes from the derived class. A
  // read that succeeds with an empty or short list also ends in E_FAIL, and `value` is then left
  // untouched.
  if (FAILED((this->*read)(id, list)) || !list.IsValidPosition(position)) return E_FAIL;
  value = list[position];
  return S_OK;
}

HRESULT BLXParameterListHandlerAdapter::GetParm(int listId, int position, DRXCkeParm_var& parameter) {
  return EntryOf(&BLXIParameterListHandler::GetParmList, listId, position, parameter);
}

HRESULT BLXParameterListHandlerAdapter::GetCurveParm(int set, int position, double& parameter) {
  return EntryOf(&BLXIParameterListHandler::GetCurveParmList, set, position, parameter);
}

HRESULT BLXParameterListHandlerAdapter::GetPoint(int set, int position, DRXMathPoint& point) {
  return EntryOf(&BLXIParameterListHandler::GetPointList, set, position, point);
}

HRESULT BLXParameterListHandlerAdapter::GetVector(int set, int position, DRXMathVector& vector) {
  return EntryOf(&BLXIParameterListHandler::GetVectorList, set, position, vector);
}

HRESULT BLXParameterListHandlerAdapter::GetPlane(int set, int position, DRXMathPlane& plane) {
  return EntryOf(&BLXIParameterListHandler::GetPlaneList, set, position, plane);
}

// ---- active manipulators and recreation flags

int BLXParameterListHandlerAdapter::SetSlot(int set) {
  Init();
  const bool inside = set >= 0 && set < GetNumberOfManipulatorSets();
  // Turns the set number, counted from 0, into a list position counted from 1, which frees 0 to
  // mean no such set. Both tests are needed: the number of sets may have changed since Init sized
  // the lists. For example, set 2 of 3 gives 3, and set 3 gives 0.
  return inside && active_.IsValidPosition(set + 1) && recreation_.IsValidPosition(set + 1) ? set + 1 : 0;
}

int BLXParameterListHandlerAdapter::GetActiveManipulator(int set) {
  const int k = SetSlot(set);
  return k ? active_[k] : 0;
}

HRESULT BLXParameterListHandlerAdapter::SetActiveManipulator(int set, int position) {
  const int k = SetSlot(set);
  if (!k) return E_FAIL;
  active_[k] = position;
  return S_OK;
}

HRESULT BLXParameterListHandlerAdapter::ResetActiveManipulator(int set) {
  // Works without SetSlot: if the lists are not filled yet there is nothing to reset, as Init
  // starts them at 0. An unknown set is accepted too and gives S_OK.
  if (active_.IsValidPosition(set + 1)) active_[set + 1] = 0;
  return S_OK;
}

bool BLXParameterListHandlerAdapter::IsRecreationNecessary(int set) {
  const int k = SetSlot(set);
  return k && recreation_[k] != 0;
}

HRESULT BLXParameterListHandlerAdapter::SetRecreation(int set, unsigned char flag) {
  const int k = SetSlot(set);
  if (!k) return E_FAIL;
  recreation_[k] = flag ? 1 : 0;
  return S_OK;
}

// ---- helpers of the edits

HRESULT BLXParameterListHandlerAdapter::GetManipulatorParmIds(int set, int ids[2], int& count) {
  // The count stays 0 on each failing path, so a caller never reads ids that were not filled.
  // Index 0 is the list that the edits treat as lengths and index 1 the one they treat as angles.
  // Types without parameter lists give E_FAIL, which is why the edits test the type first.
  count = 0;
  const ManipulatorType type = GetManipulatorType(set);
  if (type == OneParmList) {
    int b = 0, c = 0;
    const HRESULT hr = GetManipulatorComponents(set, ids[0], b, c);
    if (SUCCEEDED(hr)) count = 1;
    return hr;
  }
  if (type != TwoParmLists) return E_FAIL;
  if (IsTensionVector(set)) {
    int c = 0, d = 0, e = 0;
    const HRESULT hr = GetManipulatorComponents(set, ids[0], ids[1], c, d, e);
    if (SUCCEEDED(hr)) count = 2;
    return hr;
  }
  DRXRawCollint lists;
  const HRESULT hr = GetManipulatorComponentsForModify(set, lists);
  if (FAILED(hr)) return hr;
  // The caller's array has two places, so longer answers are cut to two.
  count = std::min(lists.Size(), 2);
  for (int j = 0; j < count; ++j) ids[j] = lists[j + 1];
  return hr;
}

// Only the returned verdict counts; the three flags of the longer overload are dropped.
bool BLXParameterListHandlerAdapter::IsSetEnabled(int set) {
  if (EnableSetShowAll(set)) return IsManipulatorSetEnabled(set);
  unsigned char a = 0, b = 0, c = 0;
  return IsManipulatorSetEnabled(set, a, b, c);
}

HRESULT BLXParameterListHandlerAdapter::GetRevertFlagIds(int set, DRXRawCollint& ids) {
  ids.RemoveAll();
  int count = 0;
  // The count decides whether the ids are asked for at all; with none, the list stays empty and
  // the status of this query is returned.
  HRESULT hr = GetManipulatorRevertFlagIdsSize(set, 1, count);
  if (FAILED(hr) || count <= 0) return hr;
  return GetManipulatorRevertFlagIds(set, 1, ids);
}

HRESULT BLXParameterListHandlerAdapter::WriteCurveParms(BLXIAttributeAccess* access, int set,
                                                        const DRXRawColldouble& parameters) {
  int attribute = 0;
  const GUID* component = nullptr;
  HRESULT hr = GetCurveParmListAccess(set, attribute, component);
  if (FAILED(hr)) return hr;
  BLXListOfDouble values;
  for (int i = 1; i <= parameters.Size(); ++i) values.push_back(parameters[i]);
  return access->SetListOfDoubleAttrib(attribute, values, component);
}

HRESULT BLXParameterListHandlerAdapter::WriteParmList(BLXIAttributeAccess* access, int listId,
                                                      const DRXListValDRXICkeParm_var& parameters) {
  int attribute = 0;
  const GUID* component = nullptr;
  HRESULT hr = GetParmListAccess(listId, attribute, component);
  if (FAILED(hr)) return hr;
  return access->SetListOfParmAttribAsCopy(attribute, ToParmVector(parameters), component, true);
}

HRESULT BLXParameterListHandlerAdapter::EditRevertFlags(BLXIAttributeAccess* access, int set,
                                                        const std::function<bool(DRXRawCollint&)>& edit) {
  // Reads the flag lists of the set one after the other and hands them to `edit`, which changes
  // the list in place and returns whether it did. A list refused by `edit` is not written, and the
  // first failure ends the loop and becomes the result.
  DRXRawCollint ids;
  HRESULT hr = GetRevertFlagIds(set, ids);
  for (int f = 1; SUCCEEDED(hr) && f <= ids.Size(); ++f) {
    DRXRawCollint flags;
    hr = GetRevertFlagList(ids[f], flags);
    if (SUCCEEDED(hr) && edit(flags)) hr = WriteRevertFlags(access, ids[f], flags);
  }
  return hr;
}

HRESULT BLXParameterListHandlerAdapter::WriteRevertFlags(BLXIAttributeAccess* access, int listId,
                                                         const DRXRawCollint& flags) {
  int attribute = 0;
  const GUID* component = nullptr;
  HRESULT hr = GetRevertFlagListAccess(listId, attribute, component);
  if (FAILED(hr)) return hr;
  BLXListOfInt values;
  for (int i = 1; i <= flags.Size(); ++i) values.push_back(flags[i]);
  return access->SetListOfBoolAttrib(attribute, values, component);
}

// Tells a list with a value per point from one in which a single parameter stands for all points,
// by comparing the first two entries. Fewer than two entries count as shared, as do two null ones;
// one null beside a parameter counts as different. The edits use this to keep a shared parameter
// from being lengthened, cut or reordered.
bool BLXParameterListHandlerAdapter::HoldsPointValues(const DRXListValDRXICkeParm_var& parameters) {
  if (parameters.Size() < 2) return false;
  DRXCkeParm* first = parameters[1].get();
  DRXCkeParm* second = parameters[2].get();
  if (!first || !second) return first != second;
  return !first->IsEqual(second);
}

// ---- InsertPoint

HRESULT BLXParameterListHandlerAdapter::InsertPoint(int set, double t, DRXRawCollint& sets, Shape shape1, Shape shape2,
                                                    unsigned char updateVisibility) {
  // A cross cast: the access interface is not a base of this class, so it is found only if the
  // concrete feature implements both.
  auto* access = dynamic_cast<BLXIAttributeAccess*>(this);
  if (!access) return ParmListFail(kAtInsertNoAccess, E_FAIL);
  if (!std::isfinite(t)) return E_FAIL;
  DRXRawColldouble curve;
  HRESULT hr = GetCurveParmList(set, curve);
  if (FAILED(hr)) return ParmListFail(kAtInsertCurveParms, hr);
  const int n = curve.Size();
  // A new point must lie strictly between the ends and off the existing points, otherwise two
  // handles would share one place. Such a request is answered with 1 and nothing is written.
  if (n == 0 || t < curve[1] || t > curve[n] || OnAnEntry(curve, t)) return 1;
  int d = 0;
  // `d` is the position the new point will take. With the curve {0, 0.4, 1} and t = 0.5, the
  // second interval holds t and d becomes 3.
  for (int c = 1; c < n && d == 0; ++c)
    if (curve[c] < t && t < curve[c + 1]) d = c + 1;
  if (d == 0) return 1;

  for (int k = 1; k <= sets.Size(); ++k) {
    const int s = sets[k];
    if (!IsSetEnabled(s)) continue;
    const ManipulatorType type = GetManipulatorType(s);
    if (type == OneParmList || type == TwoParmLists) {
      int ids[2] = {0, 0}, count = 0;
      hr = GetManipulatorParmIds(s, ids, count);
      if (FAILED(hr)) return ParmListFail(kAtInsertParmIds, hr);
      const int active = GetActiveManipulator(s);
      // The handle at d and those behind it move back by one, so the active number has to follow
      // to stay on the same point. With d = 3, an active 3 becomes 4 and an active 2 stays.
      if (active >= d) SetActiveManipulator(s, active + 1);
      for (int j = 0; j < count; ++j) {
        int attribute = 0;
        const GUID* component = nullptr;
        hr = GetParmListAccess(ids[j], attribute, component);
        if (FAILED(hr)) return ParmListFail(kAtInsertParmAccess, hr);
        // One shared parameter for all points is never lengthened.
        DRXListValDRXICkeParm_var objects;
        if (SUCCEEDED(GetParmList(ids[j], objects)) && objects.Size() >= 2 && !HoldsPointValues(objects)) continue;
        BLXListOfDouble values;
        hr = access->GetListOfParmAttrib(attribute, values, component);
        if (FAILED(hr)) return ParmListFail(kAtInsertParmValues, hr);
        // Interpolation needs one value per existing point; a list of another length is not
        // parallel to the curve and stays as it is.
        if (static_cast<int>(values.size()) != n) continue;
        BLXIBaseInspection_var base;
        if (FAILED(BLXCreateBaseInspectionWithoutGeoFactory(IID_BLXIInspectionFunctionsInspection, base)) || !base)
          continue;
        BLXIInspectionFunctionsInspection_var functions(base);
        if (!functions) continue;
        DRXRawColldouble ordinates;
        for (double v : values) ordinates.Append(v);
        double value = 0.0;
        // The new entry is interpolated at t, with the curve parameters as abscissas and the
        // list's values as ordinates. Both still have n entries here, which is why `curve` must
        // not receive t before the loop is over.
        hr = functions->Evaluate(curve, ordinates, j == 0 ? shape1 : shape2, t, 0.0, 1.0, false, value);
        if (FAILED(hr)) return ParmListFail(kAtInsertEvaluate, hr);
        hr = access->InsertIntoListOfParmAttrib(attribute, d, value, component);
        if (FAILED(hr)) return ParmListFail(kAtInsertParmWrite, hr);
        if (updateVisibility && n + 1 > 2) {
          hr = BLXCkeParmAttributeVis::ChangeListOfCkeParmVisibility(access, attribute, component, BLX_ShowNone);
          if (FAILED(hr)) return ParmListFail(kAtInsertVisibility, hr);
        }
      }
      hr = EditRevertFlags(access, s, [&](DRXRawCollint& flags) {
        if (flags.Size() != n) return false;
        // Before the insertion, d - 1 and d are the neighbours of the new point. It is reverted
        // only if both of them are: flags {1, 1, 0} with d = 2 become {1, 1, 1, 0}, with d = 3
        // they become {1, 1, 0, 0}.
        flags.InsertAt(d, flags[d - 1] && flags[d] ? 1 : 0);
        return true;
      });
      if (FAILED(hr)) return ParmListFail(kAtInsertRevertFlags, hr);
    }
    // Also reached by enabled sets without parameter lists, since their handles change with the
    // points as well.
    SetRecreation(s, 1);
  }

  // The curve parameters are written last, when the parallel lists of the sets have been handled.
  curve.InsertAt(d, t);
  hr = WriteCurveParms(access, set, curve);
  if (FAILED(hr)) return ParmListFail(kAtInsertCurveWrite, hr);
  return S_OK;
}

// ---- RemovePoint

HRESULT BLXParameterListHandlerAdapter::RemovePoint(int set, int position, DRXRawCollint& sets,
                                                    unsigned char updateVisibility) {
  auto* access = dynamic_cast<BLXIAttributeAccess*>(this);
  if (!access) return ParmListFail(kAtRemoveNoAccess, E_FAIL);
  DRXRawColldouble curve;
  HRESULT hr = GetCurveParmList(set, curve);
  if (FAILED(hr)) return ParmListFail(kAtRemoveCurveParms, hr);
  // The end points bound the range and can only be moved, through ReplacePoint. A list of one or
  // two points therefore has nothing to remove.
  if (position <= 1 || position >= curve.Size()) return E_FAIL;
  curve.RemovePosition(position);
  hr = WriteCurveParms(access, set, curve);
  if (FAILED(hr)) return ParmListFail(kAtRemoveCurveWrite, hr);
  // The size after the removal, against which the parallel lists are measured below.
  const int n = curve.Size();

  for (int k = 1; k <= sets.Size(); ++k) {
    const int s = sets[k];
    if (!IsSetEnabled(s)) continue;
    const ManipulatorType type = GetManipulatorType(s);
    if (type == OneParmList || type == TwoParmLists) {
      int ids[2] = {0, 0}, count = 0;
      hr = GetManipulatorParmIds(s, ids, count);
      if (FAILED(hr)) return ParmListFail(kAtRemoveParmIds, hr);
      const int active = GetActiveManipulator(s);
      // Points behind the removed one move forward, so an active 4 becomes 3 when point 2 goes. If
      // the active point itself goes, the first one becomes active.
      if (position < active)
        SetActiveManipulator(s, active - 1);
      else if (position == active)
        SetActiveManipulator(s, 1);
      for (int j = 0; j < count; ++j) {
        DRXListValDRXICkeParm_var parameters;
        hr = GetParmList(ids[j], parameters);
        if (FAILED(hr)) return ParmListFail(kAtRemoveParmList, hr);
        // Only a list still longer than the shortened curve has an entry to lose. After a removal
        // from four points n is 3: a list of four is cut, while a list of three, perhaps shared
        // with a set handled before, is left alone.
        if (!HoldsPointValues(parameters) || parameters.Size() <= n || position > parameters.Size()) continue;
        parameters.RemovePosition(position);
        hr = WriteParmList(access, ids[j], parameters);
        if (FAILED(hr)) return ParmListFail(kAtRemoveParmWrite, hr);
        if (!updateVisibility) continue;
        // The visibility is decided on the list as it is stored now, so it is read again after the
        // write.
        DRXListValDRXICkeParm_var now;
        hr = GetParmList(ids[j], now);
        if (FAILED(hr)) return ParmListFail(kAtRemoveParmList, hr);
        const bool enabled = j == 0 ? IsLengthEnabled(s) : IsAngleEnabled(s);
        // With two points left and different values at them, the parameters of both ends are
        // shown, provided the set has the matching length or angle enabled.
        if (now.Size() == 2 && enabled && HoldsPointValues(now)) {
          int attribute = 0;
          const GUID* component = nullptr;
          hr = GetParmListAccess(ids[j], attribute, component);
          if (SUCCEEDED(hr))
            hr = BLXCkeParmAttributeVis::ChangeListOfCkeParmVisibility(access, attribute, component,
                                                                       BLX_ShowFirstAndLast);
          if (FAILED(hr)) return ParmListFail(kAtRemoveVisibility, hr);
        }
      }
      hr = EditRevertFlags(access, s, [&](DRXRawCollint& flags) {
        // A single flag is kept, and a list that does not reach the position has no entry for the
        // point.
        if (flags.Size() <= 1 || flags.Size() < position) return false;
        flags.RemovePosition(position);
        return true;
      });
      if (FAILED(hr)) return ParmListFail(kAtRemoveRevertFlags, hr);
    }
    SetRecreation(s, 1);
  }
  return S_OK;
}

// ---- ReplacePoint

HRESULT BLXParameterListHandlerAdapter::ReplacePoint(int set, int position, double t, DRXRawCollint& sets,
                                                     int curveId) {
  auto* access = dynamic_cast<BLXIAttributeAccess*>(this);
  if (!access) return ParmListFail(kAtReplaceNoAccess, E_FAIL);
  DRXRawColldouble curve;
  HRESULT hr = GetCurveParmList(set, curve);
  if (FAILED(hr)) return ParmListFail(kAtReplaceCurveParms, hr);
  const int n = curve.Size();
  // Without the finite test, NaN would pass the comparisons and std::clamp in MoveEndPoint and end
  // up in the stored curve parameters.
  if (position < 1 || position > n || !std::isfinite(t)) return E_FAIL;
  if (position == 1 || position == n) return MoveEndPoint(access, set, position, t, sets, curveId, curve);

  // An interior point.
  if (t < curve[1] || t > curve[n] || OnAnEntry(curve, t)) return 1;
  DRXRawColldouble moved = curve;
  // The point is taken out before the search so that its old place does not split an interval.
  // With {0, 0.2, 0.6, 1}, position 2 and t = 0.8, the rest is {0, 0.6, 1}, i becomes 3 and the
  // result is {0, 0.6, 0.8, 1}.
  moved.RemovePosition(position);
  int i = 0;
  for (int k = 2; k <= moved.Size() && i == 0; ++k)
    if (moved[k - 1] < t && t < moved[k]) i = k;
  if (i == 0) return 1;
  moved.InsertAt(i, t);
  hr = WriteCurveParms(access, set, moved);
  if (FAILED(hr)) return ParmListFail(kAtReplaceCurveWrite, hr);
  // The order of the points is unchanged, so the parallel lists still match and the sets are not
  // touched.
  if (i == position) return S_OK;

  // The point passed others: every parallel list follows it.
  const int reach = std::max(position, i);
  for (int k = 1; k <= sets.Size(); ++k) {
    const int s = sets[k];
    if (!IsSetEnabled(s)) continue;
    const ManipulatorType type = GetManipulatorType(s);
    if (type == OneParmList || type == TwoParmLists) {
      int ids[2] = {0, 0}, count = 0;
      hr = GetManipulatorParmIds(s, ids, count);
      if (FAILED(hr)) return ParmListFail(kAtReplaceParmIds, hr);
      const int active = GetActiveManipulator(s);
      if (active == position)
        SetActiveManipulator(s, i);
      else if (active == i)
        SetActiveManipulator(s, position);
      for (int j = 0; j < count; ++j) {
        DRXListValDRXICkeParm_var parameters;
        hr = GetParmList(ids[j], parameters);
        if (FAILED(hr)) return ParmListFail(kAtReplaceParmList, hr);
        // MoveEntry needs both positions to be valid, so a list shorter than the larger of the two
        // is skipped, as is a shared parameter.
        if (!HoldsPointValues(parameters) || parameters.Size() < reach) continue;
        MoveEntry(parameters, position, i);
        hr = WriteParmList(access, ids[j], parameters);
        if (FAILED(hr)) return ParmListFail(kAtReplaceParmWrite, hr);
      }
      hr = EditRevertFlags(access, s, [&](DRXRawCollint& flags) {
        if (flags.Size() < reach) return false;
        MoveEntry(flags, position, i);
        return true;
      });
      if (FAILED(hr)) return ParmListFail(kAtReplaceRevertFlags, hr);
    }
    SetRecreation(s, 1);
  }
  return S_OK;
}

HRESULT BLXParameterListHandlerAdapter::MoveEndPoint(BLXIAttributeAccess* access, int set, int position, double t,
                                                     DRXRawCollint& sets, int curveId, DRXRawColldouble& curve) {
  HRESULT hr = S_OK;
  const int n = curve.Size();
  // A lone point has no partner to keep a distance from; it is only held within 0 and 1, and the
  // curve is not inspected.
  if (n == 1) {
    curve[1] = std::clamp(t, 0.0, 1.0);
    hr = WriteCurveParms(access, set, curve);
    return FAILED(hr) ? ParmListFail(kAtReplaceEndWrite, hr) : S_OK;
  }
  // Whether the curve is closed, from the wire-position inspection.
  DRXISpecObject_var object;
  hr = GetCurve(curveId, object);
  if (FAILED(hr)) return ParmListFail(kAtReplaceCurve, hr);
  // A call that succeeds without an object is reported like a failed one, since the geometry
  // factory below is taken from the object.
  if (!object) return ParmListFail(kAtReplaceCurve, E_FAIL);
  DRXGeoFactory_var factory = BLXGeoUtils::GetGeoFactory(object.get());
  if (!factory) return ParmListFail(kAtReplaceFactory, E_FAIL);
  BLXIBaseInspection_var base;
  if (FAILED(BLXCreateBaseInspection(IID_BLXIWirePositionInspection, base, factory)) || !base)
    return ParmListFail(kAtReplaceInspection, E_FAIL);
  BLXIWirePositionInspection_var wire(base);
  if (!wire) return ParmListFail(kAtReplaceInspection, E_FAIL);
  wire->SetObject(object);
  const bool closed = wire->IsClosed();

  double s = position == 1 ? t : curve[1];
  double e = position == 1 ? curve[n] : t;
  double u = 0.0;
  if (position == 1) {
    if (closed) {
      // On a closed curve, both ends of the parameter range are the same place, so a start near
      // either end snaps to 0.
      if (s < kEndStep || s > kEndBound) s = 0.0;
    } else {
      s = std::clamp(s, 0.0, kEndBound);
    }
    // A closed curve with its start at 0 and its end beyond 0.999 becomes the full curve, with u =
    // 1. Otherwise the end stays at least one step behind the start: s = 0.5 with an old end of
    // 0.3 pushes the end to 0.501.
    u = closed && s == 0.0 && e > kEndBound ? 1.0 : std::max(s + kEndStep, std::min(e, 1.0));
  } else {
    // The mirror case for the end point: near the seam of a closed curve it snaps to 1, otherwise
    // it keeps at least one step from 0.
    if (closed && (e > kEndBound || e < kEndStep))
      e = 1.0;
    else
      e = std::clamp(e, kEndStep, 1.0);
    u = e;
    if (closed && u == 1.0 && s < kEndStep)
      s = 0.0;
    else
      s = std::clamp(s, 0.0, u - kEndStep);
  }

  // Interior points no longer strictly inside (s, u) go, with their
  // parallel entries, from the back so that the positions stay valid.
  for (int p = n - 1; p >= 2; --p) {
    // `curve` is the list from before the removals, while RemovePoint reads and writes the stored
    // one. Entry p is still the same point in both, as only higher positions have gone. With s =
    // 0.3, an interior 0.2 is removed and 0.4 stays if u lies beyond it.
    const double value = curve[p];
    if (value <= s + DRXFunctionEpsilon || value >= u - DRXFunctionEpsilon) {
      hr = RemovePoint(set, p, sets, 1);
      if (FAILED(hr)) return ParmListFail(kAtReplaceEndRemove, hr);
    }
  }
  // The removals have shortened the stored list, so it is read again before the new ends go into
  // its first and last entry.
  DRXRawColldouble now;
  hr = GetCurveParmList(set, now);
  if (FAILED(hr) || now.Size() < 2) return ParmListFail(kAtReplaceEndWrite, FAILED(hr) ? hr : E_FAIL);
  now[1] = s;
  now[now.Size()] = u;
  hr = WriteCurveParms(access, set, now);
  if (FAILED(hr)) return ParmListFail(kAtReplaceEndWrite, hr);
  return S_OK;
}
