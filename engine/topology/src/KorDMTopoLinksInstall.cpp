// The links of the engine's core to the face topology (KorDMTopoLinks.h),
// installed when the library loads.
#include "KorDMTopo.h"
#include "KorDMTopoLinks.h"

namespace {

// Fills a table of callbacks, each forwarding to the KorDMTopo member it is named after, and hands
// it to the core, which can then drive the topology without calling the class directly. The work
// is done by the initialiser of a namespace-scope constant, so it runs with the static
// initialisation of this source and needs no explicit call. Static initialisers in other sources
// have no guaranteed order relative to it and must not count on the links being in place.
[[maybe_unused]] const bool kTopoLinksInstalled = [] {
  kordm_topo::Links links;
  // The new topology goes out as a raw pointer and nothing here keeps hold of it.
  links.create = [](int marker_colour, KorCMCache* cache) { return new KorDMTopo(marker_colour, cache); };
  links.delete_object = [](KorDMTopo& topo, bool keep) { topo.delete_object(keep); };
  links.attach_view = [](KorDMTopo& topo, KorDiDraw* view) { topo.attach_view(view); };
  links.set_view_level = [](KorDMTopo& topo, KorDM::ViewLevel level) { topo.set_view_level(level); };
  links.draw = [](KorDMTopo& topo) { topo.draw(); };
  links.set_parameter = [](KorDMTopo& topo, const KorDMParam::Topo& parameter) { topo.set_parameter(parameter); };
  links.add_object = [](KorDMTopo& topo, KorDMObject* object, bool redraw) { return topo.add_object(object, redraw); };
  links.objects_are_modified = [](KorDMTopo& topo, const KorArray<KorDMObject*>& objects, bool second_slot) {
    topo.objects_are_modified(objects, second_slot);
  };
  // Both connection parameters are read-only here; the resulting levels come back through the last
  // four references.
  links.compute_matching = [](KorDMTopo& topo, KorDMObject* object, KorDMObject* other, const KorDMTopoConnectPar& par1,
                              const KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan,
                              KorDM::CurInfo cur, KorDM::TorInfo tor, KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out,
                              KorDM::CurInfo& cur_out, KorDM::TorInfo& tor_out) {
    return topo.compute_matching(object, other, par1, par2, pos, tan, cur, tor, pos_out, tan_out, cur_out, tor_out);
  };
  // Unlike in compute_matching, both connection parameters are passed as modifiable references, as
  // are the info pointer and the object list.
  links.connect_single = [](KorDMTopo& topo, KorDMObject* object, KorDMObject* other, KorDMTopoConnectPar& par1,
                            KorDMTopoConnectPar& par2, bool both_move, KorDM::PosInfo pos, const Kor3dVector& offset,
                            KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor,
                            KorDMTopoAdjustInfo*& info, KorArray<KorDMObject*>& objects) {
    return topo.connect_single(object, other, par1, par2, both_move, pos, offset, tan, angle, cur, tor, info, objects);
  };
  links.fix_modify = [](KorDMTopo& topo, KorDMObject* object, const KorDMPar& par, const KorArray<bool>& fixed,
                        bool whole_side) { topo.fix_modify(object, par, fixed, whole_side); };
  links.get_crv_match_opposite = [](KorDMTopo& topo, KorDMObject* object, KorDM::CrvParInfo end, KorDMObject*& opposite,
                                    KorDMPar*& opposite_par, bool respect_keep) {
    return topo.get_crv_match_opposite(object, end, opposite, opposite_par, respect_keep);
  };
  // Comes after the last assignment, because the table is a local that ends with this lambda. The
  // returned true only gives the constant a value.
  kordm_topo::install(links);
  return true;
}();

}  // namespace
