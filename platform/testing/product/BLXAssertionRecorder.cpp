// Recorder of the product's soft assertion hook.
#include "BLXAssertionRecorder.h"

#include <cstring>

#include "BLXAssertion.h"

namespace {
// Holds the innermost live recorder, since the product's hook is a plain function pointer that
// carries no context. Each recorder saves the hook and recorder it finds and puts them back at its
// end, so lifetimes must nest. Record stores the stem instead of the full source, and the queries
// compare against that stem.
BLXAssertionRecorder* g_current = nullptr;
}

BLXAssertionRecorder::BLXAssertionRecorder() : previousHandler_(blx_assertion_handler), previousRecorder_(g_current) {
  g_current = this;
  blx_assertion_handler = &BLXAssertionRecorder::Record;
}

BLXAssertionRecorder::~BLXAssertionRecorder() {
  g_current = previousRecorder_;
  blx_assertion_handler = previousHandler_;
}

void BLXAssertionRecorder::Record(const char* source, int line) {
  if (g_current) g_current->entries_.emplace_back(Stem(source), line);
}

std::string BLXAssertionRecorder::Stem(const char* source) {
  if (!source) return std::string();
  std::string s(source);
  const std::size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  const std::size_t dot = s.find_last_of('.');
  if (dot != std::string::npos && dot > 0) s.erase(dot);
  return s;
}

bool BLXAssertionRecorder::Contains(const std::string& stem, int line) const {
  // With a negative line this tells whether the stem was reported at all.
  return CountOf(stem, line) > 0;
}

int BLXAssertionRecorder::CountOf(const std::string& stem, int line) const {
  int n = 0;
  for (const Entry& e : entries_)
    if (e.first == stem && (line < 0 || e.second == line)) ++n;
  return n;
}
