// Everything of the product system services in one include.
#pragma once

#include "BLXAgents.h"
#include "BLXAssertion.h"
#include "BLXBody.h"
#include "BLXErrors.h"
#include "BLXTraceJournal.h"
#include "BLXUtlAlgorithmVersioningService.h"
#include "DRXSoftwareConfiguration.h"
