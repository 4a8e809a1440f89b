// Output journals of the test harness on the kernel's journal class:
//   KorUtmJournal        writes to a text file; while no file is open it
//                        collects its text in memory (the buffer)
//   KorUtmStdErrJournal  writes to the standard error stream (std::cerr)
//   KorUtmStdOutJournal  writes to the standard output stream (std::cout)
// The kernel journal turns what is streamed into it into text; these journals
// only decide where the text goes.
#pragma once

#include <cstdio>

#include "BLIXutlExport.h"
#include "KorJournal.h"
#include "KorString.h"

class BLIX_UTL_API KorUtmJournal : public KorJournal {
 public:
  // No file: text collects in the buffer. Width 16, precision 10.
  KorUtmJournal();
  // Sets the precision, then opens `path` as open() does.
  KorUtmJournal(const KorString& path, int precision);
  KorUtmJournal(const char* path, int precision);
  // Closes an open file; text still in the buffer is discarded.
  ~KorUtmJournal() override;

  // Flushes the file. With no file open this flushes every output stream of
  // the process (the C library's fflush of a null stream).
  void flush() override;

  // Empties the buffer (its text is discarded), closes an open file, then
  // creates or empties the file at `path` (mode "w+") and writes there from
  // now on. A path that cannot be opened (also a null one) is reported (soft
  // assertion): the journal stays closed and collects text in its buffer;
  // filename() still gives the path.
  virtual void open(const char* path);
  virtual void open(const KorString& path);
  // Closes an open file (a failed close is reported; the file is forgotten
  // either way). The file name and the buffer stay.
  virtual void close();
  virtual KorString filename() const { return filename_; }

  // Hands the other journal's buffer to this journal (its file, or its buffer
  // when it has none) and empties the other buffer. Nothing for itself.
  void append(KorUtmJournal& other);
  FILE* file_handle() { return file_; }

 protected:
  // Copying makes a closed, empty journal and is reported; assigning is
  // reported and changes nothing.
  KorUtmJournal(const KorUtmJournal& other);
  KorUtmJournal& operator=(const KorUtmJournal& other);

  void append_to_journal(const KorString& text) override;
  KorString& buffer() { return buffer_; }
  // Empties the buffer; its text is discarded, not written.
  void flush_buffer() { buffer_.clear(); }

 private:
  void open_path(const char* path);

  KorString filename_;
  FILE* file_ = nullptr;
  KorString buffer_;
};

class BLIX_UTL_API KorUtmStdErrJournal : public KorJournal {
 public:
  explicit KorUtmStdErrJournal(int precision = 16);
  KorUtmStdErrJournal(const KorUtmStdErrJournal&) = default;
  KorUtmStdErrJournal& operator=(const KorUtmStdErrJournal&) = default;
  ~KorUtmStdErrJournal() override;
  void flush() override;

 protected:
  void append_to_journal(const KorString& text) override;
};

class BLIX_UTL_API KorUtmStdOutJournal : public KorJournal {
 public:
  explicit KorUtmStdOutJournal(int precision = 16);
  KorUtmStdOutJournal(const KorUtmStdOutJournal&) = default;
  KorUtmStdOutJournal& operator=(const KorUtmStdOutJournal&) = default;
  ~KorUtmStdOutJournal() override;
  void flush() override;

 protected:
  void append_to_journal(const KorString& text) override;
};
