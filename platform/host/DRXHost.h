// Everything of the host runtime in one include.
#pragma once

#include "DRXAllocation.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "DRXEnvironment.h"
#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXGuid.h"
#include "DRXHostTypes.h"
#include "DRXIniSetting.h"
#include "DRXMsgCatalog.h"
#include "DRXPaths.h"
#include "DRXSettingRepository.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"
