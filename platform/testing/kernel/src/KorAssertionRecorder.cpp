// KorAssertionRecorder: the recording hook and the recorder stack.
#include "KorAssertionRecorder.h"

namespace {
// Links the live recorders into a stack, because the hook is a plain function pointer with no
// argument that could tell it where to store a report. Each recorder saves the hook and the
// recorder it finds, and its destructor puts both back, so recorders must end in the reverse order
// of their creation.
KorAssertionRecorder* g_active = nullptr;
}  // namespace

KorAssertionRecorder::KorAssertionRecorder() : previous_handler_(qrt_assertion_handler), previous_recorder_(g_active) {
  g_active = this;
  qrt_assertion_handler = &KorAssertionRecorder::handle;
}

KorAssertionRecorder::~KorAssertionRecorder() {
  g_active = previous_recorder_;
  qrt_assertion_handler = previous_handler_;
}

void KorAssertionRecorder::handle(const char* source, int line) {
  if (!g_active) return;
  const std::string text = source ? source : "";
  g_active->records_.push_back(KorAssertionRecord{text, stem_of(text), line});
}

std::vector<std::pair<std::string, int>> KorAssertionRecorder::stems_and_lines() const {
  std::vector<std::pair<std::string, int>> out;
  out.reserve(records_.size());
  for (const KorAssertionRecord& r : records_) out.emplace_back(r.stem, r.line);
  return out;
}

std::size_t KorAssertionRecorder::count_of(std::string_view stem, int line) const {
  std::size_t n = 0;
  for (const KorAssertionRecord& r : records_)
    if (r.line == line && r.stem == stem) ++n;
  return n;
}

std::string KorAssertionRecorder::stem_of(std::string_view source) {
  const std::size_t slash = source.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? source : source.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // A dot at position 0 starts no extension, so ".hidden" stays whole; otherwise the last dot
  // cuts, and "archive.tar.gz" gives "archive.tar".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}
