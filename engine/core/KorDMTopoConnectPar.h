// Continuity levels of a connection (the marker text and the match level of
// one record) and KorDMTopoConnectPar, where on an object a connection is
// requested: a curve parameter, a surface uv point or a range of an edge.
#pragma once

#include "BLXbasicsExport.h"
#include "KorDM.h"
#include "KorString.h"
#include "KorUVPar.h"

class BLX_BASICS_API KorDMTopoConnectPar {
 public:
  KorDMTopoConnectPar() = default;
  KorDMTopoConnectPar(const double& t) : end_param_(t) {}  // NOLINT: a curve parameter converts
  explicit KorDMTopoConnectPar(const KorUVPar& uv) : edge_param_(uv) {}
  KorDMTopoConnectPar(const KorUVPar& uv, const KorUVPar& r1, const KorUVPar& r2)
      : edge_param_(uv), partial_(true), restriction1_(r1), restriction2_(r2) {}
  // The range form: the edge point is the middle of the range.
  KorDMTopoConnectPar(const KorUVPar& r1, const KorUVPar& r2)
      : edge_param_((r1.u() + r2.u()) / 2.0, (r1.v() + r2.v()) / 2.0),
        partial_(true),
        restriction1_(r1),
        restriction2_(r2) {}

  const double& end_param() const { return end_param_; }
  const KorUVPar& edge_param() const { return edge_param_; }
  const bool& partial() const { return partial_; }
  const KorUVPar& edge_restriction_param1() const { return restriction1_; }
  const KorUVPar& edge_restriction_param2() const { return restriction2_; }

  void set_end_param(double t) { end_param_ = t; }
  void set_edge_param(const KorUVPar& uv) { edge_param_ = uv; }
  void set_partial(bool partial) { partial_ = partial; }
  void set_edge_restriction_params(const KorUVPar& r1, const KorUVPar& r2) {
    restriction1_ = r1;
    restriction2_ = r2;
  }

 private:
  double end_param_ = 0.0;
  KorUVPar edge_param_;
  bool partial_ = false;
  KorUVPar restriction1_;
  KorUVPar restriction2_;
};

// The levels of one continuity record with its four fixed flags (position,
// tangent, curvature, torsion).
struct KorDMTopoLevels {
  KorDM::PosInfo pos = 0;
  KorDM::TanInfo tan = 0;
  KorDM::CurInfo cur = 0;
  KorDM::TorInfo tor = 0;
  bool fixed[4] = {false, false, false, false};
};

// The marker letters of a record; `curve_side` tells whether at least one of
// the record's two objects is curve-like (tangent 5 and 6 then show "T").
BLX_BASICS_API KorString KorDMTopo_marker_text(const KorDMTopoLevels& levels, bool curve_side);
// The number (0 to 4) of leading levels the record enforces and that are not fixed.
BLX_BASICS_API int KorDMTopo_match_level(const KorDMTopoLevels& levels);
