// The single-cell input/output class.
#include "BLXCLASingleCell.h"

DRX_IMPLEMENT_CLASS(BLXCLASingleCell, BLXTopOperator)

BLXCLASingleCell::BLXCLASingleCell() = default;
BLXCLASingleCell::~BLXCLASingleCell() = default;
