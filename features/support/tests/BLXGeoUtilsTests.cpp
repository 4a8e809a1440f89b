// Geometry services of features: minimum-UV boundary edges, featurized cells,
// bodies of spec objects, ownership moves and the selection check.
#include <gtest/gtest.h>

#include <algorithm>

#include "BLXFeatureSupportTestSupport.h"
#include "BLXGeoUtils.h"
#include "BLXKorBody.h"
#include "DRXGSMMultiSel.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"

using namespace BLXSupportTest;

// The datum is a four-sided face, so each of the two edges can be recognised by the surface
// corners it joins.
TEST(FeatureGeoUtils, MinimumUVEdgesComeAtUMinThenVMin) {
  Part part;
  const KorBrFace* face = BLXGeoUtils::GetFace(part.Datum());
  ASSERT_NE(face, nullptr);
  std::vector<const KorBrEdge*>* edges = nullptr;
  // The vector is allocated by the call and belongs to the caller, who deletes it below.
  ASSERT_EQ(BLXExtractBoundaryCells::ExtractMinUVEdgesOfCellFromSpecObject(part.Datum(), face, edges), S_OK);
  ASSERT_EQ(edges->size(), 2u);
  const KorCgSurface* s = face->geometry();
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  // Compares points by distance. Both ends of a curve are tried for each corner, because an edge
  // may run in either direction.
  auto near = [](const Kor3dPoint& a, const Kor3dPoint& b) { return (a - b).length() < 1e-9; };
  // The first joins S(umin, vmin) and S(umin, vmax), the second S(umin, vmin) and S(umax, vmin).
  const KorCgCurve* first = (*edges)[0]->geometry();
  const KorCgCurve* second = (*edges)[1]->geometry();
  const Kor3dPoint corner = s->position(lo);
  EXPECT_TRUE(near(first->start_position(), corner) || near(first->end_position(), corner));
  EXPECT_TRUE(near(first->start_position(), s->position(KorUVPar(lo.u(), hi.v()))) ||
              near(first->end_position(), s->position(KorUVPar(lo.u(), hi.v()))));
  EXPECT_TRUE(near(second->start_position(), s->position(KorUVPar(hi.u(), lo.v()))) ||
              near(second->end_position(), s->position(KorUVPar(hi.u(), lo.v()))));
  delete edges;
  EXPECT_EQ(BLXExtractBoundaryCells::ExtractMinUVEdgesOfCellFromSpecObject(part.Datum(), nullptr, edges), E_FAIL);
}

TEST(FeatureGeoUtils, FeaturizedEdgesGiveWireBodies) {
  Part part;
  std::vector<const KorBrEntity*> edges;
  DRXListCells(part.Datum()->GetGeometry(), 1, edges);
  DRXBaseUnknown_var reference;
  // Makes a reference to one edge of the datum. It keeps the edge as its cell and the datum as its
  // master object, as the next checks show.
  ASSERT_EQ(BLXFeaturizeCell::FeaturizeCellFromSpecObject(part.Datum(), edges[3], reference, false), S_OK);
  DRXSpecObject* spec = BLXGetSpecObject(reference);
  EXPECT_EQ(spec->GetCell(), edges[3]);
  EXPECT_EQ(BLXGeoUtils::GetMasterObject(reference), part.Datum());
  DRXGeoFactory_var factory = BLXGetPartGeoFactory(part.Datum());
  BLXBody_var wire = BLXGeoUtils::GetBLXBody(reference, factory);
  ASSERT_TRUE(wire);
  EXPECT_NE(dynamic_cast<const KorBrWire*>(BLXGetBodyContainer(wire)->member(0)), nullptr);
  // A wire body has no faces, so this count is 0; the shell of the datum below gives 1.
  EXPECT_EQ(BLXGeoUtils::GetNumberOfCells(wire, false, 0), 0);
  BLXBody_var shell = BLXGeoUtils::GetBLXBody(part.Datum(), factory);
  EXPECT_EQ(BLXGeoUtils::GetNumberOfCells(shell, false, 0), 1);
  DRXBaseUnknown_var none;
  EXPECT_EQ(BLXFeaturizeCell::FeaturizeCellFromSpecObject(part.Datum(), nullptr, none, false), E_FAIL);
  // Both bodies were made in the part's own factory and stay there until destroyed, so the test
  // gives them back itself.
  DestroyBLXBody(factory, wire);
  DestroyBLXBody(factory, shell);
}

TEST(FeatureGeoUtils, ReaggregationMovesOnlyOwnedObjects) {
  Part part;
  DRXSpecObject* a = part.New();
  DRXSpecObject* b = part.New();
  // The reference is created under the datum, so the datum is its first owner and neither a nor b
  // is.
  DRXSpecObject* owned = part.Model()->CreateBRepReference(part.Datum(), 0, 0);
  // a is not the parent, so nothing moves and the answer is 1. That is not a failure code:
  // SUCCEEDED would accept it, so callers must compare with S_OK to know that the object moved.
  EXPECT_EQ(BLXReaggregationTools::ReaggregateObjectIfOwned(owned, a, b), 1);
  EXPECT_EQ(BLXReaggregationTools::ReaggregateObjectIfOwned(owned, part.Datum(), b), S_OK);
  EXPECT_EQ(owned->GetParent(), b);
  EXPECT_EQ(BLXReaggregationTools::ReaggregateObjectIfOwned(nullptr, a, b), E_FAIL);
}

// An object that does not fit gives 1, while E_FAIL is not expected in any row. The datum fits
// both type 5 and type 14, and type 99 takes nothing here.
TEST(FeatureGeoUtils, SelectionSetsAcceptTheirKinds) {
  Part part;
  DRXSpecObject* edge = part.Model()->CreateBRepReference(part.Datum(), 1, 0);
  DRXSpecObject* face = part.Model()->CreateBRepReference(part.Datum(), 0, 0);
  DRXSpecObject* feature = part.New();
  struct Row {
    std::vector<int> types;
    DRXSpecObject* object;
    HRESULT expected;
  };
  const Row rows[] = {{{4}, edge, S_OK},          {{5}, edge, 1},        {{5}, face, S_OK}, {{5}, part.Datum(), S_OK},
                      {{14}, part.Datum(), S_OK}, {{13}, feature, S_OK}, {{4}, feature, 1}, {{99}, face, 1}};
  for (const Row& r : rows)
    EXPECT_EQ(BLXCheckSelectionForSelectionSet(r.types, {DRXBaseUnknown_var(r.object)}, true, false, false),
              r.expected);
}

TEST(ReaggregationTools, ListsAndMovesInFrontOfAMultiSelection) {
  Part part;
  DRXSpecObject* a = part.New();
  DRXSpecObject* b = part.New();
  DRXSpecObject* ms = DRXGSMCreateMultiSel(part.Model(), part.New());
  ASSERT_TRUE(a && b && ms);
  DRXSpecObject* owned = part.Model()->CreateBRepReference(part.Datum(), 0, 0);
  // Moves the reference from the datum to a, since only objects owned by a may go to b below.
  ASSERT_EQ(owned->SetParent(a), S_OK);
  DRXCkeParm_var parameter;
  Access(a)->GetParmAttrib(0, parameter, nullptr, false);
  // Three cases in one list: an object owned by a, a parameter of a, and a null entry. Only the
  // first may move, and the others must not make the call fail.
  const BLXListOfSpecObj objects{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(owned)),
                                 DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(parameter.get())), nullptr};
  EXPECT_EQ(BLXReaggregationTools::ReaggregateObjectsIfOwned(objects, a, b), S_OK);  // parameters stay
  EXPECT_EQ(owned->GetParent(), b);
  // The reference is already under b, and the parameter and the null entry do not count, so the
  // same call now moves nothing and returns 1.
  EXPECT_EQ(BLXReaggregationTools::ReaggregateObjectsIfOwned(objects, a, b), 1);
  EXPECT_EQ(BLXReaggregationTools::ReaggregateObjectsIfOwned(objects, nullptr, b), E_FAIL);

  DRXBaseUnknown_var parent;
  // Finds the first parent of the multi-selection that is not one itself, here the container of
  // the part.
  ASSERT_EQ(BLXReaggregationTools::ComputeAggregatingNonGSMMultiSelParentTool(ms, parent), S_OK);
  EXPECT_EQ(BLXGetSpecObject(parent), part.Model()->GetContainer());
  // Takes the reference away from b and puts it into the container's children directly in front of
  // the multi-selection.
  ASSERT_EQ(BLXReaggregationTools::MoveObjectBeforeMultiSel(parent, ms, owned), S_OK);
  const auto& children = part.Model()->GetContainer()->GetChildren();
  const auto at = std::find(children.begin(), children.end(), owned);
  // Must stop the test when the object is not found, because the next line steps on from this
  // position.
  ASSERT_NE(at, children.end());
  EXPECT_EQ(*(at + 1), ms);
  // The container has no parent to climb to, so there is no answer.
  EXPECT_EQ(BLXReaggregationTools::ComputeAggregatingNonGSMMultiSelParentTool(part.Model()->GetContainer(), parent),
            E_FAIL);
}

TEST(FeatureGeoUtils, CellsCountAndIterateByDimension) {
  Part part;
  DRXGeoFactory_var factory = BLXGetPartGeoFactory(part.Datum());
  KorCgEntity* cube = KorBrTest_make_unit_cube();
  BLXBody_var body;
  ASSERT_EQ(BLXCreateBodyFromEntity(factory, cube, body), S_OK);
  // dimension, cells
  const int table[][2] = {{2, 6}, {1, 12}, {0, 8}, {3, 0}, {-1, 0}};
  // The cube has 6 faces, 12 edges and 8 vertices. Dimensions 3 and -1 are not errors; they simply
  // give no cells, both in the count and in the iteration.
  for (const auto& row : table) {
    EXPECT_EQ(BLXGeoUtils::GetNumberOfCells(body, row[0]), row[1]) << row[0];
    BLXUtlDRXTopObjectCellIterator cells(body, row[0]);
    std::vector<const KorBrEntity*> seen;
    while (const KorBrEntity* cell = cells.Next()) seen.push_back(cell);
    EXPECT_EQ(static_cast<int>(seen.size()), row[1]);
    // Sorting brings equal pointers together so that unique can find them. Each edge lies on two
    // faces, 6 * 4 / 2 = 12, and must still be visited once.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    // The iterator has run to its end here; after Reset it must deliver cells again, unless the
    // dimension has none.
    cells.Reset();
    if (row[1] > 0) {
      EXPECT_NE(cells.Next(), nullptr);
    }
  }
  EXPECT_EQ(BLXGeoUtils::GetNumberOfCells(nullptr, 2), 0);
  DestroyBLXBody(factory, body);
}

TEST(FeatureGlobalOptions, TopologyCreationTolerancesFailFromTheSwitchedOrderOn) {
  double values[4] = {};
  // Picks the tolerance by continuity order 0 to 3 and writes into the slot of the same index, so
  // the checks can look at the stored value separately from the returned code.
  auto read = [&values](int order) {
    double& v = values[order];
    switch (order) {
      case 0:
        return BLXGlobalOptions::GetG0ToleranceForTopologyCreation(v);
      case 1:
        return BLXGlobalOptions::GetG1ToleranceForTopologyCreation(v);
      case 2:
        return BLXGlobalOptions::GetG2ToleranceForTopologyCreation(v);
      default:
        return BLXGlobalOptions::GetG3ToleranceForTopologyCreation(v);
    }
  };
  for (int order = 0; order < 4; ++order) ASSERT_EQ(read(order), S_OK);
  EXPECT_DOUBLE_EQ(values[0], 0.001);
  // One degree in radians; the G3 value below is ten degrees, also in radians.
  EXPECT_DOUBLE_EQ(values[1], 3.14159265358979323846 / 180.0);
  EXPECT_DOUBLE_EQ(values[2], 2.0);
  EXPECT_DOUBLE_EQ(values[3], 3.14159265358979323846 / 18.0);
  {
    // While this object lives, orders from 2 up fail: order 1 still succeeds, and orders 2 and 3
    // return E_FAIL.
    BLXScopedToleranceFailure failing(2);
    // Replaces the values read before, so an output left alone on failure can be seen as -1.
    values[2] = values[3] = -1.0;
    EXPECT_EQ(read(1), S_OK);
    EXPECT_EQ(read(2), E_FAIL);
    EXPECT_EQ(read(3), E_FAIL);
    EXPECT_EQ(values[2], -1.0);
  }
  // Read after the block has ended, which shows that the destructor switches the failure off
  // again.
  EXPECT_EQ(read(3), S_OK);
}
