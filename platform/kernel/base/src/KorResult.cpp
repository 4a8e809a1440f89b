// Out-of-line parts of KorResult.
#include "KorResult.h"

#include "KorAssert.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtUnknownCode = 41;
}  // namespace

void KorResult::set_code(int code) {
  if (code < Normal || code > Error) {
    qrt_soft_assertion("korresult", kAtUnknownCode);
    code_ = Error;
    return;
  }
  code_ = static_cast<CodeID>(code);
}
