// Shared helpers of the exchange-format tests: text streams in memory,
// golden files, a pool that counts live blocks, access to the private record
// operations, and capture of the standard error stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KorMemory.h"
#include "KorXUtilities.h"

// Forwards to the private record operations of KorXUtilities.
struct KorXUtilitiesTestAccess {
  static KorResult write(FILE* f, const KorXLine* r, const char* name = nullptr) {
    return KorXUtilities::write_KorXLine(f, r, name);
  }
  static KorResult write(FILE* f, const KorXPlane* r, const char* name = nullptr) {
    return KorXUtilities::write_KorXPlane(f, r, name);
  }
  static KorResult write(FILE* f, const KorXEllipse* r, const char* name = nullptr) {
    return KorXUtilities::write_KorXEllipse(f, r, name);
  }
  static KorResult write(FILE* f, const KorXBspCurve* r, const char* name = nullptr) {
    return KorXUtilities::write_KorXBspCurve(f, r, name);
  }
  static KorResult write(FILE* f, const KorXBspSurface* r, const char* name = nullptr) {
    return KorXUtilities::write_KorXBspSurface(f, r, name);
  }
  static KorResult read(FILE* f, KorMemory* m, KorXLine** r) { return KorXUtilities::read_KorXLine(f, m, r); }
  static KorResult read(FILE* f, KorMemory* m, KorXPlane** r) { return KorXUtilities::read_KorXPlane(f, m, r); }
  static KorResult read(FILE* f, KorMemory* m, KorXEllipse** r) { return KorXUtilities::read_KorXEllipse(f, m, r); }
  static KorResult read(FILE* f, KorMemory* m, KorXBspCurve** r) { return KorXUtilities::read_KorXBspCurve(f, m, r); }
  static KorResult read(FILE* f, KorMemory* m, KorXBspSurface** r) {
    return KorXUtilities::read_KorXBspSurface(f, m, r);
  }
  static KorResult read_pointset(FILE* f, KorMemory* m, int insert, KorXBspCurve** r) {
    return KorXUtilities::read_KorXBspCurve_as_pointset(f, m, insert, r);
  }
  static short alloc_curve(KorMemory* m, long n, short order, short rational, KorXBspCurve** out) {
    return KorXUtilities::alloc_KorXBspCurve(m, n, order, rational, out);
  }
  static short alloc_surface(KorMemory* m, long nu, long nv, short uo, short vo, short rational, KorXBspSurface** out) {
    return KorXUtilities::alloc_KorXBspSurface(m, nu, nv, uo, vo, rational, out);
  }
  static void register_surface(const KorCgSurface* s) { KorXUtilities::register_surface(s); }
  static std::size_t surface_index(const KorCgSurface* s) { return KorXUtilities::surface_index(s); }
  static const KorCgSurface* surface(std::size_t i) { return KorXUtilities::surface(i); }
};

namespace xtest {

using Access = KorXUtilitiesTestAccess;

// A heap strategy that knows which of its blocks are alive.
class CountingMemory : public KorMemory {
 public:
  ~CountingMemory() override {
    for (void* b : live_) std::free(b);
  }
  void* Alloc(std::size_t size) override {
    void* b = std::malloc(size ? size : 1);
    if (b) live_.insert(b);
    ++allocations_;
    return b;
  }
  void* ReAlloc(void* block, std::size_t size) override {
    live_.erase(block);
    void* b = std::realloc(block, size ? size : 1);
    if (b) live_.insert(b);
    return b;
  }
  void Free(void* block) override {
    if (block && live_.erase(block)) std::free(block);
  }
  std::size_t live() const { return live_.size(); }
  std::size_t allocations() const { return allocations_; }

 private:
  std::set<void*> live_;
  std::size_t allocations_ = 0;
};

// A FILE* over a copy of the text (read only), closed with the object.
class TextStream {
 public:
  explicit TextStream(const std::string& text) : text_(text) {
    file_ = text_.empty() ? std::tmpfile() : fmemopen(text_.data(), text_.size(), "r");
  }
  ~TextStream() {
    if (file_) std::fclose(file_);
  }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  FILE* get() const { return file_; }
  // What is left to read.
  std::string rest() const {
    std::string out;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) out.push_back(static_cast<char>(c));
    return out;
  }

 private:
  std::string text_;
  FILE* file_;
};

// A temporary file for writing and reading back.
class TempFile {
 public:
  TempFile() : file_(std::tmpfile()) {}
  ~TempFile() {
    if (file_) std::fclose(file_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  FILE* get() const { return file_; }
  // Everything written so far; leaves the stream at its start for reading.
  std::string text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) out.push_back(static_cast<char>(c));
    std::rewind(file_);
    return out;
  }
  void rewind() const { std::rewind(file_); }

 private:
  FILE* file_;
};

inline std::string golden(const std::string& name) {
  std::ifstream in(std::string(BLIXUTL_GOLDEN_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing golden file " << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of a text with their line feeds.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// "%22.17e" of the C library in the "C" locale: the independent reference
// for the writers' number text.
inline std::string e17(double v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%22.17e", v);
  return buf;
}

// Captures what is written to the standard error stream while alive.
class StderrCapture {
 public:
  StderrCapture() { testing::internal::CaptureStderr(); }
  ~StderrCapture() {
    if (!taken_) testing::internal::GetCapturedStderr();
  }
  std::string text() {
    taken_ = true;
    return testing::internal::GetCapturedStderr();
  }

 private:
  bool taken_ = false;
};

template <class T>
struct Deleter {
  void operator()(T* t) const { delete t; }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter<T>>;

// The text with the first occurrence of `from` replaced by `to` (a failure
// when the text has none).
inline std::string edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace xtest
