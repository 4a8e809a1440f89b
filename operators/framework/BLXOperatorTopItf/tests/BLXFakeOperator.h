// A fake operator component for the factory tests, served in-process under
// any operator class identifier: it records the calls it receives and answers
// the version queries with values that a test chooses. The same class object
// can instead hand the creation on to a real module served by another class
// identifier.
#pragma once

#include <string>
#include <vector>

#include "BLXITopologicalOperator.h"
#include "DRXComponentRuntime.h"

// What the fake class object does when asked for an operator.
enum class BLXFakeCreation {
  Create,           // a new operator, the instance code of the query
  RefuseClass,      // the class object answers `code`
  FailWithObject,   // CreateInstance answers `code` and still hands out an object
  SucceedWithCode,  // a new operator, CreateInstance answers `code` (a success code)
  Forward           // the instance is created by the host from `forwardTo`
};

struct BLXFakeOperatorWorld {
  // Class identifiers asked of the class object, in order.
  std::vector<CLSID> requests;
  BLXFakeCreation creation = BLXFakeCreation::Create;
  HRESULT code = S_OK;
  // With Forward: the class whose module (found through the module
  // dictionary) creates the instance.
  CLSID forwardTo{};

  // Calls received by operators, in order: "SetTopData", "SetFactory".
  std::vector<std::string> calls;
  DRXTopData* topDataSeen = nullptr;
  bool factorySetAtTopData = false;
  int live = 0;

  // Answers of the version queries.
  HRESULT versionResult = S_OK;
  short version = 3;
  std::vector<short> componentVersions;
  HRESULT componentVersionsResult = S_OK;

  void Reset() { *this = BLXFakeOperatorWorld(); }
};

BLXFakeOperatorWorld& FakeWorld();

// Serves every class identifier of the operator table (and the five support
// class identifiers) from the fake class object. Idempotent.
void ServeOperatorClassesWithFake();
bool FakeServesOperatorClasses();

class BLXFakeOperator : public BLXITopologicalOperator {
  DRX_DECLARE_CLASS(BLXFakeOperator)

 public:
  BLXFakeOperator();
  ~BLXFakeOperator() override;

  const DRXString* GetOperatorId() override;
  void SetFactory(DRXGeoFactory_var& factory) override;
  HRESULT GetFactory(DRXGeoFactory_var& factory) const override;
  void SetTopData(DRXTopData* topData) override;
  void GetTopData(DRXTopData& topData) const override;
  const BLXApproximationParameters& GetApproximationParameters() const override { return approximation_; }
  void SetApproximationParameters(const BLXApproximationParameters& p) override { approximation_ = p; }
  const BLXCellRestructuringParameters& GetCellRestructuringParameters() const override { return cells_; }
  void SetCellRestructuringParameters(const BLXCellRestructuringParameters& p) override { cells_ = p; }
  const BLXBodyCountingParameters& GetBodyCountingParameters() const override { return counting_; }
  void SetBodyCountingParameters(const BLXBodyCountingParameters& p) override { counting_ = p; }
  DRXSoftwareConfiguration* GetSoftwareConfiguration() const override { return nullptr; }
  DRXCGMJournalList* GetJournal() const override { return nullptr; }
  HRESULT GetOutputBody(BLXBody_var& body) override;
  int Run() override { return 0; }
  HRESULT GetResult(BLXBody_var& body) override;
  DRXError* GetState() override { return nullptr; }
  short GetStoredVersion() const override { return -1; }
  HRESULT GetOperatorVersion(const BLXUtlAlgorithmVersion*& version) const override;
  HRESULT GetAllOperatorComponentVersions(DRXRawCollPV& versions) const override;

  const DRXGeoFactory_var& Factory() const { return factory_; }

 private:
  DRXGeoFactory_var factory_;
  BLXApproximationParameters approximation_;
  BLXCellRestructuringParameters cells_;
  BLXBodyCountingParameters counting_;
};
