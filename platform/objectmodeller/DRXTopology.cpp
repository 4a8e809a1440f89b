// Host topology of a body: domains, cells and face surfaces over the body's
// kernel shells and wires.
#include "DRXTopology.h"

#include <cmath>

#include "DRXObjectModeler.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrUtils.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"

namespace {
// The host surface a face copy keeps from its original.
class DRXHostSurfaceMark : public KorAttrib {
 public:
  // The mark only points at the surface: neither it nor a clone keeps the surface alive.
  explicit DRXHostSurfaceMark(const KorCgSurface* original) : original_(original) {}
  // The address of this static string is the identity of the type. The first test in isA compares
  // pointers, so another KorString with the same text does not match it.
  static const KorString* type_id() {
    static const KorString id("DRXHostSurfaceMark");
    return &id;
  }
  bool isA(const KorString* type_name) const override { return type_name == type_id() || KorAttrib::isA(type_name); }
  KorDynObj* clone() const override { return new DRXHostSurfaceMark(*this); }
  const KorCgSurface* original() const noexcept { return original_; }

 private:
  const KorCgSurface* original_;
};

int TopTypeOfCell(const KorBrEntity* entity) {
  if (KorBrFace::cast(entity)) return DRXFaceTypeId;
  if (KorBrEdge::cast(entity)) return DRXEdgeTypeId;
  return 0;
}

int TopTypeOfDomain(const KorBrEntity* entity) {
  if (KorBrShell::cast(entity)) return DRXShellTypeId;
  if (KorBrWire::cast(entity)) return DRXWireTypeId;
  return 0;
}

// The cells of a domain's entity with their orientations, in kernel order.
void TopCellsOf(const KorBrEntity* entity, std::vector<const KorBrEntity*>& cells, std::vector<short>& senses) {
  // Both lists grow in step: senses[i] belongs to cells[i]. An entity that is neither shell nor
  // wire leaves both empty.
  cells.clear();
  senses.clear();
  if (const KorBrShell* shell = KorBrShell::cast(entity)) {
    for (std::size_t i = 0; i < shell->n_faces(); ++i) {
      cells.push_back(shell->face(i));
      senses.push_back(static_cast<short>(shell->face(i)->orientation_to_shell()));
    }
  } else if (const KorBrWire* wire = KorBrWire::cast(entity)) {
    for (std::size_t i = 0; i < wire->n_edges(); ++i) {
      cells.push_back(wire->edge(i));
      senses.push_back(wire->is_forward(i) ? 1 : -1);
    }
  }
}
}  // namespace

HRESULT DRXSurface::EvalNormal(const DRXSurParam& at, DRXMathVector& normal) const {
  if (!surface_ || !std::isfinite(at.u) || !std::isfinite(at.v)) return E_FAIL;
  Kor3dVector n;
  // The kernel writes into a local, so a failed evaluation leaves the caller's normal as it was.
  if (!surface_->normal(KorUVPar(at.u, at.v), n)) return E_FAIL;
  normal = DRXMathVector(n.x(), n.y(), n.z());
  return S_OK;
}

HRESULT DRXSurface::EvalPoint(const DRXSurParam& at, DRXMathPoint& point) const {
  if (!surface_ || !std::isfinite(at.u) || !std::isfinite(at.v)) return E_FAIL;
  const Kor3dPoint p = surface_->position(KorUVPar(at.u, at.v));
  point = DRXMathPoint(p.x(), p.y(), p.z());
  return S_OK;
}

DRXTopObject::~DRXTopObject() = default;

bool DRXKeepHostSurface(KorBrFace* copy, const KorCgSurface* original) {
  if (!copy) return false;
  while (KorAttrib* mark = copy->find_attrib(DRXHostSurfaceMark::type_id())) copy->remove_attrib(mark);
  // Earlier marks are gone by now, so a face carries at most one of them. A null original
  // therefore just unmarks the face, and its own geometry identifies it again.
  if (original) copy->add_attrib(new DRXHostSurfaceMark(original));
  return true;
}

const KorCgSurface* DRXHostSurfaceOf(const KorBrFace* face) {
  if (!face) return nullptr;
  const auto* mark = dynamic_cast<const DRXHostSurfaceMark*>(face->find_attrib(DRXHostSurfaceMark::type_id()));
  return mark ? mark->original() : face->geometry();
}

// The surface gets two pointers: the face's own geometry, which is evaluated, and the marked
// original, which only serves as identity. For an edge, or a face without geometry, surface_ stays
// null and GetSurface answers null.
DRXCell::DRXCell(const KorBrEntity* entity) : DRXTopObject(entity), typeId_(TopTypeOfCell(entity)) {
  if (const KorBrFace* face = KorBrFace::cast(entity); face && face->geometry())
    surface_ = std::make_unique<DRXSurface>(face->geometry(), DRXHostSurfaceOf(face));
}

DRXCell::~DRXCell() = default;

DRXSurface* DRXCell::GetSurface(int) const {
  return surface_.get();
}

HRESULT DRXCell::GetParamInside(DRXSurParam& at) const {
  const KorBrFace* face = KorBrFace::cast(GetKorEntity());
  if (!face || !face->geometry()) return E_FAIL;
  // With its natural boundary the face fills its whole parameter box, so the middle needs no
  // inside test: ranges 0..2 and 0..4 give (1, 2).
  if (face->natural_boundary()) {
    at = DRXSurParam{face->range_u().mid(), face->range_v().mid()};
    return S_OK;
  }
  KorInterval u, v;
  if (KorBrUtils::KorBrFace_GetUVRanges(face, u, v).failed()) return E_FAIL;
  KorUVPar inside(u.mid(), v.mid());
  // For a ring with the box 0..4 by 0..4 the middle (2, 2) lies in the hole, so the kernel is
  // asked for another point. The caller's parameter is written only once a point is accepted.
  if (!face->param_in_face(inside) && KorBrUtils::KorBrFace_GetInsideUv(face, inside).failed()) return E_FAIL;
  at = DRXSurParam{inside.u(), inside.v()};
  return S_OK;
}

DRXDomain::DRXDomain(const KorBrEntity* entity) : DRXTopObject(entity), typeId_(TopTypeOfDomain(entity)) {}

DRXDomain::~DRXDomain() = default;

// Brings the cells in line with the kernel entity, and runs at the start of both cell queries.
// While faces or edges and their senses are unchanged the DRXCell objects are kept, so pointers
// handed out earlier stay good.
void DRXDomain::Refresh() const {
  std::vector<const KorBrEntity*> now;
  std::vector<short> senses;
  TopCellsOf(GetKorEntity(), now, senses);
  // A changed sense alone also gets past this test, and then every cell is rebuilt, not just the
  // one that changed; all earlier DRXCell pointers are dead after that.
  if (now == sources_ && senses == orientations_) return;
  cells_.clear();
  for (const KorBrEntity* cell : now) cells_.push_back(std::make_unique<DRXCell>(cell));
  sources_ = std::move(now);
  orientations_ = std::move(senses);
}

int DRXDomain::GetNbCells() const {
  Refresh();
  return static_cast<int>(cells_.size());
}

DRXCell* DRXDomain::GetCell(int i, short* orientation) const {
  Refresh();
  // Numbers start at 1 and vectors at 0: with six cells, 1 reads index 0, 6 reads index 5, and 0
  // or 7 answers null before the orientation is written.
  if (i < 1 || i > static_cast<int>(cells_.size())) return nullptr;
  if (orientation) *orientation = orientations_[static_cast<std::size_t>(i - 1)];
  return cells_[static_cast<std::size_t>(i - 1)].get();
}

// ---- the domains of a body

void DRXBody::RefreshDomains() const {
  std::vector<const KorBrEntity*> now;
  for (std::size_t m = 0; m < container_->size(); ++m) {
    const auto* entity = dynamic_cast<const KorBrEntity*>(container_->member(m));
    // Members that are neither shell nor wire are skipped, so a domain number is not a member
    // index: for the members curve, shell, wire, domain 1 is the shell at member 1 and domain 2
    // the wire at member 2.
    if (TopTypeOfDomain(entity) != 0) now.push_back(entity);
  }
  // Only the entity pointers are compared. A shell that gains or loses a face keeps its DRXDomain,
  // which notices the change itself in DRXDomain::Refresh.
  if (now == domainSources_) return;
  domains_.clear();
  for (const KorBrEntity* entity : now) domains_.push_back(std::make_unique<DRXDomain>(entity));
  domainSources_ = std::move(now);
}

int DRXBody::GetNbDomains() const {
  RefreshDomains();
  return static_cast<int>(domains_.size());
}

DRXDomain* DRXBody::GetDomain(int i, int) const {
  // Refreshing before the range check makes the limit follow the body's present members, but it
  // may also destroy domains handed out before the members changed.
  RefreshDomains();
  if (i < 1 || i > static_cast<int>(domains_.size())) return nullptr;
  return domains_[static_cast<std::size_t>(i - 1)].get();
}
