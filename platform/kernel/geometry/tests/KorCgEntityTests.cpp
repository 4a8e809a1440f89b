// Kernel entities: names and attributes on curves and surfaces (copies,
// assignment, removal) and the process-wide delete notification.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgSplineCurve.h"

namespace {

// An attribute that does not follow copies.
class LocalAttrib : public KorAttrib {
 public:
  // Leaves propagate() at its inherited answer, which is what keeps this attribute off copies in
  // the test below.
  KorDynObj* clone() const override { return new LocalAttrib(*this); }
};

// A propagating attribute that may not be shared: copies get clones.
class OwnAttrib : public KorAttrib {
 public:
  KorDynObj* clone() const override { return new OwnAttrib(*this); }
  bool propagate() const override { return true; }
  bool sharable() const override { return false; }
};

// Listeners are plain functions without captures, so the record goes to a global, and a test must
// clear it before use.
std::vector<const KorCgEntity*> g_deleted;
void record_delete(const KorCgEntity* entity, void* context) {
  // Stores just the address; the entity is being destroyed and must not be used through this
  // pointer later.
  g_deleted.push_back(entity);
  if (context) ++*static_cast<int*>(context);
}

}  // namespace

TEST(KorCgEntityNames, CurvesAndSurfacesCarryNames) {
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorCgPlane plane;
  EXPECT_EQ(line.name(), nullptr);
  line.set_name("axis");
  plane.set_name("ground");
  ASSERT_NE(line.name(), nullptr);
  EXPECT_EQ(*line.name(), "axis");
  EXPECT_EQ(*plane.name(), "ground");
  line.set_name("x axis");
  EXPECT_EQ(*line.name(), "x axis");
  // The name is held as an attribute, so renaming replaces it instead of adding a second one.
  EXPECT_EQ(line.n_attribs(), 1u);
  // An empty name removes the attribute altogether.
  line.set_name("");
  EXPECT_EQ(line.name(), nullptr);
  EXPECT_EQ(line.n_attribs(), 0u);
}

TEST(KorCgEntityNames, CopiesTakeThePropagatingAttributes) {
  KorCgSplineCurve curve(KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), KorArray<Kor3dPoint>{{0, 0, 0}, {1, 1, 0}});
  curve.set_name("rail");
  auto* local = new LocalAttrib;
  auto* own = new OwnAttrib;
  ASSERT_TRUE(curve.add_attrib(local));
  ASSERT_TRUE(curve.add_attrib(own));
  // The same object cannot be attached twice to one entity.
  EXPECT_FALSE(curve.add_attrib(own));
  std::unique_ptr<KorCgSplineCurve> copy(curve.clone());
  ASSERT_NE(copy->name(), nullptr);
  EXPECT_EQ(*copy->name(), "rail");
  // The name attribute is shared, the unsharable one cloned, the local one stays.
  EXPECT_EQ(copy->find_attrib(KorNameAttrib::type_id()), curve.find_attrib(KorNameAttrib::type_id()));
  // The two are the name and the clone of own.
  EXPECT_EQ(copy->n_attribs(), 2u);
  bool own_cloned = false;
  for (std::size_t i = 0; i < copy->n_attribs(); ++i) {
    EXPECT_NE(copy->attrib(i), local);
    if (dynamic_cast<OwnAttrib*>(copy->attrib(i))) own_cloned = copy->attrib(i) != own;
  }
  EXPECT_TRUE(own_cloned);
  // Renaming the original leaves the copy's name.
  curve.set_name("other");
  // Both curves held the same name object, so the rename had to give the original a new one
  // instead of editing the shared one.
  EXPECT_EQ(*copy->name(), "rail");
}

TEST(KorCgEntityNames, AssignmentKeepsTheTargetsAttributes) {
  KorCgLine a(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorCgLine b(Kor3dPoint(0, 0, 1), Kor3dVector(0, 1, 0));
  a.set_name("a");
  b.set_name("b");
  // Takes over the geometry of b, hence z = 1 below, while the name of a stays.
  a = b;
  EXPECT_EQ(*a.name(), "a");
  EXPECT_EQ(a.root_point().z(), 1.0);
}

TEST(KorCgEntityDelete, ListenersHearEveryDestroyedEntityOnce) {
  g_deleted.clear();
  int calls = 0;
  // Function and context together identify a registration, so the same pair is refused a second
  // time. The context points to a local variable, so the listener has to be removed before this
  // test returns.
  ASSERT_TRUE(KorCg_add_delete_listener(record_delete, &calls));
  EXPECT_FALSE(KorCg_add_delete_listener(record_delete, &calls));
  EXPECT_FALSE(KorCg_add_delete_listener(nullptr, nullptr));
  auto* plane = new KorCgPlane;
  auto* line = new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  // The listener receives base class pointers, so the addresses are converted while the objects
  // still exist.
  const KorCgEntity* plane_address = plane;
  const KorCgEntity* line_address = line;
  delete plane;
  delete line;
  ASSERT_TRUE(KorCg_remove_delete_listener(record_delete, &calls));
  EXPECT_FALSE(KorCg_remove_delete_listener(record_delete, &calls));
  { KorCgPlane unheard; }
  // The plane destroyed after the removal is not counted.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(g_deleted, (std::vector<const KorCgEntity*>{plane_address, line_address}));
}
