// Reflection of the shell offset (KorBtShellOffsetOperator): the shell, the
// three model tolerances, the distance, the side-surface flag, the trim
// precision and the algorithm.
#include "KorBrShell.h"
#include "KorBtShellOffsetOperator.h"
#include "KorUtlReflectionSupport.h"

namespace {
// Exposes a shell offset operator as eight rows that can be set and read back one at a time. Both
// directions switch on the row index, and neither keeps pending state in the reflection: a value
// that unpacks correctly goes straight to the operator, and reading asks the operator again. The
// model tolerances go through the KorGtOperator base, the other settings through the offset
// operator itself. The create function supplies the default factory and the reflection type to the
// shared template.
const char* const kShellOffsetReflectionSource = "blixutl.m/src/utl_korbtshelloffset";
constexpr const char* kShellOffsetReflectionId = "KorBtShellOffsetOperator";
// The position in this table is the index used by write() and read(), so a row inserted in the
// middle shifts the cases after it. Putting one before "offset_distance", for example, would move
// that option from 4 to 5, where the value is handled as a bool.
constexpr KorUtlOptionEntry kShellOffsetReflectionTable[] = {{"shell_to_offset", "Shell"},
                                                             {"model_resolution", "Resolution"},
                                                             {"bend_angle", "Bend Angle"},
                                                             {"max_gap", "Max. Gap"},
                                                             {"offset_distance", "OffsetDist."},
                                                             {"side_surface_flag", "Side Surfaces"},
                                                             {"face_trim_precision", "Trim Precision"},
                                                             {"offset_algorithm", "Offset Alg."}};

class KorBtShellOffsetReflection : public kor_detail::KorUtlReflectionFrame<KorBtShellOffsetOperator> {
 public:
  // std::size takes the row count from the table, so the count passed to the frame follows when
  // rows are added.
  explicit KorBtShellOffsetReflection(KorBtShellOffsetOperator* op)
      : KorUtlReflectionFrame(op, kShellOffsetReflectionTable, std::size(kShellOffsetReflectionTable),
                              kShellOffsetReflectionSource) {}

 protected:
  void write(std::size_t index, const KorUtlParameter& p) override {
    // Through this pointer the tolerance setters are looked up in KorGtOperator, whatever the
    // derived class declares under the same names.
    KorGtOperator* base = op_;
    bool b = false;
    int n = 0;
    double d = 0.0;
    switch (index) {
      case 0: {
        KorBrShell* shell = nullptr;
        // The setter runs only if the parameter yields a shell item; otherwise the operator keeps
        // the shell it had. The rows below follow the same pattern, so the zero and false starting
        // values are not written for a parameter of the wrong kind.
        if (item_of(p, shell)) op_->set_shell(shell);
        break;
      }
      case 1:
        if (double_of(p, d)) base->set_model_resolution(d);
        break;
      case 2:
        if (double_of(p, d)) base->set_bend_angle(d);
        break;
      case 3:
        if (double_of(p, d)) base->set_max_gap(d);
        break;
      case 4:
        if (double_of(p, d)) op_->set_offset_distance(d);
        break;
      case 5:
        if (bool_of(p, b)) op_->set_side_surface_flag(b);
        break;
      case 6:
        if (double_of(p, d)) op_->set_face_trim_precision(d);
        break;
      default:
        // The integer is passed on as given, with no range check in this class.
        if (int_of(p, n)) op_->set_offset_algorithm(n);
        break;
    }
  }
  KorUtlParameter* read(std::size_t index) const override {
    const KorGtOperator* base = op_;
    switch (index) {
      case 0:
        return make_item<KorBrShell>(index, "Shell");
      case 1:
        return make_double(index, base->get_model_resolution());
      case 2:
        return make_double(index, base->get_bend_angle());
      case 3:
        return make_double(index, base->get_max_gap());
      case 4:
        return make_double(index, op_->get_offset_distance());
      case 5:
        return make_bool(index, op_->get_side_surface_flag());
      case 6:
        return make_double(index, op_->get_face_trim_precision());
      default:
        return make_int(index, op_->get_offset_algorithm());
    }
  }
};

KorBtShellOffsetOperator* make_default_shell_offset() {
  // The arguments are positional, and bool, int and double convert into each other silently, so a
  // swapped pair can still compile. Check the order against the constructor when changing a value.
  return new KorBtShellOffsetOperator(nullptr, false, nullptr, 0.0, 3, false, 0.01, 0.02618, 0.05,
                                      static_cast<KorGt::OperatorMode>(0), static_cast<KorCg::TransitionQuality>(5),
                                      0.1, 0.05, 0, 0);
}
}  // namespace

bool KorUtl_create_korbtshelloffset(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                    bool create) {
  return kor_detail::korutl_create_operator<KorBtShellOffsetOperator, KorBtShellOffsetReflection>(
      kShellOffsetReflectionId, kShellOffsetReflectionSource, &make_default_shell_offset, id, op, reflection, create);
}

void KorUtl_load_korbtshelloffset() {}
