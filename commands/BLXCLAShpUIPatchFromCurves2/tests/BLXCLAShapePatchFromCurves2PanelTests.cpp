// The patch-from-curves panel: its widget table, layout calls and combo texts,
// the dependent widgets for two, three and four edges, and the panel facet's
// answer to each widget.
#include "BLXPatchFromCurvesCommandTestSupport.h"

using namespace BLXPfcCommandTest;
