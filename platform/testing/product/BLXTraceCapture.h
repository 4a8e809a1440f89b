// Test capture of the product trace journal: while a capture lives, every line
// written by any BLXTraceJournal is kept here instead of going to the default
// sink. Flushed partial lines are kept as lines too (and counted apart).
#pragma once

#include <string>
#include <vector>

#include "BLXTestingProductExport.h"
#include "BLXTraceJournal.h"

class BLX_TESTING_PRODUCT_API BLXTraceCapture : public BLXTraceSink {
 public:
  BLXTraceCapture();
  ~BLXTraceCapture() override;

  void Line(const std::string& text) override { lines_.push_back(text); }
  void Flush(const std::string& text) override {
    lines_.push_back(text);
    ++flushed_;
  }

  const std::vector<std::string>& Lines() const noexcept { return lines_; }
  int FlushedCount() const noexcept { return flushed_; }
  void Clear() noexcept {
    lines_.clear();
    flushed_ = 0;
  }

 private:
  std::vector<std::string> lines_;
  int flushed_ = 0;
  BLXTraceSink* previous_;
};
