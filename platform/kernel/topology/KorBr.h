// The kernel's B-rep module in one include: entities, surface curves,
// containers, the dependency recorder, the copy and construction factories,
// operations, services and iterators.
#pragma once

#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrEntity.h"
#include "KorBrFace.h"
#include "KorBrFactory.h"
#include "KorBrIterators.h"
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBt.h"
#include "KorBtCopyFactory.h"
#include "KorObjectDependency.h"
