// KorDMFuncTopo: the modelling function that sets topological connections
// and readjusts the connected objects to them. It connects two objects once
// with required position, tangent, curvature and torsion continuity (mode
// 1), all objects of a list among each other (mode 3; surface curves within
// their mother face's topology), or nothing new for the objects of an object
// set (mode 2). init connects and prepares the adjustment, doit adjusts.
// The connect parameters and the vector of a single connection are kept by
// address: the caller keeps them alive until init has run.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoConnectPar.h"
#include "KorHashMap.h"

class KorDMObject;
class KorDMObjectSet;
class KorDMTopo;

class BLX_BASICS_API KorDMFuncTopo : public KorDMFunc {
 public:
  KorDMFuncTopo();
  // The adjust records and the kept addresses belong to one setup.
  KorDMFuncTopo(const KorDMFuncTopo&) = delete;
  KorDMFuncTopo& operator=(const KorDMFuncTopo&) = delete;
  // Deletes the per-face adjust records.
  ~KorDMFuncTopo() override;

  // One connection between `first` and `second`; the last flag has no effect.
  // Attach the function to its modifier first: the topology is chosen there.
  void set_parameter(KorDMObject* first, KorDMObject* second, KorDMTopoConnectPar& first_par,
                     KorDMTopoConnectPar& second_par, bool connect_flag, KorDM::PosInfo pos, const Kor3dVector& vector,
                     KorDM::TanInfo tan, double value, KorDM::CurInfo cur, KorDM::TorInfo tor, bool unused = false);
  // Re-adjusts the objects of the set to their existing connections.
  void set_parameter(KorDMObjectSet* set);
  // Connects the objects of the list of the first object's role among each other.
  void set_parameter(const KorArray<KorDMObject*>& list, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                     KorDM::TorInfo tor);

  // Connects and prepares the adjustment; true when something is to adjust
  // (or a list was connected with every level 1).
  bool init(bool& run_global_modeller, bool& references) override;
  // Adjusts; answers the result of the last init.
  bool doit(bool references) override;
  bool exit() override { return true; }

  int get_mode() const { return mode; }
  KorDMTopo* get_topology() const { return topology; }
  KorDM::ObjectType get_object_type() const { return object_type; }
  // The objects to connect; after init, the objects that were changed.
  const KorArray<KorDMObject*>& get_objects() const { return objects; }

 private:
  void free_face_adjust_infos();

  int mode = 0;
  KorDMTopo* topology = nullptr;  // not owned
  KorDM::ObjectType object_type = 0;
  KorDMObject* first_object = nullptr;
  KorDMObject* second_object = nullptr;
  KorArray<KorDMObject*> objects;
  KorDMTopoConnectPar* first_connect_par = nullptr;   // not owned
  KorDMTopoConnectPar* second_connect_par = nullptr;  // not owned
  bool connect_flag = false;
  KorDM::PosInfo pos_info = 0;
  const Kor3dVector* vector = nullptr;  // not owned
  KorDM::TanInfo tan_info = 0;
  double value = 0.0;
  KorDM::CurInfo cur_info = 0;
  KorDM::TorInfo tor_info = 0;
  KorDMTopoConnectPar connect_par{0.0};
  bool result = false;
  KorDMTopoAdjustInfo adjust_info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> face_adjust_infos;  // infos owned
};
