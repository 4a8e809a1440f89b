// BLXTraceJournal: the product's trace journal.
//
// A trace journal collects text and hands each finished line to the process's
// trace sink. By default the sink writes to the standard error stream when the
// environment variable BLX_TRACE is set and drops the text otherwise; tests
// install their own sink (platform/testing/product: BLXTraceCapture). Numbers are
// written in the "C" locale: integers in decimal, reals in the shortest form that
// reads back to the same value.
#pragma once

#include <string>

#include "BLXProductServicesExport.h"

class DRXString;
class DRXUnicodeString;

// Receives the journal's output.
class BLX_PRODUCT_SERVICES_API BLXTraceSink {
 public:
  virtual ~BLXTraceSink();
  // One finished line, without its line end.
  virtual void Line(const std::string& text) = 0;
  // Text flushed before its line was ended; by default treated as a line.
  virtual void Flush(const std::string& text) { Line(text); }
};

class BLX_PRODUCT_SERVICES_API BLXTraceJournal {
 public:
  BLXTraceJournal();
  virtual ~BLXTraceJournal();  // flushes a pending partial line
  BLXTraceJournal(const BLXTraceJournal&) = delete;
  BLXTraceJournal& operator=(const BLXTraceJournal&) = delete;

  // Appends text to the current line (embedded '\n' end lines).
  virtual void append_to_journal(const char* text);
  // Ends the current line and hands it to the sink.
  virtual void end_of_line();
  // Hands a pending partial line to the sink.
  virtual void flush();

  BLXTraceJournal& operator<<(const char* text);
  BLXTraceJournal& operator<<(const std::string& text);
  BLXTraceJournal& operator<<(const DRXString& text);
  BLXTraceJournal& operator<<(const DRXUnicodeString& text);
  BLXTraceJournal& operator<<(char c);
  BLXTraceJournal& operator<<(int value);
  BLXTraceJournal& operator<<(short value) { return *this << static_cast<int>(value); }
  BLXTraceJournal& operator<<(unsigned int value);
  BLXTraceJournal& operator<<(long value);
  BLXTraceJournal& operator<<(unsigned long value);
  BLXTraceJournal& operator<<(long long value);
  BLXTraceJournal& operator<<(unsigned long long value);
  BLXTraceJournal& operator<<(double value);
  BLXTraceJournal& operator<<(BLXTraceJournal& (*manipulator)(BLXTraceJournal&)) { return manipulator(*this); }

  // Manipulator ending the line: journal << "text" << BLXTraceJournal::endl;
  static BLXTraceJournal& endl(BLXTraceJournal& journal) {
    journal.end_of_line();
    return journal;
  }

  // Installs the process's sink (null restores the default); answers the previous one.
  static BLXTraceSink* SetSink(BLXTraceSink* sink) noexcept;
  static BLXTraceSink* GetSink() noexcept;

 private:
  std::string pending_;
};
