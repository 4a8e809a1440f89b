// The catalogue of host-platform command definitions: the 130 rows, the
// factory's refusals, keys that follow the environment, self-creating rows
// and the fallback of texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXCommandDefinitionsTestSupport.h"
#include "BLXVuxCommandDefinitionFactory.h"
#include "DRXAllocation.h"

namespace {

// Checks the catalogue of definitions row by row against its own table, then the factory's
// refusals, the environment lookups and command creation. The tests get their definitions from
// this helper, which adopts the creation reference; the definition outlives the local factory that
// made it. Soft reports are counted through a recorder declared at the start of a test, and the
// editor tests put a stub part and a stub UI factory into the active path, so that a created
// command can be inspected.
DRX_var<BLXCommandDefinition> MakeVuxDefinition(unsigned type) {
  BLXVuxCommandDefinitionFactory factory;
  return DRXAdopt(factory.CreateCommandDefinitionByType(type));
}

// Walks all 130 rows twice over: each definition is compared with its own table row, and totals
// are kept on the side. The totals catch a change made in the table itself, which the row-by-row
// comparison would accept because both sides would move together.
TEST(BLXVuxCommandDefinitionFactory, EveryRowCreatesItsClassWithItsKeyHeaderAndFlags) {
  BLXVuxCommandDefinitionFactory factory;
  ASSERT_EQ(factory.NCommandDefinitions(), 130u);
  std::set<int> predefined;
  int named = 0, parallel = 0, pcs = 0, addin = 0, host = 0, hostNamed = 0, hostDefault = 0;
  for (unsigned type = 0; type < 130; ++type) {
    SCOPED_TRACE(type);
    const BLXVuxCommandRow& row = BLXVuxCommandRows()[type];
    DRX_var<BLXCommandDefinition> d = MakeVuxDefinition(type);
    ASSERT_TRUE(d);
    // The adopted creation reference must be the only one; a count of 2 would mean that the
    // factory kept or leaked a reference.
    EXPECT_EQ(d->GetRefCount(), 1u);
    EXPECT_STREQ(d->IsA(), row.definitionClass);
    EXPECT_TRUE(d->IsVuxCommand());
    EXPECT_FALSE(d->IsBLIXCommand());
    EXPECT_EQ(d->GetFeatureCreationMode(), BLXCommandDefinition::HostCommand);
    EXPECT_EQ(d->GetCurrentFeatureCreationMode(), BLXCommandDefinition::HostCommand);
    EXPECT_EQ(d->GetNlsFile(), "BLXVuxCommands");
    EXPECT_EQ(d->GetRscFile(), "BLXVuxCommands");
    EXPECT_TRUE(d->GetPanelName().IsNull());
    EXPECT_FALSE(d->GetSpecObjToEdit());
    if (row.key) {
      EXPECT_EQ(d->GetSpecialClassName(), row.key);
    }

    bool isPredefined = false;
    // Values that no row is expected to answer. An output still at -7 after the call shows that it
    // was left alone, and the non-null pointer below shows that null was really written for a
    // default header.
    int headerType = -7, option = -7;
    void* data = reinterpret_cast<void*>(0x1);
    d->GetHeaderCreationInfo(isPredefined, headerType, data, option);
    // A positive header is a predefined type: it is answered in headerType and option stays
    // untouched. Otherwise headerType stays untouched and option becomes 1, with data holding the
    // header name for a named header and null for a default one.
    if (row.header > 0) {
      EXPECT_TRUE(isPredefined);
      EXPECT_EQ(headerType, row.header);
      EXPECT_EQ(option, -7);
      predefined.insert(headerType);
    } else {
      EXPECT_FALSE(isPredefined);
      EXPECT_EQ(headerType, -7);
      EXPECT_EQ(option, 1);
      if (row.header == kVuxNamedHeader) {
        ++named;
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(*static_cast<DRXString*>(data), row.headerName);
        // One text object per class, whichever instance asks.
        DRX_var<BLXCommandDefinition> again = MakeVuxDefinition(type);
        void* data2 = nullptr;
        again->GetHeaderCreationInfo(isPredefined, headerType, data2, option);
        EXPECT_EQ(data2, data);
      } else {
        EXPECT_EQ(data, nullptr);
      }
    }
    const bool x = (row.flags & kVuxX) != 0;
    // The class name and the library name come together: both are set for rows with kVuxX and both
    // are null for the others.
    EXPECT_EQ(!d->GetClassNameW().IsNull(), x);
    EXPECT_EQ(!d->GetLibraryName().IsNull(), x);
    if (x) {
      ++host;
      hostNamed += row.header == kVuxNamedHeader;
      hostDefault += row.header == kVuxDefaultHeader;
    }
    parallel += d->IsParallel();
    pcs += d->GetAvailabilityForPCS();
    addin += d->GetSpecialResourceFileName() == "BLXCLACfgAddinHeader";
    if (row.key) {
      EXPECT_FALSE(d->GetTitle().IsNull()) << "every key has a title";
    }
  }
  // The set counts distinct header types, so the totals lock each other: 17 named and 42 default
  // headers make the 59 rows with kVuxX, which leaves 130 - 59 = 71 rows, and 71 distinct types
  // mean that no two of them share one.
  EXPECT_EQ(predefined.size(), 71u);
  EXPECT_EQ(named, 17);
  EXPECT_EQ(host, 59);
  EXPECT_EQ(hostNamed, 17);
  EXPECT_EQ(hostDefault, 42);
  EXPECT_EQ(parallel, 44);
  EXPECT_EQ(pcs, 9);
  EXPECT_EQ(addin, 20);
}

TEST(BLXVuxCommandDefinitionFactory, SpotRowsOfTheCatalogue) {
  // 129 is the last valid type, as the catalogue counts from 0 to 129.
  auto zoom = MakeVuxDefinition(129);
  EXPECT_STREQ(zoom->IsA(), "BLXVuxZoomAreaDef");
  EXPECT_EQ(zoom->GetSpecialClassName(), "BLXCLAZoomAreaGlobal");
  auto affinity = MakeVuxDefinition(0);
  // The starting values differ from the expected true and 32, so a call that wrote nothing would
  // fail the checks.
  bool predefined = false;
  int type = 0, option = 0;
  void* data = nullptr;
  affinity->GetHeaderCreationInfo(predefined, type, data, option);
  EXPECT_TRUE(predefined);
  EXPECT_EQ(type, 32);
  EXPECT_TRUE(affinity->GetClassNameW().IsNull());
  auto dress = MakeVuxDefinition(1);
  EXPECT_TRUE(dress->IsParallel());
  EXPECT_FALSE(dress->GetClassNameW().IsNull());
  EXPECT_EQ(dress->GetSpecialResourceFileName(), "BLXCLACfgAddinHeader");
  EXPECT_EQ(MakeVuxDefinition(37)->GetSpecialClassName(), "BLXVuxExtrudeSurfaceDef");
  EXPECT_EQ(MakeVuxDefinition(58)->GetSpecialClassName(), "BLXVuxIsoparametricCurveDef");
  EXPECT_EQ(MakeVuxDefinition(103)->GetSpecialResourceFileName(), "BLXVuxSectionsDef");
  for (unsigned keyless : {29u, 103u}) {
    auto d = MakeVuxDefinition(keyless);
    EXPECT_TRUE(d->GetSpecialClassName().IsNull());
    // ".Title" in "BLXVuxCommands", then "BLXCLACfgAddinHeader..Title": neither is there.
    EXPECT_TRUE(d->GetTitle().IsNull());
  }
}

TEST(BLXVuxCommandDefinitionFactory, RefusesTypesPastTheCatalogueAndSpecObjects) {
  BLXAssertionRecorder recorder;
  BLXVuxCommandDefinitionFactory factory;
  // 130 is the first type past the end, and UINT_MAX is the largest value the parameter can take;
  // each refusal adds one report, hence the count of 2 below.
  EXPECT_EQ(factory.CreateCommandDefinitionByType(130), nullptr);
  EXPECT_EQ(factory.CreateCommandDefinitionByType(UINT_MAX), nullptr);
  EXPECT_EQ(recorder.CountOf("BLXVuxCommandDefinitionFactory", 2328), 2);
  DRXBaseUnknown_var object = DRXAdopt(new DRXBaseUnknown());
  // The object is valid and not null, so the refusal concerns creation from an object as such and
  // not a bad argument. It has its own report position.
  EXPECT_EQ(factory.CreateCommandDefinitionBySpecObject(object), nullptr);
  EXPECT_TRUE(recorder.Contains("BLXVuxCommandDefinitionFactory", 2054));
  EXPECT_EQ(recorder.Entries().front().first, "BLXVuxCommandDefinitionFactory");
}

TEST(BLXVuxCommandDefinitionFactory, AFailedAllocationGivesNull) {
  BLXVuxCommandDefinitionFactory factory;
  // Armed only after the factory exists, so the failure hits the creation of the definition. Type
  // 5 is within the catalogue, so null can't come from the range check.
  DRXFailAllocationAfter(0);
  EXPECT_EQ(factory.CreateCommandDefinitionByType(5), nullptr);
  // Has to run even when the expectation fails, or later tests would inherit the failing
  // allocator. EXPECT_EQ carries on after a failure, whereas an ASSERT would leave the test before
  // this line.
  DRXClearAllocationFailure();
}

TEST(BLXVuxCommandDefinitionFactory, Rows120And124FollowTheirVariablesWithoutRestart) {
  struct {
    unsigned type;
    const char* variable;
    const char* without;
    const char* with;
  } rows[] = {{120, "BLX_QMV_SHAPE_MANAGEMENT", "BLXCLAUntrimTqe", "BLXCLAUntrim2Tqe"},
              {124, "BLX_QMV_SYMMETRY", "BLXCLAVisualSymmetryTqe", "BLXCLAVisualSymmetry2Tqe"}};
  for (const auto& row : rows) {
    // Must come before unsetenv, since the guard saves the value it finds at construction and
    // restores that one at the end of each pass.
    DefinitionsScopedEnv guard(row.variable);
    unsetenv(row.variable);
    auto d = MakeVuxDefinition(row.type);
    EXPECT_EQ(d->GetSpecialClassName(), row.without);
    const DRXUnicodeString oldTitle = d->GetTitle();
    setenv(row.variable, "", 1);  // presence counts, whatever the value
    // The same definition object is asked again, so the key has to be worked out at each call and
    // not stored at creation: row 120 goes from BLXCLAUntrimTqe to BLXCLAUntrim2Tqe. The title is
    // looked up by key and has to change with it.
    EXPECT_EQ(d->GetSpecialClassName(), row.with);
    EXPECT_FALSE(d->GetTitle().IsNull());
    EXPECT_NE(d->GetTitle(), oldTitle);
  }
}

TEST(BLXVuxCommandDefinitionFactory, AddinRowsFallBackToTheHeaderCatalogue) {
  auto dress = MakeVuxDefinition(1);  // texts only under "BLXCLACfgAddinHeader.<key>"
  EXPECT_EQ(dress->GetTitle(), DRXUnicodeString("Apply Dress"));
  EXPECT_EQ(dress->GetIcon(), "I_ApplyDress");
  EXPECT_EQ(dress->GetPressedIcon(), "I_ApplyDressSel");
  EXPECT_EQ(dress->GetContextualHelp(), DRXUnicodeString("BLXVux.ApplyDress"));
  // A text that is found nowhere comes back as a null string, not as its key or a placeholder.
  EXPECT_TRUE(dress->GetAccelerator().IsNull());
  auto affinity = MakeVuxDefinition(0);
  EXPECT_EQ(affinity->GetTitle(), DRXUnicodeString("Affinity"));
  EXPECT_EQ(affinity->GetFocusedIcon(), "I_AffinityFoc");
  EXPECT_TRUE(affinity->GetPanelTitle().IsNull());
}

// A part whose features carrier answers the shape-design UI factory.
class VuxTestFactory : public DRXIGSMUIFactory {
  DRX_DECLARE_CLASS(VuxTestFactory)
 public:
  // Keeps the option and mode it was called with and returns a recording command that carries the
  // start-up name and aggregation mode from info. The caller owns the new command.
  DRXCommand* CreateCommand(DRXGSMUICmdInfo* info, const char* name, int option, int mode) override {
    ++calls;
    lastOption = option;
    lastMode = mode;
    return new DRXRecordingCommand(name, info->GetStartUpName(), info->GetContextualFeaturesAggregMode());
  }
  // -1 can't be mistaken for the option 0 and mode 1 that the test expects.
  int calls = 0, lastOption = -1, lastMode = -1;
};
DRX_IMPLEMENT_CLASS(VuxTestFactory, DRXIGSMUIFactory)

class VuxTestPart : public DRXIPrtPart {
  DRX_DECLARE_CLASS(VuxTestPart)
 public:
  // Hands out an added reference that the caller has to release; a null factory stands for a part
  // without a carrier.
  DRXBaseUnknown* GetFeaturesCarrier() override {
    if (!factory) return nullptr;
    factory->AddRef();
    return factory;
  }
  // Not owned: the test holds the reference and has to keep the factory alive as long as the part
  // can be asked for it.
  VuxTestFactory* factory = nullptr;
};
DRX_IMPLEMENT_CLASS(VuxTestPart, DRXIPrtPart)

TEST(BLXVuxCommandDefinitionFactory, SelfCreatingRowsCreateOnlyWithANullObjectInMode1) {
  BLXAssertionRecorder recorder;
  DRX_var<VuxTestFactory> factory = DRXAdopt(new VuxTestFactory());
  DRX_var<VuxTestPart> part = DRXAdopt(new VuxTestPart());
  DRXBaseUnknown_var object = DRXAdopt(new DRXBaseUnknown());
  DRXFrmEditor editor;
  // The factory can be reached only through the part in this path.
  editor.SetUIActivePath({object, DRXBaseUnknown_var(part.get())});

  struct {
    unsigned type;
    int refusal;
    const char* startUp;
  } rows[] = {{22, 368, "GSMCurve3D"}, {57, 925, "GSMIsoparametricCurve"}, {58, 948, "GSMIsoparametricCurve"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    auto d = MakeVuxDefinition(row.type);
    // No editor, then a part without factory: null, no report.
    DRXFrmEditor::SetCurrentEditor(nullptr);
    EXPECT_EQ(d->CreateCommand(nullptr, 1), nullptr);
    DRXFrmEditor::SetCurrentEditor(&editor);
    // Needed from the second row on, because the previous pass left the factory set.
    part->factory = nullptr;
    EXPECT_EQ(d->CreateCommand(nullptr, 1), nullptr);
    EXPECT_EQ(recorder.Count(), 0);
    part->factory = factory.get();
    DRXCommand* command = d->CreateCommand(nullptr, 1);
    ASSERT_NE(command, nullptr);
    auto* recorded = dynamic_cast<DRXRecordingCommand*>(command);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetName(), "DRXGSMUICommandCreation");
    EXPECT_EQ(recorded->GetStartUpName(), DRXUnicodeString(row.startUp));
    EXPECT_EQ(recorded->GetAggregMode(), 1);
    EXPECT_EQ(factory->lastOption, 0);
    EXPECT_EQ(factory->lastMode, 1);
    // Gives back the reference received from CreateCommand; no handle holds the command.
    command->Release();
    // An object, or another mode: refused with the row's report.
    EXPECT_EQ(d->CreateCommand(object, 1), nullptr);
    EXPECT_EQ(d->CreateCommand(nullptr, 0), nullptr);
    EXPECT_EQ(d->CreateCommand(nullptr, 2), nullptr);
    EXPECT_EQ(recorder.CountOf("BLXVuxCommandDefinitionFactory", row.refusal), 3);
    // Each row starts from an empty recorder, otherwise the zero count at the top of the next pass
    // and the one after the loop would fail.
    recorder.Clear();
  }
  // A row without W never creates.
  EXPECT_EQ(MakeVuxDefinition(21)->CreateCommand(nullptr, 1), nullptr);
  EXPECT_EQ(recorder.Count(), 0);
  // The editor is a local object, so the current-editor pointer must be cleared before it goes out
  // of scope.
  DRXFrmEditor::SetCurrentEditor(nullptr);
}

}  // namespace
