// Reflection of the shell trimming (KorBtShellTrimOperator): the shell, the
// trim wires, the resolution, the trivial-face flag, the active region (not
// settable) and the side of the result.
#include "Kor3dResObj.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorBtShellTrimOperator.h"
#include "KorUtlReflectionSupport.h"

namespace {
// Gives access to a shell trim operator through numbered options, each unpacked by write() and
// rebuilt by read(). The reflection stores nothing itself, so the operator holds the state. The
// wires need a change of array type on the way in, and the active region is refused on writing and
// gives no parameter on reading. The create function passes these pieces to the shared template.
const char* const kShellTrimReflectionSource = "blixutl.m/src/utl_korbtshelltrim";
constexpr const char* kShellTrimReflectionId = "KorBtShellTrimOperator";
// The rows run left to right, then down: "trim_boundary" is 1 and "keep_trivial_faces" is 3. The
// switches below depend on these numbers.
constexpr KorUtlOptionEntry kShellTrimReflectionTable[] = {
    {"shell_to_trim", "Shell"},         {"trim_boundary", "TrimBoundary"},         {"model_resolution", "Resolution"},
    {"keep_trivial_faces", "IsoSplit"}, {"active_region_indicator", "Act.Region"}, {"side_of_result", "Side"}};

class KorBtShellTrimReflection : public kor_detail::KorUtlReflectionFrame<KorBtShellTrimOperator> {
 public:
  explicit KorBtShellTrimReflection(KorBtShellTrimOperator* op)
      : KorUtlReflectionFrame(op, kShellTrimReflectionTable, std::size(kShellTrimReflectionTable),
                              kShellTrimReflectionSource) {}

 protected:
  void write(std::size_t index, const KorUtlParameter& p) override {
    bool b = false;
    double d = 0.0;
    switch (index) {
      case 0: {
        KorBrShell* shell = nullptr;
        if (item_of(p, shell)) op_->set_shell(shell);
        break;
      }
      case 1: {
        KorArray<KorBrWire*> wires;
        if (collection_of(p, wires)) {
          // KorArray<KorBrWire*> and KorArray<const KorBrWire*> are unrelated types although the
          // pointers convert, so the wires are copied one by one. Their order is kept, and an
          // empty collection that unpacks correctly still reaches the setter as an empty boundary.
          KorArray<const KorBrWire*> boundary;
          for (KorBrWire* w : wires) boundary.append(w);
          op_->set_trim_boundary(&boundary);
        }
        break;
      }
      case 2:
        if (double_of(p, d)) static_cast<KorGtOperator*>(op_)->set_model_resolution(d);
        break;
      case 3:
        if (bool_of(p, b)) op_->set_keep_trivial_faces_flag(b);
        break;
      case 4:
        // The parameter is not even looked at: whatever it holds, the operator stays unchanged and
        // the attempt is reported.
        report(kor_detail::kAtSetNotSettable);
        break;
      default: {
        KorGt::SideIndicator side{};
        if (enum_of(p, side)) op_->set_side_of_result(side);
        break;
      }
    }
  }
  KorUtlParameter* read(std::size_t index) const override {
    switch (index) {
      case 0:
        return make_item<KorBrShell>(index, "Shell");
      case 1:
        return make_collection<KorBrWire>(index, "TrimBoundary");
      case 2:
        return make_double(index, static_cast<const KorGtOperator*>(op_)->get_model_resolution());
      case 3:
        return make_bool(index, op_->get_keep_trivial_faces_flag());
      case 4:
        // This row has no value to offer, so code that uses read() has to cope with a null result.
        return nullptr;
      default:
        return make_enum(index, op_->get_side_of_result());
    }
  }
};

KorBtShellTrimOperator* make_default_shell_trim() {
  // The same-point tolerance is fetched on each call, so the default follows the library's setting
  // instead of a fixed number.
  return new KorBtShellTrimOperator(nullptr, nullptr, nullptr, true, Kor3dResObj::same_point_tol(), 0.02618, 0.05,
                                    static_cast<KorGt::OperatorMode>(0), static_cast<KorCg::TransitionQuality>(5), 0.1,
                                    0.05);
}
}  // namespace

bool KorUtl_create_korbtshelltrim(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                  bool create) {
  return kor_detail::korutl_create_operator<KorBtShellTrimOperator, KorBtShellTrimReflection>(
      kShellTrimReflectionId, kShellTrimReflectionSource, &make_default_shell_trim, id, op, reflection, create);
}

void KorUtl_load_korbtshelltrim() {}
