// KorDbSaveRestore: abstract property interface of a database that can be
// saved to and restored from a file. The database implementation supplies
// every operation.
#pragma once

#include "BLIXkordbExport.h"
#include "KorResult.h"
#include "KorString.h"

class BLIX_KORDB_API KorDbSaveRestore {
 public:
  virtual ~KorDbSaveRestore() = default;

  virtual KorResult save(const KorString& file_name) = 0;
  virtual KorResult restore(const KorString& file_name) = 0;
  virtual bool is_modified() const = 0;
  virtual void set_modified(bool modified) = 0;
  virtual KorString get_file_name() const = 0;
  virtual int get_version() const = 0;
  virtual KorResult close() = 0;

 protected:
  // Nothing to copy.
  KorDbSaveRestore() = default;
  KorDbSaveRestore(const KorDbSaveRestore&) = default;
  KorDbSaveRestore& operator=(const KorDbSaveRestore&) = default;
};
