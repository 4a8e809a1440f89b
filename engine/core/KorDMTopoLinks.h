// What the engine's core asks of a face's topology. The topology (KorDMTopo,
// engine/topology) stands above the core, whose modelled faces own one
// (built with the face's half-edges, drawn, torn down with the face) and whose
// face factory and topology records connect and fix through it; the core
// holds it by pointer but cannot include it. The topology installs these
// links when the library loads (KorDMTopoLinksInstall.cpp), before any object
// exists. Each forwards to the constructor or member function of the same
// name (KorDMTopo.h); `topo` is never null. Without installed links (never in
// the library) no topology is made and each refuses.
#pragma once

#include "KorArray.h"
#include "KorDM.h"
#include "KorDMParam.h"
#include "KorDMTopoConnectPar.h"

class Kor3dVector;
class KorCMCache;
class KorDMObject;
class KorDMPar;
class KorDMTopo;
class KorDMTopoAdjustInfo;
class KorDiDraw;

namespace kordm_topo {

struct Links {
  KorDMTopo* (*create)(int marker_colour, KorCMCache* cache) = nullptr;
  void (*delete_object)(KorDMTopo& topo, bool keep) = nullptr;
  void (*attach_view)(KorDMTopo& topo, KorDiDraw* view) = nullptr;
  void (*set_view_level)(KorDMTopo& topo, KorDM::ViewLevel level) = nullptr;
  void (*draw)(KorDMTopo& topo) = nullptr;
  void (*set_parameter)(KorDMTopo& topo, const KorDMParam::Topo& parameter) = nullptr;
  bool (*add_object)(KorDMTopo& topo, KorDMObject* object, bool redraw) = nullptr;
  void (*objects_are_modified)(KorDMTopo& topo, const KorArray<KorDMObject*>& objects, bool second_slot) = nullptr;
  bool (*compute_matching)(KorDMTopo& topo, KorDMObject* object, KorDMObject* other, const KorDMTopoConnectPar& par1,
                           const KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                           KorDM::TorInfo tor, KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out,
                           KorDM::CurInfo& cur_out, KorDM::TorInfo& tor_out) = nullptr;
  bool (*connect_single)(KorDMTopo& topo, KorDMObject* object, KorDMObject* other, KorDMTopoConnectPar& par1,
                         KorDMTopoConnectPar& par2, bool both_move, KorDM::PosInfo pos, const Kor3dVector& offset,
                         KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor,
                         KorDMTopoAdjustInfo*& info, KorArray<KorDMObject*>& objects) = nullptr;
  void (*fix_modify)(KorDMTopo& topo, KorDMObject* object, const KorDMPar& par, const KorArray<bool>& fixed,
                     bool whole_side) = nullptr;
  bool (*get_crv_match_opposite)(KorDMTopo& topo, KorDMObject* object, KorDM::CrvParInfo end, KorDMObject*& opposite,
                                 KorDMPar*& opposite_par, bool respect_keep) = nullptr;
};

// Replaces the installed links (the topology's, at load).
void install(const Links& links);

KorDMTopo* create(int marker_colour, KorCMCache* cache);
void delete_object(KorDMTopo* topo, bool keep);
void attach_view(KorDMTopo* topo, KorDiDraw* view);
void set_view_level(KorDMTopo* topo, KorDM::ViewLevel level);
void draw(KorDMTopo* topo);
void set_parameter(KorDMTopo* topo, const KorDMParam::Topo& parameter);
bool add_object(KorDMTopo* topo, KorDMObject* object, bool redraw);
void objects_are_modified(KorDMTopo* topo, const KorArray<KorDMObject*>& objects, bool second_slot);
bool compute_matching(KorDMTopo* topo, KorDMObject* object, KorDMObject* other, const KorDMTopoConnectPar& par1,
                      const KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                      KorDM::TorInfo tor, KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out,
                      KorDM::TorInfo& tor_out);
bool connect_single(KorDMTopo* topo, KorDMObject* object, KorDMObject* other, KorDMTopoConnectPar& par1,
                    KorDMTopoConnectPar& par2, bool both_move, KorDM::PosInfo pos, const Kor3dVector& offset,
                    KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor,
                    KorDMTopoAdjustInfo*& info, KorArray<KorDMObject*>& objects);
void fix_modify(KorDMTopo* topo, KorDMObject* object, const KorDMPar& par, const KorArray<bool>& fixed,
                bool whole_side);
bool get_crv_match_opposite(KorDMTopo* topo, KorDMObject* object, KorDM::CrvParInfo end, KorDMObject*& opposite,
                            KorDMPar*& opposite_par, bool respect_keep);

}  // namespace kordm_topo
