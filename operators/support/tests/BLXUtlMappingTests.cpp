// The datum-mode mapping: marks that follow copies, a body converted with
// its entities recorded, and a body made back with one journal item per
// member naming its source.
#include "BLXUtlMapping.h"

#include <gtest/gtest.h>

#include <memory>

#include "BLXBodyFixtures.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorBtCopyFactory.h"
#include "KorObjectDependency.h"

using namespace BLXBodyFixtures;

namespace {
TEST(UtlMapping, MarksFollowCopies) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square());
  EXPECT_FALSE(BLXUtlMappingAdjustments::get_uv_exchanged_from_object(face.get()));
  BLXUtlMappingAdjustments::set_uv_exchanged(face.get(), true);
  // Storing false is not the same as storing nothing, but both read back as false.
  BLXUtlMappingAdjustments::set_vertices_exchanged(face.get(), false);
  EXPECT_TRUE(BLXUtlMappingAdjustments::get_uv_exchanged_from_object(face.get()));
  // No recorder is passed: the marks travel with the copy itself and do not depend on dependency
  // records.
  KorBtCopyFactory copier;
  std::unique_ptr<KorBrFace> copy(copier.make_copy(face.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(BLXUtlMappingAdjustments::get_uv_exchanged_from_object(copy.get()));
  EXPECT_FALSE(BLXUtlMappingAdjustments::get_vertices_exchanged_from_object(copy.get()));
  // A null object reads as unmarked, so callers may ask without checking first.
  EXPECT_FALSE(BLXUtlMappingAdjustments::get_uv_exchanged_from_object(nullptr));
}

TEST(UtlMapping, ContainerAndBodyWithJournal) {
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRXGeoFactory_var f(factory.get());
  BLXBody_var body = BareFacesBody(factory, KorBrTest_make_planar_square(), KorBrTest_make_bicubic_face());
  // Declared before the wrapper, which is built on its address, so it is destroyed after it.
  KorBrTopologicalObjDependency recorder;
  std::unique_ptr<BLXUtlZpkObjectDependency> wrapper(
      BLXUtlHX2ToQrtMap::create_zpk_object_dependency(&recorder, true, true));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(BLXUtlHX2ToQrtMap::create_zpk_object_dependency(nullptr, true, true), nullptr);
  KorBtContainer* container = BLXUtlHX2ToQrtObjMap::map_container(body, f, wrapper.get(), 0, 1, 0, 0, 1, 1, 0, 0, 1, 1);
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->size(), 2u);
  // Positions count from 1 while member() counts from 0: member(1) has position 2.
  EXPECT_EQ(wrapper->position_of(container->member(1)), 2);
  EXPECT_EQ(BLXUtlHX2ToQrtObjMap::map_container(nullptr, f, wrapper.get(), 0, 1, 0, 0, 1, 1, 0, 0, 1, 1), nullptr);

  // The second member copied once more (recorded), then a fresh entity.
  KorBtContainer result;
  KorBtCopyFactory copier(&recorder);
  ASSERT_TRUE(result.add_member(copier.make_copy(container->member(1))).ok());
  // Links the copy to the second input member explicitly. map_body uses this trail to name the
  // source.
  recorder.record_dependency(container->member(1), result.member(0), 2);
  ASSERT_TRUE(result.add_member(KorBrTest_make_planar_square()).ok());
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  DRXCGMJournalList journal(configuration);
  BLXBody_var back;
  ASSERT_TRUE(BLXUtlQrtToHX2ObjMap::map_body(&result, f, back, wrapper.get(), &journal, 0).ok());
  ASSERT_TRUE(back);
  EXPECT_EQ(BLXGetBodyContainer(back)->size(), 2u);
  ASSERT_EQ(journal.GetItemCount(), 2);
  // The items are read from index 1. "1 from 2" says that result member 1 comes from input member
  // 2; the square added afterwards has no source and is "new".
  EXPECT_EQ(journal.GetItems()[1], DRXString("1 from 2"));
  EXPECT_EQ(journal.GetItems()[2], DRXString("2 new"));
  // A missing journal is a failure, and the body from the successful call must be cleared.
  EXPECT_TRUE(BLXUtlQrtToHX2ObjMap::map_body(&result, f, back, wrapper.get(), nullptr, 0).failed());
  EXPECT_FALSE(back);
  // The mapped container belongs to the caller and is destroyed here; the result container goes
  // with its scope.
  KorBt_destroy_container(container);
}
}  // namespace
