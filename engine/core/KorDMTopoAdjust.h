// KorDMTopoAdjust: the reference-counted adjuster of a modelled object in a
// topology manager, with one working copy of the object's geometry per entity
// slot; the concrete adjusters (curve, surface, trimmed face) implement
// update_object. KorDMCrvTopoAdjust is the adjuster of a curve-like object:
// it knows the object's edge in its topology's curve mesh and bends the
// object's ends to the targets the topology left in the joint records.
#pragma once

#include <cstddef>
#include <vector>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMUndoRedo.h"

class KorBrFace;
class KorCgControlPointSurface;
class KorCgEntity;
class KorCgSurface;
class KorDMApprox;
class KorDMStripe;
class KorDiDraw;
class KorDMObject;
class KorScEdge;
class KorScFace;
class KorScVertex;
class KorScMesh;

class BLX_BASICS_API KorDMTopoAdjust : public KorDMRCObj {
 public:
  KorDMTopoAdjust(const KorDMTopoAdjust&) = delete;
  KorDMTopoAdjust& operator=(const KorDMTopoAdjust&) = delete;
  // Deletes both working copies.
  ~KorDMTopoAdjust() override;

  KorDMObject* get_object() const { return object_; }
  const KorCgEntity* get_copy(bool second_slot) const { return second_slot ? second_copy_ : first_copy_; }
  // Deletes the slot's working copy.
  void reset_copy(bool second_slot);
  // A new working copy of the object's geometry in the slot (a face gives its
  // surface; a mesh or an empty slot gives none).
  void generate_copy(bool second_slot);
  // Writes the working copy back into the object's geometry in the slot (a
  // face's surface for a face); other kinds are reported (kordmtopoadjust 91).
  void update_from_copy(bool second_slot);
  // Rewrites the object's geometry in the slot from the mesh's continuity data.
  virtual bool update_object(bool second_slot) = 0;

 protected:
  explicit KorDMTopoAdjust(KorDMObject* object) : object_(object) {}

 private:
  KorCgEntity*& copy_slot(bool second_slot) { return second_slot ? second_copy_ : first_copy_; }
  KorDMObject* object_;
  KorCgEntity* first_copy_ = nullptr;   // owned
  KorCgEntity* second_copy_ = nullptr;  // owned
};

class BLX_BASICS_API KorDMCrvTopoAdjust : public KorDMTopoAdjust {
 public:
  // The object must be curve-like (reported otherwise, kordmtopoadjust 120).
  KorDMCrvTopoAdjust(KorDMObject* object, KorScEdge* edge);
  ~KorDMCrvTopoAdjust() override = default;

  KorScEdge*& get_edge() { return edge_; }
  // The curve mesh of the edge given at construction (edges that replace it
  // later lie in the same mesh); compared, never dereferenced.
  const KorScMesh* get_mesh() const { return mesh_; }
  // Sets each end whose vertex record is active for the slot to its target
  // jet, keeping the other end up to the other record's target count. A
  // surface curve pushed out of its face's range is put back. False when a
  // derivative setting failed.
  bool update_object(bool second_slot) override;

 private:
  KorScEdge* edge_;        // borrowed
  const KorScMesh* mesh_;  // borrowed
};

// Adjuster of a surface or trimmed face: its faces in the topology's surface
// mesh and the edge stripes it imposes on its surface.
class BLX_BASICS_API KorDMSrfTopoAdjust : public KorDMTopoAdjust {
 public:
  // Deletes every stripe.
  ~KorDMSrfTopoAdjust() override;
  KorArray<KorScFace*>& get_faces() { return faces_; }
  const KorArray<KorDMStripe*>& get_stripes() const { return stripes_; }
  // Exchanges one of the adjuster's faces for a new face over the vertices
  // (with a mesh; without one the face only gets a fresh copy of its
  // attribute). False when the face is not one of the adjuster's.
  bool replace_face(KorScMesh* mesh, KorScFace*& face, KorArray<KorScVertex*>& vertices);
  // Takes or drops a reference shape (trimmed faces); nothing here.
  virtual void reset(bool keep_reference) { (void)keep_reference; }
  // Every stripe gets the view and level.
  virtual void set_view_info(KorDiDraw* view, KorDM::ViewLevel level);
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  // Whether the next update may refine the surface (knots and degree, the
  // geometry kept) to take rows its net cannot: set for the neighbours a
  // pass draws in, never for the objects the caller changes.
  void set_may_refine(bool may) { may_refine_ = may; }

 protected:
  // The object must be a surface or a face (reported otherwise).
  explicit KorDMSrfTopoAdjust(KorDMObject* object);
  void delete_stripes();
  void update_stripes(bool second_slot);
  // Aligns the surface's control points to the stripes of the sides 1 to 4.
  // False (surface untouched, reported) when the alignment refuses or the
  // surface has no control points; true also when no stripe holds rows.
  bool update_surface(KorCgSurface* surface);

  KorArray<KorScFace*> faces_;      // borrowed
  KorArray<KorDMStripe*> stripes_;  // owned
  KorDiDraw* view_ = nullptr;       // not owned
  KorDM::ViewLevel view_level_ = 1;
  bool may_refine_ = false;
};

// Adjuster of an untrimmed surface: one face, four stripes (sides 1 to 4).
class BLX_BASICS_API KorDMSrfTopoAdjustSurface : public KorDMSrfTopoAdjust {
 public:
  KorDMSrfTopoAdjustSurface(KorDMObject* object, KorScFace* face, KorDiDraw* view, KorDM::ViewLevel level);
  ~KorDMSrfTopoAdjustSurface() override = default;
  // Updates the stripes and aligns the slot's surface to them; false when
  // the alignment refused (surface untouched).
  bool update_object(bool second_slot) override;

 private:
  void reinit(KorDiDraw* view, KorDM::ViewLevel level);
};

// Adjuster of a trimmed face: one stripe per boundary curve of each face; the
// face's surface follows its stripes by a fitted displacement (or, when no
// boundary stripe holds rows, by the row alignment of the natural sides).
class BLX_BASICS_API KorDMSrfTopoAdjustFace : public KorDMSrfTopoAdjust {
 public:
  KorDMSrfTopoAdjustFace(KorDMObject* object, const KorArray<KorScFace*>& faces, KorDiDraw* view,
                         KorDM::ViewLevel level);
  // Deletes the surface copies and the approximator.
  ~KorDMSrfTopoAdjustFace() override;
  // What the fit holds the face's side of a boundary curve it follows to:
  // positions and derivatives within kFitTolerance of the rows' (and where
  // it takes positions alone between the samples, its tangent plane within
  // kFitMostWaver radians of theirs).
  static constexpr double kFitTolerance = 0.001;
  static constexpr double kFitMostWaver = 0.01;
  bool update_object(bool second_slot) override;
  void reset(bool keep_reference) override;
  bool has_reference() const { return reference_surface_ != nullptr; }
  // The sample tables of the last update (empty before the first).
  const KorArray<Kor3dPoint>& sample_offsets() const { return sample_offsets_; }
  const KorArray<bool>& sample_active() const { return sample_active_; }
  const KorArray<Kor3dVector>& du_offsets() const { return du_offsets_; }
  const KorArray<Kor3dVector>& dv_offsets() const { return dv_offsets_; }

 private:
  void reinit(KorDiDraw* view, KorDM::ViewLevel level);
  void init();
  // Whether the face follows the rows of the stripe in the slot's pass (some
  // edge of it is led by the other side or by neither).
  bool face_stripe_follows(const KorDMStripe& stripe, std::size_t slot) const;
  // One fit of the displacement to the stripes' rows, added to the reference
  // shape; false (target untouched) when the fit is refused.
  // (A displacement that folds the face, or turns its normal inside it by
  // more than 60 degrees, is refused as well.)
  // Between the stripes' samples the rows' positions, and with
  // `tangents_between` their tangent planes too, join the fit where the fit
  // to the samples alone strays from them.
  bool fit_displacement(KorCgControlPointSurface* target, const std::vector<bool>& follows, const KorBrFace* face,
                        bool tangents_between);
  // Halves every span of the target's net and of the reference's.
  bool refine_for_fit(KorCgControlPointSurface* target);
  // Brings the target, the reference and the working copy to one net (the
  // knots either of the first two lacks inserted, the geometry kept): a
  // pass may find the face's surface restored to a net other than the one an
  // earlier pass refined the reference to. False where they cannot share one.
  bool share_net(KorCgControlPointSurface* target);

  bool initialised_ = false;
  KorArray<int> sample_stripe_;
  KorArray<int> sample_index_;
  KorCgSurface* work_surface_ = nullptr;      // owned
  KorCgEntity* reference_surface_ = nullptr;  // owned
  KorArray<double> sample_uvs_;
  KorArray<Kor3dPoint> sample_offsets_;
  KorArray<bool> sample_active_;
  KorArray<Kor3dVector> du_offsets_;
  KorArray<int> du_samples_;
  KorArray<Kor3dVector> dv_offsets_;
  KorArray<int> dv_samples_;
  KorDMApprox* approx_ = nullptr;  // owned
};
