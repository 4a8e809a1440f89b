// Reflection of the shell reassembly (KorBtShellReassemblyOperator): the
// shells, the resolution, the non-manifold permissions, the check points and
// the grouping mode.
#include "KorBrShell.h"
#include "KorBtShellReassemblyOperator.h"
#include "KorUtlReflectionSupport.h"

namespace {
// Makes the inputs and switches of a shell reassembly operator available as indexed parameters.
// Values pass directly between parameter and operator, with no copy held in the reflection. Two
// rows are not plain one-to-one settings: the shell list is fed in one shell at a time, and one
// bool selects between two mode setters. The create function hands the types and the default
// factory to the shared template.
const char* const kShellReassemblyReflectionSource = "blixutl.m/src/utl_korbtshellreassembly";
constexpr const char* kShellReassemblyReflectionId = "KorBtShellReassemblyOperator";
// The row number selects the case in write() and read(); the last row falls into default, so an
// appended row needs a case of its own in both.
constexpr KorUtlOptionEntry kShellReassemblyReflectionTable[] = {{"shells_to_assemble", "Shells"},
                                                                 {"model_resolution", "Resolution"},
                                                                 {"non_manifold_edges", "NonMfEdges"},
                                                                 {"non_manifold_vertices", "NonMfVertices"},
                                                                 {"number_of_check_points", "N CheckPoints"},
                                                                 {"merge_mode", "Merge Shells"}};

class KorBtShellReassemblyReflection : public kor_detail::KorUtlReflectionFrame<KorBtShellReassemblyOperator> {
 public:
  explicit KorBtShellReassemblyReflection(KorBtShellReassemblyOperator* op)
      : KorUtlReflectionFrame(op, kShellReassemblyReflectionTable, std::size(kShellReassemblyReflectionTable),
                              kShellReassemblyReflectionSource) {}

 protected:
  void write(std::size_t index, const KorUtlParameter& p) override {
    bool b = false;
    int n = 0;
    double d = 0.0;
    switch (index) {
      case 0: {
        KorArray<KorBrShell*> shells;
        // A parameter that is not a matching collection adds nothing. Shells are added in list
        // order, and this branch makes no call to remove those added before, nor does it filter
        // duplicates.
        if (collection_of(p, shells))
          for (KorBrShell* s : shells) op_->add_shell(s);
        break;
      }
      case 1:
        // The cast makes the compiler look the setter up in KorGtOperator rather than in the
        // derived operator.
        if (double_of(p, d)) static_cast<KorGtOperator*>(op_)->set_model_resolution(d);
        break;
      case 2:
        if (bool_of(p, b)) op_->set_edges_non_manifold_permitted(b);
        break;
      case 3:
        if (bool_of(p, b)) op_->set_vertices_non_manifold_permitted(b);
        break;
      case 4:
        if (int_of(p, n)) op_->set_number_of_check_points(n);
        break;
      default:
        // The outer test keeps a failed conversion apart from a real false. Without it, a
        // parameter of the wrong kind would leave b at false and switch the operator to topology
        // recognition.
        if (bool_of(p, b)) {
          if (b)
            op_->set_shell_merge_mode();
          else
            op_->set_topology_recognition_mode();
        }
        break;
    }
  }
  KorUtlParameter* read(std::size_t index) const override {
    switch (index) {
      case 0:
        // The parameter is made from the item class and a reference text; this line asks the
        // operator for no shells.
        return make_collection<KorBrShell>(index, "Shells");
      case 1:
        return make_double(index, static_cast<const KorGtOperator*>(op_)->get_model_resolution());
      case 2:
        return make_bool(index, op_->get_edges_non_manifold_permitted());
      case 3:
        return make_bool(index, op_->get_vertices_non_manifold_permitted());
      case 4:
        return make_int(index, op_->get_number_of_check_points());
      default:
        // Mirrors the two setters in write(): true stands for shell merging, false for topology
        // recognition.
        return make_bool(index, op_->get_shell_merge_mode());
    }
  }
};

KorBtShellReassemblyOperator* make_default_shell_reassembly() {
  return new KorBtShellReassemblyOperator(nullptr, false, false, 3, 0.02, true);
}
}  // namespace

bool KorUtl_create_korbtshellreassembly(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                        bool create) {
  return kor_detail::korutl_create_operator<KorBtShellReassemblyOperator, KorBtShellReassemblyReflection>(
      kShellReassemblyReflectionId, kShellReassemblyReflectionSource, &make_default_shell_reassembly, id, op,
      reflection, create);
}

void KorUtl_load_korbtshellreassembly() {}
