// Geometry services of the feature framework.
#include "BLXGeoUtils.h"

#include <algorithm>
#include <cmath>

#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "BLXKorBody.h"
#include "DRXGSMMultiSel.h"
#include "DRXPartModel.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"

// Answers questions about the geometry and ownership of spec objects, and moves those objects
// between parents. Most methods first turn their arguments into DRXSpecObject with
// BLXGetSpecObject and treat a null result as a refusal or an empty answer. Cells come from
// DRXListCells, whose kinds are 0 faces, 1 edges and 2 vertices; cell references are made with the
// same kinds and with positions in those lists. The topology-creation tolerances depend on one set
// of failure switches shared by the whole process, which BLXScopedToleranceFailure turns on and
// off.
const KorBrFace* BLXGeoUtils::GetFace(DRXBaseUnknown* object) {
  DRXSpecObject* spec = BLXGetSpecObject(object);
  if (!spec) return nullptr;
  if (spec->GetKind() == DRXSpecObject::Kind::BRepRef) return dynamic_cast<const KorBrFace*>(spec->GetCell());
  std::vector<const KorBrEntity*> faces;
  DRXListCells(spec->GetGeometry(), 0, faces);
  return faces.empty() ? nullptr : static_cast<const KorBrFace*>(faces.front());
}

// The answer comes from GetOwner, not from GetParent, which the reaggregation tools below compare
// and change.
DRXBaseUnknown* BLXGeoUtils::GetMasterObject(DRXBaseUnknown* object) {
  DRXSpecObject* spec = BLXGetSpecObject(object);
  return spec ? spec->GetOwner() : nullptr;
}

DRXGeoFactory_var BLXGeoUtils::GetGeoFactory(DRXBaseUnknown* object) {
  return DRXGeoFactory_var(BLXGetPartGeoFactory(object));
}

BLXBody_var BLXGeoUtils::GetBLXBody(DRXBaseUnknown* object, DRXGeoFactory_var& factory) {
  return BLXFeatureBuildBase::GetBodyFromSpecObj(object, factory);
}

int BLXGeoUtils::GetNumberOfCells(const BLXBody* body, bool, int) {
  std::vector<const KorBrEntity*> faces;
  DRXListCells(BLXGetBodyContainer(body), 0, faces);
  return static_cast<int>(faces.size());
}

namespace {
// The cells of a dimension of a container (lone vertices of the container
// count as vertices too).
void CellsOfDimension(const KorBrContainer* geometry, int dimension, std::vector<const KorBrEntity*>& cells) {
  // Emptied before the argument test, so a null container or a dimension outside 0 to 2 leaves no
  // old cells behind.
  cells.clear();
  if (!geometry || dimension < 0 || dimension > 2) return;
  // Dimensions and list kinds run in opposite directions: dimension 2 (faces) is kind 0, and
  // dimension 0 (vertices) is kind 2.
  DRXListCells(geometry, 2 - dimension, cells);
  if (dimension != 0) return;
  // Adds the vertices that stand directly in the container; the search through the cells found so
  // far keeps a vertex that is already listed from being counted twice.
  for (KorCgEntity* e : *geometry)
    if (auto* v = dynamic_cast<const KorBrVertex*>(e); v && std::find(cells.begin(), cells.end(), v) == cells.end())
      cells.push_back(v);
}
}  // namespace

int BLXGeoUtils::GetNumberOfCells(const BLXBody* body, int dimension) {
  std::vector<const KorBrEntity*> cells;
  CellsOfDimension(body ? BLXGetBodyContainer(body) : nullptr, dimension, cells);
  return static_cast<int>(cells.size());
}

// The cells are gathered once, here. The iterator holds plain pointers to them, so the body's
// geometry must outlive it, and later changes to the body do not show.
BLXUtlDRXTopObjectCellIterator::BLXUtlDRXTopObjectCellIterator(const BLXBody* body, int dimension) {
  CellsOfDimension(body ? BLXGetBodyContainer(body) : nullptr, dimension, cells_);
}

// At the end the position stays put, so further calls keep answering null until Reset.
const KorBrEntity* BLXUtlDRXTopObjectCellIterator::Next() {
  return next_ < cells_.size() ? cells_[next_++] : nullptr;
}

// ---- topology-creation tolerances

namespace {
// One failure switch per order (G0 to G3).
bool g_toleranceFails[4] = {false, false, false, false};

HRESULT TopologyCreationTolerance(int order, double value, double& out) {
  // The order indexes the array unchecked; the getters below pass the constants 0 to 3. The test
  // comes before the assignment, so a failure leaves the caller's value as it was.
  if (g_toleranceFails[order]) return E_FAIL;
  out = value;
  return S_OK;
}
constexpr double kGeoUtilsPi = 3.14159265358979323846;
}  // namespace

HRESULT BLXGlobalOptions::GetG0ToleranceForTopologyCreation(double& value) {
  return TopologyCreationTolerance(0, 0.001, value);
}
HRESULT BLXGlobalOptions::GetG1ToleranceForTopologyCreation(double& value) {
  return TopologyCreationTolerance(1, kGeoUtilsPi / 180.0, value);
}
HRESULT BLXGlobalOptions::GetG2ToleranceForTopologyCreation(double& value) {
  return TopologyCreationTolerance(2, 2.0, value);
}
HRESULT BLXGlobalOptions::GetG3ToleranceForTopologyCreation(double& value) {
  return TopologyCreationTolerance(3, kGeoUtilsPi * 10.0 / 180.0, value);
}
void BLXGlobalOptions::SetTopologyCreationToleranceFailure(int order, bool fail) {
  // Here the order comes from the caller, so one outside 0 to 3 is ignored.
  if (order >= 0 && order < 4) g_toleranceFails[order] = fail;
}

BLXScopedToleranceFailure::BLXScopedToleranceFailure(int first) : first_(first) {
  // With first = 2, G2 and G3 fail while G0 and G1 keep answering; a first of 4 or more switches
  // nothing.
  for (int order = first_; order < 4; ++order) BLXGlobalOptions::SetTopologyCreationToleranceFailure(order, true);
}
BLXScopedToleranceFailure::~BLXScopedToleranceFailure() {
  // Switches are turned off, not put back to their earlier state, so the end of an inner scope
  // also ends the failure of its orders for an enclosing scope.
  for (int order = first_; order < 4; ++order) BLXGlobalOptions::SetTopologyCreationToleranceFailure(order, false);
}

namespace {
// The side of the surface's box a directed edge runs along (1 v = vmin,
// 2 u = umax, 3 v = vmax, 4 u = umin), or 0; sampled at both ends and the
// middle of its surface curve against the box within a relative tolerance.
int SideOf(const KorBrDirEdge* diredge, const KorCgSurface* surface) {
  const KorBrSurfaceCurve* curve = diredge ? diredge->geometry(surface) : nullptr;
  if (!curve || !surface) return 0;
  const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
  // The tolerance grows with the parameter range but never drops below 1e-7: a range of 200 gives
  // 2e-5, a range of 0.5 gives 1e-7.
  const double tu = 1e-7 * std::max(1.0, hi.u() - lo.u()), tv = 1e-7 * std::max(1.0, hi.v() - lo.v());
  const double t0 = curve->start_param(), t1 = curve->end_param();
  // Index 0 is unused, so the index is the side number itself. Each side starts as possible and is
  // ruled out by the first sample that lies off it.
  bool on[5] = {false, true, true, true, true};
  // The middle sample rejects a curve that starts and ends on a side but bows away from it in
  // between.
  for (double t : {t0, 0.5 * (t0 + t1), t1}) {
    const KorUVPar uv = curve->uv(t);
    on[1] = on[1] && std::fabs(uv.v() - lo.v()) <= tv;
    on[2] = on[2] && std::fabs(uv.u() - hi.u()) <= tu;
    on[3] = on[3] && std::fabs(uv.v() - hi.v()) <= tv;
    on[4] = on[4] && std::fabs(uv.u() - lo.u()) <= tu;
  }
  // The lowest number wins when several sides fit: a curve shrunk to the corner at umin and vmin
  // fits 1 and 4 and answers 1.
  for (int side = 1; side <= 4; ++side)
    if (on[side]) return side;
  return 0;
}
}  // namespace

HRESULT BLXExtractBoundaryCells::ExtractMinUVEdgesOfCellFromSpecObject(DRXBaseUnknown*, const KorBrFace* face,
                                                                       std::vector<const KorBrEdge*>*& edges) {
  // Cleared before the tests, so a caller gets null and has nothing to delete on failure.
  edges = nullptr;
  if (!face || !face->geometry()) return E_FAIL;
  KorArray<KorBrDirEdge*> diredges;
  face->get_diredges(diredges);
  std::vector<const KorBrEdge*> atUMin, atVMin;
  for (std::size_t k = 0; k < diredges.size(); ++k) {
    const int side = SideOf(diredges[k], face->geometry());
    if (side == 4) atUMin.push_back(diredges[k]->edge());
    if (side == 1) atVMin.push_back(diredges[k]->edge());
  }
  edges = new std::vector<const KorBrEdge*>;
  // One edge on each side gives two entries, the umin edge first. Two edges at umin and one at
  // vmin give three, each side keeping the order in which the face lists its edges.
  if (atUMin.size() == 1 && atVMin.size() == 1) {
    edges->push_back(atUMin.front());
    edges->push_back(atVMin.front());
  } else {
    edges->insert(edges->end(), atUMin.begin(), atUMin.end());
    edges->insert(edges->end(), atVMin.begin(), atVMin.end());
  }
  return S_OK;
}

HRESULT BLXFeaturizeCell::FeaturizeCellFromSpecObject(DRXBaseUnknown* reference, const KorBrEntity* cell,
                                                      DRXBaseUnknown_var& feature, bool) {
  feature = nullptr;
  DRXSpecObject* spec = BLXGetSpecObject(reference);
  if (!spec || !cell || !spec->GetModel()) return E_FAIL;
  // The cell is found by pointer identity, not by comparing geometry. Its kind and its place in
  // that kind's list identify it in the new reference: the third face becomes kind 0, index 2.
  for (int kind = 0; kind <= 2; ++kind) {
    std::vector<const KorBrEntity*> cells;
    DRXListCells(spec->GetGeometry(), kind, cells);
    for (std::size_t k = 0; k < cells.size(); ++k)
      if (cells[k] == cell) {
        DRXSpecObject* made = spec->GetModel()->CreateBRepReference(spec, kind, static_cast<int>(k));
        if (!made) return E_FAIL;
        feature = static_cast<DRXBaseUnknown*>(made);
        return S_OK;
      }
  }
  return E_FAIL;
}

HRESULT BLXReaggregationTools::ReaggregateObjectIfOwned(DRXBaseUnknown* object, DRXBaseUnknown* oldOwner,
                                                        DRXBaseUnknown* newOwner) {
  DRXSpecObject* o = BLXGetSpecObject(object);
  DRXSpecObject* from = BLXGetSpecObject(oldOwner);
  DRXSpecObject* to = BLXGetSpecObject(newOwner);
  if (!o || !from || !to) return E_FAIL;
  // 1 is not a failure code, so FAILED does not catch it; callers must compare with S_OK to know
  // that the object moved.
  if (o->GetParent() != from) return 1;
  return o->SetParent(to);
}

HRESULT BLXReaggregationTools::ReaggregateObjectsIfOwned(const BLXListOfSpecObj& objects, DRXBaseUnknown* oldOwner,
                                                         DRXBaseUnknown* newOwner) {
  if (!BLXGetSpecObject(oldOwner) || !BLXGetSpecObject(newOwner)) return E_FAIL;
  // Stays 1 until a move succeeds, so an empty list answers 1. If only the second of three objects
  // belongs to the old owner, the answer is S_OK.
  HRESULT result = 1;
  for (const DRXBaseUnknown_var& object : objects) {
    // Objects the part does not aggregate (null, knowledge parameters held by
    // attributes) stay where they are.
    if (!BLXGetSpecObject(object)) continue;
    const HRESULT hr = ReaggregateObjectIfOwned(object, oldOwner, newOwner);
    // The first failed move ends the loop; objects moved before it stay under the new owner.
    if (FAILED(hr)) return hr;
    if (hr == S_OK) result = S_OK;
  }
  return result;
}

HRESULT BLXReaggregationTools::ComputeAggregatingNonGSMMultiSelParentTool(DRXBaseUnknown* multiSel,
                                                                          DRXBaseUnknown_var& parent) {
  parent = nullptr;
  DRXSpecObject* spec = BLXGetSpecObject(multiSel);
  // The walk starts above the given object and passes over nested multi-selections, recognised by
  // their DRXIGSMMultiSel interface. A null argument skips the loop and ends in E_FAIL.
  for (DRXSpecObject* p = spec ? spec->GetParent() : nullptr; p; p = p->GetParent())
    if (!DRXIGSMMultiSel_var(static_cast<DRXBaseUnknown*>(p))) {
      parent = static_cast<DRXBaseUnknown*>(p);
      return S_OK;
    }
  return E_FAIL;
}

HRESULT BLXReaggregationTools::MoveObjectBeforeMultiSel(DRXBaseUnknown* parent, DRXBaseUnknown* multiSel,
                                                        DRXBaseUnknown* object) {
  DRXSpecObject* to = BLXGetSpecObject(parent);
  DRXSpecObject* ms = BLXGetSpecObject(multiSel);
  DRXSpecObject* o = BLXGetSpecObject(object);
  if (!to || !o) return E_FAIL;
  // The multi-selection serves only as a position, so a null one, or one under another parent, is
  // no error.
  return o->SetParent(to, ms && ms->GetParent() == to ? ms : nullptr);
}

HRESULT BLXCheckSelectionForSelectionSet(const std::vector<int>& selectionTypes, const BLXListOfSpecObj& objects, bool,
                                         bool, bool) {
  // An empty list is acceptable. Objects are judged in order and the first bad one decides: 1 for
  // an unaccepted object, E_FAIL for one that is no spec object.
  for (const DRXBaseUnknown_var& object : objects) {
    DRXSpecObject* spec = BLXGetSpecObject(object);
    if (!spec) return E_FAIL;
    bool accepted = false;
    // The types are alternatives, so one match is enough; with no types at all, each object is
    // refused.
    for (int type : selectionTypes) {
      std::vector<const KorBrEntity*> faces;
      DRXListCells(spec->GetGeometry(), 0, faces);
      switch (type) {
        case 4:
          // A reference is judged by its cell alone, so a face reference is no edge. Other objects
          // count as wires when their geometry has content but no face.
          accepted = accepted || dynamic_cast<const KorBrEdge*>(spec->GetCell()) ||
                     (spec->GetKind() != DRXSpecObject::Kind::BRepRef && spec->GetGeometry() && faces.empty() &&
                      !spec->GetGeometry()->empty());
          break;
        case 5:
          accepted = accepted || dynamic_cast<const KorBrFace*>(spec->GetCell()) ||
                     (spec->GetKind() != DRXSpecObject::Kind::BRepRef && !faces.empty());
          break;
        case 13:
          // Only the kind counts here, not the geometry: with types 4 and 13, a feature holding a
          // face fails 4 but is accepted through 13.
          accepted = accepted || spec->GetKind() == DRXSpecObject::Kind::Feature;
          break;
        case 14:
          accepted = accepted || spec->GetKind() == DRXSpecObject::Kind::Datum;
          break;
        default:
          break;
      }
    }
    if (!accepted) return 1;
  }
  return S_OK;
}
