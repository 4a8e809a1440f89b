// Fuzz target of the setting repositories' files: the input is the file of a
// repository, read as a fresh process would. Whatever it reads must be saved
// as a file that reads back to the same values (saved twice, the two files
// are the same text), and its keys answer reads of every kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BLXFuzzSupport.h"
#include "DRXSettingRepository.h"
#include "DRXString.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("DRX_SETTINGS_PATH", blx_fuzz::scratch_folder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = blx_fuzz::write_scratch("fuzz.drxsettings", data, size);
  DRXSettingRepository* repository = DRXSettingRepository::GetRepository("fuzz");
  if (!repository) blx_fuzz::broken("settings", "no repository");
  repository->Reload();
  // Reads of every kind of the keys a settings file of the tree uses, and of
  // the empty key.
  for (const char* key : {"", "a", "Tolerance", "Values", "Name"}) {
    int ints[4] = {0, 0, 0, 0};
    double doubles[4] = {0.0, 0.0, 0.0, 0.0};
    DRXString text;
    repository->ReadSetting(key, ints, 4);
    repository->ReadSetting(key, doubles, 4);
    repository->ReadSetting(key, text);
  }
  if (repository->SaveRepository() != S_OK) blx_fuzz::broken("settings", "a repository read cannot be saved");
  const std::string once = blx_fuzz::read_all(path);
  repository->Reload();
  if (repository->SaveRepository() != S_OK) blx_fuzz::broken("settings", "a saved repository cannot be saved again");
  if (blx_fuzz::read_all(path) != once) blx_fuzz::broken("settings", "a saved repository reads back changed");
  return 0;
}
