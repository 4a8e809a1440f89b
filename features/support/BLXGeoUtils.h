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
};
