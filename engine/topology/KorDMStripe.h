// KorDMStripe: one side of a surface or trimmed face as a Bezier strip along
// its boundary. The stripe chains the surface-mesh edges of the side, samples
// the side's basis, and at every update joins the row curves that the edge
// adjustment settled on the side's records into the strip's rows, with the
// samples mapped onto the joined parameter. The surface adjusters own the
// stripes and impose them on their surfaces.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorUVPar.h"
#include "KorXgBezierSurfaceStrip.h"

class KorAttrib;
class KorDMObject;
class KorDiItemKey;
class KorDiDraw;
class KorScEdge;
class KorScFace;

class BLX_BASICS_API KorDMStripe : public KorXgBezierSurfaceStrip {
 public:
  // Chain and sampling of `side` (1..4 a side of an untrimmed surface, 5 a
  // face boundary along `edge_object`) on `face`; no rows yet. An empty
  // chain is reported and the stripe keeps no samples.
  KorDMStripe(KorScFace* face, const KorDMObject* object, KorDM::SrfEdgeInfo side, const KorDMObject* edge_object,
              KorDiDraw* view, KorDM::ViewLevel level);
  // The clone has the same rows, chain, samples, side, neighbours and view,
  // and display items of its own (none until it draws).
  KorDMStripe(const KorDMStripe& other);
  KorDMStripe& operator=(const KorDMStripe&) = delete;
  // Removes its row items from the view and frees their attributes.
  ~KorDMStripe() override;
  KorDMStripe* clone() const override { return new KorDMStripe(*this); }

  // Joins the rows settled on the chain's records for the slot.
  void update(bool second_slot);
  void set_neighbours(const KorDMStripe* predecessor, const KorDMStripe* successor) {
    predecessor_ = predecessor;
    successor_ = successor;
  }
  const KorDMStripe* predecessor() const { return predecessor_; }
  const KorDMStripe* successor() const { return successor_; }
  // Stores view and level, then removes every row item until the next
  // update of the first slot draws them again.
  void set_view_info(KorDiDraw* view, KorDM::ViewLevel level);

  KorDM::SrfEdgeInfo side() const { return side_; }
  // The boundary curve object of a face's stripe (null for a surface's side).
  const KorDMObject* edge_object() const { return edge_object_; }
  const KorArray<KorScEdge*>& edges() const { return edges_; }
  const KorArray<bool>& object_is_first() const { return object_is_first_; }
  const KorArray<bool>& reversed() const { return reversed_; }
  const KorArray<double>& sample_params() const { return sample_params_; }
  const KorArray<KorUVPar>& sample_uvs() const { return sample_uvs_; }
  const KorArray<int>& sample_edge() const { return sample_edge_; }
  const KorArray<double>& sample_local() const { return sample_local_; }
  const KorArray<double>& sample_strip_params() const { return sample_strip_params_; }
  KorDiDraw* view() const { return view_; }
  // Row items shown now (each row 0..3 is shown at view level 2 only).
  int n_shown_rows() const;

 private:
  void draw(int rows);
  void clear_display();

  const KorDMObject* object_;       // not owned
  const KorDMObject* edge_object_;  // not owned
  const KorDMStripe* predecessor_ = nullptr;
  const KorDMStripe* successor_ = nullptr;
  KorArray<KorScEdge*> edges_;  // borrowed
  KorArray<bool> object_is_first_;
  KorArray<bool> reversed_;
  KorArray<double> sample_params_;
  KorArray<KorUVPar> sample_uvs_;
  KorDM::SrfEdgeInfo side_;
  KorArray<int> sample_edge_;
  KorArray<double> sample_local_;
  KorArray<double> sample_strip_params_;
  KorDiDraw* view_;  // not owned
  KorDM::ViewLevel view_level_;
  KorArray<KorAttrib*> display_attributes_;  // four slots once drawn, owned
  KorArray<KorDiItemKey*> display_items_;    // four slots once drawn, keys of view_
};
