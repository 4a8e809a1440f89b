// KorDMTopo: the topology manager of a set of modelled objects (first cut):
// its objects and the connections between curve ends with their required
// continuity levels, kept in versioned data (KorCMDataSet<KorDMTopo_Data>)
// so that undo restores them. compute_matching measures the levels two curve
// ends reach on their real jets; connect_single records a connection of two
// curve ends, or of a curve end and a coordinate system (the manager keeps
// its own copy of the frame); surface connections are refused for now.
//
// Tolerances: the first tolerance set of the parameter record (distance,
// tangent angle in radians, curvature ratio, torsion angle in radians), with
// negative values raised to 0, the angles lowered to pi/2 and the ratio to 1.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorCMDataSet.h"
#include "KorDM.h"
#include "KorDMApprox.h"
#include "KorDMParam.h"
#include "KorDMTopoConnectPar.h"
#include "KorHashMap.h"

class KorDMObject;
class KorDMPar;
class KorDMTopo;
class KorDMTopoAdjustInfo;
class KorDiDraw;

// One connection: side 1 is always a curve end; side 2 another curve end or
// a coordinate system (object2 null after the object went; the frame copy
// stays), or nothing for a single end that only carries fixed levels.
struct KorDMTopoConnection {
  KorDMObject* object1 = nullptr;
  KorDM::CrvParInfo end1 = 0;
  KorDMObject* object2 = nullptr;
  KorDM::CrvParInfo end2 = 0;
  bool to_plane = false;
  Kor3dCoordSys frame;
  KorDMTopoLevels levels;
  Kor3dVector offset;
  double tan_value = 0.0;
};

class BLX_BASICS_API KorDMTopo_Data : public KorCMData<KorDMTopo> {
 public:
  explicit KorDMTopo_Data(KorCMDataSet<KorDMTopo_Data>* set);
  KorDMTopo_Data(const KorDMTopo_Data& source, bool copy_contents);
  ~KorDMTopo_Data() override = default;
  // The general data, then "            topology_data = <objects> objects, <connections> connections".
  void print_debug(KorJournal& journal) const override;

  KorScHashMap<KorDMObject*, int> objects;
  KorArray<KorDMTopoConnection> connections;
};

class BLX_BASICS_API KorDMTopo : public KorCMDataSet<KorDMTopo_Data> {
 public:
  // `kind`: 14 the topology of a modifier, 24 a face's own topology.
  KorDMTopo(int kind, KorCMCache* cache);
  ~KorDMTopo() override = default;

  KorString get_type_name() const override { return KorString("KorDMTopo"); }
  int get_kind() const { return kind_; }

  // False when the object is already known (or null).
  bool add_object(KorDMObject* object, bool redraw);
  // Takes the object out with its connections; false when it is not known.
  bool remove_object(KorDMObject* object, bool redraw);
  bool contains(const KorDMObject* object) const;
  int n_objects() const;

  void attach_view(KorDiDraw* view) { view_ = view; }
  KorDiDraw* get_view() const { return view_; }
  void set_view_level(KorDM::ViewLevel level) { view_level_ = level; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  // Counts the drawings (the continuity markers come with the display of the
  // full manager).
  void draw() { ++n_draws_; }
  int n_draws() const { return n_draws_; }

  void set_parameter(const KorDMParam::Topo& parameter);
  bool has_parameter() const { return has_parameter_; }
  const KorDMParam::Topo& get_parameter() const { return parameter_; }

  // The levels (of those requested) that the ends reach; false when none.
  bool compute_matching(KorDMObject* object1, KorDMObject* object2, const KorDMTopoConnectPar& par1,
                        const KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                        KorDM::TorInfo tor, KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out,
                        KorDM::TorInfo& tor_out);
  // Records (all four levels 1: removes) the connection of `object` at `par`
  // with `other` at `other_par` (other null or a coordinate-system object: a
  // plane connection). `info` must be null on entry (kordmtopo 1135); a new
  // record is handed back on success, owned by the caller. `objects` receives
  // the objects touched.
  bool connect_single(KorDMObject* object, KorDMObject* other, const KorDMTopoConnectPar& par,
                      const KorDMTopoConnectPar& other_par, bool both_move, KorDM::PosInfo pos,
                      const Kor3dVector& offset, KorDM::TanInfo tan, double tan_value, KorDM::CurInfo cur,
                      KorDM::TorInfo tor, KorDMTopoAdjustInfo*& info, KorArray<KorDMObject*>& objects);
  // Sets the four fixed flags at the position of a curve or polygon object.
  void fix_modify(KorDMObject* object, const KorDMPar& position, const KorArray<bool>& fixed, bool surface_flag);
  // The object connected at a curve end (2 start, 3 end) with position level
  // 2 or more and a position that is not fixed; `par` is a new curve
  // parameter at the far end (owned by the caller).
  bool get_crv_match_opposite(KorDMObject* object, KorDM::CrvParInfo end, KorDMObject*& other, KorDMPar*& par,
                              bool second_flag);
  void objects_are_modified(const KorArray<KorDMObject*>& objects, bool flag);
  // Readjusts the neighbours of the record's modified objects: the continuity
  // solve comes with the full manager; the first cut counts the passes and
  // answers true.
  bool adjust(const KorDMTopoAdjustInfo& info);
  int n_adjusts() const { return n_adjusts_; }

  // The connections of the current data.
  int n_connections() const;
  const KorDMTopoConnection* connection(int index) const;
  // The curve end of a parameter: 2 in the first half of the range, else 3;
  // 0 (no end) for a parameter that is not finite.
  static KorDM::CrvParInfo end_of(const KorDMObject* object, double t);

  // Scratch of the surface-edge adjustment and the edge initialisation.
  static KorDMApprox approx;
  static KorArray<Kor3dPoint> cpt;

 private:
  int find_connection(const KorDMObject* object, KorDM::CrvParInfo end) const;
  double tolerance(int index) const;

  int kind_;
  KorDiDraw* view_ = nullptr;
  KorDM::ViewLevel view_level_ = 1;
  int n_draws_ = 0;
  int n_adjusts_ = 0;
  KorDMParam::Topo parameter_;
  bool has_parameter_ = false;
};
