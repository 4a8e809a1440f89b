// KorBtOperator and KorBtErr: recording into the borrowed dependency recorder
// and the error numbers carried in a result's message.
#include "KorBtOperator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KorObjectDependency.h"

namespace {
// Carries error numbers inside result messages and forwards dependency records to a recorder,
// doing nothing when there is none. Writing and parsing share this prefix and must stay in step.
constexpr const char* kPrefix = "KorBt error ";
}  // namespace

KorResult KorBtErr::make_result(int code, int number, const KorString& text) {
  char head[48];
  std::snprintf(head, sizeof head, "%s%d: ", kPrefix, number);
  KorResult r;
  r.set_code(code);
  r.set_message(KorString(head) + text);
  return r;
}

// Returns 0 when the message carries no number. "KorBt error 12: text" gives 12; without the colon
// right after the digits it gives 0.
int KorBtErr::error_number(const KorResult& result) {
  const char* m = result.message().c_str();
  const std::size_t n = std::strlen(kPrefix);
  if (!m || std::strncmp(m, kPrefix, n) != 0) return 0;
  char* end = nullptr;
  const long v = std::strtol(m + n, &end, 10);
  if (end == m + n || *end != ':') return 0;
  return static_cast<int>(v);
}

void KorBtOperator::begin_recording() const {
  if (recorder_) recorder_->new_separator();
}

void KorBtOperator::record(const KorObject* source, const KorObject* target, int type) const {
  if (recorder_) recorder_->record_dependency(source, target, type);
}
