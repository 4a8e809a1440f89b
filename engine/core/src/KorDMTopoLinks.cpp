// The links to the face topology that the topology installs at load (see the
// header).
#include "KorDMTopoLinks.h"

namespace kordm_topo {

namespace {

// Constant-initialised: it holds no links until the topology's unit installs
// them, whatever order the units' static objects are built in.
Links topo_links;

}  // namespace

// Replaces the whole set of links at once. A link left empty in the new set turns its call below
// into one that does nothing or returns null or false.
void install(const Links& links) {
  topo_links = links;
}

// Null comes back when the link is not installed, so callers must be ready for it.
KorDMTopo* create(int marker_colour, KorCMCache* cache) {
  return topo_links.create ? topo_links.create(marker_colour, cache) : nullptr;
}
// This call and the ones below test the link but not topo, which is dereferenced once the link is
// installed; topo must not be null then.
void delete_object(KorDMTopo* topo, bool keep) {
  if (topo_links.delete_object) topo_links.delete_object(*topo, keep);
}
void attach_view(KorDMTopo* topo, KorDiDraw* view) {
  if (topo_links.attach_view) topo_links.attach_view(*topo, view);
}
void set_view_level(KorDMTopo* topo, KorDM::ViewLevel level) {
  if (topo_links.set_view_level) topo_links.set_view_level(*topo, level);
}
void draw(KorDMTopo* topo) {
  if (topo_links.draw) topo_links.draw(*topo);
}
void set_parameter(KorDMTopo* topo, const KorDMParam::Topo& parameter) {
  if (topo_links.set_parameter) topo_links.set_parameter(*topo, parameter);
}
// False may mean only that no link is installed; the && then stops before the call and the object
// is not passed on.
bool add_object(KorDMTopo* topo, KorDMObject* object, bool redraw) {
  return topo_links.add_object && topo_links.add_object(*topo, object, redraw);
}
void objects_are_modified(KorDMTopo* topo, const KorArray<KorDMObject*>& objects, bool second_slot) {
  if (topo_links.objects_are_modified) topo_links.objects_are_modified(*topo, objects, second_slot);
}
// Without the link, pos_out, tan_out, cur_out and tor_out keep what the caller put in them, so a
// caller that reads them after false must have set them first.
bool compute_matching(KorDMTopo* topo, KorDMObject* object, KorDMObject* other, const KorDMTopoConnectPar& par1,
                      const KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                      KorDM::TorInfo tor, KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out,
                      KorDM::TorInfo& tor_out) {
  return topo_links.compute_matching && topo_links.compute_matching(*topo, object, other, par1, par2, pos, tan, cur,
                                                                    tor, pos_out, tan_out, cur_out, tor_out);
}
// The connection parameters, info and objects go on by reference, so the topology can change them,
// including the info pointer itself. Without the link they stay as they came.
bool connect_single(KorDMTopo* topo, KorDMObject* object, KorDMObject* other, KorDMTopoConnectPar& par1,
                    KorDMTopoConnectPar& par2, bool both_move, KorDM::PosInfo pos, const Kor3dVector& offset,
                    KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor,
                    KorDMTopoAdjustInfo*& info, KorArray<KorDMObject*>& objects) {
  return topo_links.connect_single && topo_links.connect_single(*topo, object, other, par1, par2, both_move, pos,
                                                                offset, tan, angle, cur, tor, info, objects);
}
// Nothing is returned, so the caller cannot tell a missing link from a call that was carried out.
void fix_modify(KorDMTopo* topo, KorDMObject* object, const KorDMPar& par, const KorArray<bool>& fixed,
                bool whole_side) {
  if (topo_links.fix_modify) topo_links.fix_modify(*topo, object, par, fixed, whole_side);
}
// Without the link, opposite and opposite_par are not set to null here; initialise them before the
// call if they are read after false.
bool get_crv_match_opposite(KorDMTopo* topo, KorDMObject* object, KorDM::CrvParInfo end, KorDMObject*& opposite,
                            KorDMPar*& opposite_par, bool respect_keep) {
  return topo_links.get_crv_match_opposite &&
         topo_links.get_crv_match_opposite(*topo, object, end, opposite, opposite_par, respect_keep);
}

}  // namespace kordm_topo
