// BLXParameterVersion: the algorithm version of one versioned parameter
// component (its identifier and a version), as handed to the versioning
// service and to callers that ask an operator for its versions.
#pragma once

#include "BLXOperatorTopBaseExport.h"
#include "BLXUtlAlgorithmVersioningService.h"

class BLX_OPERATOR_TOP_BASE_API BLXParameterVersion : public BLXUtlAlgorithmVersion {
 public:
  // componentId must outlive this object: it is static data of a component class.
  BLXParameterVersion(short version, const GUID* componentId);
  ~BLXParameterVersion() override;

  short GetVersion() const override { return version_; }
  // The null identifier when none was given.
  GUID GetComponentId() const override;

 private:
  short version_;
  const GUID* componentId_;  // not owned
};
