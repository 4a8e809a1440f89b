// Elements of the kernel meshes: KorScElement (attribute, selection flag,
// owning mesh), KorScVertex / KorScVertex1 (a point with optional uv and
// normal and its adjacent edges), KorScEdge (start and end vertex, at most two
// faces) and KorScFace (a cycle of at least three distinct vertices and the
// edges between consecutive ones).
//
// Elements are made and destroyed by their mesh (KorScMesh::create_* and
// remove_*), which keeps their addresses stable for as long as they live.
// A KorScVertex1 may also be made on its own, outside any mesh (a free point
// with attribute, as point lists of fitting code use them); its maker deletes
// it.
//
// Orders (fixed by the kernel, relied on by iterators and callers):
//   - the adjacent edges of a vertex: in the order in which they were
//     attached to the vertex (creation order); a removed edge leaves the
//     others in their order;
//   - the faces of an edge: in the order in which the faces were created;
//   - the vertices of a face: the cyclic order given at its creation; edge i
//     of a face joins vertex i and vertex i + 1 (mod n).
#pragma once

#include <cstddef>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorMeshExport.h"
#include "KorScAttrib.h"
#include "KorUVPar.h"

class KorScMesh;
class KorScEdge;
class KorScFace;

class KOR_MESH_API KorScElement {
 public:
  KorScElement(const KorScElement&) = delete;
  KorScElement& operator=(const KorScElement&) = delete;
  // Deletes the attribute.
  virtual ~KorScElement();

  // The element's attribute (owned by the element), null when it has none.
  KorScAttrib* attribute() const { return attribute_; }
  // Takes the attribute over and deletes the former one. Refused (false,
  // nothing changes, the caller keeps the attribute) for a null attribute and
  // for one that another element holds. Setting the attribute the element
  // already holds changes nothing and answers true.
  bool set_attribute(const KorScAttrib* attribute);
  // Deletes the attribute; false when there is none.
  bool remove_attribute();
  // Hands the attribute back to the caller (who owns it from then on); null
  // when there is none.
  KorScAttrib* release_attribute();

  // The mesh holding the element, null for a free vertex.
  KorScMesh* mesh() const { return mesh_; }
  // Serial number of the element among the elements of its kind in its mesh
  // (0, 1, 2, ... in creation order; numbers of removed elements are not
  // reused). -1 for a free vertex.
  long tag() const { return tag_; }
  // Whether the element is selected in its mesh's selection (KorScMesh::select).
  bool is_selected() const { return selected_; }

 protected:
  KorScElement() = default;

 private:
  friend class KorScMesh;
  friend class KorScAttrib;
  template <class T>
  friend class KorScMeshElementIterator;

  KorScAttrib* attribute_ = nullptr;
  KorScMesh* mesh_ = nullptr;
  long tag_ = -1;
  bool selected_ = false;
  // Position in the mesh's list of selected elements of its kind.
  std::size_t selection_slot_ = 0;
  // Links of the mesh's creation-ordered element chain of this kind.
  KorScElement* prev_ = nullptr;
  KorScElement* next_ = nullptr;
};

class KOR_MESH_API KorScVertex : public KorScElement {
 public:
  ~KorScVertex() override;

  // The vertex's point.
  const Kor3dPoint& geometry() const { return point_; }
  const Kor3dPoint& point() const { return point_; }
  // Moves the vertex; refused (false) for a point with a coordinate that is
  // not finite.
  bool set_geometry(const Kor3dPoint& point);

  // Surface parameter of the vertex (set by tessellation); (0, 0) and
  // has_uv() false until set.
  bool has_uv() const { return has_uv_; }
  const KorUVPar& uv() const { return uv_; }
  void set_uv(const KorUVPar& uv) {
    uv_ = uv;
    has_uv_ = true;
  }
  void clear_uv() {
    uv_ = KorUVPar();
    has_uv_ = false;
  }
  // Stored normal of the vertex (set by tessellation); has_normal() false
  // until set. Setting a null direction clears it.
  bool has_normal() const { return has_normal_; }
  const Kor3dDirection& normal() const { return normal_; }
  void set_normal(const Kor3dDirection& normal) {
    normal_ = normal;
    has_normal_ = !normal.is_null();
  }
  void clear_normal() {
    normal_ = Kor3dDirection();
    has_normal_ = false;
  }

  // Adjacent edges in attachment order.
  std::size_t n_adj_edges() const { return edges_.size(); }
  KorScEdge* adj_edge(std::size_t i) const { return i < edges_.size() ? edges_.data()[i] : nullptr; }
  const KorArray<KorScEdge*>& adj_edges() const { return edges_; }
  // Number of distinct faces around the vertex.
  std::size_t n_adj_faces() const;
  // The edge joining this vertex and `other`, whichever way it runs; null
  // when there is none (or other is null or this vertex itself).
  KorScEdge* find_adj_edge(const KorScVertex* other) const;
  // A boundary vertex: one of its edges is not shared by two faces. A vertex
  // without edges is no boundary vertex.
  bool is_boundary() const;

 protected:
  explicit KorScVertex(const Kor3dPoint& point) : point_(point) {}

 private:
  friend class KorScMesh;
  friend class KorScScan;

  Kor3dPoint point_;
  KorUVPar uv_;
  Kor3dDirection normal_;
  bool has_uv_ = false;
  bool has_normal_ = false;
  int scan_line_ = -1;  // index of the scan line holding the vertex (KorScScan)
  KorArray<KorScEdge*> edges_;
};

// The kernel's concrete vertex; also usable on its own, outside a mesh.
class KOR_MESH_API KorScVertex1 : public KorScVertex {
 public:
  explicit KorScVertex1(const Kor3dPoint& point = Kor3dPoint()) : KorScVertex(point) {}
};

class KOR_MESH_API KorScEdge : public KorScElement {
 public:
  KorScVertex* start_vertex() const { return start_; }
  KorScVertex* end_vertex() const { return end_; }
  // Vertex 0 (start) or 1 (end); null for another index.
  KorScVertex* vertex(int i) const { return i == 0 ? start_ : (i == 1 ? end_ : nullptr); }
  // The end opposite `v`; null when v is neither end.
  KorScVertex* other_vertex(const KorScVertex* v) const { return v == start_ ? end_ : (v == end_ ? start_ : nullptr); }
  bool has_vertex(const KorScVertex* v) const { return v && (v == start_ || v == end_); }

  // Adjacent faces in creation order (at most two).
  std::size_t n_adj_faces() const { return faces_.size(); }
  KorScFace* adj_face(std::size_t i) const { return i < faces_.size() ? faces_.data()[i] : nullptr; }
  // The face across the edge from `face`: the other face of an inner edge,
  // null on a boundary edge or when `face` is not a face of the edge.
  KorScFace* other_face(const KorScFace* face) const;
  // Exactly one face.
  bool is_boundary() const { return faces_.size() == 1; }
  // Two faces.
  bool is_inner() const { return faces_.size() == 2; }
  // No face (a curve edge, a scan feature line).
  bool is_wire() const { return faces_.empty(); }

  double length() const { return start_->geometry().distance(end_->geometry()); }

 private:
  friend class KorScMesh;
  KorScEdge(KorScVertex* start, KorScVertex* end) : start_(start), end_(end) {}

  KorScVertex* start_;
  KorScVertex* end_;
  KorArray<KorScFace*> faces_;
};

class KOR_MESH_API KorScFace : public KorScElement {
 public:
  std::size_t n_vertices() const { return vertices_.size(); }
  std::size_t n_edges() const { return edges_.size(); }
  // Vertex i of the cycle; the index is taken cyclically (i mod n).
  KorScVertex* vertex(std::size_t i) const {
    return vertices_.is_empty() ? nullptr : vertices_.data()[i % vertices_.size()];
  }
  // Edge i, joining vertex i and vertex i + 1; the index is taken cyclically.
  KorScEdge* edge(std::size_t i) const { return edges_.is_empty() ? nullptr : edges_.data()[i % edges_.size()]; }
  // Whether edge i runs against the face's cycle (from vertex i + 1 to i).
  bool edge_reversed(std::size_t i) const;
  const KorArray<KorScVertex*>& vertices() const { return vertices_; }
  void get_vertices(KorArray<KorScVertex*>& vertices) const { vertices = vertices_; }

  // Position of the vertex (or edge) in the cycle; -1 when not in the face.
  long index_of(const KorScVertex* v) const;
  long index_of(const KorScEdge* e) const;
  bool contains(const KorScVertex* v) const { return index_of(v) >= 0; }
  bool contains(const KorScEdge* e) const { return index_of(e) >= 0; }
  // The vertex after (next) or before (prev) `v` in the cycle; null when v
  // is not in the face.
  KorScVertex* next_vertex(const KorScVertex* v) const;
  KorScVertex* prev_vertex(const KorScVertex* v) const;
  // The face's edge from `v` to its next vertex, and from its previous
  // vertex to `v`; null when v is not in the face.
  KorScEdge* next_edge(const KorScVertex* v) const;
  KorScEdge* prev_edge(const KorScVertex* v) const;

  // Area vector of the cycle (Newell's method): its direction is the normal
  // of the face's cycle (right-hand rule), its length the area of a planar
  // face.
  Kor3dVector area_vector() const;
  // Unit normal of the cycle into `normal`; false (normal unchanged) for a
  // degenerate face without area.
  bool normal(Kor3dDirection& normal) const;
  double area() const { return area_vector().length(); }
  // Mean of the vertex points.
  Kor3dPoint centroid() const;

 private:
  friend class KorScMesh;
  KorScFace() = default;

  KorArray<KorScVertex*> vertices_;
  KorArray<KorScEdge*> edges_;
};
