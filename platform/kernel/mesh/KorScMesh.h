// KorScMesh: the kernel's polygon mesh (vertices, edges, faces with one
// attribute each), a geometric entity of the kernel. KorScMesh1 is the plain
// mesh; KorScScan (KorScScan.h) the scan mesh with scan lines.
//
// Structure rules (checked by the mesh; a refused call changes nothing and
// answers null or false with a failed KorResult naming the reason):
//   - an edge joins two different vertices of the mesh; two vertices are
//     joined by at most one edge;
//   - a face runs over at least three distinct vertices of the mesh in cyclic
//     order; between consecutive vertices it uses the existing edge, whichever
//     way that edge runs, and creates the missing ones (start at the earlier
//     vertex of the cycle);
//   - an edge has at most two faces;
//   - removing a face also removes the edges that no other face uses (their
//     attributes go with them); its vertices stay;
//   - an edge can be removed only when no face uses it, a vertex only when no
//     edge is attached to it.
// Removing an element deletes its attribute. Element addresses stay valid
// while the element lives.
//
// Iteration orders: vertices, edges and faces in creation order (removed ones
// left out). The selection (select / deselect) is a flag per element, and
// the mesh keeps a list of the selected elements of each kind, so that the
// selected-only iterators visit them (in creation order) and reset_selection
// clears them in time proportional to their number, not the mesh's size.
//
// Vertex moves (KorScVertex::set_geometry) are counted by the mesh
// (geometry_serial) and logged, so that search structures over the points
// can catch up with the vertices moved since they last looked instead of
// reading every point again, and the box of the points is kept up to date
// without walking the vertices after every move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KorCgEntity.h"
#include "KorHashMap.h"
#include "KorMeshExport.h"
#include "KorResult.h"
#include "KorScAttrib.h"
#include "KorScElements.h"

// Element sets and maps of the mesh code (keys are element addresses;
// iteration in order of entry).
using KorScVertexSet = KorScBMap<KorScVertex*, int>;
using KorScEdgeSet = KorScBMap<KorScEdge*, int>;
using KorScFaceSet = KorScBMap<KorScFace*, int>;
using KorScVertexMap = KorScHashMap<KorScVertex*, KorScVertex*>;
using KorScFaceMap = KorScHashMap<KorScFace*, KorScFace*>;

class KOR_MESH_API KorScMesh : public KorCgEntity {
  KOR_DECLARE_TYPE(KorScMesh, KorCgEntity)
 public:
  KorScMesh(const KorScMesh&) = delete;
  KorScMesh& operator=(const KorScMesh&) = delete;
  // Deletes every element with its attribute.
  ~KorScMesh() override;

  // A deep copy of the same kind (geometry, uv, normals, selection and the
  // attributes that can be copied, KorScAttrib::clone), owned by the caller.
  KorScMesh* clone() const override = 0;

  // ---- building -------------------------------------------------------
  // A new vertex at `point`. Null only for a point with a coordinate that is
  // not finite.
  KorScVertex* create_vertex(const Kor3dPoint& point, KorResult* result = nullptr);
  // A new edge from `start` to `end`. Null when either is null or not a
  // vertex of this mesh, when both are the same vertex, or when an edge
  // already joins them.
  KorScEdge* create_edge(KorScVertex* start, KorScVertex* end, KorResult* result = nullptr);
  // A new face over the vertices in the given cyclic order, reusing the
  // edges that already join consecutive vertices. Null when fewer than three
  // vertices are given, a vertex is null, not of this mesh or repeated, or an
  // edge between consecutive vertices has two faces already.
  KorScFace* create_face(const KorArray<KorScVertex*>& vertices, KorResult* result = nullptr);

  // ---- removing -------------------------------------------------------
  // Each deletes the element with its attribute and answers true; false
  // (nothing changes) for null, an element of another mesh, a vertex that
  // still has edges, an edge that a face still uses.
  bool remove_vertex(KorScVertex* vertex, KorResult* result = nullptr);
  bool remove_edge(KorScEdge* edge, KorResult* result = nullptr);
  // Removes the face, then every edge of it that no other face uses.
  bool remove_face(KorScFace* face, KorResult* result = nullptr);
  // Replaces `face` by a new face over `vertices` in one step: the new cycle
  // is checked as create_face would check it with the old face already gone;
  // when it is refused, nothing changes (the old face stays) and null is
  // answered. Otherwise the old face goes, edges of it that the new face
  // reuses stay with their attributes, edges that no face uses any more go,
  // and the old face's attribute moves to the new face. Vertices stay.
  KorScFace* replace_face(KorScFace* face, const KorArray<KorScVertex*>& vertices, KorResult* result = nullptr);
  // Removes every element.
  virtual void clear();

  // ---- counts and element chains -----------------------------------------
  std::size_t n_vertices() const { return vertices_.count; }
  std::size_t n_edges() const { return edges_.count; }
  std::size_t n_faces() const { return faces_.count; }
  bool is_empty() const { return vertices_.count == 0; }
  // Takes a new value (never taken before by any mesh) whenever an element
  // is created or removed: equal stamps of one mesh mean the same vertices,
  // edges and faces, each face over the same vertices (points may differ).
  std::uint64_t structure_stamp() const { return structure_stamp_; }
  // The first element of each kind in creation order (null when none); use
  // the iterators of KorScIterators.h to walk them.
  KorScVertex* first_vertex() const { return static_cast<KorScVertex*>(vertices_.head); }
  KorScEdge* first_edge() const { return static_cast<KorScEdge*>(edges_.head); }
  KorScFace* first_face() const { return static_cast<KorScFace*>(faces_.head); }
  // Whether the element belongs to this mesh.
  bool contains(const KorScElement* element) const { return element && element->mesh() == this; }
  // Vertex numbers: the position in the vertex order (0, 1, 2, ...). The
  // vertex of a number (null beyond the vertices), and the number of a vertex
  // of this mesh (-1 for null or another mesh's vertex). The first call after
  // vertices were created or removed walks the vertices once; later calls
  // take constant time (a number from a vertex logarithmic time once a vertex
  // was removed).
  KorScVertex* vertex_by_number(std::size_t number) const;
  long vertex_number(const KorScVertex* vertex) const;

  // ---- selection --------------------------------------------------------
  // Select / deselect one element; true when its state changed (false for
  // null, an element of another mesh, or no change).
  bool select(KorScVertex* vertex) { return set_selected(vertex, true, kSelVertices); }
  bool select(KorScEdge* edge) { return set_selected(edge, true, kSelEdges); }
  bool select(KorScFace* face) { return set_selected(face, true, kSelFaces); }
  bool deselect(KorScVertex* vertex) { return set_selected(vertex, false, kSelVertices); }
  bool deselect(KorScEdge* edge) { return set_selected(edge, false, kSelEdges); }
  bool deselect(KorScFace* face) { return set_selected(face, false, kSelFaces); }
  bool is_selected(const KorScElement* element) const { return contains(element) && element->is_selected(); }
  // Whether any vertex, edge or face is selected.
  bool anything_selected() const { return n_selected_vertices() + n_selected_edges() + n_selected_faces() > 0; }
  std::size_t n_selected_vertices() const { return selected_[kSelVertices].size(); }
  std::size_t n_selected_edges() const { return selected_[kSelEdges].size(); }
  std::size_t n_selected_faces() const { return selected_[kSelFaces].size(); }
  // Deselects everything; true (the selection is always reset).
  bool reset_selection();

  // ---- vertex moves -------------------------------------------------------
  // Counts every change of vertex points: a vertex moved by set_geometry,
  // the mesh transformed, an element created or removed.
  std::uint64_t geometry_serial() const { return geometry_serial_; }
  // The vertices moved by set_geometry after the serial `since` (a vertex
  // moved twice is named twice), into `moved`; true when that is all that
  // changed. False when the mesh cannot tell (too many moves since, a
  // transformation, an element created or removed): every point may have
  // changed. `moved` is cleared first either way.
  bool moved_vertices_since(std::uint64_t since, std::vector<const KorScVertex*>& moved) const;

  // ---- copying ------------------------------------------------------------
  // A new mesh of the same kind (owned by the caller) holding copies of the
  // faces of `faces` (every face when null) with their vertices and edges,
  // and of the vertices of `vertices` (every vertex when null); a face-less
  // edge is copied when both its vertices are. Elements keep the source's
  // creation order, points, uv and normals, and the attributes that can be
  // copied; the copy has no selection. The maps, when given, receive source
  // element -> copy for every copied vertex and face.
  KorScMesh* duplicate(const KorScFaceSet* faces, const KorScVertexSet* vertices, KorScVertexMap* vertex_map,
                       KorScFaceMap* face_map) const;

  // ---- entity -------------------------------------------------------------
  // Valid when every vertex point is finite (an empty mesh is valid).
  bool is_valid() const override;
  // Box of the vertex points (empty box for an empty mesh).
  Kor3dBBox bbox() const override;
  // Maps every vertex point; stored normals are mapped by the inverse
  // transpose and normalised. Fails (nothing changes) for a singular
  // transformation.
  KorResult transform(const Kor3dTransform& transformation) override;

  // Checks the structure rules and the cross references of every element
  // (vertex-edge, edge-face, face cycle); a failure names the first broken
  // rule. Used by tests and debug code.
  KorResult check() const;

  // Dump: at level 1 one line with the kind and the counts; from level 2
  // one line per vertex, edge and face (tags, points, attribute kinds).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

 protected:
  KorScMesh() = default;
  // An empty mesh of the same kind (for duplicate).
  virtual KorScMesh* new_empty() const = 0;
  // Called after every copied element of `source` has been made in this
  // mesh (duplicate and clone); `vertex_map` maps source to copy.
  virtual void copy_extra(const KorScMesh& source, const KorScVertexMap& vertex_map);
  // Called before a vertex leaves the mesh.
  virtual void vertex_removing(KorScVertex* vertex);
  // Copies every element and the selection of `source` into this (empty)
  // mesh.
  void copy_all_from(const KorScMesh& source);
  // Element making without the checks and the failure switch, for callers
  // that have checked their input: a finite point; two vertices of this mesh
  // not yet joined; a cycle that create_face would accept.
  KorScVertex* new_vertex(const Kor3dPoint& point);
  KorScEdge* new_edge(KorScVertex* start, KorScVertex* end);
  KorScFace* new_face(const KorArray<KorScVertex*>& vertices);

 private:
  friend class KorScMeshModOp;

  struct Chain {
    KorScElement* head = nullptr;
    KorScElement* tail = nullptr;
    std::size_t count = 0;
    long next_tag = 0;
  };
  void destroy_all();
  void link(Chain& chain, KorScElement* element);
  void unlink(Chain& chain, KorScElement* element);
  enum SelectionKind { kSelVertices = 0, kSelEdges = 1, kSelFaces = 2 };
  template <class T>
  friend class KorScMeshElementIterator;
  friend class KorScVertex;
  bool set_selected(KorScElement* element, bool on, SelectionKind kind);
  void drop_selection(KorScElement* element);
  // Bookkeeping of vertex moves: one vertex moved from `old_point`; every
  // point may have changed (the log restarts and the box is measured anew).
  void vertex_moved(const KorScVertex* vertex, const Kor3dPoint& old_point);
  void points_changed();
  // Takes the face out (its edges lose it) and deletes it; edges stay.
  void detach_face(KorScFace* face);
  void delete_edge(KorScEdge* edge);
  // The create_face checks; `leaving` is a face whose use of edges does not
  // count (the face being replaced), null for none.
  bool check_cycle(const KorArray<KorScVertex*>& vertices, const KorScFace* leaving, const char* call,
                   KorResult* result) const;
  KorScMesh* copy_elements(const KorScFaceSet* faces, const KorScVertexSet* vertices, KorScVertexMap* vertex_map,
                           KorScFaceMap* face_map, bool with_selection, KorScMesh* target) const;

  Chain vertices_;
  Chain edges_;
  Chain faces_;
  // The vertices by number, rebuilt on demand after the vertex chain changed.
  mutable KorArray<KorScVertex*> vertex_index_;
  mutable bool vertex_index_valid_ = false;
  std::uint64_t structure_stamp_ = new_structure_stamp();
  static std::uint64_t new_structure_stamp();
  // The selected elements of each kind, in the order of selection; each
  // element knows its position (KorScElement::selection_slot_).
  std::vector<KorScElement*> selected_[3];
  // Counts every change of the selection (selected-only iterators watch it).
  std::uint64_t selection_serial_ = 0;
  std::uint64_t geometry_serial_ = 0;
  // The vertices moved after serial log_start_, one entry per serial.
  std::uint64_t log_start_ = 0;
  std::vector<const KorScVertex*> moved_log_;
  // The box of the points while known.
  mutable Kor3dBBox box_;
  mutable bool box_known_ = false;
};

class KOR_MESH_API KorScMesh1 : public KorScMesh {
  KOR_DECLARE_TYPE(KorScMesh1, KorScMesh)
 public:
  // An empty mesh. The argument is a sizing hint of the kernel's interface
  // (expected number of vertices, 0 none); the mesh grows as needed.
  explicit KorScMesh1(int size_hint = 0) { (void)size_hint; }
  KorScMesh1* clone() const override;

 protected:
  KorScMesh* new_empty() const override { return new KorScMesh1(0); }
};
