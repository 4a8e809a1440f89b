// KorJournalRecorder: a kernel journal whose text tests read back, whole or
// as lines (a line ends with "\n", which korEndExpr writes).
#pragma once

#include <string>
#include <vector>

#include "KorJournal.h"

class KorJournalRecorder : public KorJournal {
 public:
  KorJournalRecorder() = default;

  // Everything written so far.
  const std::string& text() const { return text_; }
  // The text split at line ends; a last line without its end is included.
  std::vector<std::string> lines() const;
  // Number of appends received (each stream operation is one or more).
  std::size_t n_pieces() const { return pieces_; }
  void clear() {
    text_.clear();
    pieces_ = 0;
  }

 protected:
  void append_to_journal(const KorString& text) override {
    text_.append(text.data(), text.length());
    ++pieces_;
  }

 private:
  std::string text_;
  std::size_t pieces_ = 0;
};
