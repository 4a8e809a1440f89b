// KorCgBezierCurve: declared with the other control-point curves in KorCgSplineCurve.h.
#pragma once

#include "KorCgSplineCurve.h"
