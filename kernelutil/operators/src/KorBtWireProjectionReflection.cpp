// Reflection of the wire projection (KorBtWireProjectionOperator): the wire,
// the target shell, the projection kind, the far test and the precisions.
// Every option written first switches the operator to projection mode 2
// (its own type and direction settings).
#include "Kor3dResObj.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorBtWireProjectionOperator.h"
#include "KorUtlReflectionSupport.h"

namespace {
// Drives a wire projection operator from a table of options, with the projection mode forced to a
// fixed value before an option is looked up. write() and read() then work on the operator directly
// by row index, and the reflection holds no values of its own. The projection kind is exposed as a
// bool although the operator stores a numeric type, so the two methods must use the same mapping.
// The create function gives the shared template the types and the default factory.
const char* const kWireProjectionReflectionSource = "blixutl.m/src/utl_korbtwireprojection";
constexpr const char* kWireProjectionReflectionId = "KorBtWireProjectionOperator";
// Rows count left to right, then down, three to a line: "projection_direction" is 3 and
// "projection_precision" is 6. Both switches rely on this.
constexpr KorUtlOptionEntry kWireProjectionReflectionTable[] = {
    {"wire_to_project", "Proj.Wire"},      {"target_shell", "TargetShell"},    {"normal_projection", "Proj.Normal"},
    {"projection_direction", "Direction"}, {"far_test_flag", "Exclude Far"},   {"far_distance", "Far Distance"},
    {"projection_precision", "Precision"}, {"model_resolution", "Resolution"}, {"maximum_gap", "MaxGap"}};
constexpr int kSettingsMode = 2;

class KorBtWireProjectionReflection : public kor_detail::KorUtlReflectionFrame<KorBtWireProjectionOperator> {
 public:
  explicit KorBtWireProjectionReflection(KorBtWireProjectionOperator* op)
      : KorUtlReflectionFrame(op, kWireProjectionReflectionTable, std::size(kWireProjectionReflectionTable),
                              kWireProjectionReflectionSource) {}

 protected:
  // Coming before the lookup, the switch does not depend on whether the option's value can be
  // unpacked.
  void before_lookup() override { op_->set_projection_mode(kSettingsMode); }
  void write(std::size_t index, const KorUtlParameter& p) override {
    KorGtOperator* base = op_;
    bool b = false;
    double d = 0.0;
    switch (index) {
      case 0: {
        KorBrWire* wire = nullptr;
        if (item_of(p, wire)) op_->set_wire_to_project(wire);
        break;
      }
      case 1: {
        KorBrShell* shell = nullptr;
        if (item_of(p, shell)) op_->set_projection_shell(shell);
        break;
      }
      case 2:
        // True becomes type 0 and false type 1. read() turns only 0 back into true, so any other
        // type reads as false, and writing that false back sets type 1.
        if (bool_of(p, b)) op_->set_projection_type(b ? 0 : 1);
        // Placed outside the test and after the type, this leaves the operator in the settings
        // mode whether or not a bool was found, and whatever the type setter does to the mode.
        op_->set_projection_mode(kSettingsMode);
        break;
      case 3:
        break;  // the direction travels with the operator, not as an option
      case 4:
        if (bool_of(p, b)) op_->set_far_test_flag(b);
        break;
      case 5:
        if (double_of(p, d)) op_->set_far_distance(d);
        break;
      case 6:
        if (double_of(p, d)) op_->set_projection_precision(d);
        break;
      case 7:
        // The model resolution and the maximum gap are set through KorGtOperator, so their setters
        // are looked up in that class.
        if (double_of(p, d)) base->set_model_resolution(d);
        break;
      default:
        if (double_of(p, d)) base->set_max_gap(d);
        break;
    }
  }
  KorUtlParameter* read(std::size_t index) const override {
    const KorGtOperator* base = op_;
    switch (index) {
      case 0:
        // The reference text is separate from the label in the table, "Proj.Wire"; changing one
        // does not change the other.
        return make_item<KorBrWire>(index, "ProjectionWire");
      case 1:
        return make_item<KorBrShell>(index, "TargetShell");
      case 2:
        return make_bool(index, op_->get_projection_type() == 0);
      case 3:
        // No parameter exists for the direction, so a caller going through the rows must allow for
        // null here.
        return nullptr;
      case 4:
        return make_bool(index, op_->get_far_test_flag());
      case 5:
        return make_double(index, op_->get_far_distance());
      case 6:
        return make_double(index, op_->get_projection_precision());
      case 7:
        return make_double(index, base->get_model_resolution());
      default:
        return make_double(index, base->get_max_gap());
    }
  }
};

KorBtWireProjectionOperator* make_default_wire_projection() {
  using Op = KorBtWireProjectionOperator;
  // The operator is built with mode 0, not kSettingsMode; the change to 2 comes from
  // before_lookup(). The factor 100 scales with the library tolerance: a same-point tolerance of
  // 0.001 would give 0.1.
  return new Op(nullptr, nullptr, nullptr, static_cast<Op::ProjectionMode>(0), static_cast<Op::ProjectionType>(0),
                Kor3dDirection(0, 0, 1), nullptr, 0.02, 0.026, 0.1, static_cast<KorGt::OperatorMode>(0),
                static_cast<KorCg::TransitionQuality>(5), 0.005, 0.2, true, Kor3dResObj::same_point_tol() * 100, 0.005,
                3, 6, false, false, false, static_cast<KorCg::TransitionQuality>(4),
                static_cast<KorCg::TransitionQuality>(4), 4, 1, static_cast<Op::ParametrizationType>(0));
}
}  // namespace

bool KorUtl_create_korbtwireprojection(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                       bool create) {
  return kor_detail::korutl_create_operator<KorBtWireProjectionOperator, KorBtWireProjectionReflection>(
      kWireProjectionReflectionId, kWireProjectionReflectionSource, &make_default_wire_projection, id, op, reflection,
      create);
}

void KorUtl_load_korbtwireprojection() {}
