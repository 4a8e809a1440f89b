// Type names of the database item classes, built when the library loads (one
// initialiser per class, in this order) and destroyed when it unloads.
#include "KorDbDBKey.h"
#include "KorDbFilter.h"
#include "KorDbItemKey.h"
#include "KorDbIterator.h"
#include "KorDbNode.h"
#include "KorDbObj.h"
#include "KorDbQuery.h"

KOR_DEFINE_TYPE(KorDbDBKey);
KOR_DEFINE_TYPE(KorDbFilter);
KOR_DEFINE_TYPE(KorDbItemKey);
KOR_DEFINE_TYPE(KorDbIterator);
KOR_DEFINE_TYPE(KorDbNode);
KOR_DEFINE_TYPE(KorDbObj);
KOR_DEFINE_TYPE(KorDbQuery);
