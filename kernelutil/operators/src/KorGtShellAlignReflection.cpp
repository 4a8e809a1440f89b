// Reflection of the shell alignment (KorGtShellAlignOperator): the shell and
// the alignment quality.
#include "KorBrShell.h"
#include "KorGtShellAlignOperator.h"
#include "KorUtlReflectionSupport.h"

namespace {
// Offers the shell and the quality setting of a shell align operator as two indexed options, which
// write() sends straight to the operator and read() turns back into parameters.
const char* const kShellAlignReflectionSource = "blixutl.m/src/utl_korgtshellalign";
constexpr const char* kId = "KorGtShellAlignOperator";
// Internal linkage keeps these short names from clashing with equal names in other source files.
constexpr KorUtlOptionEntry kTable[] = {{"shell", "Shell"}, {"align_quality", "AlignQuality"}};

class KorGtShellAlignReflection : public kor_detail::KorUtlReflectionFrame<KorGtShellAlignOperator> {
 public:
  explicit KorGtShellAlignReflection(KorGtShellAlignOperator* op)
      : KorUtlReflectionFrame(op, kTable, std::size(kTable), kShellAlignReflectionSource) {}

 protected:
  void write(std::size_t index, const KorUtlParameter& p) override {
    // Only row 0 is tested, so any other index is handled as the quality, here and in read().
    if (index == 0) {
      KorBrShell* shell = nullptr;
      if (item_of(p, shell)) op_->set_shell(shell, true);
    } else {
      KorCg::TransitionQuality q{};
      // A parameter that does not unpack as TransitionQuality leaves the operator's quality alone;
      // the zero value in q is not written.
      if (enum_of(p, q)) op_->set_align_quality(q);
    }
  }
  KorUtlParameter* read(std::size_t index) const override {
    if (index == 0) return make_item<KorBrShell>(index, "Shell");
    return make_enum(index, op_->get_align_quality());
  }
};

KorGtShellAlignOperator* make_default() {
  // The defaults are those of the operator's own constructor.
  return new KorGtShellAlignOperator();
}
}  // namespace

bool KorUtl_create_korgtshellalign(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                   bool create) {
  return kor_detail::korutl_create_operator<KorGtShellAlignOperator, KorGtShellAlignReflection>(
      kId, kShellAlignReflectionSource, &make_default, id, op, reflection, create);
}

void KorUtl_load_korgtshellalign() {}
