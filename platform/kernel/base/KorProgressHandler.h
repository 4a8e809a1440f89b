// KorProgressHandler: the kernel's progress handler base. A long kernel
// operation reports the steps it has done and asks, between steps, whether it
// should stop; a derived handler decides what a step means to it and when to
// ask for the stop. The operation calls the public entry points, which hand
// over to the protected slots that derived handlers implement.
#pragma once

#include "KorBaseExport.h"

class KOR_BASE_API KorProgressHandler {
 public:
  KorProgressHandler() = default;
  virtual ~KorProgressHandler();

  // Called by kernel operations: `step` more units of work are done.
  void report_progress(unsigned step) { increase_progress(step); }
  // Called by kernel operations between steps: true when the operation should
  // stop and report its cancellation.
  bool is_cancelled() const { return check_if_cancelled(); }

 protected:
  KorProgressHandler(const KorProgressHandler&) = default;
  KorProgressHandler& operator=(const KorProgressHandler&) = default;

  virtual void increase_progress(unsigned step) = 0;
  virtual bool check_if_cancelled() const = 0;
};
