// The call trace of the interactive framework: while a BLXUITraceScope lives,
// every framework operation that a command calls is recorded as one line
// ("FeatureBase.ApplyAction(1)", "Perf.Start(5)"), in call order, so that tests
// compare a command's answer to an event with its step list. Performance
// points of commands are recorded the same way.
#pragma once

#include <string>
#include <vector>

#include "BLXUIFrameworkExport.h"

class BLX_UI_FRAMEWORK_API BLXUITrace {
 public:
  static void Record(const std::string& line);
  static bool IsOn();
  // The lines recorded since the last Take, which empties the trace.
  static std::vector<std::string> Take();
};

class BLX_UI_FRAMEWORK_API BLXUITraceScope {
 public:
  BLXUITraceScope();
  ~BLXUITraceScope();
  BLXUITraceScope(const BLXUITraceScope&) = delete;
  BLXUITraceScope& operator=(const BLXUITraceScope&) = delete;
};

// Performance points of commands (modes 5 to 8), recorded in the trace.
class BLX_UI_FRAMEWORK_API BLXUtlCheckPerformanceAgent {
 public:
  static void MakeStartPoint(int mode);
  static void MakeStopPoint(int mode);
  // Points started and not stopped yet (0 when every start met its stop).
  static int GetOpenPointCount();
};
