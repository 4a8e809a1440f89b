// KorCgPlane: declared with the surface interfaces in KorCgSurface.h.
#pragma once

#include "KorCgSurface.h"
