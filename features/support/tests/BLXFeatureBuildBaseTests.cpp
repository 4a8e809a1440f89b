// The build base: results, update errors and statuses kept on the feature's spec
// object; the part's geometry factory and configuration; the feature factory.
#include <gtest/gtest.h>

#include "BLXErrors.h"
#include "BLXFeatureSupportTestSupport.h"
#include "BLXKorBody.h"
#include "BLXUtlAlgorithmVersioningService.h"
#include "DRXError.h"
#include "KorBrContainer.h"

using namespace BLXSupportTest;

namespace {
const GUID kBuildTestComponent = DRXGuidFromText("7E3B0D92-15AC-4F68-B0E7-4C2D9A8F1E35");
// A global and not a member, because the dictionary creates the build object and the test never
// holds it.
bool g_buildTestFails = false;

// Copies the datum of the part into its result, or fails with an input error.
class BuildTestBuild : public BLXFeatureBuildBase {
 public:
  using BLXFeatureBuildBase::BLXFeatureBuildBase;
  // A null return means success with the body in result. On failure an error object is returned
  // before the version is registered or a body is made, so result is left as it came in.
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void**) override {
    if (g_buildTestFails) return new BLXInputError(2);
    // The test finds this entry, with version 4, in the model's software configuration after the
    // update.
    topData->GetSoftwareConfiguration()->RegisterVersion(kBuildTestComponent, 4);
    DRXGeoFactory_var factory = dynamic_cast<DRXGeoFactory*>(geoFactory);
    DRXSpecObject* spec = BLXGetSpecObject(feature);
    // Relies on the datum being the first child of the container: the Part constructor creates it
    // before a test can add a feature. The copy is made in the factory passed in, not in the
    // part's own one by name.
    result = GetBodyFromSpecObj(spec->GetContainer()->GetChildren().front(), factory);
    return nullptr;
  }
  // Adds nothing to the list and succeeds; the test below asks for its second update through
  // MarkChanged.
  HRESULT ListBuildInputs(DRXBaseUnknown*, std::vector<DRXSpecObject*>&) override { return S_OK; }
};
DRXBaseUnknown* CreateBuildTestBuild(DRXBaseUnknown* e) {
  return DRXNew<BuildTestBuild>(e);
}
// The chain stops at the first failed registration and the test asserts the flag. The late type
// comes before its interfaces, and CreateFeature is reused so that the type carries the attribute
// components of the test feature.
const bool g_buildTestRegistered =
    DRXRegisterLateType("BLXBuildTestLT") &&
    DRXDictionary::Register("BLXBuildTestLT", IID_BLXIAttributeAccess, CreateFeature) &&
    DRXDictionary::Register("BLXBuildTestLT", IID_DRXIBuild, CreateBuildTestBuild) &&
    DRXDictionary::Register("BLXBuildTestLT", IID_BLXIAdditionalResults, [](DRXBaseUnknown* e) -> DRXBaseUnknown* {
      return DRXNew<BLXFeatureAdditionalResults>(e);
    });
}  // namespace

// Follows the result status through its three values: 2 before an update, 1 after a successful one
// and 0 after a failed one.
TEST(FeatureBuildBase, SuccessKeepsTheResultAndFailureTheError) {
  ASSERT_TRUE(g_buildTestRegistered);
  Part part;
  DRXSpecObject* feature = part.Model()->CreateFeature("BLXBuildTestLT", nullptr);
  BLXIAdditionalResults_var results(static_cast<DRXBaseUnknown*>(feature));
  // Starts at a value that none of the checks expects, so a call that wrote nothing would show.
  int state = -1;
  results->GetResultStatus(state);
  EXPECT_EQ(state, 2);
  ASSERT_EQ(feature->Update(), S_OK);
  results->GetResultStatus(state);
  EXPECT_EQ(state, 1);
  ASSERT_NE(feature->GetResult(), nullptr);
  EXPECT_EQ(feature->GetResult()->size(), 1u);
  EXPECT_EQ(BLXGetPartGeoFactory(feature)->GetBodyCount(), 0);  // the build's body went back
  ASSERT_EQ(part.Model()->SoftwareConfiguration().size(), 1u);
  EXPECT_EQ(part.Model()->SoftwareConfiguration()[0].second, 4);

  g_buildTestFails = true;
  // Marks the feature as changed so that the next Update runs the build again, this time into the
  // error branch.
  feature->MarkChanged();
  EXPECT_EQ(feature->Update(), E_FAIL);
  // Reset before the checks, since the flag is global and would fail later updates as well.
  g_buildTestFails = false;
  results->GetResultStatus(state);
  EXPECT_EQ(state, 0);
  // The body of the first update is gone: a failed update does not leave an outdated result
  // behind.
  EXPECT_EQ(feature->GetResult(), nullptr);
  // The returned pointer is adopted, so the handle takes over the caller's reference and releases
  // it at the end of the test.
  DRX_var<DRXError> error = DRXAdopt(BLXFeatureBuildBase::RetrieveUpdateError(feature));
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  EXPECT_EQ(BLXFeatureBuildBase::RetrieveUpdateError(part.Datum()), nullptr);
}

TEST(FeatureBuildBase, FactoryMakesFeaturesOfRegisteredComponentsOnly) {
  Part part;
  DRXSpecObject* insertion = part.New();
  // From here on new features are made under this object, which the parent check below confirms.
  part.Model()->SetInsertionObject(insertion);
  DRXSpecObject* made = part.New();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetParent(), insertion);
  EXPECT_STREQ(made->GetInstanceLateType(), "BLXSupportTestLT");
  EXPECT_TRUE(made->HasComponentVersion(kOwn));  // defaults set
  // No late type is registered for this identifier, so CreateFeature fails and New turns that into
  // a null pointer.
  EXPECT_EQ(part.New(DRXGuidFromText("00000000-0000-0000-0000-0000000000BB")), nullptr);
  // The instance comes back as a raw pointer that the caller owns, hence the unique_ptr.
  std::unique_ptr<BLXUtlAlgorithmVersion> version(
      BLXFeatureBuildBase::CreateVersionClassInstance(3, kBuildTestComponent));
  EXPECT_EQ(version->GetVersion(), 3);
}

TEST(FeatureBuildBase, FeaturesMadeUnderAParentAndInputBodiesGoingBack) {
  Part part;
  DRXSpecObject* parent = part.New();
  // Remembered because BLXCreateFeatureUnder must leave the insertion object as it found it, after
  // a success and after a failure alike.
  DRXSpecObject* before = part.Model()->GetInsertionObject();
  DRXBaseUnknown_var made;
  ASSERT_EQ(BLXCreateFeatureUnder(parent, kSub, made), S_OK);
  EXPECT_EQ(BLXGetSpecObject(made)->GetParent(), parent);
  EXPECT_EQ(part.Model()->GetInsertionObject(), before);
  DRXBaseUnknown_var none;
  EXPECT_EQ(BLXCreateFeatureUnder(nullptr, kSub, none), E_FAIL);
  const GUID unknown = DRXGuidFromText("00000000-0000-0000-0000-0000000000A1");
  EXPECT_EQ(BLXCreateFeatureUnder(parent, unknown, none), E_FAIL);
  // Checked after both failing calls: neither a null parent nor an unknown component may leave a
  // feature in the output.
  EXPECT_FALSE(none);
  EXPECT_EQ(part.Model()->GetInsertionObject(), before);

  DRXGeoFactory_var factory = BLXGetPartGeoFactory(part.Datum());
  const int bodies = factory->GetBodyCount();
  {
    // The inner block matters: the bodies made through inputs go back to the factory when it is
    // destroyed, which the count after the block confirms.
    BLXBuildInputBodies inputs(factory);
    EXPECT_TRUE(inputs.Make(part.Datum()));
    EXPECT_FALSE(inputs.Make(nullptr));
    // One body more and not two, as the null object gave false and made nothing.
    EXPECT_EQ(factory->GetBodyCount(), bodies + 1);
  }
  EXPECT_EQ(factory->GetBodyCount(), bodies);
}
