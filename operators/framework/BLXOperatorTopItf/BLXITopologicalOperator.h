// BLXITopologicalOperator: the interface every operator component answers:
// identity, geometry factory, topology context, the three parameter values,
// run, result, state and versions.
//
// What every caller must know:
//  - Units: lengths, distances, gaps and tolerances are in millimetres (the
//    model's unit); angles, kinks and angle deviations are in radians; points
//    are model coordinates in millimetres.
//  - Run() answers a state code: 0 is success and the only state with a result
//    body (GetResult) and meaningful deviation outputs. Every other code is a
//    failure, explained by the error object of GetState(): 1, 2, 7, 8 refused
//    inputs (BLXInputError), 3, 4, 5, 9 and 10 to 20 internal errors
//    (BLXInternalError: a result still held, missing parameters, a failed
//    computation), 6 a result that could not be built (BLXResourceError; its
//    message carries the lower layer's reason, such as a fold), above 20 the
//    operator's own codes (its message catalogue is GetOperatorId()) or a
//    violated result quality (catalogue "BLXOperatorResultQualities"). Read the
//    text with GetNLSMessage() of the error.
#pragma once

#include "BLXApproximationParameters.h"
#include "BLXBody.h"
#include "BLXBodyCountingParameters.h"
#include "BLXCellRestructuringParameters.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "BLXUtlAlgorithmVersioningService.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXError.h"
#include "DRXSoftwareConfiguration.h"
#include "DRXString.h"

class BLX_OPERATOR_TOP_ITF_API BLXITopologicalOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITopologicalOperator)

 public:
  // Identifier text of the operator; also the message catalogue of its own
  // error codes.
  virtual const DRXString* GetOperatorId() = 0;

  virtual void SetFactory(DRXGeoFactory_var& factory) = 0;
  // S_OK, or E_FAIL when no factory is set.
  virtual HRESULT GetFactory(DRXGeoFactory_var& factory) const = 0;

  // Takes the software configuration and journal of the topology context (may
  // be null) and registers the operator's parameter components against it.
  virtual void SetTopData(DRXTopData* topData) = 0;
  // Writes the operator's software configuration and journal into topData.
  virtual void GetTopData(DRXTopData& topData) const = 0;

  virtual const BLXApproximationParameters& GetApproximationParameters() const = 0;
  virtual void SetApproximationParameters(const BLXApproximationParameters& parameters) = 0;
  virtual const BLXCellRestructuringParameters& GetCellRestructuringParameters() const = 0;
  virtual void SetCellRestructuringParameters(const BLXCellRestructuringParameters& parameters) = 0;
  virtual const BLXBodyCountingParameters& GetBodyCountingParameters() const = 0;
  virtual void SetBodyCountingParameters(const BLXBodyCountingParameters& parameters) = 0;

  virtual DRXSoftwareConfiguration* GetSoftwareConfiguration() const = 0;
  // The operator journal taken from the topology context; not owned.
  virtual DRXCGMJournalList* GetJournal() const = 0;

  // S_OK, or E_FAIL when there is no output body.
  virtual HRESULT GetOutputBody(BLXBody_var& body) = 0;
  // Runs the operation; the state code (0 success).
  virtual int Run() = 0;
  // Hands the output body over (the operator's handle becomes null); S_OK, or
  // E_FAIL when there was none.
  virtual HRESULT GetResult(BLXBody_var& body) = 0;
  // Hands the error object of the last run over (null after success); the
  // caller owns the reference.
  virtual DRXError* GetState() = 0;

  // Stored version of the operator's own parameters.
  virtual short GetStoredVersion() const = 0;
  // version must be null on entry; on success it holds a new object that the
  // caller deletes.
  virtual HRESULT GetOperatorVersion(const BLXUtlAlgorithmVersion*& version) const = 0;
  // versions must be empty on entry; the appended BLXUtlAlgorithmVersion
  // objects belong to the caller.
  virtual HRESULT GetAllOperatorComponentVersions(DRXRawCollPV& versions) const = 0;
};
DRX_DECLARE_HANDLE(BLXITopologicalOperator)
