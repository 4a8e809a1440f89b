// The adjust operator through the component runtime: a known motion fitted
// from three location pairs and measured on the moved face, the flags that
// count only when exactly 1, the location vertices of old models, and the
// failure table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "BLXAdjustParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIAdjustOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"

using namespace BLXBodyFixtures;

namespace {
// The known motion: a quarter turn about the z axis, then a shift by (1, 2, 3). For example (1, 0,
// 0.2) goes to (1, 3, 3.2).
Kor3dPoint AdjustModuleMotion(const Kor3dPoint& p) {
  return Kor3dPoint(-p.y() + 1.0, p.x() + 2.0, p.z() + 3.0);
}

class AdjustModule : public ::testing::Test {
 protected:
  // Makes the operator through the component runtime. A stored version has to be in the
  // configuration before the top data is built from it and handed to the creation; -1 stores
  // nothing and so stands for a new model.
  BLXIAdjustOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXAdjustParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXIAdjustOperator, op, f, &topData), S_OK);
    return BLXIAdjustOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIAdjustOperator* op) { return BLXITopologicalOperator_var(op); }
  BLXBody_var Vertex(const Kor3dPoint& p) { return EntityBody(factory, new KorBrVertex(p)); }
  // Three pairs moved by the quarter turn and (1, 2, 3).
  void SetPairs(BLXIAdjustOperator* op) {
    // The lists are paired by position, so both must be filled in the same order. The three points
    // do not lie on one line, which is what makes the rotation unique; the third, (0, 1, 0.5), has
    // its image at (0, 2, 3.5).
    DRXListValBLXBody_var fitting, image;
    for (const Kor3dPoint& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0.2), Kor3dPoint(0, 1, 0.5)}) {
      fitting.Append(Vertex(p));
      image.Append(Vertex(AdjustModuleMotion(p)));
    }
    op->SetLocationsToAdjust(fitting, image);
  }
  DRXListValBLXBody_var Bodies(const BLXBody_var& body) {
    DRXListValBLXBody_var list;
    list.Append(body);
    return list;
  }
  // Greatest distance between the moved face and the original under the given motion, taken at 11
  // by 11 equal parameters in the unit square. It relies on the copy keeping the parameters of the
  // original. A result without a face gives 1e9, so the caller's limit fails instead of a null
  // face being read. The motion is a plain function pointer, so a lambda with captures cannot be
  // passed.
  static double Deviation(const BLXBody* moved, const KorBrFace& original, Kor3dPoint (*motion)(const Kor3dPoint&)) {
    const KorBrFace* face = BLXGetBodyFirstFace(moved);
    if (!face) return 1e9;
    double worst = 0.0;
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j) {
        const KorUVPar uv(i / 10.0, j / 10.0);
        worst = std::max(worst, (face->position(uv) - motion(original.position(uv))).length());
      }
    return worst;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(AdjustModule, FitsAndMovesTheFaceExactly) {
  BLXIAdjustOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(*Base(op)->GetOperatorId(), "BLXCLAKorAdjust");
  // The flags start at 0, so a test has to set each motion it wants to allow.
  EXPECT_EQ(op->GetTranslationFlag() + op->GetRotationFlag() + op->GetScaleFlag() + op->GetCompensationFlag(), 0);
  BLXBody_var object = ShellBody(factory, KorBrTest_make_bicubic_face());
  op->SetBodiesToAdjust(Bodies(object));
  SetPairs(op);
  op->SetTranslationFlag(1);
  op->SetRotationFlag(1);
  op->SetCompensationFlag(1);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  // The motion is applied here to the input body after the run, so this also fails if the run
  // moved the input itself instead of a copy.
  EXPECT_LT(Deviation(result, *BLXGetBodyFirstFace(object), AdjustModuleMotion), 1e-9);
  EXPECT_EQ(BLXGetBodyContainer(result)->size(), 1u);  // no location vertices for new models
}

// A rotation flag of 2 counts as not set: translation alone moves by the mean.
TEST_F(AdjustModule, FlagTwoCountsAsNotSet) {
  BLXIAdjustOperator_var op = Create();
  BLXBody_var object = ShellBody(factory, KorBrTest_make_bicubic_face());
  op->SetBodiesToAdjust(Bodies(object));
  SetPairs(op);
  op->SetTranslationFlag(1);
  // If 2 were taken as set, the quarter turn would be fitted and the face would miss the pure
  // shift expected below.
  op->SetRotationFlag(2);
  op->SetCompensationFlag(1);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  // Mean difference of the three pairs.
  Kor3dVector mean;
  // The differences are (1, 2, 3), (0, 3, 3) and (0, 1, 3), so the mean is (1/3, 2, 3).
  for (const Kor3dPoint& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0.2), Kor3dPoint(0, 1, 0.5)})
    mean = mean + (AdjustModuleMotion(p) - p) / 3.0;
  // Static because the lambda below must stay without captures to convert to Deviation's function
  // pointer. The value is assigned in a separate statement because a static initializer would run
  // only once, also when the test is repeated.
  static Kor3dVector shift;
  shift = mean;
  EXPECT_LT(Deviation(result, *BLXGetBodyFirstFace(object), [](const Kor3dPoint& p) { return p + shift; }), 1e-12);
}

// Stored version 0: the location vertices go with the copy, a vertex used in
// two pairs once.
TEST_F(AdjustModule, OldModelsCopyTheLocationVertices) {
  BLXIAdjustOperator_var op = Create(0);
  op->SetBodiesToAdjust(Bodies(ShellBody(factory, KorBrTest_make_bicubic_face())));
  // The same body stands in both pairs, while the two images are separate bodies at the same
  // place. The count of 4 therefore shows that a repeated vertex is recognised by identity and not
  // by position: 1 shell, 1 fitting vertex and 2 images.
  BLXBody_var shared = Vertex(Kor3dPoint(0, 0, 0));
  DRXListValBLXBody_var fitting, image;
  fitting.Append(shared);
  fitting.Append(shared);
  image.Append(Vertex(Kor3dPoint(1, 0, 0)));
  image.Append(Vertex(Kor3dPoint(1, 0, 0)));
  op->SetLocationsToAdjust(fitting, image);
  op->SetTranslationFlag(1);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  EXPECT_EQ(BLXGetBodyContainer(result)->size(), 4u);  // the shell, one shared fitting vertex, two images
}

// A location point that is not finite on either side is unusable input: the
// run refuses it with 2 and makes no body, whichever component it spoils.
TEST_F(AdjustModule, NonFiniteLocationPointsAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The rows spoil each coordinate in turn with NaN or an infinity of either sign, so a check of
  // one coordinate, or of NaN alone, would let a row through.
  struct Row {
    Kor3dPoint bad;
    bool onImage;
  } rows[] = {{Kor3dPoint(nan, 0, 0), false},
              {Kor3dPoint(0, inf, 0), false},
              {Kor3dPoint(0, 0, -inf), false},
              {Kor3dPoint(nan, nan, nan), true},
              {Kor3dPoint(1, 2, inf), true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.bad.x() << " " << row.bad.y() << " " << row.bad.z() << " image "
                                      << row.onImage);
    BLXIAdjustOperator_var op = Create();
    op->SetBodiesToAdjust(Bodies(ShellBody(factory, KorBrTest_make_bicubic_face())));
    DRXListValBLXBody_var fitting, image;
    for (const Kor3dPoint& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0.2), Kor3dPoint(0, 1, 0.5)}) {
      // The exact comparison works because the points are literals and only the second has x equal
      // to 1. One side of that pair is spoilt and the other two pairs stay usable, so the refusal
      // can come only from the bad point.
      const bool spoilt = p.x() == 1.0;  // the second pair
      fitting.Append(Vertex(spoilt && !row.onImage ? row.bad : p));
      image.Append(Vertex(spoilt && row.onImage ? row.bad : AdjustModuleMotion(p)));
    }
    op->SetLocationsToAdjust(fitting, image);
    op->SetTranslationFlag(1);
    op->SetRotationFlag(1);
    BLXAssertionRecorder hooks;
    EXPECT_EQ(Base(op)->Run(), 2);
    BLXBody_var result;
    // Checks that a refused run leaves nothing to fetch: the call must not succeed and the
    // variable must stay empty.
    EXPECT_NE(Base(op)->GetResult(result), S_OK);
    EXPECT_FALSE(result);
  }
}

// One row of the failure table: which location lists to build, whether there are bodies to move,
// and the state Run must return.
struct AdjustFailureCase {
  const char* name;
  int fitting;  // 0 none, 1 three vertex pairs, 2 a body of two vertices, 3 an edge, 4 image list shorter
  bool bodies;
  int state;
};

// The parameter comes in through WithParamInterface because AdjustModule already derives from the
// GoogleTest base class; TestWithParam would bring in that base a second time.
class AdjustFailures : public AdjustModule, public ::testing::WithParamInterface<AdjustFailureCase> {};

TEST_P(AdjustFailures, StateTable) {
  const AdjustFailureCase& c = GetParam();
  BLXIAdjustOperator_var op = Create();
  // Without this call the operator has no bodies, which must give 2 even though the location pairs
  // of that row are good.
  if (c.bodies) op->SetBodiesToAdjust(Bodies(ShellBody(factory, KorBrTest_make_bicubic_face())));
  if (c.fitting == 1) SetPairs(op);
  DRXListValBLXBody_var fitting, image;
  // Both lists hold one body here, so their lengths agree and only the second vertex inside the
  // fitting body can cause the refusal.
  if (c.fitting == 2) {
    KorBtContainer* two = new KorBtContainer;
    two->add_member(new KorBrVertex(Kor3dPoint(0, 0, 0)));
    two->add_member(new KorBrVertex(Kor3dPoint(1, 0, 0)));
    DRXGeoFactory_var f(factory.get());
    BLXBody_var body;
    ASSERT_EQ(BLXCreateBodyFromContainer(f, two, body), S_OK);
    fitting.Append(body);
    image.Append(Vertex(Kor3dPoint(0, 0, 1)));
  }
  // Again one body on each side, so the refusal must come from the fitting body holding an edge
  // where a vertex is needed.
  if (c.fitting == 3) {
    std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
    fitting.Append(WireBody(factory, face->geometry(), 1, 0.0));
    image.Append(Vertex(Kor3dPoint(0, 0, 1)));
  }
  // Each body is a proper single vertex; two fitting points against one image is the only thing
  // wrong.
  if (c.fitting == 4) {
    fitting.Append(Vertex(Kor3dPoint(0, 0, 0)));
    fitting.Append(Vertex(Kor3dPoint(1, 0, 0)));
    image.Append(Vertex(Kor3dPoint(0, 0, 1)));
  }
  // Kinds 0 and 1 are left out: for 0 the lists must stay unset, and for 1 the empty local lists
  // would replace the pairs set above.
  if (c.fitting >= 2) op->SetLocationsToAdjust(fitting, image);
  op->SetTranslationFlag(1);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(Base(op)->Run(), c.state);
}

// An empty location list is no error: the first row expects the run to succeed with 0. The other
// four are unusable input and expect 2.
INSTANTIATE_TEST_SUITE_P(Table, AdjustFailures,
                         ::testing::Values(AdjustFailureCase{"NoPairsStillCopies", 0, true, 0},
                                           AdjustFailureCase{"NoBodies", 1, false, 2},
                                           AdjustFailureCase{"TwoVertices", 2, true, 2},
                                           AdjustFailureCase{"EdgeInsteadOfVertex", 3, true, 2},
                                           AdjustFailureCase{"ImageListShorter", 4, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
