// Shared fixtures of the BLXUICommand tests.
#include "BLXUICommandTestSupport.h"

#include <algorithm>

#include "DRXAllocation.h"

namespace blx_uitest {

// Gives the tests a feature, a facet, a sub-command and a command whose calls can be watched and
// whose failures can be switched on. The feature keeps its distance and its selection as
// attributes, which the extensions registered by RegisterTestTypes and the helper functions both
// read and write. Facets and commands record their calls in BLXUITrace. The counters returned here
// are one static object shared by all features, holding both call counts and failure switches, so
// the fixture resets them before and after each test. SetUp must register the types before it
// creates a feature.
Counters& FeatureCounters() {
  static Counters counters;
  return counters;
}

// Gives 0.0 for a null feature, a missing attribute or an empty number list, so that result does
// not tell a stored zero from no value.
double GetDistance(DRXSpecObject* feature) {
  const DRXAttrValue* v = feature ? feature->FindAttribute(kComponent, DRXAttrType::Double, 0) : nullptr;
  return v && !v->numbers.empty() ? v->numbers[0] : 0.0;
}

// The feature must not be null; unlike the reading helpers, this one does not check. The distance
// has index 0 under kComponent and the selection has index 1.
void SetDistance(DRXSpecObject* feature, double value) {
  feature->SetAttribute(kComponent, DRXAttrType::Double, 0, DRXAttrValue{{value}, {}, {}, {}});
}

// Returns a copy of the ids, so a later write to the feature does not change a result already
// taken.
std::vector<int> GetSelectionIds(DRXSpecObject* feature) {
  const DRXAttrValue* v = feature ? feature->FindAttribute(kComponent, DRXAttrType::SpecObjList, 1) : nullptr;
  return v ? v->objects : std::vector<int>{};
}

namespace {

// Goes from an interface pointer to the object behind it before casting. The result is null for a
// null pointer and for an object that is not a DRXSpecObject.
DRXSpecObject* SpecOf(DRXBaseUnknown* object) {
  return object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
}

class TestFeatureBuild : public DRXExtension<DRXIBuild> {
 public:
  using DRXExtension<DRXIBuild>::DRXExtension;
  // Counts before looking at the switch, so a failed build counts as well.
  HRESULT Build() override {
    ++FeatureCounters().builds;
    return FeatureCounters().failBuild ? E_FAIL : S_OK;
  }
  HRESULT ListBuildInputs(DRXBaseUnknown*, std::vector<DRXSpecObject*>&) override { return S_OK; }
};

// Offers a single selection set with number 1, stored as ids in attribute 1 of the feature.
// Queries about types, restrictions, roles and behavior answer E_NOTIMPL.
class TestFeatureSelection : public DRXExtension<BLXISelection> {
 public:
  using DRXExtension<BLXISelection>::DRXExtension;
  int GetNSelectionSets(const GUID*) override { return 1; }
  HRESULT GetSelectionTypes(int, std::vector<int>&, const GUID*, bool*, bool*) override { return E_NOTIMPL; }
  HRESULT GetSelectionSet(int set, BLXListOfSpecObj& objects, const GUID*) override {
    // Refused before the list is cleared, so the caller's objects stay untouched on failure.
    if (set != 1) return E_FAIL;
    objects.clear();
    DRXSpecObject* self = SpecOf(GetExtendedObject());
    // The feature stores ids only; each is turned back into an object here.
    for (int id : GetSelectionIds(self)) objects.emplace_back(self->Resolve(id));
    return S_OK;
  }
  HRESULT SetSelectionSet(int set, const BLXListOfSpecObj& objects, const GUID*) override {
    // Both refusals come before the write, so the previous list survives a failure.
    if (set != 1 || FeatureCounters().failSelection) return E_FAIL;
    DRXAttrValue value;
    // Objects without a DRXSpecObject behind them are skipped silently: three objects with one
    // such among them store two ids and still give S_OK.
    for (const auto& o : objects)
      if (DRXSpecObject* spec = SpecOf(o.get())) value.objects.push_back(spec->GetId());
    // Replaces the whole stored list; nothing is merged with the earlier one.
    SpecOf(GetExtendedObject())->SetAttribute(kComponent, DRXAttrType::SpecObjList, 1, value);
    return S_OK;
  }
  HRESULT GetObjectSelectionRestrictions(int, BLXListOfSpecObj&, BLXListOfSpecObj&, const GUID*) override {
    return E_NOTIMPL;
  }
  bool BRepSelectionAllowed(int, const GUID*) override { return true; }
  bool MultipleObjectsAllowed(int, const GUID*) override { return true; }
  HRESULT GetRoleSelectionSet(int, int&) override { return E_NOTIMPL; }
  HRESULT GetRequestedBehavior(int, int&) override { return E_NOTIMPL; }
  HRESULT GetSelectionSetAttribute(int, int&, bool&, const GUID*) override { return E_NOTIMPL; }
  HRESULT GetAttributeSelectionSet(int, bool, const GUID*, int&) override { return E_NOTIMPL; }
  HRESULT GetSelectionSetState(int, const GUID*, int&, bool&) override { return E_NOTIMPL; }
};

class TestFeatureGlobalUndo : public DRXExtension<BLXIGlobalUndo> {
 public:
  using DRXExtension<BLXIGlobalUndo>::DRXExtension;
  // The comma operator counts the call first and then yields S_OK as the return value.
  HRESULT Undo() override { return ++FeatureCounters().globalUndo, S_OK; }
  HRESULT Redo() override { return ++FeatureCounters().globalRedo, S_OK; }
};

// Both methods refuse; what sets a feature of kMultiSelType apart is that it has this interface at
// all.
class TestMultiSelElement : public DRXExtension<DRXIGSMMultiSelAccess> {
 public:
  using DRXExtension<DRXIGSMMultiSelAccess>::DRXExtension;
  HRESULT GetElem(DRXBaseUnknown_var&, int) override { return E_NOTIMPL; }
  HRESULT SetElem(DRXBaseUnknown*, int) override { return E_NOTIMPL; }
};

// Turns a class into a plain function, which is the form the dictionary stores: one instantiation
// per extension class.
template <class T>
DRXBaseUnknown* MakeExtension(DRXBaseUnknown* extended) {
  return DRXNew<T>(extended);
}

}  // namespace

DRX_IMPLEMENT_CLASS(TestServant, BLXIFeatureFactoryServant)

bool RegisterTestTypes() {
  // The lambda runs once per process, on the first call; later calls return the stored result, so
  // every fixture may call this without registering twice.
  static const bool registered = [] {
    bool ok = DRXRegisterLateType(kFeatureType) && DRXRegisterLateType(kMultiSelType);
    for (const char* type : {kFeatureType, kMultiSelType}) {
      // With ok at the end, each registration is attempted even after an earlier one failed, and a
      // single false still sticks. Written first, a false ok would skip the call.
      ok = DRXDictionary::Register(type, IID_DRXIBuild, MakeExtension<TestFeatureBuild>) && ok;
      ok = DRXDictionary::Register(type, IID_BLXISelection, MakeExtension<TestFeatureSelection>) && ok;
      ok = DRXDictionary::Register(type, IID_BLXIGlobalUndo, MakeExtension<TestFeatureGlobalUndo>) && ok;
    }
    return DRXDictionary::Register(kMultiSelType, IID_DRXIGSMMultiSelAccess, MakeExtension<TestMultiSelElement>) && ok;
  }();
  return registered;
}

// ---- recording facet ---------------------------------------------------------------

void RecordingFacet::Log(const std::string& what) const {
  // The name in front tells the facets apart: the sub-command's facet logs as SubFacet.
  BLXUITrace::Record(name_ + "." + what);
}

// Null as long as the facet has no command or the command has no feature; asks again on each call,
// since the feature may be created later.
DRXSpecObject* RecordingFacet::Feature() const {
  return GetCommand() ? SpecOf(GetCommand()->GetHostCommand()->GiveMyFeature().get()) : nullptr;
}

HRESULT RecordingFacet::GetFeatureDataCore() {
  Log("GetFeatureDataCore");
  return getResult;
}

HRESULT RecordingFacet::SetFeatureDataCore() {
  Log("SetFeatureDataCore");
  // Writes only when a success is to be reported, the test asked for it and a feature exists, so a
  // forced failure leaves the distance alone.
  if (SUCCEEDED(setResult) && writesDistance && Feature()) SetDistance(Feature(), distanceToWrite);
  return setResult;
}

// Logs the size and leaves the objects alone; two objects for set 1 give
// "SetFeatureSelectionCore(1,2)".
HRESULT RecordingFacet::SetFeatureSelectionCore(int set, const BLXListOfSpecObj& objects) {
  Log("SetFeatureSelectionCore(" + std::to_string(set) + "," + std::to_string(objects.size()) + ")");
  return S_OK;
}

bool RecordingFacet::ApplyActionCore(bool request) {
  Log("ApplyActionCore(" + std::to_string(request) + ")");
  return true;
}

int RecordingFacet::PanelCBCore(int widgetId) {
  Log("PanelCBCore(" + std::to_string(widgetId) + ")");
  // The test picks the returned mode through panelMode, as it does with manipMode for the
  // manipulator callbacks.
  return panelMode;
}

void RecordingFacet::CreateManipulatorsCore(int mask, BLXManipulatorHandler& handler) {
  Log("CreateManipulatorsCore(" + std::to_string(mask) + ")");
  // One arrow of kind 2 along z with scale 2, driving the bound parameter.
  if ((mask & (1 << 2)) && parm) handler.Add(DRXAdopt(new BLXManipulator(2, {}, {0, 0, 1}, 2.0, parm.get())).get());
}

void RecordingFacet::UpdateManipulatorsCore(int mask, BLXManipulatorHandler&) {
  Log("UpdateManipulatorsCore(" + std::to_string(mask) + ")");
}

int RecordingFacet::ManipCBCore(int event, BLXManipulator*, int detail) {
  Log("ManipCBCore(" + std::to_string(event) + "," + std::to_string(detail) + ")");
  return manipMode;
}

int RecordingFacet::ManipContextCBCore(BLXManipulator*, int item) {
  Log("ManipContextCBCore(" + std::to_string(item) + ")");
  return manipMode;
}

// Describes one parameter, at index 0. The pointer is lent and the facet stays its owner; on
// failure p and widgetId are not touched.
HRESULT RecordingFacet::GetParmDescriptionCore(int i, DRXCkeParm*& p, int& widgetId) {
  if (i != 0 || !parm) return E_FAIL;
  p = parm.get();
  widgetId = kDistanceWidget;
  return S_OK;
}

void RecordingFacet::LoadSettingsCore(DRXSettingRepository* repository) {
  Log(std::string("LoadSettingsCore(") + (repository ? repository->GetName().c_str() : "null") + ")");
}

void RecordingFacet::GetDashboardItemsCore(std::vector<int>& items) {
  // Appends, so items already in the list are kept.
  items.insert(items.end(), dashboardItems.begin(), dashboardItems.end());
}

void RecordingFacet::RunCB(BLXCallBackData* data) {
  // Counts even a call without data, which is logged with -1.
  ++callbacks;
  Log("RunCB(" + std::to_string(data ? data->callbackId : -1) + ")");
}

// ---- sub-command ---------------------------------------------------------------------

TestSubCommand::TestSubCommand(BLXStateCommand* command, int id, bool withDisplayBase)
    : BLXSubCommandBase(command, id, kInvertWidget) {
  // GetDisplayBase returns a reference to the pointer. It is set to null after the delete so that
  // later code sees a missing base and not a dangling one.
  if (!withDisplayBase) {
    delete GetDisplayBase();
    GetDisplayBase() = nullptr;
  }
}

void TestSubCommand::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&, BLXManipulatorFacet*& manipulator,
                                  BLXPanelFacet*& panel, BLXParmFacet*&, BLXSettingsFacet*&, BLXDashboardFacet*&,
                                  BLXSelectionFacet*&) {
  // One object fills three roles; the other slots stay as the caller passed them.
  facet = new RecordingFacet("SubFacet");
  feature = facet;
  manipulator = facet;
  panel = facet;
}

BLXSubPanel* TestSubCommand::CreateSubPanel(BLXSubPanel* const parent, const DRXString& name) {
  return new BLXSubPanel(parent, name.c_str());
}

void TestSubCommand::CheckObjectInCreationMode() {
  BLXUITrace::Record("Sub.CheckObjectInCreationMode");
}
void TestSubCommand::CheckObjectInEditionMode() {
  BLXUITrace::Record("Sub.CheckObjectInEditionMode");
}

// ---- command -------------------------------------------------------------------------

TestCommand::TestCommand(BLXCommandDefinition* definition, const TestCommandOptions& options)
    : BLXCommandBase(definition), model(options.model) {
  // Done before Configure, so that configuration already meets a command without a display base.
  if (options.withoutDisplayBase) {
    delete GetDisplayBase();
    GetDisplayBase() = nullptr;
  }
  // Leaves out the sub-command and InitCommand too; a test that wants the latter calls it itself.
  if (!options.configure) return;
  // Called from this constructor because virtual calls reach the overrides of TestCommand, such as
  // CreateFacets, only once its base constructors are done.
  Configure();
  if (options.withSubCommand) {
    auto* s = new TestSubCommand(this, 7);
    // The sub-command gets its own configuration before the handler learns of it, and both are
    // complete before InitCommand runs.
    s->Configure();
    sub = s;
    GetSubCommandHandler()->AttachSubCommand(s);
  }
  InitCommand();
}

DRXString TestCommand::GetResourceFilename(int i) {
  // Answers 0 and negative indexes itself and passes the rest down by one: 1 becomes 0 in
  // BLXCommandBase.
  return i <= 0 ? DRXString("BLXUITestShapeCmd") : BLXCommandBase::GetResourceFilename(i - 1);
}

void TestCommand::CreatePanel() {
  BLXUITrace::Record("Command.CreatePanel");
  subPanel = new BLXSubPanel(GetMainPanel(), "BLXUITestShapeSubPanel");
  subPanel->AddWidget(kDistanceWidget, new DRXDlgEditor(subPanel, "Distance"));
  // The last argument makes this widget auto-apply: setting it rebuilds the feature without a
  // press on Apply.
  subPanel->AddWidget(kInvertWidget, new DRXDlgCheckButton(subPanel, "Invert"), true);
  subPanel->AddWidget(kSurfacesWidget, new BLXSelectorWidget(subPanel, "Surfaces"));
  SetPanel(subPanel);
}

void TestCommand::CreateSelectionStates() {
  BLXUITrace::Record("Command.CreateSelectionStates");
  // The 1 is the selection set number, the only one TestFeatureSelection accepts; the last
  // argument ties the state to the selector widget made in CreatePanel.
  GetSelectionStateHandler().CreateSelectionState("Surfaces", 1, &kComponent, kSurfacesWidget);
}

void TestCommand::CreateFeature(DRXBaseUnknown_var& feature) {
  BLXUITrace::Record("Command.CreateFeature");
  // Without a model the variable is left as it came in.
  if (model) feature = model->CreateFeature(kFeatureType, nullptr);
}

void TestCommand::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                               BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                               BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) {
  facet = new RecordingFacet();
  // One object plays all eight roles, so its lines share a single name in the trace. The chain
  // assigns from right to left and compiles only while each facet pointer type converts to the one
  // before it.
  feature = display = manipulator = panel = parm = settings = dashboard = selection = facet;
}

void TestCommand::CheckObjectInCreationMode() {
  BLXUITrace::Record("Command.CheckObjectInCreationMode");
}
void TestCommand::CheckObjectInEditionMode() {
  BLXUITrace::Record("Command.CheckObjectInEditionMode");
}
void TestCommand::InitCommandCore() {
  BLXUITrace::Record("Command.InitCommandCore");
}
void TestCommand::CleanCommandCore() {
  BLXUITrace::Record("Command.CleanCommandCore");
}
void TestCommand::ActivateCore(DRXCommand*, DRXNotification*) {
  BLXUITrace::Record("Command.ActivateCore");
}
void TestCommand::DesactivateCore(DRXCommand*, DRXNotification*) {
  BLXUITrace::Record("Command.DesactivateCore");
}

// ---- fixture -------------------------------------------------------------------------

void CommandFixture::SetUp() {
  // First, because the feature created below gets its extensions from this registration.
  ASSERT_TRUE(RegisterTestTypes());
  FeatureCounters() = Counters{};
  document_ = DRXAdopt(new DRXDocument("Part"));
  model_ = DRXGetPartModel(document_);
  feature_ = model_->CreateFeature(kFeatureType, nullptr);
  ASSERT_NE(feature_, nullptr);
  // Started last, so that nothing done while the document is set up shows in a test's first Take.
  trace_ = std::make_unique<BLXUITraceScope>();
}

void CommandFixture::TearDown() {
  // The engine is reset while document_, a member that lives until the fixture is destroyed, still
  // holds the feature that commands refer to.
  DRXCommandEngine::Reset();
  trace_.reset();
  FeatureCounters() = Counters{};
}

// An empty variable in the definition makes a creating command, feature_ an editing one. The new
// definition replaces the one in definition_.
TestCommand* CommandFixture::MakeCommand(bool creation, const TestCommandOptions& options) {
  definition_ = DRXAdopt(new TestDefinition(creation ? DRXISpecObject_var() : DRXISpecObject_var(feature_)));
  TestCommandOptions o = options;
  // Fills in the fixture's model only when the test gave none, on a copy, since the options are
  // const.
  if (!o.model) o.model = model_;
  // The caller gets the first reference and either releases it or passes the command to the
  // engine.
  return new TestCommand(definition_.get(), o);
}

}  // namespace blx_uitest
