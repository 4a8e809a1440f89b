// Own parameter components of the operator plug-ins: the version-table
// adaptation and the version-problem trace.
#include "BLXPluginParameters.h"

#include "BLXAssertion.h"
#include "BLXTraceJournal.h"

BLXPluginParametersBase::BLXPluginParametersBase(const GUID* id, short head, const BLXUnknownVersionPolicy& policy)
    : BLXOperatorComponentParameters(nullptr), _id(id), _head(head), _policy(policy) {}

BLXPluginParametersBase::~BLXPluginParametersBase() = default;

const GUID& BLXPluginParametersBase::GetVersionId() const {
  static const GUID none{};
  return _id ? *_id : none;
}

void BLXPluginParametersBase::WriteVersionProblem(short stored, short head, int lines) {
  BLXTraceJournal journal;
  journal << "A version problem found:" << BLXTraceJournal::endl;
  journal << "Stored version  = " << stored << BLXTraceJournal::endl;
  if (lines >= 3) journal << "Current version = " << head << BLXTraceJournal::endl;
}

HRESULT BLXPluginParametersBase::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) {
  if (ApplyRowOf(GetVersion())) return S_OK;
  return AdaptUnknownVersion();
}

HRESULT BLXPluginParametersBase::AdaptUnknownVersion() {
  if (_policy.traceLines >= 2) WriteVersionProblem(GetVersion(), _head, _policy.traceLines);
  switch (_policy.settings) {
    case BLXUnknownVersionPolicy::OldestSettings:
      ApplyOldestRow();
      break;
    case BLXUnknownVersionPolicy::HeadSettings:
      ApplyHeadRow();
      break;
    case BLXUnknownVersionPolicy::KeepSettings:
      break;
  }
  if (_policy.source) BLXSoftAssertion(_policy.source, _policy.line);
  return _policy.result;
}
