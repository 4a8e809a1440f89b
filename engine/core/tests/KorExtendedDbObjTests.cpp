// The engine's database interface: clone is left to the database, and
// display attributes pass from item to item converted to the class that
// suits the target's entity type (a table over the kinds of targets).
#include "KorExtendedDbObj.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorDMTestDatabase.h"
#include "KorDaGa.h"
#include "KorScMesh.h"

namespace {

using AttributeLines = std::vector<std::pair<std::string, int>>;

// Stores the entity and hands back the key that add_item fills in. The caller owns the key, which
// the tests put into a unique_ptr; after a failed add the expectation is recorded and the key may
// still be null.
KorDbItemKey* add_to(KorDMTestDatabase& db, const KorCgEntity& entity) {
  KorDbItemKey* key = nullptr;
  EXPECT_TRUE(db.add_item(entity, key, nullptr).ok());
  return key;
}

// One row of the conversion table: which attribute goes in, what kind of item receives it, and
// which class, reports and result have to come out.
struct PassCase {
  std::string name;
  bool curve_source;  // else a surface attribute on a surface item
  // A factory instead of an entity, so the target is made when its row runs and is then owned by
  // the loop, not by the table.
  std::function<KorCgEntity*()> target;
  const KorString* expected;  // null: no attribute on the target afterwards
  AttributeLines lines;
  bool ok;
};

}  // namespace

TEST(KorExtendedDbObj, CloneIsLeftToTheDatabase) {
  KorAssertionRecorder recorder;
  KorDMTestDatabase db;
  // The qualified name switches off virtual dispatch, so this runs the clone of the interface
  // itself even if the database overrides it. It gives null and one report.
  EXPECT_EQ(db.KorExtendedDbObj::clone(), nullptr);
  EXPECT_EQ(recorder.stems_and_lines(), (AttributeLines{{"korextendeddbobj", 79}}));
  EXPECT_TRUE(db.isA(KorExtendedDbObj::type_id()));
  EXPECT_TRUE(db.isA(KorDbObj::type_id()));
}

// The class of the passed attribute follows from the target: a curve attribute turns into a
// polygon or spline curve attribute as the target asks, and a surface attribute into one for a
// face or a scan.
TEST(KorExtendedDbObj, PassingAttributesConvertsByTargetType) {
  // The first five rows convert. In the last two no class suits the target: the result is a
  // failure, the target ends without an attribute, and the curve passed to a surface makes two
  // reports.
  const std::vector<PassCase> cases = {
      {"curve to polygon", true,
       []() -> KorCgEntity* {
         return new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)});
       },
       KorDaGaPolygonAttrib::type_id(), AttributeLines{}, true},
      {"curve to line", true, []() -> KorCgEntity* { return new KorCgLine(Kor3dPoint(), Kor3dVector(1, 0, 0)); },
       KorDaGaSplineCurveAttrib::type_id(), AttributeLines{}, true},
      {"curve to same kind", true, []() -> KorCgEntity* { return basics_test_curve(2.0); },
       KorDaGaCurveAttrib::type_id(), AttributeLines{}, true},
      {"surface to face",
       false,
       []() -> KorCgEntity* { return KorBrTest_make_planar_square(1.0); },
       KorDaGaFaceAttrib::type_id(),
       {},
       true},
      {"surface to mesh", false, []() -> KorCgEntity* { return new KorScMesh1(); }, KorDaGaScanAttrib::type_id(),
       AttributeLines{}, true},
      {"surface to plane", false,
       []() -> KorCgEntity* { return new KorCgPlane(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)); },
       nullptr, AttributeLines{{"korextendeddbobj", 128}}, false},
      {"curve to surface", true, []() -> KorCgEntity* { return KorBrTest_make_wave_surface(4, 1.0, 0.1); }, nullptr,
       AttributeLines{{"korextendeddbobj", 179}, {"korextendeddbobj", 128}}, false},
  };
  for (const PassCase& c : cases) {
    KorAssertionRecorder recorder;
    KorDMTestDatabase db;
    std::unique_ptr<KorCgEntity> source_entity(c.curve_source ? static_cast<KorCgEntity*>(basics_test_curve())
                                                              : KorBrTest_make_wave_surface(4, 1.0, 0.2));
    std::unique_ptr<KorCgEntity> target_entity(c.target());
    // The keys are declared after the database and the entities, so they are destroyed before
    // either of them.
    std::unique_ptr<KorDbItemKey> source(add_to(db, *source_entity));
    std::unique_ptr<KorDbItemKey> target(add_to(db, *target_entity));
    KorDaGaCurveAttrib curve_attribute;
    // The two sources get different first style values, 3 and 5, which serve as the mark to
    // recognise them by after the conversion.
    curve_attribute.set_style(3, 2, 4);
    KorDaGaSurfaceAttrib surface_attribute;
    surface_attribute.set_style(5, 1, 2);
    KorDaGaItemAttrib old_target_attribute;
    // The cast to the common base gives both branches of the conditional one pointer type.
    ASSERT_TRUE(db.set_display_attribute(source.get(), c.curve_source ? static_cast<const KorDynObj*>(&curve_attribute)
                                                                      : &surface_attribute)
                    .ok());
    // The target starts with an attribute of its own. In the refused rows it has to be gone
    // afterwards, which shows that the target is cleared even when nothing can replace it.
    ASSERT_TRUE(db.set_display_attribute(target.get(), &old_target_attribute).ok());
    const KorResult result = db.passing_attributes(source.get(), target.get());
    EXPECT_EQ(result.ok(), c.ok) << c.name;
    EXPECT_EQ(recorder.stems_and_lines(), c.lines) << c.name;
    if (!c.expected) {
      EXPECT_FALSE(db.has_display_attribute(target.get())) << c.name;
      continue;
    }
    KorDynObj* passed = nullptr;
    ASSERT_TRUE(db.get_display_attribute(target.get(), passed, true).ok()) << c.name;
    // The attribute handed out belongs to the caller, so it is held here before the checks that
    // follow.
    std::unique_ptr<KorDynObj> held(passed);
    // Compares the pointers returned by type() and type_id(), so it is the identity of the type
    // that has to match and not the text of a name.
    EXPECT_EQ(passed->type(), c.expected) << c.name;
    const auto* attribute = dynamic_cast<const KorDaGaAttrib*>(passed);
    ASSERT_NE(attribute, nullptr);
    // The object is of a new class but the colour has come through from the source: 3 from the
    // curve attribute, 5 from the surface attribute.
    EXPECT_EQ(attribute->colour(), c.curve_source ? 3 : 5) << c.name;
  }
}

TEST(KorExtendedDbObj, ASourceWithoutAttributeStillClearsTheTarget) {
  KorAssertionRecorder recorder;
  KorDMTestDatabase db;
  std::unique_ptr<KorCgEntity> a(basics_test_curve());
  std::unique_ptr<KorCgEntity> b(basics_test_curve(2.0));
  std::unique_ptr<KorDbItemKey> source(add_to(db, *a));
  std::unique_ptr<KorDbItemKey> target(add_to(db, *b));
  KorDaGaCurveAttrib attribute;
  ASSERT_TRUE(db.set_display_attribute(target.get(), &attribute).ok());
  // A source with nothing to pass is a success, not an error, but the target still loses what it
  // had.
  EXPECT_TRUE(db.passing_attributes(source.get(), target.get()).ok());
  EXPECT_FALSE(db.has_display_attribute(target.get()));
  // A removal that fails is reported and answered.
  ASSERT_TRUE(db.set_display_attribute(target.get(), &attribute).ok());
  // Makes the removal step fail on purpose. The attribute had to be set again just before, because
  // the first pass had already cleared the target.
  db.set_failure(KorDMTestDatabase::RemoveDisplayAttribute, true);
  EXPECT_FALSE(db.passing_attributes(source.get(), target.get()).ok());
  // The recorder has watched the whole test, so this single line also proves that the successful
  // pass above reported nothing.
  EXPECT_EQ(recorder.stems_and_lines(), (AttributeLines{{"korextendeddbobj", 95}}));
}
