// All diagnosis settings classes of the library in one include.
#pragma once

#include "KorDdAngle.h"
#include "KorDdClearance.h"
#include "KorDdCurvature.h"
#include "KorDdDeviation.h"
#include "KorDdDiagnosis.h"
#include "KorDdDistance.h"
#include "KorDdHighlight.h"
#include "KorDdInflectionline.h"
#include "KorDdLevelling.h"
#include "KorDdMatching.h"
#include "KorDdNormals.h"
#include "KorDdReflection.h"
#include "KorDdSSI.h"
#include "KorDdSections.h"
#include "KorDdSplitline.h"
