// The probe component of the plug-in frame's table tests: its settings, a
// version table around them (version 1 deliberately missing) and registration
// against a model that stored a given version. Shared by the tests of the own
// parameter component and of the mapping localizations.
#pragma once

#include "BLXPluginParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace BLXPluginProbeTable {
inline const GUID kProbeId = {0x1a2b3c4d, 0x5e6f, 0x4a1b, {0x8c, 0x2d, 0x3e, 0x4f, 0x50, 0x61, 0x72, 0x83}};

struct ProbeSettings {
  int journalType = 0;
  unsigned char legacyCopy = 0;
  unsigned char newBehaviour = 0;
};

using ProbeTable = BLXPluginVersionTable<ProbeSettings>;

// Version 1 is deliberately missing: it is "unknown" although below the head.
inline ProbeTable MakeTable(BLXUnknownVersionPolicy policy) {
  return ProbeTable{&kProbeId,
                    3,
                    {{BLXVersionCondition::Only({0}), {2, 1, 0}},
                     {BLXVersionCondition::Only({2}), {3, 1, 0}},
                     {BLXVersionCondition::Only({3, -1}), {3, 0, 1}}},
                    policy};
}

class ProbeParameters : public BLXPluginParameters<ProbeSettings> {
 public:
  explicit ProbeParameters(const ProbeTable& table) : BLXPluginParameters<ProbeSettings>(table) {}
  using BLXPluginParameters<ProbeSettings>::GetHeadVersion;
};

// Registers the component against a model that stored `stored` (none for -1).
inline HRESULT Register(BLXOperatorComponentParameters& component, short stored) {
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (stored != -1) configuration->SetVersion(component.GetVersionId(), stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  return component.RegisterVersionAndProperlyAdaptParameters(service, &component);
}
}  // namespace BLXPluginProbeTable
