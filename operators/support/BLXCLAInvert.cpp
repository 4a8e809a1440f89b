// The invert input/output class: defaults.
#include "BLXCLAInvert.h"

DRX_IMPLEMENT_CLASS(BLXCLAInvert, BLXTopOperator)

BLXCLAInvert::BLXCLAInvert() = default;

BLXCLAInvert::~BLXCLAInvert() = default;
