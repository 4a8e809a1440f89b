// Tests of the kernel settings as parameter lists: model tolerances and the
// 27 approximation options written into parameters and back, in any order and
// as subsets; wrong names, kinds and short lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlEnumParameter.h"
#include "KorUtlSettingsParameters.h"

namespace {
// Owns the parameters of a settings list.
struct SettingsParameterList {
  // Holds raw pointers to parameters that KorUtl_convert_parameter creates with the list it fills.
  // Parameters on the stack, or pointers already owned by another list, must go into a plain
  // KorArray instead, because this destructor would delete them.
  KorArray<KorUtlParameter*> list;
  ~SettingsParameterList() {
    for (KorUtlParameter* p : list) delete p;
  }
};

// Every option of `o` as text, read through the kernel's getters (not through
// the conversion under test), so that two option sets can be compared.
std::vector<std::string> settings_snapshot(const KorGtApproximationOptions& o) {
  // The snapshot has 39 entries against 27 parameters: 21 parameters carry one value, and the six
  // order and segment arrays carry three each, 21 + 18 = 39. Two snapshots are compared entry by
  // entry, so the sequence of the add calls matters only in being the same for both.
  std::vector<std::string> s;
  // "%a" writes every bit of a double.
  auto add = [&s](const char* name, double v) {
    // The longest name has 13 characters and "%a" needs at most about 24 for a double, so 64
    // leaves room; snprintf would cut a longer text, which could hide a difference.
    char text[64];
    std::snprintf(text, sizeof text, "%s=%a", name, v);
    s.push_back(text);
  };
  // Enums, bools and ints arrive here by implicit conversion to double, which represents them
  // exactly, so one lambda serves all kinds without losing a difference.
  add("mode", o.get_approximation_mode());
  add("use_tol", o.use_deviation_tolerance());
  add("use_smooth", o.use_smoothing_factor());
  add("use_par", o.use_parametrization_options());
  add("continuity", o.get_geometry_continuity());
  add("bettering", o.get_bettering_strategy());
  add("refine", o.get_refine_strategy());
  add("remove", o.get_remove_segment_strategy());
  add("precision", o.get_precision());
  add("tolerance", o.get_tolerance());
  add("measuring", o.get_number_of_additional_measuring_parameters());
  // The index pairs under which the per-direction settings are stored. In the parameter names, u_
  // belongs to (2, 0) and v_ to (2, 1), as the tests below show.
  const int pairs[3][2] = {{1, 0}, {2, 0}, {2, 1}};
  for (const auto& d : pairs) {
    int a = 0;
    int b = 0;
    // The three passes write the same names; the position in the vector tells the pairs apart, so
    // values swapped between two pairs still make the snapshots differ.
    add("smoothing", o.get_smoothing_factor(d[0], d[1]));
    o.get_approximation_order(d[0], d[1], a, b);
    add("order_min", a);
    add("order_max", b);
    add("default_order", o.get_default_order(d[0], d[1]));
    // Reuses a and b, so the order limits must have been added before this call overwrites them.
    o.get_segmentation_range(d[0], d[1], a, b);
    add("seg_min", a);
    add("seg_max", b);
    add("max_seg", o.get_maximum_segmentation(d[0], d[1]));
  }
  add("fusion", o.get_cell_fusion_type());
  add("tq", o.get_transition_quality());
  add("devtype", o.get_transition_quality_dev_type());
  add("g0", o.get_G0_length_tolerance());
  add("g1", o.get_G1_angle_tolerance());
  add("g2", o.get_G2_relative_tolerance());
  add("g3", o.get_G3_angle_tolerance());
  return s;
}

// Options that differ from the defaults in every setting.
KorGtApproximationOptions settings_all_changed() {
  // A setting left at its default here would make the round trips blind to a lost parameter, since
  // the target starts from the defaults too. A new option therefore needs a value here, an entry
  // in settings_snapshot and a row in the table of expected names.
  KorGtApproximationOptions o;
  o.set_approximation_mode(KorGt::ACCURACY_BIASED);
  o.use_deviation_tolerance(false);
  o.use_smoothing_factor(true);
  o.use_parametrization_options(true);
  o.set_geometry_continuity(KorCg::G2);
  o.set_bettering_strategy(KorGtApproximationOptions::IncreaseOrderPrimarily);
  o.set_refine_strategy(KorAp::LIMITED_UNIFORM);
  o.set_remove_segment_strategy(KorSb::UniformlyDistributedSegments);
  o.set_precision(1e-7);
  o.set_tolerance(0.004363323129985824);
  o.set_number_of_additional_measuring_parameters(3);
  const int pairs[3][2] = {{1, 0}, {2, 0}, {2, 1}};
  // k gives each pair its own values, so a mix-up of pairs shows. For k = 1 the orders are 3 to 7
  // with default 5 and the segments 1 to 10 with maximum 100; for k = 3 they are 5 to 9 with
  // default 7, and 3 to 30 with maximum 300.
  int k = 1;
  for (const auto& d : pairs) {
    o.set_smoothing_factor(d[0], d[1], 0.1 * k);
    o.set_approximation_order(d[0], d[1], 2 + k, 6 + k);
    o.set_default_order(d[0], d[1], 4 + k);
    o.set_segmentation_range(d[0], d[1], k, 10 * k);
    o.set_maximum_segmentation(d[0], d[1], 100 * k);
    ++k;
  }
  o.set_cell_fusion_type(KorAp::EnableCellFusionWithG2Only);
  o.set_transition_quality(KorAp::G3);
  o.set_transition_quality_dev_type(KorAp::DurixDeviationG3Mirrored);
  o.set_G0_length_tolerance(2e-3);
  // One third has no finite binary or decimal expansion, so a text form with too few digits would
  // change it.
  o.set_G1_angle_tolerance(1.0 / 3.0);
  o.set_G2_relative_tolerance(7.0);
  o.set_G3_angle_tolerance(0.2);
  return o;
}
}  // namespace

TEST(KorUtlSettingsParameters, ModelTolerancesInOrderAndBack) {
  const KorGtModelTolerances source(1e-7, 0.004363323129985824, 0.25);
  SettingsParameterList params;
  KorUtl_convert_parameter(&source, params.list);
  // A fatal check, because the loop below indexes three entries.
  ASSERT_EQ(params.list.size(), 3u);
  const char* names[] = {"model_resolution", "bend_angle", "max_gap"};
  const double values[] = {1e-7, 0.004363323129985824, 0.25};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(params.list[i]->name(), names[i]);
    EXPECT_EQ(params.list[i]->type(), "double");
    double v = 0;
    // The cast to a reference throws std::bad_cast if the parameter is of another class, so a
    // wrong kind fails the test instead of reading through a bad pointer.
    dynamic_cast<KorUtlDoubleParameter&>(*params.list[i]).get_value(v);
    EXPECT_EQ(v, values[i]);
  }
  KorGtModelTolerances target;
  KorUtl_convert_parameter(params.list, &target);
  EXPECT_EQ(target.get_model_resolution(), 1e-7);
  EXPECT_EQ(target.get_bend_angle(), 0.004363323129985824);
  EXPECT_EQ(target.get_max_gap(), 0.25);

  // The single null entry is a marker: with a null source the list must be neither extended nor
  // cleared, so its size stays 1. The cast picks the overload, which a bare nullptr could not.
  KorArray<KorUtlParameter*> untouched{nullptr};
  KorUtl_convert_parameter(static_cast<const KorGtModelTolerances*>(nullptr), untouched);
  EXPECT_EQ(untouched.size(), 1u);
}

TEST(KorUtlSettingsParameters, ApproximationOptionsNamesKindsAndOrder) {
  const KorGtApproximationOptions source;
  SettingsParameterList params;
  KorUtl_convert_parameter(&source, params.list);
  // Pins names, kinds and sequence together. Note the two similar enum kinds: geometry_continuity
  // is a "TransitionQuality", while transition_quality is an "ApTransitionQuality", and one is not
  // accepted in place of the other.
  const char* const expected[][2] = {{"approximation_mode", "OperatorMode"},
                                     {"deviation_tolerance", "bool"},
                                     {"smoothing_factor", "bool"},
                                     {"parametrization_options", "bool"},
                                     {"geometry_continuity", "TransitionQuality"},
                                     {"bettering_strategy", "BetteringStrategy"},
                                     {"refine_strategy", "RefineStrategy"},
                                     {"remove_segment_strategy", "RemoveSegmentStrategy"},
                                     {"precision", "double"},
                                     {"tolerance", "double"},
                                     {"n_additional_measuringpar", "int"},
                                     {"t_smoothing_factor", "double"},
                                     {"t_order", "int[]"},
                                     {"t_segments", "int[]"},
                                     {"u_smoothing_factor", "double"},
                                     {"u_order", "int[]"},
                                     {"u_segments", "int[]"},
                                     {"v_smoothing_factor", "double"},
                                     {"v_order", "int[]"},
                                     {"v_segments", "int[]"},
                                     {"cell_fusion_type", "CellFusionType"},
                                     {"transition_quality", "ApTransitionQuality"},
                                     {"tq_devtype", "TransitionQualityDevType"},
                                     {"G0_length_tolerance", "double"},
                                     {"G1_angle_tolerance", "double"},
                                     {"G2_relative_tolerance", "double"},
                                     {"G3_angle_tolerance", "double"}};
  ASSERT_EQ(params.list.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(params.list[i]->name(), expected[i][0]) << i;
    EXPECT_EQ(params.list[i]->type(), expected[i][1]) << i;
  }
}

TEST(KorUtlSettingsParameters, OptionsWrittenIntoASecondSetAreEqualInAnyOrderAndAsSubsets) {
  const KorGtApproximationOptions source = settings_all_changed();
  // Guards the comparisons below: if the source equalled the defaults, a conversion that did
  // nothing would pass them.
  ASSERT_NE(settings_snapshot(source), settings_snapshot(KorGtApproximationOptions()));
  SettingsParameterList params;
  KorUtl_convert_parameter(&source, params.list);
  KorAssertionRecorder recorder;

  KorGtApproximationOptions forward;
  KorUtl_convert_parameter(params.list, &forward);
  EXPECT_EQ(settings_snapshot(forward), settings_snapshot(source));

  // Borrows the pointers that params owns; as a plain array it deletes nothing, so each parameter
  // is freed once.
  KorArray<KorUtlParameter*> reversed;
  // The condition tests i before decrementing it, so the body sees 26 down to 0 and the unsigned
  // index is never used after wrapping.
  for (std::size_t i = params.list.size(); i-- > 0;) reversed.append(params.list[i]);
  KorGtApproximationOptions backward;
  KorUtl_convert_parameter(reversed, &backward);
  EXPECT_EQ(settings_snapshot(backward), settings_snapshot(source));

  // Odd rows first, then even rows: a subset changes only its rows, and the
  // two subsets together give the same result.
  KorArray<KorUtlParameter*> odd_rows;
  KorArray<KorUtlParameter*> even_rows;
  // The conditional yields one of the two arrays as an lvalue, and append acts on that one. Of the
  // 27 rows, 13 go to odd_rows (1, 3, ... 25) and 14 to even_rows (0, 2, ... 26).
  for (std::size_t i = 0; i < params.list.size(); ++i) (i % 2 ? odd_rows : even_rows).append(params.list[i]);
  KorGtApproximationOptions split;
  KorUtl_convert_parameter(odd_rows, &split);
  // Both inequalities are needed: the odd rows alone must have changed something, yet not
  // everything.
  EXPECT_NE(settings_snapshot(split), settings_snapshot(source));
  EXPECT_NE(settings_snapshot(split), settings_snapshot(KorGtApproximationOptions()));
  // Writes into the same target without resetting it, so the odd rows from the first call have to
  // survive.
  KorUtl_convert_parameter(even_rows, &split);
  EXPECT_EQ(settings_snapshot(split), settings_snapshot(source));
  EXPECT_TRUE(recorder.empty());
}

TEST(KorUtlSettingsParameters, VOrderChangesOnlyTheOrdersAtTwoOne) {
  KorGtApproximationOptions target;
  std::vector<std::string> expected = settings_snapshot(target);
  KorGtApproximationOptions reference;
  reference.set_approximation_order(2, 1, 3, 6);
  reference.set_default_order(2, 1, 4);
  // The array holds minimum order, maximum order and default order, in that sequence: 3, 6, 4
  // becomes the range 3 to 6 with default 4.
  const KorArray<int> order{3, 6, 4};
  KorUtlIntArrayParameter v_order("v_order", &order);
  KorUtl_convert_parameter(KorArray<KorUtlParameter*>{&v_order}, &target);
  // Comparing whole snapshots also proves that no other setting moved.
  EXPECT_EQ(settings_snapshot(target), settings_snapshot(reference));
  int a = 0;
  int b = 0;
  target.get_approximation_order(2, 1, a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(target.get_default_order(2, 1), 4);
  // The neighbouring pairs still read -1, the value they have in fresh options.
  target.get_approximation_order(2, 0, a, b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(target.get_default_order(1, 0), -1);
}

TEST(KorUtlSettingsParameters, WrongNamesKindsAndShortListsAreSkipped) {
  // Right name but an int where "tolerance" is a double; it is not converted, so the tolerance
  // keeps its default.
  KorUtlIntParameter int_tolerance("tolerance", 5);
  // Names are matched with regard to case, so this one is unknown.
  KorUtlDoubleParameter capital_tolerance("Tolerance", 0.5);
  const KorArray<int> two{1, 2};
  // A segments parameter needs three integers; with two, nothing is taken over, not even the
  // range.
  KorUtlIntArrayParameter short_segments("t_segments", &two);
  KorUtlEnumParameter<KorAp::TransitionQuality> wrong_enum("geometry_continuity", KorAp::G3);
  KorUtlDoubleParameter good("G2_relative_tolerance", 9.0);
  KorUtlDoubleParameter first("precision", 0.5);
  KorUtlDoubleParameter later("precision", 0.25);
  const KorArray<int> four{1, 2, 3, 4};
  KorUtlIntArrayParameter long_segments("u_segments", &four);
  // The sequence matters twice: the two "precision" entries show which one wins, and the recorded
  // assertions are compared in order. The null entry must not stop the good parameters behind it
  // from being applied.
  KorArray<KorUtlParameter*> list{
      &int_tolerance, &capital_tolerance, &short_segments, &wrong_enum, nullptr, &good, &first, &later, &long_segments};

  KorAssertionRecorder recorder;
  KorGtApproximationOptions target;
  KorGtApproximationOptions reference;
  reference.set_G2_relative_tolerance(9.0);
  reference.set_precision(0.25);  // the later parameter of a name wins
  // From 1, 2, 3, 4 the first two integers are the range at (2, 0) and the third is the maximum;
  // the fourth is ignored.
  reference.set_segmentation_range(2, 0, 1, 2);
  reference.set_maximum_segmentation(2, 0, 3);  // only the first three integers
  KorUtl_convert_parameter(list, &target);
  EXPECT_EQ(settings_snapshot(target), settings_snapshot(reference));
  // The integers are source positions inside utl_parameter_factory, so an edit there that moves an
  // assertion means adapting them here. The wrong int and the wrong enum share one assertion, 411.
  EXPECT_EQ(recorder.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"utl_parameter_factory", 411},
                                                                                  {"utl_parameter_factory", 402},
                                                                                  {"utl_parameter_factory", 420},
                                                                                  {"utl_parameter_factory", 411},
                                                                                  {"utl_parameter_factory", 431}}));

  // Drops the five records above, so that the count below covers just the two calls with a null
  // target.
  recorder.clear();
  KorUtl_convert_parameter(list, static_cast<KorGtApproximationOptions*>(nullptr));
  KorUtl_convert_parameter(list, static_cast<KorGtModelTolerances*>(nullptr));
  EXPECT_EQ(recorder.count(), 2u);
}

TEST(KorUtlSettingsParameters, OptionsSurviveTextLines) {
  // The saved form: parameters to text lines, lines to new parameters, those
  // into a second option set.
  const KorGtApproximationOptions source = settings_all_changed();
  SettingsParameterList params;
  KorUtl_convert_parameter(&source, params.list);
  KorArray<KorString> lines;
  KorArray<KorString> log;
  KorUtl_convert_parameter(params.list, lines, log);
  // The parameters read from the lines are new objects, so they need an owner separate from
  // params.
  SettingsParameterList back;
  KorAssertionRecorder recorder;
  KorUtl_convert_parameter(lines, back.list, log);
  KorGtApproximationOptions target;
  KorUtl_convert_parameter(back.list, &target);
  EXPECT_TRUE(recorder.empty());
  EXPECT_EQ(settings_snapshot(target), settings_snapshot(source));
  // Exact equality on purpose: the text lines must carry enough digits to restore the same double,
  // not merely a close one.
  EXPECT_EQ(target.get_tolerance(), 0.004363323129985824);
  EXPECT_EQ(target.get_precision(), 1e-7);
  EXPECT_EQ(target.get_G1_angle_tolerance(), 1.0 / 3.0);
}
