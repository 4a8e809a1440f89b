// KorResult: outcome of a kernel call: a code (0 normal, 1 warning, 2 error)
// and an optional message. A default result is normal (success).
#pragma once

#include "KorBaseExport.h"
#include "KorString.h"

class KOR_BASE_API KorResult {
 public:
  // Result codes. Values are stored and compared as these integers.
  enum CodeID : int { Normal = 0, Warning = 1, Error = 2 };

  KorResult() = default;
  explicit KorResult(CodeID code, const KorString& message = KorString()) : code_(code), message_(message) {}

  static KorResult success() { return KorResult(); }
  static KorResult failure(const KorString& message = KorString()) { return KorResult(Error, message); }
  static KorResult warning(const KorString& message = KorString()) { return KorResult(Warning, message); }

  CodeID code() const { return code_; }
  // Sets the code. An integer outside 0..2 reports a soft assertion
  // (korresult, 41) and is stored as Error, so that it never reads as success.
  void set_code(int code);
  void set_code(CodeID code) { code_ = code; }

  const KorString& message() const { return message_; }
  void set_message(const KorString& message) { message_ = message; }

  // Success, with or without a warning.
  bool ok() const { return code_ != Error; }
  bool is_ok() const { return ok(); }
  // Success without a warning.
  bool normal() const { return code_ == Normal; }
  bool is_warning() const { return code_ == Warning; }
  bool failed() const { return code_ == Error; }

  // Keeps the worse of the two codes; the message of the worse result wins
  // (on equal codes this result's message stays unless it is empty).
  KorResult& merge(const KorResult& other) {
    if (other.code_ > code_ || (other.code_ == code_ && message_.is_empty())) {
      code_ = other.code_;
      message_ = other.message_;
    }
    return *this;
  }

  friend bool operator==(const KorResult& a, const KorResult& b) {
    return a.code_ == b.code_ && a.message_ == b.message_;
  }

 private:
  CodeID code_ = Normal;
  KorString message_;
};
