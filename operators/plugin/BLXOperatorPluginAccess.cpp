// Out-of-line members of the plug-in frame's non-template classes.
#include "BLXOperatorPlugin.h"

BLXOperatorPluginAccess::~BLXOperatorPluginAccess() = default;
