// The inspect services: spec objects as kernel containers (copies
// kept until the services end), B-rep references as their cell alone, and the
// flags and refusals.
#include <gtest/gtest.h>

#include "BLXInspectTestSupport.h"
#include "BLXKorInspectServices.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"

namespace {

// Checks how the services turn spec objects into kernel containers, one at a time or as a list,
// and how a container becomes a body. Containers fetched through a services object belong to it
// and are only borrowed by the caller, while a container given to a body changes owner. The tests
// reuse one container pointer across calls, so its value after each call counts as much as the
// returned status.
TEST(BLXKorInspectServices, DatumGeometryComesAsACopyKeptByTheServices) {
  BLXInspectTestPart part;
  DRXISpecObject_var datum = part.Datum({KorBrTest_make_unit_cube()});
  KorBtContainer* container = nullptr;
  {
    // The inner block ends the services, and the copies they keep, while the part and its datum
    // are still alive.
    BLXKorInspectServices services;
    ASSERT_TRUE(services.get_container(part.Factory(), datum.get(), container, 0, false, false, false).ok());
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->size(), 1u);
    const KorBrShell* shell = KorBrShell::cast(container->member(0));
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->n_faces(), 6u);
    auto* spec = dynamic_cast<DRXSpecObject*>(datum->GetImpl());
    EXPECT_NE(static_cast<const KorBrContainer*>(container), spec->GetGeometry());
    // The member differs as well as the container, so the copy is deep and not a new container
    // around the datum's own shell.
    EXPECT_NE(shell, spec->GetGeometry()->member(0));
    EXPECT_EQ(services.kept(), 1u);
  }
}

TEST(BLXKorInspectServices, FaceAndEdgeReferencesComeAsTheirCellAlone) {
  BLXInspectTestPart part;
  DRXISpecObject_var datum = part.Datum({KorBrTest_make_unit_cube()});
  BLXKorInspectServices services;
  KorBtContainer* container = nullptr;
  // The temporary reference handle lives until the end of the full statement, so its raw pointer
  // stays valid during the call.
  ASSERT_TRUE(
      services.get_container(part.Factory(), part.Reference(datum, 0, 2).get(), container, 0, false, false, false)
          .ok());
  ASSERT_NE(container, nullptr);
  const KorBrShell* shell = KorBrShell::cast(container->member(0));
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->n_faces(), 1u);
  ASSERT_TRUE(
      services.get_container(part.Factory(), part.Reference(datum, 1, 0).get(), container, 0, false, false, false)
          .ok());
  // An edge reference arrives as a wire of one edge, just as a face reference arrives as a shell
  // of one face.
  const KorBrWire* wire = KorBrWire::cast(container->member(0));
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->n_edges(), 1u);
}

TEST(BLXKorInspectServices, FlagsModeAndRefusals) {
  BLXInspectTestPart part;
  DRXISpecObject_var empty = part.Datum({});
  DRXISpecObject_var point = part.Datum({new KorBrVertex(Kor3dPoint(1, 2, 3))});
  BLXKorInspectServices services;
  // A non-null marker that is never dereferenced; the first call must overwrite it with null.
  KorBtContainer* container = reinterpret_cast<KorBtContainer*>(&services);
  // No geometry: ok with no container, unless geometry is required.
  EXPECT_TRUE(services.get_container(part.Factory(), empty.get(), container, 0, false, false, false).ok());
  EXPECT_EQ(container, nullptr);
  // The same empty datum now fails, because the second of the three flags requires geometry.
  EXPECT_FALSE(services.get_container(part.Factory(), empty.get(), container, 0, false, true, false).ok());
  // Lone points dropped on demand.
  EXPECT_TRUE(services.get_container(part.Factory(), point.get(), container, 0, false, false, false).ok());
  EXPECT_NE(container, nullptr);
  // The third flag drops the vertex, the datum's only member, so nothing is left, and that still
  // counts as success.
  EXPECT_TRUE(services.get_container(part.Factory(), point.get(), container, 0, false, false, true).ok());
  EXPECT_EQ(container, nullptr);
  // Another plane map mode, no factory, no spec object.
  EXPECT_FALSE(services.get_container(part.Factory(), point.get(), container, 1, false, false, false).ok());
  DRXGeoFactory_var none;
  EXPECT_FALSE(services.get_container(none, point.get(), container, 0, false, false, false).ok());
  EXPECT_FALSE(services.get_container(part.Factory(), nullptr, container, 0, false, false, false).ok());
  // A valid object that is not a spec object, so it is the type that is refused and not a null
  // pointer.
  DRX_var<DRXGeoFactory> notSpec = part.Factory();
  EXPECT_FALSE(services.get_container(part.Factory(), notSpec.get(), container, 0, false, false, false).ok());
  EXPECT_EQ(container, nullptr);
  // A list: one entry per object, failure when one fails.
  DRXListValDRXISpecObject_var list;
  list.Append(point);
  list.Append(empty);
  std::vector<KorBtContainer*> all;
  EXPECT_TRUE(services.get_containers(part.Factory(), list, all, 0, false, false, false).ok());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(all[0], nullptr);
  // An object without geometry keeps its place as a null entry, so the indices of the result match
  // those of the list.
  EXPECT_EQ(all[1], nullptr);
  list.Append(DRXISpecObject_var());
  EXPECT_FALSE(services.get_containers(part.Factory(), list, all, 0, false, false, false).ok());
  // Three entries and not five: the earlier contents are replaced, and the failing object still
  // gets its entry.
  EXPECT_EQ(all.size(), 3u);
}

}  // namespace

namespace {

TEST(BLXKorInspectServices, BodyFromContainerTakesItOver) {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  auto* container = new KorBtContainer;
  container->add_member(KorBrTest_make_unit_cube());
  // Keeps the address for the comparison below, since the call sets the caller's pointer to null.
  const KorBtContainer* given = container;
  BLXBody_var body;
  ASSERT_EQ(BLXKorInspectServices::CreateBLXBodyFromContainer(factory, container, body, false), S_OK);
  EXPECT_EQ(container, nullptr);
  ASSERT_TRUE(body);
  EXPECT_TRUE(factory->Contains(body.get()));
  // The same address shows that the body holds the given container itself and not a copy.
  EXPECT_EQ(BLXKorInspectServices::GetBodyContainer(body.get()), given);
  EXPECT_EQ(DestroyBLXBody(factory, body), S_OK);
  KorBtContainer* none = nullptr;
  EXPECT_EQ(BLXKorInspectServices::CreateBLXBodyFromContainer(factory, none, body, false), E_FAIL);
  EXPECT_EQ(BLXKorInspectServices::GetBodyContainer(nullptr), nullptr);
}

}  // namespace
