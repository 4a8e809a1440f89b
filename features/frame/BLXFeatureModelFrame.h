// The feature-model frame: what every feature model of the system shares.
//
// Registration: a feature model attaches its classes to a late type as
// extensions, one creator per (late type, interface) in the host dictionary:
// the feature class itself for BLXIAttributeAccess, tie objects for the
// feature's other interfaces (each tie forwards to a feature object of its
// own, which holds no state: the values live in the part), component-key views
// for the component interfaces, the build and the other extensions.
// BLXRegisterFeatureLateType makes the late type known to the modeller (with
// a validator of stored features), to the feature factory (by major
// component) and gives it BLXIAdditionalResults.
//
// Build protocol (BLXRunOperatorBuild): the one routine every operator build
// runs; a build fills in its reads, its setters and its output writes.
//  1. No BLXIAttributeAccess: a new BLXInternalError(8, -1), no operator made.
//  2. The reads (the first failing status stops the reads that follow).
//  3. Default approximation and cell-restructuring parameters, mapped from the
//     feature's components while the status is good.
//  4. The operator through BLXCreateTopologicalOperator, and its operation
//     interface.
//  5. The setters, the parameters, Run, GetResult, GetState.
//  6. A non-zero state: the operator's error object (a new
//     BLXInternalError(8, -1) when it gave none, so that a failure is never
//     taken for success).
//  7. State 0: the output writes; all succeed: what GetState handed over.
//  8. A failed write: that error object released, a new BLXInternalError(8, -1).
//  9. Any failure in 2 to 5: a new BLXInternalError(8, -1).
#pragma once

#include <string>

#include "BLXBody.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "BLXGSMMultiSelAccessBase.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"

class DRXError;
class DRXTopData;

// ---- registration

// Registers (late type, interface) -> creator; false when the pair exists.
bool BLXRegisterFeatureExtension(const char* lateType, const IID& iid, DRXCreator creator);
// Makes a feature late type known (modeller, feature factory, results).
bool BLXRegisterFeatureLateType(const char* lateType, const GUID& majorComponent);

template <class Extension>
DRXBaseUnknown* BLXCreateExtension(DRXBaseUnknown* extended) {
  return DRXNew<Extension>(extended);
}

// A view answering a component-key interface I (no methods).
template <class I>
class BLXComponentKeyView : public DRXExtension<I> {
 public:
  using DRXExtension<I>::DRXExtension;
};

// Tie objects: each forwards its interface's methods to a feature object of
// class Feature made for the same spec object.
template <class Feature>
class BLXTieDeviation : public DRXExtension<BLXIDeviation> {
 public:
  explicit BLXTieDeviation(DRXBaseUnknown* extended) : DRXExtension<BLXIDeviation>(extended), impl_(extended) {}
  HRESULT NDeviationTypes(int& count) override { return impl_.NDeviationTypes(count); }
  HRESULT GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind) override {
    return impl_.GetMaxDeviation(type, parameter, value, kind);
  }
  HRESULT GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points, BLXListOfParm& parameters,
                                 int& kind) override {
    return impl_.GetGraphicalDeviations(type, points, parameters, kind);
  }

 private:
  Feature impl_;
};

template <class Feature>
class BLXTieResultDescription : public DRXExtension<BLXIResultDescription> {
 public:
  explicit BLXTieResultDescription(DRXBaseUnknown* extended)
      : DRXExtension<BLXIResultDescription>(extended), impl_(extended) {}
  HRESULT GetResultTypeDescription(DRXUnicodeString& description) override {
    return impl_.GetResultTypeDescription(description);
  }
  HRESULT MayResultBeMultidimensional(int& may) override { return impl_.MayResultBeMultidimensional(may); }
  // A feature's results are carried by itself and by the sub-features it
  // aggregates: these, in order.
  HRESULT GetListOfResultObjects(BLXListOfSpecObj& results, int) override {
    results.clear();
    DRXBaseUnknown* extended = GetExtendedObject();
    auto* spec = extended ? dynamic_cast<DRXSpecObject*>(extended->GetImpl()) : nullptr;
    if (!spec || spec->IsRemoved()) return E_FAIL;
    for (DRXSpecObject* child : spec->GetChildren())
      if (child->GetKind() == DRXSpecObject::Kind::Feature) results.emplace_back(static_cast<DRXBaseUnknown*>(child));
    return S_OK;
  }

 private:
  Feature impl_;
};

template <class Feature>
class BLXTieFeatureDataPropagation : public DRXExtension<BLXIFeatureDataPropagation> {
 public:
  explicit BLXTieFeatureDataPropagation(DRXBaseUnknown* extended)
      : DRXExtension<BLXIFeatureDataPropagation>(extended), impl_(extended) {}
  HRESULT PropagateFeatureAttributes(DRXBaseUnknown* target, int mode, const GUID* const* components, int count,
                                     const BLXListOfInt* filter) override {
    return impl_.PropagateFeatureAttributes(target, mode, components, count, filter);
  }
  HRESULT PropagateGraphicProperties(DRXBaseUnknown* target) override {
    return impl_.PropagateGraphicProperties(target);
  }

 private:
  Feature impl_;
};

template <class Feature>
class BLXTieSpecObjectVisibility : public DRXExtension<BLXISpecObjectVisibility> {
 public:
  explicit BLXTieSpecObjectVisibility(DRXBaseUnknown* extended)
      : DRXExtension<BLXISpecObjectVisibility>(extended), impl_(extended) {}
  int GetVisibilityState(int index) override { return impl_.GetVisibilityState(index); }

 private:
  Feature impl_;
};

template <class Feature>
class BLXTieCCPable : public DRXExtension<DRXICCPable> {
 public:
  explicit BLXTieCCPable(DRXBaseUnknown* extended) : DRXExtension<DRXICCPable>(extended), impl_(extended) {}
  HRESULT CanBeCopied(const BLXListOfSpecObj& objects, int& allowed, DRXUnicodeString& message) override {
    return impl_.CanBeCopied(objects, allowed, message);
  }
  HRESULT CanBeDeleted(const BLXListOfSpecObj& objects, int& allowed, DRXUnicodeString& message) override {
    return impl_.CanBeDeleted(objects, allowed, message);
  }

 private:
  Feature impl_;
};

template <class Build>
class BLXTieConfigurationInfo : public DRXExtension<BLXIConfigurationInfo> {
 public:
  explicit BLXTieConfigurationInfo(DRXBaseUnknown* extended)
      : DRXExtension<BLXIConfigurationInfo>(extended), impl_(extended) {}
  HRESULT CreateAlgorithmVersion(BLXUtlAlgorithmVersion*& version) override {
    return impl_.CreateAlgorithmVersion(version);
  }
  HRESULT GetBuildOperatorVersion(const BLXUtlAlgorithmVersion*& version) override {
    return impl_.GetBuildOperatorVersion(version);
  }
  HRESULT GetBuildOperatorComponentVersions(DRXRawCollPV& versions) override {
    return impl_.GetBuildOperatorComponentVersions(versions);
  }

 private:
  Build impl_;
};

// BLXISelection with the feature's own selection restrictions; the rest is
// the framework's selection from the definitions.
template <class Feature>
class BLXTieSelectionRestrictions : public BLXFeatureSelection {
 public:
  explicit BLXTieSelectionRestrictions(DRXBaseUnknown* extended) : BLXFeatureSelection(extended), impl_(extended) {}
  HRESULT GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& allowed, BLXListOfSpecObj& refused,
                                         const GUID* component) override {
    if (FAILED(BLXFeatureSelection::GetObjectSelectionRestrictions(set, allowed, refused, component))) return E_FAIL;
    return impl_.GetObjectSelectionRestrictions(set, allowed, refused, component);
  }

 private:
  Feature impl_;
};

template <class Feature>
class BLXTieTopologyValues : public DRXExtension<BLXITopologyValues> {
 public:
  explicit BLXTieTopologyValues(DRXBaseUnknown* extended)
      : DRXExtension<BLXITopologyValues>(extended), impl_(extended) {}
  bool IsValueKindAvailable(ValueKind valueKind) override { return impl_.IsValueKindAvailable(valueKind); }
  HRESULT GetTopologyValue(ValueKind valueKind, DRXCkeParm_var& parameter, double& value) override {
    return impl_.GetTopologyValue(valueKind, parameter, value);
  }
  HRESULT SetTopologyValue(ValueKind valueKind, double value) override {
    return impl_.SetTopologyValue(valueKind, value);
  }

 private:
  Feature impl_;
};

// DRXIReplacable of the framework's selection base: every object of a
// feature may be replaced (1); E_FAIL for a null object.
class BLXFeatureReplacable : public DRXExtension<DRXIReplacable> {
 public:
  using DRXExtension<DRXIReplacable>::DRXExtension;
  HRESULT AllowReplace(DRXBaseUnknown* object, int& allowed) override {
    if (!object) return E_FAIL;
    allowed = 1;
    return S_OK;
  }
};

// ---- stored features

// Checks a feature read from a part file against its components' definitions:
// every stored component is one of the feature's, not newer than its head;
// every attribute's index lies within the table of the stored version; types
// and value counts fit. False with the reason otherwise.
bool BLXValidateStoredFeature(const DRXSpecObject& object, std::string& message);

// ---- build protocol

class BLXOperatorBuildSteps {
 public:
  virtual ~BLXOperatorBuildSteps() = default;
  // The reads of step 2; the status of the first failing kept read.
  virtual HRESULT ReadInputs(BLXIAttributeAccess* feature, DRXGeoFactory_var& factory) = 0;
  // The operation's setters of step 5, in the feature's order.
  virtual void SetInputs(DRXBaseUnknown* operation) = 0;
  // The output writes of step 7; the status of the first failing write.
  virtual HRESULT WriteOutputs(BLXIAttributeAccess* feature, DRXBaseUnknown* operation) = 0;
};

DRXError* BLXRunOperatorBuild(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData,
                              const GUID& operationIid, BLXBody_var& result, BLXOperatorBuildSteps& steps);
