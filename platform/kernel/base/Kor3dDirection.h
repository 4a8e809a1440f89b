// Kor3dDirection: see Kor3d.h, which holds all of the kernel's 3D values.
#pragma once

#include "Kor3d.h"
