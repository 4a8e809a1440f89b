// Kernel settings as parameter lists: model tolerances and approximation
// options to parameters and back.
#include "KorUtlSettingsParameters.h"

#include <cstring>

#include "KorAssert.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlEnumParameter.h"

namespace {
// Copies kernel settings into lists of named, typed parameters and writes such lists back. A
// name's position in its table is its row number, and that number ties together the name, the
// parameter built from a getter and the setter that takes it back. Reading builds a full list in
// row order with new parameters that the caller owns. Writing goes by name, so a list may be
// partial or in any order, and settings it does not mention keep their values. Entries that do not
// fit are reported by soft assertion and skipped, without a failure result.
const char* const kSettingsParametersSource = "blixutl.m/src/utl_parameter_factory";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtUnknownName = 402;
constexpr int kAtWrongKind = 411;
constexpr int kAtShortIntegerList = 420;
constexpr int kAtNullTarget = 430;
constexpr int kAtNullParameter = 431;

// The order is fixed by the row numbers 0 to 2 used in both tolerance conversions below.
const char* const kToleranceNames[] = {"model_resolution", "bend_angle", "max_gap"};

// The index of a name is its row in write_option() and in the list built from the options. An
// entry inserted in the middle shifts all later rows, so all three places must change together.
const char* const kOptionNames[] = {"approximation_mode",
                                    "deviation_tolerance",
                                    "smoothing_factor",
                                    "parametrization_options",
                                    "geometry_continuity",
                                    "bettering_strategy",
                                    "refine_strategy",
                                    "remove_segment_strategy",
                                    "precision",
                                    "tolerance",
                                    "n_additional_measuringpar",
                                    "t_smoothing_factor",
                                    "t_order",
                                    "t_segments",
                                    "u_smoothing_factor",
                                    "u_order",
                                    "u_segments",
                                    "v_smoothing_factor",
                                    "v_order",
                                    "v_segments",
                                    "cell_fusion_type",
                                    "transition_quality",
                                    "tq_devtype",
                                    "G0_length_tolerance",
                                    "G1_angle_tolerance",
                                    "G2_relative_tolerance",
                                    "G3_angle_tolerance"};
constexpr int kNumOptions = static_cast<int>(std::size(kOptionNames));
// Catches a name added or removed without a look at the rows, but not two names that were swapped.
static_assert(kNumOptions == 27);

// (dim, dir) of the t, u and v rows.
struct Direction {
  // Both values are passed on unchanged as the first two arguments of the direction-dependent
  // getters and setters.
  int dim;
  int dir;
};
constexpr Direction kT{1, 0};
constexpr Direction kU{2, 0};
constexpr Direction kV{2, 1};

template <std::size_t N>
int row_of(const KorString& name, const char* const (&names)[N]) {
  // An exact comparison from the front; -1 stands for an unknown name, since 0 is a valid row.
  for (std::size_t i = 0; i < N; ++i) {
    if (name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

// Hands every named parameter to write(row, parameter): a null target, a null
// parameter and an unknown name are reported and skipped.
template <std::size_t N, class Target, class Write>
void for_each_named_parameter(const KorArray<KorUtlParameter*>& parameters, Target* target,
                              const char* const (&names)[N], Write write) {
  // Tested before any parameter is looked at, so a null target gives one report for the whole
  // list. The write functions dereference the target without a test of their own and depend on
  // this.
  if (!target) {
    qrt_soft_assertion(kSettingsParametersSource, kAtNullTarget);
    return;
  }
  for (KorUtlParameter* p : parameters) {
    if (!p) {
      qrt_soft_assertion(kSettingsParametersSource, kAtNullParameter);
      continue;
    }
    // Parameters are handled in list order, so when a name occurs twice the later value stands.
    const int row = row_of(p->name(), names);
    if (row < 0) {
      qrt_soft_assertion(kSettingsParametersSource, kAtUnknownName);
      continue;
    }
    write(row, p);
  }
}

KorUtlParameter* order_parameter(const KorGtApproximationOptions& o, const char* name, Direction d) {
  // Slots 0 and 1 take the two values of the approximation order and slot 2 the default order.
  // write_order() reads the same slots, so the layout must change in both.
  KorArray<int> values(3, 0);
  o.get_approximation_order(d.dim, d.dir, values[0], values[1]);
  values[2] = o.get_default_order(d.dim, d.dir);
  return new KorUtlIntArrayParameter(name, &values);
}

KorUtlParameter* segments_parameter(const KorGtApproximationOptions& o, const char* name, Direction d) {
  // The same layout for segments: the range in slots 0 and 1, the maximum in slot 2, matching
  // write_segments().
  KorArray<int> values(3, 0);
  o.get_segmentation_range(d.dim, d.dir, values[0], values[1]);
  values[2] = o.get_maximum_segmentation(d.dim, d.dir);
  return new KorUtlIntArrayParameter(name, &values);
}

// The enum type is deduced from the getter's return value. The same type must be named in the
// matching case of write_option(), or the value is reported as the wrong kind when it is written
// back.
template <class E>
KorUtlParameter* enum_parameter(const char* name, E value) {
  return new KorUtlEnumParameter<E>(name, value);
}

// The typed value of a parameter of kind P (P's get_value), or a report.
template <class P, class V>
bool value_of(KorUtlParameter* p, V& value) {
  // The match is by class, without conversion: an integer parameter in a row that expects a double
  // is reported and value stays as it was. p is not null here, because for_each_named_parameter()
  // skips null entries.
  auto* typed = dynamic_cast<P*>(p);
  if (!typed) {
    qrt_soft_assertion(kSettingsParametersSource, kAtWrongKind);
    return false;
  }
  typed->get_value(value);
  return true;
}

// The three integers of an order or segments row.
bool three_of(KorUtlParameter* p, int (&values)[3]) {
  KorArray<int> list;
  if (!value_of<KorUtlIntArrayParameter>(p, list)) return false;
  // Two entries are too few and change nothing; of four entries the first three are used and the
  // last is ignored.
  if (list.size() < 3) {
    qrt_soft_assertion(kSettingsParametersSource, kAtShortIntegerList);
    return false;
  }
  for (int i = 0; i < 3; ++i) values[i] = list[i];
  return true;
}

void write_order(KorUtlParameter* p, KorGtApproximationOptions& o, Direction d) {
  // Left uninitialized until three_of() returns true, hence the return before any use. The row is
  // taken over as a whole or not at all: {3, 6, 5} sets the order values 3 and 6 and the default
  // 5.
  int v[3];
  if (!three_of(p, v)) return;
  o.set_approximation_order(d.dim, d.dir, v[0], v[1]);
  o.set_default_order(d.dim, d.dir, v[2]);
}

void write_segments(KorUtlParameter* p, KorGtApproximationOptions& o, Direction d) {
  int v[3];
  if (!three_of(p, v)) return;
  o.set_segmentation_range(d.dim, d.dir, v[0], v[1]);
  o.set_maximum_segmentation(d.dim, d.dir, v[2]);
}

template <class E, class Setter>
void write_enum(KorUtlParameter* p, Setter set) {
  // A starting value only; it is not passed on, because the setter runs only when the parameter
  // has the right kind. write_double() and write_bool() work the same way.
  E value{};
  if (value_of<KorUtlEnumParameter<E>>(p, value)) set(value);
}

template <class Setter>
void write_double(KorUtlParameter* p, Setter set) {
  double value = 0.0;
  if (value_of<KorUtlDoubleParameter>(p, value)) set(value);
}

template <class Setter>
void write_bool(KorUtlParameter* p, Setter set) {
  bool value = false;
  if (value_of<KorUtlBoolParameter>(p, value)) set(value);
}

void write_option(int row, KorUtlParameter* p, KorGtApproximationOptions& o) {
  using Options = KorGtApproximationOptions;
  // The case numbers are the indexes of kOptionNames. For example "u_order" is row 15, which calls
  // write_order() with kU and so sets the order for dim 2, dir 0.
  switch (row) {
    case 0:
      return write_enum<KorGt::OperatorMode>(p, [&](auto v) { o.set_approximation_mode(v); });
    case 1:
      // With an argument this function sets the switch; called without one, as in the conversion
      // to parameters, it reads it. Rows 2 and 3 follow the same pattern.
      return write_bool(p, [&](bool v) { o.use_deviation_tolerance(v); });
    case 2:
      return write_bool(p, [&](bool v) { o.use_smoothing_factor(v); });
    case 3:
      return write_bool(p, [&](bool v) { o.use_parametrization_options(v); });
    case 4:
      // This row takes the enum from KorCg, while row 21 takes the one of the same name from
      // KorAp. Keep the qualifiers as they are, since the kind test depends on the enum type.
      return write_enum<KorCg::TransitionQuality>(p, [&](auto v) { o.set_geometry_continuity(v); });
    case 5:
      return write_enum<Options::BetteringStrategy>(p, [&](auto v) { o.set_bettering_strategy(v); });
    case 6:
      return write_enum<KorAp::RefineStrategy>(p, [&](auto v) { o.set_refine_strategy(v); });
    case 7:
      return write_enum<KorSb::RemoveSegmentStrategy>(p, [&](auto v) { o.set_remove_segment_strategy(v); });
    case 8:
      return write_double(p, [&](double v) { o.set_precision(v); });
    case 9:
      return write_double(p, [&](double v) { o.set_tolerance(v); });
    case 10: {
      // The only row with a single integer, so the test is written out here instead of in a
      // helper.
      int value = 0;
      if (value_of<KorUtlIntParameter>(p, value)) o.set_number_of_additional_measuring_parameters(value);
      return;
    }
    case 11:
      // Rows 11 to 19 are three groups of three, for t, u and v, each in the order smoothing
      // factor, order, segments. This overload takes the direction and a number; the one in row 2
      // takes only a bool.
      return write_double(p, [&](double v) { o.set_smoothing_factor(kT.dim, kT.dir, v); });
    case 12:
      return write_order(p, o, kT);
    case 13:
      return write_segments(p, o, kT);
    case 14:
      return write_double(p, [&](double v) { o.set_smoothing_factor(kU.dim, kU.dir, v); });
    case 15:
      return write_order(p, o, kU);
    case 16:
      return write_segments(p, o, kU);
    case 17:
      return write_double(p, [&](double v) { o.set_smoothing_factor(kV.dim, kV.dir, v); });
    case 18:
      return write_order(p, o, kV);
    case 19:
      return write_segments(p, o, kV);
    case 20:
      return write_enum<KorAp::CellFusionType>(p, [&](auto v) { o.set_cell_fusion_type(v); });
    case 21:
      return write_enum<KorAp::TransitionQuality>(p, [&](auto v) { o.set_transition_quality(v); });
    case 22:
      return write_enum<KorAp::TransitionQualityDevType>(p, [&](auto v) { o.set_transition_quality_dev_type(v); });
    case 23:
      return write_double(p, [&](double v) { o.set_G0_length_tolerance(v); });
    case 24:
      return write_double(p, [&](double v) { o.set_G1_angle_tolerance(v); });
    case 25:
      return write_double(p, [&](double v) { o.set_G2_relative_tolerance(v); });
    case 26:
      return write_double(p, [&](double v) { o.set_G3_angle_tolerance(v); });
    // Not reached through for_each_named_parameter(), whose rows run from 0 to 26 for this table.
    default:
      return;
  }
}
}  // namespace

void KorUtl_convert_parameter(const KorGtModelTolerances* tolerances, KorArray<KorUtlParameter*>& parameters) {
  // A null source leaves the list exactly as it was, neither emptied nor filled.
  if (!tolerances) return;
  // The slots are overwritten without deleting what they held, so the caller must free earlier
  // parameters first. The factory does this through clear() or delete_parameters().
  parameters.set_size(3);
  parameters[0] = new KorUtlDoubleParameter(kToleranceNames[0], tolerances->get_model_resolution());
  parameters[1] = new KorUtlDoubleParameter(kToleranceNames[1], tolerances->get_bend_angle());
  parameters[2] = new KorUtlDoubleParameter(kToleranceNames[2], tolerances->get_max_gap());
}

void KorUtl_convert_parameter(const KorArray<KorUtlParameter*>& parameters, KorGtModelTolerances* tolerances) {
  for_each_named_parameter(parameters, tolerances, kToleranceNames, [tolerances](int row, KorUtlParameter* p) {
    double value = 0.0;
    if (!value_of<KorUtlDoubleParameter>(p, value)) return;
    // row is one of 0, 1 or 2, so exactly one setter runs; "max_gap" gives row 2 and reaches
    // set_max_gap. A parameter that is not a double has already been reported and skipped.
    if (row == 0) tolerances->set_model_resolution(value);
    if (row == 1) tolerances->set_bend_angle(value);
    if (row == 2) tolerances->set_max_gap(value);
  });
}

void KorUtl_convert_parameter(const KorGtApproximationOptions* options, KorArray<KorUtlParameter*>& parameters) {
  if (!options) return;
  const KorGtApproximationOptions& o = *options;
  const char* const* n = kOptionNames;
  // As with the tolerances, the former entries are not deleted. Each of the 27 slots is assigned
  // below, so no slot is left without a parameter.
  parameters.set_size(kNumOptions);
  // From here on parameter i carries name i and has the kind that case i of write_option()
  // accepts. A changed kind in one place makes the way back report a wrong kind and skip the row.
  parameters[0] = enum_parameter(n[0], o.get_approximation_mode());
  parameters[1] = new KorUtlBoolParameter(n[1], o.use_deviation_tolerance());
  parameters[2] = new KorUtlBoolParameter(n[2], o.use_smoothing_factor());
  parameters[3] = new KorUtlBoolParameter(n[3], o.use_parametrization_options());
  parameters[4] = enum_parameter(n[4], o.get_geometry_continuity());
  parameters[5] = enum_parameter(n[5], o.get_bettering_strategy());
  parameters[6] = enum_parameter(n[6], o.get_refine_strategy());
  parameters[7] = enum_parameter(n[7], o.get_remove_segment_strategy());
  parameters[8] = new KorUtlDoubleParameter(n[8], o.get_precision());
  parameters[9] = new KorUtlDoubleParameter(n[9], o.get_tolerance());
  parameters[10] = new KorUtlIntParameter(n[10], o.get_number_of_additional_measuring_parameters());
  parameters[11] = new KorUtlDoubleParameter(n[11], o.get_smoothing_factor(kT.dim, kT.dir));
  // Order and segments rows pack three integers into one array parameter, so nine rows describe
  // the three directions.
  parameters[12] = order_parameter(o, n[12], kT);
  parameters[13] = segments_parameter(o, n[13], kT);
  parameters[14] = new KorUtlDoubleParameter(n[14], o.get_smoothing_factor(kU.dim, kU.dir));
  parameters[15] = order_parameter(o, n[15], kU);
  parameters[16] = segments_parameter(o, n[16], kU);
  parameters[17] = new KorUtlDoubleParameter(n[17], o.get_smoothing_factor(kV.dim, kV.dir));
  parameters[18] = order_parameter(o, n[18], kV);
  parameters[19] = segments_parameter(o, n[19], kV);
  parameters[20] = enum_parameter(n[20], o.get_cell_fusion_type());
  parameters[21] = enum_parameter(n[21], o.get_transition_quality());
  parameters[22] = enum_parameter(n[22], o.get_transition_quality_dev_type());
  parameters[23] = new KorUtlDoubleParameter(n[23], o.get_G0_length_tolerance());
  parameters[24] = new KorUtlDoubleParameter(n[24], o.get_G1_angle_tolerance());
  parameters[25] = new KorUtlDoubleParameter(n[25], o.get_G2_relative_tolerance());
  parameters[26] = new KorUtlDoubleParameter(n[26], o.get_G3_angle_tolerance());
}

void KorUtl_convert_parameter(const KorArray<KorUtlParameter*>& parameters, KorGtApproximationOptions* options) {
  // The lambda dereferences options only when it is called, which does not happen for a null
  // target because for_each_named_parameter() returns first.
  for_each_named_parameter(parameters, options, kOptionNames,
                           [options](int row, KorUtlParameter* p) { write_option(row, p, *options); });
}
