// BLXTopOperator: the common implementation of BLXITopologicalOperator that
// every operator component derives from. It keeps the output body and its
// hand-over, the geometry factory and journal, the three parameter values
// passed to every operator and their mapping through the versioned parameter
// components, the attachment and version registration of those components,
// the run frame, the result-quality check and the translation of a run's state
// code into the error object the caller takes with GetState.
#pragma once

#include "BLXAgents.h"
#include "BLXApproximationParameters.h"
#include "BLXBody.h"
#include "BLXBodyCountingParameters.h"
#include "BLXCellRestructuringParameters.h"
#include "BLXITopologicalOperator.h"
#include "BLXOperatorTopBaseExport.h"
#include "BLXUtlAlgorithmVersioningService.h"
#include "DRXCollections.h"
#include "DRXError.h"
#include "DRXSoftwareConfiguration.h"

class BLXOperatorComponentParameters;
class BLXOperatorComponentParametersLocalization;
class BLXOperatorResultQualities;

class BLX_OPERATOR_TOP_BASE_API BLXTopOperator : public BLXITopologicalOperator {
  DRX_DECLARE_CLASS(BLXTopOperator)
 public:
  // Kinds of versioned parameter components; at most one of each is attached.
  using ComponentParametersTypes = int;
  enum : int {
    OwnParameters = 0,             // the operator's BLX<Op>Parameters
    DataMapping = 1,               // BLXDataMappingParameters
    ApproximationMapping = 2,      // BLXApproximationMappingParameters
    CellRestructuringMapping = 3,  // BLXCellRestructuringMappingParameters
    ResultQualitiesMapping = 4,    // BLXOperatorResultQualitiesMappingComponent
    OpaqueOperationBehaviour = 5   // BLXOpaqueOperationBehaviourParameters
  };

  // How SetState builds the error object of a code above 20.
  using ErrorClassification = int;
  enum : int {
    NoClassification = 0,    // internal error 8
    InputErrorClass = 1,     // input error, the operator's own message catalogue
    InternalErrorClass = 2,  // internal error, the operator's own message catalogue
    ResourceErrorClass = 3,  // resource error, the operator's own message catalogue
    ResultQualityClass = 4   // input error, catalogue "BLXOperatorResultQualities"
  };

  BLXTopOperator();
  explicit BLXTopOperator(DRXGeoFactory_var& factory);
  // Disposes of an output body that was never taken, releases the state and
  // deletes the components, last attached first.
  ~BLXTopOperator() override;

  // BLXITopologicalOperator (GetOperatorId and Run are the operator's).
  void SetFactory(DRXGeoFactory_var& factory) override;
  HRESULT GetFactory(DRXGeoFactory_var& factory) const override;
  void SetTopData(DRXTopData* topData) override;
  void GetTopData(DRXTopData& topData) const override;
  const BLXApproximationParameters& GetApproximationParameters() const override;
  void SetApproximationParameters(const BLXApproximationParameters& parameters) override;
  const BLXCellRestructuringParameters& GetCellRestructuringParameters() const override;
  void SetCellRestructuringParameters(const BLXCellRestructuringParameters& parameters) override;
  const BLXBodyCountingParameters& GetBodyCountingParameters() const override;
  void SetBodyCountingParameters(const BLXBodyCountingParameters& parameters) override;
  DRXSoftwareConfiguration* GetSoftwareConfiguration() const override;
  DRXCGMJournalList* GetJournal() const override;
  HRESULT GetOutputBody(BLXBody_var& body) override;
  // Hands the output body over: the operator's handle becomes null.
  HRESULT GetResult(BLXBody_var& body) override;
  // Hands the error of the last run over (null after success).
  DRXError* GetState() override;
  short GetStoredVersion() const override;
  // version must be null on entry; it becomes a new object for the caller.
  HRESULT GetOperatorVersion(const BLXUtlAlgorithmVersion*& version) const override;
  // versions must be empty on entry; the appended objects belong to the caller.
  HRESULT GetAllOperatorComponentVersions(DRXRawCollPV& versions) const override;

  // Added by the base.
  virtual DRXGeoFactory_var GetFactory() const;
  virtual BLXBody_var& GetOutputBody();
  virtual BLXBody_var GetResult();

  HRESULT GetAllComponentParametersVersions(DRXRawCollPV& versions) const;

  // The attached and registered component of a type, else null.
  BLXOperatorComponentParameters* GetComponentParameters(ComponentParametersTypes type) const;

 protected:
  // Copies the factory handle and the journal pointer only.
  BLXTopOperator(const BLXTopOperator& other);
  // Disposes of this operator's output body, then copies the factory handle
  // and the journal pointer only.
  BLXTopOperator& operator=(const BLXTopOperator& other);

  // The operator attaches its components, one AttachComponentParameters call
  // per type; called by the first SetTopData.
  virtual HRESULT AttachOperatorComponentParameters() = 0;
  // A new component holding the operator's own parameters (type 0).
  virtual BLXOperatorComponentParameters* CreateOperatorParameters() = 0;

  // Makes and appends the component of a type; the component owns the
  // localization from then on. A refused call deletes the localization.
  HRESULT AttachComponentParameters(ComponentParametersTypes type,
                                    BLXOperatorComponentParametersLocalization* localization);

  // Run frame: the operator's Run calls PreRun first and PostRun before SetState.
  BLXUtmSupport::ReturnCode PreRun();
  BLXUtmSupport::ReturnCode PostRun();
  BLXUtmSupport::ReturnCode CreateTestcase();

  // Takes body as the output body and clears the caller's handle; refused
  // (argument untouched) when an output body is already present or body is null.
  BLXBody_var& CreateResultBody(BLXBody_var& body);

  // Returns 0 or the result-quality code 21 to 31 of the first violated
  // approximation limit; on a violation sets classification 4 and the limit
  // and achieved value as error arguments.
  int CheckOperatorResultQualities(const BLXOperatorResultQualities& qualities);

  void SetErrorClassification(ErrorClassification classification);
  void SetErrorArguments(const DRXListValDRXUnicodeString& arguments);
  // The reason a lower layer gave for the failure the next SetState(int)
  // reports: that state's error carries it as its detail (BLXProductError),
  // beside its catalogue message and parameters. SetState(int) consumes it, so
  // it never reaches the state of a later run.
  void SetErrorDetail(const DRXUnicodeString& detail);

  // Stores error as the state and clears the caller's pointer.
  void SetState(DRXError*& error);
  // Builds the error object of a state code (null for 0) and stores it.
  virtual void SetState(int code);

 private:
  bool ComponentListsAgree() const;
  // Position (1-based) of an attached component type, 0 when not attached.
  int FindComponentType(int type) const;
  void DeleteComponents();

  BLXBody_var outputBody_;
  DRXGeoFactory_var factory_;
  DRXCGMJournalList* journal_;  // not owned
  BLXApproximationParameters approximationParameters_;
  BLXCellRestructuringParameters cellRestructuringParameters_;
  BLXBodyCountingParameters bodyCountingParameters_;
  ErrorClassification errorClassification_;
  DRXListValDRXUnicodeString errorArguments_;
  DRXUnicodeString errorDetail_;
  DRXError* state_;  // one reference held
  BLXUtlAlgorithmVersioningService versioningService_;
  DRXRawCollint componentTypes_;  // 1-based, parallel to components_
  DRXRawCollPV components_;       // owned BLXOperatorComponentParameters
  bool attached_;
};
