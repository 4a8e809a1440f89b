// The invert operator through the component runtime: identity and defaults,
// mode 19, the failure table, codes on a bicubic face (sampled against the
// reparametrised input), orientation relative to a reference cell, the gap
// limit, one shell, datum mode with numbered bodies and journals, and the
// revert step on a marked fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXIInvertOperator.h"
#include "BLXInvertParameters.h"
#include "BLXKorBody.h"
#include "BLXUtlMapping.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"

using namespace BLXBodyFixtures;

namespace {
using InvertErrorHandle = DRX_var<DRXError>;

// Each test builds its operators through Create and reaches the general operator calls through
// Base. The geometry factory belongs to the fixture, so test bodies and operators work with the
// same one.
class InvertModule : public ::testing::Test {
 protected:
  // The value -1 writes no version at all, so the component keeps its defaults. Other values are
  // stored in the configuration before the operator is created, because the parameter component
  // takes its behaviour flag from there: 0 switches the revert step off, and -2 is a version its
  // table does not know.
  BLXIInvertOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXInvertParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXIInvertOperator, op, f, &topData), S_OK);
    return BLXIInvertOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIInvertOperator* op) { return BLXITopologicalOperator_var(op); }
  // Gives 0 when the operator holds no error. The message is written only if an error exists, so a
  // caller's string otherwise stays as it was.
  static int ErrorNumber(BLXIInvertOperator* op, std::string* message = nullptr) {
    InvertErrorHandle error = DRXAdopt(Base(op)->GetState());
    if (!error) return 0;
    if (message) *message = error->GetNLSMessage().str();
    return dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber();
  }
  static DRXListValBLXBody_var List(std::initializer_list<BLXBody_var> bodies) {
    DRXListValBLXBody_var list;
    for (const BLXBody_var& body : bodies) list.Append(body);
    return list;
  }
  // Fetching the result also takes it from the operator; a second Run without this step ends with
  // state 3.
  BLXBody_var Result(BLXIInvertOperator* op) {
    BLXBody_var result;
    EXPECT_EQ(Base(op)->GetResult(result), S_OK);
    return result;
  }
  static const KorBrFace* FirstFace(const BLXBody* body) { return BLXGetBodyFirstFace(body); }
  // The index picks, in this order, the inputs, the changed entities and the two region counts.
  // The -1 start values make a count that was not written stand out from a real 0.
  static int Counts(BLXIInvertOperator* op, int which) {
    int c[4] = {-1, -1, -1, -1};
    op->GetCounts(c[0], c[1], c[2], c[3]);
    return c[which];
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// The largest distance between result(u, v) and input(map(u, v)) on a grid.
template <class Map>
double InvertDeviation(const KorBrFace& result, const KorBrFace& input, const Map& map) {
  // The map leads from a parameter of the result to the parameter of the input that should give
  // the same point. The grid has 9 by 9 points over the unit square; its steps of 1/8 are exact in
  // binary, so 1 - u adds no rounding error of its own.
  double worst = 0.0;
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const double u = i / 8.0, v = j / 8.0;
      worst = std::max(worst, (result.position(KorUVPar(u, v)) - input.position(map(u, v))).length());
    }
  return worst;
}

TEST_F(InvertModule, IdentityDefaultsAndModeNineteen) {
  BLXIInvertOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(*Base(op)->GetOperatorId(), "BLXCLAKorInvert");
  EXPECT_TRUE(Base(op)->IsAKindOf("BLXCLAInvert"));
  EXPECT_EQ(op->GetMode(), 0);
  EXPECT_EQ(op->GetGapTolerance(), 0.0);
  EXPECT_EQ(op->GetDatumMode() + op->ForceSingleDomain(), 0);
  // A valid object is set so that the zero counts come from mode 19 itself and not from an empty
  // list.
  op->SetObjects(List({ShellBody(factory, KorBrTest_make_bicubic_face())}));
  op->SetMode(19);
  EXPECT_EQ(Base(op)->Run(), 0);
  EXPECT_EQ(Counts(op, 0) + Counts(op, 1) + Counts(op, 2) + Counts(op, 3), 0);
  EXPECT_EQ(op->GetNumberOfResults(), 0);
  BLXBody_var none;
  EXPECT_TRUE(FAILED(Base(op)->GetResult(none)));  // no output body
  EXPECT_FALSE(none);
}

// Modes on a bicubic face: reverse u (mode 5, code 2), reverse v (mode 4,
// code 4), exchange (mode 2, code 5), flip (mode 1, code 0); normals kept
// except for the flip.
TEST_F(InvertModule, ModesReparametriseTheFace) {
  // The map gives the input parameter expected for a result parameter; normal is the factor
  // expected between the two oriented normals, 1 for kept and -1 for turned round.
  struct Case {
    int mode;
    KorUVPar (*map)(double, double);
    double normal;
  } cases[] = {{5, [](double u, double v) { return KorUVPar(1.0 - u, v); }, 1.0},
               {4, [](double u, double v) { return KorUVPar(u, 1.0 - v); }, 1.0},
               {2, [](double u, double v) { return KorUVPar(v, u); }, 1.0},
               {1, [](double u, double v) { return KorUVPar(u, v); }, -1.0}};
  for (const Case& c : cases) {
    BLXIInvertOperator_var op = Create();
    BLXBody_var object = ShellBody(factory, KorBrTest_make_bicubic_face());
    op->SetObjects(List({object}));
    op->SetMode(c.mode);
    ASSERT_EQ(Base(op)->Run(), 0) << c.mode;
    BLXBody_var result = Result(op);
    const KorBrFace* after = FirstFace(result);
    // The face is read from the input body after the run, so the comparison relies on the operator
    // leaving that body's geometry unchanged.
    const KorBrFace* before = FirstFace(object);
    ASSERT_TRUE(after && before);
    EXPECT_LT(InvertDeviation(*after, *before, c.map), 1e-12) << c.mode;
    Kor3dVector n0, n1;
    ASSERT_TRUE(after->oriented_normal(KorUVPar(0.3, 0.6), n1));
    // The input normal must be taken at the mapped parameter to belong to the same point: for
    // (0.3, 0.6) that is (0.7, 0.6) in mode 5 and (0.6, 0.3) in mode 2.
    ASSERT_TRUE(before->oriented_normal(c.map(0.3, 0.6), n0));
    EXPECT_LT((n1 - n0 * c.normal).length(), 1e-9) << c.mode;
    EXPECT_EQ(Counts(op, 0), 1);
    EXPECT_EQ(Counts(op, 1), 1);
  }
}

// One row of the table: the settings for a run and the state that Run must return. Rows with state
// 0 mark the near side of a limit, where a similar setting still succeeds.
struct InvertFailureCase {
  const char* name;
  int mode;
  int objects;  // 0 none, 1 a face, 2 two disjoint faces, 3 a mesh-free empty body
  bool reference;
  double gap;
  unsigned char single;
  int state;
};

class InvertFailures : public InvertModule, public ::testing::WithParamInterface<InvertFailureCase> {};

TEST_P(InvertFailures, StateTable) {
  const InvertFailureCase& c = GetParam();
  BLXIInvertOperator_var op = Create();
  // Both squares are made for every row. A square that goes into a body is no longer the test's to
  // delete; the two conditions below delete just those that no body took.
  KorBrFace* left = KorBrTest_make_planar_square();
  KorBrFace* right = KorBrTest_make_planar_square();
  right->transform(Kor3dTransform::translation(Kor3dVector(3.0, 0.0, 0.0)));
  if (c.objects == 1) op->SetObjects(List({ShellBody(factory, left)}));
  if (c.objects == 2) op->SetObjects(List({ShellBody(factory, left), ShellBody(factory, right)}));
  if (c.objects != 1 && c.objects != 2) delete left;
  if (c.objects != 2) delete right;
  // The reference is a new square in the same place as the left one, not the same object, so the
  // cell has to be found by its geometry.
  if (c.reference) op->SetReference(ShellBody(factory, KorBrTest_make_planar_square()));
  op->SetMode(c.mode);
  op->SetGapTolerance(c.gap);
  op->SetForceSingleDomain(c.single);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(Base(op)->Run(), c.state);
  std::string message;
  if (c.state == 21) {
    EXPECT_EQ(ErrorNumber(op, &message), 21);
    EXPECT_NE(message.find("one shell"), std::string::npos) << message;
  }
}

// Several rows work as pairs. The two disjoint rows differ only in the single shell flag, which
// turns state 0 into 21; the row with mode 5 sets the same flag and still expects 0. The two
// reference rows differ only in whether a reference is given.
INSTANTIATE_TEST_SUITE_P(Table, InvertFailures,
                         ::testing::Values(InvertFailureCase{"NoObject", 5, 0, false, 0.0, 0, 2},
                                           InvertFailureCase{"ReferenceMissing", 16, 1, false, 0.1, 0, 2},
                                           InvertFailureCase{"NegativeGap", 5, 1, false, -1.0, 0, 2},
                                           InvertFailureCase{"NaNGap", 5, 1, false, std::nan(""), 0, 2},
                                           InvertFailureCase{"ReferenceFound", 16, 1, true, 0.1, 0, 0},
                                           InvertFailureCase{"DisjointOneShell", 16, 2, true, 0.1, 1, 21},
                                           InvertFailureCase{"DisjointWithoutOneShell", 16, 2, true, 0.1, 0, 0},
                                           InvertFailureCase{"OneShellIgnoredOutsideSixteenToEighteen", 5, 2, false,
                                                             0.1, 1, 0},
                                           InvertFailureCase{"ModeOutsideTheTableFlips", 25, 1, false, 0.1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InvertModule, OutputPresentAndMissingComponent) {
  BLXIInvertOperator_var op = Create();
  op->SetObjects(List({ShellBody(factory, KorBrTest_make_bicubic_face())}));
  op->SetMode(5);
  ASSERT_EQ(Base(op)->Run(), 0);
  // The body from the first run is still held by the operator, and this is checked before any new
  // inversion starts.
  EXPECT_EQ(Base(op)->Run(), 3);                // the result was not taken
  BLXIInvertOperator_var refused = Create(-2);  // registration fails: no own component
  BLXAssertionRecorder hooks;
  if (refused) {
    refused->SetObjects(List({ShellBody(factory, KorBrTest_make_bicubic_face())}));
    EXPECT_EQ(Base(refused)->Run(), 4);
  }
}

// The cube with one face turned inwards; the reference is a copy of another
// face: every normal comes back outward; mode 17 turns them all inward.
TEST_F(InvertModule, OrientsLikeTheReferenceCell) {
  for (const int mode : {16, 17}) {
    BLXIInvertOperator_var op = Create();
    KorBrShell* cube = KorBrTest_make_unit_cube();
    // Toggling the flag turns this one face against the rest of the shell, so the input has mixed
    // orientations that the operator must make uniform.
    cube->face(0)->set_reversed_to_shell_normal(!cube->face(0)->reversed_to_shell_normal());
    // The copy is taken before the cube is handed over to its body in the next statement. Face 3
    // was not turned, so it still carries the orientation that mode 16 should spread.
    BLXBody_var reference = ShellBody(factory, cube->face(3)->clone());
    op->SetObjects(List({EntityBody(factory, cube)}));
    op->SetReference(reference);
    op->SetMode(mode);
    // Far below the cube's edge length of 1, so the limit by the shortest edge plays no part here.
    op->SetGapTolerance(0.001);
    ASSERT_EQ(Base(op)->Run(), 0) << mode;
    BLXBody_var result = Result(op);
    const KorBrShell* shell = KorBrShell::cast(BLXGetBodyContainer(result)->member(0));
    ASSERT_NE(shell, nullptr);
    for (std::size_t f = 0; f < shell->n_faces(); ++f) {
      const KorBrFace* face = shell->face(f);
      Kor3dVector n;
      ASSERT_TRUE(face->oriented_normal(KorUVPar(0.5, 0.5), n));
      // The product with the vector from the cube's centre to the face's middle is positive for an
      // outward normal. On the face z = 1 that vector is (0, 0, 0.5), so a unit normal pointing up
      // gives 0.5 and one pointing down -0.5.
      const double outward = n % (face->position(KorUVPar(0.5, 0.5)) - Kor3dPoint(0.5, 0.5, 0.5));
      EXPECT_GT(mode == 16 ? outward : -outward, 0.0) << mode << " face " << f;
    }
  }
}

// Modes 16 and 17 limit the gap tolerance by the shortest input edge: two
// squares of side 0.25, 0.5 apart, stay two regions with a tolerance of 1.0.
TEST_F(InvertModule, GapToleranceLimitedByTheShortestEdge) {
  for (const double gap : {1.0, 0.1}) {
    BLXIInvertOperator_var op = Create();
    KorBrFace* left = KorBrTest_make_planar_square(0.25);
    KorBrFace* right = KorBrTest_make_planar_square(0.25);
    // The left square ends at x = 0.25 and the right one now starts at 0.75. The distance of 0.5
    // lies between the cut tolerance of 0.25 and the requested 1.0, so an uncut tolerance would
    // show up as a different region count.
    right->transform(Kor3dTransform::translation(Kor3dVector(0.75, 0.0, 0.0)));
    op->SetObjects(List({ShellBody(factory, left), ShellBody(factory, right)}));
    op->SetReference(ShellBody(factory, KorBrTest_make_planar_square(0.25)));
    op->SetMode(16);
    op->SetGapTolerance(gap);
    BLXAssertionRecorder hooks;
    ASSERT_EQ(Base(op)->Run(), 0);
    EXPECT_EQ(Counts(op, 2), 2) << gap;
    // The report must appear for 1.0, which is cut, and must be absent for 0.1, which is already
    // below the edge length.
    EXPECT_EQ(hooks.Contains("BLXCLAKorInvert", 105), gap > 0.25) << gap;
  }
}

TEST_F(InvertModule, DatumModeGivesNumberedBodiesWithJournals) {
  BLXIInvertOperator_var op = Create();
  op->SetObjects(List({ShellBody(factory, KorBrTest_make_bicubic_face()),
                       ShellBody(factory, KorBrTest_make_planar_square()), CubeBody(factory)}));
  op->SetMode(1);
  op->SetDatumMode(1);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var none;
  EXPECT_TRUE(FAILED(Base(op)->GetResult(none)));  // no output body
  EXPECT_FALSE(none);
  ASSERT_EQ(op->GetNumberOfResults(), 3);
  EXPECT_EQ(Counts(op, 0), 3);
  // One bicubic face, one square and the six faces of the cube make eight changed entities.
  EXPECT_EQ(Counts(op, 1), 8);
  DRXTopData* first = nullptr;
  for (int i = 1; i <= 3; ++i) {
    int number = 0;
    BLXBody_var body;
    DRXTopData* topData = nullptr;
    op->GetResultData(i, number, body, topData);
    EXPECT_EQ(number, i);
    ASSERT_TRUE(body);
    ASSERT_NE(topData, nullptr);
    // The pointer from the first call is kept to prove that later calls hand out the same top data
    // object with another journal in it.
    if (!first) first = topData;
    EXPECT_EQ(topData, first);
    ASSERT_NE(topData->GetJournal(), nullptr);
    EXPECT_EQ(topData->GetJournal()->GetItemCount(), 1);
    EXPECT_EQ(topData->GetJournal()->GetItems()[1], DRXString("1 from 1"));
    EXPECT_NE(topData->GetSoftwareConfiguration(), nullptr);
  }
  // Indices just below and just above the valid range 1 to 3. The arguments start with a number of
  // 0, a real body and a valid pointer, so the check fails if the call leaves any of them
  // untouched.
  for (const int index : {0, 4}) {
    int number = 0;
    BLXBody_var body = ShellBody(factory, KorBrTest_make_planar_square());
    DRXTopData* topData = first;
    op->GetResultData(index, number, body, topData);
    EXPECT_EQ(number, 1);
    EXPECT_FALSE(body);
    EXPECT_EQ(topData, nullptr);
  }
}

// A face held with u and v exchanged against the host's view: with the
// revert flag reversing u acts on the host's u (the held v), without it
// (stored version 0) on the held u.
TEST_F(InvertModule, RevertStepActsInTheHostsView) {
  // With the flag, the held face F(u, v) is first exchanged to F(v, u), reversing u gives F(v, 1 -
  // u), and exchanging back gives F(u, 1 - v). The result at (0.25, 0.75) is then F(0.25, 0.25).
  // With stored version 0 the reversal acts on F directly and gives F(0.75, 0.75).
  for (const short stored : {short(-1), short(0)}) {
    BLXIInvertOperator_var op = Create(stored);
    KorBrFace* face = KorBrTest_make_bicubic_face();
    BLXUtlMappingAdjustments::set_uv_exchanged(face, true);
    BLXBody_var object = ShellBody(factory, face);
    op->SetObjects(List({object}));
    op->SetMode(5);
    ASSERT_EQ(Base(op)->Run(), 0);
    BLXBody_var result = Result(op);
    const KorBrFace* after = FirstFace(result);
    ASSERT_NE(after, nullptr);
    const double deviation =
        stored == 0
            ? InvertDeviation(*after, *FirstFace(object), [](double u, double v) { return KorUVPar(1.0 - u, v); })
            : InvertDeviation(*after, *FirstFace(object), [](double u, double v) { return KorUVPar(u, 1.0 - v); });
    EXPECT_LT(deviation, 1e-12) << stored;
    // Mode 5 does not detach marks, so the mark must still be on the result whether or not the
    // revert step ran.
    EXPECT_TRUE(BLXUtlMappingAdjustments::get_uv_exchanged_from_object(after)) << stored;
  }
}
}  // namespace
