// The product's test-case and performance agents.
//
// BLXUtmSupportAgent gives access to the test-case capture support when one is
// installed (none in production; tests install one). BLXUtlCheckPerformanceAgent
// marks the start and stop of performance measuring points by mode; this
// stand-in counts them.
#pragma once

#include "BLXProductServicesExport.h"

class DRXBaseUnknown;

// Test-case capture support.
class BLX_PRODUCT_SERVICES_API BLXUtmSupport {
 public:
  // Answers of a capture request. Codes above CaptureDeclined are failures.
  enum ReturnCode {
    CaptureDone = 0,
    CaptureNotActive = 1,  // no agent, or capturing is off
    CaptureSkipped = 2,
    CaptureDeclined = 3,
    CaptureFailed = 4,
    CaptureInvalidOperator = 5
  };

  virtual ~BLXUtmSupport();
  // Captures a test case of `op` run under `storedVersion`; the two further
  // arguments are reserved and passed as null.
  virtual ReturnCode CreateTestcase(DRXBaseUnknown* op, short storedVersion, const void* reserved1,
                                    const void* reserved2) = 0;
};

class BLX_PRODUCT_SERVICES_API BLXUtmSupportAgent {
 public:
  // The installed support, or null.
  static BLXUtmSupport* GetInterface() noexcept;
  // Installs `support` (not owned; null uninstalls); answers the previous one.
  static BLXUtmSupport* SetInterface(BLXUtmSupport* support) noexcept;
};

class BLX_PRODUCT_SERVICES_API BLXUtlCheckPerformanceAgent {
 public:
  static constexpr int MaxMode = 63;  // modes 0 .. MaxMode are counted, others ignored

  static void MakeStartPoint(int mode) noexcept;
  static void MakeStopPoint(int mode) noexcept;

  static int GetStartCount(int mode) noexcept;
  static int GetStopCount(int mode) noexcept;
  // Started and not yet stopped points of the mode (never negative).
  static int GetOpenCount(int mode) noexcept;
  static void ResetCounters() noexcept;
};
