// The modelling functions of the session's editing step that the session
// builds by id, in one include for the factory and its callers. Each function
// has its own header: move (KorDMFuncMove.h), smoothing (KorDMFuncSmooth.h)
// in engine/modify; scan (KorDMFuncScan.h), curve and patch generation
// (KorDMFuncCurveGenerate.h, KorDMFuncPatchGenerate.h) in engine/generation;
// global modification (KorDMFuncGlobMod.h) and crowning (KorDMFuncCrowning.h)
// in engine/globalmodelling; quick surfacing (KorDMFuncQuickSurfacing.h in
// engine/quicksurfacing).
#pragma once

#include "KorDMFuncGlobMod.h"
#include "KorDMFuncMove.h"
#include "KorDMFuncScan.h"
#include "KorDMFuncSmooth.h"
