// BLXIParameterListHandler: the host-facing interface of a feature that places
// values along a curve as parallel lists (curve parameters, knowledge
// parameters, revert flags), one handle per point. Manipulator sets are
// numbered from 0; positions in lists, list ids and the list of sets that an
// edit carries along count from 1.
#pragma once

#include "BLXIAttributeAccess.h"  // the framework's identifiers, IID_BLXIParameterListHandler among them
#include "BLXInspectionItf.h"
#include "BLXParameterListHandlerExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCkeParm.h"
#include "DRXCollections.h"
#include "DRXMath.h"
#include "DRXUnicodeString.h"

using DRXListValDRXICkeParm_var = DRXListVal<DRXCkeParm_var>;

// Lets a host read and edit such a feature without knowing where it stores its data. Queries
// describe a manipulator set and the lists behind it, the access methods name the attribute and
// component that hold a list, and the point edits change the curve parameters together with the
// parallel lists of the sets passed in. The adapter builds its edits on these queries, so an
// implementation that answers them consistently gets InsertPoint, RemovePoint and ReplacePoint
// from it.
class BLX_PARAMETER_LIST_HANDLER_API BLXIParameterListHandler : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIParameterListHandler)
 public:
  // 0: one parameter list per point (lengths); 1: two (lengths and angles);
  // 2: points without parameter lists; 3: no manipulator.
  enum ManipulatorType : int { OneParmList = 0, TwoParmLists = 1, NoParmList = 2, NoManipulator = 3 };
  using Shape = BLXIInspectionFunctionsInspection::Shape;

  // The adapter sizes its per-set state from this number on first use, so the number should be
  // settled before a set's active manipulator or recreation flag is asked for.
  virtual int GetNumberOfManipulatorSets() = 0;
  virtual int GetInsertManipulatorID() = 0;
  virtual ManipulatorType GetManipulatorType(int set) = 0;
  virtual bool IsManipulatorSetEnabled(int set, unsigned char& length, unsigned char& angle, unsigned char& point) = 0;
  virtual bool IsManipulatorSetEnabled(int set) = 0;
  // Selects the enabling test the edits use: true leads to the overload with the set alone, false
  // to the one with three flags.
  virtual bool EnableSetShowAll(int set) = 0;
  virtual HRESULT GetManipulatorComponents(int set, int& a, int& b) = 0;
  // For a set of type TwoParmLists with a tension vector, the adapter takes the first two values
  // as the ids of its parameter lists.
  virtual HRESULT GetManipulatorComponents(int set, int& a, int& b, int& c, int& d, int& e) = 0;
  virtual HRESULT GetManipulatorComponents(int set, int& a, int& b, int& c) = 0;
  // Supplies the list ids that an edit changes in a TwoParmLists set without a tension vector; the
  // adapter uses at most the first two.
  virtual HRESULT GetManipulatorComponentsForModify(int set, DRXRawCollint& lists) = 0;
  virtual bool IsTensionVector(int set) = 0;
  virtual bool AllAnglesEnabled(int set) = 0;
  virtual bool DefinePlanesByOrigNormalAndFirstDir(int set) = 0;
  virtual bool HasCurveSupport(int set) = 0;
  virtual bool HasOffset(int set) = 0;
  virtual bool IsLengthEnabled(int set) = 0;
  virtual bool IsAngleEnabled(int set, unsigned char& first, unsigned char& second, unsigned char& third) = 0;
  virtual bool IsAngleEnabled(int set) = 0;
  virtual bool IsDynamicUpdate(int set) = 0;
  virtual bool IsLengthInvertAllowed(int set) = 0;
  virtual bool IsInvertAngleEnabled(int set) = 0;
  virtual bool IsInvertEnabled(int set) = 0;
  virtual bool IsOnlySendInvertNotificationEnabled(int set) = 0;
  virtual bool IsScaled(int set, int list) = 0;
  virtual HRESULT GetManipIdOfParmList(int listId, int& set) = 0;
  virtual HRESULT GetRelatedParmListId(int listId, int& related) = 0;
  virtual HRESULT GetAttachedCurve(int set, DRXISpecObject_var& curve) = 0;
  virtual HRESULT GetLabel(int set, int position, DRXUnicodeString& label) = 0;
  virtual HRESULT GetOffsetToLength(int set, double& offset) = 0;
  virtual HRESULT GetScaleFactor(int set, double& factor) = 0;
  virtual HRESULT ChangeCurveParameter(int set, int position, double t) = 0;
  // In the adapter, 0 means that no manipulator is active, and it is also the answer for a set
  // outside the range.
  virtual int GetActiveManipulator(int set) = 0;
  virtual HRESULT SetActiveManipulator(int set, int position) = 0;
  virtual HRESULT ResetActiveManipulator(int set) = 0;
  virtual bool IsRecreationNecessary(int set) = 0;
  virtual HRESULT SetRecreation(int set, unsigned char flag) = 0;
  virtual void SetRecreationNecessaryByAttribId(int attribute) = 0;
  // Yields the attribute and the component under which the list is stored; edits need both to
  // write it back.
  virtual HRESULT GetParmListAccess(int listId, int& attribute, const GUID*& component) = 0;
  virtual HRESULT Invert(int set, int position) = 0;
  virtual HRESULT Remove(int set, int position) = 0;
  virtual HRESULT GetParmList(int listId, DRXListValDRXICkeParm_var& parameters) = 0;
  virtual HRESULT GetParm(int listId, int position, DRXCkeParm_var& parameter) = 0;
  virtual HRESULT GetCurveParmList(int set, DRXRawColldouble& parameters) = 0;
  virtual HRESULT GetCurveParm(int set, int position, double& parameter) = 0;
  virtual HRESULT GetPointList(int set, DRXListValDRXMathPoint& points) = 0;
  virtual HRESULT GetPoint(int set, int position, DRXMathPoint& point) = 0;
  virtual HRESULT GetVectorList(int set, DRXListValDRXMathVector& vectors) = 0;
  virtual HRESULT GetVector(int set, int position, DRXMathVector& vector) = 0;
  virtual HRESULT GetPlaneList(int set, DRXListValDRXMathPlane& planes) = 0;
  virtual HRESULT GetPlane(int set, int position, DRXMathPlane& plane) = 0;
  virtual HRESULT GetCurve(int curve, DRXISpecObject_var& object) = 0;
  // Asked before the ids themselves: a count of 0 tells the adapter that there are no revert flags
  // to edit.
  virtual HRESULT GetManipulatorRevertFlagIdsSize(int set, unsigned char ofLength, int& count) = 0;
  virtual HRESULT GetManipulatorRevertFlagIds(int set, unsigned char ofLength, DRXRawCollint& ids) = 0;
  virtual HRESULT GetRevertFlagList(int listId, DRXRawCollint& flags) = 0;
  virtual HRESULT GetRevertFlagListAccess(int listId, int& attribute, const GUID*& component) = 0;
  virtual HRESULT GetRevertLengthFlagsList(int set, DRXRawCollint& flags) = 0;
  virtual HRESULT GetRevertAngleFlagsList(int set, DRXRawCollint& flags) = 0;
  virtual HRESULT ToggleRevertLengthFlag(int set, int position) = 0;
  virtual HRESULT ToggleRevertAngleFlag(int set, int position) = 0;
  // `sets` names the sets whose lists lose the entry too. The adapter refuses the first and last
  // position, since these bound the range.
  virtual HRESULT RemovePoint(int set, int position, DRXRawCollint& sets, unsigned char updateVisibility) = 0;
  // In the adapter, shape1 governs the interpolation of the first parameter list of a set and
  // shape2 that of the second. A parameter outside the range or on an existing point gives 1 and
  // changes nothing.
  virtual HRESULT InsertPoint(int set, double t, DRXRawCollint& sets, Shape shape1, Shape shape2,
                              unsigned char updateVisibility) = 0;
  // Moving an interior point may change its position in the lists. `curve` matters only for an end
  // point, where the adapter asks whether that curve is closed.
  virtual HRESULT ReplacePoint(int set, int position, double t, DRXRawCollint& sets, int curve) = 0;
  virtual HRESULT GetCurveParmListAccess(int set, int& attribute, const GUID*& component) = 0;
};
DRX_DECLARE_HANDLE(BLXIParameterListHandler)
