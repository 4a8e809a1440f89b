// Knowledge-parameter attribute services: type tests, conversion between
// parameter values and the doubles the system uses, creation, change and copy
// of parameters (BLXCkeParmAttributeAcc); manipulators and range changes
// (BLXCkeParmAttributeRange); showing and hiding parameters of features
// (BLXCkeParmAttributeVis).
//
// System units: lengths in mm, areas in mm², angles in rad, reals plain. A
// length parameter holds m and an area parameter m², so values are converted
// on the way in and out. Status codes: 0 changed or done, 1 nothing to do,
// E_FAIL failure. Non-finite values are refused (E_FAIL, nothing written).
#pragma once

#include "BLXCkeParmAttributeServicesExport.h"
#include "BLXFeatureAttributeDefinition.h"
#include "DRXCkeParm.h"

// List visibility modes: 0 none, 1 the first, 2 the last (a list of one: it),
// 3 the first and the last, 4 all; any other mode shows none.
enum BLX_ParmListVisibilityMode : int {
  BLX_ShowNone = 0,
  BLX_ShowFirst = 1,
  BLX_ShowLast = 2,
  BLX_ShowFirstAndLast = 3,
  BLX_ShowAll = 4
};

class BLX_CKE_PARM_SERVICES_API BLXCkeParmAttributeAcc {
 public:
  // 0 when the parameter is of the kind, else E_FAIL.
  static HRESULT IsParmOfGivenType(DRXBaseUnknown* parameter, int kind);
  // The parameter factory of the object's part container, or null.
  static DRXCkeParmFactory* RetrieveParmFactory(DRXBaseUnknown* specObject);
  static HRESULT ConvertParmToDouble(DRXBaseUnknown* parameter, double& value);
  // 1 when the value equals the current one within DRXEpsilon (nothing
  // written), 0 when written, E_FAIL for no parameter, a failed read or a
  // non-finite value.
  static HRESULT ChangeCkeParm(DRXBaseUnknown* parameter, double value, int kind);
  // A new parameter (one reference for the caller) or null.
  static DRXCkeParm* CreateCkeParm(DRXCkeParmFactory* factory, const char* attributeName, double value, int kind,
                                   int listIndex, const BLXCkeParmRangeDefData* range);
  // A copy with the source's range and current step, or null.
  static DRXCkeParm* CopyCkeParm(DRXCkeParmFactory* factory, DRXBaseUnknown* parameter, bool flag);
};

class BLX_CKE_PARM_SERVICES_API BLXCkeParmAttributeRange {
 public:
  static HRESULT CreateParmManipulator(DRXCkeParmFactory* factory, DRXCkeParm* parameter);
  static bool HasARestrictedRange(DRXCkeParm* parameter);
  static HRESULT SetCkeParmRange(DRXCkeParmFactory* factory, DRXCkeParm* parameter, int lowMode, double low,
                                 int highMode, double high, bool hasStep, double step);
  // Clamps the attribute's value into the range, then applies the range.
  static HRESULT ChangeCkeParmRange(BLXIAttributeAccess* feature, int index, const GUID* component, int kind,
                                    const BLXCkeParmRangeDefData& range);
  static HRESULT ChangeCkeParmRange(DRXCkeParm* parameter, const BLXCkeParmRangeDefData& range);
};

class BLX_CKE_PARM_SERVICES_API BLXCkeParmAttributeVis {
 public:
  // 0 when the visibility changed, 1 when it was so already or cannot be changed.
  static HRESULT ChangeCkeParmVisibility(BLXIAttributeAccess* feature, int index, const GUID* component, bool show);
  static HRESULT ChangeListOfCkeParmVisibility(BLXIAttributeAccess* feature, int listIndex, const GUID* component,
                                               int mode);

 private:
  friend class BLXCkeParmVisibilityTest;
  static HRESULT ChangeCkeParmVisibilityCore(BLXIAttributeAccess* feature, DRXCkeParm_var& parameter, bool show);
};
