// A command module for the workbench tests: when loaded it registers the
// creator of "BLXUITestShapeCmd", a command on BLXCommandBase built on the
// definition its header hands over. It serves a plain component under its own
// class identifier so that the module dictionary lists it.
#include "BLXCommandBase.h"
#include "DRXComponentRuntime.h"

#define DRX_GUID(name, text) DRX_GUID_DEFINE(name, text)
#include "BLXUITestCommandIdentifiers.def"
#undef DRX_GUID

namespace {

class TestModuleShapeCommand : public BLXCommandBase {
 public:
  explicit TestModuleShapeCommand(BLXCommandDefinition* definition) : BLXCommandBase(definition) {
    Configure();
    InitCommand();
  }
  void CreatePanel() override { SetPanel(new BLXSubPanel(GetMainPanel(), "BLXUITestShapeSubPanel")); }
  void CreateSelectionStates() override {}
  void CreateFeature(DRXBaseUnknown_var&) override {}
  void CreateFacets(BLXFeatureFacet*&, BLXDisplayFacet*&, BLXManipulatorFacet*&, BLXPanelFacet*&, BLXParmFacet*&,
                    BLXSettingsFacet*&, BLXDashboardFacet*&, BLXSelectionFacet*&) override {}
};

BLXCommandBase* fctCreateBLXUITestShapeCmd(BLXCommandDefinition* iDefinition) {
  return DRXNew<TestModuleShapeCommand>(iDefinition);
}

const bool kTestShapeCommandRegistered = BLXRegisterCommandCreator("BLXUITestShapeCmd", fctCreateBLXUITestShapeCmd);

class TestCommandModuleServer : public DRXBaseUnknown {
 public:
  TestCommandModuleServer() { (void)kTestShapeCommandRegistered; }
};

}  // namespace

extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<TestCommandModuleServer>>(clsid, CLSID_BLXUITestCmdShape, iid, out);
}
