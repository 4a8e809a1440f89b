// Failure injection of the body adaptor: per point, calls to let pass and
// calls to fail.
#include "BLXTopAdaptorFailure.h"

namespace {
// Keeps one pair of numbers per failure point, calls to let pass and calls to fail. Arming a point
// overwrites its pair; each query then uses up the skips before the failures.
struct BLXTopAdaptorFailCounter {
  int skip = 0;
  int count = 0;
};

BLXTopAdaptorFailCounter& BLXTopAdaptorFailCounterOf(BLXTopAdaptorFailPoint point) {
  static BLXTopAdaptorFailCounter counters[3];
  switch (point) {
    case BLXTopAdaptorFailPoint::ResultBody:
      return counters[1];
    case BLXTopAdaptorFailPoint::ResultShell:
      return counters[2];
    default:
      return counters[0];
  }
}
}  // namespace

void BLXTopAdaptor_fail_next(BLXTopAdaptorFailPoint point, int count, int skip) {
  BLXTopAdaptorFailCounter& counter = BLXTopAdaptorFailCounterOf(point);
  counter.count = count > 0 ? count : 0;
  // Skips are kept only with a positive count, so switching a point off also drops its pending
  // skips.
  counter.skip = counter.count > 0 && skip > 0 ? skip : 0;
}

// Armed with count 2 and skip 1, successive calls give false, true, true, then false again.
bool BLXTopAdaptor_take_failure(BLXTopAdaptorFailPoint point) {
  BLXTopAdaptorFailCounter& counter = BLXTopAdaptorFailCounterOf(point);
  if (counter.count == 0) return false;
  if (counter.skip > 0) {
    --counter.skip;
    return false;
  }
  --counter.count;
  return true;
}
