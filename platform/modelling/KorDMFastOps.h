// KorDMFastOps: the modelling layer's search accelerator: closest points and
// line hits over a set of registered modelled geometries (curves, polygons,
// surfaces, trimmed faces and meshes).
//
// Every object is registered with a kind (an integer the caller chooses,
// matched against the optional pick types). Its bounding box is cached per
// search; a search visits the objects nearest box first and skips an object
// whose box lies farther away than the best answer so far (closest point), or
// that the line misses (line hit, the box grown by the tolerance).
//
// Rules, written down once:
// - Tolerance: kTolerance (1e-9, model units) on distances; an answer within
//   it of the best is a tie, and ties go to the object registered first.
// - Closest point: on a curve the kernel's global search over its range; on a
//   polygon the nearest point of its segments; on a surface the kernel's
//   global search; on a trimmed face the closest point of its surface when
//   that lies inside the face's loops, else the nearer of an inner local
//   minimum (searched from the nearest inside point of a 17 x 17 uv grid)
//   and the closest point of its boundary edge curves; on a mesh the nearest point of its triangles (faces are fanned
//   from their first vertex); on a mesh without faces the nearest point of its edges (a line mesh such as
//   extracted feature lines), else its nearest vertex.
// - Line hit: the line (origin, direction) is infinite unless `forward_only`
//   keeps the hits with line parameter s >= 0. Surfaces: the kernel's
//   intersections; faces: those inside the loops; meshes: the triangles'
//   hits; meshes without faces: their edges, as polygons. Curves and polygons: the point of the curve nearest to the
//   line, counted as a hit when it lies within the pick distance (1e-3 of the box diagonal of all objects, at least
//   kTolerance) of the line. Among hits the one with the smallest |s| wins (then the registration order).
// - Pick mode: 0 any object; 1 any object, answers that are no true foot
//   flagged (below); 2 surfaces, faces and meshes only; 3 curves and polygons
//   only. Pick types list registration kinds; the type kPickSurfacesAndMeshes
//   (5) stands for every surface, face and mesh whatever its kind.
// - Meshes are searched through a tree of their triangles, built at the
//   first search and kept while the object holds the same entity (rebuilt
//   when it holds another). Vertices moved through the mesh
//   (KorScVertex::set_geometry, a transformation) are caught up with at the
//   next search: the tree is refitted to the moved points, and the mesh's
//   box measured again; it is rebuilt if an element was created or removed
//   since. Other objects changed in place need objects_changed().
// - Results: code 0 a true foot or hit; 1 an answer that is not one: a line
//   query's near miss of a curve (the curve's point nearest to the line,
//   farther from it than the tolerance), and in pick mode 1 also a closest
//   point held at a border (the end of an open curve or polygon, the edge of
//   a surface's range or of a face's loops; mesh feet count as true); 2
//   nothing found (outputs untouched but `object` and `par` cleared). `par` is a new parameter (caller owns):
//   a curve parameter (KorDMCurvePar, also for a surface curve), a polygon
//   point index (KorDMPolygonPar: the nearer end of the nearest segment), a
//   surface parameter (KorDMSurfacePar) for surfaces and faces, a mesh vertex
//   (KorDMPolygonPar with the vertex number of the nearest vertex of the hit
//   triangle); `offset` is the foot point minus the query point (closest
//   point) or the hit point minus the line origin (line hit).
// - Line misses: with set_line_miss_answers(true) a line query that finds no
//   hit answers, with code 1, the point of the selected objects nearest to
//   the line (the part s >= 0 with `forward_only`): per object the best of
//   33 samples of the line over the object's box, each taken to its closest
//   point on the object, then refined by alternating between the line and
//   the object; ties go to the object registered first. `offset` is that
//   point minus the line origin. Off by default: it costs a closest-point
//   search per sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorHashMap.h"
#include "KorJournal.h"
#include "KorModellingExport.h"
#include "KorResult.h"

class KorDMGeometry;
class KorDMPar;
class KorScVertex;

class KOR_MODELLING_API KorDMFastOps {
 public:
  static constexpr double kTolerance = 1e-9;
  static constexpr int kPickSurfacesAndMeshes = 5;

  // `undo`: the registrations follow enable_undo / undo_redo; `boxes`: boxes
  // are cached (both accepted; the cache is always used while no object
  // changed since the last search).
  explicit KorDMFastOps(bool undo = false, bool boxes = true);
  ~KorDMFastOps();
  KorDMFastOps(const KorDMFastOps&) = delete;
  KorDMFastOps& operator=(const KorDMFastOps&) = delete;

  // False for null or an object registered already.
  bool add_object(KorDMGeometry* object, int kind);
  bool remove_object(KorDMGeometry* object);
  bool contains(const KorDMGeometry* object) const;
  std::size_t n_objects() const { return objects_.size(); }
  // Boxes are measured again at the next search (call after objects moved).
  void objects_changed() { boxes_valid_ = false; }
  // After an in-place change of a registered object's entity: its
  // discretization is rebuilt from the entity (at the level it had, else 1)
  // and the boxes are measured again at the next search. False for null or
  // an object not registered.
  bool update_discretization(KorDMGeometry* object);

  void find_closest_point(const Kor3dPoint& point, KorResult& result, KorDMGeometry*& object, KorDMPar*& par,
                          Kor3dVector& offset, int pick_mode, const KorArray<int>* pick_types,
                          const KorScHashMap<KorDMGeometry*, void*>* filter);
  void intersect_with_a_line(const Kor3dPoint& origin, const Kor3dVector& direction, KorResult& result,
                             KorDMGeometry*& object, KorDMPar*& par, Kor3dVector& offset, int pick_mode,
                             const KorArray<int>* pick_types, const KorScHashMap<KorDMGeometry*, void*>* filter,
                             bool forward_only);

  // Discrete line search over the registered meshes (key-point meshes over
  // control points, scan meshes; objects holding anything else are skipped).
  // Answers the hit mesh object, the vertices of the hit element and one
  // weight per vertex, such that the weighted sum of the vertex points is the
  // line's foot on the element. Rules:
  // - Crossed faces: a face of four vertices is taken as the bilinear patch
  //   over its vertices v0..v3 in face order (a grid cell (i, j), (i+1, j),
  //   (i+1, j+1), (i, j+1)); the line crosses it at cell parameters (a, b) in
  //   [0, 1]^2 and the weights are (1-a)(1-b), a(1-b), ab, (1-a)b. Any other
  //   face is fanned from its first vertex into triangles; a crossed triangle
  //   gives its three barycentric weights, the face's other vertices 0. The
  //   vertices are the face's, in face order.
  // - Otherwise (unless `faces_only`) the edges and lone vertices that the
  //   line passes within the aperture: kDiscreteAperture times the diagonal
  //   of the mesh's box (at least kTolerance). An edge gives its start and
  //   end vertex with (1 - s, s) at its point nearest to the line; where that
  //   point is an end, that vertex alone with weight 1.
  // - Ranking: distance to the line (crossed faces 0; ties within
  //   kTolerance), then |line parameter| of the foot (ties within
  //   kTolerance), then registration order, then the element order: faces
  //   in the mesh's face order, then edges (those of the faces near the
  //   line in face order, then the edges without face), then lone vertices.
  // - `forward_only` keeps feet with line parameter >= 0. Pick types list
  //   registration kinds; a non-empty filter keeps only the objects it holds,
  //   an empty or null filter keeps all. The pick mode selects nothing here
  //   (the caller decides what a mesh stands for).
  // - Faces are found through the mesh's triangle tree (kept and caught up
  //   with moved vertices like the line hits' tree).
  // - Result code 0 on a hit; 2 (nothing hit) with null object and empty
  //   lists when nothing qualifies, and for an origin or direction that is
  //   not finite or a zero direction.
  static constexpr double kDiscreteAperture = 0.01;
  void intersect_with_a_line_discrete(const Kor3dPoint& origin, const Kor3dVector& direction, KorResult& result,
                                      KorDMGeometry*& object, KorArray<KorScVertex*>& vertices,
                                      KorArray<double>& weights, int pick_mode, bool faces_only,
                                      const KorArray<int>* pick_types, const KorScHashMap<KorDMGeometry*, int>* filter,
                                      bool forward_only);

  // ---- undo slots: the registrations are kept per undo code.
  bool enable_undo(int code, int depth);
  bool undo_redo(int code);
  void attach_journal(KorJournal* journal) { journal_ = journal; }
  KorJournal* get_journal() const { return journal_; }
  void set_debug_level(KorDebug level) { debug_level_ = level; }
  KorDebug get_debug_level() const { return debug_level_; }
  // Line queries that hit nothing answer the nearest point (code 1; see above).
  void set_line_miss_answers(bool on) { line_miss_answers_ = on; }
  bool get_line_miss_answers() const { return line_miss_answers_; }
  // Objects whose exact search ran in the last query (after box culling).
  std::size_t n_searched() const { return n_searched_; }

 private:
  struct Entry {
    KorDMGeometry* object;
    int kind;
  };
  struct MeshTree;
  struct MeshTrees;
  // The triangle tree of registered object i (a mesh), built when missing;
  // null for other objects.
  const MeshTree* mesh_tree(std::size_t i);
  bool selected(const Entry& entry, int pick_mode, const KorArray<int>* pick_types,
                const KorScHashMap<KorDMGeometry*, void*>* filter) const;
  void update_boxes();

  KorArray<Entry> objects_;
  KorArray<Kor3dBBox> boxes_;
  bool boxes_valid_ = false;
  bool undo_;
  bool cache_boxes_;
  int current_code_ = 0;
  KorArray<int> codes_;
  KorArray<KorArray<Entry>> saved_;
  KorJournal* journal_ = nullptr;
  KorDebug debug_level_ = 0;
  std::size_t n_searched_ = 0;
  bool line_miss_answers_ = false;
  std::unique_ptr<MeshTrees> mesh_trees_;
  // The geometry serial of each registered mesh when its box was measured.
  std::vector<std::uint64_t> mesh_serials_;
};
