// The part model: spec-object hierarchy and removal, B-rep references and the
// cell order, the update of features through their builds, and the part model
// in "DRXPart" files: round trip and refusal of malformed model sections.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXObjectModelerTestSupport.h"
#include "DRXPartModel.h"
#include "KorBrTestShapes.h"

namespace {
// Drives the part model with a feature type registered here, whose build clones the geometry of
// its first input. Link stores that input as an attribute under this component id, the build's
// input listing reads it back, and Update uses the listing to decide what to build and in which
// order. The fixture resets the build counter and the failure switch, which builds and tests
// share. The file tests write a real part, and the malformed cases edit the lines of its model
// section before reading it.
const GUID kPartTestComponent = DRXGuidFromText("6A0E2C51-9D34-4B78-A1F5-3E8C7B2D0F46");

// A build that counts its calls and keeps a copy of its first input's geometry.
int g_partTestBuilds = 0;
// Makes each build fail while set. The fixture clears it before and after a test, so a failure
// cannot spread to the next one.
bool g_partTestFailBuild = false;
class PartTestBuild : public DRXExtension<DRXIBuild> {
 public:
  using DRXExtension<DRXIBuild>::DRXExtension;
  // Leaves both a result and a status on the feature: status 1 with a clone on success, status 0
  // without a result on failure. A feature that was never built reads 2.
  HRESULT Build() override {
    // Counted before the failure switch is looked at, so failed builds count too.
    ++g_partTestBuilds;
    auto* spec = dynamic_cast<DRXSpecObject*>(GetExtendedObject());
    if (g_partTestFailBuild) {
      spec->SetResult(nullptr);
      spec->SetResultStatus(0);
      return E_FAIL;
    }
    std::vector<DRXSpecObject*> inputs;
    ListBuildInputs(spec, inputs);
    const KorBrContainer* geometry = inputs.empty() ? nullptr : inputs[0]->GetGeometry();
    // A clone gives the feature a container of its own, so replacing the input's geometry later
    // does not touch a result already built. Without input geometry the build still succeeds, with
    // a null result.
    spec->SetResult(geometry ? geometry->clone() : nullptr);
    spec->SetResultStatus(1);
    return S_OK;
  }
  // Names the objects this feature depends on. The update needs it to build inputs first and to
  // notice that one has changed.
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override {
    auto* spec = dynamic_cast<DRXSpecObject*>(feature);
    // Null when the feature was never linked. That is not an error: the list simply stays empty.
    const DRXAttrValue* v = spec->FindAttribute(kPartTestComponent, DRXAttrType::SpecObj, 0);
    if (v && !v->objects.empty())
      if (DRXSpecObject* input = spec->Resolve(v->objects[0])) inputs.push_back(input);
    return S_OK;
  }
};
// The factory the dictionary calls when a feature of this late type is asked for its build
// interface.
DRXBaseUnknown* CreatePartTestBuild(DRXBaseUnknown* extended) {
  return DRXNew<PartTestBuild>(extended);
}

// The validator of the late type: false refuses the object, with the reason in message. One file
// test below triggers it by naming a feature "refused".
bool RefuseNamedRefused(const DRXSpecObject& object, std::string& message) {
  if (object.GetName() != "refused") return true;
  message = "refused by its type";
  return false;
}
// Registration happens during static initialisation, before any test runs. The build is registered
// only if the late type was accepted, and SetUp asserts the combined result.
const bool g_partTestTypes = DRXRegisterLateType("DRXPartTestFeatureLT", RefuseNamedRefused) &&
                             DRXDictionary::Register("DRXPartTestFeatureLT", IID_DRXIBuild, CreatePartTestBuild);

void Link(DRXSpecObject* feature, DRXSpecObject* input) {
  // The four slots of a value hold numbers, texts, object ids and parameters. A link stores the
  // input's id, not a pointer, so it can be written to a file and reads as null once the input is
  // removed.
  feature->SetAttribute(kPartTestComponent, DRXAttrType::SpecObj, 0, DRXAttrValue{{}, {}, {input->GetId()}, {}});
}

class PartModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_partTestTypes);
    g_partTestBuilds = 0;
    g_partTestFailBuild = false;
    // DRXAdopt takes over the reference that new created instead of adding another. The other
    // members of the fixture are plain pointers into what this document holds.
    document_ = DRXAdopt(new DRXDocument("Part"));
    body_ = document_->AddBody("Datum");
    // One face in a shell gives the datum one face, four edges and four vertices, the numbers the
    // cell tests count on.
    body_->AddMember(KorBrTest_make_shell(KorBrTest_make_bicubic_face()));
    model_ = DRXGetPartModel(document_);
    datum_ = model_->CreateDatum(body_);
  }
  void TearDown() override { g_partTestFailBuild = false; }

  DRX_var<DRXDocument> document_;
  DRXBody* body_ = nullptr;
  DRXPartModel* model_ = nullptr;
  DRXSpecObject* datum_ = nullptr;
};
}  // namespace

TEST_F(PartModelTest, ObjectsFormATreeAndLeaveItWithTheirChildren) {
  DRXSpecObject* container = model_->GetContainer();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(datum_->GetParent(), container);
  EXPECT_EQ(model_->CreateFeature("NoSuchTypeLT", nullptr), nullptr);
  DRXSpecObject* feature = model_->CreateFeature("DRXPartTestFeatureLT", nullptr);
  DRXSpecObject* child = model_->CreateFeature("DRXPartTestFeatureLT", feature);
  // A null parent does not leave the feature outside the tree: it goes under the insertion object.
  EXPECT_EQ(feature->GetParent(), model_->GetInsertionObject());
  Link(feature, datum_);
  // These references keep both objects alive past their removal, so the test may still question
  // them.
  DRXSpecObject_var held(child), heldFeature(feature);
  EXPECT_EQ(feature->Remove(), S_OK);
  EXPECT_TRUE(child->IsRemoved());
  EXPECT_EQ(model_->Find(child->GetId()), nullptr);
  EXPECT_EQ(feature->Remove(), E_FAIL);
  // The root container refuses removal, so the model always keeps a tree to insert into.
  EXPECT_EQ(container->Remove(), E_FAIL);
  EXPECT_EQ(container->GetChildren().size(), 1u);  // the datum
  // A link to a removed object reads null.
  DRXSpecObject* other = model_->CreateFeature("DRXPartTestFeatureLT", nullptr);
  DRXSpecObject* gone = model_->CreateFeature("DRXPartTestFeatureLT", nullptr);
  Link(other, gone);
  gone->Remove();
  // The attribute is still present and still holds the id. It is resolving the id that gives null.
  EXPECT_EQ(other->Resolve(other->FindAttribute(kPartTestComponent, DRXAttrType::SpecObj, 0)->objects[0]), nullptr);
  EXPECT_EQ(child->SetParent(other), E_FAIL);  // removed objects stay out
}

TEST_F(PartModelTest, BRepReferencesFollowTheCellOrderOfTheirOwner) {
  std::vector<const KorBrEntity*> cells;
  // Kind 0 lists faces, 1 edges and 2 vertices. Each call replaces the vector's content: after one
  // face, the edge list has 4 entries, not 5.
  DRXListCells(datum_->GetGeometry(), 0, cells);
  EXPECT_EQ(cells.size(), 1u);
  DRXListCells(datum_->GetGeometry(), 1, cells);
  EXPECT_EQ(cells.size(), 4u);
  DRXListCells(datum_->GetGeometry(), 2, cells);
  EXPECT_EQ(cells.size(), 4u);
  DRXSpecObject* edge = model_->CreateBRepReference(datum_, 1, 2);
  DRXSpecObject* same = model_->CreateBRepReference(datum_, 1, 2);
  DRXSpecObject* other = model_->CreateBRepReference(datum_, 1, 3);
  ASSERT_TRUE(edge && same && other);
  EXPECT_EQ(edge->GetOwner(), datum_);
  // Listed again because the vector holds vertices by now, and the reference with index 2 must
  // give the third edge.
  DRXListCells(datum_->GetGeometry(), 1, cells);
  EXPECT_EQ(edge->GetCell(), cells[2]);
  // Two separate reference objects count as the same cell when they point at the same edge of the
  // same owner.
  EXPECT_TRUE(edge->IsSameCell(same));
  EXPECT_FALSE(edge->IsSameCell(other));
  // An index past the four edges still makes a reference, but one without a cell, since the
  // owner's geometry may change later. An unknown kind, as in the next line, makes none.
  EXPECT_EQ(model_->CreateBRepReference(datum_, 1, 9)->GetCell(), nullptr);
  EXPECT_EQ(model_->CreateBRepReference(datum_, 3, 0), nullptr);
}

TEST_F(PartModelTest, UpdateBuildsWhatIsOutOfDateOnceDependenciesFirst) {
  DRXSpecObject* first = model_->CreateFeature("DRXPartTestFeatureLT", nullptr);
  DRXSpecObject* second = model_->CreateFeature("DRXPartTestFeatureLT", nullptr);
  Link(first, datum_);
  Link(second, first);
  EXPECT_EQ(first->GetResultStatus(), 2);
  EXPECT_FALSE(second->IsUpToDate());
  // Updating the last feature alone is enough: its input is built first, so one call makes two
  // builds.
  ASSERT_EQ(second->Update(), S_OK);
  EXPECT_EQ(g_partTestBuilds, 2);
  EXPECT_TRUE(first->IsUpToDate() && second->IsUpToDate());
  ASSERT_NE(second->GetResult(), nullptr);
  EXPECT_EQ(model_->Update(), S_OK);
  EXPECT_EQ(g_partTestBuilds, 2);  // nothing out of date

  // The datum's new geometry reaches both, transitively.
  datum_->ReplaceGeometry(KorBrTest_make_shell(KorBrTest_make_planar_square(2.0)));
  // The second feature links to the first and not to the datum, so it is out of date only because
  // staleness passes along the chain. Updating it builds both again, 2 + 2 = 4.
  EXPECT_FALSE(second->IsUpToDate());
  EXPECT_EQ(second->Update(), S_OK);
  EXPECT_EQ(g_partTestBuilds, 4);
  // An edge reference follows its owner.
  DRXSpecObject* edge = model_->CreateBRepReference(datum_, 1, 0);
  DRXSpecObject* third = model_->CreateFeature("DRXPartTestFeatureLT", nullptr);
  // The input here is the edge reference, not the datum. Replacing the datum's geometry must still
  // put the feature out of date.
  Link(third, edge);
  EXPECT_EQ(third->Update(), S_OK);
  datum_->ReplaceGeometry(KorBrTest_make_shell(KorBrTest_make_bicubic_face()));
  EXPECT_FALSE(third->IsUpToDate());
  // A failing build reports failure and still counts as built until its inputs change.
  g_partTestFailBuild = true;
  EXPECT_EQ(third->Update(), E_FAIL);
  EXPECT_EQ(third->GetResultStatus(), 0);
  EXPECT_TRUE(third->IsUpToDate());
}

TEST_F(PartModelTest, PartFilesKeepTheModel) {
  OMTestsFolder folder;
  DRXSpecObject* feature = model_->CreateFeature("DRXPartTestFeatureLT", nullptr);
  feature->SetName("Offset.1");
  Link(feature, model_->CreateBRepReference(datum_, 1, 1));
  feature->SetAttribute(kPartTestComponent, DRXAttrType::Double, 0, DRXAttrValue{{0.1}, {}, {}, {}});
  feature->SetAttribute(kPartTestComponent, DRXAttrType::StringList, 0, DRXAttrValue{{}, {"a b", ""}, {}, {}});
  feature->SetAttribute(kPartTestComponent, DRXAttrType::Point, 0, DRXAttrValue{{1, 2, 3}, {}, {}, {}});
  DRXCkeParm_var parm = DRXAdopt(model_->GetParmFactory()->CreateLength("Offset distance", 0.005));
  DRXCkeParmManipulator_var m = DRXAdopt(model_->GetParmFactory()->CreateManipulator());
  m->SetRange(0.0, 3, 9999.0, 0);
  m->SetStep(1.0);
  // Setting a second step keeps the first in the list and makes the new one current. After
  // reading, the list has two steps and the current one is 0.5.
  m->SetStep(0.5);
  parm->SetManipulator(m);
  parm->SetHidden(true);
  feature->SetAttribute(kPartTestComponent, DRXAttrType::Parm, 0, DRXAttrValue{{}, {}, {}, {parm}});
  feature->SetComponentVersion(kPartTestComponent, DRXComponentVersion{0, 1, 1});
  model_->SoftwareConfiguration().emplace_back(kPartTestComponent, 3);
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*document_, folder.Path("m.DRXPart").c_str(), message)) << message;
  DRX_var<DRXDocument> back = DRXAdopt(DRXReadPartFile(folder.Path("m.DRXPart").c_str(), message));
  ASSERT_TRUE(back) << message;
  DRXPartModel* model = DRXGetPartModel(back);
  ASSERT_EQ(model->GetObjects().size(), model_->GetObjects().size());
  DRXSpecObject* again = model->Find(feature->GetId());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetName(), "Offset.1");
  EXPECT_EQ(again->GetComponentVersion(kPartTestComponent).revision, 1);
  // Compared exactly: 0.1 has no finite binary form, so the file must hold enough digits to give
  // back the same double.
  EXPECT_EQ(again->FindAttribute(kPartTestComponent, DRXAttrType::Double, 0)->numbers[0], 0.1);
  // A text with a space inside must come back as one entry, although spaces also separate fields
  // on a line.
  EXPECT_EQ(again->FindAttribute(kPartTestComponent, DRXAttrType::StringList, 0)->texts,
            (std::vector<std::string>{"a b", ""}));
  const DRXAttrValue* p = again->FindAttribute(kPartTestComponent, DRXAttrType::Parm, 0);
  ASSERT_TRUE(p && p->parms.size() == 1 && p->parms[0]);
  EXPECT_EQ(p->parms[0]->GetValue(), 0.005);
  EXPECT_EQ(p->parms[0]->GetName(), "Offset distance");
  EXPECT_TRUE(p->parms[0]->IsHidden());
  ASSERT_NE(p->parms[0]->GetManipulator(), nullptr);
  EXPECT_EQ(p->parms[0]->GetManipulator()->GetCurrentStep(), 0.5);
  EXPECT_EQ(p->parms[0]->GetManipulator()->GetSteps().size(), 2u);
  // The link is resolved in the model that was read, which shows that ids were kept and that the
  // edge reference found its owner and cell there.
  DRXSpecObject* input = again->Resolve(again->FindAttribute(kPartTestComponent, DRXAttrType::SpecObj, 0)->objects[0]);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetCellIndex(), 1);
  EXPECT_NE(input->GetCell(), nullptr);
  EXPECT_EQ(model->SoftwareConfiguration().size(), 1u);
  // The datum must point at the body of the document just read, not merely at one with equal
  // content.
  EXPECT_EQ(model->Find(datum_->GetId())->GetDatumBody(), back->GetBodies()[0].get());
}

TEST_F(PartModelTest, AModelTheReaderCouldNotTakeBackIsNotWritten) {
  OMTestsFolder folder;
  DRXSpecObject* feature = model_->CreateFeature("DRXPartTestFeatureLT", nullptr);
  // Each of the 400 numbers needs at least 15 characters and a separator, so the list takes 6400
  // characters or more on its line. The writer has to refuse this itself, before a file exists
  // that cannot be read.
  feature->SetAttribute(kPartTestComponent, DRXAttrType::DoubleList, 0,
                        DRXAttrValue{std::vector<double>(400, 0.1234567890123), {}, {}, {}});
  std::string message;
  EXPECT_FALSE(DRXWritePartFile(*document_, folder.Path("long.DRXPart").c_str(), message));
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(std::filesystem::exists(folder.Path("long.DRXPart")));
}

namespace {
// The part file of a document with a datum and one feature, with its model
// section's lines passed through `edit`.
std::string PartFileWithModel(const std::function<void(std::vector<std::string>&)>& edit) {
  DRX_var<DRXDocument> document = DRXAdopt(new DRXDocument("Part"));
  DRXBody* body = document->AddBody("Datum");
  body->AddMember(KorBrTest_make_shell(KorBrTest_make_bicubic_face()));
  DRXPartModel* model = DRXGetPartModel(document);
  DRXSpecObject* datum = model->CreateDatum(body);
  DRXSpecObject* feature = model->CreateFeature("DRXPartTestFeatureLT", nullptr);
  Link(feature, datum);
  feature->SetAttribute(kPartTestComponent, DRXAttrType::Double, 0, DRXAttrValue{{0.5}, {}, {}, {}});
  OMTestsFolder folder;
  std::string message;
  EXPECT_TRUE(DRXWritePartFile(*document, folder.Path("p.DRXPart").c_str(), message));
  std::ifstream in(folder.Path("p.DRXPart"));
  std::vector<std::string> head, model_lines, tail;
  std::string line;
  // 0 before the model header, 1 inside the section, 2 after it. The header line is dropped here
  // and written anew after the edit.
  int section = 0;
  long count = 0;
  while (std::getline(in, line)) {
    if (section == 0 && line.rfind("model ", 0) == 0) {
      section = 1;
      count = std::stol(line.substr(6));
      continue;
    }
    // The count falls with each line taken. With 3 lines, the third brings it to 0 and moves to
    // section 2, so what follows goes to the tail. A count of 0 sends the next line straight
    // there.
    if (section == 1 && count-- > 0) {
      model_lines.push_back(line);
      if (count == 0) section = 2;
      continue;
    }
    (section == 0 ? head : tail).push_back(line);
  }
  edit(model_lines);
  std::ostringstream out;
  for (const auto& l : head) out << l << "\n";
  // Counted again after the edit, so a row that adds or drops lines is refused for its own defect
  // and not for a wrong line count.
  out << "model " << model_lines.size() << "\n";
  for (const auto& l : model_lines) out << l << "\n";
  for (const auto& l : tail) out << l << "\n";
  return out.str();
}

// Replaces `from` in the first line that starts with `prefix`.
void ReplaceIn(std::vector<std::string>& lines, const std::string& prefix, const std::string& from,
               const std::string& to) {
  // A line must both start with the prefix and hold the text, so lines with the right prefix but
  // other content are passed over.
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0 && l.find(from) != std::string::npos) {
      l.replace(l.find(from), from.size(), to);
      return;
    }
  // An edit that finds nothing would leave a good file, so the failure names the text that was
  // missing.
  ADD_FAILURE() << "no line holds " << from;
}
}  // namespace

TEST_F(PartModelTest, MalformedModelSectionsAreRefusedWhole) {
  using Edit = std::function<void(std::vector<std::string>&)>;
  struct Row {
    const char* name;
    Edit edit;
  };
  // Each row spoils one thing in a valid section. For instance, " 7 0.5" promises seven numbers
  // where one follows, id 99 belongs to no object, and body 4 does not exist in a document with
  // one body.
  const Row rows[] = {
      {"unknown late type", [](auto& l) { ReplaceIn(l, "object", "DRXPartTestFeatureLT", "SomethingElseLT"); }},
      {"non-finite number", [](auto& l) { ReplaceIn(l, "attr ", " 1 0.5", " 1 nan"); }},
      {"count beyond the line", [](auto& l) { ReplaceIn(l, "attr ", " 1 0.5", " 7 0.5"); }},
      {"link to a missing object", [](auto& l) { ReplaceIn(l, "attrobj ", " 1 2", " 1 99"); }},
      {"datum body beyond the document", [](auto& l) { ReplaceIn(l, "datum", "datum 0", "datum 4"); }},
      {"object left open", [](auto& l) { l.pop_back(); }},
      {"validator refusal", [](auto& l) { l.insert(l.end() - 1, "name refused"); }},
      {"repeated id",
       [](auto& l) {
         // The bound k + 2 guarantees that the three lines copied below exist, and adding on the
         // left avoids an unsigned underflow for a short section.
         for (std::size_t k = 0; k + 2 < l.size(); ++k)
           if (l[k].rfind("object 2 ", 0) == 0) {
             // Copied out first, because a vector must not be given iterators into itself as the
             // range to insert.
             const std::vector<std::string> copy(l.begin() + static_cast<long>(k),
                                                 l.begin() + static_cast<long>(k) + 3);
             l.insert(l.end(), copy.begin(), copy.end());
             return;
           }
         ADD_FAILURE() << "no datum object";
       }},
  };
  OMTestsFolder folder;
  for (const Row& r : rows) {
    const std::string path = folder.Path("bad.DRXPart");
    std::ofstream(path) << PartFileWithModel(r.edit);
    std::string message;
    DRXDocument* read = DRXReadPartFile(path.c_str(), message);
    EXPECT_EQ(read, nullptr) << r.name;
    if (read) read->Release();
    EXPECT_FALSE(message.empty()) << r.name;
  }
  // Truncated inside the model section.
  const std::string whole = PartFileWithModel([](auto&) {});
  const std::string path = folder.Path("cut.DRXPart");
  // Stops just before the first closing "end", so the header promises more model lines than the
  // file holds.
  std::ofstream(path) << whole.substr(0, whole.find("end\n"));
  std::string message;
  EXPECT_EQ(DRXReadPartFile(path.c_str(), message), nullptr);
  EXPECT_FALSE(message.empty());
}
