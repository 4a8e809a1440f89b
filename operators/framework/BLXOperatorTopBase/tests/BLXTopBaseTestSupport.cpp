// Shared fixtures of the operator base tests: the probe operator and its own
// parameter component.
#include "BLXTopBaseTestSupport.h"

#include "BLXAssertion.h"

namespace BLXTopBaseTest {
// Initialised at compile time, so code that runs during static initialisation elsewhere can
// already use it.
constinit const GUID ProbeParametersId = DRXGuidFromText("0B7E3D52-61A9-4C8F-B2D4-9E05F1A7C368");

// Behaviour is 100 plus the version: stored 2 gives 102, and -1 stands for the head and gives 103.
// Anything else, such as 4, records an assertion, fails and leaves behaviour alone, but still
// counts as a call.
HRESULT ProbeParameters::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) {
  ++adaptCalls;
  const short version = GetVersion();
  if (version == -1) {
    behaviour = 100 + HeadVersion;
    return S_OK;
  }
  if (version >= 0 && version <= HeadVersion) {
    behaviour = 100 + version;
    return S_OK;
  }
  BLXSoftAssertion("ProbeParameters", 20);
  return E_FAIL;
}

// Only this constructor fills the plan; a probe built from a factory or copied starts with an
// empty one.
ProbeOperator::ProbeOperator() : plan(AllTypes()) {}

const DRXString* ProbeOperator::GetOperatorId() {
  static const DRXString id("BLXCLAKorProbe");
  return &id;
}

int ProbeOperator::Run() {
  PreRun();
  PostRun();
  SetState(0);
  return 0;
}

// Stops at the first failing step, so later localizations are not even created. An empty plan
// succeeds.
HRESULT ProbeOperator::AttachOperatorComponentParameters() {
  ++attachCalls;
  HRESULT hr = S_OK;
  for (const Step& step : plan) {
    hr = AttachComponentParameters(step.type, step.localization ? step.localization() : nullptr);
    if (FAILED(hr)) break;
  }
  lastAttachResult = hr;
  return hr;
}

BLXOperatorComponentParameters* ProbeOperator::CreateOperatorParameters() {
  if (ownParametersFail) return nullptr;
  return new ProbeParameters();
}

std::vector<ProbeOperator::Step> AllTypes() {
  return {{0, nullptr}, {1, nullptr}, {2, nullptr}, {3, nullptr}, {4, nullptr}, {5, nullptr}};
}

DRX_var<ProbeOperator> NewProbe() {
  return DRXAdopt(new ProbeOperator());
}

DRX_var<DRXSoftwareConfiguration> MakeConfiguration(std::initializer_list<std::pair<GUID, short>> entries) {
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  for (const auto& [id, version] : entries) configuration->SetVersion(id, version);
  return configuration;
}

// A minus sign is not allowed in a test name, so Label("V", -2) gives "VM2".
std::string Label(const char* prefix, int value) {
  std::string label(prefix);
  if (value < 0) label.append("M");
  label.append(std::to_string(value < 0 ? -value : value));
  return label;
}

std::string VersionLabel(short stored) {
  return stored < 0 ? std::string("Head") : Label("V", stored);
}

DRX_IMPLEMENT_CLASS(ProbeOperator, BLXTopOperator)
}  // namespace BLXTopBaseTest
