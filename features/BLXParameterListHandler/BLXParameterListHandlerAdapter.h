// BLXParameterListHandlerAdapter: the parameter-list handler of a feature
// that keeps values along a curve as parallel lists. It answers the
// manipulator queries with neutral defaults and implements the three edits
// (InsertPoint, RemovePoint, ReplacePoint), which keep all lists parallel.
// A feature class derives from the adapter and from its attribute-access
// implementation (BLXIAttributeAccess), and overrides the list accessors.
//
// Choices callers rely on:
// - Status 1: nothing done (a parameter outside the curve's range, on an
//   existing point within DRXFunctionEpsilon, or in no interval); E_FAIL: no
//   attribute access, a position that cannot be removed or replaced, a
//   non-finite curve parameter, a missing geometry factory or wire-position
//   inspection, a manipulator type other than 0 and 1 where parameter lists
//   are asked; any other failure is the failing call's own status after a
//   soft assertion, and lists written before it keep their new contents.
// - A parameter list whose first two entries are one shared parameter carries
//   one value for all points: no edit lengthens, shortens or reorders it.
// - Inserted values interpolate the list's values over the curve parameters
//   with the function-evaluation inspection (shape per list); a list whose
//   size differs from the curve parameters', or an inspection that cannot be
//   made, leaves the list as it is.
// - Moving an end point (ReplacePoint at position 1 or at the last position)
//   clamps the new range as relative lengths with the step 0.001 (a closed
//   curve, told by the wire-position inspection, lets the range run from 0 to
//   1 at once), then removes, through RemovePoint with the visibility update,
//   every interior point that no longer lies strictly inside the range. A list
//   of one entry takes t limited to [0, 1].
#pragma once

#include <functional>

#include "BLXIParameterListHandler.h"
#include "BLXParameterListHandlerExport.h"

class BLXIAttributeAccess;

class BLX_PARAMETER_LIST_HANDLER_API BLXParameterListHandlerAdapter : public BLXIParameterListHandler {
 public:
  BLXParameterListHandlerAdapter() = default;
  BLXParameterListHandlerAdapter(const BLXParameterListHandlerAdapter& other);
  BLXParameterListHandlerAdapter& operator=(const BLXParameterListHandlerAdapter& other);
  ~BLXParameterListHandlerAdapter() override;

  int GetNumberOfManipulatorSets() override { return 0; }
  int GetInsertManipulatorID() override { return -1; }
  ManipulatorType GetManipulatorType(int) override { return NoManipulator; }
  bool IsManipulatorSetEnabled(int set, unsigned char& length, unsigned char& angle, unsigned char& point) override;
  bool IsManipulatorSetEnabled(int) override { return false; }
  bool EnableSetShowAll(int) override { return true; }
  HRESULT GetManipulatorComponents(int, int&, int&) override { return E_FAIL; }
  HRESULT GetManipulatorComponents(int, int&, int&, int&, int&, int&) override { return E_FAIL; }
  HRESULT GetManipulatorComponents(int, int&, int&, int&) override { return E_FAIL; }
  HRESULT GetManipulatorComponentsForModify(int set, DRXRawCollint& lists) override;
  bool IsTensionVector(int) override { return false; }
  bool AllAnglesEnabled(int) override { return true; }
  bool DefinePlanesByOrigNormalAndFirstDir(int) override { return false; }
  bool HasCurveSupport(int) override { return false; }
  bool HasOffset(int) override { return false; }
  bool IsLengthEnabled(int) override { return true; }
  bool IsAngleEnabled(int set, unsigned char& first, unsigned char& second, unsigned char& third) override;
  bool IsAngleEnabled(int) override { return true; }
  bool IsDynamicUpdate(int) override { return true; }
  bool IsLengthInvertAllowed(int) override { return true; }
  bool IsInvertAngleEnabled(int) override { return false; }
  bool IsInvertEnabled(int) override { return false; }
  bool IsOnlySendInvertNotificationEnabled(int) override { return false; }
  bool IsScaled(int, int) override { return false; }
  HRESULT GetManipIdOfParmList(int, int&) override { return E_FAIL; }
  HRESULT GetRelatedParmListId(int, int&) override { return E_FAIL; }
  HRESULT GetAttachedCurve(int, DRXISpecObject_var&) override { return E_FAIL; }
  HRESULT GetLabel(int, int, DRXUnicodeString&) override { return E_FAIL; }
  HRESULT GetOffsetToLength(int, double&) override { return E_FAIL; }
  HRESULT GetScaleFactor(int, double&) override { return E_FAIL; }
  HRESULT ChangeCurveParameter(int, int, double) override { return E_FAIL; }
  int GetActiveManipulator(int set) override;
  HRESULT SetActiveManipulator(int set, int position) override;
  HRESULT ResetActiveManipulator(int set) override;
  bool IsRecreationNecessary(int set) override;
  HRESULT SetRecreation(int set, unsigned char flag) override;
  void SetRecreationNecessaryByAttribId(int) override {}
  HRESULT GetParmListAccess(int, int&, const GUID*&) override { return E_FAIL; }
  HRESULT Invert(int, int) override { return E_FAIL; }
  HRESULT Remove(int, int) override { return E_FAIL; }
  HRESULT GetParmList(int, DRXListValDRXICkeParm_var&) override { return E_FAIL; }
  HRESULT GetParm(int listId, int position, DRXCkeParm_var& parameter) override;
  HRESULT GetCurveParmList(int, DRXRawColldouble&) override { return E_FAIL; }
  HRESULT GetCurveParm(int set, int position, double& parameter) override;
  HRESULT GetPointList(int, DRXListValDRXMathPoint&) override { return E_FAIL; }
  HRESULT GetPoint(int set, int position, DRXMathPoint& point) override;
  HRESULT GetVectorList(int, DRXListValDRXMathVector&) override { return E_FAIL; }
  HRESULT GetVector(int set, int position, DRXMathVector& vector) override;
  HRESULT GetPlaneList(int, DRXListValDRXMathPlane&) override { return E_FAIL; }
  HRESULT GetPlane(int set, int position, DRXMathPlane& plane) override;
  HRESULT GetCurve(int, DRXISpecObject_var&) override { return E_FAIL; }
  HRESULT GetManipulatorRevertFlagIdsSize(int, unsigned char, int& count) override;
  HRESULT GetManipulatorRevertFlagIds(int, unsigned char, DRXRawCollint&) override { return E_FAIL; }
  HRESULT GetRevertFlagList(int, DRXRawCollint&) override { return E_FAIL; }
  HRESULT GetRevertFlagListAccess(int, int&, const GUID*&) override { return E_FAIL; }
  HRESULT GetRevertLengthFlagsList(int set, DRXRawCollint& flags) override;
  HRESULT GetRevertAngleFlagsList(int set, DRXRawCollint& flags) override;
  HRESULT ToggleRevertLengthFlag(int, int) override { return E_FAIL; }
  HRESULT ToggleRevertAngleFlag(int, int) override { return E_FAIL; }
  HRESULT RemovePoint(int set, int position, DRXRawCollint& sets, unsigned char updateVisibility) override;
  HRESULT InsertPoint(int set, double t, DRXRawCollint& sets, Shape shape1, Shape shape2,
                      unsigned char updateVisibility) override;
  HRESULT ReplacePoint(int set, int position, double t, DRXRawCollint& sets, int curve) override;
  HRESULT GetCurveParmListAccess(int, int&, const GUID*&) override { return E_FAIL; }

 private:
  void Init();
  // The position of a set in the per-set lists (from 1), or 0 outside the sets.
  int SetSlot(int set);
  // Entry `position` of the list that `read` gives for `id`.
  template <class List, class Value>
  HRESULT EntryOf(HRESULT (BLXIParameterListHandler::*read)(int, List&), int id, int position, Value& value);
  // The parameter-list ids of a set: 1 for type 0, 2 for type 1; E_FAIL for
  // another type.
  HRESULT GetManipulatorParmIds(int set, int ids[2], int& count);
  bool IsSetEnabled(int set);
  // The revert-flag list ids of a set (none when it has none).
  HRESULT GetRevertFlagIds(int set, DRXRawCollint& ids);
  HRESULT WriteCurveParms(BLXIAttributeAccess* access, int set, const DRXRawColldouble& parameters);
  HRESULT WriteParmList(BLXIAttributeAccess* access, int listId, const DRXListValDRXICkeParm_var& parameters);
  HRESULT WriteRevertFlags(BLXIAttributeAccess* access, int listId, const DRXRawCollint& flags);
  // Every revert-flag list of a set through `edit`, written back when it
  // answers true; the first failing call's status.
  HRESULT EditRevertFlags(BLXIAttributeAccess* access, int set, const std::function<bool(DRXRawCollint&)>& edit);
  // Whether a parameter list holds one value per point: at least two entries,
  // the first two different objects.
  static bool HoldsPointValues(const DRXListValDRXICkeParm_var& parameters);
  HRESULT MoveEndPoint(BLXIAttributeAccess* access, int set, int position, double t, DRXRawCollint& sets, int curve,
                       DRXRawColldouble& parameters);

  DRXRawCollint recreation_;
  DRXRawCollint active_;
};
