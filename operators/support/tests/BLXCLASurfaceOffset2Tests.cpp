// Tests of the surface-offset input/output class: defaults, accessors and the
// input test Check().
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXOperatorSupportTestSupport.h"

using BLXOperatorSupportTest::ProbeSurfaceOffset;

namespace {

// Puts one surface-offset operator through its accessors and then through its input test. Each
// test starts from a new factory and a new operator, so no state passes between tests. The first
// tests read defaults, write and read back values, and count references. The table then describes
// situations as small arrange functions, which fill the operator through the helpers WithSurface,
// WithBoundaries and Variable before Check() and Run() are asked. In that table 0 means the inputs
// are accepted and 2 means they are refused.
struct SurfaceOffsetIO : ::testing::Test {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  // Declared after the factory, so it is destroyed first and lets go of its bodies while the
  // factory still exists.
  DRX_var<ProbeSurfaceOffset> op = DRXAdopt(new ProbeSurfaceOffset);
  // Bodies come from the fixture's own factory, which the disposal rows of the table later use to
  // remove them again.
  BLXBody_var NewBody() { return factory->CreateBody(); }
};

// Check() relies on these values too: the row ConstantWithSurface sets nothing but a surface and
// is accepted with the constant type and distance 1.0 found here.
TEST_F(SurfaceOffsetIO, DefaultsAreThoseOfANewOperator) {
  EXPECT_EQ(op->GetSurface(), NULL_var);
  EXPECT_EQ(op->GetOffsetType(), BLXISurfaceOffset2Operator::ConstantOffset);
  EXPECT_EQ(op->GetOffsetDistanceConstant(), 1.0);
  EXPECT_EQ(op->GetOffsetInvertFlagConstant(), 0);
  EXPECT_EQ(op->GetBoundaryUDirection(), NULL_var);
  EXPECT_EQ(op->GetBoundaryVDirection(), NULL_var);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(op->GetOffsetDistanceVariable(k), 1.0) << k;
    EXPECT_EQ(op->GetOffsetInvertFlagVariable(k), 0) << k;
  }
  EXPECT_EQ(op->GetUseBasicSurfaceForVariableOffset(), 0);
  EXPECT_EQ(op->GetDeviationValue(), 0.0);
  EXPECT_EQ(op->GetDeviationPosition(), DRXMathPoint(0.0, 0.0, 0.0));
  // A new operator has no output and no state.
  EXPECT_EQ(op->GetOutputBody(), NULL_var);
  EXPECT_EQ(op->GetState(), nullptr);
}

// Every corner gets its own number, distance 10 + k and flag k, so a setter or getter that reaches
// a neighbour's slot shows up at once. Flags above 1 also show that the byte is stored as given
// and not reduced to 0 or 1.
TEST_F(SurfaceOffsetIO, CornerAccessorsReachTheirOwnSlots) {
  // Each numbered setter must land in its own corner and nowhere else.
  op->SetOffsetDistanceVariable1(11.0);
  op->SetOffsetDistanceVariable2(12.0);
  op->SetOffsetDistanceVariable3(13.0);
  op->SetOffsetDistanceVariable4(14.0);
  op->SetOffsetInvertFlagVariable1(1);
  op->SetOffsetInvertFlagVariable2(2);
  op->SetOffsetInvertFlagVariable3(3);
  op->SetOffsetInvertFlagVariable4(4);
  const double distances[4] = {op->GetOffsetDistanceVariable1(), op->GetOffsetDistanceVariable2(),
                               op->GetOffsetDistanceVariable3(), op->GetOffsetDistanceVariable4()};
  const unsigned char flags[4] = {op->GetOffsetInvertFlagVariable1(), op->GetOffsetInvertFlagVariable2(),
                                  op->GetOffsetInvertFlagVariable3(), op->GetOffsetInvertFlagVariable4()};
  // Corners count from 1 but the arrays from 0: for k = 3 the named getter's value is distances[2]
  // = 13.0, and the numbered getter must give the same 13.0.
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(distances[k - 1], 10.0 + k);
    EXPECT_EQ(op->GetOffsetDistanceVariable(k), 10.0 + k);
    EXPECT_EQ(flags[k - 1], k);
    EXPECT_EQ(op->GetOffsetInvertFlagVariable(k), k);
  }
  // Constant values are separate from the corners.
  EXPECT_EQ(op->GetOffsetDistanceConstant(), 1.0);
  EXPECT_EQ(op->GetOffsetInvertFlagConstant(), 0);
}

// The neutral answer is zero for both getters, which differs from the default distance of 1.0.
TEST_F(SurfaceOffsetIO, CornerNumberOutsideOneToFourIsReportedAndReadsNeutral) {
  BLXAssertionRecorder recorder;
  // Corners 1 and 4 are the neighbours of the bad numbers 0 and 5. With 7.0 and 1 stored there, a
  // getter that clamped its argument would return those values instead of zero.
  op->SetOffsetDistanceVariable1(7.0);
  op->SetOffsetInvertFlagVariable4(1);
  for (int k : {0, 5, -1}) {
    EXPECT_EQ(op->GetOffsetDistanceVariable(k), 0.0) << k;
    EXPECT_EQ(op->GetOffsetInvertFlagVariable(k), 0) << k;
  }
  // One report per call: three bad numbers times two getters gives 6.
  EXPECT_EQ(recorder.CountOf("BLXCLASurfaceOffset2"), 6);
}

TEST_F(SurfaceOffsetIO, BodySettersKeepTheCallersBodyAndReference) {
  BLXBody_var surface = NewBody();
  BLXBody_var u = NewBody();
  BLXBody_var v = NewBody();
  // Only the difference from this count matters, so the test does not depend on how many
  // references a new body starts with.
  const ULONG before = surface->GetRefCount();
  op->SetSurface(surface);
  op->SetBoundaryUDirection(u);
  op->SetBoundaryVDirection(v);
  // Not a hand-over: the caller's handles stay set, the operator holds its own reference.
  ASSERT_NE(surface, NULL_var);
  // Read before GetSurface() is called, so a handle returned by the getter cannot disturb the
  // count.
  EXPECT_EQ(surface->GetRefCount(), before + 1);
  EXPECT_EQ(op->GetSurface(), surface);
  EXPECT_EQ(op->GetBoundaryUDirection(), u);
  EXPECT_EQ(op->GetBoundaryVDirection(), v);
  BLXBody_var none;
  // Setting an empty handle is the way to clear an input. The operator must drop its reference
  // then, or the body would stay alive as long as the operator does.
  op->SetSurface(none);
  EXPECT_EQ(surface->GetRefCount(), before);
}

TEST_F(SurfaceOffsetIO, OutputsAndBasicSurfaceSwitchRoundTrip) {
  op->SetDeviationValue(0.25);
  op->SetDeviationPosition(DRXMathPoint(1.0, -2.0, 3.5));
  // A value other than 0 or 1 shows that the switch is kept as given.
  op->SetUseBasicSurfaceForVariableOffset(7);
  EXPECT_EQ(op->GetDeviationValue(), 0.25);
  EXPECT_EQ(op->GetDeviationPosition(), DRXMathPoint(1.0, -2.0, 3.5));
  EXPECT_EQ(op->GetUseBasicSurfaceForVariableOffset(), 7);
}

// The input test, one row per situation.
struct CheckCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Runs on the fixture of its own row, after construction and before Check(), so it starts from
  // the defaults.
  std::function<void(SurfaceOffsetIO&)> arrange;
  int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. Without it a failure message would show the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// Deriving from the plain fixture lets a row's arrange function take the running test as a
// SurfaceOffsetIO.
class SurfaceOffsetCheck : public SurfaceOffsetIO, public ::testing::WithParamInterface<CheckCase> {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The local handle ends with this function; the body lives on through the reference the operator
// holds.
void WithSurface(SurfaceOffsetIO& f) {
  BLXBody_var b = f.NewBody();
  f.op->SetSurface(b);
}
// The two sides are chosen separately so that a row can leave out exactly one of them.
void WithBoundaries(SurfaceOffsetIO& f, bool u, bool v) {
  if (u) {
    BLXBody_var b = f.NewBody();
    f.op->SetBoundaryUDirection(b);
  }
  if (v) {
    BLXBody_var b = f.NewBody();
    f.op->SetBoundaryVDirection(b);
  }
}
// Changes the type only. The corner distances keep their default of 1.0, which is why a complete
// variable case needs no distances of its own.
void Variable(SurfaceOffsetIO& f) {
  f.op->SetOffsetType(BLXISurfaceOffset2Operator::VariableOffset);
}

TEST_P(SurfaceOffsetCheck, AnswersTheStateOfTheInputs) {
  GetParam().arrange(*this);
  EXPECT_EQ(op->Check(), GetParam().expected);
  // The run of the probe is the check: the answer is the same through the interface.
  EXPECT_EQ(op->Run(), GetParam().expected);
}

// Most refusals differ in one point from an accepted row, either ConstantWithSurface or
// VariableComplete, so that point alone explains the 2. Keep this when adding rows: a second
// defect would hide whether the first one is detected.
INSTANTIATE_TEST_SUITE_P(
    Table, SurfaceOffsetCheck,
    ::testing::Values(CheckCase{"NoSurface", [](SurfaceOffsetIO&) {}, 2},
                      CheckCase{"ConstantWithSurface", [](SurfaceOffsetIO& f) { WithSurface(f); }, 0},
                      CheckCase{"ConstantNegativeZeroDistance",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  // Negative zero is a finite number, and a distance of zero is
                                  // accepted.
                                  f.op->SetOffsetDistanceConstant(-0.0);
                                },
                                0},
                      CheckCase{"ConstantNaNDistance",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  f.op->SetOffsetDistanceConstant(kNaN);
                                },
                                2},
                      CheckCase{"ConstantInfiniteDistance",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  // The negative sign matters: a test against an upper limit alone
                                  // would let this value through.
                                  f.op->SetOffsetDistanceConstant(-kInf);
                                },
                                2},
                      CheckCase{"ConstantIgnoresVariableValues",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  // With the constant type the corner values are not judged, so
                                  // even NaN in one of them must not cause a refusal.
                                  f.op->SetOffsetDistanceVariable3(kNaN);
                                },
                                0},
                      CheckCase{"DisposedSurface",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  // The operator was given a valid body that is disposed of
                                  // afterwards. Testing the handle for null is therefore not
                                  // enough; Check() has to notice the disposal.
                                  f.factory->Remove(f.op->GetSurface());
                                },
                                2},
                      CheckCase{"OffsetType0",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  f.op->SetOffsetType(static_cast<BLXISurfaceOffset2Operator::OffsetType>(0));
                                },
                                2},
                      CheckCase{"OffsetType3",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  WithBoundaries(f, true, true);
                                  // Surface and both boundaries are present, so the unknown type
                                  // is the only possible reason for the refusal.
                                  f.op->SetOffsetType(static_cast<BLXISurfaceOffset2Operator::OffsetType>(3));
                                },
                                2},
                      CheckCase{"VariableComplete",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  WithBoundaries(f, true, true);
                                  Variable(f);
                                },
                                0},
                      CheckCase{"VariableWithoutV",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  WithBoundaries(f, true, false);
                                  Variable(f);
                                },
                                2},
                      CheckCase{"VariableWithoutU",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  WithBoundaries(f, false, true);
                                  Variable(f);
                                },
                                2},
                      CheckCase{"VariableDisposedV",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  WithBoundaries(f, true, true);
                                  Variable(f);
                                  // Done last, because the body must first be set before it can be
                                  // fetched from the operator and removed.
                                  f.factory->Remove(f.op->GetBoundaryVDirection());
                                },
                                2},
                      CheckCase{"VariableNaNCorner4",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  WithBoundaries(f, true, true);
                                  Variable(f);
                                  // The last corner is used, so a check that stops before corner 4
                                  // fails here.
                                  f.op->SetOffsetDistanceVariable4(kNaN);
                                },
                                2},
                      CheckCase{"VariableIgnoresConstantDistance",
                                [](SurfaceOffsetIO& f) {
                                  WithSurface(f);
                                  WithBoundaries(f, true, true);
                                  Variable(f);
                                  // The counterpart of ConstantIgnoresVariableValues: with the
                                  // variable type the constant distance is not judged, even when
                                  // it is infinite.
                                  f.op->SetOffsetDistanceConstant(kInf);
                                },
                                0},
                      CheckCase{"VariableWithoutSurface",
                                [](SurfaceOffsetIO& f) {
                                  // Complete boundaries do not make up for a missing surface.
                                  WithBoundaries(f, true, true);
                                  Variable(f);
                                },
                                2}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

}  // namespace
