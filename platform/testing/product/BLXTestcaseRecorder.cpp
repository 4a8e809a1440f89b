// Recording test-case capture support.
#include "BLXTestcaseRecorder.h"

// Installs itself as the capture support while it is constructed and keeps the one it replaces for
// the destructor to put back, so recorders must end in reverse order of creation.
BLXTestcaseRecorder::BLXTestcaseRecorder(ReturnCode answer)
    : answer_(answer), previous_(BLXUtmSupportAgent::SetInterface(this)) {}

BLXTestcaseRecorder::~BLXTestcaseRecorder() {
  BLXUtmSupportAgent::SetInterface(previous_);
}

BLXUtmSupport::ReturnCode BLXTestcaseRecorder::CreateTestcase(DRXBaseUnknown* op, short storedVersion,
                                                              const void* reserved1, const void* reserved2) {
  requests_.push_back({op, storedVersion, reserved1 == nullptr && reserved2 == nullptr});
  return answer_;
}
