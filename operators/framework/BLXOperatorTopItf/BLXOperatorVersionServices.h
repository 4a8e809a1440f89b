// BLXOperatorVersionServices: the algorithm versions of an operation, asked
// from a temporary operator without running it.
#pragma once

#include "BLXITopologicalOperator.h"
#include "BLXOperatorTopItfExport.h"

class BLX_OPERATOR_TOP_ITF_API BLXOperatorVersionServices {
 public:
  // version must be null on entry (E_FAIL and no operator is created
  // otherwise). E_FAIL when the operator cannot be created; otherwise what the
  // operator's GetOperatorVersion returns. The version object belongs to the
  // caller, who deletes it.
  static HRESULT GetOperatorVersion(const GUID& iid, const BLXUtlAlgorithmVersion*& version);

  // versions must be empty on entry (E_FAIL otherwise). E_FAIL when the
  // operator cannot be created; otherwise the result of the operator's
  // GetAllOperatorComponentVersions. A walk that fails part-way returns its
  // failure; the versions gathered before it stay in the list. The appended
  // version objects belong to the caller.
  static HRESULT GetAllOperatorComponentVersions(const GUID& iid, DRXRawCollPV& versions);
};
