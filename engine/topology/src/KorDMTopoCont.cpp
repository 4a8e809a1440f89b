// Continuity records: levels and flags, the neighbour report, the record
// root and the curve record.
#include "KorDMTopoCont.h"

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCopyParOtherKind = 512;
constexpr int kAtCopyParMissing = 518;

constexpr const char* kTopoContSource = "kordmtopo_cont";

// A null parameter stays null, so a record side without a parameter is cloned without a check by
// the caller.
KorDMPar* clone_par(const KorDMPar* par) {
  return par ? par->clone() : nullptr;
}

// The parameter of a copied curve end, rebuilt from the object's kind.
KorDMPar* rebuilt_par(const KorDMObject* object, const KorDMPar* source) {
  if (!object) return nullptr;
  const bool curve = object->is_curve();
  const bool polygon = !curve && object->is_polygon();
  if (!curve && !polygon) {
    // A coordinate system end has no parameter, so null is its regular result; any other kind that
    // is neither curve nor polygon also gets null, but with a report.
    if (!object->is_coord_sys()) qrt_soft_assertion(kTopoContSource, kAtCopyParOtherKind);
    return nullptr;
  }
  const auto* as_curve = dynamic_cast<const KorDMCurvePar*>(source);
  const auto* as_polygon = dynamic_cast<const KorDMPolygonPar*>(source);
  // A null source ends here as well, because both casts then yield null.
  if (!as_curve && !as_polygon) {
    qrt_soft_assertion(kTopoContSource, kAtCopyParMissing);
    return nullptr;
  }
  // The object's kind decides the type made, not the source's: a polygon index 3 becomes curve
  // parameter 3.0, and a curve parameter 2.7 becomes polygon index 2.
  if (curve) return new KorDMCurvePar(as_curve ? as_curve->get_param() : as_polygon->get_index());
  // A polygon end is its vertex index; a fraction is dropped.
  return new KorDMPolygonPar(as_polygon ? as_polygon->get_index() : static_cast<int>(as_curve->get_param()));
}

}  // namespace

KorDMContInfo::KorDMContInfo() {
  fixed1.set_size(4, false);
  fixed2.set_size(4, false);
}

KorDMContInfo& KorDMContInfo::operator=(const KorDMContInfo& other) {
  if (this == &other) return *this;
  pos_info = other.pos_info;
  tan_info = other.tan_info;
  cur_info = other.cur_info;
  tor_info = other.tor_info;
  fixed1 = other.fixed1;
  fixed2 = other.fixed2;
  return *this;
}

// Level 1 is the state in which the adjustment aims at nothing unless a fixed flag is set. The
// flags are emptied before resizing so that no old value can outlast the reset.
void KorDMContInfo::reset() {
  pos_info = tan_info = cur_info = tor_info = 1;
  fixed1.clear();
  fixed2.clear();
  fixed1.set_size(4, false);
  fixed2.set_size(4, false);
}

// The result takes its flags from fixed1 alone; fixed2 is not passed on.
KorDMTopoLevels KorDMContInfo::levels() const {
  KorDMTopoLevels l;
  l.pos = pos_info;
  l.tan = tan_info;
  l.cur = cur_info;
  l.tor = tor_info;
  for (std::size_t i = 0; i < 4 && i < fixed1.size(); ++i) l.fixed[i] = fixed1[i];
  return l;
}

KorDMCont::KorDMCont() {
  // One entry per slot: index 0 for the first entity of an object, 1 for the second. The
  // adjustment code indexes this array without checking its size.
  mod_info.set_size(2, KorDMContModInfo());
}

KorDMCrvContData::KorDMCrvContData(const KorDMCrvContData& other)
    : par1(clone_par(other.par1)),
      par2(clone_par(other.par2)),
      offset(other.offset),
      cos_angle(other.cos_angle),
      sin_angle(other.sin_angle),
      fixed_jet(other.fixed_jet) {}

KorDMCrvContData& KorDMCrvContData::operator=(const KorDMCrvContData& other) {
  if (this == &other) return *this;
  // Both clones are made before the old parameters go, so a clone that throws leaves this object
  // with the parameters it had.
  KorDMPar* p1 = clone_par(other.par1);
  KorDMPar* p2 = clone_par(other.par2);
  delete par1;
  delete par2;
  par1 = p1;
  par2 = p2;
  offset = other.offset;
  cos_angle = other.cos_angle;
  sin_angle = other.sin_angle;
  fixed_jet = other.fixed_jet;
  return *this;
}

KorDMCrvContData::~KorDMCrvContData() {
  delete par1;
  delete par2;
}

// Not a plain assignment: parameters are rebuilt to suit each object's kind, while fixed2 and the
// working jets keep the values they had in this record.
void KorDMCrvCont::copy(const KorDMCrvCont& other) {
  if (this == &other) return;
  object1 = other.object1;
  crv_par_info1 = other.crv_par_info1;
  KorDMPar* p1 = rebuilt_par(object1, other.data.par1);
  delete data.par1;
  data.par1 = p1;
  object2 = other.object2;
  crv_par_info2 = other.crv_par_info2;
  KorDMPar* p2 = rebuilt_par(object2, other.data.par2);
  delete data.par2;
  data.par2 = p2;
  cont_info.pos_info = other.cont_info.pos_info;
  cont_info.tan_info = other.cont_info.tan_info;
  cont_info.cur_info = other.cont_info.cur_info;
  cont_info.tor_info = other.cont_info.tor_info;
  cont_info.fixed1 = other.cont_info.fixed1;
  data.offset = other.data.offset;
  data.cos_angle = other.data.cos_angle;
  data.sin_angle = other.data.sin_angle;
  data.fixed_jet = other.data.fixed_jet;
  // Just the active flag and the lead are taken over, for as many of the two slots as both records
  // hold.
  for (std::size_t i = 0; i < 2 && i < mod_info.size() && i < other.mod_info.size(); ++i) {
    mod_info[i].active = other.mod_info[i].active;
    mod_info[i].lead = other.mod_info[i].lead;
  }
}
