// KorCgCurveJet and KorCgSurfaceJet: declared in KorCgJets.h.
#pragma once

#include "KorCgJets.h"
