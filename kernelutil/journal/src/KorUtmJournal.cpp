// Output journals: the file journal with its buffer, and the journals on the
// standard error and standard output streams.
#include "KorUtmJournal.h"

#include <iostream>

#include "KorAssert.h"

namespace {
const char* const kJournalSource = "blixutl.m/src/utl_journal";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCopied = 61;
constexpr int kAtAssigned = 72;
constexpr int kAtOpenFailed = 118;
constexpr int kAtCloseFailed = 137;
}  // namespace

KorUtmJournal::KorUtmJournal() = default;

KorUtmJournal::KorUtmJournal(const KorString& path, int precision) {
  set_precision(precision);
  open(path.c_str());
}

KorUtmJournal::KorUtmJournal(const char* path, int precision) {
  set_precision(precision);
  open_path(path);
}

KorUtmJournal::KorUtmJournal(const KorUtmJournal& other) : KorJournal(other) {
  qrt_soft_assertion(kJournalSource, kAtCopied);
}

KorUtmJournal& KorUtmJournal::operator=(const KorUtmJournal&) {
  qrt_soft_assertion(kJournalSource, kAtAssigned);
  return *this;
}

KorUtmJournal::~KorUtmJournal() {
  // The steps of close(): a virtual call would not reach a derived class here.
  if (file_ && std::fclose(file_) != 0) qrt_soft_assertion(kJournalSource, kAtCloseFailed);
  file_ = nullptr;
}

void KorUtmJournal::flush() {
  std::fflush(file_);
}

void KorUtmJournal::open(const char* path) {
  open_path(path);
}

void KorUtmJournal::open(const KorString& path) {
  open(path.c_str());
}

void KorUtmJournal::open_path(const char* path) {
  buffer_.clear();
  close();
  filename_ = path;  // a null path gives the empty name
  file_ = path ? std::fopen(path, "w+") : nullptr;
  if (!file_) qrt_soft_assertion(kJournalSource, kAtOpenFailed);
}

void KorUtmJournal::close() {
  if (!file_) return;
  if (std::fclose(file_) != 0) qrt_soft_assertion(kJournalSource, kAtCloseFailed);
  file_ = nullptr;
}

void KorUtmJournal::append_to_journal(const KorString& text) {
  if (file_) {
    // The whole text, unchanged (also past a null character).
    std::fwrite(text.data(), 1, text.length(), file_);
  } else {
    buffer_.append(text);
  }
}

void KorUtmJournal::append(KorUtmJournal& other) {
  if (&other == this) return;
  KorString taken;
  taken = other.buffer_;
  other.buffer_.clear();
  append_to_journal(taken);
}

KorUtmStdErrJournal::KorUtmStdErrJournal(int precision) {
  set_precision(precision);
}

KorUtmStdErrJournal::~KorUtmStdErrJournal() = default;

void KorUtmStdErrJournal::flush() {
  std::cerr.flush();
}

void KorUtmStdErrJournal::append_to_journal(const KorString& text) {
  std::cerr << text.view();
}

KorUtmStdOutJournal::KorUtmStdOutJournal(int precision) {
  set_precision(precision);
}

KorUtmStdOutJournal::~KorUtmStdOutJournal() = default;

void KorUtmStdOutJournal::flush() {
  std::cout.flush();
}

void KorUtmStdOutJournal::append_to_journal(const KorString& text) {
  std::cout << text.view();
}
