// Services for test programs that drive kernel operations:
//   KorUtm_Protocol        a process-wide table of ten numbered protocol-file
//                          slots and ten numbered user integers (indices 0..9),
//                          through which the parts of a test program share
//                          open files and integers by number
//   KorUtmProgressHandler  a progress handler that ignores every report and
//                          never asks for cancellation
//   KorUtl_locate_file, process_directory   file-location entry points kept
//                          for their callers; they find nothing
// The table has no lock: callers on several threads serialise their calls.
#pragma once

#include <cstdio>

#include "BLIXutlExport.h"
#include "KorArray.h"
#include "KorProgressHandler.h"
#include "KorString.h"

class BLIX_UTL_API KorUtm_Protocol {
 public:
  enum eRet {
    eOk = 0,          // done
    eBadIndex = 1,    // the index is not 0..9; for close_file: the file is in no slot
    eOpenFailed = 2,  // opening the file failed (also a null path or mode)
    eSlotBusy = 3     // the slot already holds an open file
  };

  KorUtm_Protocol() = default;
  KorUtm_Protocol(const KorUtm_Protocol&) = default;
  KorUtm_Protocol& operator=(const KorUtm_Protocol&) { return *this; }

  // Opens `path` with `mode` (as std::fopen) into slot `index` and gives the
  // file in `*file` (when `file` is not null). On failure the slot and
  // `*file` stay as they were; a busy slot is not opened over.
  static eRet open_file(const char* path, const char* mode, int index, FILE** file);
  // Closes a file that a slot holds and frees the slot; null does nothing
  // (eOk); a file in no slot is left open (eBadIndex).
  static eRet close_file(FILE* file);
  // The slot's file (null when free or for an index outside 0..9).
  static FILE* get_file_pointer(int index);
  static eRet set_user_int(int index, int value);
  // The stored integer (0 for an index outside 0..9).
  static int get_user_int(int index);

 private:
  static constexpr int kSlots = 10;
  static FILE* fp_array[kSlots];
  static int int_array[kSlots];
};

class BLIX_UTL_API KorUtmProgressHandler : public KorProgressHandler {
 public:
  KorUtmProgressHandler() = default;
  ~KorUtmProgressHandler() override;

 protected:
  void increase_progress(unsigned step) override;
  bool check_if_cancelled() const override;
};

// Empties the library's list of located files and gives it to `files`, which
// therefore always ends up empty; the two texts are not read.
BLIX_UTL_API void KorUtl_locate_file(const char* name, const char* folder, KorArray<KorString>& files);
// Does nothing.
BLIX_UTL_API void process_directory(const char* folder, bool (*take_folder)(const char*),
                                    bool (*take_file)(const char*), int depth);
