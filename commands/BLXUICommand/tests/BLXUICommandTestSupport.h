// Shared fixtures of the BLXUICommand tests: a test definition, a test feature
// type (build, selection sets, global undo, multi-selection element), a
// recording facet, a test command on BLXCommandBase with a panel of numbered
// widgets and one selection state, and a sub-command.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BLXCommandBase.h"
#include "BLXIGSMMultiSel.h"
#include "BLXUIInterfaces.h"
#include "BLXUITrace.h"
#include "DRXCommand.h"
#include "DRXDictionary.h"
#include "DRXGSMMultiSel.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"

namespace blx_uitest {

inline constexpr GUID kComponent = DRXGuidFromText("5B1D9E27-0C43-4A86-B2F7-9E3A6C1D4F08");
inline constexpr GUID kRelatedKey = DRXGuidFromText("7C2E0F38-1D54-4B97-C308-AF4B7D2E5019");
inline constexpr const char* kFeatureType = "BLXUITestFeatureLT";
inline constexpr const char* kMultiSelType = "BLXUITestMultiSelElementLT";
// Widget numbers of the test panel.
inline constexpr int kDistanceWidget = 1;
inline constexpr int kInvertWidget = 2;  // auto-apply
inline constexpr int kSurfacesWidget = 3;

// Process-wide counters of the test feature type's extensions.
struct Counters {
  int builds = 0;
  bool failBuild = false;
  int globalUndo = 0, globalRedo = 0;
  bool failSelection = false;
};
Counters& FeatureCounters();

// The feature's distance, stored as a double attribute.
double GetDistance(DRXSpecObject* feature);
void SetDistance(DRXSpecObject* feature, double value);
// The ids of the feature's selection set 1.
std::vector<int> GetSelectionIds(DRXSpecObject* feature);

// Registers the test types once.
bool RegisterTestTypes();

// An own command definition "BLXUITestShapeCmd" with switches for the tests.
class TestDefinition : public BLXCommandDefinitionBLIXAdapter {
 public:
  explicit TestDefinition(const DRXISpecObject_var& object = nullptr) : BLXCommandDefinitionBLIXAdapter(object) {}
  DRXString GetName() override { return DRXString("Shape"); }
  DRXString GetClassNamePrefix() override { return DRXString("BLXUITest"); }
  DRXString GetLibraryNamePrefix() override { return DRXString("BLXUITestLib"); }
  FeatureCreationMode GetFeatureCreationMode() override { return Associative; }
  bool IsParallel() override { return parallel; }
  bool HasAMainPanel() const override { return mainPanel; }
  const GUID* GetRelatedFeatureKey() const override { return key; }
  HRESULT GetRelatedFactoryServant(BLXIFeatureFactoryServant_var& s) override {
    if (!servant) return E_FAIL;
    s = servant;
    return S_OK;
  }
  bool parallel = false;
  bool mainPanel = true;
  const GUID* key = nullptr;
  DRXBaseUnknown_var servant;
};

// A servant that records the features added to a multi-selection.
class TestServant : public BLXIFeatureFactoryServant {
  DRX_DECLARE_CLASS(TestServant)
 public:
  HRESULT CreateFeature(const GUID&, DRXBaseUnknown_var&) override { return E_NOTIMPL; }
  HRESULT AddToMultiSelection(DRXBaseUnknown* feature, const GUID& key) override {
    added.push_back(feature);
    keys.push_back(key);
    return S_OK;
  }
  std::vector<DRXBaseUnknown*> added;
  std::vector<GUID> keys;
};

// A facet that records what the bases ask of it ("Facet.<Op>" in the trace).
class RecordingFacet : public BLXUIFacet {
 public:
  explicit RecordingFacet(std::string name = "Facet") : name_(std::move(name)) {}
  HRESULT GetFeatureDataCore() override;
  HRESULT SetFeatureDataCore() override;
  HRESULT SetFeatureSelectionCore(int set, const BLXListOfSpecObj& objects) override;
  bool ApplyActionCore(bool request) override;
  int PanelCBCore(int widgetId) override;
  void CreateManipulatorsCore(int mask, BLXManipulatorHandler& handler) override;
  void UpdateManipulatorsCore(int mask, BLXManipulatorHandler& handler) override;
  int ManipCBCore(int event, BLXManipulator* manipulator, int detail) override;
  int ManipContextCBCore(BLXManipulator* manipulator, int item) override;
  int NParmsToBeHandled() override { return parm ? 1 : 0; }
  HRESULT GetParmDescriptionCore(int i, DRXCkeParm*& p, int& widgetId) override;
  void LoadSettingsCore(DRXSettingRepository* repository) override;
  void GetDashboardItemsCore(std::vector<int>& items) override;
  void RunCB(BLXCallBackData* data) override;

  // Switches.
  HRESULT setResult = S_OK, getResult = S_OK;
  int panelMode = 0;  // answer of PanelCBCore
  int manipMode = 0;  // answer of ManipCBCore and ManipContextCBCore
  std::vector<int> dashboardItems;
  DRXCkeParm_var parm;  // bound to the distance widget when set
  double distanceToWrite = 0.0;
  bool writesDistance = false;
  int callbacks = 0;

 private:
  void Log(const std::string& what) const;
  DRXSpecObject* Feature() const;
  std::string name_;
};

// A sub-command with one recording facet.
class TestSubCommand : public BLXSubCommandBase {
 public:
  TestSubCommand(BLXStateCommand* command, int id, bool withDisplayBase = true);
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;
  BLXSubPanel* CreateSubPanel(BLXSubPanel* const parent, const DRXString& name) override;
  void CheckObjectInCreationMode() override;
  void CheckObjectInEditionMode() override;
  RecordingFacet* facet = nullptr;  // owned by the facets access
};

// How a test command is put together.
struct TestCommandOptions {
  bool configure = true;
  bool withSubCommand = false;
  bool withoutDisplayBase = false;  // the command's display base is missing
  DRXPartModel* model = nullptr;    // where CreateFeature puts the new feature
};

// A command on BLXCommandBase: one recording facet in every slot, a panel with
// numbered widgets and one selection state "Surfaces" (set 1, widget 3).
class TestCommand : public BLXCommandBase {
 public:
  TestCommand(BLXCommandDefinition* definition, const TestCommandOptions& options);
  DRXString GetResourceFilename(int i) override;
  void CreatePanel() override;
  void CreateSelectionStates() override;
  void CreateFeature(DRXBaseUnknown_var& feature) override;
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;
  void CheckObjectInCreationMode() override;
  void CheckObjectInEditionMode() override;
  void InitCommandCore() override;
  void CleanCommandCore() override;
  void ActivateCore(DRXCommand*, DRXNotification*) override;
  void DesactivateCore(DRXCommand*, DRXNotification*) override;

  RecordingFacet* facet = nullptr;  // owned by the facets access
  BLXSubPanel* subPanel = nullptr;  // owned by the main panel
  TestSubCommand* sub = nullptr;    // owned by the sub-command handler
  DRXPartModel* model;
};

// A part with one edited feature, the trace on, and the engine put back at the end.
class CommandFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new command (one reference: the creation reference) on a new definition.
  TestCommand* MakeCommand(bool creation, const TestCommandOptions& options = {});

  DRX_var<DRXDocument> document_;
  DRXPartModel* model_ = nullptr;
  DRXSpecObject* feature_ = nullptr;
  DRX_var<TestDefinition> definition_;
  std::unique_ptr<BLXUITraceScope> trace_;
};

}  // namespace blx_uitest
