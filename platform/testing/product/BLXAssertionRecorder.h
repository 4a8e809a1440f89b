// Test recorder for the product's soft assertion hook.
//
// While a recorder lives, blx_assertion_handler records every call as (source
// stem, line) in call order; the stem is the source without folders and without
// its extension ("/src/BLXTopOperator.cpp" -> "BLXTopOperator"). Recorders nest:
// the innermost one records, and the previous handler is restored on destruction.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "BLXTestingProductExport.h"

class BLX_TESTING_PRODUCT_API BLXAssertionRecorder {
 public:
  using Entry = std::pair<std::string, int>;

  BLXAssertionRecorder();
  ~BLXAssertionRecorder();
  BLXAssertionRecorder(const BLXAssertionRecorder&) = delete;
  BLXAssertionRecorder& operator=(const BLXAssertionRecorder&) = delete;

  const std::vector<Entry>& Entries() const noexcept { return entries_; }
  int Count() const noexcept { return static_cast<int>(entries_.size()); }
  bool Contains(const std::string& stem, int line) const;
  // Number of entries with that stem (and line, when line >= 0).
  int CountOf(const std::string& stem, int line = -1) const;
  void Clear() noexcept { entries_.clear(); }

  static std::string Stem(const char* source);

 private:
  static void Record(const char* source, int line);

  std::vector<Entry> entries_;
  void (*previousHandler_)(const char*, int);
  BLXAssertionRecorder* previousRecorder_;
};
