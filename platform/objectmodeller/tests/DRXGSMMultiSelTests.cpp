// The host's multi-selections on two test element types whose input is a spec
// object attribute: elements copied from the template, inputs added, replaced
// and removed, the manager's update and build, the failure switches, and the
// small spec-object services (descendants, redraw, B-rep duplicates).
#include <gtest/gtest.h>

#include "DRXDictionary.h"
#include "DRXError.h"
#include "DRXGSMMultiSel.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"

namespace {
// Runs multi-selections on a small part: GSMPart supplies three datums, a template feature and the
// multi-selection made from it, and the registered test types give their features an input and,
// for one type, a build. Fixture and extensions meet in the attributes under this component id:
// Double 0 holds a number that shows which template an element was copied from, SpecObj 0 the id
// of its input. Failure switches are armed just before the call they should break, and the fixture
// clears what is left of them.
const GUID kElementComponent = DRXGuidFromText("3C9D1F70-5A28-4E61-B0C4-7D2E8A9F1B36");

// The element access of the test types: input of type 1 as spec object 0.
class TestElementAccess : public DRXExtension<DRXIGSMMultiSelAccess> {
 public:
  using DRXExtension<DRXIGSMMultiSelAccess>::DRXExtension;
  // Used without a null test by GetElem and SetElem, which relies on the extension being created
  // for features, as the registrations below do.
  DRXSpecObject* Self() { return dynamic_cast<DRXSpecObject*>(GetExtendedObject()); }
  HRESULT GetElem(DRXBaseUnknown_var& input, int type) override {
    // E_FAIL means there is no such input type. A known type without an input is S_OK with a null
    // handle, so callers must test both.
    if (type != 1) return E_FAIL;
    const DRXAttrValue* v = Self()->FindAttribute(kElementComponent, DRXAttrType::SpecObj, 0);
    input = v && !v->objects.empty() ? static_cast<DRXBaseUnknown*>(Self()->Resolve(v->objects[0])) : nullptr;
    return S_OK;
  }
  HRESULT SetElem(DRXBaseUnknown* input, int type) override {
    auto* spec = input ? dynamic_cast<DRXSpecObject*>(input->GetImpl()) : nullptr;
    // A null input is allowed and empties the element, but an object that is not a spec object is
    // refused before anything is stored.
    if (type != 1 || (input && !spec)) return E_FAIL;
    // No input is stored as id 0 and the attribute stays in place, so the list is not empty
    // afterwards. The update test counts on that id resolving to no object.
    Self()->SetAttribute(kElementComponent, DRXAttrType::SpecObj, 0,
                         DRXAttrValue{{}, {}, {spec ? spec->GetId() : 0}, {}});
    return S_OK;
  }
};
DRXBaseUnknown* CreateTestElementAccess(DRXBaseUnknown* e) {
  return new TestElementAccess(e);
}
// Both types share one access creator, so they differ in name only and a change from A to B shows
// in the late type. A failed registration leaves this false, which the fixture reports.
const bool g_elementTypes =
    DRXRegisterLateType("DRXGSMTestElementA") && DRXRegisterLateType("DRXGSMTestElementB") &&
    DRXDictionary::Register("DRXGSMTestElementA", IID_DRXIGSMMultiSelAccess, CreateTestElementAccess) &&
    DRXDictionary::Register("DRXGSMTestElementB", IID_DRXIGSMMultiSelAccess, CreateTestElementAccess);

// A test element type that builds: it succeeds when its input is set and
// has geometry, and fails with an update error otherwise (as a template,
// which has no input, would).
class TestElementBuild : public DRXExtension<DRXIBuild> {
 public:
  using DRXExtension<DRXIBuild>::DRXExtension;
  HRESULT Build() override {
    auto* self = dynamic_cast<DRXSpecObject*>(GetExtendedObject());
    const DRXAttrValue* v = self->FindAttribute(kElementComponent, DRXAttrType::SpecObj, 0);
    DRXSpecObject* input = v && !v->objects.empty() ? self->Resolve(v->objects[0]) : nullptr;
    const bool built = input && input->GetGeometry();
    // Success clears the error of an earlier failed build. The status becomes 1 for built and 0
    // for failed; the update test sees 2 on features that were not built yet.
    self->SetUpdateError(built ? nullptr : new DRXError("NoInput", "DRXGSMTest"));
    self->SetResultStatus(built ? 1 : 0);
    return built ? S_OK : E_FAIL;
  }
  // Lists nothing although the build reads an input, so the link to the datum is visible through
  // the attribute only.
  HRESULT ListBuildInputs(DRXBaseUnknown*, std::vector<DRXSpecObject*>&) override { return S_OK; }
};
DRXBaseUnknown* CreateTestElementBuild(DRXBaseUnknown* e) {
  return new TestElementBuild(e);
}
const bool g_builtType =
    DRXRegisterLateType("DRXGSMTestBuilt") &&
    DRXDictionary::Register("DRXGSMTestBuilt", IID_DRXIGSMMultiSelAccess, CreateTestElementAccess) &&
    DRXDictionary::Register("DRXGSMTestBuilt", IID_DRXIBuild, CreateTestElementBuild);

class GSMPart {
 public:
  // The raw pointers kept here are used only while document_ holds the document, so a test must
  // not let them outlive its GSMPart.
  GSMPart() : document_(DRXAdopt(new DRXDocument("Part"))) {
    EXPECT_TRUE(g_elementTypes);
    model_ = DRXGetPartModel(document_);
    for (int k = 0; k < 3; ++k) {
      DRXBody* body = document_->AddBody("Datum" + std::to_string(k));
      // Each datum gets a shell of its own, which gives it the geometry TestElementBuild asks for
      // and the face the B-rep test refers to.
      body->AddMember(KorBrTest_make_shell(KorBrTest_make_bicubic_face()));
      inputs_.push_back(model_->CreateDatum(body));
    }
    tmpl_ = model_->CreateFeature("DRXGSMTestElementA", nullptr);
    tmpl_->SetAttribute(kElementComponent, DRXAttrType::Double, 0, DRXAttrValue{{2.5}, {}, {}, {}});
    // This reference sits under the same key as an element's input. It does not count as a held
    // input, though: the tests can still bring inputs_[2] into the multi-selection.
    tmpl_->SetAttribute(kElementComponent, DRXAttrType::SpecObj, 0, DRXAttrValue{{}, {}, {inputs_[2]->GetId()}, {}});
    ms_ = DRXGSMCreateMultiSel(model_, tmpl_);
  }
  // A switch armed but not used up would otherwise break a call in the next test of the same
  // process.
  ~GSMPart() { DRXOMClearFailures(); }
  DRXPartModel* model_ = nullptr;
  DRXSpecObject* tmpl_ = nullptr;
  DRXSpecObject* ms_ = nullptr;
  std::vector<DRXSpecObject*> inputs_;

 private:
  DRX_var<DRXDocument> document_;
};

// Returns the elements in the multi-selection's order. The handles are released on return, so the
// pointers hold only as long as the model keeps the elements; they must not be used after a
// removal or a manager build.
std::vector<DRXSpecObject*> ElementsOf(DRXSpecObject* ms) {
  std::vector<DRXBaseUnknown_var> list;
  DRXIGSMMultiSel_var(static_cast<DRXBaseUnknown*>(ms))->GetElements(list);
  std::vector<DRXSpecObject*> out;
  for (auto& e : list) out.push_back(dynamic_cast<DRXSpecObject*>(e->GetImpl()));
  return out;
}
}  // namespace

// Follows one input list through its changes: datums 1 and 0 are added, 1 is replaced by 2, 2 is
// removed, then the rest. Refused calls are mixed in to show that they leave the list alone.
TEST(GSMMultiSel, InputsMakeTemplateCopiesInOrderAndAreRefusedTwice) {
  GSMPart p;
  ASSERT_TRUE(p.ms_);
  EXPECT_EQ(p.tmpl_->GetParent(), p.ms_);
  DRXIGSMMultiSel_var host(static_cast<DRXBaseUnknown*>(p.ms_));
  // Datum 1 goes in before datum 0, so the checks can tell the order of adding from the order of
  // creation.
  ASSERT_EQ(host->AddInput(p.inputs_[1], 1), S_OK);
  ASSERT_EQ(host->AddInput(p.inputs_[0], 1), S_OK);
  EXPECT_EQ(host->AddInput(p.inputs_[0], 1), E_FAIL);
  EXPECT_EQ(host->AddInput(nullptr, 1), E_FAIL);
  EXPECT_EQ(host->AddInput(p.inputs_[2], 3), E_FAIL);
  DRXOMFailNext(DRXOMFailPoint::GSMAddInput);
  // Datum 2 with type 1 would be a valid input, so the refusal comes from the switch; the size
  // check below shows that no half-made element stays behind.
  EXPECT_EQ(host->AddInput(p.inputs_[2], 1), E_FAIL);
  const std::vector<DRXSpecObject*> elements = ElementsOf(p.ms_);
  ASSERT_EQ(elements.size(), 2u);
  for (DRXSpecObject* e : elements) {
    EXPECT_STREQ(e->GetInstanceLateType(), "DRXGSMTestElementA");
    EXPECT_EQ(e->GetParent(), p.ms_);
    EXPECT_EQ(e->FindAttribute(kElementComponent, DRXAttrType::Double, 0)->numbers, std::vector<double>{2.5});
  }
  std::vector<DRXBaseUnknown_var> inputs;
  ASSERT_EQ(host->GetInputs(inputs, 1), S_OK);
  ASSERT_EQ(inputs.size(), 2u);  // the template's own spec object was not copied
  EXPECT_EQ(inputs[0]->GetImpl(), p.inputs_[1]);
  EXPECT_EQ(inputs[1]->GetImpl(), p.inputs_[0]);
  // Starting at -1 proves that the call writes the 0. Asking for the count of unused type 2
  // succeeds, while adding with type 3 was refused.
  int count = -1;
  EXPECT_EQ(host->GetInputCount(count, 2), S_OK);
  EXPECT_EQ(count, 0);

  ASSERT_EQ(host->ReplaceInput(p.inputs_[1], p.inputs_[2], 1), S_OK);
  // The same element pointers in the same order: a replacement changes the input inside the
  // element and does not recreate it.
  EXPECT_EQ(ElementsOf(p.ms_), elements);
  EXPECT_EQ(host->ReplaceInput(p.inputs_[2], p.inputs_[0], 1), E_FAIL);  // held already
  DRXOMFailNext(DRXOMFailPoint::GSMRemoveInput);
  EXPECT_EQ(host->RemoveInput(p.inputs_[2], 1), E_FAIL);
  // The refused removal must not have dropped the element already; the same call succeeds once the
  // switch is spent.
  EXPECT_EQ(ElementsOf(p.ms_).size(), 2u);
  ASSERT_EQ(host->RemoveInput(p.inputs_[2], 1), S_OK);
  // The inputs were datum 2 and datum 0 at this point, so the element of datum 0, the second one,
  // is left.
  EXPECT_EQ(ElementsOf(p.ms_), std::vector<DRXSpecObject*>{elements[1]});
  ASSERT_EQ(host->RemoveAllInputs(1), S_OK);
  EXPECT_TRUE(ElementsOf(p.ms_).empty());
}

TEST(GSMMultiSel, ManagerTurnsElementsIntoTheTemplateTypeAndBuildsTheSameMultiSelection) {
  GSMPart p;
  DRXIGSMMultiSel_var host(static_cast<DRXBaseUnknown*>(p.ms_));
  ASSERT_EQ(host->AddInput(p.inputs_[0], 1), S_OK);
  ASSERT_EQ(host->AddInput(p.inputs_[1], 1), S_OK);
  // Differs from the first template in type and number (B and 7.0 against A and 2.5), so the
  // checks after Update catch an element that took over only one of them.
  DRXSpecObject* other = p.model_->CreateFeature("DRXGSMTestElementB", p.ms_);
  other->SetAttribute(kElementComponent, DRXAttrType::Double, 0, DRXAttrValue{{7.0}, {}, {}, {}});

  DRXIGSMMultiSelManager* manager = nullptr;
  ASSERT_EQ(DRXGSMCreateMultiSelManager(manager), S_OK);
  DRX_var<DRXIGSMMultiSelManager> held(manager, DRXAdoptRef);
  ASSERT_EQ(held->Update(p.ms_, other), S_OK);
  EXPECT_EQ(host->GetTemplate(), static_cast<DRXBaseUnknown*>(other));
  std::vector<DRXBaseUnknown_var> inputs;
  host->GetInputs(inputs, 1);
  // The update changes what the elements are but keeps their inputs: still two, with datum 0
  // first.
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0]->GetImpl(), p.inputs_[0]);
  for (DRXSpecObject* e : ElementsOf(p.ms_)) {
    EXPECT_STREQ(e->GetInstanceLateType(), "DRXGSMTestElementB");
    EXPECT_EQ(e->FindAttribute(kElementComponent, DRXAttrType::Double, 0)->numbers, std::vector<double>{7.0});
  }

  DRXIGSMFactory_var factory(static_cast<DRXBaseUnknown*>(p.ms_));
  DRXBaseUnknown_var built;
  // Kept from before the build, as the list read afterwards must start with a different object.
  const std::vector<DRXSpecObject*> before = ElementsOf(p.ms_);
  ASSERT_EQ(held->Build(factory, p.ms_, built), S_OK);
  EXPECT_EQ(built->GetImpl(), p.ms_);
  EXPECT_EQ(ElementsOf(p.ms_).size(), 2u);
  EXPECT_NE(ElementsOf(p.ms_)[0], before[0]);  // recreated from the template
  DRXOMFailNext(DRXOMFailPoint::GSMBuild);
  EXPECT_EQ(held->Build(factory, p.ms_, built), E_FAIL);
  // The handle still held the multi-selection from the successful build, so this shows that a
  // failed one empties it.
  EXPECT_FALSE(built);
  DRXOMFailNext(DRXOMFailPoint::GSMCreateManager);
  DRXIGSMMultiSelManager* none = nullptr;
  EXPECT_EQ(DRXGSMCreateMultiSelManager(none), E_FAIL);
  EXPECT_EQ(none, nullptr);
}

// The templates (the one the elements copy and a second one kept beside it)
// have no input: neither the multi-selection's update nor the part's builds
// them, so they never fail it. The multi-selection reports its elements.
TEST(GSMMultiSel, TemplatesNeverFailTheUpdateAndTheMultiSelectionReportsItsElements) {
  ASSERT_TRUE(g_builtType);
  GSMPart p;
  DRXSpecObject* tmpl = p.model_->CreateFeature("DRXGSMTestBuilt", nullptr);
  DRXSpecObject* ms = DRXGSMCreateMultiSel(p.model_, tmpl);
  ASSERT_TRUE(ms);
  // A child of the multi-selection made directly and not through AddInput, so it counts as a
  // template and not as a fourth element.
  DRXSpecObject* beside = p.model_->CreateFeature("DRXGSMTestBuilt", ms);
  DRXIGSMMultiSel_var host(static_cast<DRXBaseUnknown*>(ms));
  for (DRXSpecObject* input : p.inputs_) ASSERT_EQ(host->AddInput(input, 1), S_OK);
  const std::vector<DRXSpecObject*> elements = ElementsOf(ms);
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_TRUE(DRXGSMIsTemplate(tmpl));
  EXPECT_TRUE(DRXGSMIsTemplate(beside));
  EXPECT_TRUE(DRXGSMIsTemplate(p.tmpl_));
  // The cast gives the list one element type; the null entry checks that the question may be asked
  // of no object and is answered with false.
  for (const DRXSpecObject* other : {elements[0], elements[2], ms, p.inputs_[0], static_cast<DRXSpecObject*>(nullptr)})
    EXPECT_FALSE(DRXGSMIsTemplate(other));

  // Status 2 is the state before the first update. It goes to 1 when the elements build, and to 0
  // further down when one of them fails.
  EXPECT_EQ(ms->GetResultStatus(), 2);
  EXPECT_EQ(ms->Update(), S_OK);
  EXPECT_EQ(ms->GetResultStatus(), 1);
  EXPECT_EQ(ms->GetUpdateError(), nullptr);
  for (DRXSpecObject* e : elements) EXPECT_EQ(e->GetResultStatus(), 1);
  EXPECT_EQ(tmpl->GetResultStatus(), 2);  // never built
  EXPECT_EQ(beside->GetResultStatus(), 2);
  EXPECT_TRUE(ms->IsUpToDate());
  // The part's own update walks more than this multi-selection, yet it too must pass over the
  // templates, including the fixture's.
  EXPECT_EQ(p.model_->Update(), S_OK);
  EXPECT_EQ(tmpl->GetResultStatus(), 2);

  // An element that fails fails its multi-selection, with the element's error.
  DRXIGSMMultiSelAccess_var(static_cast<DRXBaseUnknown*>(elements[1]))->SetElem(nullptr, 1);
  // Only an attribute of one element was changed, and that alone must make the multi-selection
  // above it out of date.
  EXPECT_FALSE(ms->IsUpToDate());
  EXPECT_EQ(ms->Update(), E_FAIL);
  EXPECT_EQ(elements[1]->GetResultStatus(), 0);
  EXPECT_EQ(ms->GetResultStatus(), 0);
  ASSERT_NE(ms->GetUpdateError(), nullptr);
  // Compares pointers: the multi-selection hands on the element's own error object and not a copy
  // with the same text.
  EXPECT_EQ(ms->GetUpdateError(), elements[1]->GetUpdateError());
  // Given its input back, it builds, and so does the multi-selection.
  DRXIGSMMultiSelAccess_var(static_cast<DRXBaseUnknown*>(elements[1]))->SetElem(p.inputs_[1], 1);
  EXPECT_EQ(ms->Update(), S_OK);
  EXPECT_EQ(ms->GetResultStatus(), 1);
  EXPECT_EQ(ms->GetUpdateError(), nullptr);
}

TEST(GSMMultiSel, DescendantsRedrawsAndBRepDuplicates) {
  GSMPart p;
  DRXIDescendants_var descendants(static_cast<DRXBaseUnknown*>(p.ms_));
  // Three answers are told apart: 1 for an object below the multi-selection, 0 for one elsewhere
  // in the part, -1 for null.
  EXPECT_EQ(descendants->IsDescendant(p.tmpl_), 1);
  EXPECT_EQ(descendants->IsDescendant(p.inputs_[0]), 0);
  EXPECT_EQ(descendants->IsDescendant(nullptr), -1);
  // Building the fixture may already have counted redraws, so only the difference of one is
  // checked.
  const int redraws = DRXRedrawCount(p.ms_);
  DRXIRedrawEvent_var(static_cast<DRXBaseUnknown*>(p.ms_))->Redraw();
  EXPECT_EQ(DRXRedrawCount(p.ms_), redraws + 1);

  DRXSpecObject* face = p.model_->CreateBRepReference(p.inputs_[0], 0, 0);
  DRXIMfBRep_var brep(static_cast<DRXBaseUnknown*>(face));
  ASSERT_TRUE(brep);
  EXPECT_FALSE(DRXIMfBRep_var(static_cast<DRXBaseUnknown*>(p.inputs_[0])));  // a datum is no reference
  DRXBaseUnknown_var owner = DRXAdopt(brep->GetOwnerObject());
  EXPECT_EQ(owner->GetImpl(), p.inputs_[0]);
  DRXBaseUnknown_var duplicate;
  ASSERT_EQ(
      DRXIFeaturize_var(static_cast<DRXBaseUnknown*>(face))->Featurize(DRXIFeaturize::MfDuplicateFeature, duplicate),
      S_OK);
  // The duplicate must be a new spec object that still stands for the same B-rep element, hence
  // different pointers but a true IsSameAs.
  EXPECT_NE(duplicate->GetImpl(), face);
  EXPECT_TRUE(brep->IsSameAs(duplicate));
  // Mode 0 is refused on the same reference that was just duplicated, so the mode alone decides
  // here.
  EXPECT_EQ(DRXIFeaturize_var(static_cast<DRXBaseUnknown*>(face))->Featurize(0, duplicate), E_FAIL);
}
