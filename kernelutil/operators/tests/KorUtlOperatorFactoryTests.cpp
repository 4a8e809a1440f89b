// Tests of the operator factory: the registry, creating and wrapping
// operators, configure, running and the failures of an empty factory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KorAssertionRecorder.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtShellOffsetOperator.h"
#include "KorGtShellAlignOperator.h"
#include "KorObjectDependency.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlModelParameter.h"
#include "KorUtlOperatorFactory.h"

namespace {

// The order matters beyond this list: the reflection tests fetch creators by position, for example
// the shell offset at 3, so a new operator put in between would shift them.
TEST(KorUtlOperatorFactory, ListsTheSevenOperatorIdsInRegistrationOrder) {
  KorUtlOperatorFactory factory;
  KorArray<KorString> ids;
  factory.get_operator_ids(ids);
  const char* expected[] = {"KorGtShellAlignOperator",        "KorBtShellReassemblyOperator",
                            "KorBtShellIntersectionOperator", "KorBtShellOffsetOperator",
                            "KorBtShellTrimOperator",         "KorBtWireExtendOperator",
                            "KorBtWireProjectionOperator"};
  // Stops the test on a wrong count before the loop indexes past the end of ids.
  ASSERT_EQ(ids.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(ids[i], KorString(expected[i])) << i;
}

TEST(KorUtlOperatorFactory, EmptyFactoryHasNoOptionsAndRefusesToRun) {
  KorUtlOperatorFactory factory;
  EXPECT_EQ(factory.operator_id(), KorString(""));
  EXPECT_EQ(factory.n_options(), 0u);
  // Without options there is no unresolved reference, so an empty factory counts as ready. Being
  // ready therefore does not mean that it can run, as the failure below shows.
  EXPECT_TRUE(factory.is_ready());
  EXPECT_EQ(factory.get_repository_path(), KorString("."));
  const KorResult run = factory.perform_operation();
  EXPECT_EQ(run.code(), KorResult::Error);
  EXPECT_EQ(KorBtErr::error_number(run), 6);
  factory.clear();
  EXPECT_EQ(factory.operator_id(), KorString("empty operator"));
  KorBrContainer model;
  // A missing input model is no error; the container just stays empty.
  EXPECT_TRUE(factory.get_input_model(&model).ok());
  EXPECT_TRUE(model.empty());
}

TEST(KorUtlOperatorFactory, CreatesTheShellOffsetWithItsOptionsSettingsAndRecorder) {
  KorUtlOperatorFactory factory;
  ASSERT_TRUE(factory.create_instance("KorBtShellOffsetOperator").ok());
  ASSERT_NE(factory.get_operator(), nullptr);
  EXPECT_EQ(factory.operator_id(), KorString("KorBtShellOffsetOperator"));
  const char* labels[] = {"Shell",       "Resolution",    "Bend Angle",     "Max. Gap",
                          "OffsetDist.", "Side Surfaces", "Trim Precision", "Offset Alg."};
  ASSERT_EQ(factory.n_options(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(factory.option_label(i), KorString(labels[i])) << i;
  EXPECT_EQ(factory.model_tolerance_parameters().size(), 3u);
  EXPECT_EQ(factory.approximation_parameters().size(), 27u);
  auto* op = dynamic_cast<KorBtShellOffsetOperator*>(factory.get_operator());
  ASSERT_NE(op, nullptr);
  ASSERT_NE(factory.dependency_recorder(), nullptr);
  // An operator made by the factory is connected to the factory's own recorder. One passed in
  // through set_operator gets none, as WrapsTheCallersOperatorAndLeavesItIntact checks.
  EXPECT_EQ(op->get_dependency_recorder(), factory.dependency_recorder());
  EXPECT_FALSE(factory.is_ready());  // "shell_to_offset" refers to nothing yet
  double resolution = 0.0;
  // The static_cast relies on position 1 being the double option labelled "Resolution", which the
  // loop above has checked.
  static_cast<KorUtlDoubleParameter*>(factory.option(1))->get_value(resolution);
  EXPECT_EQ(resolution, 0.01);
}

TEST(KorUtlOperatorFactory, UnknownIdWithoutFileFailsNamingTheId) {
  KorUtlOperatorFactory factory;
  KorAssertionRecorder recorder;
  const KorResult r = factory.create_instance("NoSuchOperator_7");
  EXPECT_EQ(r.code(), KorResult::Error);
  // The text is neither a registered id nor a file in the repository folder, and the message has
  // to repeat it so that the caller can see which name failed.
  EXPECT_NE(std::string(r.message().c_str()).find("NoSuchOperator_7"), std::string::npos);
  EXPECT_EQ(factory.get_operator(), nullptr);
  EXPECT_EQ(factory.n_options(), 0u);
}

TEST(KorUtlOperatorFactory, WrapsTheCallersOperatorAndLeavesItIntact) {
  KorGtShellAlignOperator align;
  align.set_align_quality(KorCg::C1);
  {
    // The inner scope destroys the factory before the operator is looked at again. A factory that
    // deleted or reset a wrapped operator would show up in the check after the scope.
    KorUtlOperatorFactory factory;
    factory.set_operator(&align);
    EXPECT_EQ(factory.get_operator(), &align);
    EXPECT_EQ(factory.operator_id(), KorString("KorGtShellAlignOperator"));
    EXPECT_EQ(factory.n_options(), 2u);
    EXPECT_EQ(factory.option_label(1), KorString("AlignQuality"));
    EXPECT_EQ(factory.dependency_recorder(), nullptr);
  }
  EXPECT_EQ(align.get_align_quality(), KorCg::C1);  // still there and unchanged
  // An operator no creator knows leaves the factory empty.
  KorUtlOperatorFactory factory;
  KorUtlOperatorFactory other;
  // A factory can be passed as an operator but is not among the registered ones, so no creator
  // accepts it and get_operator answers null.
  factory.set_operator(&other);
  EXPECT_EQ(factory.get_operator(), nullptr);
}

TEST(KorUtlOperatorFactory, ConfigureWritesChangedOptionsAndKeepsTheCallersInputs) {
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_unit_cube());
  KorBtShellOffsetOperator offset;
  offset.set_shell(shell.get());
  KorUtlOperatorFactory factory;
  factory.set_operator(&offset);
  // Options are addressed by position: 4 is the offset distance and 5 the side surface flag, while
  // position 2 of the model tolerances is the maximum gap. Reordering the option table would make
  // these casts wrong.
  static_cast<KorUtlDoubleParameter*>(factory.option(4))->set_value(0.25);
  static_cast<KorUtlBoolParameter*>(factory.option(5))->set_value(true);
  static_cast<KorUtlDoubleParameter*>(factory.model_tolerance_parameters()[2])->set_value(0.5);
  // Carries the changed parameter values over to the wrapped operator, where the getters below
  // look for them.
  factory.configure();
  EXPECT_EQ(offset.get_offset_distance(), 0.25);
  EXPECT_TRUE(offset.get_side_surface_flag());
  EXPECT_EQ(offset.get_max_gap(), 0.5);
  // The entity-less "shell_to_offset" option did not take the shell away.
  EXPECT_EQ(offset.get_shell(), shell.get());
}

TEST(KorUtlOperatorFactory, RunsTheWrappedOperatorAndRecordsDependencies) {
  // Declared before the factory so that it outlives the operator that points to it.
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_unit_cube());
  KorUtlOperatorFactory factory;
  ASSERT_TRUE(factory.create_instance("KorBtShellOffsetOperator").ok());
  auto* op = static_cast<KorBtShellOffsetOperator*>(factory.get_operator());
  // The shell goes straight to the operator and not through the option, which is why the option
  // stays unresolved and the run reports exactly one assertion.
  op->set_shell(shell.get());
  op->set_offset_distance(0.1);
  KorAssertionRecorder recorder;  // the option still refers to nothing: reported, run anyway
  const KorResult r = factory.perform_operation();
  EXPECT_EQ(recorder.count(), 1u);
  ASSERT_TRUE(r.ok()) << r.message().c_str();
  KorBrContainer result;
  factory.get_result_model(&result);
  ASSERT_EQ(result.size(), 1u);
  KorArray<const KorObject*> targets;
  factory.dependency_recorder()->get_target_objects(shell.get(), targets);
  ASSERT_EQ(targets.size(), 1u);
  // Compares addresses: the recorder has to name the very shell that the result model holds, not
  // an equal copy.
  EXPECT_EQ(targets[0], result.member(0));
}

}  // namespace
