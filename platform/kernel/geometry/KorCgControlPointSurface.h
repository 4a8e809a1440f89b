// KorCgControlPointSurface: declared with the other control-point surfaces in KorCgSplineSurface.h.
#pragma once

#include "KorCgSplineSurface.h"
