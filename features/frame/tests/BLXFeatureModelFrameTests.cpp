// The feature-model frame: the build protocol's failure rule, run on the
// surface-offset operator with a small test feature, and the validation of
// stored features.
#include <gtest/gtest.h>

#include "BLXApproximationAttributeDefinition.h"
#include "BLXBodyFixtures.h"
#include "BLXErrors.h"
#include "BLXFeatureModelFrame.h"
#include "BLXISurfaceOffset2Operator.h"
#include "DRXError.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrTestShapes.h"

namespace {
// Serves twice: as the identifier of the test feature's own component and as the major component
// of its late type. It is defined above g_frameRegistered because namespace-scope objects of one
// source file are initialised in order.
const GUID kFrameOwn = DRXGuidFromText("2C8E4B17-0A95-4D36-8F21-B7E5C3A9D064");
const BLXIntAttributeDefData kFrameValue("Value", 1, 3, nullptr, -1, nullptr);
const BLXAttributeDefData* const kFrameInts[] = {&kFrameValue};

// A definition with one integer attribute that exists from minor version 1 on, under a head of
// minor version 2. This gives the validation test an older version with an empty table as well as
// a version that is too new.
class FrameDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXFrameTestLT"; }
  short MinorHeadVersion() const override { return 2; }
  // Minor 0 gives 0 attributes, minor 1 and 2 give 1, so index 0 is valid only from minor 1.
  int n_int_attributes(short, short minor) const override { return minor >= 1 ? 1 : 0; }
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override { return kFrameInts; }
};

// Carries its own component plus the approximation and cell-restructuring ones, whose parameters
// BLXRunOperatorBuild maps before it makes the operator.
class FrameFeature : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override {
    count = 3;
    // The array and its components are allocated one by one with new because the caller frees them
    // through BLXDeleteComponents; each component in turn deletes its definition.
    components = new BLXFeatureAttributeDefinitionComponent*[3];
    components[0] = new BLXFeatureAttributeDefinitionComponent(&kFrameOwn, new FrameDefinition(), 0);
    components[1] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXIApproximation,
                                                               new BLXApproximationAttributeDefinition(), 1);
    components[2] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXICellRestructuring,
                                                               new BLXCellRestructuringAttributeDefinition(), 1);
    return S_OK;
  }
};

// Runs during static initialisation, so the late type is known before a test creates a feature.
// The chain stops at the first failure, and the protocol test asserts the flag.
const bool g_frameRegistered =
    BLXRegisterFeatureExtension("BLXFrameTestLT", IID_BLXIAttributeAccess, BLXCreateExtension<FrameFeature>) &&
    BLXRegisterFeatureLateType("BLXFrameTestLT", kFrameOwn);

// Steps that read, set a constant offset of a body, and write, each as told.
struct FrameSteps : BLXOperatorBuildSteps {
  HRESULT readResult = S_OK, writeResult = S_OK;
  bool withSurface = true;
  // Count the calls, which lets the test tell at which step the protocol stopped.
  int reads = 0, sets = 0, writes = 0;
  BLXBody_var surface;
  // Without a surface the read still reports readResult, so the missing input is noticed only when
  // the operator runs.
  HRESULT ReadInputs(BLXIAttributeAccess*, DRXGeoFactory_var& factory) override {
    ++reads;
    if (withSurface) surface = BLXBodyFixtures::ShellBody(factory, KorBrTest_make_bicubic_face());
    return readResult;
  }
  void SetInputs(DRXBaseUnknown* operation) override {
    ++sets;
    // The cast relies on the protocol passing the interface named by the operation identifier; the
    // one row with another identifier stops before this call.
    auto* o = static_cast<BLXISurfaceOffset2Operator*>(operation);
    o->SetSurface(surface);
    o->SetOffsetType(BLXISurfaceOffset2Operator::ConstantOffset);
    o->SetOffsetDistanceConstant(0.1);
  }
  HRESULT WriteOutputs(BLXIAttributeAccess*, DRXBaseUnknown*) override {
    ++writes;
    return writeResult;
  }
};

// A new document with one test feature whose attributes hold their defaults. The feature pointer
// is borrowed from the document, so the FramePart must outlive its use.
struct FramePart {
  FramePart() : document(DRXAdopt(new DRXDocument("Part"))) {
    feature = DRXGetPartModel(document)->CreateFeature("BLXFrameTestLT", nullptr);
    BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(feature))->SetDefaults();
  }
  DRX_var<DRXDocument> document;
  DRXSpecObject* feature = nullptr;
};

// "" for no error, else "<class> <number>".
std::string Describe(DRXError* error) {
  if (!error) return "";
  // An error that is no BLXProductError has no number to show and is printed with -1.
  auto* product = dynamic_cast<BLXProductError*>(error);
  return std::string(error->IsA()) + " " + std::to_string(product ? product->GetErrorNumber() : -1);
}
}  // namespace

// Each row breaks the protocol at one step and states which later steps must not have run. The row
// for an operator failure expects the operator's own BLXInputError, which the protocol must pass
// on and not replace.
TEST(FeatureModelFrame, BuildProtocolFollowsItsFailureRule) {
  ASSERT_TRUE(g_frameRegistered);
  struct Row {
    const char* name;
    bool featureAnswers;
    HRESULT read, write;
    bool surface;
    const GUID* operation;
    const char* error;
    int sets, writes;
    bool result;
  };
  // An identifier for which no operator exists, so the creation step fails after a good read.
  const GUID unknown = DRXGuidFromText("00000000-0000-0000-0000-0000000000CC");
  const Row rows[] = {
      {"no attribute access", false, S_OK, S_OK, true, &IID_BLXISurfaceOffset2Operator, "BLXInternalError 8", 0, 0,
       false},
      {"failed read", true, E_FAIL, S_OK, true, &IID_BLXISurfaceOffset2Operator, "BLXInternalError 8", 0, 0, false},
      {"unknown operation", true, S_OK, S_OK, true, &unknown, "BLXInternalError 8", 0, 0, false},
      {"operator failure", true, S_OK, S_OK, false, &IID_BLXISurfaceOffset2Operator, "BLXInputError 2", 1, 0, false},
      {"failed write", true, S_OK, E_FAIL, true, &IID_BLXISurfaceOffset2Operator, "BLXInternalError 8", 1, 1, true},
      {"success", true, S_OK, S_OK, true, &IID_BLXISurfaceOffset2Operator, "", 1, 1, true},
  };
  for (const Row& r : rows) {
    FramePart part;
    DRXGeoFactory_var factory = BLXGetPartGeoFactory(part.feature);
    FrameSteps steps;
    steps.readResult = r.read;
    steps.writeResult = r.write;
    steps.withSurface = r.surface;
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    BLXBody_var result;
    // The geometry factory stands for an object that answers no BLXIAttributeAccess, which must
    // end the build before the reads.
    DRXBaseUnknown* feature = r.featureAnswers ? static_cast<DRXBaseUnknown*>(part.feature) : factory.get();
    // Adopting the returned error releases it at the end of each row.
    DRX_var<DRXError> error = DRXAdopt(BLXRunOperatorBuild(feature, factory, &topData, *r.operation, result, steps));
    EXPECT_EQ(Describe(error), r.error) << r.name;
    // A failed read counts as well, since the counter goes up before the status is returned.
    EXPECT_EQ(steps.reads, r.featureAnswers ? 1 : 0) << r.name;
    EXPECT_EQ(steps.sets, r.sets) << r.name;
    EXPECT_EQ(steps.writes, r.writes) << r.name;
    // The failed write expects a result, because the protocol fetches it before the writes.
    EXPECT_EQ(static_cast<bool>(result), r.result) << r.name;
  }
}

// Each invalid row departs from the first, valid one in a single respect, so a refusal points to
// one rule. The last part checks a component the feature does not have.
TEST(FeatureModelFrame, StoredFeaturesAreCheckedAgainstTheirDefinitions) {
  struct Row {
    const char* name;
    DRXComponentVersion version;
    DRXAttrType type;
    int index;
    DRXAttrValue value;
    bool valid;
  };
  // With version 0.2 the table has one entry: index 0 passes and index 1 does not. With version
  // 0.0 it is empty, so even index 0 is refused.
  const Row rows[] = {
      {"within the table", {0, 2, 1}, DRXAttrType::Int, 0, {{1.0}, {}, {}, {}}, true},
      {"newer than the head", {0, 3, 1}, DRXAttrType::Int, 0, {{1.0}, {}, {}, {}}, false},
      {"beyond the stored version's table", {0, 0, 0}, DRXAttrType::Int, 0, {{1.0}, {}, {}, {}}, false},
      {"index beyond the table", {0, 2, 1}, DRXAttrType::Int, 1, {{1.0}, {}, {}, {}}, false},
      {"type the component lacks", {0, 2, 1}, DRXAttrType::String, 0, {{}, {"a"}, {}, {}}, false},
      {"two values for a scalar", {0, 2, 1}, DRXAttrType::Int, 0, {{1.0, 2.0}, {}, {}, {}}, false},
  };
  for (const Row& r : rows) {
    FramePart part;
    DRXSpecObject* f = part.feature;
    f->SetComponentVersion(kFrameOwn, r.version);
    f->SetAttribute(kFrameOwn, r.type, r.index, r.value);
    std::string message;
    EXPECT_EQ(BLXValidateStoredFeature(*f, message), r.valid) << r.name << ": " << message;
  }
  FramePart part;
  const GUID stranger = DRXGuidFromText("00000000-0000-0000-0000-0000000000DD");
  // No attribute is stored for the unknown component, so the refusal has to come from the check of
  // versions alone.
  part.feature->SetComponentVersion(stranger, DRXComponentVersion{0, 0, 1});
  std::string message;
  EXPECT_FALSE(BLXValidateStoredFeature(*part.feature, message));
}
