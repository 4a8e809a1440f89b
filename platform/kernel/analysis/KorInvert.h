// KorInvert: which faces to reverse so that their normals agree with a
// reference face's across shared edges (the invert operator's kernel part).
//
// Choices callers rely on:
// - Mode 1 (faces, the only mode): faces meet along an edge when an edge of
//   each has its two end points and its middle within the tolerance of the
//   other's (in either direction); the faces need not share edge objects.
// - Two faces agree across such an edge when their boundaries, each taken in
//   the sense of the face's own normal (its orientation flag honoured), run
//   along it in opposite directions.
// - make_result gives one list per entity, in entity order: [true] when the
//   face must be reversed to agree with the reference through a chain of
//   faces meeting along edges, [false] when it agrees (the reference itself
//   included), empty when it is not reached (not connected, or no face).
//   The chain is searched breadth first from the reference, each face taking
//   its state from the first face that reaches it.
#pragma once

#include "KorAnalysisExport.h"
#include "KorArray.h"
#include "KorResult.h"

class KorCgEntity;
class KorBrFace;

class KOR_ANALYSIS_API KorInvert {
 public:
  // `ok` tells whether the operator can work: mode 1, a face as reference and
  // a finite positive tolerance.
  KorInvert(int mode, const KorCgEntity* reference, double tolerance, bool& ok);
  KorResult make_result(const KorArray<KorCgEntity*>& entities, KorArray<KorArray<bool>>& result) const;

 private:
  const KorBrFace* reference_ = nullptr;
  double tolerance_ = 0.0;
  bool ok_ = false;
};
