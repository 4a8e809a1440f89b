// Test-case capture support for tests: installed in BLXUtmSupportAgent while it
// lives, it records every capture request and answers a chosen code.
#pragma once

#include <vector>

#include "BLXAgents.h"
#include "BLXTestingProductExport.h"

class BLX_TESTING_PRODUCT_API BLXTestcaseRecorder : public BLXUtmSupport {
 public:
  struct Request {
    DRXBaseUnknown* op;
    short storedVersion;
    bool reservedArgumentsNull;
  };

  explicit BLXTestcaseRecorder(ReturnCode answer = CaptureDone);
  ~BLXTestcaseRecorder() override;

  ReturnCode CreateTestcase(DRXBaseUnknown* op, short storedVersion, const void* reserved1,
                            const void* reserved2) override;

  void SetAnswer(ReturnCode answer) noexcept { answer_ = answer; }
  const std::vector<Request>& Requests() const noexcept { return requests_; }
  int Count() const noexcept { return static_cast<int>(requests_.size()); }

 private:
  ReturnCode answer_;
  std::vector<Request> requests_;
  BLXUtmSupport* previous_;
};
