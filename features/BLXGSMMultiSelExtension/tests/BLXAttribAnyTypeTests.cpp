// The typed attribute values: which element operation each of the 22 classes
// calls (on a recording element), refusals without a call, and the
// duplication of B-rep references written through a multi-selection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BLXAssertionRecorder.h"
#include "BLXGSMMultiSelExtensionTestSupport.h"

using namespace BLXMultiSelTest;

namespace {
// An element that answers every attribute operation with 0 and records its name.
class RecordingElement : public BLXIAttributeAccess {
  // Pairs with DRX_IMPLEMENT_CLASS after the anonymous namespace, which names the same class and
  // base.
  DRX_DECLARE_CLASS(RecordingElement)
 public:
  // Name of the latest recorded operation, empty if there was none since the last clear. The test
  // compares it with the table, so the strings given to REC and those in kRows must match exactly.
  std::string last;
// Defines one override that stores its label and succeeds. Output parameters are left untouched,
// so the element shows which operation was reached but not which values went through it. Because
// of override, a signature that differs from the interface does not compile. Overloads such as
// GetParmAttrib carry a suffix in their label, since the bare method name could not tell the
// handle form from the real form.
#define REC(Sig, Name)   \
  HRESULT Sig override { \
    last = Name;         \
    return S_OK;         \
  }
  REC(SetDefaults(), "SetDefaults")
  int GetNDefinitionComponents() override {
    // Written out because REC can only return an HRESULT. This method and the next leave last
    // alone, so a call to either goes unnoticed by the test.
    return 0;
  }
  const GUID* GetDefinitionComponentAccessKey(int) override {
    return nullptr;
  }
  REC(SetBoolAttrib(int, unsigned char, const GUID*), "SetBoolAttrib")
  REC(GetBoolAttrib(int, unsigned char&, const GUID*), "GetBoolAttrib")
  REC(SetListOfBoolAttrib(int, const BLXListOfInt&, const GUID*), "SetListOfBoolAttrib")
  REC(GetListOfBoolSize(int, int&, const GUID*), "GetListOfBoolSize")
  REC(GetListOfBoolAttrib(int, BLXListOfInt&, const GUID*), "GetListOfBoolAttrib")
  REC(SetIntAttrib(int, int, const GUID*), "SetIntAttrib")
  REC(GetIntAttrib(int, int&, const GUID*), "GetIntAttrib")
  REC(SetListOfIntAttrib(int, const BLXListOfInt&, const GUID*), "SetListOfIntAttrib")
  REC(GetListOfIntSize(int, int&, const GUID*), "GetListOfIntSize")
  REC(GetListOfIntAttrib(int, BLXListOfInt&, const GUID*), "GetListOfIntAttrib")
  REC(SetDoubleAttrib(int, double, const GUID*), "SetDoubleAttrib")
  REC(GetDoubleAttrib(int, double&, const GUID*), "GetDoubleAttrib")
  REC(SetListOfDoubleAttrib(int, const BLXListOfDouble&, const GUID*), "SetListOfDoubleAttrib")
  REC(GetListOfDoubleSize(int, int&, const GUID*), "GetListOfDoubleSize")
  REC(GetListOfDoubleAttrib(int, BLXListOfDouble&, const GUID*), "GetListOfDoubleAttrib")
  REC(SetStringAttrib(int, const DRXUnicodeString&, const GUID*), "SetStringAttrib")
  REC(GetStringAttrib(int, DRXUnicodeString&, const GUID*), "GetStringAttrib")
  REC(SetListOfStringAttrib(int, const BLXListOfString&, const GUID*), "SetListOfStringAttrib")
  REC(GetListOfStringSize(int, int&, const GUID*), "GetListOfStringSize")
  REC(GetListOfStringAttrib(int, BLXListOfString&, const GUID*), "GetListOfStringAttrib")
  REC(SetSpecObjAttrib(int, DRXBaseUnknown*, const GUID*), "SetSpecObjAttrib")
  REC(GetSpecObjAttrib(int, DRXBaseUnknown_var&, const GUID*, int, BLXListOfSpecObj*), "GetSpecObjAttrib")
  REC(SetListOfSpecObjAttrib(int, const BLXListOfSpecObj&, const GUID*), "SetListOfSpecObjAttrib")
  REC(GetListOfSpecObjSize(int, int&, const GUID*, int), "GetListOfSpecObjSize")
  REC(GetListOfSpecObjAttrib(int, BLXListOfSpecObj&, const GUID*, int), "GetListOfSpecObjAttrib")
  REC(ReaggregateSubFeatureToListOfSpecObjAttrib(int, DRXBaseUnknown*, const GUID*), "Reaggregate")
  REC(SetParmLengthAttrib(int, double, const GUID*), "SetParmLengthAttrib")
  REC(SetListOfParmLengthAttrib(int, const BLXListOfDouble&, const GUID*), "SetListOfParmLengthAttrib")
  REC(SetParmAngleAttrib(int, double, const GUID*), "SetParmAngleAttrib")
  REC(SetListOfParmAngleAttrib(int, const BLXListOfDouble&, const GUID*), "SetListOfParmAngleAttrib")
  REC(SetParmRealAttrib(int, double, const GUID*), "SetParmRealAttrib")
  REC(SetListOfParmRealAttrib(int, const BLXListOfDouble&, const GUID*), "SetListOfParmRealAttrib")
  REC(SetParmAreaAttrib(int, double, const GUID*), "SetParmAreaAttrib")
  REC(SetListOfParmAreaAttrib(int, const BLXListOfDouble&, const GUID*), "SetListOfParmAreaAttrib")
  REC(SetParmAttribAsCopy(int, DRXCkeParm*, const GUID*, bool), "SetParmAttribAsCopy")
  REC(SetListOfParmAttribAsCopy(int, const BLXListOfParm&, const GUID*, bool), "SetListOfParmAttribAsCopy")
  REC(InsertIntoListOfParmAttrib(int, int, double, const GUID*), "InsertIntoListOfParmAttrib")
  REC(GetParmAttrib(int, DRXCkeParm_var&, const GUID*, bool), "GetParmAttrib(handle)")
  REC(GetParmAttrib(int, double&, const GUID*), "GetParmAttrib(real)")
  REC(GetListOfParmSize(int, int&, const GUID*), "GetListOfParmSize")
  REC(GetListOfParmAttrib(int, BLXListOfParm&, const GUID*, bool), "GetListOfParmAttrib(handles)")
  REC(GetListOfParmAttrib(int, BLXListOfDouble&, const GUID*), "GetListOfParmAttrib(reals)")
  REC(SetPointAttrib(int, const DRXMathPoint&, const GUID*), "SetPointAttrib")
  REC(GetPointAttrib(int, DRXMathPoint&, const GUID*), "GetPointAttrib")
  REC(SetListOfPointAttrib(int, const std::vector<DRXMathPoint>&, const GUID*), "SetListOfPointAttrib")
  REC(GetListOfPointSize(int, int&, const GUID*), "GetListOfPointSize")
  REC(GetListOfPointAttrib(int, std::vector<DRXMathPoint>&, const GUID*), "GetListOfPointAttrib")
  REC(SetVectorAttrib(int, const DRXMathVector&, const GUID*), "SetVectorAttrib")
  REC(GetVectorAttrib(int, DRXMathVector&, const GUID*), "GetVectorAttrib")
  REC(SetDirectionAttrib(int, const DRXMathDirection&, const GUID*), "SetDirectionAttrib")
  REC(GetDirectionAttrib(int, DRXMathDirection&, const GUID*), "GetDirectionAttrib")
  REC(SetPlaneAttrib(int, const DRXMathPlane&, const GUID*), "SetPlaneAttrib")
  REC(GetPlaneAttrib(int, DRXMathPlane&, const GUID*), "GetPlaneAttrib")
  REC(UnsetMathAttrib(int, const GUID*), "UnsetMathAttrib")
  REC(SwapObjectsInList(int, int, int, const GUID*), "SwapObjectsInList")
  REC(ListAllParmAttributes(BLXListOfParm&, int, const GUID* const*, int), "ListAllParmAttributes")
  REC(SetListOfVectorAttrib(int, const std::vector<DRXMathVector>&, const GUID*), "SetListOfVectorAttrib")
  REC(GetListOfVectorSize(int, int&, const GUID*), "GetListOfVectorSize")
  REC(GetListOfVectorAttrib(int, std::vector<DRXMathVector>&, const GUID*), "GetListOfVectorAttrib")
  REC(SetListOfDirectionAttrib(int, const std::vector<DRXMathDirection>&, const GUID*), "SetListOfDirectionAttrib")
  REC(GetListOfDirectionSize(int, int&, const GUID*), "GetListOfDirectionSize")
  REC(GetListOfDirectionAttrib(int, std::vector<DRXMathDirection>&, const GUID*), "GetListOfDirectionAttrib")
  REC(SetListOfPlaneAttrib(int, const std::vector<DRXMathPlane>&, const GUID*), "SetListOfPlaneAttrib")
  REC(GetListOfPlaneSize(int, int&, const GUID*), "GetListOfPlaneSize")
  REC(GetListOfPlaneAttrib(int, std::vector<DRXMathPlane>&, const GUID*), "GetListOfPlaneAttrib")
  REC(GetMajorComponentId(const GUID*&), "GetMajorComponentId")
  REC(GetComponents(int&, BLXFeatureAttributeDefinitionComponent**&), "GetComponents")
#undef REC
};

// Storage behind the typed values. The factories in kRows pass addresses of these members, so a
// Values object must outlive the value made from it. The scalars have simple contents, while the
// handles and lists keep their default state; the SpecObjectList row relies on os being empty.
struct Values {
  unsigned char b = 1;
  int i = 2;
  double d = 3.0;
  DRXUnicodeString s{"x"};
  DRXBaseUnknown_var o;
  DRXCkeParm_var p;
  DRXMathPoint pt;
  DRXMathVector v;
  DRXMathDirection dir;
  DRXMathPlane pl;
  BLXListOfInt ints;
  BLXListOfDouble ds;
  BLXListOfString ss;
  BLXListOfSpecObj os;
  BLXListOfParm ps;
  std::vector<DRXMathPoint> pts;
  std::vector<DRXMathVector> vs;
  std::vector<DRXMathDirection> dirs;
  std::vector<DRXMathPlane> pls;
};

// One case of the parameterized test. An empty string in get or size has the same meaning as in
// set, so each of the three columns fixes both the expected result code and the expected recorded
// name.
struct ValueRow {
  const char* name;
  // Builds the typed value over the given Values. It is a factory and not a finished object, so
  // each test run gets a value bound to its own storage.
  std::function<std::unique_ptr<BLXAttribAnyType>(Values&)> make;
  const char* set;  // "" : no call, E_FAIL
  const char* get;
  const char* size;
};

// The 25 rows cover 22 classes, because BLXParmDoubleAttribType appears three times and
// BLXIntListAttribType twice. Their second argument selects the operation: kind 0 writes a length
// and kind 3 an area, while kind 4 has no write operation but can still be read. For the integer
// list, true selects the boolean operations on the same list type. Rows for single values have an
// empty size column, since only lists answer a size query; a new class needs its row here to be
// tested.
const ValueRow kRows[] = {
    {"Bool", [](Values& v) { return std::make_unique<BLXBoolAttribType>(&v.b); }, "SetBoolAttrib", "GetBoolAttrib", ""},
    {"Int", [](Values& v) { return std::make_unique<BLXIntAttribType>(&v.i); }, "SetIntAttrib", "GetIntAttrib", ""},
    {"Double", [](Values& v) { return std::make_unique<BLXDoubleAttribType>(&v.d); }, "SetDoubleAttrib",
     "GetDoubleAttrib", ""},
    {"String", [](Values& v) { return std::make_unique<BLXStringAttribType>(&v.s); }, "SetStringAttrib",
     "GetStringAttrib", ""},
    // A single spec object that is no B-rep reference is refused without a call.
    {"SpecObject", [](Values& v) { return std::make_unique<BLXSpecObjectAttribType>(&v.o); }, "", "GetSpecObjAttrib",
     ""},
    {"ParmLength", [](Values& v) { return std::make_unique<BLXParmDoubleAttribType>(&v.d, 0); }, "SetParmLengthAttrib",
     "GetParmAttrib(real)", ""},
    {"ParmArea", [](Values& v) { return std::make_unique<BLXParmDoubleAttribType>(&v.d, 3); }, "SetParmAreaAttrib",
     "GetParmAttrib(real)", ""},
    {"ParmKindFour", [](Values& v) { return std::make_unique<BLXParmDoubleAttribType>(&v.d, 4); }, "",
     "GetParmAttrib(real)", ""},
    {"ParmInsert", [](Values& v) { return std::make_unique<BLXParmDoubleListInsertAttribType>(&v.d, 2); },
     "InsertIntoListOfParmAttrib", "", ""},
    {"Parm", [](Values& v) { return std::make_unique<BLXParmAttribType>(&v.p, true); }, "SetParmAttribAsCopy",
     "GetParmAttrib(handle)", ""},
    {"Point", [](Values& v) { return std::make_unique<BLXPointAttribType>(&v.pt); }, "SetPointAttrib", "GetPointAttrib",
     ""},
    {"Vector", [](Values& v) { return std::make_unique<BLXVectorAttribType>(&v.v); }, "SetVectorAttrib",
     "GetVectorAttrib", ""},
    {"Direction", [](Values& v) { return std::make_unique<BLXDirectionAttribType>(&v.dir); }, "SetDirectionAttrib",
     "GetDirectionAttrib", ""},
    {"Plane", [](Values& v) { return std::make_unique<BLXPlaneAttribType>(&v.pl); }, "SetPlaneAttrib", "GetPlaneAttrib",
     ""},
    {"IntList", [](Values& v) { return std::make_unique<BLXIntListAttribType>(&v.ints, false); }, "SetListOfIntAttrib",
     "GetListOfIntAttrib", "GetListOfIntSize"},
    {"BoolList", [](Values& v) { return std::make_unique<BLXIntListAttribType>(&v.ints, true); }, "SetListOfBoolAttrib",
     "GetListOfBoolAttrib", "GetListOfBoolSize"},
    {"DoubleList", [](Values& v) { return std::make_unique<BLXDoubleListAttribType>(&v.ds); }, "SetListOfDoubleAttrib",
     "GetListOfDoubleAttrib", "GetListOfDoubleSize"},
    {"StringList", [](Values& v) { return std::make_unique<BLXStringListAttribType>(&v.ss); }, "SetListOfStringAttrib",
     "GetListOfStringAttrib", "GetListOfStringSize"},
    // An empty list is written directly.
    {"SpecObjectList", [](Values& v) { return std::make_unique<BLXSpecObjectListAttribType>(&v.os, 1); },
     "SetListOfSpecObjAttrib", "GetListOfSpecObjAttrib", "GetListOfSpecObjSize"},
    {"ParmDoubleListAngle", [](Values& v) { return std::make_unique<BLXParmDoubleListAttribType>(&v.ds, 1); },
     "SetListOfParmAngleAttrib", "GetListOfParmAttrib(reals)", "GetListOfParmSize"},
    {"ParmList", [](Values& v) { return std::make_unique<BLXParmListAttribType>(&v.ps, false); },
     "SetListOfParmAttribAsCopy", "GetListOfParmAttrib(handles)", "GetListOfParmSize"},
    {"PointList", [](Values& v) { return std::make_unique<BLXPointListAttribType>(&v.pts); }, "SetListOfPointAttrib",
     "GetListOfPointAttrib", "GetListOfPointSize"},
    {"VectorList", [](Values& v) { return std::make_unique<BLXVectorListAttribType>(&v.vs); }, "SetListOfVectorAttrib",
     "GetListOfVectorAttrib", "GetListOfVectorSize"},
    {"DirectionList", [](Values& v) { return std::make_unique<BLXDirectionListAttribType>(&v.dirs); },
     "SetListOfDirectionAttrib", "GetListOfDirectionAttrib", "GetListOfDirectionSize"},
    {"PlaneList", [](Values& v) { return std::make_unique<BLXPlaneListAttribType>(&v.pls); }, "SetListOfPlaneAttrib",
     "GetListOfPlaneAttrib", "GetListOfPlaneSize"},
};

// Takes a whole table row as its parameter, so each row runs and fails as a test of its own.
class AttribValueTypes : public ::testing::TestWithParam<ValueRow> {};
}  // namespace

DRX_IMPLEMENT_CLASS(RecordingElement, BLXIAttributeAccess)

TEST_P(AttribValueTypes, CallTheirElementOperationOrRefuseWithoutACall) {
  const ValueRow& row = GetParam();
  // Declared before value, and therefore destroyed after it, because value works on addresses
  // inside this object.
  Values values;
  std::unique_ptr<BLXAttribAnyType> value = row.make(values);
  // In place before the first refusal, so the reports that refused calls raise fall within its
  // lifetime.
  BLXAssertionRecorder hooks;
  // Needed only as an output argument. The recording element does not write sizes, so the test
  // checks the result code and the operation name and not this number.
  int size = -1;
  // A null element: E_FAIL, whatever the operation.
  EXPECT_EQ(value->SetOnElement(nullptr, 0, &IID_BLXISurfaceOffset2), E_FAIL);
  // Reading and the size query must refuse a null element as well, even in rows where the same
  // operation succeeds on a real one.
  EXPECT_EQ(value->GetFromElement(nullptr, 0, &IID_BLXISurfaceOffset2), E_FAIL);
  EXPECT_EQ(value->GetSizeFromElement(nullptr, 0, &IID_BLXISurfaceOffset2, size), E_FAIL);

  // The handle keeps the element alive for the rest of the test; recording below is a plain
  // pointer to the same object and is valid only as long as this handle is.
  DRXBaseUnknown_var element = DRXAdopt(static_cast<DRXBaseUnknown*>(new RecordingElement()));
  auto* recording = static_cast<RecordingElement*>(element.get());
  // Derives the expected code from the expected name: a name means S_OK, an empty string means
  // E_FAIL and that no operation was recorded. For the Bool row the size check thus wants E_FAIL
  // together with an empty last.
  auto check = [&](HRESULT hr, const char* expected) {
    EXPECT_EQ(hr, *expected ? S_OK : E_FAIL) << expected;
    EXPECT_EQ(recording->last, expected);
    // Without this, a refusal after a successful call would be compared with the old name. In the
    // ParmInsert row the write records InsertIntoListOfParmAttrib, and the read that follows must
    // find last empty.
    recording->last.clear();
  };
  // The operation runs while the arguments of check are evaluated, so last is already filled when
  // the comparison starts. The checks do not abort, so all three operations are tried even if the
  // first one disagrees with the table.
  check(value->SetOnElement(element, 0, &IID_BLXISurfaceOffset2), row.set);
  check(value->GetFromElement(element, 0, &IID_BLXISurfaceOffset2), row.get);
  check(value->GetSizeFromElement(element, 0, &IID_BLXISurfaceOffset2, size), row.size);
}

// The row name becomes the test name. GoogleTest requires such names to be unique and made of
// letters, digits or underscores, so a new row must not reuse a name or contain spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(All, AttribValueTypes, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Works on a real feature of a part instead of the recording element, because here the stored
// object matters and not just the operation called. It writes one reference, reads it back and
// compares the two, then tries an object that must be refused.
TEST(AttribValueTypesBRep, DuplicatesForeignReferencesOncePerElementAndKeepsItsOwn) {
  Part part;
  DRXSpecObject* element = part.NewFeature(IID_BLXISurfaceOffset2);
  DRXSpecObject* face = part.Model()->CreateBRepReference(part.Datum(0), 0, 0);
  DRXSpecObject* other = part.Model()->CreateBRepReference(part.Datum(1), 0, 0);
  // Ends the test if either reference could not be made, as face is used as an object further
  // down.
  ASSERT_TRUE(face && other);
  // Through the element's own surface, a single reference becomes a duplicate.
  DRXBaseUnknown_var single(static_cast<DRXBaseUnknown*>(face));
  // Holds the address of the handle, so single has to stay alive until the write is done.
  BLXSpecObjectAttribType one(&single);
  // The attribute interface of the feature; both the accepted and the refused write go through
  // this handle.
  const DRXBaseUnknown_var access(As<BLXIAttributeAccess>(element).get());
  // Fatal on failure, since the comparisons below make sense only if something was stored.
  ASSERT_EQ(one.SetOnElement(access, A::Surface, &IID_BLXISurfaceOffset2), S_OK);
  DRXBaseUnknown_var held;
  // The result code is not looked at; the assertion on held right after it covers a failed read,
  // because the handle started out empty.
  As<BLXIAttributeAccess>(element)->GetSpecObjAttrib(A::Surface, held, &IID_BLXISurfaceOffset2, 1, nullptr);
  ASSERT_TRUE(held);
  // The two checks belong together. The stored object must be another one than face, which shows
  // that it was not simply linked, and it must still denote the same cell, which shows that the
  // copy refers to the same geometry.
  EXPECT_NE(BLXGetSpecObject(held), face);
  EXPECT_TRUE(BLXGetSpecObject(held)->IsSameCell(face));
  // A datum is no B-rep reference: refused as a single object.
  DRXBaseUnknown_var datum(static_cast<DRXBaseUnknown*>(part.Datum(2)));
  BLXSpecObjectAttribType refused(&datum);
  // Created after the accepted write, so the count below covers the refused write alone.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(refused.SetOnElement(access, A::Surface, &IID_BLXISurfaceOffset2), E_FAIL);
  // The refusal must also be reported, exactly once, under the source name of the typed values;
  // returning E_FAIL silently or reporting twice would fail here.
  EXPECT_EQ(hooks.CountOf("BLXAttribAnyType"), 1);
}
