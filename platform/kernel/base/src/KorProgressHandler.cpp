// KorProgressHandler: the out-of-line destructor, which anchors the class's
// virtual table and type information in the kernel base library.
#include "KorProgressHandler.h"

KorProgressHandler::~KorProgressHandler() = default;
