// The product trace journal and its default sink.
#include "BLXTraceJournal.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "DRXString.h"
#include "DRXUnicodeString.h"

// Buffers streamed text until a line ends, then hands the line to one sink shared by the whole
// process. The text and number operators go through append_to_journal, which splits at '\n' and
// calls end_of_line. Text still pending at destruction is flushed.
BLXTraceSink::~BLXTraceSink() = default;

namespace {

class StandardErrorSink : public BLXTraceSink {
 public:
  // The variable is read for every line, so a change takes effect from the next one.
  void Line(const std::string& text) override {
    if (!std::getenv("BLX_TRACE")) return;
    std::fprintf(stderr, "%s\n", text.c_str());
  }
};

StandardErrorSink g_defaultSink;
BLXTraceSink* g_sink = nullptr;

BLXTraceSink& Sink() {
  return g_sink ? *g_sink : g_defaultSink;
}

template <class T>
std::string Number(T value) {
  // The shortest form of a double needs at most 24 characters, so 64 leave room; 0.5 becomes "0.5"
  // and 2.0 becomes "2".
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace

BLXTraceJournal::BLXTraceJournal() = default;

BLXTraceJournal::~BLXTraceJournal() {
  if (!pending_.empty()) Sink().Flush(pending_);
}

// "ab\ncd" sends "ab" to the sink and leaves "cd" pending; null adds nothing.
void BLXTraceJournal::append_to_journal(const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n')
      end_of_line();
    else
      pending_ += *p;
  }
}

void BLXTraceJournal::end_of_line() {
  std::string line;
  // Empties the buffer before the sink runs, so a sink that throws or writes to this journal does
  // not meet the same text again.
  line.swap(pending_);
  Sink().Line(line);
}

void BLXTraceJournal::flush() {
  // Unlike end_of_line, sends nothing for an empty buffer.
  if (pending_.empty()) return;
  std::string text;
  text.swap(pending_);
  Sink().Flush(text);
}

BLXTraceJournal& BLXTraceJournal::operator<<(const char* text) {
  append_to_journal(text);
  return *this;
}
BLXTraceJournal& BLXTraceJournal::operator<<(const std::string& text) {
  append_to_journal(text.c_str());
  return *this;
}
BLXTraceJournal& BLXTraceJournal::operator<<(const DRXString& text) {
  append_to_journal(text.c_str());
  return *this;
}
BLXTraceJournal& BLXTraceJournal::operator<<(const DRXUnicodeString& text) {
  append_to_journal(text.ConvertToChar());
  return *this;
}
BLXTraceJournal& BLXTraceJournal::operator<<(char c) {
  const char text[2] = {c, '\0'};
  append_to_journal(text);
  return *this;
}
BLXTraceJournal& BLXTraceJournal::operator<<(int v) {
  return *this << Number(v);
}
BLXTraceJournal& BLXTraceJournal::operator<<(unsigned int v) {
  return *this << Number(v);
}
BLXTraceJournal& BLXTraceJournal::operator<<(long v) {
  return *this << Number(v);
}
BLXTraceJournal& BLXTraceJournal::operator<<(unsigned long v) {
  return *this << Number(v);
}
BLXTraceJournal& BLXTraceJournal::operator<<(long long v) {
  return *this << Number(v);
}
BLXTraceJournal& BLXTraceJournal::operator<<(unsigned long long v) {
  return *this << Number(v);
}
BLXTraceJournal& BLXTraceJournal::operator<<(double v) {
  return *this << Number(v);
}

// The sink is not owned: the caller keeps it alive while installed and can pass the returned
// pointer back later to restore the earlier one.
BLXTraceSink* BLXTraceJournal::SetSink(BLXTraceSink* sink) noexcept {
  BLXTraceSink* previous = g_sink;
  g_sink = sink;
  return previous;
}

// Null means the default sink is in use.
BLXTraceSink* BLXTraceJournal::GetSink() noexcept {
  return g_sink;
}
