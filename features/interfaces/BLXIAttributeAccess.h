// The feature framework's interfaces: BLXIAttributeAccess (typed attributes of
// a feature addressed by index and component), the results and build
// companions (BLXIAdditionalResults, BLXIConfigurationInfo, BLXIDeviation,
// BLXIResultDescription), the feature factory of a container
// (BLXIFeatureFactory), the sub-feature and propagation interfaces, and the
// component-key interfaces of the framework's own components
// (BLXIApproximation, BLXICellRestructuring), which have no methods: their
// identifiers name attribute components.
//
// Status codes: 0 success, negative failure (E_FAIL for a wrong type, index
// or component, or a missing object); a getter leaves its out-value alone on
// failure. A null component identifier addresses the feature's major
// component. Parameter values travel as doubles in system units (mm, rad,
// mm², plain reals).
#pragma once

#include <vector>

#include "BLXFeatureItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCkeParm.h"
#include "DRXCollections.h"
#include "DRXMath.h"
#include "DRXUnicodeString.h"

#define DRX_GUID(name, text) BLX_FEATURE_ITF_API DRX_GUID_DECLARE(name, text)
#include "BLXFeatureIdentifiers.def"
#undef DRX_GUID

class BLXFeatureAttributeDefinitionComponent;
class BLXUtlAlgorithmVersion;
class KorBrEntity;

using BLXListOfInt = std::vector<int>;
using BLXListOfDouble = std::vector<double>;
using BLXListOfString = std::vector<DRXUnicodeString>;
using BLXListOfSpecObj = std::vector<DRXBaseUnknown_var>;
using BLXListOfParm = std::vector<DRXCkeParm_var>;

class BLX_FEATURE_ITF_API BLXIAttributeAccess : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIAttributeAccess)
 public:
  // Spec-object access: 1 the attribute's objects themselves (for a
  // sub-feature list the sub-features), 0 the elements they stand for (for a
  // sub-feature list the sub-features' inputs).
  enum BLX_AttribAccessMode : int { BLX_Elements = 0, BLX_Objects = 1 };

  virtual HRESULT SetDefaults() = 0;
  virtual int GetNDefinitionComponents() = 0;
  virtual const GUID* GetDefinitionComponentAccessKey(int index) = 0;

  virtual HRESULT SetBoolAttrib(int index, unsigned char value, const GUID* component) = 0;
  virtual HRESULT GetBoolAttrib(int index, unsigned char& value, const GUID* component) = 0;
  virtual HRESULT SetListOfBoolAttrib(int index, const BLXListOfInt& values, const GUID* component) = 0;
  virtual HRESULT GetListOfBoolSize(int index, int& size, const GUID* component) = 0;
  virtual HRESULT GetListOfBoolAttrib(int index, BLXListOfInt& values, const GUID* component) = 0;

  virtual HRESULT SetIntAttrib(int index, int value, const GUID* component) = 0;
  virtual HRESULT GetIntAttrib(int index, int& value, const GUID* component) = 0;
  virtual HRESULT SetListOfIntAttrib(int index, const BLXListOfInt& values, const GUID* component) = 0;
  virtual HRESULT GetListOfIntSize(int index, int& size, const GUID* component) = 0;
  virtual HRESULT GetListOfIntAttrib(int index, BLXListOfInt& values, const GUID* component) = 0;

  virtual HRESULT SetDoubleAttrib(int index, double value, const GUID* component) = 0;
  virtual HRESULT GetDoubleAttrib(int index, double& value, const GUID* component) = 0;
  virtual HRESULT SetListOfDoubleAttrib(int index, const BLXListOfDouble& values, const GUID* component) = 0;
  virtual HRESULT GetListOfDoubleSize(int index, int& size, const GUID* component) = 0;
  virtual HRESULT GetListOfDoubleAttrib(int index, BLXListOfDouble& values, const GUID* component) = 0;

  virtual HRESULT SetStringAttrib(int index, const DRXUnicodeString& value, const GUID* component) = 0;
  virtual HRESULT GetStringAttrib(int index, DRXUnicodeString& value, const GUID* component) = 0;
  virtual HRESULT SetListOfStringAttrib(int index, const BLXListOfString& values, const GUID* component) = 0;
  virtual HRESULT GetListOfStringSize(int index, int& size, const GUID* component) = 0;
  virtual HRESULT GetListOfStringAttrib(int index, BLXListOfString& values, const GUID* component) = 0;

  virtual HRESULT SetSpecObjAttrib(int index, DRXBaseUnknown* object, const GUID* component) = 0;
  virtual HRESULT GetSpecObjAttrib(int index, DRXBaseUnknown_var& object, const GUID* component, int mode,
                                   BLXListOfSpecObj* list) = 0;
  virtual HRESULT SetListOfSpecObjAttrib(int index, const BLXListOfSpecObj& objects, const GUID* component) = 0;
  virtual HRESULT GetListOfSpecObjSize(int index, int& size, const GUID* component, int mode) = 0;
  virtual HRESULT GetListOfSpecObjAttrib(int index, BLXListOfSpecObj& objects, const GUID* component, int mode) = 0;
  virtual HRESULT ReaggregateSubFeatureToListOfSpecObjAttrib(int index, DRXBaseUnknown* subFeature,
                                                             const GUID* component) = 0;

  virtual HRESULT SetParmLengthAttrib(int index, double value, const GUID* component) = 0;
  virtual HRESULT SetListOfParmLengthAttrib(int index, const BLXListOfDouble& values, const GUID* component) = 0;
  virtual HRESULT SetParmAngleAttrib(int index, double value, const GUID* component) = 0;
  virtual HRESULT SetListOfParmAngleAttrib(int index, const BLXListOfDouble& values, const GUID* component) = 0;
  virtual HRESULT SetParmRealAttrib(int index, double value, const GUID* component) = 0;
  virtual HRESULT SetListOfParmRealAttrib(int index, const BLXListOfDouble& values, const GUID* component) = 0;
  virtual HRESULT SetParmAreaAttrib(int index, double value, const GUID* component) = 0;
  virtual HRESULT SetListOfParmAreaAttrib(int index, const BLXListOfDouble& values, const GUID* component) = 0;

  virtual HRESULT SetParmAttribAsCopy(int index, DRXCkeParm* parameter, const GUID* component, bool flag) = 0;
  virtual HRESULT SetListOfParmAttribAsCopy(int index, const BLXListOfParm& parameters, const GUID* component,
                                            bool flag) = 0;
  virtual HRESULT InsertIntoListOfParmAttrib(int index, int position, double value, const GUID* component) = 0;
  virtual HRESULT GetParmAttrib(int index, DRXCkeParm_var& parameter, const GUID* component, bool flag) = 0;
  virtual HRESULT GetParmAttrib(int index, double& value, const GUID* component) = 0;
  virtual HRESULT GetListOfParmSize(int index, int& size, const GUID* component) = 0;
  virtual HRESULT GetListOfParmAttrib(int index, BLXListOfParm& parameters, const GUID* component, bool flag) = 0;
  virtual HRESULT GetListOfParmAttrib(int index, BLXListOfDouble& values, const GUID* component) = 0;

  virtual HRESULT SetPointAttrib(int index, const DRXMathPoint& value, const GUID* component) = 0;
  virtual HRESULT GetPointAttrib(int index, DRXMathPoint& value, const GUID* component) = 0;
  virtual HRESULT SetListOfPointAttrib(int index, const std::vector<DRXMathPoint>& values, const GUID* component) = 0;
  virtual HRESULT GetListOfPointSize(int index, int& size, const GUID* component) = 0;
  virtual HRESULT GetListOfPointAttrib(int index, std::vector<DRXMathPoint>& values, const GUID* component) = 0;
  virtual HRESULT SetVectorAttrib(int index, const DRXMathVector& value, const GUID* component) = 0;
  virtual HRESULT GetVectorAttrib(int index, DRXMathVector& value, const GUID* component) = 0;
  virtual HRESULT SetDirectionAttrib(int index, const DRXMathDirection& value, const GUID* component) = 0;
  virtual HRESULT GetDirectionAttrib(int index, DRXMathDirection& value, const GUID* component) = 0;
  virtual HRESULT SetPlaneAttrib(int index, const DRXMathPlane& value, const GUID* component) = 0;
  virtual HRESULT GetPlaneAttrib(int index, DRXMathPlane& value, const GUID* component) = 0;

  virtual HRESULT UnsetMathAttrib(int index, const GUID* component) = 0;
  virtual HRESULT SwapObjectsInList(int index, int first, int second, const GUID* component) = 0;
  // Every parameter of the listed components (all when count is 0), in
  // component and index order; direction -1 takes both directions.
  virtual HRESULT ListAllParmAttributes(BLXListOfParm& parameters, int direction, const GUID* const* components,
                                        int count) = 0;

  virtual HRESULT GetMajorComponentId(const GUID*& component) = 0;
  // A new array of `count` new components, each with a new definition; the
  // caller owns them (BLXDeleteComponents).
  virtual HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) = 0;

  // List forms of vectors, directions and planes (an implementation without
  // them refuses with E_FAIL).
  virtual HRESULT SetListOfVectorAttrib(int, const std::vector<DRXMathVector>&, const GUID*) { return E_FAIL; }
  virtual HRESULT GetListOfVectorSize(int, int&, const GUID*) { return E_FAIL; }
  virtual HRESULT GetListOfVectorAttrib(int, std::vector<DRXMathVector>&, const GUID*) { return E_FAIL; }
  virtual HRESULT SetListOfDirectionAttrib(int, const std::vector<DRXMathDirection>&, const GUID*) { return E_FAIL; }
  virtual HRESULT GetListOfDirectionSize(int, int&, const GUID*) { return E_FAIL; }
  virtual HRESULT GetListOfDirectionAttrib(int, std::vector<DRXMathDirection>&, const GUID*) { return E_FAIL; }
  virtual HRESULT SetListOfPlaneAttrib(int, const std::vector<DRXMathPlane>&, const GUID*) { return E_FAIL; }
  virtual HRESULT GetListOfPlaneSize(int, int&, const GUID*) { return E_FAIL; }
  virtual HRESULT GetListOfPlaneAttrib(int, std::vector<DRXMathPlane>&, const GUID*) { return E_FAIL; }
};
DRX_DECLARE_HANDLE(BLXIAttributeAccess)

// The build state of a feature: 1 built, 0 failed, 2 never built.
class BLX_FEATURE_ITF_API BLXIAdditionalResults : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIAdditionalResults)
 public:
  virtual HRESULT GetResultStatus(int& state) = 0;
};
DRX_DECLARE_HANDLE(BLXIAdditionalResults)

// Creation of features in a container: a feature of the late type registered
// for the major component identifier, under the insertion object, defaults set.
class BLX_FEATURE_ITF_API BLXIFeatureFactory : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFeatureFactory)
 public:
  virtual HRESULT CreateFeature(const GUID& majorComponent, DRXBaseUnknown_var& feature) = 0;
};
DRX_DECLARE_HANDLE(BLXIFeatureFactory)

// Versions of a build and of the operator it runs.
class BLX_FEATURE_ITF_API BLXIConfigurationInfo : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIConfigurationInfo)
 public:
  virtual HRESULT CreateAlgorithmVersion(BLXUtlAlgorithmVersion*& version) = 0;
  virtual HRESULT GetBuildOperatorVersion(const BLXUtlAlgorithmVersion*& version) = 0;
  virtual HRESULT GetBuildOperatorComponentVersions(DRXRawCollPV& versions) = 0;
};
DRX_DECLARE_HANDLE(BLXIConfigurationInfo)

class BLX_FEATURE_ITF_API BLXIDeviation : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDeviation)
 public:
  virtual HRESULT NDeviationTypes(int& count) = 0;
  virtual HRESULT GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind) = 0;
  virtual HRESULT GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points, BLXListOfParm& parameters,
                                         int& kind) = 0;
};
DRX_DECLARE_HANDLE(BLXIDeviation)

class BLX_FEATURE_ITF_API BLXIResultDescription : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIResultDescription)
 public:
  virtual HRESULT GetResultTypeDescription(DRXUnicodeString& description) = 0;
  virtual HRESULT MayResultBeMultidimensional(int& may) = 0;
  // The objects that carry the feature's results (option 0: all of them).
  virtual HRESULT GetListOfResultObjects(BLXListOfSpecObj& results, int option) = 0;
};
DRX_DECLARE_HANDLE(BLXIResultDescription)

class BLX_FEATURE_ITF_API BLXIFeatureDataPropagation : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFeatureDataPropagation)
 public:
  // Copies the listed components' values to the target feature.
  virtual HRESULT PropagateFeatureAttributes(DRXBaseUnknown* target, int mode, const GUID* const* components, int count,
                                             const BLXListOfInt* filter) = 0;
  virtual HRESULT PropagateGraphicProperties(DRXBaseUnknown* target) = 0;
};
DRX_DECLARE_HANDLE(BLXIFeatureDataPropagation)

class BLX_FEATURE_ITF_API BLXISpecObjectVisibility : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISpecObjectVisibility)
 public:
  virtual int GetVisibilityState(int index) = 0;
};
DRX_DECLARE_HANDLE(BLXISpecObjectVisibility)

class BLX_FEATURE_ITF_API BLXIGSMMultiSelVariant : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIGSMMultiSelVariant)
 public:
  virtual HRESULT GetNumberOfVariants(int& count) = 0;
  virtual HRESULT GetVariantComponent(int variant, const GUID*& component) = 0;
};
DRX_DECLARE_HANDLE(BLXIGSMMultiSelVariant)

class BLX_FEATURE_ITF_API DRXIAlias : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIAlias)
 public:
  virtual DRXUnicodeString GetAlias() = 0;
};
DRX_DECLARE_HANDLE(DRXIAlias)

class BLX_FEATURE_ITF_API DRXICCPable : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXICCPable)
 public:
  virtual HRESULT CanBeCopied(const BLXListOfSpecObj& objects, int& allowed, DRXUnicodeString& message) = 0;
  virtual HRESULT CanBeDeleted(const BLXListOfSpecObj& objects, int& allowed, DRXUnicodeString& message) = 0;
};
DRX_DECLARE_HANDLE(DRXICCPable)

// Component keys: no methods; the identifiers name attribute components.
class BLX_FEATURE_ITF_API BLXIApproximation : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIApproximation)
};
class BLX_FEATURE_ITF_API BLXICellRestructuring : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICellRestructuring)
};
class BLX_FEATURE_ITF_API BLXISubFeature : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISubFeature)
};
// The cell-fusion extension of the approximation component.
class BLX_FEATURE_ITF_API BLXIApproximationCellFusionExtension : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIApproximationCellFusionExtension)
};
// The product's preparation features (curve and shell preprocessing) that
// other features hold as sub-features.
class BLX_FEATURE_ITF_API BLXIPrepareCurves : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPrepareCurves)
};
class BLX_FEATURE_ITF_API BLXIPrepareSurfaces : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPrepareSurfaces)
};

// Topology tolerances a feature hands to its preparations: 1 the gap (G0)
// tolerance, a length; 2 the angle (G1) tolerance.
class BLX_FEATURE_ITF_API BLXITopologyValues : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITopologyValues)
 public:
  enum ValueKind : int { Unknown = 0, GapTolerance = 1, AngleTolerance = 2 };
  virtual bool IsValueKindAvailable(ValueKind valueKind) = 0;
  virtual HRESULT GetTopologyValue(ValueKind valueKind, DRXCkeParm_var& parameter, double& value) = 0;
  virtual HRESULT SetTopologyValue(ValueKind valueKind, double value) = 0;
};
DRX_DECLARE_HANDLE(BLXITopologyValues)

// Questions of the product's feature-modelling tools about a feature: its
// modelling type, the face cells of its result (kernel faces of the result
// body, in the modeller's cell order), a count pair, and the continuity codes
// of its edges.
using BLXListOfCells = std::vector<const KorBrEntity*>;
class BLX_FEATURE_ITF_API BLXIFeatureModelingInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFeatureModelingInspection)
 public:
  virtual HRESULT GetFeatureModelingType(int& type) = 0;
  virtual HRESULT GetResultFaces(int& count, BLXListOfCells* faces) = 0;
  virtual HRESULT GetCountPair(int& first, int& second) = 0;
  virtual HRESULT GetEdgeContinuities(int& a, int& b, int& c, int& d) = 0;
};
DRX_DECLARE_HANDLE(BLXIFeatureModelingInspection)

// Whether an object of a feature may be replaced by another.
class BLX_FEATURE_ITF_API DRXIReplacable : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIReplacable)
 public:
  virtual HRESULT AllowReplace(DRXBaseUnknown* object, int& allowed) = 0;
};
DRX_DECLARE_HANDLE(DRXIReplacable)
