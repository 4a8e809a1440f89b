// The surface-offset command: creates and edits surface-offset features (a
// main feature, or a multi-selection of offset elements), with its panel, two
// selection states, six facets, three sub-commands and the two preview
// queries that place its manipulators through the surface-offset preview
// inspection. The plug-in registers the command's creator under
// "BLXCLAShapeSurfaceOffset2Cmd" and the edit extension of the three
// surface-offset feature types when it is loaded.
#pragma once

#include "BLXCommandBase.h"
#include "BLXKorInspectServices.h"
#include "DRXMath.h"

class BLXCLAShapeSurfaceOffset2Cmd : public BLXCommandBase {
 public:
  explicit BLXCLAShapeSurfaceOffset2Cmd(BLXCommandDefinition* iDefinition);
  ~BLXCLAShapeSurfaceOffset2Cmd() override;

  DRXString GetResourceFilename(int i) override;
  DRXString GetResourceClass(int i) override;
  int IsOtherResourceFile(int i) override;
  void CreatePanel() override;
  void CreateSelectionStates() override;
  void CreateFeature(DRXBaseUnknown_var& oFeature) override;
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;
  void CheckObjectInEditionMode() override;
  // The selector of the current offset type becomes the active one.
  void ActivateCore(DRXCommand*, DRXNotification*) override;

  // Centre points and normals of the surfaces (constant offset): 0 or E_FAIL.
  HRESULT ComputeConstantPreview(const DRXListValDRXISpecObject_var& iSurfaces, DRXListValDRXMathPoint& oPoints,
                                 DRXListValDRXMathDirection& oNormals);
  // Corner points and directions of the surfaces along the U and V boundary
  // curves (variable offset): 0 or E_FAIL.
  HRESULT ComputeVariablePreview(const DRXListValDRXISpecObject_var& iSurfaces, const DRXISpecObject_var& iUDirection,
                                 const DRXISpecObject_var& iVDirection, DRXListValDRXMathPoint& oPoints,
                                 DRXListValDRXMathDirection& oDirections);

  // Whether the feature is a multi-selection of the host.
  bool IsMultiSelection();
  // The surface list of an offset type (1 constant, 2 variable) in access
  // mode 1 (elements) or 0 (input surfaces); E_FAIL for another type.
  HRESULT GetSurfaceList(int type, int mode, BLXListOfSpecObj& list);
  HRESULT GetSurfaceListSize(int type, int mode, int& size);
  // After a change of offset type on a multi-selection: switches its variant.
  HRESULT SwitchVariant(int type);
};

// The creator the plug-in registers under the command's class name.
BLXCommandBase* fctCreateBLXCLAShapeSurfaceOffset2Cmd(BLXCommandDefinition* iDefinition);
