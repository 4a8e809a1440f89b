// Meta-classes of the inspection interfaces and of the bases holding the inputs.
#include "BLXInspectionItf.h"

DRX_IMPLEMENT_INTERFACE(BLXISurfaceOffset2PreviewInspection, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(BLXSurfaceOffset2Preview, BLXBaseInspection)
DRX_IMPLEMENT_INTERFACE(BLXIShellPositionInspection, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(BLXShellPosition, BLXBaseInspection)
DRX_IMPLEMENT_INTERFACE(BLXIFacePositionInspection, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(BLXFacePosition, BLXBaseInspection)
DRX_IMPLEMENT_INTERFACE(BLXIWirePositionInspection, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(BLXWirePosition, BLXBaseInspection)
