// BLXITestOperator: operation interface of the test operator, which the test
// operator module serves so that the operator base is exercised through the
// component runtime as the operator plug-ins use it.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorResultQualities.h"
#include "BLXTestOperatorItfExport.h"
#include "DRXBaseUnknown.h"

#define DRX_GUID(name, text) BLX_TEST_OPERATOR_ITF_API DRX_GUID_DECLARE(name, text)
#include "BLXTestOperatorIdentifiers.def"
#undef DRX_GUID

class BLX_TEST_OPERATOR_ITF_API BLXITestOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITestOperator)
 public:
  // The body the operator copies into its result; a body of another factory,
  // a disposed body or none makes the run end with 2.
  virtual void SetInput(BLXBody* body) = 0;
  // What the run reports as the qualities of its result.
  virtual void SetResultQualities(const BLXOperatorResultQualities& qualities) = 0;
  // Behaviour setting of the operator's own parameters, set by the stored version.
  virtual int GetBehaviour() = 0;
  // 1 when the components were attached with a geometry factory already set,
  // 0 when without, -1 before attachment.
  virtual int GetFactorySeenAtAttachment() = 0;
  // Number of Localize calls the operator's localizations received.
  virtual int GetLocalizationCount() = 0;
};
DRX_DECLARE_HANDLE(BLXITestOperator)

// The test operator's operator identifier (also its message catalogue).
#define BLX_TEST_OPERATOR_ID "BLXCLAKorTestOperator"
