// The protocol-file table with its user integers, the progress handler that
// ignores progress, and the file-location entry points.
#include "KorUtmProtocol.h"

// Keeps the open files and the user integers in two static arrays that share one index. A null
// entry in the file array is what marks a slot as free. open_file fills a slot, close_file finds
// it again by comparing pointers, and the index-taking functions go through in_range before they
// touch an array.
FILE* KorUtm_Protocol::fp_array[KorUtm_Protocol::kSlots] = {};
int KorUtm_Protocol::int_array[KorUtm_Protocol::kSlots] = {};

namespace {
// kSlots is private to the class and out of reach here, so the 10 repeats it; change both
// together.
bool in_range(int index) {
  return index >= 0 && index < 10;
}

// The located files: empty at load, emptied by every KorUtl_locate_file.
KorArray<KorString>& located_files() {
  static KorArray<KorString> located_files_;
  return located_files_;
}
}  // namespace

KorUtm_Protocol::eRet KorUtm_Protocol::open_file(const char* path, const char* mode, int index, FILE** file) {
  if (!in_range(index)) return eBadIndex;
  // Tested before std::fopen, because a mode such as "w" would already have emptied the file at
  // `path`.
  if (fp_array[index]) return eSlotBusy;
  if (!path || !mode) return eOpenFailed;
  FILE* opened = std::fopen(path, mode);
  if (!opened) return eOpenFailed;
  fp_array[index] = opened;
  if (file) *file = opened;
  return eOk;
}

KorUtm_Protocol::eRet KorUtm_Protocol::close_file(FILE* file) {
  if (!file) return eOk;
  // A reference to the pointer, so that clearing `slot` changes the table and not a copy.
  for (FILE*& slot : fp_array) {
    if (slot == file) {
      std::fclose(file);
      slot = nullptr;
      return eOk;
    }
  }
  return eBadIndex;
}

FILE* KorUtm_Protocol::get_file_pointer(int index) {
  return in_range(index) ? fp_array[index] : nullptr;
}

KorUtm_Protocol::eRet KorUtm_Protocol::set_user_int(int index, int value) {
  if (!in_range(index)) return eBadIndex;
  int_array[index] = value;
  return eOk;
}

int KorUtm_Protocol::get_user_int(int index) {
  return in_range(index) ? int_array[index] : 0;
}

KorUtmProgressHandler::~KorUtmProgressHandler() = default;

void KorUtmProgressHandler::increase_progress(unsigned) {}

bool KorUtmProgressHandler::check_if_cancelled() const {
  return false;
}

void KorUtl_locate_file(const char*, const char*, KorArray<KorString>& files) {
  KorArray<KorString>& located = located_files();
  located.set_size(0);
  if (&files != &located) files = located;
}

void process_directory(const char*, bool (*)(const char*), bool (*)(const char*), int) {}
