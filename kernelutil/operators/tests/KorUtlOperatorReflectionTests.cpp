// Tests of the operator reflections: the option lookup, the seven tables and
// their labels, the creator contract, the soft-assertion cases of set_option
// and get_option, and the pending inputs of the intersection and the wire
// extension.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KorAssertionRecorder.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtShellIntersectionOperator.h"
#include "KorBtShellOffsetOperator.h"
#include "KorBtShellReassemblyOperator.h"
#include "KorBtShellTrimOperator.h"
#include "KorBtWireExtendOperator.h"
#include "KorBtWireProjectionOperator.h"
#include "KorGtShellAlignOperator.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlEnumParameter.h"
#include "KorUtlModelParameter.h"
#include "KorUtlOperatorFactory.h"
#include "KorUtlOperatorReflection.h"

namespace {

// An operator with its reflection made by the registered creator at `slot`.
struct Reflected {
  explicit Reflected(std::size_t slot) {
    KorString id;
    KorUtlOperatorFactoryClass::creator_at(slot)(id, op, reflection, false);
    KorUtlOperatorFactoryClass::creator_at(slot)(id, op, reflection, true);
  }
  ~Reflected() {
    delete reflection;
    delete op;
  }
  Reflected(const Reflected&) = delete;
  Reflected& operator=(const Reflected&) = delete;
  // Reads option `index` into a new parameter owned by the test.
  std::unique_ptr<KorUtlParameter> get(std::size_t index) const {
    KorUtlParameter* p = nullptr;
    EXPECT_TRUE(reflection->get_option(index, p).ok());
    return std::unique_ptr<KorUtlParameter>(p);
  }
  KorGtOperator* op = nullptr;
  KorUtlOperatorReflection* reflection = nullptr;
};

std::string reference_of(const KorUtlParameter* p) {
  const auto* r = dynamic_cast<const KorUtlModelReference*>(p);
  return r ? r->reference().c_str() : "<not a reference>";
}

TEST(KorUtlOptionIndex, FindsRowsByExactNameAndAnswersCountPlusOneOtherwise) {
  const KorUtlOptionEntry table[] = {{"shell", "Shell"}, {"align_quality", "AlignQuality"}};
  EXPECT_EQ(KorUtl_option_index("shell", table, 2), 0u);
  EXPECT_EQ(KorUtl_option_index("align_quality", table, 2), 1u);
  EXPECT_EQ(KorUtl_option_index("Shell", table, 2), 3u);  // labels and case do not count
  EXPECT_EQ(KorUtl_option_index("shel", table, 2), 3u);
  EXPECT_EQ(KorUtl_option_index(nullptr, table, 2), 3u);
  EXPECT_EQ(KorUtl_option_index("shell", nullptr, 0), 1u);
}

struct TableRow {
  const char* id;
  std::size_t options;
  std::size_t parameters;
  const char* first_name;
  const char* first_label;
  const char* last_label;
};

class KorUtlReflectionTable : public ::testing::TestWithParam<std::size_t> {};

const TableRow kRows[] = {
    {"KorGtShellAlignOperator", 2, 2, "shell", "Shell", "AlignQuality"},
    {"KorBtShellReassemblyOperator", 6, 6, "shells_to_assemble", "Shells", "Merge Shells"},
    {"KorBtShellIntersectionOperator", 5, 5, "first_shell_to_intersect", "Shell1", "Int.Inact."},
    {"KorBtShellOffsetOperator", 8, 8, "shell_to_offset", "Shell", "Offset Alg."},
    {"KorBtShellTrimOperator", 6, 5, "shell_to_trim", "Shell", "Side"},
    {"KorBtWireExtendOperator", 13, 13, "wire_to_extend", "Wire", "TrimSlfInt"},
    {"KorBtWireProjectionOperator", 9, 8, "wire_to_project", "Proj.Wire", "MaxGap"},
};

TEST_P(KorUtlReflectionTable, OptionsLabelsAndParametersFollowTheTable) {
  const TableRow& row = kRows[GetParam()];
  Reflected r(GetParam());
  ASSERT_NE(r.op, nullptr);
  ASSERT_NE(r.reflection, nullptr);
  EXPECT_EQ(r.reflection->n_options(), row.options);
  EXPECT_STREQ(r.reflection->option_name(0), row.first_name);
  KorString label;
  EXPECT_EQ(r.reflection->option_label(std::size_t{0}, label), KorString(row.first_label));
  EXPECT_EQ(r.reflection->option_label(row.options - 1, label), KorString(row.last_label));
  EXPECT_EQ(r.reflection->option_label(row.options, label), KorString("UnknownOption"));
  EXPECT_EQ(r.reflection->option_label(KorString(row.first_label), label), KorString("UnknownOption"));
  EXPECT_EQ(r.reflection->option_label(KorString(row.first_name), label), KorString(row.first_label));

  KorArray<KorUtlParameter*> parameters;
  KorArray<KorString> log;
  KorAssertionRecorder recorder;
  EXPECT_TRUE(KorUtl_get_operator_options(r.reflection, parameters, log).ok());
  EXPECT_EQ(parameters.size(), row.parameters);
  EXPECT_TRUE(log.empty());
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Every parameter is named after an option, in table order.
    KorString label;
    EXPECT_NE(r.reflection->option_label(parameters[i]->name(), label), KorString("UnknownOption"));
    if (i > 0) {
      std::size_t a = 0, b = 0;
      for (std::size_t k = 0; k < row.options; ++k) {
        if (parameters[i - 1]->name() == r.reflection->option_name(k)) a = k;
        if (parameters[i]->name() == r.reflection->option_name(k)) b = k;
      }
      EXPECT_LT(a, b);
    }
  }
  // Writing every option back changes nothing and reports nothing but the
  // options that cannot be set.
  EXPECT_TRUE(KorUtl_set_operator_options(r.reflection, parameters, log).ok());
  for (KorUtlParameter* p : parameters) delete p;
  // Past the table: an empty name with a soft assertion, never a read beyond.
  recorder.clear();
  EXPECT_STREQ(r.reflection->option_name(row.options), "");
  EXPECT_EQ(recorder.count(), 1u);
  // get_option past the table: soft assertion, no parameter, ok result.
  recorder.clear();
  EXPECT_EQ(r.get(row.options), nullptr);
  EXPECT_EQ(recorder.count(), 1u);
}

std::string row_name(const ::testing::TestParamInfo<std::size_t>& info) {
  return kRows[info.param].id;
}

INSTANTIATE_TEST_SUITE_P(SevenOperators, KorUtlReflectionTable, ::testing::Range<std::size_t>(0, 7), row_name);

TEST(KorUtlOperatorCreator, FollowsItsContract) {
  KorUtlOperatorCreator offset = KorUtlOperatorFactoryClass::creator_at(3);
  KorString id = "anything";
  KorGtOperator* op = nullptr;
  KorUtlOperatorReflection* reflection = nullptr;
  // create false only names the id.
  EXPECT_TRUE(offset(id, op, reflection, false));
  EXPECT_EQ(id, KorString("KorBtShellOffsetOperator"));
  EXPECT_EQ(op, nullptr);
  // Another operator's id: nothing made.
  id = "KorBtShellTrimOperator";
  EXPECT_FALSE(offset(id, op, reflection, true));
  EXPECT_EQ(op, nullptr);
  EXPECT_EQ(reflection, nullptr);
  // An operator of another class: refused, untouched.
  KorBtShellTrimOperator trim;
  KorGtOperator* other = &trim;
  EXPECT_FALSE(offset(id, other, reflection, true));
  EXPECT_EQ(other, &trim);
  EXPECT_EQ(reflection, nullptr);
  // An operator of its class: wrapped, the id replaced, the reflection reads
  // that very operator.
  KorBtShellOffsetOperator mine;
  mine.set_offset_distance(0.75);
  KorGtOperator* given = &mine;
  id = "caller text";
  ASSERT_TRUE(offset(id, given, reflection, true));
  EXPECT_EQ(id, KorString("KorBtShellOffsetOperator"));
  KorUtlParameter* p = nullptr;
  reflection->get_option(4, p);
  double d = 0.0;
  ASSERT_NE(dynamic_cast<KorUtlDoubleParameter*>(p), nullptr);
  static_cast<KorUtlDoubleParameter*>(p)->get_value(d);
  EXPECT_EQ(d, 0.75);
  delete p;
  // A reflection pointer not null on entry is reported and dropped (not
  // deleted).
  KorUtlOperatorReflection* kept = reflection;
  KorAssertionRecorder recorder;
  id = "KorBtShellOffsetOperator";
  KorGtOperator* made = nullptr;
  ASSERT_TRUE(offset(id, made, reflection, true));
  EXPECT_EQ(recorder.count(), 1u);
  EXPECT_NE(reflection, kept);
  // The default offset reports its model tolerances.
  EXPECT_EQ(made->get_model_resolution(), 0.01);
  EXPECT_EQ(made->get_bend_angle(), 0.02618);
  EXPECT_EQ(made->get_max_gap(), 0.05);
  delete kept;
  delete reflection;
  delete made;
}

TEST(KorUtlOperatorReflection, SetOptionReportsWrongNamesClassesAndNullsAndKeepsTheValue) {
  Reflected r(3);  // shell offset
  auto* op = static_cast<KorBtShellOffsetOperator*>(r.op);
  KorAssertionRecorder recorder;
  const KorUtlDoubleParameter by_label("OffsetDist.", 2.0);
  EXPECT_TRUE(r.reflection->set_option(&by_label).ok());
  const KorUtlIntParameter wrong_class("model_resolution", 7);
  EXPECT_TRUE(r.reflection->set_option(&wrong_class).ok());
  EXPECT_TRUE(r.reflection->set_option(nullptr).ok());
  EXPECT_EQ(recorder.count(), 3u);
  EXPECT_EQ(op->get_offset_distance(), 0.0);
  EXPECT_EQ(op->get_model_resolution(), 0.01);
  recorder.clear();
  const KorUtlDoubleParameter right("offset_distance", 2.0);
  r.reflection->set_option(&right);
  EXPECT_EQ(op->get_offset_distance(), 2.0);
  // An item without entity hands null on.
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_unit_cube());
  op->set_shell(shell.get());
  const KorUtlModelItemParameter<KorBrShell> empty("shell_to_offset", "Shell", nullptr);
  r.reflection->set_option(&empty);
  EXPECT_EQ(op->get_shell(), nullptr);
  EXPECT_TRUE(recorder.empty());
  // get_option with a pointer already set reports it and goes on.
  KorUtlParameter* p = new KorUtlIntParameter(1);
  KorUtlParameter* before = p;
  r.reflection->get_option(0, p);
  EXPECT_EQ(recorder.count(), 1u);
  EXPECT_EQ(reference_of(p), "Shell");
  delete p;
  delete before;
}

TEST(KorUtlOperatorReflection, IntersectionHandsBothShellsOverTogether) {
  Reflected r(2);
  auto* op = static_cast<KorBtShellIntersectionOperator*>(r.op);
  std::unique_ptr<KorBrShell> a(KorBrTest_make_unit_cube()), b(KorBrTest_make_unit_cube());
  const KorUtlModelItemParameter<KorBrShell> first("first_shell_to_intersect", "Shell1", a.get());
  const KorUtlModelItemParameter<KorBrShell> second("second_shell_to_intersect", "Shell2", b.get());
  const KorUtlBoolParameter flag("fix_gap_flag", false);
  r.reflection->set_option(&first);
  r.reflection->set_option(&flag);
  EXPECT_EQ(op->get_first_shell(), nullptr);
  EXPECT_FALSE(op->get_fix_gap_flag());
  r.reflection->set_option(&second);
  EXPECT_EQ(op->get_first_shell(), a.get());
  EXPECT_EQ(op->get_second_shell(), b.get());
  // Both pending shells were cleared: the second alone passes nothing.
  op->set_shells_to_intersect(nullptr, nullptr);
  r.reflection->set_option(&second);
  EXPECT_EQ(op->get_second_shell(), nullptr);
  // Read back: references only, never the entities.
  auto p = r.get(0);
  EXPECT_EQ(reference_of(p.get()), "Shell1");
  EXPECT_FALSE(dynamic_cast<KorUtlModelReference*>(p.get())->is_resolved());
}

TEST(KorUtlOperatorReflection, ReassemblyMergeModeAndShellsAndTrimRegion) {
  Reflected r(1);
  auto* op = static_cast<KorBtShellReassemblyOperator*>(r.op);
  const KorUtlBoolParameter off("merge_mode", false), on("merge_mode", true);
  r.reflection->set_option(&off);
  EXPECT_FALSE(op->get_shell_merge_mode());
  bool value = true;
  static_cast<KorUtlBoolParameter*>(r.get(5).get())->get_value(value);
  EXPECT_FALSE(value);
  r.reflection->set_option(&on);
  EXPECT_TRUE(op->get_shell_merge_mode());
  std::unique_ptr<KorBrShell> a(KorBrTest_make_unit_cube()), b(KorBrTest_make_unit_cube());
  KorArray<KorBrShell*> shells{a.get(), b.get()};
  const KorUtlModelCollectionParameter<KorBrShell> both("shells_to_assemble", "Shells", &shells);
  r.reflection->set_option(&both);
  r.reflection->set_option(&both);  // shells held already change nothing
  EXPECT_EQ(op->get_shells().size(), 2u);

  Reflected t(4);
  KorAssertionRecorder recorder;
  const KorUtlBoolParameter region("active_region_indicator", true);
  t.reflection->set_option(&region);
  EXPECT_EQ(recorder.count(), 1u);
  EXPECT_EQ(t.get(4), nullptr);
  auto side = t.get(5);
  KorArray<KorString> text;
  side->get_value_string(text);
  EXPECT_EQ(text[0], KorString("KorGt::LEFT_SIDE"));
}

TEST(KorUtlOperatorReflection, WireExtensionBoundingElementsReadBackByTheirLayout) {
  Reflected r(5);
  auto* op = static_cast<KorBtWireExtendOperator*>(r.op);
  KorAssertionRecorder recorder;
  // Fresh operator: options 1 and 2 shell items "NULL", option 3 reported.
  auto s = r.get(1), e = r.get(2);
  EXPECT_EQ(reference_of(s.get()), "NULL");
  EXPECT_NE(dynamic_cast<KorUtlModelItemParameter<KorBrShell>*>(e.get()), nullptr);
  EXPECT_TRUE(recorder.empty());
  auto both = r.get(3);
  EXPECT_EQ(recorder.count(), 1u);
  EXPECT_NE(dynamic_cast<KorUtlModelItemParameter<KorBrFace>*>(both.get()), nullptr);
  EXPECT_EQ(reference_of(both.get()), "NULL");

  // One shell at both ends.
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_unit_cube());
  const KorUtlModelItemParameter<KorBrShell> bnd("bounding_element", "Bnd", shell.get());
  r.reflection->set_option(&bnd);
  EXPECT_EQ(op->get_bounding_element_at_start(), shell.get());
  EXPECT_EQ(op->get_bounding_element_at_end(), shell.get());
  EXPECT_EQ(reference_of(r.get(3).get()), "Bnd");
  EXPECT_EQ(reference_of(r.get(1).get()), "NULL");
  EXPECT_EQ(reference_of(r.get(2).get()), "NULL");

  // A face at the start, the shell at the end.
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square());
  op->set_bounding_element_at_start(face.get());
  auto fs = r.get(1);
  EXPECT_NE(dynamic_cast<KorUtlModelItemParameter<KorBrFace>*>(fs.get()), nullptr);
  EXPECT_EQ(reference_of(fs.get()), "StartBnd");
  EXPECT_EQ(reference_of(r.get(2).get()), "EndBnd");
  EXPECT_EQ(reference_of(r.get(3).get()), "NULL");

  // A wire item as bounding element is refused; the pending ones stay.
  recorder.clear();
  std::unique_ptr<KorBrWire> wire(KorBrTest_make_isoparametric_wire(face->geometry(), 1, 0.5));
  const KorUtlModelItemParameter<KorBrWire> wrong("bounding_element_at_start", "StartBnd", wire.get());
  r.reflection->set_option(&wrong);
  EXPECT_EQ(recorder.count(), 1u);
  // The pending shell went to the start again with the completion step.
  EXPECT_EQ(op->get_bounding_element_at_start(), shell.get());

  // The pending wire is handed over again after any option.
  const KorUtlModelItemParameter<KorBrWire> w("wire_to_extend", "Wire", wire.get());
  r.reflection->set_option(&w);
  op->set_wire_to_extend(nullptr);
  const KorUtlIntParameter matching("matching_algorithm", 2);
  r.reflection->set_option(&matching);
  EXPECT_EQ(op->get_wire_to_extend(), wire.get());
  EXPECT_EQ(op->get_matching_algorithm(), 2);
}

TEST(KorUtlOperatorReflection, WireProjectionSwitchesToSettingsModeFirst) {
  Reflected r(6);
  auto* op = static_cast<KorBtWireProjectionOperator*>(r.op);
  EXPECT_EQ(op->get_projection_mode(), 0);
  const KorUtlBoolParameter direction("projection_direction", true);
  KorAssertionRecorder recorder;
  r.reflection->set_option(&direction);
  EXPECT_TRUE(recorder.empty());
  EXPECT_EQ(op->get_projection_mode(), 2);
  EXPECT_EQ(r.get(3), nullptr);
  const KorUtlBoolParameter normal("normal_projection", false);
  r.reflection->set_option(&normal);
  EXPECT_EQ(op->get_projection_type(), 1);
  bool value = true;
  static_cast<KorUtlBoolParameter*>(r.get(2).get())->get_value(value);
  EXPECT_FALSE(value);
}

}  // namespace
