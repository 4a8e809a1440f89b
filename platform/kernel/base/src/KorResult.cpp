// Out-of-line parts of KorResult.
#include "KorResult.h"

#include "KorAssert.h"

void KorResult::set_code(int code) {
  if (code < Normal || code > Error) {
    qrt_soft_assertion("korresult", 41);
    code_ = Error;
    return;
  }
  code_ = static_cast<CodeID>(code);
}
