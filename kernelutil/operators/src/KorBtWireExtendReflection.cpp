// Reflection of the wire extension (KorBtWireExtendOperator): the wire and
// bounding elements (pending until handed over after every option), the
// extension types, continuities and values and three switches.
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorBtWireExtendOperator.h"
#include "KorUtlReflectionSupport.h"

namespace {
// Translates between named options and a wire extend operator. Plain settings go to the operator
// as soon as they are unpacked, while the wire and the bounding elements wait in members until
// complete() hands them over. Three rows share the two bounding elements, one for the start, one
// for the end and one for both, so reading has to work out which row describes the operator's
// present state. The create function ties the operator, this reflection and the default factory
// together.
const char* const kWireExtendReflectionSource = "blixutl.m/src/utl_korbtwireextend";
constexpr const char* kWireExtendReflectionId = "KorBtWireExtendOperator";
// The three bounding rows must stay at 1, 2 and 3, because write() and read_bounding_element()
// compare against these numbers as well as switching on them.
constexpr KorUtlOptionEntry kWireExtendReflectionTable[] = {{"wire_to_extend", "Wire"},
                                                            {"bounding_element_at_start", "StartBnd"},
                                                            {"bounding_element_at_end", "EndBnd"},
                                                            {"bounding_element", "Bnd"},
                                                            {"extend_at_start", "StartExt"},
                                                            {"extend_at_end", "EndExt"},
                                                            {"continuity_at_start", "StartCont"},
                                                            {"continuity_at_end", "EndCont"},
                                                            {"extend_value_at_start", "StartValue"},
                                                            {"extend_value_at_end", "EndValue"},
                                                            {"snap_to_face_boundary", "SnapFaceBnd"},
                                                            {"matching_algorithm", "MatchAlg"},
                                                            {"trim_at_selfintersection", "TrimSlfInt"}};

// Null gives false, so an end without a bounding element counts as neither shell nor face. Classes
// derived from KorBrShell also match.
bool is_shell(const KorCgEntity* e) {
  return e && dynamic_cast<const KorBrShell*>(e);
}
bool is_face(const KorCgEntity* e) {
  return e && dynamic_cast<const KorBrFace*>(e);
}

class KorBtWireExtendReflection : public kor_detail::KorUtlReflectionFrame<KorBtWireExtendOperator> {
 public:
  explicit KorBtWireExtendReflection(KorBtWireExtendOperator* op)
      : KorUtlReflectionFrame(op, kWireExtendReflectionTable, std::size(kWireExtendReflectionTable),
                              kWireExtendReflectionSource) {}

 protected:
  void write(std::size_t index, const KorUtlParameter& p) override {
    bool b = false;
    int n = 0;
    double d = 0.0;
    // One variable serves both ends for each enum type; enum_of() is given the variable's type, so
    // extension types and continuities cannot be mixed up here.
    KorBt::WireExtendType type{};
    KorBt::WireContinuationType cont{};
    switch (index) {
      case 0:
        item_of(p, wire_);
        break;
      case 1:
      case 2:
      case 3: {
        const KorCgEntity* element = nullptr;
        // A parameter of another class leaves the pending elements as they were;
        // bounding_element() has already reported it.
        if (!bounding_element(p, element)) break;
        // Row 1 sets only the start, row 2 only the end and row 3 both. The later write wins for
        // each end: "bounding_element" = S followed by "bounding_element_at_start" = F leaves F at
        // the start and S at the end.
        if (index != 2) start_ = element;
        if (index != 1) end_ = element;
        break;
      }
      case 4:
        if (enum_of(p, type)) op_->set_wire_extend_at_start(type);
        break;
      case 5:
        if (enum_of(p, type)) op_->set_wire_extend_at_end(type);
        break;
      case 6:
        if (enum_of(p, cont)) op_->set_continuity_at_start(cont);
        break;
      case 7:
        if (enum_of(p, cont)) op_->set_continuity_at_end(cont);
        break;
      case 8:
        if (double_of(p, d)) op_->set_extension_value_at_start(d);
        break;
      case 9:
        if (double_of(p, d)) op_->set_extension_value_at_end(d);
        break;
      case 10:
        if (bool_of(p, b)) op_->set_snap_to_face_boundary(b);
        break;
      case 11:
        if (int_of(p, n)) op_->set_matching_algorithm(n);
        break;
      default:
        if (bool_of(p, b)) op_->set_trim_at_selfintersection(b);
        break;
    }
  }
  // The pending inputs go to the operator after every option.
  void complete() override {
    // Null members are skipped, so an input that was not given does not overwrite what the
    // operator holds. The members are not cleared afterwards, so another call passes the same
    // pointers again unless write() has replaced them.
    if (wire_) op_->set_wire_to_extend(wire_);
    if (start_) op_->set_bounding_element_at_start(start_);
    if (end_) op_->set_bounding_element_at_end(end_);
  }
  KorUtlParameter* read(std::size_t index) const override {
    switch (index) {
      case 0:
        return make_item<KorBrWire>(index, "Wire");
      case 1:
      case 2:
      case 3:
        // The three rows cannot be read independently, since whether the two ends share one
        // element decides which row carries it.
        return read_bounding_element(index);
      case 4:
        return make_enum(index, op_->get_wire_extend_at_start());
      case 5:
        return make_enum(index, op_->get_wire_extend_at_end());
      case 6:
        return make_enum(index, op_->get_continuity_at_start());
      case 7:
        return make_enum(index, op_->get_continuity_at_end());
      case 8:
        return make_double(index, op_->get_extension_value_at_start());
      case 9:
        return make_double(index, op_->get_extension_value_at_end());
      case 10:
        return make_bool(index, op_->get_snap_to_face_boundary());
      case 11:
        return make_int(index, op_->get_matching_algorithm());
      default:
        return make_bool(index, op_->get_trim_at_selfintersection());
    }
  }

 private:
  // A shell item, else a face item; neither: soft assertion, false.
  bool bounding_element(const KorUtlParameter& p, const KorCgEntity*& element) const {
    // The class of the parameter decides, not its content. If get_value() leaves the pointer null,
    // the result is still true with a null element; write() then stores null and complete() skips
    // that end.
    if (const auto* s = dynamic_cast<const KorUtlModelItemParameter<KorBrShell>*>(&p)) {
      KorBrShell* shell = nullptr;
      s->get_value(shell);
      element = shell;
      return true;
    }
    if (const auto* f = dynamic_cast<const KorUtlModelItemParameter<KorBrFace>*>(&p)) {
      KorBrFace* face = nullptr;
      f->get_value(face);
      element = face;
      return true;
    }
    report(kor_detail::kAtSetWrongClass);
    return false;
  }
  // Options 1 to 3 read back from the operator's elements at both ends.
  KorUtlParameter* read_bounding_element(std::size_t index) const {
    const KorCgEntity* s = op_->get_bounding_element_at_start();
    const KorCgEntity* e = op_->get_bounding_element_at_end();
    // Row 3 is meaningful only if both ends hold the same element. With shell A at both ends, it
    // gives a shell item "Bnd", while rows 1 and 2 give "NULL".
    if (index == 3) {
      if (s != e) return make_item<KorBrShell>(index, "NULL");
      if (is_shell(s)) return make_item<KorBrShell>(index, "Bnd");
      if (is_face(e)) return make_item<KorBrFace>(index, "Bnd");
    } else {
      // Different elements belong to the single rows. With shell A at the start and face F at the
      // end, row 1 gives a shell item "StartBnd", row 2 a face item "EndBnd" and row 3 a shell
      // item "NULL".
      const KorCgEntity* own = index == 1 ? s : e;
      const char* reference = index == 1 ? "StartBnd" : "EndBnd";
      if (s == e) return make_item<KorBrShell>(index, "NULL");
      if (is_shell(own)) return make_item<KorBrShell>(index, reference);
      if (is_face(own)) return make_item<KorBrFace>(index, reference);
    }
    // Reached when the element asked for is neither shell nor face, null included. If both ends
    // are null, only row 3 gets here, because rows 1 and 2 have already returned on s == e; if
    // only the end is null, row 2 does.
    report(kor_detail::kAtGetNoBoundingElement);
    return make_item<KorBrFace>(index, "NULL");
  }

  // Pending inputs, filled by write() and passed on by complete(). This class does not delete
  // them.
  KorBrWire* wire_ = nullptr;
  const KorCgEntity* start_ = nullptr;
  const KorCgEntity* end_ = nullptr;
};

KorBtWireExtendOperator* make_default_wire_extend() {
  // The enum arguments are cast from plain numbers, so renumbering those enums would change the
  // defaults without a compile error.
  return new KorBtWireExtendOperator(nullptr, static_cast<KorBt::WireExtendType>(0),
                                     static_cast<KorBt::WireExtendType>(0), static_cast<KorBt::WireContinuationType>(1),
                                     static_cast<KorBt::WireContinuationType>(1), nullptr, nullptr, 0.0, 0.0, nullptr,
                                     0.001, 0.026, 0.1, static_cast<KorGt::OperatorMode>(0),
                                     static_cast<KorCg::TransitionQuality>(5), 0.005, 0.2);
}
}  // namespace

bool KorUtl_create_korbtwireextend(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                   bool create) {
  return kor_detail::korutl_create_operator<KorBtWireExtendOperator, KorBtWireExtendReflection>(
      kWireExtendReflectionId, kWireExtendReflectionSource, &make_default_wire_extend, id, op, reflection, create);
}

void KorUtl_load_korbtwireextend() {}
