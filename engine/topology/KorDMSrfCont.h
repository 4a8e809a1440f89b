// The surface continuity record on a surface-mesh edge: the shared boundary
// of two surfaces or faces with its samples (uv on both sides, cross
// directions, offset, angle and the data frozen when a side was fixed), the
// end directions, the edge bases and the work data of one edge adjustment.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMApprox.h"
#include "KorDMTopoCont.h"
#include "KorDMTopoDiffGeom.h"
#include "KorSbQrtBSpline.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgEntity;
class KorDMSurfacePar;

// One sample along the edge. Owns par1, par2 and fix_set2; samples are not
// copied by value (the record's copy() rebuilds them).
class BLX_BASICS_API KorDMSrfContSingleData {
 public:
  KorDMSrfContSingleData() = default;
  KorDMSrfContSingleData(const KorDMSrfContSingleData&) = delete;
  KorDMSrfContSingleData& operator=(const KorDMSrfContSingleData&) = delete;
  ~KorDMSrfContSingleData();

  KorDMSurfacePar* par1 = nullptr;  // owned
  KorDMSurfacePar* par2 = nullptr;  // owned
  double t1 = 0.0;
  double t2 = 0.0;
  KorUVVec cross_dir1;
  KorUVVec cross_dir2;
  Kor3dVector offset;
  double cos_angle = 1.0;
  double sin_angle = 0.0;
  KorDMSet fix_set1;
  KorDMSet* fix_set2 = nullptr;  // owned; made when side 2 is first fixed
};

// Samples, end and cross directions and edge bases. Owns the samples and
// the bases; not copied by value.
class BLX_BASICS_API KorDMSrfContData {
 public:
  KorDMSrfContData();
  KorDMSrfContData(const KorDMSrfContData&) = delete;
  KorDMSrfContData& operator=(const KorDMSrfContData&) = delete;
  ~KorDMSrfContData();

  // Stores the fixed data of every sample from each side's entity (null or a
  // coordinate system: that side is left alone). A failed evaluation is
  // reported; the other samples go on.
  void fill_fix_data(const KorCgEntity* entity1, const KorCgEntity* entity2);
  // Deletes every sample and empties the list.
  void clear_samples();

  KorArray<KorDMSrfContSingleData*> samples;  // owned
  KorArray<KorUVVec> along_dirs1;             // two entries
  KorArray<KorUVVec> along_dirs2;
  KorArray<KorUVVec> cross_dirs1;
  KorArray<KorUVVec> cross_dirs2;
  KorSbQrtBSpline* edge_basis1 = nullptr;  // owned
  KorSbQrtBSpline* edge_basis2 = nullptr;  // owned
};

// Work data of one edge adjustment (one entry per sample in the arrays); the
// side curves belong to the enclosing record.
struct BLX_BASICS_API KorDMSrfContWorkData {
  KorDMSrfContWorkData();
  int level_done1 = 0;
  int level_done2 = 0;
  KorSbQrtBSpline* work_basis1 = nullptr;  // not owned
  KorSbQrtBSpline* work_basis2 = nullptr;  // not owned
  // A side that follows the other side's coarser basis over a range of its
  // own parameter of another length works on this copy of that basis, mapped
  // onto its own range (its corner derivatives are taken in that parameter).
  KorSbQrtBSpline follow_basis1, follow_basis2;
  KorArray<double> params1, params2;
  KorArray<Kor3dPoint> points1, points2;
  KorArray<Kor3dVector> row1_offsets1, row1_offsets2;
  KorArray<Kor3dVector> row2_offsets1, row2_offsets2;
  KorArray<Kor3dVector> row3_offsets1, row3_offsets2;
  KorArray<Kor3dDirection> normals1, normals2;
  KorArray<Kor3dVector> tangents1, tangents2;
  KorArray<Kor3dVector> row1_tangent_diffs1, row1_tangent_diffs2;
  KorArray<Kor3dVector> second_derivs1, second_derivs2;
  KorArray<Kor3dVector> row1_second_diffs1, row1_second_diffs2;
  KorArray<Kor3dVector> row2_tangent_diffs1, row2_tangent_diffs2;
  KorArray<Kor3dVector> torsion_a1, torsion_a2;
  KorArray<Kor3dVector> torsion_b1, torsion_b2;
  KorArray<double> lambda12, mu12, lambda21, mu21;
  KorArray<KorCgCurve*> side_curves1;  // four entries, owned by the record
  KorArray<KorCgCurve*> side_curves2;
};

class BLX_BASICS_API KorDMSrfCont : public KorDMCont {
 public:
  // Scratch of the side-curve construction: a fit and its point array.
  static KorDMApprox approx;
  static KorArray<Kor3dPoint> cpt;

  // Levels 0 like every new record; the surface half resets new edge records.
  KorDMSrfCont();
  KorDMSrfCont(const KorDMSrfCont&) = delete;
  KorDMSrfCont& operator=(const KorDMSrfCont&) = delete;
  // Deletes the eight side curves, the samples and the edge bases.
  ~KorDMSrfCont() override;

  // Deep copy: objects and edges, samples rebuilt from the objects' kinds,
  // directions, bases, fixed data, levels, flags and the adjust state (work
  // data are not copied). Samples this record held are reported and deleted.
  void copy(const KorDMSrfCont& other);

  // The side curve of row 0..3 of side 1 or side 2, rebuilt from the samples
  // on the slot's entity unless the record takes part in the slot's adjust
  // pass (then the stored one). Row 0 of an untrimmed surface is its exact
  // edge curve cut to the samples; the other rows are fitted on the side's
  // edge basis. A row outside 0..3 is reported and answers null. The curve
  // stays the record's.
  KorCgCurve* get_crvs1(int row, bool second_slot);
  KorCgCurve* get_crvs2(int row, bool second_slot);

  KorDM::SrfEdgeInfo srf_edge_info1 = 0;
  KorDM::SrfEdgeInfo srf_edge_info2 = 0;
  KorDMObject* edge_object1 = nullptr;  // not owned
  KorDMObject* edge_object2 = nullptr;  // not owned
  KorDMSrfContData data;
  KorDMSrfContWorkData work_data;
};
