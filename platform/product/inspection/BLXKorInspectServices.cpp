// Spec objects to kernel containers for the inspection components.
#include "BLXKorInspectServices.h"

#include <memory>

#include "BLXUtlHX2ToQrtMap.h"
#include "DRXPartModel.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtCopyFactory.h"

namespace {
// The cell of a B-rep reference as an entity of its own.
KorCgEntity* CellCopy(const KorBrEntity* cell) {
  // The entity built here holds a clone, so the caller owns the result and the referenced cell is
  // untouched. A null cell fails each cast and ends as null, which get_container treats as no
  // geometry rather than as an error.
  if (auto* face = dynamic_cast<const KorBrFace*>(cell)) return BLXUtlHX2ToQrtMap::face_copy_as_shell(face);
  if (auto* edge = dynamic_cast<const KorBrEdge*>(cell)) {
    // The wire takes its tolerance from the single edge it is built on.
    KorArray<KorBrEdge*> edges;
    edges.append(edge->clone());
    return new KorBrWire(edges, edge->tolerance());
  }
  if (auto* vertex = dynamic_cast<const KorBrVertex*>(cell)) return vertex->clone();
  return nullptr;
}
}  // namespace

namespace {
// The content of a body made from a container: the container, owned.
class BLXInspectBodyContent : public BLXBodyContent {
 public:
  // Takes ownership: the destructor destroys the container, which is why copying is deleted, as
  // two copies would destroy it twice.
  explicit BLXInspectBodyContent(KorBtContainer* container) : container_(container) {}
  ~BLXInspectBodyContent() override { KorBt_destroy_container(container_); }
  BLXInspectBodyContent(const BLXInspectBodyContent&) = delete;
  BLXInspectBodyContent& operator=(const BLXInspectBodyContent&) = delete;
  const KorBtContainer* container() const { return container_; }

 private:
  KorBtContainer* container_;
};
}  // namespace

HRESULT BLXKorInspectServices::CreateBLXBodyFromContainer(DRXGeoFactory_var& factory, KorBtContainer*& container,
                                                          BLXBody_var& body, bool) {
  if (!factory || !container) return E_FAIL;
  BLXBody_var made = factory->CreateBody();
  if (!made) return E_FAIL;
  // From here the content owns the container, so the caller's pointer is cleared next to keep it
  // from being released a second time. The returns above leave that pointer as it was.
  made->SetContent(std::make_shared<BLXInspectBodyContent>(container));
  container = nullptr;
  body = made;
  return S_OK;
}

const KorBtContainer* BLXKorInspectServices::GetBodyContainer(const BLXBody* body) {
  // The pointer is borrowed: it stays valid only as long as the content that owns it.
  const auto* content = body ? body->GetContentAs<BLXInspectBodyContent>() : nullptr;
  return content ? content->container() : nullptr;
}

BLXKorInspectServices::~BLXKorInspectServices() {
  // Pointers handed out by get_container dangle after this, so the services must outlive their
  // use.
  for (KorBtContainer* c : kept_) KorBt_destroy_container(c);
}

KorResult BLXKorInspectServices::get_container(DRXGeoFactory_var& factory, DRXBaseUnknown* object,
                                               KorBtContainer*& container, int mode, bool update, bool require_geometry,
                                               bool drop_points) {
  // Cleared before the first check, so that each failure return below leaves the caller with null.
  container = nullptr;
  if (!factory) return KorResult::failure("inspect services: no geometry factory");
  if (mode != 0) return KorResult::failure("inspect services: unknown plane map mode");
  auto* spec = object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
  if (!spec) return KorResult::failure("inspect services: not a spec object");
  // An object that is already up to date is not updated again. Without the flag, a stale result is
  // read as it stands.
  if (update && !spec->IsUpToDate() && FAILED(spec->Update()))
    return KorResult::failure("inspect services: update failed");
  auto* made = new KorBtContainer;
  if (spec->GetKind() == DRXSpecObject::Kind::BRepRef) {
    KorCgEntity* cell = CellCopy(spec->GetCell());
    // A null cell skips this branch and leaves the container empty, for the empty check below to
    // decide. A refused cell is not a member yet, so it is deleted separately from the container.
    if (cell && !made->add_member(cell).ok()) {
      delete cell;
      KorBt_destroy_container(made);
      return KorResult::failure("inspect services: cell not taken");
    }
  } else if (const KorBrContainer* geometry = spec->GetGeometry()) {
    KorBtCopyFactory copier;
    if (!copier.copy_container(geometry, made).ok()) {
      KorBt_destroy_container(made);
      return KorResult::failure("inspect services: copy failed");
    }
  }
  if (drop_points) {
    // Walks backwards so that a removal does not shift members still to be visited: with vertex,
    // shell, vertex, index 2 goes, 1 stays, 0 goes. Testing before the decrement also stops the
    // unsigned index at zero.
    for (std::size_t i = made->size(); i-- > 0;) {
      KorCgEntity* member = made->member(i);
      // Only direct members are tested, so vertices inside a wire or shell stay. The vertex is
      // deleted only once the container has let it go.
      if (dynamic_cast<KorBrVertex*>(member) && made->remove_member(member).ok()) delete member;
    }
  }
  // Also reached when drop_points removed the last member, for example for a reference to a
  // vertex.
  if (made->empty()) {
    KorBt_destroy_container(made);
    return require_geometry ? KorResult::failure("inspect services: no geometry") : KorResult::success();
  }
  // Only filled containers are kept; the failed and empty ones were destroyed above.
  kept_.push_back(made);
  container = made;
  return KorResult::success();
}

KorResult BLXKorInspectServices::get_containers(DRXGeoFactory_var& factory, const DRXListValDRXISpecObject_var& objects,
                                                std::vector<KorBtContainer*>& containers, int mode, bool update,
                                                bool require_geometry, bool drop_points) {
  containers.clear();
  KorResult result;
  for (int i = 1; i <= objects.Size(); ++i) {
    KorBtContainer* c = nullptr;
    KorResult r = get_container(factory, objects[i].get(), c, mode, update, require_geometry, drop_points);
    // A later failure replaces an earlier one: if objects 2 and 5 fail, the result of 5 is
    // returned. The loop goes on either way.
    if (r.failed()) result = r;
    // Pushed on failure too, so that containers[i - 1] answers to objects[i] of the 1-based list.
    containers.push_back(c);
  }
  return result;
}
