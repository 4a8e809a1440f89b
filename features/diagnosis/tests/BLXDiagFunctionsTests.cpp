// The diagnosis framework: the factory makes head-impact functions only, the
// function's attributes as the command reads them, and its update on a
// sphere (every vertex curved by one over the radius).
#include <gtest/gtest.h>

#include "BLXDiagFunctions.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXIGSMMultiSel.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"

namespace {

namespace H = BLXDiagHeadImpactAttributes;

// Holds the document that every raw pointer here leads into, so none of them may be used after the
// DiagPart is gone. Each test builds its own, and no attribute or datum carries over from one test
// to the next.
struct DiagPart {
  DiagPart() : document(DRXAdopt(new DRXDocument("Part1"))) {
    model = DRXGetPartModel(document);
    // The radius of 10 fixes the value the update test expects at each vertex: 1 / 10 = 0.1.
    sphere = Datum(KorBrTest_make_shell(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true)));
    square = Datum(KorBrTest_make_shell(KorBrTest_make_planar_square(4.0)));
  }
  // Wraps the entity in a new body of the document first, because the model makes a datum from a
  // body and not from a bare shell.
  DRXSpecObject* Datum(KorCgEntity* entity) {
    DRXBody* body = document->AddBody("Datum");
    body->AddMember(entity);
    return model->CreateDatum(body);
  }
  // Asks the part's container for the factory interface; the handle is empty when the container
  // does not serve it, which the factory test asserts against.
  BLXIDiagFunctionFactory_var Factory() const {
    return BLXIDiagFunctionFactory_var(static_cast<DRXBaseUnknown*>(model->GetContainer()));
  }
  DRX_var<DRXDocument> document;
  DRXPartModel* model = nullptr;
  DRXSpecObject *sphere = nullptr, *square = nullptr;
};

}  // namespace

TEST(BLXDiagFunctionFactory, MakesHeadImpactFunctionsOnly) {
  DiagPart part;
  BLXIDiagFunctionFactory_var factory = part.Factory();
  ASSERT_TRUE(factory);
  // The main function's own identifier is refused: it names the common component, not a kind of
  // function that can be made.
  EXPECT_FALSE(factory->CreateDiagFunction(IID_BLXIDiagFunction, nullptr, nullptr));
  EXPECT_FALSE(factory->CreateDiagFunction(IID_BLXIDiagHeadImpact, part.model->GetContainer(), nullptr));
  DRXBaseUnknown_var made = factory->CreateDiagFunction(IID_BLXIDiagHeadImpact, nullptr, nullptr);
  ASSERT_TRUE(made);
  BLXIAttributeAccess_var access(made.get());
  BLXIPropertyAccess_var properties(made.get());
  ASSERT_TRUE(access);
  ASSERT_TRUE(properties);
  ASSERT_TRUE(BLXISelection_var(made.get()));
  // The major component is the common diagnosis function although the object was made with the
  // head-impact identifier, so the two identifiers are not interchangeable.
  const GUID* major = nullptr;
  ASSERT_EQ(access->GetMajorComponentId(major), S_OK);
  EXPECT_EQ(*major, IID_BLXIDiagFunction);
  // Defaults as the panel shows them.
  const double defaults[] = {10.0, 0.1, 80.0, 10.0};
  for (int i = 0; i < 4; ++i) {
    // Starts at a value that is none of the defaults, so a call that returns S_OK without writing
    // still fails the check below.
    double value = -1.0;
    EXPECT_EQ(access->GetParmAttrib(i, value, &IID_BLXIDiagHeadImpact), S_OK);
    EXPECT_NEAR(value, defaults[i], 1e-12) << i;
  }
  int ignored = -1;
  EXPECT_EQ(properties->GetDRXLONG32Property(H::IgnoredFaces, ignored), S_OK);
  EXPECT_EQ(ignored, 0);
  unsigned char edge = 1;
  EXPECT_EQ(properties->GetBoolProperty(H::Edge, edge), S_OK);
  EXPECT_EQ(edge, 0);
  // Selection sets: 0 of the head-impact component, 1 and 2 of the main one.
  BLXISelection_var selection(made.get());
  // The same one-object list goes into a set of each component, then is read back through the
  // attribute access, which shows that both interfaces work on the same stored attributes.
  const BLXListOfSpecObj objects{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(part.square))};
  EXPECT_EQ(selection->SetSelectionSet(0, objects, &IID_BLXIDiagHeadImpact), S_OK);
  EXPECT_EQ(selection->SetSelectionSet(1, objects, nullptr), S_OK);
  BLXListOfSpecObj read;
  EXPECT_EQ(access->GetListOfSpecObjAttrib(H::SeparateObjects, read, nullptr, BLXIAttributeAccess::BLX_Elements), S_OK);
  EXPECT_EQ(read.size(), 1u);
  EXPECT_EQ(
      access->GetListOfSpecObjAttrib(H::Objects, read, &IID_BLXIDiagHeadImpact, BLXIAttributeAccess::BLX_Elements),
      S_OK);
  EXPECT_EQ(read.size(), 1u);
}

// Updates one feature three times, with no object, one object and two, so each update must judge
// the current input and not the outcome of the one before.
TEST(BLXDiagHeadImpactFunction, UpdateOfASphereGivesOneOverTheRadiusAtEveryVertex) {
  DiagPart part;
  DRXBaseUnknown_var made = part.Factory()->CreateDiagFunction(IID_BLXIDiagHeadImpact, nullptr, nullptr);
  BLXIAttributeAccess_var access(made.get());
  DRXSpecObject* spec = BLXGetSpecObject(made.get());
  ASSERT_NE(spec, nullptr);
  // No object: input error, no result.
  EXPECT_TRUE(FAILED(spec->Update()));
  ASSERT_EQ(access->SetListOfSpecObjAttrib(H::Objects, {DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(part.sphere))},
                                           &IID_BLXIDiagHeadImpact),
            S_OK);
  ASSERT_EQ(spec->Update(), S_OK);
  BLXListOfDouble values;
  BLXListOfInt counts;
  ASSERT_EQ(access->GetListOfDoubleAttrib(H::VertexValues, values, nullptr), S_OK);
  ASSERT_EQ(access->GetListOfIntAttrib(H::MeshVertexCounts, counts, nullptr), S_OK);
  ASSERT_EQ(counts.size(), 1u);
  // The single count must account for all values, which means one value per vertex of one mesh.
  ASSERT_EQ(static_cast<int>(values.size()), counts[0]);
  // Keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GT(values.size(), 10u);
  for (double v : values) EXPECT_NEAR(v, 0.1, 1e-9);
  EXPECT_NE(spec->GetResult(), nullptr);
  // Two objects: refused as input, not analysed in part.
  ASSERT_EQ(access->SetListOfSpecObjAttrib(H::Objects,
                                           {DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(part.sphere)),
                                            DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(part.square))},
                                           &IID_BLXIDiagHeadImpact),
            S_OK);
  EXPECT_TRUE(FAILED(spec->Update()));
}
