// Continuity records of the topology: the required levels of a connection
// with their fixed flags (KorDMContInfo), the per-pass adjust state
// (KorDMContModInfo), the neighbour report (KorDMTopoConnectInfo), the
// polymorphic root of the records (KorDMCont) and the curve record on a
// curve-mesh vertex (KorDMCrvCont) with its data and work targets.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMTopoConnectPar.h"
#include "KorDMTopoDiffGeom.h"

class KorDMObject;
class KorDMPar;

// Levels 0 (not set) on construction; fixed1 / fixed2 hold exactly four
// flags each (0 position, 1 tangent, 2 curvature, 3 torsion).
class BLX_BASICS_API KorDMContInfo {
 public:
  KorDMContInfo();
  KorDMContInfo(const KorDMContInfo& other) = default;
  KorDMContInfo& operator=(const KorDMContInfo& other);
  ~KorDMContInfo() = default;
  // Levels 1, 1, 1, 1; all eight flags false.
  void reset();
  // The levels with side 1's flags, as the marker text and match level read them.
  KorDMTopoLevels levels() const;

  KorDM::PosInfo pos_info = 0;
  KorDM::TanInfo tan_info = 0;
  KorDM::CurInfo cur_info = 0;
  KorDM::TorInfo tor_info = 0;
  KorArray<bool> fixed1;
  KorArray<bool> fixed2;
};

// Adjust state of a record for one entity slot.
struct BLX_BASICS_API KorDMContModInfo {
  bool active = false;
  // 1 neither side leads, 2 side 1 leads, 3 side 2 leads, 4 both changed; 0 undecided.
  int lead = 0;
};

// One neighbour of an object as the topology reports it.
class BLX_BASICS_API KorDMTopoConnectInfo {
 public:
  KorDMTopoConnectInfo() = default;

  KorDMObject* object = nullptr;    // not owned
  KorDMObject* neighbor = nullptr;  // not owned
  KorDMTopoConnectPar par;
  KorDMTopoConnectPar neighbor_par;
  KorDM::CrvParInfo crv_par_info = 0;
  KorDM::CrvParInfo neighbor_crv_par_info = 0;
  KorDM::SrfEdgeInfo srf_edge_info = 0;
  KorDM::SrfEdgeInfo neighbor_srf_edge_info = 0;
  KorDMContInfo cont_info;
  Kor3dVector offset;
  double angle = 3.14159265358979323846;
};

// Root of the continuity records; only derived records are created.
class BLX_BASICS_API KorDMCont {
 public:
  virtual ~KorDMCont() = default;

  KorDMObject* object1 = nullptr;  // not owned
  KorDMObject* object2 = nullptr;  // not owned; null while the record has one side
  KorDMContInfo cont_info;
  // Two entries, indexed by the entity slot (false = 0).
  KorArray<KorDMContModInfo> mod_info;

 protected:
  KorDMCont();
  KorDMCont(const KorDMCont&) = default;
  KorDMCont& operator=(const KorDMCont&) = default;
};

// Data of a curve record. Owns par1 and par2 (deleted with the record; copies
// clone them).
class BLX_BASICS_API KorDMCrvContData {
 public:
  KorDMCrvContData() = default;
  KorDMCrvContData(const KorDMCrvContData& other);
  KorDMCrvContData& operator=(const KorDMCrvContData& other);
  ~KorDMCrvContData();

  KorDMPar* par1 = nullptr;  // owned
  KorDMPar* par2 = nullptr;  // owned
  Kor3dVector offset;
  double cos_angle = 1.0;
  double sin_angle = 0.0;
  KorDMJet fixed_jet;
};

// Targets of one curve adjustment: how many leading entries of each jet are set.
struct BLX_BASICS_API KorDMCrvContWorkData {
  int n_jet1 = 0;
  KorDMJet jet1;
  int n_jet2 = 0;
  KorDMJet jet2;
};

// Continuity record on a curve-mesh vertex.
class BLX_BASICS_API KorDMCrvCont : public KorDMCont {
 public:
  KorDMCrvCont() = default;
  // Deep: the parameters are cloned, never shared between two owners.
  KorDMCrvCont(const KorDMCrvCont& other) = default;
  KorDMCrvCont& operator=(const KorDMCrvCont& other) = default;
  ~KorDMCrvCont() override = default;

  // Deep copy into a freshly constructed record: objects, ends, parameters
  // rebuilt from the objects' kinds, levels with fixed1, offset, angle, fixed
  // jet and the adjust state (work data are not copied). A side whose object
  // is neither curve, polygon nor coordinate system gets a null parameter and
  // a soft assertion.
  void copy(const KorDMCrvCont& other);

  KorDM::CrvParInfo crv_par_info1 = 0;
  KorDM::CrvParInfo crv_par_info2 = 0;
  KorDMCrvContData data;
  KorDMCrvContWorkData work_data;
};
