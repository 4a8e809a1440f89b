// KorBrShell: a set of faces (counted references, in order) that share edges,
// with an edge and a vertex tolerance and a shape.
//
// Shape (ShellShape, stored; evaluate_shape() computes it from the faces):
//   Unknown 0      not evaluated, or no faces
//   Open 1         one connected piece with free edges (used by one face)
//   Closed 2       one connected piece, every edge used exactly twice
//   Multiple 3     several separate pieces, none of them non-manifold
//   NonManifold 4  an edge is used by more than two directed edges
// Edges used twice by the same face (seams) count as inner edges.
//
// orientate_normal(mode) makes the face orientations agree across every edge
// shared by two faces (the two faces then traverse the edge in opposite
// directions relative to their normals). Each connected piece keeps the
// orientation of its first face, except that a closed piece is turned so
// that its normals point outward (mode 0) or inward (mode 1): the sign of
// the enclosed volume (divergence theorem, Gauss quadrature over each face's
// uv box with the inside test) decides. A piece that cannot be oriented
// (an odd cycle, a Moebius band) fails and nothing changes.
#pragma once

#include <cstddef>

#include "Kor3dResObj.h"
#include "KorArray.h"
#include "KorBrEntity.h"
#include "KorIterator.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorBrShell : public KorBrEntity {
  KOR_DECLARE_TYPE(KorBrShell, KorBrEntity)
 public:
  enum ShellShape : int { Unknown = 0, Open = 1, Closed = 2, Multiple = 3, NonManifold = 4 };

  // An empty shell; both tolerances the kernel's point tolerance.
  KorBrShell();
  // A shell of the faces (each takes a counted reference; null entries and
  // faces that already belong to a shell are skipped), with the tolerances in
  // this order. The shape is evaluated.
  KorBrShell(const KorArray<KorBrFace*>& faces, double edge_tolerance, double vertex_tolerance);
  KorBrShell(KorIterator<KorBrFace*>& faces, double edge_tolerance, double vertex_tolerance);
  // Releases the faces.
  ~KorBrShell() override;

  KOR_BR_CAST(KorBrShell)
  // A deep copy: faces, surfaces, edges and vertices are copied; edges shared
  // by faces stay shared among the copies.
  KorBrShell* clone() const override;

  // ---- faces
  std::size_t n_faces() const { return faces_.size(); }
  KorBrFace* face(std::size_t index) const { return index < faces_.size() ? faces_[index] : nullptr; }
  long index_of(const KorBrFace* face) const { return faces_.find(const_cast<KorBrFace*>(face)); }
  // Appends a face (counted reference). Refused for null or a face that
  // belongs to a shell. The shape becomes Unknown.
  KorResult add_face(KorBrFace* face);
  // Hands a face back (no delete); failure when it is not here.
  KorResult remove_face(KorBrFace* face);

  // ---- sub-entities
  // Every edge once, in the order of first use (faces in order, each in face
  // order); every vertex once in the order of first use by those edges.
  void get_edges(KorArray<KorBrEdge*>& edges) const;
  void get_vertices(KorArray<KorBrVertex*>& vertices) const;
  // Number of directed edges of this shell's faces that use the edge.
  std::size_t n_uses(const KorBrEdge* edge) const;

  // ---- tolerances
  double edge_tolerance() const { return edge_tolerance_; }
  double vertex_tolerance() const { return vertex_tolerance_; }
  void set_edge_tolerance(double tolerance) { edge_tolerance_ = tolerance; }
  void set_vertex_tolerance(double tolerance) { vertex_tolerance_ = tolerance; }
  // The two tolerances: first the edge tolerance, second the vertex tolerance.
  void get_tolerances(double& first, double& second) const {
    first = edge_tolerance_;
    second = vertex_tolerance_;
  }

  // ---- shape and orientation
  ShellShape shape() const { return shape_; }
  void set_shape(ShellShape shape) { shape_ = shape; }
  ShellShape evaluate_shape();
  KorResult orientate_normal(int mode = 0);
  // The volume enclosed by the faces along the shell normal (divergence
  // theorem, the quadrature of orientate_normal over each face's uv box with
  // the inside test): positive when the shell normals of a closed shell point
  // outward, negative when the shell is inside out. For an open shell it is
  // the same integral about the centre of the shell's box.
  double enclosed_volume() const;

  bool is_valid() const override;
  // Every face valid and naming this shell as its shell.
  KorResult check_validity() const override;
  Kor3dBBox bbox() const override;
  // Transforms every surface, edge and vertex once.
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  friend class KorBrFace;
  KorArray<KorBrFace*> faces_;
  double edge_tolerance_ = Kor3dResObj::same_point_tol();
  double vertex_tolerance_ = Kor3dResObj::same_point_tol();
  ShellShape shape_ = Unknown;
};
