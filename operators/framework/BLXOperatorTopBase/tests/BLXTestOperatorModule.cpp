// The test operator module: one operator class, BLXTestOperator, served by
// CLSID_BLXTestOperator, built on BLXTopOperator as every operator plug-in is.
// It attaches component types 0 to 5 (1, 2 and 3 with localizations), adapts
// its own parameters to the stored version, and its run copies an input body
// into a result body of the geometry factory after the usual early checks and
// the result-quality check.
#include "BLXApproximationMappingParameters.h"
#include "BLXAssertion.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXDataMappingParameters.h"
#include "BLXITestOperator.h"
#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXTopOperator.h"
#include "DRXAllocation.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"

namespace {
// Built when the module is loaded, destroyed when it is unloaded.
const DRXString s_operatorId(BLX_TEST_OPERATOR_ID);

// Own parameters (type 0): one behaviour setting per stored version.
class BLXTestOperatorParameters : public BLXOperatorComponentParameters {
 public:
  static constexpr short HeadVersion = 2;

  const GUID& GetVersionId() const override { return GUID_BLXTestOperatorParameters; }
  int Behaviour() const { return behaviour_; }

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) override {
    switch (GetVersion()) {
      case 0:
        behaviour_ = 10;
        return S_OK;
      case 1:
        behaviour_ = 11;
        return S_OK;
      case 2:
      case -1:
        behaviour_ = 12;
        return S_OK;
      default:
        // Unknown versions fall back to the oldest behaviour.
        behaviour_ = 10;
        BLXSoftAssertion("BLXTestOperatorParameters", 60);
        return E_FAIL;
    }
  }

 private:
  int behaviour_ = 0;
};

// Localizations: operation-specific values of the mapping components that
// depend on the stored version of the own parameters.
class TestDataLocalization : public BLXDataMappingParametersLocalization {
 public:
  explicit TestDataLocalization(int* calls) : calls_(calls) {}
  HRESULT Localize(BLXDataMappingParameters* component, const BLXOperatorComponentParameters* own) override {
    ++*calls_;
    if (own->GetVersion() == 0) component->DisableReparametrization();
    return S_OK;
  }

 private:
  int* calls_;
};

class TestApproximationLocalization : public BLXApproximationMappingParametersLocalization {
 public:
  explicit TestApproximationLocalization(int* calls) : calls_(calls) {}
  HRESULT Localize(BLXApproximationMappingParameters* component, const BLXOperatorComponentParameters* own) override {
    ++*calls_;
    // Models of the first version approximated with a fixed tolerance.
    if (own->GetVersion() == 0) {
      component->SetChangeTolerance(true);
      component->SetTolerance(0.25);
    }
    return S_OK;
  }

 private:
  int* calls_;
};

class TestCellRestructuringLocalization : public BLXCellRestructuringMappingParametersLocalization {
 public:
  explicit TestCellRestructuringLocalization(int* calls) : calls_(calls) {}
  HRESULT Localize(BLXCellRestructuringMappingParameters* component,
                   const BLXOperatorComponentParameters* own) override {
    ++*calls_;
    if (own->GetVersion() >= 0 && own->GetVersion() <= 1)
      component->EnableUsageOfSpecializedInsteadOfGenericOperator();
    else
      component->DisableUsageOfSpecializedInsteadOfGenericOperator();
    return S_OK;
  }

 private:
  int* calls_;
};
}  // namespace

class BLXTestOperator : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXTestOperator)
 public:
  BLXTestOperator() = default;
  ~BLXTestOperator() override = default;

  const DRXString* GetOperatorId() override { return &s_operatorId; }

  int Run() override {
    PreRun();
    int code = 0;
    DRXGeoFactory_var factory = GetFactory();
    if (!factory)
      code = 2;
    else if (GetOutputBody())
      code = 3;
    else if (!dynamic_cast<BLXTestOperatorParameters*>(GetComponentParameters(OwnParameters)))
      code = 4;
    else if (!input_ || input_->IsDisposed() || !factory->Contains(input_))
      code = 2;
    else {
      code = CheckOperatorResultQualities(qualities_);
      if (code == 0) {
        BLXBody_var result = factory->CreateBody();
        if (!result) {
          code = 6;
        } else {
          result->SetContent(input_->GetContent());
          CreateResultBody(result);
        }
      }
    }
    PostRun();
    SetState(code);
    return code;
  }

  void SetInput(BLXBody* body) { input_ = body; }
  void SetResultQualities(const BLXOperatorResultQualities& qualities) { qualities_ = qualities; }
  int GetBehaviour() const {
    auto* own = dynamic_cast<BLXTestOperatorParameters*>(GetComponentParameters(OwnParameters));
    return own ? own->Behaviour() : -1;
  }
  int GetFactorySeenAtAttachment() const { return factorySeenAtAttachment_; }
  int GetLocalizationCount() const { return localizationCount_; }

 protected:
  HRESULT AttachOperatorComponentParameters() override {
    DRXGeoFactory_var factory;
    factorySeenAtAttachment_ = SUCCEEDED(GetFactory(factory)) ? 1 : 0;

    HRESULT hr = AttachComponentParameters(OwnParameters, nullptr);
    if (FAILED(hr)) return hr;
    hr = AttachComponentParameters(DataMapping, DRXNew<TestDataLocalization>(&localizationCount_));
    if (FAILED(hr)) return hr;
    hr = AttachComponentParameters(ApproximationMapping, DRXNew<TestApproximationLocalization>(&localizationCount_));
    if (FAILED(hr)) return hr;
    hr = AttachComponentParameters(CellRestructuringMapping,
                                   DRXNew<TestCellRestructuringLocalization>(&localizationCount_));
    if (FAILED(hr)) return hr;
    hr = AttachComponentParameters(ResultQualitiesMapping, nullptr);
    if (FAILED(hr)) return hr;
    return AttachComponentParameters(OpaqueOperationBehaviour, nullptr);
  }

  BLXOperatorComponentParameters* CreateOperatorParameters() override { return DRXNew<BLXTestOperatorParameters>(); }

 private:
  BLXBody_var input_;
  BLXOperatorResultQualities qualities_;
  int factorySeenAtAttachment_ = -1;
  int localizationCount_ = 0;
};

DRX_IMPLEMENT_CLASS(BLXTestOperator, BLXTopOperator)

// The operation-interface view: forwards to the operator it extends.
class TIEBLXITestOperatorBLXTestOperator : public DRXExtension<BLXITestOperator> {
 public:
  using DRXExtension<BLXITestOperator>::DRXExtension;

  void SetInput(BLXBody* body) override { Impl()->SetInput(body); }
  void SetResultQualities(const BLXOperatorResultQualities& qualities) override {
    Impl()->SetResultQualities(qualities);
  }
  int GetBehaviour() override { return Impl()->GetBehaviour(); }
  int GetFactorySeenAtAttachment() override { return Impl()->GetFactorySeenAtAttachment(); }
  int GetLocalizationCount() override { return Impl()->GetLocalizationCount(); }

 private:
  BLXTestOperator* Impl() const { return static_cast<BLXTestOperator*>(GetExtendedObject()); }
};

class BLXTestOperatorClassFactory : public DRXClassFactoryOf<BLXTestOperator> {
  DRX_DECLARE_CLASS(BLXTestOperatorClassFactory)
};

DRX_IMPLEMENT_CLASS(BLXTestOperatorClassFactory, IClassFactory)

extern "C" {
// Class-object entry: only CLSID_BLXTestOperator is served.
DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<BLXTestOperatorClassFactory>(clsid, CLSID_BLXTestOperator, iid, out);
}

// Base-interface view: the operator object itself.
DRX_MODULE_EXPORT DRXBaseUnknown* CreateBOABLXITopologicalOperatorBLXTestOperator(DRXBaseUnknown* extended) {
  auto* op = dynamic_cast<BLXTestOperator*>(extended);
  return op ? static_cast<BLXITopologicalOperator*>(op) : nullptr;
}

// Operation-interface view, owned by the operator from then on.
DRX_MODULE_EXPORT DRXBaseUnknown* CreateTIEBLXITestOperatorBLXTestOperator(DRXBaseUnknown* extended) {
  if (!dynamic_cast<BLXTestOperator*>(extended)) return nullptr;
  return DRXNew<TIEBLXITestOperatorBLXTestOperator>(extended);
}

// Class-factory view: a new class factory with one reference.
DRX_MODULE_EXPORT DRXBaseUnknown* CreateTIEIClassFactoryBLXTestOperatorClassFactory(DRXBaseUnknown*) {
  return DRXNew<BLXTestOperatorClassFactory>();
}
}

DRXFillDictionary(BLXTestOperator, BLXITopologicalOperator, CreateBOABLXITopologicalOperatorBLXTestOperator)
    DRXFillDictionary(BLXTestOperator, BLXITestOperator, CreateTIEBLXITestOperatorBLXTestOperator)
        DRXFillDictionary(BLXTestOperatorClassFactory, IClassFactory, CreateTIEIClassFactoryBLXTestOperatorClassFactory)
