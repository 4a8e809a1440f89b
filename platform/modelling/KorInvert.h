// KorInvert: the modelling-geometry layer's invert operator. It inverts the
// cells of kernel containers (faces of shells and lone faces, edges of wires
// and lone edges, lone surfaces) by one of 18 codes and hands back inverted
// copies, one result container per input container (with one shell: one
// container holding one shell). The inputs are never changed.
//
// Codes (faces; a curve has one parameter, see below):
//   code  reverse u  reverse v  exchange u, v  normal
//    0    -          -          -              flipped
//    1    orient every cell connected to the reference like the reference
//    2    yes        -          -              kept
//    3    flip the reference, then as 1
//    4    -          yes        -              kept
//    5    -          -          yes            kept
//    6    yes        yes        -              kept
//    7    yes        -          yes            kept
//    8    -          yes        yes            kept
//    9    yes        yes        yes            kept
//   10    yes        -          -              flipped
//   11    -          yes        -              flipped
//   12    -          -          yes            flipped
//   13    yes        yes        -              flipped
//   14    yes        -          yes            flipped
//   15    -          yes        yes            flipped
//   16    yes        yes        yes            flipped
//   17    -          -          -              set along the surface normal Su x Sv
// The steps apply in the order of the columns: reverse u, reverse v,
// exchange. A reversed parameter runs over the same range backwards
// (S'(u, v) = S(umin + umax - u, v)); an exchange gives S'(u, v) = S(v, u).
// "Kept" means the face's normal in space stays what it was.
// A curve (a wire edge or a lone edge) is reversed by code 0 and by every
// code that reverses u or exchanges u and v but not both; reversing v does
// not touch it. Lone surfaces have no orientation: they take the parameter
// steps only.
//
// Codes 1 and 3: cells are connected through their boundaries: two faces
// share a boundary when a directed edge of each has both ends, and the middle
// of its curve, within the gap tolerance of the other's; two edges are connected when an end of one
// lies within the gap tolerance of an end of the other. A face is oriented
// like its neighbour when the two run along the shared boundary in opposite
// directions (their normals then agree); wire edges are oriented to run head
// to tail. Faces and edges are never connected to each other. The search
// spreads from the reference through every input container; cells not
// reached keep their orientation. Degenerated and closed edges do not
// connect.
//
// With one shell (set_one_shell, codes 1 and 3): every face of the inputs
// must be connected to the reference; they come back as one shell in one
// result container (edge and vertex tolerance: the gap tolerance); when not
// all are connected there is no result (make_result fails, results empty).
//
// Counts: get_region_counts gives the number of connected regions among the
// cells of the inputs (every code) and the number of those regions in which
// a cell changed; get_changed_entity_count the number of changed cells.
//
// Dependencies: each copy is recorded in the recorder of its input (datum
// mode: recorder i for input i; otherwise the first recorder for all) with
// the dependency type given.
#pragma once

#include <memory>

#include "KorArray.h"
#include "KorModellingExport.h"
#include "KorResult.h"

class KorBrContainer;
class KorBrDirEdge;
class KorCgEntity;
class KorObject;
class KorObjectDependency;

class KOR_MODELLING_API KorInvert {
 public:
  static constexpr int kCodeCount = 18;

  // ok receives false for a code outside 0..17, a reference missing for
  // codes 1 and 3, or a gap tolerance that is negative or not finite.
  // The reference is an entity of an input container (not owned).
  KorInvert(int code, KorCgEntity* reference, double gap_tolerance, bool& ok);
  ~KorInvert();
  KorInvert(const KorInvert&) = delete;
  KorInvert& operator=(const KorInvert&) = delete;

  void set_one_shell(bool one_shell) { one_shell_ = one_shell; }
  void set_datum_mode(bool datum_mode) { datum_mode_ = datum_mode; }
  void set_dependency_recorder(const KorArray<KorObjectDependency*>& recorders, int type);

  // Inverted copies of the inputs into results (new containers owned by the
  // caller, KorBtContainer): one per input, in order (a null input gives a
  // null result); with one shell a single container. Failure, results
  // empty: an operator that could not be built, codes 1 and 3 with a
  // reference found in no input, one shell with cells not connected.
  KorResult make_result(const KorArray<KorBrContainer*>& inputs, KorArray<KorObject*>& results);

  // Codes 1 and 3 with a face as reference, without copies: which of the
  // entities (lone faces or faces of shells, read only) would be reversed.
  // One list per entity, in entity order: [true] when the face must be
  // reversed to agree with the reference (code 3: with the reference
  // flipped) through a chain of faces sharing boundaries, [false] when it
  // agrees (the reference itself included, code 1), empty when it is not
  // reached or is no face. The reference need not be among the entities.
  // Failure, flags empty: an operator that could not be built, another code,
  // or a reference that is no face.
  KorResult make_orientation_flags(const KorArray<KorCgEntity*>& entities, KorArray<KorArray<bool>>& flags) const;

  void get_region_counts(int& regions, int& changed_regions) const {
    regions = regions_;
    changed_regions = changed_regions_;
  }
  int get_changed_entity_count() const { return changed_; }

 private:
  int code_;
  KorCgEntity* reference_;
  double gap_;
  bool valid_;
  bool one_shell_ = false;
  bool datum_mode_ = false;
  KorArray<KorObjectDependency*> recorders_;
  int dependency_type_ = 0;
  int regions_ = 0;
  int changed_regions_ = 0;
  int changed_ = 0;
};

// The shortest directed edge of the faces of a container (shells and lone
// faces) and its length in space (its edge's curve over its range, sampled);
// degenerated edges are skipped. Failure for a null container or one
// without a directed edge (diredge null, length 0).
KOR_MODELLING_API KorResult KorGt_find_shortest_diredge(const KorBrContainer* container, KorBrDirEdge*& diredge,
                                                        double& length);
