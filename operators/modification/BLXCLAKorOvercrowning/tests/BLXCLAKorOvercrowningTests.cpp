// The overcrowning operator through the component runtime: a flat bicubic
// plate crowned over a flat reference, measured on the result face and
// against the engine's own crowning of the same geometry; the settings the
// engine takes as equal; the minimum order; the dependency records by stored
// version; the state table; and the result container keeping the entity the
// crowning hands back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXDataMappingParameters.h"
#include "BLXIOvercrowningOperator.h"
#include "BLXKorBody.h"
#include "BLXOpaqueOperationBehaviourParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXOvercrowningParameters.h"
#include "BLXTopAdaptorFailure.h"
#include "BLXVirtualSlot.h"
#include "Crowning.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrIterators.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

using namespace BLXBodyFixtures;

namespace {
using OvercrowningError = DRX_var<DRXError>;

// A bicubic B-spline plate of `segments` x `segments` over [0, 100]^2 at
// height z (control points on a uniform grid, so the plate is flat and
// parametrised linearly).
KorCgSplineSurface* OvercrowningPlate(int segments, double z = 0.0) {
  const int n = segments + 3;
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(segments + 1), 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) points.append(Kor3dPoint(100.0 * i / (n - 1), 100.0 * j / (n - 1), z));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// The bilinear patch over [0, size]^2 at height z.
KorCgSplineSurface* OvercrowningFlatPatch(double z = 0.0, double size = 100.0) {
  const KorSbQrtBSpline basis(1, KorInterval(0.0, 1.0), 2, 1);
  const KorArray<Kor3dPoint> points{{0, 0, z}, {size, 0, z}, {0, size, z}, {size, size, z}};
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// The largest distance between two faces sampled on one 21 x 21 grid of their
// parameter ranges (infinite when one is missing).
double OvercrowningFaceGap(const KorBrFace* a, const KorBrFace* b) {
  if (!a || !b) return std::numeric_limits<double>::infinity();
  const KorUVPar lo = a->geometry()->uv_min(), hi = a->geometry()->uv_max();
  double gap = 0.0;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 20.0, lo.v() + (hi.v() - lo.v()) * j / 20.0);
      gap = std::max(gap, a->position(uv).distance(b->position(uv)));
    }
  return gap;
}

// The height of the face over (x, y), read off a 101 x 101 sampling of its
// parameter range (the sample nearest in x and y).
double OvercrowningHeight(const KorBrFace& face, double x, double y) {
  const KorUVPar lo = face.geometry()->uv_min(), hi = face.geometry()->uv_max();
  double best = std::numeric_limits<double>::infinity(), z = 0.0;
  for (int i = 0; i <= 100; ++i)
    for (int j = 0; j <= 100; ++j) {
      const Kor3dPoint p =
          face.position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / 100.0, lo.v() + (hi.v() - lo.v()) * j / 100.0));
      const double d = std::hypot(p.x() - x, p.y() - y);
      if (d < best) {
        best = d;
        z = p.z();
      }
    }
  return z;
}

class OvercrowningModule : public ::testing::Test {
 public:
  ~OvercrowningModule() override { BLXTopAdaptor_fail_next(BLXTopAdaptorFailPoint::ResultBody, 0); }

  BLXIOvercrowningOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXOvercrowningParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXIOvercrowningOperator, op, f, &topData), S_OK);
    return BLXIOvercrowningOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIOvercrowningOperator* op) { return BLXITopologicalOperator_var(op); }
  static BLXTopAdaptor& Adaptor(BLXIOvercrowningOperator* op) {
    return dynamic_cast<BLXOperatorPluginAccess&>(*Base(op).get()).GetAdaptor();
  }
  BLXBody_var Plate(int segments = 10) { return ShellBody(factory, new KorBrFace(OvercrowningPlate(segments), true)); }
  BLXBody_var Reference() { return ShellBody(factory, new KorBrFace(OvercrowningFlatPatch(), true)); }
  // Objects, reference and one vector (0, 0, height) at (x, y) of the plate.
  void Prepare(BLXIOvercrowningOperator* op, const BLXBody_var& object, double x = 50, double y = 50,
               double height = 5.0) {
    DRXListValBLXBody_var objects;
    objects.Append(object);
    op->SetObjects(objects);
    op->SetReference(Reference());
    DRXListValDRXMathPoint positions;
    positions.Append(DRXMathPoint(x, y, 0));
    DRXListValDRXMathVector vectors;
    vectors.Append(DRXMathVector(0, 0, height));
    op->SetCrowningPositions(positions);
    op->SetCrowningVectors(vectors);
  }
  static BLXBody_var Result(BLXIOvercrowningOperator* op) {
    BLXBody_var result;
    EXPECT_EQ(Base(op)->GetResult(result), S_OK);
    return result;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(OvercrowningModule, CreatedWithItsDefaultsAndIdentifier) {
  BLXIOvercrowningOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(*Base(op)->GetOperatorId(), "BLXCLAKorOvercrowning");
  EXPECT_EQ(op->GetReference().get(), nullptr);
  EXPECT_EQ(op->GetObjects().Size(), 0);
  EXPECT_EQ(op->GetCrowningPositions().Size(), 0);
  EXPECT_EQ(op->GetCrowningVectors().Size(), 0);
  EXPECT_EQ(op->GetCrowningValue(), 10.0);
  EXPECT_EQ(op->GetBorderValue(), 0.1);
  EXPECT_EQ(op->GetBorderTransition(), 0);
  EXPECT_EQ(op->GetShape(), 1.0);
  EXPECT_EQ(op->GetMinOrder(), 2);
}

// The operation interface: 18 methods in slot order right after those of
// DRXBaseUnknown, and no more.
TEST(OvercrowningInterface, EighteenMethodsInSlotOrder) {
  struct FirstOwn : DRXBaseUnknown {
    virtual void Own() = 0;
  };
  struct AfterTheInterface : BLXIOvercrowningOperator {
    virtual void Next() = 0;
  };
  using Itf = BLXIOvercrowningOperator;
  const std::vector<std::ptrdiff_t> slots = {BLXVirtualSlot(&Itf::GetObjects),
                                             BLXVirtualSlot(&Itf::SetObjects),
                                             BLXVirtualSlot(&Itf::GetReference),
                                             BLXVirtualSlot(&Itf::SetReference),
                                             BLXVirtualSlot(&Itf::GetCrowningPositions),
                                             BLXVirtualSlot(&Itf::SetCrowningPositions),
                                             BLXVirtualSlot(&Itf::GetCrowningVectors),
                                             BLXVirtualSlot(&Itf::SetCrowningVectors),
                                             BLXVirtualSlot(&Itf::GetCrowningValue),
                                             BLXVirtualSlot(&Itf::SetCrowningValue),
                                             BLXVirtualSlot(&Itf::GetBorderValue),
                                             BLXVirtualSlot(&Itf::SetBorderValue),
                                             BLXVirtualSlot(&Itf::GetBorderTransition),
                                             BLXVirtualSlot(&Itf::SetBorderTransition),
                                             BLXVirtualSlot(&Itf::GetShape),
                                             BLXVirtualSlot(&Itf::SetShape),
                                             BLXVirtualSlot(&Itf::GetMinOrder),
                                             BLXVirtualSlot(&Itf::SetMinOrder)};
  const std::ptrdiff_t first = BLXVirtualSlot(&FirstOwn::Own);
  ASSERT_GT(first, 0);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i)) << i;
  }
  EXPECT_EQ(BLXVirtualSlot(&AfterTheInterface::Next), first + static_cast<std::ptrdiff_t>(slots.size()));
}

// The copy rises by the vector at the centre and keeps its boundary; the
// object stays as it was; positions, vectors and geometry are the engine's
// own answer for the same input.
TEST_F(OvercrowningModule, CopyFollowsTheVectorAndKeepsItsBoundary) {
  BLXAssertionRecorder hooks;
  BLXIOvercrowningOperator_var op = Create();
  BLXBody_var object = Plate(10);
  std::unique_ptr<KorBrFace> before(BLXGetBodyFirstFace(object)->clone());
  Prepare(op, object);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result = Result(op);
  const KorBrFace* crowned = BLXGetBodyFirstFace(result);
  ASSERT_NE(crowned, nullptr);
  EXPECT_NEAR(OvercrowningHeight(*crowned, 50, 50), 5.0, 0.05 * 5.0);
  // The boundary stays in place, sampled densely between the refit's own
  // samples.
  double boundary_gap = 0.0;
  for (int k = 0; k <= 100; ++k) {
    const double t = k / 100.0;
    for (const KorUVPar uv : {KorUVPar(t, 0), KorUVPar(t, 1), KorUVPar(0, t), KorUVPar(1, t)})
      boundary_gap = std::max(boundary_gap, crowned->position(uv).distance(before->position(uv)));
  }
  EXPECT_LT(boundary_gap, 1e-3);
  // Inside, the bump is there: halfway to the side it has neither vanished
  // nor stayed at full height.
  const double halfway = OvercrowningHeight(*crowned, 25, 50);
  EXPECT_GT(halfway, 0.1);
  EXPECT_LT(halfway, 4.5);
  EXPECT_EQ(OvercrowningFaceGap(BLXGetBodyFirstFace(object), before.get()), 0.0);

  // The engine on copies of the same geometry.
  KorArray<KorCgEntity*> entities{before->clone()};
  std::unique_ptr<KorBrFace> reference(new KorBrFace(OvercrowningFlatPatch(), true));
  KorArray<Kor3dPoint> points{{50, 50, 0}};
  KorArray<Kor3dVector> vectors{{0, 0, 5}};
  ASSERT_TRUE(crowning(entities, reference.get(), points, vectors, 0.1, 0, 1.0, false, 10.0, false, 2));
  std::unique_ptr<KorCgEntity> expected(entities[0]);
  EXPECT_LT(OvercrowningFaceGap(crowned, KorBrFace::cast(expected.get())), 1e-9);
  ASSERT_EQ(op->GetCrowningPositions().Size(), static_cast<int>(points.size()));
  ASSERT_EQ(op->GetCrowningVectors().Size(), static_cast<int>(vectors.size()));
  for (int i = 1; i <= op->GetCrowningPositions().Size(); ++i) {
    const DRXMathPoint& p = op->GetCrowningPositions()[i];
    const DRXMathVector& v = op->GetCrowningVectors()[i];
    const Kor3dPoint& q = points[static_cast<std::size_t>(i - 1)];
    const Kor3dVector& w = vectors[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(Kor3dPoint(p.GetX(), p.GetY(), p.GetZ()), q);
    EXPECT_EQ(Kor3dVector(v.GetX(), v.GetY(), v.GetZ()), w);
  }
  EXPECT_EQ(hooks.Count(), 0);
}

// A shell of 2 x 2 faces of the wave over [0, 10]^2: every face is crowned,
// the vector at the common corner is reached there, the outer boundary stays
// and the faces still meet along their common edges.
TEST_F(OvercrowningModule, ShellOfSeveralFacesIsCrownedAsOne) {
  BLXAssertionRecorder hooks;
  KorBtContainer* container = new KorBtContainer;
  container->add_member(KorBrTest_make_wave_shell(12, 10.0, 2));
  DRXGeoFactory_var f(factory.get());
  BLXBody_var shell;
  ASSERT_EQ(BLXCreateBodyFromContainer(f, container, shell), S_OK);
  const KorBrShell* before = KorBrShell::cast(BLXGetBodyContainer(shell)->member(0));
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(before->n_faces(), 4u);
  BLXIOvercrowningOperator_var op = Create();
  Prepare(op, shell, 5, 5, 1.0);
  op->SetReference(ShellBody(factory, new KorBrFace(OvercrowningFlatPatch(0.0, 10.0), true)));
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result = Result(op);
  const KorBrShell* after = KorBrShell::cast(BLXGetBodyContainer(result)->member(0));
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->n_faces(), 4u);
  // Face i + 2 j covers [5 i, 5 i + 5] x [5 j, 5 j + 5] with x = u, y = v.
  for (std::size_t k = 0; k < 4; ++k) {
    const Kor3dPoint was = before->face(k)->position(KorUVPar(5, 5));  // the common corner
    const Kor3dPoint now = after->face(k)->position(KorUVPar(5, 5));
    EXPECT_NEAR(now.z() - was.z(), 1.0, 0.05) << k;
    for (int s = 0; s <= 10; ++s) {
      const double t = s / 2.0;
      // The outer sides of the face (the ones on the border of [0, 10]^2).
      const double outer_x = k % 2 == 0 ? 0.0 : 10.0, outer_y = k < 2 ? 0.0 : 10.0;
      const double along_x = 5.0 * (k % 2) + t, along_y = 5.0 * (k / 2) + t;
      for (const KorUVPar uv : {KorUVPar(outer_x, along_y), KorUVPar(along_x, outer_y)}) {
        EXPECT_LT(after->face(k)->position(uv).distance(before->face(k)->position(uv)), 0.01) << k << " " << t;
      }
    }
  }
  // Neighbours meet along x = 5 and y = 5 (within the refit's accuracy).
  for (int s = 0; s <= 10; ++s) {
    const double t = s / 2.0;
    EXPECT_LT(after->face(0)->position(KorUVPar(5, t)).distance(after->face(1)->position(KorUVPar(5, t))), 1e-5);
    EXPECT_LT(after->face(0)->position(KorUVPar(t, 5)).distance(after->face(2)->position(KorUVPar(t, 5))), 1e-5);
  }
  EXPECT_EQ(hooks.Count(), 0);
}

// Settings the engine keeps within its limits act as the limit; the crowning
// value is not passed on. Rows marked "differs" show that the setting does
// change the result, so that equal results are not a sign of it being ignored.
struct OvercrowningSettingsCase {
  const char* name;
  std::function<void(BLXIOvercrowningOperator*)> first, second;
  bool equal;
};

TEST_F(OvercrowningModule, SettingsBeyondTheEnginesLimitsActAsTheLimit) {
  const OvercrowningSettingsCase cases[] = {
      {"border 0.8 as 0.5", [](auto* op) { op->SetBorderValue(0.8); }, [](auto* op) { op->SetBorderValue(0.5); }, true},
      {"border 0.5 differs from 0.1", [](auto* op) { op->SetBorderValue(0.5); },
       [](auto* op) { op->SetBorderValue(0.1); }, false},
      {"transition 0 as 1", [](auto* op) { op->SetBorderTransition(0); }, [](auto* op) { op->SetBorderTransition(1); },
       true},
      {"transition 3 differs from 1", [](auto* op) { op->SetBorderTransition(3); },
       [](auto* op) { op->SetBorderTransition(1); }, false},
      {"shape 5 as 3", [](auto* op) { op->SetShape(5.0); }, [](auto* op) { op->SetShape(3.0); }, true},
      {"shape 3 differs from 1", [](auto* op) { op->SetShape(3.0); }, [](auto* op) { op->SetShape(1.0); }, false},
      {"crowning value", [](auto* op) { op->SetCrowningValue(10.0); }, [](auto* op) { op->SetCrowningValue(-77.0); },
       true},
  };
  for (const OvercrowningSettingsCase& c : cases) {
    BLXBody_var results[2];
    for (int k = 0; k < 2; ++k) {
      BLXIOvercrowningOperator_var op = Create();
      Prepare(op, Plate(6), 40, 55, 4.0);
      (k == 0 ? c.first : c.second)(op);
      ASSERT_EQ(Base(op)->Run(), 0) << c.name;
      results[k] = Result(op);
    }
    const double gap = OvercrowningFaceGap(BLXGetBodyFirstFace(results[0]), BLXGetBodyFirstFace(results[1]));
    if (c.equal) {
      EXPECT_EQ(gap, 0.0) << c.name;
    } else
      EXPECT_GT(gap, 1e-3) << c.name;
  }
}

// A minimum order above 2 raises a bilinear object before the crowning; 2 and
// below leave it.
TEST_F(OvercrowningModule, MinimumOrderAboveTwoRaisesTheObject) {
  const struct { int minOrder, degree; } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}};
  for (const auto& c : cases) {
    BLXIOvercrowningOperator_var op = Create();
    Prepare(op, ShellBody(factory, new KorBrFace(OvercrowningFlatPatch(), true)), 50, 50, 2.0);
    op->SetMinOrder(c.minOrder);
    ASSERT_EQ(Base(op)->Run(), 0) << c.minOrder;
    BLXBody_var result = Result(op);
    const KorBrFace* face = BLXGetBodyFirstFace(result);
    ASSERT_NE(face, nullptr) << c.minOrder;
    EXPECT_EQ(face->geometry()->degree_u(), c.degree) << c.minOrder;
    EXPECT_EQ(face->geometry()->degree_v(), c.degree) << c.minOrder;
  }
}

// Stored versions 0 and 1 record the copies of the objects as modifications
// of them, 2 and new models as copies; every record sits after the run's one
// separator and names an entity of the object as its source.
TEST_F(OvercrowningModule, CopiesAreRecordedWithTheDependencyOptionOfTheStoredVersion) {
  const struct {
    short stored;
    int type;
  } cases[] = {{0, KorObjectDependency::Modification},
               {1, KorObjectDependency::Modification},
               {2, KorObjectDependency::Copy},
               {-1, KorObjectDependency::Copy}};
  for (const auto& c : cases) {
    BLXIOvercrowningOperator_var op = Create(c.stored);
    Prepare(op, Plate(4));
    ASSERT_EQ(Base(op)->Run(), 0) << c.stored;
    const KorObjectDependency* recorder = Adaptor(op).dependency_recorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->n_separators(), 1) << c.stored;
    ASSERT_GT(recorder->n_records(), 1u) << c.stored;  // the shell and its sub-entities
    for (std::size_t i = 0; i < recorder->n_records(); ++i) {
      EXPECT_EQ(recorder->record(i).type, c.type) << c.stored;
      EXPECT_EQ(recorder->record(i).separator, 1) << c.stored;
    }
    EXPECT_NE(KorBrShell::cast(const_cast<KorObject*>(recorder->record(0).target)), nullptr) << c.stored;
  }
}

// A zero vector asks for no change: the copy stays where the object is.
TEST_F(OvercrowningModule, ZeroVectorLeavesTheCopyInPlace) {
  BLXIOvercrowningOperator_var op = Create();
  BLXBody_var object = Plate(6);
  Prepare(op, object, 40, 55, 0.0);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result = Result(op);
  EXPECT_LT(OvercrowningFaceGap(BLXGetBodyFirstFace(result), BLXGetBodyFirstFace(object)), 1e-9);
}

// The copy records name, besides the shell, each of its faces, edges,
// vertices and surfaces, each with its original as source, and carry no
// qualifier.
TEST_F(OvercrowningModule, CopyRecordsNameEverySubEntityWithoutQualifier) {
  BLXIOvercrowningOperator_var op = Create();
  Prepare(op, Plate(4));
  ASSERT_EQ(Base(op)->Run(), 0);
  const KorBrShell* copy = KorBrShell::cast(Adaptor(op).result_container()->member(0));
  ASSERT_NE(copy, nullptr);
  const KorObjectDependency* recorder = Adaptor(op).dependency_recorder();
  ASSERT_NE(recorder, nullptr);
  std::vector<const KorObject*> expected = {copy};
  for (std::size_t f = 0; f < copy->n_faces(); ++f) {
    const KorBrFace* face = copy->face(f);
    expected.push_back(face);
    expected.push_back(face->geometry());
    for (KorBrFaceEdgeItr edges(face); !edges.done(); edges.next()) {
      expected.push_back(edges.current());
      for (const KorBrVertex* vertex : {edges.current()->start_vertex(), edges.current()->end_vertex()})
        expected.push_back(vertex);
    }
  }
  for (const KorObject* target : expected) {
    bool found = false;
    for (std::size_t i = 0; i < recorder->n_records(); ++i) {
      const KorObjectDependency::Record& r = recorder->record(i);
      if (r.target != target) continue;
      found = true;
      EXPECT_NE(r.source, nullptr);
      EXPECT_NE(r.source, r.target);
      EXPECT_EQ(typeid(*r.source), typeid(*r.target));
    }
    EXPECT_TRUE(found) << typeid(*target).name();
  }
  for (std::size_t i = 0; i < recorder->n_records(); ++i) {
    EXPECT_FALSE(recorder->record(i).has_qualifier) << i;
  }
}

// The components a run needs: the own parameters, data mapping, whose
// adjustments follow the own stored version where the mapping's stored
// version is 0, and the opaque operation behaviour; no others.
TEST_F(OvercrowningModule, AttachesItsComponentsWithTheMappingLocalization) {
  const struct {
    short own;
    bool adjustments;
  } cases[] = {{0, false}, {1, true}, {2, true}, {-1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (c.own != -1) configuration->SetVersion(GUID_BLXOvercrowningParameters, c.own);
    configuration->SetVersion(BLXDataMappingParameters().GetVersionId(), 0);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    ASSERT_EQ(BLXCreateTopologicalOperator(IID_BLXIOvercrowningOperator, op, f, &topData), S_OK);
    auto* top = dynamic_cast<BLXTopOperator*>(op.get());
    ASSERT_NE(top, nullptr);
    EXPECT_NE(dynamic_cast<BLXOvercrowningParameters*>(top->GetComponentParameters(BLXTopOperator::OwnParameters)),
              nullptr);
    auto* mapping = dynamic_cast<BLXDataMappingParameters*>(top->GetComponentParameters(BLXTopOperator::DataMapping));
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->UseMappingAdjustments(), c.adjustments);
    EXPECT_NE(dynamic_cast<BLXOpaqueOperationBehaviourParameters*>(
                  top->GetComponentParameters(BLXTopOperator::OpaqueOperationBehaviour)),
              nullptr);
    for (int type : {BLXTopOperator::ApproximationMapping, BLXTopOperator::CellRestructuringMapping,
                     BLXTopOperator::ResultQualitiesMapping})
      EXPECT_EQ(top->GetComponentParameters(type), nullptr) << type;
  }
}

struct OvercrowningStateCase {
  const char* name;
  std::function<void(OvercrowningModule&, BLXIOvercrowningOperator*)> change;
  short stored;
  int state;
};

class OvercrowningStates : public OvercrowningModule, public ::testing::WithParamInterface<OvercrowningStateCase> {};

// Every row from real input but the result body, whose failure the adaptor's
// switch makes. A failed run writes nothing back and leaves no output.
TEST_P(OvercrowningStates, StateTable) {
  const OvercrowningStateCase& c = GetParam();
  BLXIOvercrowningOperator_var op = Create(c.stored);
  Prepare(op, Plate(4), 30, 60, 2.0);
  c.change(*this, op);
  // Copies of what the run is given, to see it come back unchanged.
  std::unique_ptr<KorBrFace> object(op->GetObjects().Size() > 0 && BLXGetBodyFirstFace(op->GetObjects()[1])
                                        ? BLXGetBodyFirstFace(op->GetObjects()[1])->clone()
                                        : nullptr);
  std::unique_ptr<KorBrFace> reference(op->GetReference() && BLXGetBodyFirstFace(op->GetReference())
                                           ? BLXGetBodyFirstFace(op->GetReference())->clone()
                                           : nullptr);
  const DRXListValDRXMathPoint positions = op->GetCrowningPositions();
  const DRXListValDRXMathVector vectors = op->GetCrowningVectors();
  BLXAssertionRecorder hooks;
  const int engineObjects = KorDMObject::n_registered();
  EXPECT_EQ(Base(op)->Run(), c.state);
  EXPECT_EQ(KorDMObject::n_registered(), engineObjects);  // the engine's session went with its objects
  OvercrowningError error = DRXAdopt(Base(op)->GetState());
  EXPECT_EQ(error.get() == nullptr, c.state == 0);
  if (object) {
    EXPECT_EQ(OvercrowningFaceGap(BLXGetBodyFirstFace(op->GetObjects()[1]), object.get()), 0.0);
  }
  if (reference) {
    EXPECT_EQ(OvercrowningFaceGap(BLXGetBodyFirstFace(op->GetReference()), reference.get()), 0.0);
  }
  if (c.state == 5 && object) {
    // The copies lent to the failed crowning are back in the result
    // container, unchanged.
    KorArray<KorCgEntity*> copies;
    ASSERT_TRUE(KorBt_extract_from_container(Adaptor(op).result_container(), copies, nullptr, true, false).ok());
    ASSERT_FALSE(copies.is_empty());
    for (KorCgEntity* copy : copies) {
      EXPECT_EQ(OvercrowningFaceGap(KorBrFace::cast(copy), object.get()), 0.0);
    }
  }
  if (c.state == 0 || c.state == 3) return;
  BLXBody_var output;
  EXPECT_EQ(Base(op)->GetResult(output), E_FAIL);
  ASSERT_EQ(op->GetCrowningPositions().Size(), positions.Size());
  ASSERT_EQ(op->GetCrowningVectors().Size(), vectors.Size());
  for (int i = 1; i <= positions.Size(); ++i) {
    EXPECT_EQ(op->GetCrowningPositions()[i].GetX(), positions[i].GetX());
    EXPECT_EQ(op->GetCrowningVectors()[i].GetZ(), vectors[i].GetZ());
  }
}

void OvercrowningDispose(OvercrowningModule& module, const BLXBody_var& body) {
  ASSERT_EQ(module.factory->Remove(body.get()), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OvercrowningStates,
    ::testing::Values(
        OvercrowningStateCase{"Crowned", [](auto&, auto*) {}, -1, 0},
        OvercrowningStateCase{"OutputStillPresent",
                              [](auto&, auto* op) { ASSERT_EQ(OvercrowningModule::Base(op)->Run(), 0); }, -1, 3},
        OvercrowningStateCase{"NoReference", [](auto&, auto* op) { op->SetReference(BLXBody_var()); }, -1, 2},
        OvercrowningStateCase{"MorePositionsThanVectors",
                              [](auto&, auto* op) { op->GetCrowningPositions().Append(DRXMathPoint(1, 2, 0)); }, -1, 2},
        OvercrowningStateCase{"VectorNotFinite",
                              [](auto&, auto* op) { op->GetCrowningVectors()[1].SetX(std::nan("")); }, -1, 2},
        OvercrowningStateCase{"ShapeNotFinite", [](auto&, auto* op) { op->SetShape(std::nan("")); }, -1, 2},
        OvercrowningStateCase{"OrderAboveTheKernels", [](auto&, auto* op) { op->SetMinOrder(1000); }, -1, 2},
        OvercrowningStateCase{"UnknownStoredVersion", [](auto&, auto*) {}, -3, 4},
        OvercrowningStateCase{"StoredVersionAboveTheHead", [](auto&, auto*) {}, 3, 4},
        OvercrowningStateCase{"NoObjects", [](auto&, auto* op) { op->SetObjects(DRXListValBLXBody_var()); }, -1, 2},
        OvercrowningStateCase{"DisposedObject", [](auto& m, auto* op) { OvercrowningDispose(m, op->GetObjects()[1]); },
                              -1, 2},
        OvercrowningStateCase{"DisposedReference",
                              [](auto& m, auto* op) { OvercrowningDispose(m, op->GetReference()); }, -1, 2},
        // The face is both in the shell and a member of its own: the
        // crowning would be handed one entity twice and refuses.
        OvercrowningStateCase{"FaceTwiceInTheObject",
                              [](auto& m, auto* op) {
                                KorBrShell* shell = KorBrTest_make_shell(new KorBrFace(OvercrowningPlate(4), true));
                                KorBtContainer* container = new KorBtContainer;
                                container->add_member(shell);
                                container->add_member(shell->face(0));
                                DRXGeoFactory_var f(m.factory.get());
                                BLXBody_var body;
                                ASSERT_EQ(BLXCreateBodyFromContainer(f, container, body), S_OK);
                                DRXListValBLXBody_var objects;
                                objects.Append(body);
                                op->SetObjects(objects);
                              },
                              -1, 5},
        OvercrowningStateCase{"ZeroVector",
                              [](auto&, auto* op) { op->GetCrowningVectors()[1] = DRXMathVector(0, 0, 0); }, -1, 0},
        // Nothing to crown: the crowning succeeds on no entity and leaves no
        // result body to take.
        OvercrowningStateCase{"EmptyObject",
                              [](auto& m, auto* op) {
                                DRXListValBLXBody_var objects;
                                objects.Append(EmptyBody(m.factory));
                                op->SetObjects(objects);
                              },
                              -1, 6},
        // A reference that gives no entity: the engine crowns over a reference
        // of its own.
        OvercrowningStateCase{"EmptyReference", [](auto& m, auto* op) { op->SetReference(EmptyBody(m.factory)); }, -1,
                              0},
        OvercrowningStateCase{"NoResultBody",
                              [](auto&, auto*) { BLXTopAdaptor_fail_next(BLXTopAdaptorFailPoint::ResultBody, 1); }, -1,
                              6}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
