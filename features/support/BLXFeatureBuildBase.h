// The feature framework's build side: BLXFeatureBuildBase (the base of every
// build extension, serving DRXIBuild), the results interface every built
// feature answers (BLXFeatureAdditionalResults), the feature factory of a
// part's container (BLXFeatureFactory) with its registry of feature types,
// and the part's geometry factory.
//
// Build: the feature's ComputeResult runs with the part's geometry factory and
// top data (a software configuration made from the part's, written back
// afterwards, so a model replays with the versions it stored). Success (no
// error object) makes a copy of the body the feature's result (a null body:
// no result), clears the update error and sets the result status 1; an error
// object leaves no result, becomes the update error (the feature owns it) and
// sets status 0. The status of a feature never built is 2.
#pragma once

#include <vector>

#include "BLXBody.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureSupportExport.h"
#include "DRXPartModel.h"
#include "DRXSoftwareConfiguration.h"

class DRXError;

class BLX_FEATURE_SUPPORT_API BLXFeatureBuildBase : public DRXExtension<DRXIBuild> {
 public:
  using DRXExtension<DRXIBuild>::DRXExtension;

  HRESULT Build() override;
  virtual short GetBuildVersion() { return 0; }
  virtual GUID GetAlgorithmId() { return GUID{}; }
  // The feature's result and error object (null on success; owned by the caller).
  virtual DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData,
                                  BLXBody_var& result, void** extra) = 0;
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override = 0;

  // A new body of the factory holding a copy of the object's geometry: a
  // datum's body, a feature's result, a face reference as a shell of that
  // face, an edge reference as a wire of that edge, a vertex reference as the
  // vertex. Null when there is none.
  static BLXBody_var GetBodyFromSpecObj(DRXBaseUnknown* object, DRXGeoFactory_var& factory);
  // A new version object (the caller deletes it).
  static BLXUtlAlgorithmVersion* CreateVersionClassInstance(short version, const GUID& algorithm);
  // The feature's update error with one reference for the caller, or null.
  static DRXError* RetrieveUpdateError(DRXBaseUnknown* feature);
};

// BLXIAdditionalResults of every feature: its spec object's result status.
class BLX_FEATURE_SUPPORT_API BLXFeatureAdditionalResults : public DRXExtension<BLXIAdditionalResults> {
 public:
  using DRXExtension<BLXIAdditionalResults>::DRXExtension;
  HRESULT GetResultStatus(int& state) override;
};

// BLXIFeatureFactory of a part's container (registered on "DRXFeatureContainer").
class BLX_FEATURE_SUPPORT_API BLXFeatureFactory : public DRXExtension<BLXIFeatureFactory> {
 public:
  using DRXExtension<BLXIFeatureFactory>::DRXExtension;
  HRESULT CreateFeature(const GUID& majorComponent, DRXBaseUnknown_var& feature) override;
};

// The late type of the features whose major component is `majorComponent`
// (the first registration wins); false for null arguments or a repeat.
BLX_FEATURE_SUPPORT_API bool BLXRegisterFeatureType(const GUID& majorComponent, const char* lateType);
BLX_FEATURE_SUPPORT_API const char* BLXFindFeatureType(const GUID& majorComponent);

// A new feature of the major component made under `parent` (the insertion
// object of the parent's part set to it for the creation, then put back), as a
// sub-feature the parent holds. E_FAIL for a parent without a part or
// container, or a failed creation.
BLX_FEATURE_SUPPORT_API HRESULT BLXCreateFeatureUnder(DRXBaseUnknown* parent, const GUID& majorComponent,
                                                      DRXBaseUnknown_var& feature);

// The bodies a build makes of its inputs in the part's geometry factory; they
// go back to the factory when the build ends.
class BLX_FEATURE_SUPPORT_API BLXBuildInputBodies {
 public:
  explicit BLXBuildInputBodies(DRXGeoFactory_var& factory) : factory_(factory) {}
  ~BLXBuildInputBodies();
  BLXBuildInputBodies(const BLXBuildInputBodies&) = delete;
  BLXBuildInputBodies& operator=(const BLXBuildInputBodies&) = delete;
  // The body of an object (BLXFeatureBuildBase::GetBodyFromSpecObj), kept; null when there is none.
  BLXBody_var Make(DRXBaseUnknown* object);

 private:
  DRXGeoFactory_var factory_;
  std::vector<BLXBody_var> bodies_;
};

// The geometry factory of the object's part (made on first use), or null.
BLX_FEATURE_SUPPORT_API DRXGeoFactory* BLXGetPartGeoFactory(DRXBaseUnknown* object);
