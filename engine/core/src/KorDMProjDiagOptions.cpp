// KorDMProjDiagOptions: reset and the reporting copy.
#include "KorDMProjDiagOptions.h"

namespace {

// Any difference counts; a NaN differs from everything, itself included.
bool differs(double a, double b) {
  return a != b;
}

}  // namespace

void KorDMProjDiagOptions::reset() {
  flags.set_size(6);
  for (std::size_t i = 0; i < 6; ++i) flags[i] = false;
  values.set_size(4);
  for (std::size_t i = 0; i < 4; ++i) values[i] = 0.0;
  color_levels.clear();
  discretization = 20;
  reserved_flag = true;
  use_limit = false;
  limit = 50.0;
}

void KorDMProjDiagOptions::copy(const KorDMProjDiagOptions& other, bool& recompute, bool& redraw) {
  recompute = false;
  redraw = false;
  // Copying from itself reports nothing, even where a NaN would count as a difference.
  if (&other == this) return;
  flags.set_size(6);
  values.set_size(4);
  for (std::size_t i = 0; i < 6; ++i) {
    // Entries missing from a shorter source list count as false, and missing values further down
    // as 0.0.
    const bool given = i < other.flags.size() && other.flags[i];
    if (flags[i] == given) continue;
    redraw = true;
    flags[i] = given;
    // Flags 0 and 1 ask for a new computation only when switched on; switching them off just
    // redraws.
    if ((i == 0 || i == 1) && given) recompute = true;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const double given = i < other.values.size() ? other.values[i] : 0.0;
    if (!differs(values[i], given)) continue;
    values[i] = given;
    // Changes to values 0 and 1 are copied without being reported.
    if (i == 2 || i == 3) redraw = true;
  }
  if (color_levels.size() != other.color_levels.size()) {
    redraw = true;
    color_levels = other.color_levels;
  } else {
    for (std::size_t i = 0; i < color_levels.size(); ++i) {
      if (!differs(color_levels[i], other.color_levels[i])) continue;
      redraw = true;
      color_levels[i] = other.color_levels[i];
    }
  }
  if (discretization != other.discretization) {
    recompute = true;
    redraw = true;
    discretization = other.discretization;
  }
  reserved_flag = other.reserved_flag;
  if (use_limit != other.use_limit) {
    redraw = true;
    use_limit = other.use_limit;
  }
  if (differs(limit, other.limit)) {
    limit = other.limit;
    // use_limit already holds the new setting here, so a changed limit causes a redraw only if the
    // limit applies after the copy. Moving this above the use_limit block would test the old
    // setting.
    if (use_limit) redraw = true;
  }
}
