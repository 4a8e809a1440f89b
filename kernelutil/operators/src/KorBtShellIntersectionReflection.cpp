// Reflection of the shell intersection (KorBtShellIntersectionOperator): the
// two shells (handed over together), the precision and the two flags.
#include "Kor3dResObj.h"
#include "KorBrShell.h"
#include "KorBtShellIntersectionOperator.h"
#include "KorUtlReflectionSupport.h"

namespace {
// Lets the settings of a shell intersection operator be written and read by table row. The row
// index links the parts: write() unpacks a parameter into an operator setter, and read() builds a
// parameter from the matching getter. The shells take a detour, because write() only parks them in
// two members and complete() passes them on as a pair. The create function joins the operator, its
// reflection and the default factory in one template call.
const char* const kShellIntersectionReflectionSource = "blixutl.m/src/utl_korbtshellintersection";
constexpr const char* kShellIntersectionReflectionId = "KorBtShellIntersectionOperator";
// Row order is a contract with the switches in write() and read(). The last row is served by their
// default branch, so a sixth row, index 5, would be treated as the inactive region flag until it
// gets its own case.
constexpr KorUtlOptionEntry kShellIntersectionReflectionTable[] = {{"first_shell_to_intersect", "Shell1"},
                                                                   {"second_shell_to_intersect", "Shell2"},
                                                                   {"intersection_precision", "Tol."},
                                                                   {"fix_gap_flag", "Fix Gaps"},
                                                                   {"inactive_region_intersection_flag", "Int.Inact."}};

class KorBtShellIntersectionReflection : public kor_detail::KorUtlReflectionFrame<KorBtShellIntersectionOperator> {
 public:
  explicit KorBtShellIntersectionReflection(KorBtShellIntersectionOperator* op)
      : KorUtlReflectionFrame(op, kShellIntersectionReflectionTable, std::size(kShellIntersectionReflectionTable),
                              kShellIntersectionReflectionSource) {}

 protected:
  void write(std::size_t index, const KorUtlParameter& p) override {
    bool b = false;
    double d = 0.0;
    switch (index) {
      case 0:
        // The result is not checked here, since complete() tests the pointer itself.
        item_of(p, first_);
        break;
      case 1:
        item_of(p, second_);
        break;
      case 2:
        if (double_of(p, d)) op_->set_intersection_precision(d);
        break;
      case 3:
        if (bool_of(p, b)) op_->set_fix_gap_flag(b);
        break;
      default:
        if (bool_of(p, b)) op_->set_inactive_region_intersection_flag(b);
        break;
    }
  }
  // The operator takes the two shells only together.
  void complete() override {
    // With Shell1 = A alone, second_ is still null and nothing is handed over; once Shell2 = B
    // arrives, the operator gets (A, B).
    if (first_ && second_) {
      op_->set_shells_to_intersect(first_, second_);
      // Clearing both makes the next handover wait for a full new pair: a later Shell1 = C alone
      // leaves the operator on its earlier shells.
      first_ = second_ = nullptr;
    }
  }
  KorUtlParameter* read(std::size_t index) const override {
    switch (index) {
      case 0:
        return make_item<KorBrShell>(index, "Shell1");
      case 1:
        return make_item<KorBrShell>(index, "Shell2");
      case 2:
        return make_double(index, op_->get_intersection_precision());
      case 3:
        return make_bool(index, op_->get_fix_gap_flag());
      default:
        return make_bool(index, op_->get_inactive_region_intersection_flag());
    }
  }

 private:
  KorBrShell* first_ = nullptr;
  KorBrShell* second_ = nullptr;
};

KorBtShellIntersectionOperator* make_default_shell_intersection() {
  // The precision follows the library tolerance at the time of the call: a same-point tolerance of
  // 0.001 would give 0.0001.
  return new KorBtShellIntersectionOperator(nullptr, nullptr, nullptr, Kor3dResObj::same_point_tol() * 0.1, true, false,
                                            0.02, 0.026, 0.1, static_cast<KorGt::OperatorMode>(0),
                                            static_cast<KorCg::TransitionQuality>(5), 0.005, 0.2);
}
}  // namespace

bool KorUtl_create_korbtshellintersection(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                          bool create) {
  return kor_detail::korutl_create_operator<KorBtShellIntersectionOperator, KorBtShellIntersectionReflection>(
      kShellIntersectionReflectionId, kShellIntersectionReflectionSource, &make_default_shell_intersection, id, op,
      reflection, create);
}

void KorUtl_load_korbtshellintersection() {}
