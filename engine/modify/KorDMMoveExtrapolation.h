// KorDMMoveExtrapolation: the extrapolation move. A curve is lengthened or
// shortened at its picked end, a surface or face enlarged or shrunk across
// its picked edge, so that the picked point follows the cursor: the geometry
// saved at the start of the drag is re-parameterised onto a wider (or
// narrower) range through the kernel's parameter transformations, which
// continue it analytically. In corner mode only the corner of the picked
// edge on the pick's side moves: the parameter rectangle becomes a
// quadrilateral, the surface is evaluated beyond its range and refitted.
//
// Choices of this implementation:
// - A curve's search for the end widens its range by 10% while the distance
//   improves, and stops as soon as the extended curve leaves the model space
//   (Kor3dResObj::model_extent) or after 200 widenings: the result stays
//   finite.
// - A step whose displacement or ratios are not finite is refused; missing
//   ratio entries count as 1.
// - Corner mode keeps the half-edge curves of every face in modelling mode 1
//   (on any surface kind), so their points are re-placed after the refit.
// - The outside evaluation switched on for the corner step is put back to
//   the method the surface had before the step.
#pragma once

#include <utility>

#include "KorDM.h"
#include "KorDMMove.h"
#include "KorInterval.h"

class KorBrSurfaceCurve;
struct KelCgProjectionInfo;

class BLX_BASICS_API KorDMMoveExtrapolation : public KorDMMove {
 public:
  // edge: 0 any edge the pick lies on; 1 v-min, 2 u-max, 3 v-max, 4 u-min.
  KorDMMoveExtrapolation(KorDMObject* object, KorDMPar*& par, bool corner_mode, bool ratio_mode, bool both_sides,
                         KorDM::SrfEdgeInfo edge);
  ~KorDMMoveExtrapolation() override;

  // Uses `displacement`, ratios[0] (curves and u), ratios[1] (v) and the pick line.
  void modify(const Kor3dVector& displacement, double value, const KorArray<double>& ratios, KorDMFastOps* ops,
              Kor3dLine* pick_line) override;

  const Kor3dPoint& get_picked_point() const { return picked_point; }
  const KorInterval& get_extent() const { return extent; }
  const KorCgEntity* get_saved_entity() const { return saved_entity; }
  const KorDMApprox* get_approx() const { return approx; }
  // The four sides of the last corner step (side 0 v-min, 1 u-max, 2 v-max,
  // 3 u-min, each in increasing parameter); empty before one.
  const KorArray<KorArray<KorUVPar>>& get_last_sides() const { return last_sides; }
  // The image of par under the corner map of the sides (private in use;
  // open for checking the map).
  void transform_par(KorUVPar& par, KorCgSurface* surface, const KorArray<KorArray<KorUVPar>>& sides);

 protected:
  Kor3dPoint picked_point;

 private:
  void modify_curve(KorCgCurve* curve, const Kor3dPoint& target, const KelCgProjectionInfo& projection,
                    const KorArray<double>& ratios);
  void modify_surface(KorCgSurface* surface, const Kor3dPoint& target, const KelCgProjectionInfo& projection,
                      const KorArray<double>& ratios);
  // Part of the surface step in corner mode, with the new corners lo and hi.
  void corner_step(KorCgSurface* surface, const KorCgSurface* base, const KorUVPar& lo, const KorUVPar& hi,
                   bool u_min_edge, bool v_min_edge, bool u_max_edge, bool v_max_edge, const KorUVPar& pick);

  bool corner_mode;
  bool ratio_mode;
  bool both_sides;
  KorDM::SrfEdgeInfo edge;
  KorCgEntity* saved_entity = nullptr;   // owned
  KorCgSurface* work_surface = nullptr;  // owned
  KorUVPar face_min;
  KorUVPar face_max;
  KorInterval extent{1.0, 0.0};
  // Half-edge objects of a face in modelling mode 1 with a copy of their surface curve (owned).
  KorArray<std::pair<KorDMObject*, KorBrSurfaceCurve*>> edge_curves;
  KorDMApprox* approx = nullptr;  // owned
  KorArray<KorUVVec> chord_points;
  KorArray<KorUVVec> chord_vectors;
  KorArray<KorArray<KorUVPar>> last_sides;
};
