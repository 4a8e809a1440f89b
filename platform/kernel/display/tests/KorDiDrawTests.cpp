// Tests of the recording view: attribute creation by object kind, items
// added, updated and removed by key, attribute snapshots, refusals, the event
// log and the failure switch.
#include <gtest/gtest.h>

#include <memory>

#include "KorBrFace.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorScAttrib.h"
#include "KorScMesh.h"

namespace {

// An object the display knows nothing about.
class Stranger : public KorObject {
 public:
  // The copy is created with new and belongs to whoever asked for it.
  KorDynObj* clone() const override { return new Stranger(*this); }
};

KorArray<Kor3dPoint> pts(std::initializer_list<Kor3dPoint> list) {
  return KorArray<Kor3dPoint>(list);
}

// The fourth corner is raised to z = 1, out of the plane of the other three, so the patch is not
// flat.
KorCgBezierSurface bilinear_patch() {
  KorArray<Kor3dPoint> net = {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 1)};
  return KorCgBezierSurface(1, 1, net, nullptr, true);
}

// Runs through the object kinds and compares the class of the attribute made for each. The refused
// rows must return null and leave a failed last result.
TEST(KorDiDraw, CreateAttributeSuitsTheObjectKind) {
  KorDiDraw view;
  KorDi3dPointArrayItem point_item(pts({Kor3dPoint(0, 0, 0)}), 0);
  KorDiColoredPolylineItem coloured(pts({Kor3dPoint(0, 0, 0)}), KorArray<double>{1.0}, KorInterval(0, 1));
  KorCgPolygon polygon(pts({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}));
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorCgBezierSurface patch = bilinear_patch();
  KorBrFace face(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true);
  KorScMesh1 mesh;
  Stranger stranger;

  struct Case {
    const KorObject* object;
    const KorString* expected;  // null: no attribute
  };
  const Case cases[] = {
      {&point_item, KorDaGaItemAttrib::type_id()},
      {&coloured, KorDaGaItemAttrib::type_id()},
      {&polygon, KorDaGaPolygonAttrib::type_id()},
      {&line, KorDaGaSplineCurveAttrib::type_id()},
      {&plane, KorDaGaSurfaceAttrib::type_id()},
      {&patch, KorDaGaSplineSurfaceAttrib::type_id()},
      {&face, KorDaGaFaceAttrib::type_id()},
      {&mesh, KorDaGaScanAttrib::type_id()},
      {&stranger, nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<KorAttrib> made(view.create_attribute(c.object));
    if (!c.expected) {
      EXPECT_EQ(made, nullptr);
      EXPECT_TRUE(view.last_result().failed());
      continue;
    }
    ASSERT_NE(made, nullptr) << c.expected->c_str();
    // Compares type pointers, so the class must match exactly; an attribute of a base or derived
    // class would not pass.
    EXPECT_EQ(made->type(), c.expected);
    EXPECT_TRUE(view.last_result().normal());
  }
  // Ten rows, of which the stranger and the null object are refused. Refused calls are not counted
  // as accepted.
  EXPECT_EQ(view.n_accepted(KorDiDraw::CreateAttribute), 8);
}

// A view with one point item shown, as the engine's drawing code leaves it.
class KorDiDrawShownItem : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on a valid
  // attribute and on one item being shown.
  void SetUp() override {
    attribute.reset(dynamic_cast<KorDaGaAttrib*>(view.create_attribute(&item)));
    ASSERT_NE(attribute, nullptr);
    // Colour 13 is the value that later tests look for when they check which attribute the record
    // holds.
    ASSERT_TRUE(attribute->set_style(13, 1, 1));
    ASSERT_TRUE(view.add_item(key, &item, attribute.get()));
  }
  // The holder owns the key. Tests that removed the item have a null key by now, and deleting null
  // does nothing.
  void TearDown() override { delete key; }

  KorDiDraw view;
  // Two points in segment mode make one segment.
  KorDi3dPointArrayItem item{pts({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 1)}), KorDiSegments};
  std::unique_ptr<KorDaGaAttrib> attribute;
  // Must be null when passed to add_item, which refuses a pointer that already holds a key.
  KorDiItemKey* key = nullptr;
};

TEST_F(KorDiDrawShownItem, AddRecordsContentAndAttribute) {
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->view_number(), view.view_number());
  EXPECT_EQ(view.n_items(), 1u);
  const KorDiRecordedItem* rec = view.find(key);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->kind(), "KorDi3dPointArrayItem");
  // The record remembers the identity of the caller's object, although its content is a copy.
  EXPECT_EQ(rec->object_identity(), item.identity());
  const auto* shown = rec->content_as<KorDi3dPointArrayItem>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->representation_mode(), KorDiSegments);
  EXPECT_EQ(shown->points()[1], Kor3dPoint(1, 1, 1));
  const auto* attr = rec->attribute_as<KorDaGaItemAttrib>();
  ASSERT_NE(attr, nullptr);
  EXPECT_EQ(attr->colour(), 13);
  EXPECT_EQ(rec->attribute_identity(), attribute->identity());
  EXPECT_EQ(rec->n_updates(), 0);
}

TEST_F(KorDiDrawShownItem, TheRecordIsACopyNotAReference) {
  // The caller's transient item and attribute change or go; the view keeps
  // what it was given until the next update.
  ASSERT_TRUE(attribute->set_appearance(0, 99));
  // Destroying the attribute after changing it shows that the record neither follows the change
  // nor needs the object to exist.
  attribute.reset();
  const KorDiRecordedItem* rec = view.find(key);
  EXPECT_EQ(rec->attribute_as<KorDaGaItemAttrib>()->colour(), 13);
  EXPECT_EQ(rec->content_as<KorDi3dPointArrayItem>()->n_points(), 2u);
}

// An update replaces the content each time, but the attribute only when one is passed.
TEST_F(KorDiDrawShownItem, UpdateReplacesContentAndKeepsOrReplacesTheAttribute) {
  KorDi3dPointArrayItem moved(pts({Kor3dPoint(5, 0, 0), Kor3dPoint(6, 0, 0), Kor3dPoint(7, 0, 0)}), KorDiPolyline);
  ASSERT_TRUE(attribute->set_appearance(0, 22));
  ASSERT_TRUE(view.update_item(key, &moved));
  const KorDiRecordedItem* rec = view.find(key);
  // Three points as a polyline give two segments; the old content had only one.
  EXPECT_EQ(rec->content_as<KorDi3dPointArrayItem>()->n_segments(), 2u);
  EXPECT_EQ(rec->attribute_as<KorDaGaAttrib>()->colour(), 13);  // no attribute passed: kept
  EXPECT_EQ(rec->n_updates(), 1);

  ASSERT_TRUE(view.update_item(key, &moved, attribute.get()));
  // The record pointer obtained before this update is used again: updating changes the record in
  // place.
  EXPECT_EQ(rec->attribute_as<KorDaGaAttrib>()->colour(), 22);
  EXPECT_EQ(rec->n_updates(), 2);
  // Of the two updates so far, only the second carried an attribute.
  EXPECT_EQ(rec->n_attribute_updates(), 1);

  // The content of a key may change kind (a label item drawn in the slot).
  KorDi3dStringArrayItem label(pts({Kor3dPoint(0, 0, 0)}), KorArray<KorString>{" 3D:0.1000"});
  ASSERT_TRUE(view.update_item(key, &label));
  EXPECT_EQ(rec->kind(), "KorDi3dStringArrayItem");
  EXPECT_EQ(rec->content_as<KorDi3dStringArrayItem>()->strings()[0], " 3D:0.1000");
}

// remove_item takes the pointer by reference, deletes the key and sets the caller's variable to
// null, so the same variable can be passed again without harm.
TEST_F(KorDiDrawShownItem, RemoveDeletesTheKeyAndClearsThePointer) {
  ASSERT_TRUE(view.remove_item(key));
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(view.n_items(), 0u);
  // Removing again with the cleared pointer is refused and changes nothing.
  EXPECT_FALSE(view.remove_item(key));
  EXPECT_TRUE(view.last_result().failed());
}

// Collects the refusals of update and add. After each group the record, the key and the number of
// items must be as before.
TEST_F(KorDiDrawShownItem, RefusalsLeaveTheRecordUnchanged) {
  // Mode 7 lies outside 0 to 2, so is_valid refuses the item and its reason must appear in the
  // view's message.
  KorDi3dPointArrayItem bad(pts({Kor3dPoint(0, 0, 0)}), 7);
  Stranger stranger;
  EXPECT_FALSE(view.update_item(key, &bad));
  EXPECT_TRUE(view.last_result().message().contains("representation mode"));
  EXPECT_FALSE(view.update_item(key, nullptr));
  // A null attribute passed explicitly is refused, which differs from leaving the argument out:
  // that keeps the old attribute.
  EXPECT_FALSE(view.update_item(key, &item, nullptr));
  EXPECT_FALSE(view.update_item(nullptr, &item));
  const KorDiRecordedItem* rec = view.find(key);
  EXPECT_EQ(rec->n_updates(), 0);
  EXPECT_EQ(rec->kind(), "KorDi3dPointArrayItem");

  // Adding through a pointer that already holds a key would lose that key.
  KorDiItemKey* held = key;
  EXPECT_FALSE(view.add_item(key, &item, attribute.get()));
  EXPECT_EQ(key, held);
  EXPECT_EQ(view.n_items(), 1u);

  KorDiItemKey* fresh = nullptr;
  EXPECT_FALSE(view.add_item(fresh, &item, nullptr));
  EXPECT_FALSE(view.add_item(fresh, nullptr, attribute.get()));
  EXPECT_FALSE(view.add_item(fresh, &bad, attribute.get()));
  // Three refused additions must not have left a key behind in the caller's pointer.
  EXPECT_EQ(fresh, nullptr);
  // Objects without a display attribute kind can still be shown.
  EXPECT_TRUE(view.add_item(fresh, &stranger, attribute.get()));
  // The stranger is recorded and has a key, but the record holds no content for it.
  EXPECT_EQ(view.find(fresh)->content(), nullptr);
  // The fixture deletes only its own key, so this one has to be removed here.
  EXPECT_TRUE(view.remove_item(fresh));
}

// A key is bound to the view that issued it. Another view must neither find, update nor delete it.
TEST_F(KorDiDrawShownItem, AnotherViewRefusesTheKey) {
  KorDiDraw other;
  EXPECT_NE(other.view_number(), view.view_number());
  EXPECT_FALSE(other.update_item(key, &item));
  EXPECT_EQ(other.find(key), nullptr);
  // A second variable is passed because remove_item may change the one it receives; comparing it
  // with key shows that it did not.
  KorDiItemKey* k = key;
  EXPECT_FALSE(other.remove_item(k));
  EXPECT_EQ(k, key);  // not deleted by the wrong view
  EXPECT_EQ(view.n_items(), 1u);
}

// The order must hold with mixed kinds and after the first item is removed.
TEST_F(KorDiDrawShownItem, ItemsKeepTheirOrderOfAddition) {
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 2));
  std::unique_ptr<KorAttrib> line_attr(view.create_attribute(&line));
  KorDiItemKey* line_key = nullptr;
  ASSERT_TRUE(view.add_item(line_key, &line, line_attr.get()));
  KorDiItemKey* third = nullptr;
  // The same item may be shown twice; each addition gets its own key and record.
  ASSERT_TRUE(view.add_item(third, &item, attribute.get()));

  KorArray<const KorDiRecordedItem*> all = view.items();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->item_number(), key->item_number());
  EXPECT_EQ(all[1]->item_number(), line_key->item_number());
  EXPECT_EQ(all[2]->item_number(), third->item_number());
  // The geometric entity is kept as a copy.
  const auto* shown_line = all[1]->content_as<KorCgLine>();
  ASSERT_NE(shown_line, nullptr);
  // The line starts at the origin and ends one full direction vector further, at z = 2.
  EXPECT_EQ(shown_line->end_position(), Kor3dPoint(0, 0, 2));
  EXPECT_EQ(view.items_of_kind("KorDi3dPointArrayItem").size(), 2u);

  ASSERT_TRUE(view.remove_item(key));
  // The list is fetched again because the earlier one was taken before the removal and still has
  // three entries.
  all = view.items();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->kind(), "KorCgLine");
  ASSERT_TRUE(view.remove_item(line_key));
  ASSERT_TRUE(view.remove_item(third));
}

// Refused calls are logged as well as accepted ones, in the order they were made.
TEST_F(KorDiDrawShownItem, EventLogRecordsEveryCallInOrder) {
  // Drops the events that the fixture caused by creating the attribute and adding the item.
  view.clear_events();
  // Must be read now, because remove_item deletes the key that holds the number.
  const int n = key->item_number();
  ASSERT_TRUE(view.update_item(key, &item));
  EXPECT_FALSE(view.update_item(nullptr, &item));
  ASSERT_TRUE(view.remove_item(key));
  const KorArray<KorDiDraw::Event>& ev = view.events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].operation, KorDiDraw::UpdateItem);
  EXPECT_EQ(ev[0].item_number, n);
  EXPECT_TRUE(ev[0].accepted);
  EXPECT_FALSE(ev[1].accepted);
  // A call with a null key has no item to name and is logged with number 0.
  EXPECT_EQ(ev[1].item_number, 0);
  EXPECT_EQ(ev[2].operation, KorDiDraw::RemoveItem);
  EXPECT_EQ(view.n_accepted(KorDiDraw::RemoveItem), 1);
}

// The switch is armed for two calls of one operation: the first two must be refused and the third
// must succeed, which shows that it runs out by itself.
TEST_F(KorDiDrawShownItem, FailureSwitchRefusesTheChosenCalls) {
  struct Case {
    KorDiDraw::Operation operation;
    // Gives the four operations one signature. The key is passed by reference so that the removal
    // can clear the fixture's own pointer.
    bool (*call)(KorDiDraw&, KorDiItemKey*&, const KorObject*, const KorAttrib*);
  };
  const Case cases[] = {
      {KorDiDraw::CreateAttribute,
       [](KorDiDraw& v, KorDiItemKey*&, const KorObject* o, const KorAttrib*) {
         std::unique_ptr<KorAttrib> a(v.create_attribute(o));
         return a != nullptr;
       }},
      {KorDiDraw::AddItem,
       [](KorDiDraw& v, KorDiItemKey*&, const KorObject* o, const KorAttrib* a) {
         // Uses a key of its own, since the fixture's key is already taken and would be refused
         // for that reason. A successful addition is removed at once, so the number of items stays
         // the same.
         KorDiItemKey* k = nullptr;
         const bool ok = v.add_item(k, o, a);
         if (ok) v.remove_item(k);
         return ok;
       }},
      {KorDiDraw::UpdateItem,
       [](KorDiDraw& v, KorDiItemKey*& k, const KorObject* o, const KorAttrib*) { return v.update_item(k, o); }},
      {KorDiDraw::RemoveItem,
       [](KorDiDraw& v, KorDiItemKey*& k, const KorObject*, const KorAttrib*) {
         KorDiItemKey* before = k;
         const bool ok = v.remove_item(k);
         // A refused removal must leave the key in place, as the next attempt uses it again.
         EXPECT_EQ(k, ok ? nullptr : before);
         return ok;
       }},
  };
  for (const Case& c : cases) {
    view.fail_next(c.operation, 2);
    EXPECT_FALSE(c.call(view, key, &item, attribute.get())) << c.operation;
    EXPECT_TRUE(view.last_result().message().contains("failure switch"));
    EXPECT_FALSE(c.call(view, key, &item, attribute.get())) << c.operation;
    EXPECT_TRUE(c.call(view, key, &item, attribute.get())) << c.operation;
  }
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(view.n_items(), 0u);
}

// Destroying a view does not delete the keys it gave out. They stay valid objects that their
// holder must delete.
TEST(KorDiDraw, KeysOutliveTheirViewAndAreDeletedByTheirHolder) {
  KorDiItemKey* key = nullptr;
  {
    // The inner block ends the life of the view, the item and the attribute while the key lives on
    // outside.
    KorDiDraw view;
    KorDi3dPointArrayItem item(pts({Kor3dPoint(0, 0, 0)}), 0);
    std::unique_ptr<KorAttrib> attr(view.create_attribute(&item));
    ASSERT_TRUE(view.add_item(key, &item, attr.get()));
  }
  ASSERT_NE(key, nullptr);
  delete key;  // no view left: the holder deletes the key (checked by LeakSanitizer)
}

// Follows a mesh built from plain arrays into the record, together with settings changed on its
// attribute.
TEST(KorDiDraw, ColouredMeshItemIsRecordedWithItsValues) {
  KorDiDraw view;
  KorDiMesh mesh;
  mesh.positions = {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0)};
  mesh.values = {-1.0, 0.0, 1.0};
  mesh.faces = {KorArray<int>{0, 1, 2}};
  KorDiColoredMeshItem item(mesh, 0, KorInterval(-2, 2));
  std::unique_ptr<KorAttrib> attr(view.create_attribute(&item));
  auto* style = dynamic_cast<KorDaGaAttrib*>(attr.get());
  ASSERT_NE(style, nullptr);
  ASSERT_TRUE(style->set_appearance(3, 3));
  ASSERT_TRUE(style->set_appearance(4, 3));
  KorDiItemKey* key = nullptr;
  ASSERT_TRUE(view.add_item(key, &item, attr.get()));
  const KorDiRecordedItem* rec = view.find(key);
  const auto* shown = rec->content_as<KorDiColoredMeshItem>();
  ASSERT_NE(shown, nullptr);
  // Vertex 2 has the value 1, and (1 + 2) / 4 over the range -2 to 2 is 0.75.
  EXPECT_DOUBLE_EQ(shown->colour_fraction(2), 0.75);
  // The attribute was changed before the item was added, so the record must hold the changed
  // value.
  EXPECT_EQ(rec->attribute_as<KorDaGaAttrib>()->appearance(4), 3);
  ASSERT_TRUE(view.remove_item(key));
}

// Builds the item from a kernel mesh and checks the numbering, a missing value, both ways of
// colouring and the point at which values are copied.
TEST(KorDiDraw, ColouredMeshItemOverAKernelMesh) {
  // Two triangles over four vertices; the third vertex has no value.
  KorScMesh1 mesh;
  KorArray<KorScVertex*> v;
  const Kor3dPoint corners[] = {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)};
  const double values[] = {-0.3, 0.0, 0.0, 0.3};
  for (int i = 0; i < 4; ++i) {
    v.append(mesh.create_vertex(corners[i]));
    // Vertex 2 gets no attribute, so its entry in the table goes unused and the item sees a
    // missing value.
    if (i != 2) {
      ASSERT_TRUE(v[i]->set_attribute(new KorScDoubleAttrib(values[i])));
    }
  }
  ASSERT_NE(mesh.create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]}), nullptr);
  ASSERT_NE(mesh.create_face(KorArray<KorScVertex*>{v[0], v[2], v[3]}), nullptr);

  KorDiColoredMeshItem item(&mesh, 0, KorInterval(-0.3, 0.3));
  ASSERT_TRUE(item.is_valid());
  EXPECT_EQ(item.n_points(), 4u);
  EXPECT_EQ(item.n_faces(), 2u);
  EXPECT_EQ(item.n_missing_values(), 1u);
  // The second face is v0, v2, v3, so its last corner must be index 3. This holds because the
  // vertices are numbered in the order of their creation.
  EXPECT_EQ(item.mesh().faces[1][2], 3);
  EXPECT_DOUBLE_EQ(item.colour_fraction(0), 0.0);
  EXPECT_DOUBLE_EQ(item.colour_fraction(3), 1.0);
  // This 0.5 comes from the missing value, not from a value in the middle of the range.
  EXPECT_DOUBLE_EQ(item.colour_fraction(2), 0.5);

  KorDiColoredMeshItem banded(&mesh, 1, KorArray<double>{-0.1, 0.1});
  ASSERT_TRUE(banded.is_valid());
  // The value 0 is above the level -0.1 and below 0.1, so it passes one of two levels: 1 / 2.
  EXPECT_DOUBLE_EQ(banded.colour_fraction(1), 0.5);

  // The view keeps the values as they were when the item was given.
  KorDiDraw view;
  std::unique_ptr<KorAttrib> attr(view.create_attribute(&item));
  KorDiItemKey* key = nullptr;
  ASSERT_TRUE(view.add_item(key, &item, attr.get()));
  // Changes the mesh after the item was built and added. The recorded fraction stays 0 because the
  // item copied the values when it was constructed.
  KorScDoubleAttrib::cast(v[0]->attribute())->set_value(0.3);
  const auto* shown = view.find(key)->content_as<KorDiColoredMeshItem>();
  ASSERT_NE(shown, nullptr);
  EXPECT_DOUBLE_EQ(shown->colour_fraction(0), 0.0);
  // A new item is needed to read the mesh again. Vertex 0 now has 0.3, the upper end of the range,
  // so its fraction becomes 1.
  KorDiColoredMeshItem again(&mesh, 0, KorInterval(-0.3, 0.3));
  ASSERT_TRUE(view.update_item(key, &again));
  EXPECT_DOUBLE_EQ(view.find(key)->content_as<KorDiColoredMeshItem>()->colour_fraction(0), 1.0);
  ASSERT_TRUE(view.remove_item(key));

  // A null mesh gives an item without points or faces, and that counts as valid.
  KorDiColoredMeshItem empty(static_cast<const KorScMesh*>(nullptr), 0, KorInterval(-1, 1));
  EXPECT_TRUE(empty.is_valid());
  EXPECT_EQ(empty.n_points(), 0u);
}

}  // namespace
