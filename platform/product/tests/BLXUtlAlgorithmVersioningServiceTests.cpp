// Software configurations, topology contexts and the algorithm-versioning service.
#include <gtest/gtest.h>

#include "BLXUtlAlgorithmVersioningService.h"

namespace {

// Checks that a software configuration remembers one algorithm version per component GUID, and
// that the versioning service registers and reads it. The service is handed a version object,
// which supplies the component id and the number; -1 stands for no entry. Configurations are
// reference counted: a test that creates one with new releases it, while services, journals and
// topology data hold references of their own.
constexpr GUID kComponent = DRXGuidFromText("430CD0D4-19F7-46F7-AB61-B3DAAB41912E");
constexpr GUID kOther = DRXGuidFromText("167D2BEC-DFDF-4116-987B-70D6B099F58B");

// A version class that answers through its own accessors, as the operator
// components' versions do.
class ComponentVersion : public BLXUtlAlgorithmVersion {
 public:
  // Only the address of the GUID is kept, so the GUID must outlive this object; the constants at
  // the top of the file do.
  ComponentVersion(const GUID* id, short v) : id_(id), v_(v) {}
  short GetVersion() const override { return v_; }
  GUID GetComponentId() const override { return *id_; }

 private:
  const GUID* id_;
  short v_;
};

TEST(ProductVersioning, RegistrationKeepsTheFirstVersionOfAModel) {
  struct Case {
    const char* name;
    short preset;  // -1: nothing stored
    short registered;
    HRESULT expectedCode;
    short expectedStored;
  } cases[] = {{"new model takes the version", -1, 8, S_OK, 8},
               {"old model keeps its version", 3, 8, S_FALSE, 3},
               {"stored above the current one stays", 9, 8, S_FALSE, 9},
               {"version zero", -1, 0, S_OK, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DRXSoftwareConfiguration* configuration = new DRXSoftwareConfiguration;
    if (c.preset >= 0) configuration->SetVersion(kComponent, c.preset);
    BLXUtlAlgorithmVersioningService service;
    const ComponentVersion version(&kComponent, c.registered);
    // S_OK tells that a new entry was made, S_FALSE that an existing one was kept. In both cases
    // the configuration is attached to the service, as the next check shows.
    EXPECT_EQ(service.SetSoftwareConfiguration(configuration, version), c.expectedCode);
    EXPECT_EQ(service.GetSoftwareConfiguration(), configuration);
    EXPECT_EQ(service.GetStoredVersion(version), c.expectedStored);
    EXPECT_EQ(service.GetStoredVersion(ComponentVersion(&kOther, 1)), -1) << "no entry for another component";
    // Asking for the version of kOther must not create an entry for it.
    EXPECT_EQ(configuration->GetEntryCount(), 1);
    configuration->Release();
  }
}

TEST(ProductVersioning, WithoutConfiguration) {
  BLXUtlAlgorithmVersioningService service;
  const BLXUtlAlgorithmVersion version(kComponent, 4);
  EXPECT_EQ(service.GetSoftwareConfiguration(), nullptr);
  EXPECT_EQ(service.SetSoftwareConfiguration(nullptr, version), E_FAIL);
  EXPECT_EQ(service.GetStoredVersion(version), -1);
  EXPECT_EQ(service.GetStoredVersion(nullptr), -1);
  DRXSoftwareConfiguration* configuration = new DRXSoftwareConfiguration;
  // A missing version gives E_INVALIDARG, unlike the E_FAIL for a missing configuration, and
  // enters nothing.
  EXPECT_EQ(service.SetSoftwareConfiguration(configuration, nullptr), E_INVALIDARG);
  EXPECT_EQ(configuration->GetEntryCount(), 0);
  configuration->Release();
}

TEST(ProductVersioning, ServiceAndTopDataHoldTheirConfiguration) {
  DRXSoftwareConfiguration* configuration = new DRXSoftwareConfiguration;
  {
    BLXUtlAlgorithmVersioningService service(configuration);
    EXPECT_EQ(configuration->GetRefCount(), 2u);
    BLXUtlAlgorithmVersioningService copy = service;
    EXPECT_EQ(configuration->GetRefCount(), 3u);
    // Only the reference held by copy is given back; service keeps its own, so the count goes from
    // 3 to 2.
    copy.SetSoftwareConfiguration(nullptr);
    EXPECT_EQ(configuration->GetRefCount(), 2u);

    DRXCGMJournalList journal(configuration);
    DRXTopData topData(configuration, &journal);
    // The journal and topData each add one reference to the two held by the creator and service.
    EXPECT_EQ(configuration->GetRefCount(), 4u);
    DRXTopData other;
    other = topData;
    EXPECT_EQ(other.GetSoftwareConfiguration(), configuration);
    EXPECT_EQ(other.GetJournal(), &journal);
    EXPECT_EQ(journal.GetConfiguration(), configuration);
    // Assigning topData gave other a reference of its own, 4 + 1 = 5; clearing it below takes back
    // just that one.
    EXPECT_EQ(configuration->GetRefCount(), 5u);
    other.SetSoftwareConfiguration(nullptr);
    EXPECT_EQ(configuration->GetRefCount(), 4u);
  }
  // Leaving the scope ended every other holder, so the creator's reference is the last and the
  // release below returns 0.
  EXPECT_EQ(configuration->GetRefCount(), 1u);
  EXPECT_EQ(configuration->Release(), 0u);
}

TEST(ProductVersioning, ConfigurationEntries) {
  DRXSoftwareConfiguration configuration;
  EXPECT_TRUE(configuration.RegisterVersion(kOther, 2));
  EXPECT_TRUE(configuration.RegisterVersion(kComponent, 5));
  EXPECT_FALSE(configuration.RegisterVersion(kOther, 7));
  // RegisterVersion refuses a component that is already entered, but SetVersion overwrites it:
  // kOther goes from 2 to 1, never to 7, and keeps its place as the first entry.
  configuration.SetVersion(kOther, 1);
  GUID id{};
  short v = 0;
  ASSERT_TRUE(configuration.GetEntry(1, id, v));
  EXPECT_EQ(id, kOther);
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(configuration.GetEntry(2, id, v));
  EXPECT_EQ(id, kComponent);
  // Entries are numbered from 1 in the order they were registered, so with two of them both 3 and
  // 0 are out of range.
  EXPECT_FALSE(configuration.GetEntry(3, id, v));
  EXPECT_FALSE(configuration.GetEntry(0, id, v));
  EXPECT_TRUE(configuration.RemoveVersion(kOther));
  EXPECT_FALSE(configuration.HasVersion(kOther));
  EXPECT_EQ(configuration.GetVersion(kOther), -1);
}

}  // namespace
