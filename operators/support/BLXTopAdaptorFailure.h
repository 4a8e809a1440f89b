// Test-only failure injection of the body adaptor (BLXTopAdaptor): the next
// body conversions (get_container, and each body of get_containers) or the
// next result bodies (get_result_body) fail with a failed result and a null
// container or body, and the next result shells an operator makes itself
// (it asks before KorBr_CreateShell) come out as none, so that the error rows
// of an operator whose real input cannot reach them can be tested. Process-wide; switch it off again (count
// 0) or use the scoped switch, which does so when it goes.
#pragma once

#include "BLXOperatorSupportExport.h"

enum class BLXTopAdaptorFailPoint : int { Conversion = 0, ResultBody = 1, ResultShell = 2 };

// The next `count` calls at `point` fail, after `skip` calls that do not;
// count 0 switches the point off.
BLX_OPERATOR_SUPPORT_API void BLXTopAdaptor_fail_next(BLXTopAdaptorFailPoint point, int count, int skip = 0);

// Consumes one call at `point`: true when this call is to fail.
BLX_OPERATOR_SUPPORT_API bool BLXTopAdaptor_take_failure(BLXTopAdaptorFailPoint point);

// Arms the point for its life and switches it off when it goes.
class BLXTopAdaptorFailureScope {
 public:
  BLXTopAdaptorFailureScope(BLXTopAdaptorFailPoint point, int count, int skip = 0) : point_(point) {
    BLXTopAdaptor_fail_next(point, count, skip);
  }
  ~BLXTopAdaptorFailureScope() { BLXTopAdaptor_fail_next(point_, 0); }
  BLXTopAdaptorFailureScope(const BLXTopAdaptorFailureScope&) = delete;
  BLXTopAdaptorFailureScope& operator=(const BLXTopAdaptorFailureScope&) = delete;

 private:
  BLXTopAdaptorFailPoint point_;
};
