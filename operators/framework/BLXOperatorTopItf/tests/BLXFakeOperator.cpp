// The fake operator component of the factory tests and its in-process class
// object.
#include "BLXFakeOperator.h"

#include "BLXOperatorIdentifiers.h"

namespace {
// Component identifier of the versions the fake reports.
constexpr GUID kFakeComponentId = DRXGuidFromText("6A0C2B7E-5D41-4C8F-9E13-2F7B8D90A4C6");

// DRX_GUID expands each entry of the .def to an address, so the array follows the table: an entry
// added there is served without a change here.
const CLSID* const kServedClasses[] = {
#define DRX_GUID(name, text) &name,
#include "BLXOperatorIdentifiers.def"
#undef DRX_GUID
};

// Kept outside the world on purpose of lifetime: FakeWorld().Reset() leaves it alone, and nothing
// sets it back to false within the process.
bool g_served = false;

class FakeClassFactory : public IClassFactory {
 public:
  HRESULT CreateInstance(DRXBaseUnknown*, const IID& iid, void** out) override {
    *out = nullptr;
    BLXFakeOperatorWorld& world = FakeWorld();
    // Forwarding returns before a fake operator exists, so `live` and `calls` stay unchanged.
    if (world.creation == BLXFakeCreation::Forward) return DRXCreateInstance(world.forwardTo, nullptr, 0, iid, out);
    auto* object = new BLXFakeOperator();
    HRESULT hr = object->QueryInterface(iid, out);
    // Drops the creation reference. After a successful query the caller's reference keeps the
    // object alive; after a failed one this destroys it.
    object->Release();
    // Only the return code is replaced. `*out` keeps what the query stored, so with FailWithObject
    // the caller receives a failure together with an object it must release.
    if (world.creation == BLXFakeCreation::FailWithObject || world.creation == BLXFakeCreation::SucceedWithCode)
      hr = world.code;
    return hr;
  }
  HRESULT LockServer(int) override { return S_OK; }
};

HRESULT GetFakeClassObject(const CLSID& clsid, const IID& iid, void** out) {
  *out = nullptr;
  BLXFakeOperatorWorld& world = FakeWorld();
  // Recorded ahead of the refusal, so a refused class still appears in `requests`.
  world.requests.push_back(clsid);
  if (world.creation == BLXFakeCreation::RefuseClass) return world.code;
  auto* factory = new FakeClassFactory();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}
}  // namespace

BLXFakeOperatorWorld& FakeWorld() {
  static BLXFakeOperatorWorld world;
  return world;
}

void ServeOperatorClassesWithFake() {
  if (g_served) return;
  g_served = true;
  for (const CLSID* clsid : kServedClasses) {
    // Interface identifiers of the table are registered too; the factory
    // never asks for them, and a request would show up in `requests`.
    DRXRegisterClassObject(*clsid, &GetFakeClassObject);
  }
}

bool FakeServesOperatorClasses() {
  return g_served;
}

DRX_IMPLEMENT_CLASS(BLXFakeOperator, BLXITopologicalOperator)

BLXFakeOperator::BLXFakeOperator() {
  ++FakeWorld().live;
}

BLXFakeOperator::~BLXFakeOperator() {
  // Release every fake operator before Reset(): an operator that outlives it takes the zeroed
  // count to -1.
  --FakeWorld().live;
}

const DRXString* BLXFakeOperator::GetOperatorId() {
  static const DRXString id("BLXFakeOperator");
  return &id;
}

void BLXFakeOperator::SetFactory(DRXGeoFactory_var& factory) {
  FakeWorld().calls.push_back("SetFactory");
  factory_ = factory;
}

HRESULT BLXFakeOperator::GetFactory(DRXGeoFactory_var& factory) const {
  factory = factory_;
  return factory_ ? S_OK : E_FAIL;
}

void BLXFakeOperator::SetTopData(DRXTopData* topData) {
  BLXFakeOperatorWorld& world = FakeWorld();
  world.calls.push_back("SetTopData");
  world.topDataSeen = topData;
  // Captures the call order: true when a non-null factory was set before the top data, false when
  // SetTopData came first.
  world.factorySetAtTopData = static_cast<bool>(factory_);
}

void BLXFakeOperator::GetTopData(DRXTopData& topData) const {
  topData.SetSoftwareConfiguration(GetSoftwareConfiguration());
  topData.SetJournal(GetJournal());
}

HRESULT BLXFakeOperator::GetOutputBody(BLXBody_var& body) {
  body = nullptr;
  return E_FAIL;
}

HRESULT BLXFakeOperator::GetResult(BLXBody_var& body) {
  body = nullptr;
  return E_FAIL;
}

HRESULT BLXFakeOperator::GetOperatorVersion(const BLXUtlAlgorithmVersion*& version) const {
  const BLXFakeOperatorWorld& world = FakeWorld();
  // On a failing versionResult the caller's pointer is left untouched; otherwise each call creates
  // a new version object.
  if (SUCCEEDED(world.versionResult)) version = new BLXUtlAlgorithmVersion(kFakeComponentId, world.version);
  return world.versionResult;
}

HRESULT BLXFakeOperator::GetAllOperatorComponentVersions(DRXRawCollPV& versions) const {
  const BLXFakeOperatorWorld& world = FakeWorld();
  // Filled whatever componentVersionsResult says, so a test can pair a failure code with a
  // non-empty list.
  for (short v : world.componentVersions) versions.Append(new BLXUtlAlgorithmVersion(kFakeComponentId, v));
  return world.componentVersionsResult;
}
