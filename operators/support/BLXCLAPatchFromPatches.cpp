// The patch-from-patches input/output class.
#include "BLXCLAPatchFromPatches.h"

// Builds the patch-from-patches input object from its tolerances and bodies and answers its
// operator identifier; the deviations start from the header's values, not from constructor
// arguments.
DRX_IMPLEMENT_CLASS(BLXCLAPatchFromPatches, BLXTopOperator)

namespace {
// Lives until the program ends, so GetOperatorId() can hand out its address; callers must not
// delete it.
const DRXString patchFromPatchesOperatorId("BLXCLAPatchFromPatches");
}

BLXCLAPatchFromPatches::BLXCLAPatchFromPatches(double g0, double g1, int extension, const BLXBody_var& surfaces,
                                               const BLXBody_var& corner1, const BLXBody_var& corner2,
                                               const BLXBody_var& corner3, const BLXBody_var& corner4)
    : surfaces_(surfaces), corners_{corner1, corner2, corner3, corner4}, g0_(g0), g1_(g1), extension_(extension) {}

BLXCLAPatchFromPatches::~BLXCLAPatchFromPatches() = default;

const DRXString* BLXCLAPatchFromPatches::GetOperatorId() {
  return &patchFromPatchesOperatorId;
}
