// KorBrFactory: the checked construction and editing operations of the B-rep.
// They are protected: a factory class derives from KorBrFactory, does its
// whole job with them (usually in its constructor) and offers what it built
// through entities(). KorBrBuilder is a plain factory that offers the
// operations publicly and lists everything it constructed.
//
// Every operation answers a KorResult (code 2 on failure, with a message that
// names the fault). On failure nothing is built, the out pointer is null and
// geometry passed in is NOT taken over (the caller keeps and deletes it); on
// success the new entity takes the geometry over and, when a parent is given,
// is attached to it (the parent holds it), else it belongs to the caller.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorCgEntity.h"
#include "KorInterval.h"
#include "KorIterator.h"
#include "KorList.h"
#include "KorResult.h"
#include "KorTopologyExport.h"

class KorBrBoundary;
class KorBrDirEdge;
class KorBrEdge;
class KorBrFace;
class KorBrLoop;
class KorBrShell;
class KorBrSurfaceCurve;
class KorBrVertex;
class KorCgCurve;
class KorCgSurface;

class KOR_TOPOLOGY_API KorBrFactory {
 public:
  KorBrFactory() = default;
  KorBrFactory(const KorBrFactory&) = default;
  KorBrFactory& operator=(const KorBrFactory&) = default;
  virtual ~KorBrFactory() = default;

  // The entities the factory offers (not owned by the iterator).
  virtual KorDynIterator<KorCgEntity>& entities() = 0;

 protected:
  // A directed edge on the surface curve over the interval, appended to the
  // loop (when given). Refused: no curve; an interval that is empty or leaves
  // the curve's range (parameter tolerance); a loop on a face whose surface is
  // not the curve's surface; with an edge, curve ends that miss the edge's
  // vertices (in the sense given by reversed_from_edge) by more than the
  // edge's check tolerance.
  virtual KorResult construct_diredge(KorBrDirEdge*& diredge, KorBrSurfaceCurve* curve, const KorInterval& interval,
                                      KorBrEdge* edge, KorBrLoop* loop, bool reversed_from_loop,
                                      bool reversed_from_edge);
  // An edge on the curve over the interval between the vertices. Refused: a
  // negative or non-finite tolerance; an interval that is empty (unless the
  // edge is degenerated) or leaves the curve's range; a curve that does not
  // reach its vertices within the check tolerance. When the curve reaches
  // them only in the other sense, the edge takes it with its geometry marked
  // reversed. A null curve is taken (a topological edge).
  virtual KorResult construct_edge(KorBrEdge*& edge, KorCgCurve* curve, const KorInterval& interval, double tolerance,
                                   bool degenerated, KorBrVertex* start, KorBrVertex* end);
  // An empty loop in the boundary's first free slot (refused when both are
  // taken).
  virtual KorResult construct_loop(KorBrLoop*& loop, KorBrBoundary* boundary);
  // A boundary of the face (appended) with the given loops (each may be null;
  // loops already in a boundary are refused).
  virtual KorResult construct_boundary(KorBrBoundary*& boundary, KorBrFace* face, KorBrLoop* loop1, KorBrLoop* loop2);
  // A face on the surface, added to the shell when given. orientation is the
  // orientation byte (0 or 1); condition NaturalBoundary builds the natural
  // boundary, TrimmedBoundary (or anything else) leaves it to the caller.
  // Refused: no surface or an invalid one, an orientation other than 0 and 1.
  virtual KorResult construct_face(KorBrFace*& face, KorCgSurface* surface, KorBrShell* shell, int orientation,
                                   int condition);
  // A shell of the faces with the tolerances, oriented with
  // orientate_normal(0). Refused when a face fails its check_validity or
  // belongs to a shell, or the faces cannot be oriented.
  virtual KorResult construct_shell(KorBrShell*& shell, const KorArray<KorBrFace*>& faces, double edge_tolerance,
                                    double vertex_tolerance);
  // A vertex at the point. Refused: a non-finite point, one beyond the model
  // extent, a negative or non-finite tolerance.
  virtual KorResult construct_vertex(KorBrVertex*& vertex, const Kor3dPoint& point, double tolerance);

  virtual KorResult set_diredge_reversed_from_edge(KorBrDirEdge* diredge, bool reversed);
  virtual KorResult set_diredge_reversed_from_loop(KorBrDirEdge* diredge, bool reversed);
  virtual KorResult set_reversed_to_shell_normal(KorBrFace* face, bool reversed);
  virtual KorResult set_tolerance(KorBrEdge* edge, double tolerance);
  virtual KorResult set_tolerance(KorBrVertex* vertex, double tolerance);

  // Splits the directed edge at the parameter t of its surface curve (strictly
  // inside its interval): the directed edge keeps [start, t], `second`
  // receives a new directed edge over [t, end] on its own copy of the
  // surface curves, with the same flags, inserted next to it in its loop in
  // loop order (after it, or before it when it runs reversed to the loop).
  // With an edge, the edge is split too at a new vertex S(c(t)): the edge's
  // curve is cut at the closest parameter, the part from the edge's start
  // vertex to the new vertex stays with the edge, the rest goes to a new edge
  // on a copy of the curve; every other directed edge of the edge is split
  // the same way at the parameter of its own surface curve closest to the new
  // vertex, so each side keeps a consistent edge. Refused: a null directed
  // edge, a t outside the open interval, a split point that another use of
  // the edge cannot reach.
  virtual KorResult split_diredge(KorBrDirEdge* diredge, double t, KorBrDirEdge*& second);

  // Replaces the face's surface (taken over) and re-points its surface curves.
  virtual KorResult attach_geometry_to_face(KorBrFace* face, KorCgSurface* surface);
  // Replaces surface curve 0 of the directed edge (taken over) and sets the
  // interval (the face loses its natural-boundary flag); refused when the
  // interval leaves the curve's range.
  virtual KorResult attach_geometry_to_diredge(KorBrDirEdge* diredge, KorBrSurfaceCurve* curve,
                                               const KorInterval& interval);
};

// KorBrShellFactory: stitches faces and surfaces into shells. It reads a list
// of entity slots (the slots themselves, so that it can take entities out):
// every face that belongs to no shell and every surface (wrapped into a face
// with its natural boundary) is taken out of the list (its slot set to null);
// other entities stay. stitch() merges coincident vertices and edges of the
// taken faces (KorBr_CreateShell's sewing, with the controller's tolerance
// and number of check points per edge), makes one shell per connected piece
// (faces in list order) and orients each (orientate_normal(0)); a piece that
// cannot be oriented keeps its orientations and the result is a warning. The
// shells are offered through entities() and shells(); the factory does not
// own them: they belong to the caller, who deletes them.
class KOR_TOPOLOGY_API KorBrShellFactory : public KorBrFactory {
 public:
  class StitchController {
   public:
    double stitch_tolerance() const { return tolerance_; }
    void set_stitch_tolerance(double tolerance) { tolerance_ = tolerance; }
    int n_check_points() const { return check_points_; }
    void set_n_check_points(int n) { check_points_ = n; }
    // Whether a face that fails its check_validity is stitched anyway (off:
    // such a face is left in the list).
    bool accept_invalid_faces() const { return accept_invalid_; }
    void set_accept_invalid_faces(bool accept) { accept_invalid_ = accept; }

   private:
    double tolerance_ = 1e-6;
    int check_points_ = 5;
    bool accept_invalid_ = false;
  };

  explicit KorBrShellFactory(KorArray<KorCgEntity*>& entities);
  // An iterator whose items are the slots of a list of entities.
  explicit KorBrShellFactory(KorIterator<KorCgEntity**>& slots);
  KorBrShellFactory(const KorBrShellFactory&) = delete;
  KorBrShellFactory& operator=(const KorBrShellFactory&) = delete;
  ~KorBrShellFactory() override;

  StitchController& stitch_controller() { return controller_; }
  // Takes the faces and surfaces and builds the shells (once; a second call
  // fails). Failure for a negative tolerance or fewer than one check point.
  KorResult stitch();
  KorDynIterator<KorCgEntity>& entities() override { return *iterator_; }
  const KorArray<KorCgEntity*>& shells() const { return shells_; }

 private:
  KorArray<KorCgEntity**> slots_;
  StitchController controller_;
  KorArray<KorCgEntity*> shells_;
  KorDynIterator<KorCgEntity>* iterator_ = nullptr;
  bool stitched_ = false;
};

// A factory that offers the construction operations publicly and lists every
// entity it constructed, in order (not owned: the caller or the parents own
// them; entities deleted meanwhile must not be read through the list).
class KOR_TOPOLOGY_API KorBrBuilder : public KorBrFactory {
 public:
  KorBrBuilder();
  KorBrBuilder(const KorBrBuilder&) = delete;
  KorBrBuilder& operator=(const KorBrBuilder&) = delete;
  ~KorBrBuilder() override;

  KorDynIterator<KorCgEntity>& entities() override { return *iterator_; }
  const KorArray<KorCgEntity*>& built() const { return built_; }

  KorResult construct_diredge(KorBrDirEdge*& diredge, KorBrSurfaceCurve* curve, const KorInterval& interval,
                              KorBrEdge* edge, KorBrLoop* loop, bool reversed_from_loop,
                              bool reversed_from_edge) override;
  KorResult construct_edge(KorBrEdge*& edge, KorCgCurve* curve, const KorInterval& interval, double tolerance,
                           bool degenerated, KorBrVertex* start, KorBrVertex* end) override;
  KorResult construct_loop(KorBrLoop*& loop, KorBrBoundary* boundary) override;
  KorResult construct_boundary(KorBrBoundary*& boundary, KorBrFace* face, KorBrLoop* loop1, KorBrLoop* loop2) override;
  KorResult construct_face(KorBrFace*& face, KorCgSurface* surface, KorBrShell* shell, int orientation,
                           int condition) override;
  KorResult construct_shell(KorBrShell*& shell, const KorArray<KorBrFace*>& faces, double edge_tolerance,
                            double vertex_tolerance) override;
  KorResult construct_vertex(KorBrVertex*& vertex, const Kor3dPoint& point, double tolerance) override;
  using KorBrFactory::attach_geometry_to_diredge;
  using KorBrFactory::attach_geometry_to_face;
  using KorBrFactory::set_diredge_reversed_from_edge;
  using KorBrFactory::set_diredge_reversed_from_loop;
  using KorBrFactory::set_reversed_to_shell_normal;
  using KorBrFactory::set_tolerance;
  KorResult split_diredge(KorBrDirEdge* diredge, double t, KorBrDirEdge*& second) override;

 private:
  void note(KorCgEntity* entity);
  KorArray<KorCgEntity*> built_;
  KorDynIterator<KorCgEntity>* iterator_;
};
