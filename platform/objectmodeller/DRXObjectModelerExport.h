// Export mark of the DRXObjectModeler library.
#pragma once

#define DRX_OBJECT_MODELER_API __attribute__((visibility("default")))
