// KorSectionsResult: the type registration of the section wrapper.
#include "KorSectionsResult.h"

KOR_DEFINE_TYPE(KorSectionsResult);
