// The surface-offset operator through the component runtime: its identity
// and defaults, the version table of its own component and what it changes in
// a run (the dependency option of the shell copy, refusal above the head), and
// the failure table of the run. The module contract (exports, class
// identifier, dictionary entry) is checked for every module by the module
// contract test (platform/testing/modules).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXErrors.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "BLXSurfaceOffset2Parameters.h"
#include "BLXSurfaceOffset2TestSupport.h"
#include "DRXMath.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"

using namespace BLXBodyFixtures;
using namespace SurfaceOffset2Test;

namespace {
using ErrorHandle = DRX_var<DRXError>;

// Unlike a fixture with SetUp, this one creates the operator on request, because the stored
// version has to be chosen by each test before the operator exists.
class SurfaceOffset2Module : public ::testing::Test {
 protected:
  BLXISurfaceOffset2Operator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    // The version goes into the configuration before the operator is created from it. With -1
    // nothing is stored, which stands for a new model and leads to the head version.
    if (stored != -1) configuration->SetVersion(GUID_BLXSurfaceOffset2Parameters, stored);
    BLXISurfaceOffset2Operator_var op = CreateOperator(factory, configuration);
    EXPECT_NE(op.get(), nullptr);
    return op;
  }

  BLXBody_var Square() { return ShellBody(factory, KorBrTest_make_planar_square(10.0)); }

  // Casts from the public interface across to the plug-in's internal access, which the tests need
  // for the own component and the adaptor. The pointer does not keep the operator alive; the
  // caller's handle must do that.
  static BLXOperatorPluginAccess* Access(BLXISurfaceOffset2Operator* op) {
    return dynamic_cast<BLXOperatorPluginAccess*>(Base(op).get());
  }

  // Records made by the runs of the operator so far.
  static int RecordCount(BLXISurfaceOffset2Operator* op) {
    // The copy of the input shell is recorded here, so a count of 0 proves that a run stopped
    // before copying anything.
    return static_cast<int>(Access(op)->GetAdaptor().dependency_recorder()->n_records());
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(SurfaceOffset2Module, IdentityAndDefaults) {
  BLXISurfaceOffset2Operator_var op = Create();
  BLXISurfaceOffset2Operator_var other = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_NE(base->GetOperatorId(), nullptr);
  EXPECT_EQ(*base->GetOperatorId(), "BLXCLAKorSurfaceOffset2");
  // Compares the pointers, not the texts: two operators of this kind must share one identifier
  // object.
  EXPECT_EQ(base->GetOperatorId(), Base(other)->GetOperatorId());
  EXPECT_STREQ(base->IsA(), "BLXCLAKorSurfaceOffset2");
  EXPECT_TRUE(base->IsAKindOf("BLXCLASurfaceOffset2"));
  // Nothing was stored in the configuration, so the component reports its head version.
  EXPECT_EQ(base->GetStoredVersion(), 1);

  EXPECT_EQ(op->GetSurface().get(), nullptr);
  EXPECT_EQ(op->GetOffsetType(), BLXISurfaceOffset2Operator::ConstantOffset);
  EXPECT_EQ(op->GetOffsetDistanceConstant(), 1.0);
  EXPECT_EQ(op->GetOffsetInvertFlagConstant(), 0);
  EXPECT_EQ(op->GetOffsetDistanceVariable3(), 1.0);
  EXPECT_EQ(op->GetOffsetInvertFlagVariable4(), 0);
  EXPECT_EQ(op->GetUseBasicSurfaceForVariableOffset(), 0);

  // The view forwards both ways.
  op->SetOffsetDistanceVariable2(7.5);
  // Values different from the defaults are written and read back, so a getter tied to the wrong
  // field or a setter without effect shows up.
  op->SetOffsetInvertFlagVariable2(1);
  op->SetDeviationPosition(DRXMathPoint(1.0, 2.0, 3.0));
  EXPECT_EQ(op->GetOffsetDistanceVariable2(), 7.5);
  EXPECT_EQ(op->GetOffsetInvertFlagVariable2(), 1);
  EXPECT_EQ(op->GetDeviationPosition().GetZ(), 3.0);
}

// Links a stored version to the outcome of the run and to the dependency type that the copied
// entities must carry.
struct VersionCase {
  short stored;  // -1: new model
  int state;
  int copyRecordType;  // record type of the shell copy; 0 when no copy was made
};

void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class SurfaceOffset2Versions : public SurfaceOffset2Module, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SurfaceOffset2Versions, CopyDependencyOptionFollowsTheStoredVersion) {
  const VersionCase& c = GetParam();
  // Created before the operator and its run, so that an assertion raised in either is recorded.
  BLXAssertionRecorder hooks;
  BLXISurfaceOffset2Operator_var op = Create(c.stored);
  BLXBody_var input = Square();
  op->SetSurface(input);
  op->SetOffsetDistanceConstant(5.0);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(base->Run(), c.state);
  ErrorHandle error = DRXAdopt(base->GetState());
  BLXBody_var result;
  if (c.state != 0) {
    // Registration refused the version: reported, and the run stops before any copy.
    EXPECT_TRUE(hooks.Contains("BLXOperatorComponentParameters", 145));
    ASSERT_NE(error.get(), nullptr);
    EXPECT_STREQ(error->IsA(), "BLXInternalError");
    EXPECT_EQ(dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber(), 2);
    EXPECT_EQ(RecordCount(op), 0);
    EXPECT_EQ(base->GetResult(result), E_FAIL);
    return;
  }
  EXPECT_EQ(error.get(), nullptr);
  // A new model, given as -1, must report the head version 1; a known stored version is reported
  // as it is and not raised to the head.
  EXPECT_EQ(base->GetStoredVersion(), c.stored < 0 ? 1 : c.stored);
  auto* own = dynamic_cast<BLXSurfaceOffset2Parameters*>(Access(op)->GetOwnComponent());
  ASSERT_NE(own, nullptr);
  // Stored 0 sets the flag to 1 and selects Modification; stored 1 and a new model set it to 0 and
  // select Copy.
  EXPECT_EQ(own->CopyDependencyOption, c.copyRecordType == KorObjectDependency::Modification ? 1 : 0);

  // The copy of the shell and its sub-entities are recorded with the type
  // that the second dependency option selects.
  const KorObjectDependency* recorder = Access(op)->GetAdaptor().dependency_recorder();
  // One record would cover the shell alone; more than one shows that its sub-entities are recorded
  // too, and the loop then checks the type of each.
  ASSERT_GT(recorder->n_records(), 1u);
  for (std::size_t i = 0; i < recorder->n_records(); ++i) EXPECT_EQ(recorder->record(i).type, c.copyRecordType) << i;
  EXPECT_EQ(base->GetResult(result), S_OK);
}

// Version 2 lies above the head version 1 and is refused with state 4. Its record type of 0 is
// never compared, because the test returns before that check.
INSTANTIATE_TEST_SUITE_P(StoredVersions, SurfaceOffset2Versions,
                         ::testing::Values(VersionCase{0, 0, KorObjectDependency::Modification},
                                           VersionCase{1, 0, KorObjectDependency::Copy},
                                           VersionCase{-1, 0, KorObjectDependency::Copy}, VersionCase{2, 4, 0}),
                         [](const auto& info) {
                           // GoogleTest names may not contain a minus sign, so -1 needs a name of
                           // its own.
                           return info.param.stored < 0 ? std::string("NewModel")
                                                        : "V" + std::to_string(info.param.stored);
                         });

// ---- failure table -------------------------------------------------------------------

enum class Input {
  Square,
  TwoBareFaces,
  Cube,
  NoSurface,
  EmptyBody,
};

// The offset type is a plain int so that the table can also hold values outside the enumeration,
// such as 0 and 3. uBody and vBody say whether a wire is supplied for that direction.
struct FailureCase {
  const char* name;
  Input input;
  int type;
  bool uBody;
  bool vBody;
  int state;
  const char* errorClass;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class SurfaceOffset2Failures : public SurfaceOffset2Module, public ::testing::WithParamInterface<FailureCase> {};

// Each row must end with its state and error class, and leave no copy, no output body and no
// changed deviation.
TEST_P(SurfaceOffset2Failures, StateAndNoCopy) {
  const FailureCase& c = GetParam();
  BLXAssertionRecorder hooks;
  BLXISurfaceOffset2Operator_var op = Create();
  BLXBody_var input;
  // NoSurface leaves the handle null, while EmptyBody passes a real body with nothing in it; the
  // two reach the operator as different inputs but must end alike.
  switch (c.input) {
    case Input::Square:
      input = Square();
      break;
    case Input::TwoBareFaces:
      input = BareFacesBody(factory, KorBrTest_make_planar_square(1.0), KorBrTest_make_planar_square(2.0));
      break;
    case Input::Cube:
      input = CubeBody(factory);
      break;
    case Input::NoSurface:
      break;
    case Input::EmptyBody:
      input = factory->CreateBody();
      break;
  }
  const KorCgSurface* square = nullptr;
  // A separate square supplies the surface for the wires, since several of the inputs have no
  // usable face. The handle keeps that body, and with it the surface, alive until the end of the
  // test.
  BLXBody_var squareBody = Square();
  square = BLXGetBodyFirstFace(squareBody)->geometry();
  BLXBody_var u = c.uBody ? WireBody(factory, square, 1, 0.0, false) : nullptr;
  BLXBody_var v = c.vBody ? WireBody(factory, square, 0, 0.0, false) : nullptr;
  op->SetSurface(input);
  op->SetBoundaryUDirection(u);
  op->SetBoundaryVDirection(v);
  op->SetOffsetType(static_cast<BLXISurfaceOffset2Operator::OffsetType>(c.type));
  // A value that no measurement gives, so finding it unchanged after the run shows that a failed
  // run does not touch the output.
  op->SetDeviationValue(-7.0);

  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(base->Run(), c.state);
  ErrorHandle error = DRXAdopt(base->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), c.errorClass);
  EXPECT_EQ(dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber(), c.state == 2 ? 2 : 1);
  EXPECT_EQ(RecordCount(op), 0);  // no copy was made
  EXPECT_EQ(op->GetDeviationValue(), -7.0);
  BLXBody_var none;
  EXPECT_EQ(base->GetOutputBody(none), E_FAIL);
  if (c.input == Input::TwoBareFaces) {
    // No shell at all: reported once, at the plug-in's fixed position for it.
    EXPECT_EQ(hooks.CountOf("BLXCLAKorSurfaceOffset2"), 1);
    EXPECT_TRUE(hooks.Contains("BLXCLAKorSurfaceOffset2", 94));
  }
}

// Every row differs from a valid call in what it is named after. OffsetTypeThree supplies both
// wires so that only the type can be refused, and the constant rows pass none because a constant
// offset needs no wires.
INSTANTIATE_TEST_SUITE_P(
    Table, SurfaceOffset2Failures,
    ::testing::Values(FailureCase{"BodyWithTwoFaces", Input::TwoBareFaces, 1, false, false, 2, "BLXInputError"},
                      FailureCase{"ShellOfSixFaces", Input::Cube, 1, false, false, 2, "BLXInputError"},
                      FailureCase{"NoSurfaceBody", Input::NoSurface, 1, false, false, 2, "BLXInputError"},
                      FailureCase{"BodyWithoutKernelContent", Input::EmptyBody, 1, false, false, 2, "BLXInputError"},
                      FailureCase{"OffsetTypeThree", Input::Square, 3, true, true, 2, "BLXInputError"},
                      FailureCase{"OffsetTypeZero", Input::Square, 0, false, false, 2, "BLXInputError"},
                      FailureCase{"VariableWithoutV", Input::Square, 2, true, false, 2, "BLXInputError"},
                      FailureCase{"VariableWithoutU", Input::Square, 2, false, true, 2, "BLXInputError"},
                      FailureCase{"VariableWithoutWires", Input::Square, 2, false, false, 2, "BLXInputError"}),
    [](const auto& info) { return std::string(info.param.name); });

// The V body exists but holds a face and no wire, so a mere test for a null body would not catch
// it; the run must still stop before the copy.
TEST_F(SurfaceOffset2Module, BoundaryBodiesWithoutWiresGiveTwo) {
  BLXISurfaceOffset2Operator_var op = Create();
  BLXBody_var input = Square();
  BLXBody_var notAWire = Square();
  const KorCgSurface* square = BLXGetBodyFirstFace(input)->geometry();
  BLXBody_var u = WireBody(factory, square, 1, 0.0, false);
  op->SetSurface(input);
  op->SetOffsetType(BLXISurfaceOffset2Operator::VariableOffset);
  op->SetBoundaryUDirection(u);
  op->SetBoundaryVDirection(notAWire);
  EXPECT_EQ(Base(op)->Run(), 2);
  EXPECT_EQ(RecordCount(op), 0);
}

// Shows that a result must be collected with GetResult before the next run, and that a refused run
// does not harm the result still waiting.
TEST_F(SurfaceOffset2Module, SecondRunBeforeTakingTheResultGivesThree) {
  BLXISurfaceOffset2Operator_var op = Create();
  BLXBody_var input = Square();
  op->SetSurface(input);
  op->SetOffsetDistanceConstant(5.0);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  BLXBody_var first;
  // GetOutputBody only looks at the result and does not count as taking it, which is why the next
  // run is refused with state 3.
  ASSERT_EQ(base->GetOutputBody(first), S_OK);

  EXPECT_EQ(base->Run(), 3);
  ErrorHandle error = DRXAdopt(base->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInternalError");
  EXPECT_EQ(dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber(), 1);
  BLXBody_var result;
  ASSERT_EQ(base->GetResult(result), S_OK);
  // The same body as before: the refused run neither replaced nor rebuilt it.
  EXPECT_EQ(result.get(), first.get());

  // Once taken, the next run works and its result holds its own shell only.
  op->SetOffsetDistanceConstant(2.0);
  ASSERT_EQ(base->Run(), 0);
  BLXBody_var second;
  ASSERT_EQ(base->GetResult(second), S_OK);
  EXPECT_EQ(ShellCount(second), 1);
  EXPECT_EQ(ShellCount(first), 1);
  EXPECT_NEAR(BLXGetBodyFirstFace(second)->geometry()->position(KorUVPar(0.5, 0.5)).z(), 2.0, 1e-12);
  // The first result still lies at 5 after the second run produced its own square at 2, so the two
  // bodies share no geometry that a later run changes.
  EXPECT_NEAR(BLXGetBodyFirstFace(first)->geometry()->position(KorUVPar(0.5, 0.5)).z(), 5.0, 1e-12);
}

TEST_F(SurfaceOffset2Module, InputBodyIsNotChanged) {
  BLXISurfaceOffset2Operator_var op = Create();
  BLXBody_var input = Square();
  op->SetSurface(input);
  op->SetOffsetDistanceConstant(5.0);
  ASSERT_EQ(Base(op)->Run(), 0);
  // A tolerance of 0.0 demands exactly zero: the input must be untouched, not merely close to its
  // old place.
  EXPECT_NEAR(BLXGetBodyFirstFace(input)->geometry()->position(KorUVPar(0.5, 0.5)).z(), 0.0, 0.0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  // The result has a face object of its own, as the offset works on a copy of the shell.
  EXPECT_NE(BLXGetBodyFirstFace(result), BLXGetBodyFirstFace(input));
}
}  // namespace
