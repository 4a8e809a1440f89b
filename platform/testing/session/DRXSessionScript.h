// Designer-session scripts: one step a line, run on a DRXDesignerSession.
//
//   open <part file>             opens a part document (bodies no datum holds become datums)
//   start <command class>        starts a command (the caller's starter makes it)
//   pick x y z dx dy dz          selects the nearest face the ray meets
//   select <datum> <face>        selects face <face> (from 0) of the <datum>-th datum (from 1)
//   type <widget> <value>        types a value in an editor
//   set <widget> <value>         sets a check button (1/0), a combo (line), presses a button (any value)
//   drag <arrow> <length>        drags an arrow to a length (mm) and releases it
//   click <arrow>                clicks an arrow
//   menu <arrow> <item>          chooses a context item of an arrow
//   apply | ok | cancel | undo | redo
//   edit <feature>               double-clicks the <feature>-th feature of the part (from 1)
//   save <part file>             writes the part document
//   print <widget>               prints "<widget> <text>" of the running command's panel
//   snapshot <png file> [view]   writes a picture of the part from the viewer's viewpoint (a standard
//                                view name first sets it: iso, front, back, left, right, top,
//                                bottom) and prints "snapshot <png file>"
//
// Blank lines and lines starting with '#' are skipped. The whole script is
// read and checked first (known steps, argument counts, finite numbers, lines
// of at most 1,024 bytes, a first step that opens a part); a script that
// fails the check runs no step. A step the session cannot do stops the run.
// Every error names its line: "line 7: ...".
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "DRXCommand.h"
#include "DRXTestingSessionExport.h"

class DRXDesignerSession;
class KorDiDraw;

class DRX_TESTING_SESSION_API DRXSessionScript {
 public:
  // Makes and starts the command of a class name (null when it cannot).
  using Starter = std::function<DRXCommand*(const std::string& className)>;

  // What the viewer shows over the part at a snapshot (the display items of
  // the part's features, say): a view the caller keeps alive, or null.
  using Display = std::function<const KorDiDraw*(DRXDesignerSession& session)>;

  // Runs the script read from `in`, printing what "print" asks on `out`:
  // true when every step ran, else false with the error in `error`.
  static bool Run(std::istream& in, std::ostream& out, const Starter& starter, std::string& error,
                  const Display& display = Display());

  // The steps a script may hold, one line each ("  open <part file>   opens ...").
  static std::string Help();
};
