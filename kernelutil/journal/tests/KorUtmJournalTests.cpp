// Tests of the output journals: the file journal's states (open, closed with
// a buffer), buffer hand-over, reopening, failed opens, and the console
// journals' streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "KorAssertionRecorder.h"
#include "KorUtmJournal.h"

namespace {
namespace fs = std::filesystem;

// A folder of its own for the files of one test, removed afterwards.
class JournalTempFolder {
 public:
  JournalTempFolder() {
    // Shared by all objects of the class: the process id separates test programs running at once,
    // the counter separates folders within one of them.
    static int counter = 0;
    path_ =
        fs::temp_directory_path() / ("korutm_journal_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~JournalTempFolder() {
    std::error_code ec;
    // The overload with an error code reports a failed removal in `ec`; an exception leaving a
    // destructor would end the program.
    fs::remove_all(path_, ec);
  }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Reads through a stream of its own, so text still held in the journal's stdio buffer is not seen:
// flush or close the journal first. A missing file gives the same empty text as an empty one.
std::string journal_file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Exposes the buffer of a file journal.
class JournalWithVisibleBuffer : public KorUtmJournal {
 public:
  using KorUtmJournal::KorUtmJournal;
  const KorString& text_in_buffer() { return buffer(); }
  void drop_buffer() { flush_buffer(); }
  JournalWithVisibleBuffer() = default;
  // Names the base copy explicitly; without it the base would be default-constructed and the copy
  // test would miss KorUtmJournal's copy constructor.
  JournalWithVisibleBuffer(const JournalWithVisibleBuffer& other) : KorUtmJournal(other) {}
  void assign_from(const KorUtmJournal& other) { KorUtmJournal::operator=(other); }
};

// Sends std::cout or std::cerr into a string while alive.
class JournalStreamCapture {
 public:
  // Relies on the member order: `text_` is declared before `saved_`, so its buffer exists when
  // rdbuf installs it and returns the previous one.
  explicit JournalStreamCapture(std::ostream& stream) : stream_(stream), saved_(stream.rdbuf(text_.rdbuf())) {}
  // Runs before `text_` is destroyed, so the stream is never left pointing at a dead buffer.
  // Nested captures of one stream must end in reverse order.
  ~JournalStreamCapture() { stream_.rdbuf(saved_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostream& stream_;
  std::ostringstream text_;
  std::streambuf* saved_;
};
}  // namespace

TEST(KorUtmJournal, TextsGoToTheOpenFileUnchanged) {
  JournalTempFolder folder;
  const std::string path = folder.file("a.txt");
  {
    KorUtmJournal journal(path.c_str(), 5);
    ASSERT_NE(journal.file_handle(), nullptr);
    journal << "a";
    journal << "b";
    journal.flush();
    EXPECT_EQ(journal_file_text(path), "ab");
    journal << 1.5 << " " << 42 << korEndExpr;
  }
  // The inner scope has ended, so the destructor has closed the file and written out the rest of
  // its text.
  EXPECT_EQ(journal_file_text(path), "ab1.5 42\n");
}

TEST(KorUtmJournal, WidthAndPrecisionDefaults) {
  JournalTempFolder folder;
  KorUtmJournal plain;
  EXPECT_EQ(plain.width(), 16);
  EXPECT_EQ(plain.precision(), 10);
  KorUtmJournal from_path(KorString(folder.file("p.txt")), 5);
  EXPECT_EQ(from_path.precision(), 5);
  EXPECT_EQ(from_path.width(), KorJournal::kDefaultWidth);
  // The console journals default to precision 16, the file journal to 10.
  EXPECT_EQ(KorUtmStdErrJournal().precision(), 16);
  EXPECT_EQ(KorUtmStdOutJournal().precision(), 16);
  EXPECT_EQ(KorUtmStdOutJournal(7).precision(), 7);
}

TEST(KorUtmJournal, TextBeforeOpenStaysInTheBufferAndOpenDiscardsIt) {
  JournalTempFolder folder;
  JournalWithVisibleBuffer journal;
  journal << "early";
  EXPECT_EQ(journal.text_in_buffer(), "early");
  // open_path clears the buffer before it opens anything, so "early" never reaches the file, which
  // ends up holding just "late".
  journal.open(folder.file("late.txt").c_str());
  EXPECT_TRUE(journal.text_in_buffer().empty());
  journal << "late";
  journal.close();
  EXPECT_EQ(journal_file_text(folder.file("late.txt")), "late");
  // Closed again: text collects in the buffer; close keeps it.
  journal << "after";
  // With no file open, close returns at once and leaves the buffer alone; "after" goes away only
  // through drop_buffer.
  journal.close();
  EXPECT_EQ(journal.text_in_buffer(), "after");
  journal.drop_buffer();
  EXPECT_TRUE(journal.text_in_buffer().empty());
}

TEST(KorUtmJournal, AppendHandsTheBufferOver) {
  JournalTempFolder folder;
  const std::string path = folder.file("b.txt");
  JournalWithVisibleBuffer a;
  a << "from A";
  KorUtmJournal b(path.c_str(), 10);
  b << "B:";
  // The text taken from `a` passes through append_to_journal of `b`, whose file is open, so it
  // lands behind "B:" in the file and not in a buffer.
  b.append(a);
  EXPECT_TRUE(a.text_in_buffer().empty());
  b.close();
  EXPECT_EQ(journal_file_text(path), "B:from A");

  a << "self";
  // Appending a journal to itself returns before the buffer is taken, so "self" is neither lost
  // nor doubled.
  a.append(a);
  EXPECT_EQ(a.text_in_buffer(), "self");
  JournalWithVisibleBuffer c;
  c << "C:";
  c.append(a);  // no file: into the buffer
  EXPECT_EQ(c.text_in_buffer(), "C:self");
  EXPECT_TRUE(a.text_in_buffer().empty());
}

TEST(KorUtmJournal, SecondOpenClosesTheFirstFileAndReopenEmpties) {
  JournalTempFolder folder;
  const std::string first = folder.file("first.txt");
  const std::string second = folder.file("second.txt");
  KorUtmJournal journal(first.c_str(), 10);
  journal << "one";
  journal.open(KorString(second));
  journal << "two";
  journal.flush();
  // No flush is needed for the first file: the second open closed it, which wrote "one" out.
  EXPECT_EQ(journal_file_text(first), "one");
  EXPECT_EQ(journal_file_text(second), "two");
  EXPECT_EQ(journal.filename(), KorString(second));
  journal.open(second.c_str());  // mode "w+": emptied
  journal.flush();
  EXPECT_EQ(journal_file_text(second), "");
}

TEST(KorUtmJournal, FailedOpensKeepCollectingInTheBuffer) {
  JournalTempFolder folder;
  struct Case {
    std::string path;
    bool null_path;
  };
  // A missing parent folder, an empty path and a null path. The null case keeps an empty `path`
  // because that is the filename expected after a null open.
  const Case cases[] = {{folder.file("no_such_folder/x.txt"), false}, {"", false}, {"", true}};
  for (const Case& c : cases) {
    // Created anew for each case, so the expected count is one per failed open and not a running
    // total.
    KorAssertionRecorder recorder;
    JournalWithVisibleBuffer journal;
    journal.open(c.null_path ? nullptr : c.path.c_str());
    EXPECT_EQ(journal.file_handle(), nullptr) << c.path;
    EXPECT_EQ(journal.filename(), KorString(c.path)) << c.path;
    EXPECT_EQ(recorder.count_of("utl_journal", 118), 1u) << c.path;
    journal << "kept";
    EXPECT_EQ(journal.text_in_buffer(), "kept");
    journal.close();  // nothing open: nothing happens
    EXPECT_EQ(recorder.count(), 1u);
  }
}

TEST(KorUtmJournal, CopiesStartClosedAndAssignmentChangesNothing) {
  JournalTempFolder folder;
  KorAssertionRecorder recorder;
  JournalWithVisibleBuffer journal(folder.file("c.txt").c_str(), 4);
  journal << "x";
  JournalWithVisibleBuffer copy(journal);
  EXPECT_EQ(copy.file_handle(), nullptr);
  EXPECT_TRUE(copy.text_in_buffer().empty());
  EXPECT_TRUE(copy.filename().empty());
  // Precision comes across with the KorJournal base, while file, buffer and filename start afresh
  // in the copy.
  EXPECT_EQ(copy.precision(), 4);
  JournalWithVisibleBuffer target;
  target << "mine";
  target.assign_from(journal);
  EXPECT_EQ(target.text_in_buffer(), "mine");
  EXPECT_EQ(target.file_handle(), nullptr);
  // One report from the copy constructor and one from the assignment; opening, writing and default
  // construction add none.
  EXPECT_EQ(recorder.count(), 2u);
}

TEST(KorUtmConsoleJournals, WriteToTheirOwnStreams) {
  std::string out_text;
  std::string err_text;
  {
    JournalStreamCapture out(std::cout);
    JournalStreamCapture err(std::cerr);
    KorUtmStdOutJournal to_out;
    KorUtmStdErrJournal to_err;
    to_out << "out " << 2.5 << korEndExpr;
    to_err << "err " << 7;
    to_out.flush();
    to_err.flush();
    // The copy writes to std::cout as well, so its text follows the "out 2.5" line in the same
    // capture.
    KorUtmStdOutJournal copy(to_out);
    copy << "copy";
    // Texts are taken while the captures live and compared after the scope, when failure messages
    // reach the real streams again.
    out_text = out.text();
    err_text = err.text();
  }
  EXPECT_EQ(out_text, "out 2.5\ncopy");
  EXPECT_EQ(err_text, "err 7");
}
