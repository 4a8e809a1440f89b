// BLXOperatorVersionServices: versions of an operation from a temporary
// operator created without a geometry factory.
#include "BLXOperatorVersionServices.h"

#include "BLXCreateTopologicalOperator.h"

HRESULT BLXOperatorVersionServices::GetOperatorVersion(const GUID& iid, const BLXUtlAlgorithmVersion*& version) {
  if (version) return E_FAIL;
  BLXITopologicalOperator_var op;
  if (FAILED(BLXCreateTopologicalOperatorAndDontSetFactory(iid, op)) || !op) return E_FAIL;
  return op->GetOperatorVersion(version);
}

HRESULT BLXOperatorVersionServices::GetAllOperatorComponentVersions(const GUID& iid, DRXRawCollPV& versions) {
  if (!versions.IsEmpty()) return E_FAIL;
  BLXITopologicalOperator_var op;
  if (FAILED(BLXCreateTopologicalOperatorAndDontSetFactory(iid, op)) || !op) return E_FAIL;
  // A walk that failed part-way is reported as the failure it is; what it
  // gathered stays in the list, owned by the caller.
  return op->GetAllOperatorComponentVersions(versions);
}
