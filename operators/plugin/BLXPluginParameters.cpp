// Own parameter components of the operator plug-ins: the version-table
// adaptation and the version-problem trace.
#include "BLXPluginParameters.h"

#include "BLXAssertion.h"
#include "BLXTraceJournal.h"

BLXPluginParametersBase::BLXPluginParametersBase(const GUID* id, short head, const BLXUnknownVersionPolicy& policy)
    : BLXOperatorComponentParameters(nullptr), id_(id), head_(head), policy_(policy) {}

BLXPluginParametersBase::~BLXPluginParametersBase() = default;

// A component built with a null id answers an all-zero GUID. It is static because the caller gets
// a reference that must outlive the call.
const GUID& BLXPluginParametersBase::GetVersionId() const {
  static const GUID none{};
  return id_ ? *id_ : none;
}

void BLXPluginParametersBase::WriteVersionProblem(short stored, short head, int lines) {
  BLXTraceJournal journal;
  journal << "A version problem found:" << BLXTraceJournal::endl;
  journal << "Stored version  = " << stored << BLXTraceJournal::endl;
  if (lines >= 3) journal << "Current version = " << head << BLXTraceJournal::endl;
}

// The version comes from this component; the argument is not used. A matching row settles the
// call, and the policy's trace, assertion and result apply only when no row matches.
HRESULT BLXPluginParametersBase::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) {
  if (ApplyRowOf(GetVersion())) return S_OK;
  return AdaptUnknownVersion();
}

HRESULT BLXPluginParametersBase::AdaptUnknownVersion() {
  if (policy_.traceLines >= 2) WriteVersionProblem(GetVersion(), head_, policy_.traceLines);
  switch (policy_.settings) {
    case BLXUnknownVersionPolicy::OldestSettings:
      ApplyOldestRow();
      break;
    case BLXUnknownVersionPolicy::HeadSettings:
      // The head row is found by looking up version -1, so a table with no row for the head leaves
      // the settings unchanged.
      ApplyHeadRow();
      break;
    case BLXUnknownVersionPolicy::KeepSettings:
      break;
  }
  // By now the settings have been changed, so a failing result does not mean they were left alone.
  if (policy_.source) BLXSoftAssertion(policy_.source, policy_.line);
  return policy_.result;
}
