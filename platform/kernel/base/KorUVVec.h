// KorUVVec: see KorUVPar.h, which holds both parameter-plane values.
#pragma once

#include "KorUVPar.h"
