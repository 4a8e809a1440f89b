// KorAssertionRecorder: while alive, installs itself as the kernel's
// soft-assertion hook (qrt_assertion_handler) and records every report as
// (source, source stem, line) in order. The previous hook is restored when
// the recorder goes; a recorder created while another is alive takes the
// reports until it goes, then the outer one records again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KorAssert.h"

struct KorAssertionRecord {
  std::string source;  // as reported ("" for a null source)
  std::string stem;    // file name without directories and extension
  int line = 0;

  friend bool operator==(const KorAssertionRecord& a, const KorAssertionRecord& b) {
    return a.stem == b.stem && a.line == b.line;
  }
};

class KorAssertionRecorder {
 public:
  KorAssertionRecorder();
  ~KorAssertionRecorder();
  KorAssertionRecorder(const KorAssertionRecorder&) = delete;
  KorAssertionRecorder& operator=(const KorAssertionRecorder&) = delete;

  const std::vector<KorAssertionRecord>& records() const { return records_; }
  // (stem, line) of every report, in order: compare with a written-out table.
  std::vector<std::pair<std::string, int>> stems_and_lines() const;
  std::size_t count() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  // Whether (or how often) (stem, line) was reported.
  bool contains(std::string_view stem, int line) const { return count_of(stem, line) > 0; }
  std::size_t count_of(std::string_view stem, int line) const;
  void clear() { records_.clear(); }

  // "dir/sub/korarray_i.h" -> "korarray_i"; "qrt_util/utl_xmalloc" -> "utl_xmalloc".
  static std::string stem_of(std::string_view source);

 private:
  static void handle(const char* source, int line);

  std::vector<KorAssertionRecord> records_;
  QrtAssertionHandler previous_handler_;
  KorAssertionRecorder* previous_recorder_;
};
