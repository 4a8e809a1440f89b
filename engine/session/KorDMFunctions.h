// The modelling functions of the session's editing step that the session
// builds by id, in one include for the factory and its callers. Each function
// has its own header: move (KorDMFuncMove.h), global modification
// (KorDMFuncGlobMod.h), smoothing (KorDMFuncSmooth.h) and scan
// (KorDMFuncScan.h) here; crowning (KorDMFuncCrowning.h in
// engine/globalmodelling); curve and patch generation
// (KorDMFuncCurveGenerate.h, KorDMFuncPatchGenerate.h in engine/generation);
// quick surfacing (KorDMFuncQuickSurfacing.h in engine/quicksurfacing).
#pragma once

#include "KorDMFuncGlobMod.h"
#include "KorDMFuncMove.h"
#include "KorDMFuncScan.h"
#include "KorDMFuncSmooth.h"
