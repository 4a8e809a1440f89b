// Failure injection switches of the mesh library.
#include "KorScFailure.h"

namespace {

// Keeps one countdown per failure point for the whole process: arming sets how many calls pass and
// how many then fail, and the mesh operations use them up by asking before they do anything else.
struct Switch {
  int skip = 0;
  int count = 0;
};

Switch switches[static_cast<int>(KorScFailPoint::Count_)];

Switch* find(KorScFailPoint point) {
  const int i = static_cast<int>(point);
  return i >= 0 && i < static_cast<int>(KorScFailPoint::Count_) ? &switches[i] : nullptr;
}

}  // namespace

void kor_sc_fail_next(KorScFailPoint point, int count, int skip) {
  if (Switch* s = find(point)) {
    s->count = count > 0 ? count : 0;
    s->skip = count > 0 && skip > 0 ? skip : 0;
  }
}

void kor_sc_fail_reset() {
  for (Switch& s : switches) s = Switch();
}

int kor_sc_pending_failures(KorScFailPoint point) {
  const Switch* s = find(point);
  return s ? s->count : 0;
}

bool kor_sc_injected_failure(KorScFailPoint point) {
  Switch* s = find(point);
  if (!s || s->count == 0) return false;
  if (s->skip > 0) {
    --s->skip;
    return false;
  }
  // With count 2 and skip 3, three calls pass and the fourth and fifth fail.
  --s->count;
  return true;
}
