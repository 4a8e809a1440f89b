// KorScRegionSelection: a region of space that picks mesh vertices, faces
// and points: everything (the default), an axis-aligned box, or a prism over
// a polygon drawn in a view plane (a lasso or rubber band drawn on the
// screen: every point whose projection along the view direction falls into
// the polygon).
//
// The flags of the selection calls:
//   on_border   a point on the region's border (within same_point_tol)
//               counts as inside;
//   partial     a face is picked when any of its vertices is selected
//               (otherwise all of them must be);
//   invert      picks what the region does not pick (for faces: the faces
//               that the non-inverted call leaves out).
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorIterator.h"
#include "KorList.h"
#include "KorMeshExport.h"
#include "KorScElements.h"
#include "KorUVPar.h"

class KOR_MESH_API KorScRegionSelection {
 public:
  enum Kind : int { Everything = 0, Box = 1, ViewPolygon = 2 };

  // Everything: every point is inside.
  KorScRegionSelection() = default;
  // The closed box.
  explicit KorScRegionSelection(const Kor3dBBox& box) : kind_(Box), box_(box) {}
  // The prism over `polygon` (points (u, v) in the plane of `view`, whose
  // origin and x and y axes span the view plane; the prism runs along the
  // view's z axis, x cross y). Fewer than three polygon points select
  // nothing; a degenerate frame (parallel x and y axes) too.
  KorScRegionSelection(const Kor3dCoordSys& view, const KorArray<KorUVPar>& polygon);

  Kind kind() const { return kind_; }

  bool is_selected(const Kor3dPoint& point, bool on_border = true, bool invert = false) const;
  // Appends to `selected` the vertices that `vertices` yields and the region
  // picks, in iteration order.
  void select_vertices(KorIterator<KorScVertex*>& vertices, KorList<KorScVertex*>& selected, bool on_border,
                       bool invert) const;
  void select_vertices(KorIterator<KorScVertex*>&& vertices, KorList<KorScVertex*>& selected, bool on_border,
                       bool invert) const {
    select_vertices(vertices, selected, on_border, invert);
  }
  // Appends to `selected` the faces that `faces` yields and the region picks
  // (a face's vertices are taken with on_border true), in iteration order.
  void select_facets(KorIterator<KorScFace*>& faces, KorList<KorScFace*>& selected, bool partial, bool invert) const;
  void select_facets(KorIterator<KorScFace*>&& faces, KorList<KorScFace*>& selected, bool partial, bool invert) const {
    select_facets(faces, selected, partial, invert);
  }

 private:
  // 1 inside, 0 on the border, -1 outside.
  int classify(const Kor3dPoint& point) const;

  Kind kind_ = Everything;
  Kor3dBBox box_;
  Kor3dPoint origin_;
  Kor3dVector x_axis_;
  Kor3dVector y_axis_;
  bool degenerate_ = false;
  KorArray<KorUVPar> polygon_;
};
