// Type names of the diagnosis settings classes, built when the library loads
// (one initialiser per class) and destroyed when it unloads.
#include "KorDdAll.h"

KOR_DEFINE_TYPE(KorDdAngle);
KOR_DEFINE_TYPE(KorDdClearance);
KOR_DEFINE_TYPE(KorDdCurvature);
KOR_DEFINE_TYPE(KorDdDeviation);
KOR_DEFINE_TYPE(KorDdDiagnosis);
KOR_DEFINE_TYPE(KorDdDistance);
KOR_DEFINE_TYPE(KorDdHighlight);
KOR_DEFINE_TYPE(KorDdInflectionline);
KOR_DEFINE_TYPE(KorDdLevelling);
KOR_DEFINE_TYPE(KorDdMatching);
KOR_DEFINE_TYPE(KorDdNormals);
KOR_DEFINE_TYPE(KorDdReflection);
KOR_DEFINE_TYPE(KorDdSections);
KOR_DEFINE_TYPE(KorDdSplitline);
KOR_DEFINE_TYPE(KorDdSSI);
