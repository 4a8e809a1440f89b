// What the parts of the offset surface computation (the exact offset, the
// approximation) share: the name their messages carry, their failure and
// the finiteness test.
#pragma once

#include "KorGtOffsetCore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <queue>

#include "Kor3dResObj.h"
#include "KorApFit.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGt.h"
#include "KorGtOwnBasis.h"
#include "KorJournal.h"
#include "KorSb.h"
#include "KorSbQrt2Spline.h"

namespace {

constexpr const char* kWhere = "KorGtSurfaceOffsetOperator";

inline KorResult fail(const char* what) {
  char text[256];
  std::snprintf(text, sizeof text, "%s: %s", kWhere, what);
  return KorResult::failure(KorString(text));
}

inline bool offset_is_finite(double x) {
  return std::isfinite(x);
}

}  // namespace
