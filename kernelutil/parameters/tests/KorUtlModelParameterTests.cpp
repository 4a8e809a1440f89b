// Tests of the model item and collection parameters: creation by type name,
// resolving reference texts against a container of named entities, and the
// accessors.
#include <gtest/gtest.h>

#include <memory>

#include "KorAssertionRecorder.h"
#include "KorBrTestShapes.h"
#include "KorUtlModelParameter.h"
#include "KorUtlParameterTestSupport.h"

// Six separate cube faces in a container: faces 0, 2 and 4 are named "ref",
// the others "other"; the first edge of face 1 is named "ref" as well, and the
// first edge of face 3 "edge_only". (Outside an anonymous namespace: the
// test classes derive from it.)
class KorUtlModelResolve : public ::testing::Test {
 protected:
  // A fatal failure in here makes gtest skip the test body, so the tests can use faces_[0] to
  // faces_[5] and named_edge_ without checking them again.
  void SetUp() override {
    KorBrTest_make_unit_cube_faces(faces_);
    ASSERT_EQ(faces_.size(), 6u);
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      faces_[i]->set_name(i % 2 == 0 ? "ref" : "other");
      // The order of adding matters: the tests expect the faces named "ref" back as 0, 2, 4, and a
      // single item to take face 0.
      ASSERT_TRUE(model_.add_member(faces_[i]).ok());
    }
    KorArray<KorBrEdge*> edges;
    faces_[1]->get_edges(edges);
    ASSERT_FALSE(edges.empty());
    named_edge_ = edges[0];
    named_edge_->set_name("ref");
    // The array is used again, and edges[0] has to be an edge of face 3 now. If get_edges appended
    // instead of replacing, this would rename named_edge_ and the edge lookup by "ref" would fail.
    faces_[3]->get_edges(edges);
    edges[0]->set_name("edge_only");
  }

  KorBrContainer model_;
  KorArray<KorBrFace*> faces_;
  KorBrEdge* named_edge_ = nullptr;
};

TEST(KorUtlModelParameter, CreatorMakesItemsAndCollectionsByTypeName) {
  struct Case {
    const char* type;
    const char* made_type;  // null: nothing made
    bool single;
  };
  // Apart from an optional "[]" at the end, a leading part of a class name is enough, and the
  // object made reports the full name: "KorBrE[]" becomes "KorBrEdge[]". "KorBr" fits all five
  // classes and gives the first, the vertex. An empty class name, a name longer than the class
  // ("KorBrShells") and a blank before the brackets give nothing.
  const Case cases[] = {
      {"KorBrFace[]", "KorBrFace[]", false},
      {"KorBrFace", "KorBrFace", true},
      {"[]", nullptr, false},
      {"", nullptr, false},
      {"KorBr", "KorBrVertex", true},
      {"KorBrE[]", "KorBrEdge[]", false},
      {"KorBrW", "KorBrWire", true},
      {"KorBrS", "KorBrShell", true},
      {"KorBrShells", nullptr, false},
      {"x[]", nullptr, false},
      {"KorBrFace []", nullptr, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<KorUtlParameter> p(KorUtl_create_model_parameter(c.type));
    if (!c.made_type) {
      EXPECT_EQ(p, nullptr) << c.type;
      continue;
    }
    ASSERT_NE(p, nullptr) << c.type;
    EXPECT_EQ(p->type(), c.made_type);
    EXPECT_EQ(p->category(), KorUtlParameter::model_reference);
    // A cast to a reference throws when the type is wrong, so m needs no null check.
    auto& m = dynamic_cast<KorUtlModelReference&>(*p);
    EXPECT_EQ(m.is_single(), c.single);
    EXPECT_FALSE(m.is_resolved());
    EXPECT_TRUE(m.reference().empty());
  }
  std::unique_ptr<KorUtlParameter> face(KorUtl_create_model_parameter("KorBrFace[]"));
  // A collection reports the class of its elements, without any trace of the brackets.
  EXPECT_EQ(dynamic_cast<KorUtlModelReference&>(*face).entity_type(), KorBrFace::type_id());
}

TEST_F(KorUtlModelResolve, FaceCollectionHoldsTheNamedFacesOnly) {
  KorUtlModelCollectionParameter<KorBrFace> faces;
  EXPECT_TRUE(faces.set_value("ref"));
  EXPECT_TRUE(faces.resolve(&model_));
  KorArray<KorBrFace*> got;
  EXPECT_TRUE(faces.get_value(got));
  // The additional parentheses keep the preprocessor from splitting the macro argument at the
  // commas inside the braces.
  EXPECT_EQ(got, (KorArray<KorBrFace*>{faces_[0], faces_[2], faces_[4]}));
  EXPECT_TRUE(faces.is_resolved());
  EXPECT_EQ(korutl_value_text(faces), "ref");  // the entities are never written

  // The same text "ref" names three faces and one edge; the class of the parameter decides which
  // are taken. The edge belongs to face 1, which is itself called "other", so the search must go
  // down into faces whose own name does not match.
  KorUtlModelItemParameter<KorBrEdge> edge("e", "ref", nullptr);
  EXPECT_TRUE(edge.resolve(&model_));
  KorBrEdge* e = nullptr;
  EXPECT_TRUE(edge.get_value(e));
  EXPECT_EQ(e, named_edge_);

  KorUtlModelItemParameter<KorBrFace> face;
  face.set_value("ref");
  EXPECT_TRUE(face.resolve(&model_));
  KorBrFace* f = nullptr;
  face.get_value(f);
  // Three faces match. A single item takes the first of them instead of failing because the name
  // is not unique.
  EXPECT_EQ(f, faces_[0]);
}

TEST_F(KorUtlModelResolve, ItemNamingAnotherClassStaysUnresolved) {
  KorUtlModelItemParameter<KorBrFace> face("f", "edge_only", nullptr);
  EXPECT_FALSE(face.resolve(&model_));
  EXPECT_FALSE(face.is_resolved());
  KorArray<KorCgEntity*> entities;
  face.append_entities(entities);
  // An unresolved item still appends one entry, a null pointer, so users of the list must expect
  // nulls.
  EXPECT_EQ(entities, KorArray<KorCgEntity*>{nullptr});

  KorUtlModelCollectionParameter<KorBrShell> shells("s", "ref", nullptr);
  EXPECT_FALSE(shells.resolve(&model_));
  shells.append_entities(entities);
  // An unresolved collection appends nothing: the one entry is still the null from the item above.
  EXPECT_EQ(entities.size(), 1u);
}

TEST_F(KorUtlModelResolve, NullModelKeepsTheEarlierResult) {
  KorUtlModelCollectionParameter<KorBrFace> faces("f", "ref", nullptr);
  ASSERT_TRUE(faces.resolve(&model_));
  // Without a model there is nothing to search, so resolve answers false but leaves the three
  // faces found before. A false result alone therefore does not mean that the parameter is empty.
  EXPECT_FALSE(faces.resolve(nullptr));
  KorArray<KorCgEntity*> entities;
  faces.append_entities(entities);
  EXPECT_EQ(entities.size(), 3u);

  KorUtlModelItemParameter<KorBrFace> face("f", "ref", nullptr);
  ASSERT_TRUE(face.resolve(&model_));
  EXPECT_FALSE(face.resolve(nullptr));
  EXPECT_TRUE(face.is_resolved());
  // Resolving again replaces the result.
  face.set_value("nothing_has_this_name");
  // With a real model a failed search does clear the earlier result, unlike the call with null
  // above.
  EXPECT_FALSE(face.resolve(&model_));
  EXPECT_FALSE(face.is_resolved());
}

TEST_F(KorUtlModelResolve, ConstructorsAndAccessorsKeepWhatTheyAreGiven) {
  KorAssertionRecorder recorder;
  // Reference text and entity are taken as given and not compared: faces_[5] is named "other", not
  // "Face_A". The item can hand out its entity without any call to resolve.
  KorUtlModelItemParameter<KorBrFace> face("input", "Face_A", faces_[5]);
  EXPECT_EQ(face.name(), "input");
  EXPECT_EQ(face.reference(), "Face_A");
  KorBrFace* f = faces_[0];  // not null: reported, then overwritten
  EXPECT_TRUE(face.get_value(f));
  EXPECT_EQ(f, faces_[5]);
  EXPECT_EQ(recorder.count(), 1u);

  const KorArray<KorBrFace*> two{faces_[1], faces_[3]};
  KorUtlModelCollectionParameter<KorBrFace> faces("inputs", "Faces", &two);
  EXPECT_EQ(faces.type(), "KorBrFace[]");
  KorArray<KorCgEntity*> entities;
  faces.append_entities(entities);
  EXPECT_EQ(entities, (KorArray<KorCgEntity*>{faces_[1], faces_[3]}));
  KorUtlModelCollectionParameter<KorBrFace> empty;
  empty.append_entities(entities);
  // The empty collection appends nothing, so the two faces from before remain.
  EXPECT_EQ(entities.size(), 2u);
  // The empty text is a valid reference, and setting it reports success.
  EXPECT_TRUE(face.set_value(""));
  EXPECT_EQ(face.reference(), "");
}
