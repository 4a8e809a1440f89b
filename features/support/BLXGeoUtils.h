// Geometry services of the feature framework: BLXGeoUtils (faces, master
// objects, bodies and cell counts of spec objects), BLXExtractBoundaryCells
// (the boundary edges of a face at u = umin and v = vmin),
// BLXFeaturizeCell (a B-rep reference for a cell of an object's geometry),
// BLXReaggregationTools (ownership moves), BLXCheckSelectionForSelectionSet
// and BLXGlobalOptions (topology tolerances).
#pragma once

#include <vector>

#include "BLXBody.h"
#include "BLXFeatureSupportExport.h"
#include "BLXIAttributeAccess.h"

class KorBrEdge;
class KorBrEntity;
class KorBrFace;

class BLX_FEATURE_SUPPORT_API BLXGeoUtils {
 public:
  // The face an object stands for: a face reference's face, else the first
  // face of the object's geometry; null when there is none.
  static const KorBrFace* GetFace(DRXBaseUnknown* object);
  // The object whose geometry a B-rep reference stands on (its owner), or null.
  static DRXBaseUnknown* GetMasterObject(DRXBaseUnknown* object);
  // The geometry factory of the object's part (BLXGetPartGeoFactory), or null.
  static DRXGeoFactory_var GetGeoFactory(DRXBaseUnknown* object);
  // A body of the object's geometry (BLXFeatureBuildBase::GetBodyFromSpecObj).
  static BLXBody_var GetBLXBody(DRXBaseUnknown* object, DRXGeoFactory_var& factory);
  // The number of faces of a body (its cells); `bothSides` and `kind` are
  // accepted for the product's signature.
  static int GetNumberOfCells(const BLXBody* body, bool bothSides, int kind);
  // The number of cells of a dimension (2 faces, 1 edges, 0 vertices) of a
  // body, each counted once; 0 for a null body or another dimension.
  static int GetNumberOfCells(const BLXBody* body, int dimension);
};

class BLX_FEATURE_SUPPORT_API BLXExtractBoundaryCells {
 public:
  // The boundary edges of the face whose directed edges lie on the side
  // u = umin of the surface's box (first) and on v = vmin (second), when each
  // side is one edge; a side of several edges, or a face whose sides are off
  // the iso-lines, gives a list of another count. The list is new (the caller
  // deletes it); E_FAIL for a null face.
  static HRESULT ExtractMinUVEdgesOfCellFromSpecObject(DRXBaseUnknown* object, const KorBrFace* face,
                                                       std::vector<const KorBrEdge*>*& edges);
};

class BLX_FEATURE_SUPPORT_API BLXFeaturizeCell {
 public:
  // A B-rep reference on `reference` for the cell, which must be a cell of the
  // reference's geometry: 0 and the object, E_FAIL otherwise.
  static HRESULT FeaturizeCellFromSpecObject(DRXBaseUnknown* reference, const KorBrEntity* cell,
                                             DRXBaseUnknown_var& feature, bool flag);
};

class BLX_FEATURE_SUPPORT_API BLXReaggregationTools {
 public:
  // Moves the object under `newOwner` when `oldOwner` is its parent: 0 when
  // moved, 1 when it is not owned by `oldOwner`, E_FAIL for null arguments.
  static HRESULT ReaggregateObjectIfOwned(DRXBaseUnknown* object, DRXBaseUnknown* oldOwner, DRXBaseUnknown* newOwner);
  // The same for each object in order (objects that are no spec objects, such
  // as knowledge parameters, are not aggregated and stay): 0 when one
  // moved, 1 when none did, E_FAIL for null owners or a failed move.
  static HRESULT ReaggregateObjectsIfOwned(const BLXListOfSpecObj& objects, DRXBaseUnknown* oldOwner,
                                           DRXBaseUnknown* newOwner);
  // The nearest object above the multi-selection that is not a multi-selection
  // itself: 0 and the parent (one reference), E_FAIL when there is none.
  static HRESULT ComputeAggregatingNonGSMMultiSelParentTool(DRXBaseUnknown* multiSel, DRXBaseUnknown_var& parent);
  // Moves the object under `parent`, in front of the multi-selection when the
  // multi-selection is a child of `parent` (else at the end): 0, or E_FAIL.
  static HRESULT MoveObjectBeforeMultiSel(DRXBaseUnknown* parent, DRXBaseUnknown* multiSel, DRXBaseUnknown* object);
};

// Checks the objects against the selection types of a selection set:
// 0 when each object is of a kind the set accepts, 1 otherwise, E_FAIL for
// bad arguments. Kinds per selection-type code: 4 an edge (an edge reference
// or a wire geometry), 5 a face or a surface body (a face reference, or a
// geometry holding a face), 13 any feature result, 14 a datum; other codes
// accept nothing.
BLX_FEATURE_SUPPORT_API HRESULT BLXCheckSelectionForSelectionSet(const std::vector<int>& selectionTypes,
                                                                 const BLXListOfSpecObj& objects, bool flag1,
                                                                 bool flag2, bool flag3);

class BLX_FEATURE_SUPPORT_API BLXGlobalOptions {
 public:
  // Topology tolerances of the modeller, in mm: points closer than the point
  // tolerance are one; the merge tolerance is that of sewing.
  static double GetTopologyPointTolerance() { return 1.0e-3; }
  static double GetTopologyMergeTolerance() { return 1.0e-2; }

  // The host's tolerances for topology creation, in system units: G0 0.001 mm,
  // G1 1 degree (in radians), G2 2 (percent of curvature), G3 10 degrees (in
  // radians). Each answers 0 and the value, or E_FAIL (value untouched) while
  // its failure switch is on.
  static HRESULT GetG0ToleranceForTopologyCreation(double& value);
  static HRESULT GetG1ToleranceForTopologyCreation(double& value);
  static HRESULT GetG2ToleranceForTopologyCreation(double& value);
  static HRESULT GetG3ToleranceForTopologyCreation(double& value);
  // Test-only failure switch of the tolerance of order `order` (0 to 3).
  static void SetTopologyCreationToleranceFailure(int order, bool fail);
};

// Turns the failure switches of the topology-creation tolerances from order
// `first` on (0 to 3) on for its lifetime; off again afterwards.
class BLX_FEATURE_SUPPORT_API BLXScopedToleranceFailure {
 public:
  explicit BLXScopedToleranceFailure(int first);
  ~BLXScopedToleranceFailure();
  BLXScopedToleranceFailure(const BLXScopedToleranceFailure&) = delete;
  BLXScopedToleranceFailure& operator=(const BLXScopedToleranceFailure&) = delete;

 private:
  int first_;
};

// The cells of one dimension of a body (2 faces, 1 edges, 0 vertices), in
// the modeller's cell order, each once.
class BLX_FEATURE_SUPPORT_API BLXUtlDRXTopObjectCellIterator {
 public:
  BLXUtlDRXTopObjectCellIterator(const BLXBody* body, int dimension);
  // The next cell, or null at the end.
  const KorBrEntity* Next();
  void Reset() { next_ = 0; }
  int Count() const { return static_cast<int>(cells_.size()); }

 private:
  std::vector<const KorBrEntity*> cells_;
  std::size_t next_ = 0;
};
