// Shared fixtures of the operator base tests: a probe operator built in the
// test process (it exposes the protected services of BLXTopOperator and lets a
// test choose which components it attaches), its own parameter component, and
// localizations that record how they are called.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXTopOperator.h"
#include "DRXSoftwareConfiguration.h"

namespace BLXTopBaseTest {
extern const GUID ProbeParametersId;

// Own parameters of the probe operator: head version 3, knows 0 to 3.
class ProbeParameters : public BLXOperatorComponentParameters {
 public:
  static constexpr short HeadVersion = 3;
  const GUID& GetVersionId() const override { return ProbeParametersId; }
  int adaptCalls = 0;
  int behaviour = 0;

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* own) override;
};

// Counts its Localize calls and remembers the own version it saw; answers a
// chosen result. Sets *destroyed (when given) on destruction.
struct LocalizationLog {
  int calls = 0;
  short ownVersionSeen = -99;
  const void* componentSeen = nullptr;
  bool destroyed = false;
};

template <class Base, class Component>
class RecordingLocalization : public Base {
 public:
  explicit RecordingLocalization(LocalizationLog* log, HRESULT answer = S_OK) : log_(log), answer_(answer) {}
  ~RecordingLocalization() override {
    if (log_) log_->destroyed = true;
  }
  HRESULT Localize(Component* component, const BLXOperatorComponentParameters* own) override {
    if (log_) {
      ++log_->calls;
      log_->ownVersionSeen = own->GetVersion();
      log_->componentSeen = component;
    }
    if (onLocalize) onLocalize(component);
    return answer_;
  }
  std::function<void(Component*)> onLocalize;

 private:
  LocalizationLog* log_;
  HRESULT answer_;
};

// A localization of no component's base class.
class ForeignLocalization : public BLXOperatorComponentParametersLocalization {
 public:
  explicit ForeignLocalization(LocalizationLog* log = nullptr) : log_(log) {}
  ~ForeignLocalization() override {
    if (log_) log_->destroyed = true;
  }

 private:
  LocalizationLog* log_;
};

// The probe operator. `plan` lists the component types it attaches, in order,
// with the localization each gets (null for none).
class ProbeOperator : public BLXTopOperator {
  DRX_DECLARE_CLASS(ProbeOperator)
 public:
  struct Step {
    int type;
    std::function<BLXOperatorComponentParametersLocalization*()> localization;
  };

  ProbeOperator();
  explicit ProbeOperator(DRXGeoFactory_var& factory) : BLXTopOperator(factory) {}
  ProbeOperator(const ProbeOperator& other) : BLXTopOperator(other) {}
  void AssignFrom(const ProbeOperator& other) { BLXTopOperator::operator=(other); }

  const DRXString* GetOperatorId() override;
  int Run() override;

  std::vector<Step> plan;
  bool ownParametersFail = false;
  int attachCalls = 0;
  HRESULT lastAttachResult = S_OK;

  ProbeParameters* Own() const { return dynamic_cast<ProbeParameters*>(GetComponentParameters(OwnParameters)); }

  using BLXTopOperator::AttachComponentParameters;
  using BLXTopOperator::CheckOperatorResultQualities;
  using BLXTopOperator::CreateResultBody;
  using BLXTopOperator::CreateTestcase;
  using BLXTopOperator::PostRun;
  using BLXTopOperator::PreRun;
  using BLXTopOperator::SetErrorArguments;
  using BLXTopOperator::SetErrorClassification;
  using BLXTopOperator::SetErrorDetail;
  using BLXTopOperator::SetState;

 protected:
  HRESULT AttachOperatorComponentParameters() override;
  BLXOperatorComponentParameters* CreateOperatorParameters() override;
};

// The attach plan of every shared component type, none localized.
std::vector<ProbeOperator::Step> AllTypes();

// A reference-counted probe made on the heap, released by the handle.
DRX_var<ProbeOperator> NewProbe();

// Test names: prefix followed by the value ("M" before a negative one), and
// "Head" or "V<n>" for a stored version (-1 is the head).
std::string Label(const char* prefix, int value);
std::string VersionLabel(short stored);

// A configuration holding the given (identifier, version) entries.
DRX_var<DRXSoftwareConfiguration> MakeConfiguration(std::initializer_list<std::pair<GUID, short>> entries);
}  // namespace BLXTopBaseTest
