// Capture of the product trace journal.
#include "BLXTraceCapture.h"

BLXTraceCapture::BLXTraceCapture() : previous_(BLXTraceJournal::SetSink(this)) {}

BLXTraceCapture::~BLXTraceCapture() {
  BLXTraceJournal::SetSink(previous_);
}
