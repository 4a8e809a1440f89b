// Shared helpers of the feature-framework tests: a test feature type
// ("BLXSupportTestLT") with an own component (head 0.1: bool 1 came with 0.1,
// whose conversion counts its calls and may be refused), a sub-feature list
// whose sub-features are test features, a shared component propagated to
// them, and a part with a datum face.
#pragma once

#include <gtest/gtest.h>

#include "BLXApproximationAttributeDefinition.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXPartModel.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"

namespace BLXSupportTest {

// Inline, so the test files that include this header share one object and one address. Definitions
// and components below keep pointers to these identifiers, so they must live as long as the
// program.
inline const GUID kOwn = DRXGuidFromText("0B4F7E21-6C93-4A58-B2D1-8E5A3F70C9D4");
inline const GUID kShared = DRXGuidFromText("D81C5A36-2F07-4E9B-A6C4-1B9E0D7F3A52");
inline const GUID kSub = DRXGuidFromText("5F2A8C17-E490-4B63-9D18-C7A2E5B0F6D3");

// The three counters and flags are shared by all tests of the program; the Part constructor resets
// them.
inline int g_conversions = 0;
inline bool g_refuseConversion = false;
inline int g_postProcessed = 0;

class SubDefinition : public BLXSubFeatureDefinition {
 public:
  SubDefinition() : BLXSubFeatureDefinition(&kSub, 0, 0, nullptr, 0, -1, -1) {}
  // Uses the container of main as the feature factory, so the sub-feature is made in the same
  // part. If main yields no spec object, the null container gives no factory and the call returns
  // E_FAIL. The parent is not set here.
  HRESULT CreateSubFeature(DRXBaseUnknown* main, DRXBaseUnknown_var& sub) override {
    DRXSpecObject* spec = BLXGetSpecObject(main);
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(spec ? spec->GetContainer() : nullptr));
    return factory ? factory->CreateFeature(kSub, sub) : E_FAIL;
  }
};
// Stands before kSubs, which keeps its address, so it is constructed first.
inline SubDefinition g_subDefinition;

// Object type accepted by both the input and the list. The selection tests show that 5 takes a
// face or the datum and turns down an edge.
inline const int kTypes[] = {5};
inline const BLXBoolAttributeDefData kFlag("Flag", 1, true, nullptr, 0, -1, nullptr);
// Its default is false while the conversion writes true, so a test can tell converted data from
// defaults.
inline const BLXBoolAttributeDefData kLater("Later", 1, false, nullptr, 0, -1, nullptr);
inline const BLXIntAttributeDefData kCount("Count", 1, 7, nullptr, -1, nullptr);
// The default 2.5 is in the attribute's unit; the parameter object holds it as 0.0025.
inline const BLXParmAttributeDefData kLength("Length_Parm", 1, BLX_ParmLength, 2.5, false, false);
// Has no default value, so reading it fails until a point, direction or plane has been set.
inline const BLXMathAttributeDefData kWhere("Where", 0, 0, nullptr, -1);
inline const BLXSpecObjectAttributeDefData kInput("Input", 1, nullptr, 0, kTypes, 1, false, -1, nullptr, nullptr);
// Joins the two sides of the list: g_subDefinition makes a sub-feature for each input, and kShared
// names the component those sub-features receive.
inline const BLXSpecObjectListAttributeDefData kSubs("Subs", 0, kTypes, 1, &g_subDefinition, 0, -1, nullptr, 0,
                                                     &kShared, 0, nullptr);
// The position in the array is the attribute index: 0 is "Flag", 1 is "Later".
inline const BLXAttributeDefData* const kBools[] = {&kFlag, &kLater};
inline const BLXAttributeDefData* const kInts[] = {&kCount};
inline const BLXAttributeDefData* const kParms[] = {&kLength};
inline const BLXAttributeDefData* const kMaths[] = {&kWhere};
inline const BLXAttributeDefData* const kSpecObjs[] = {&kInput};
inline const BLXAttributeDefData* const kLists[] = {&kSubs};
inline const BLXIntAttributeDefData kSharedValue("Shared", 1, 1, nullptr, -1, nullptr);
inline const BLXAttributeDefData* const kSharedInts[] = {&kSharedValue};

// Head 0.1; bool "Later" came with 0.1 (conversion sets it true).
class OwnDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXSupportTestLT"; }
  short MinorHeadVersion() const override { return 1; }
  // Counts the call before it may refuse, so a refused conversion shows in g_conversions too.
  HRESULT ConvertToHeadVersion(BLXIAttributeAccess*, short, short, short, BLXAttributeConversionSlots& slots) override {
    ++g_conversions;
    if (g_refuseConversion) return E_FAIL;
    // Guarded because the slots may be null or hold fewer than two bools; index 1 is "Later".
    if (slots.bools && slots.bools->size() > 1) (*slots.bools)[1] = 1;
    return S_OK;
  }
  // Both versions share one array and differ in the count alone: 0.0 sees "Flag", later ones see
  // "Later" too. This works because the newer attribute stands at the end; put in front, it would
  // shift the index of the older one.
  int n_bool_attributes(short, short minor) const override { return minor == 0 ? 1 : 2; }
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override { return kBools; }
  int n_int_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override { return kInts; }
  int n_parm_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override { return kParms; }
  int n_math_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* math_attribute_data_as_array(short, short) const override { return kMaths; }
  int n_specobj_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* specobj_attribute_data_as_array(short, short) const override { return kSpecObjs; }
  int n_listofspecobj_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* listofspecobj_attribute_data_as_array(short, short) const override {
    return kLists;
  }
};

// Overrides neither the head version nor the conversion, so the version tests are concerned with
// the own component alone.
class SharedDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXSupportTestSharedLT"; }
  int n_int_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override { return kSharedInts; }
};

// The test feature: own, shared (propagated to list 0), approximation.
class Feature : public BLXFeatureAttributeBase {
 public:
  // own_ is a reference, so the identifier must outlive the feature. kOwn and kSub do; a temporary
  // would leave it dangling.
  Feature(DRXBaseUnknown* extended, const GUID& own = kOwn) : BLXFeatureAttributeBase(extended), own_(own) {}
  // Builds a new array and new components on each call and hands them to the caller through the
  // reference. The count must match the array, and the own component comes first.
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override {
    // Static, so the pointer given to the shared component stays valid after the return. The entry
    // names list 0 of kOwn, whose sub-features receive the shared values.
    static const BLXAttributePropagationProperty properties[] = {{&kOwn, 0, true}};
    count = 3;
    components = new BLXFeatureAttributeDefinitionComponent*[3];
    // Uses own_ and not kOwn, so a SubFeature offers the same attributes under kSub.
    components[0] = new BLXFeatureAttributeDefinitionComponent(&own_, new OwnDefinition(), 0);
    components[1] = new BLXFeatureAttributeDefinitionComponent(&kShared, new SharedDefinition(), 1, properties);
    components[2] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXIApproximation,
                                                               new BLXApproximationAttributeDefinition(), 1);
    return S_OK;
  }
  // This is the component a null identifier stands for in attribute calls. The pointer refers to
  // own_ and must not be freed.
  HRESULT GetMajorComponentId(const GUID*& component) override {
    component = &own_;
    return S_OK;
  }
  HRESULT PostProcessSubfeatureCreation() override {
    ++g_postProcessed;
    return S_OK;
  }

 private:
  const GUID& own_;
};
// Inherits all three components, which is why the tests can read kShared on a sub-feature just as
// on its main feature.
class SubFeature : public Feature {
 public:
  explicit SubFeature(DRXBaseUnknown* extended) : Feature(extended, kSub) {}
};

inline DRXBaseUnknown* CreateFeature(DRXBaseUnknown* e) {
  return DRXNew<Feature>(e);
}
inline DRXBaseUnknown* CreateSubFeature(DRXBaseUnknown* e) {
  return DRXNew<SubFeature>(e);
}
// Late types come first, then the interfaces on them, and last the identifiers that CreateFeature
// looks up. The chain stops at the first failure, leaving the flag false for the check in Part.
inline const bool g_registered =
    DRXRegisterLateType("BLXSupportTestLT") && DRXRegisterLateType("BLXSupportTestSubLT") &&
    DRXDictionary::Register("BLXSupportTestLT", IID_BLXIAttributeAccess, CreateFeature) &&
    DRXDictionary::Register("BLXSupportTestSubLT", IID_BLXIAttributeAccess, CreateSubFeature) &&
    BLXRegisterFeatureType(kOwn, "BLXSupportTestLT") && BLXRegisterFeatureType(kSub, "BLXSupportTestSubLT");

// One document with a datum face, and the factory for test features in it. The raw model and datum
// pointers are valid as long as document_ holds the document.
class Part {
 public:
  // Also resets the global counters, so a second Part made inside a test wipes what was counted so
  // far. The datum is created last because it needs both the body and the model.
  Part() : document_(DRXAdopt(new DRXDocument("Part"))) {
    EXPECT_TRUE(g_registered);
    g_conversions = 0;
    g_refuseConversion = false;
    g_postProcessed = 0;
    DRXBody* body = document_->AddBody("Datum");
    body->AddMember(KorBrTest_make_shell(KorBrTest_make_bicubic_face()));
    model_ = DRXGetPartModel(document_);
    datum_ = model_->CreateDatum(body);
  }
  // Clears the flag even when an ASSERT leaves a test early, so refusal does not reach the next
  // one.
  ~Part() { g_refuseConversion = false; }
  DRXPartModel* Model() const { return model_; }
  DRXSpecObject* Datum() const { return datum_; }
  // Asks the container for its feature factory and returns null if there is none or the component
  // is not registered. The raw pointer outlives the local handle because the feature belongs to
  // the part.
  DRXSpecObject* New(const GUID& component = kOwn) const {
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(model_->GetContainer()));
    DRXBaseUnknown_var made;
    if (!factory || FAILED(factory->CreateFeature(component, made))) return nullptr;
    return BLXGetSpecObject(made);
  }

 private:
  DRX_var<DRXDocument> document_;
  DRXPartModel* model_ = nullptr;
  DRXSpecObject* datum_ = nullptr;
};

// Gets the attribute interface of the spec object as a new handle, so calls can be chained without
// keeping one.
inline BLXIAttributeAccess_var Access(DRXSpecObject* feature) {
  return BLXIAttributeAccess_var(static_cast<DRXBaseUnknown*>(feature));
}
}  // namespace BLXSupportTest
