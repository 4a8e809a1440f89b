// BLXReparametrizationParameters: out-of-line destructor (the class's only
// virtual operation).
#include "BLXReparametrizationParameters.h"

BLXReparametrizationParameters::~BLXReparametrizationParameters() = default;
