// KorJournalRecorder: splitting the recorded text into lines.
#include "KorJournalRecorder.h"

// Cuts the text at each newline and drops it, so "a\n\n" gives "a" and "", while empty text gives
// no lines.
std::vector<std::string> KorJournalRecorder::lines() const {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text_.size()) {
    const std::size_t end = text_.find('\n', start);
    if (end == std::string::npos) {
      out.push_back(text_.substr(start));
      break;
    }
    out.push_back(text_.substr(start, end - start));
    start = end + 1;
  }
  return out;
}
