// The outside test operator module: a module of the kind that serves an
// operation no operator module of this system implements. Its one operator
// class, built on BLXTopOperator, answers every such operation interface
// through a view that implements each of the interface's own methods; a method
// answers the code that names its interface and its place
// (BLXOutsideSlotCode). Each view overrides exactly the number of methods its
// interface is listed with, and views are created, so the module does not
// build when an interface declares more or fewer.
#include <type_traits>

#include "BLXOperatorComponentParameters.h"
#include "BLXOutsideOperations.h"
#include "BLXTopOperator.h"
#include "DRXAllocation.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"

namespace {
// Built when the module is loaded.
const DRXString s_operatorId(BLX_TEST_OUTSIDE_OPERATOR_ID);

// Own parameters (type 0), which every operator attaches: one version, with
// nothing to adapt.
class BLXTestOutsideOperatorParameters : public BLXOperatorComponentParameters {
 public:
  const GUID& GetVersionId() const override { return GUID_BLXTestOutsideOperatorParameters; }

 protected:
  short GetHeadVersion() const override { return 0; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) override { return S_OK; }
};
}  // namespace

class BLXTestOutsideOperator : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXTestOutsideOperator)
 public:
  const DRXString* GetOperatorId() override { return &s_operatorId; }

  // The operations' inputs are no business of this system: a run has nothing
  // to work on and ends as an input error.
  int Run() override {
    PreRun();
    PostRun();
    SetState(2);
    return 2;
  }

 protected:
  // Only the own parameters.
  HRESULT AttachOperatorComponentParameters() override { return AttachComponentParameters(OwnParameters, nullptr); }
  BLXOperatorComponentParameters* CreateOperatorParameters() override {
    return DRXNew<BLXTestOutsideOperatorParameters>();
  }
};

DRX_IMPLEMENT_CLASS(BLXTestOutsideOperator, BLXTopOperator)

// One view per outside operation interface; its method NN answers the code of
// (row, NN). It forwards counting to the operator, which owns it.
#define BLX_OUTSIDE_VIEW_METHOD(nn)                      \
  HRESULT OperationMethod##nn() override {               \
    return BLXOutsideSlotCode(Row, BLX_SLOT_NUMBER(nn)); \
  }

#define BLX_OUTSIDE_VIEW(Op, count)                                                                                \
  class BLXOutsideView##Op final : public DRXExtension<BLXI##Op##Operator> {                                       \
   public:                                                                                                         \
    static constexpr int Row = BLXOutside##Op;                                                                     \
    using DRXExtension<BLXI##Op##Operator>::DRXExtension;                                                          \
    BLX_SLOTS_##count(BLX_OUTSIDE_VIEW_METHOD)                                                                     \
  };                                                                                                               \
  static_assert(!std::is_abstract_v<BLXOutsideView##Op>, "BLXI" #Op "Operator declares more methods than listed"); \
  DRXBaseUnknown* CreateBLXOutsideView##Op(DRXBaseUnknown* extended) {                                             \
    if (!dynamic_cast<BLXTestOutsideOperator*>(extended)) return nullptr;                                          \
    return DRXNew<BLXOutsideView##Op>(extended);                                                                   \
  }                                                                                                                \
  DRXFillDictionary(BLXTestOutsideOperator, BLXI##Op##Operator, CreateBLXOutsideView##Op)

namespace {
BLX_OUTSIDE_OPERATIONS(BLX_OUTSIDE_VIEW)
}  // namespace

class BLXTestOutsideOperatorClassFactory : public DRXClassFactoryOf<BLXTestOutsideOperator> {
  DRX_DECLARE_CLASS(BLXTestOutsideOperatorClassFactory)
};

DRX_IMPLEMENT_CLASS(BLXTestOutsideOperatorClassFactory, IClassFactory)

extern "C" {
// Class-object entry: only CLSID_BLXTestOutsideOperator is served.
HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<BLXTestOutsideOperatorClassFactory>(clsid, CLSID_BLXTestOutsideOperator, iid, out);
}

// Base-interface view: the operator object itself.
DRXBaseUnknown* CreateBOABLXITopologicalOperatorBLXTestOutsideOperator(DRXBaseUnknown* extended) {
  auto* op = dynamic_cast<BLXTestOutsideOperator*>(extended);
  return op ? static_cast<BLXITopologicalOperator*>(op) : nullptr;
}

// Class-factory view: a new class factory with one reference.
DRXBaseUnknown* CreateTIEIClassFactoryBLXTestOutsideOperatorClassFactory(DRXBaseUnknown*) {
  return DRXNew<BLXTestOutsideOperatorClassFactory>();
}
}

DRXFillDictionary(BLXTestOutsideOperator, BLXITopologicalOperator,
                  CreateBOABLXITopologicalOperatorBLXTestOutsideOperator)
    DRXFillDictionary(BLXTestOutsideOperatorClassFactory, IClassFactory,
                      CreateTIEIClassFactoryBLXTestOutsideOperatorClassFactory)
