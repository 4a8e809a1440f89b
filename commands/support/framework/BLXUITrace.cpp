// The call trace of the interactive framework and the performance points.
#include "BLXUITrace.h"

namespace {

// One shared instance serves all callers, without locking. The open counter is kept apart from
// scopes, so performance points are counted even while nothing is being recorded.
struct UITraceState {
  int scopes = 0;
  std::vector<std::string> lines;
  int open = 0;
};

UITraceState& UITrace() {
  static UITraceState state;
  return state;
}

}  // namespace

void BLXUITrace::Record(const std::string& line) {
  if (UITrace().scopes > 0) UITrace().lines.push_back(line);
}

bool BLXUITrace::IsOn() {
  return UITrace().scopes > 0;
}

std::vector<std::string> BLXUITrace::Take() {
  std::vector<std::string> lines = std::move(UITrace().lines);
  // A moved-from vector has no guaranteed content, so the clear makes sure the next Take starts
  // empty.
  UITrace().lines.clear();
  return lines;
}

BLXUITraceScope::BLXUITraceScope() {
  // Only the outermost scope clears; a nested one finds scopes at 1 and keeps the lines gathered
  // so far.
  if (UITrace().scopes++ == 0) UITrace().lines.clear();
}

BLXUITraceScope::~BLXUITraceScope() {
  if (--UITrace().scopes == 0) UITrace().lines.clear();
}

void BLXUtlCheckPerformanceAgent::MakeStartPoint(int mode) {
  ++UITrace().open;
  BLXUITrace::Record("Perf.Start(" + std::to_string(mode) + ")");
}

void BLXUtlCheckPerformanceAgent::MakeStopPoint(int mode) {
  --UITrace().open;
  BLXUITrace::Record("Perf.Stop(" + std::to_string(mode) + ")");
}

int BLXUtlCheckPerformanceAgent::GetOpenPointCount() {
  return UITrace().open;
}
