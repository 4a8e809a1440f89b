// The surface continuity record: samples, fixed data and the deep copy.
#include "KorDMSrfCont.h"

#include "KorAssert.h"
#include "KorCgCurve.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorSbQrtBSpline.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFillEvalFailed = 1218;
constexpr int kAtCopySamplesHeld = 1302;
constexpr int kAtCopySideOtherKind = 1331;

constexpr const char* kSrfContSource = "kordmsrfcont";

// Expresses the surface's motion along d as a cubic on [0, 1]: set.point is its first Bezier point
// and the three offsets lead from there to the other three. A null par takes the failure branch
// too.
void fill_side(const KorDMSurfacePar* par, const KorCgEntity& entity, const KorUVVec& d, KorDMSet& set) {
  Kor3dPoint point;
  Kor3dVector normal, su, sv, suu, suv, svv, suuu, suuv, suvv, svvv;
  if (!par || !par->srf_evaluate(entity, &point, &normal, &su, &sv, &suu, &suv, &svv, &suuu, &suuv, &suvv, &svvv)) {
    // A failed evaluation leaves the sample's fixed data as they were.
    qrt_soft_assertion(kSrfContSource, kAtFillEvalFailed);
    return;
  }
  const Kor3dVector d1 = get_dx(d, su, sv);
  const Kor3dVector d2 = get_d2x(d, d, suu, suv, svv);
  const Kor3dVector d3 = get_d3x(d, d, d, suuu, suuv, suvv, svvv);
  set.point = point;
  set.normal = Kor3dDirection(normal);
  // Bezier points from derivatives at 0: d1/3, then 2*d1/3 + d2/6, then d1 + d2/2 + d3/6. With d1
  // = d2 = d3 = 6 along one axis the offsets are 2, 5 and 10.
  set.offset1 = d1 * (1.0 / 3.0);
  set.offset2 = d1 * (2.0 / 3.0) + d2 * (1.0 / 6.0);
  set.offset3 = d1 + d2 * 0.5 + d3 * (1.0 / 6.0);
}

// A null entity or a coordinate system has no surface to evaluate, so fill_fix_data skips that
// side.
bool uses_side(const KorCgEntity* entity) {
  return entity && !is_coord_sys(entity);
}

}  // namespace

// The sample owns both parameters and the second fixed set; fix_set1 is held by value.
KorDMSrfContSingleData::~KorDMSrfContSingleData() {
  delete par1;
  delete par2;
  delete fix_set2;
}

KorDMSrfContData::KorDMSrfContData() {
  along_dirs1.set_size(2, KorUVVec());
  along_dirs2.set_size(2, KorUVVec());
  cross_dirs1.set_size(2, KorUVVec());
  cross_dirs2.set_size(2, KorUVVec());
}

KorDMSrfContData::~KorDMSrfContData() {
  clear_samples();
  delete edge_basis1;
  delete edge_basis2;
}

// The array holds owning raw pointers, so the samples are deleted before the array is emptied.
void KorDMSrfContData::clear_samples() {
  for (KorDMSrfContSingleData* s : samples) delete s;
  samples.clear();
}

// The two sides are filled independently, each from its own parameter and cross direction; null
// samples are skipped.
void KorDMSrfContData::fill_fix_data(const KorCgEntity* entity1, const KorCgEntity* entity2) {
  const std::size_t n = samples.size();
  if (uses_side(entity1))
    for (std::size_t i = 0; i < n; ++i)
      if (KorDMSrfContSingleData* s = samples[i]) fill_side(s->par1, *entity1, s->cross_dir1, s->fix_set1);
  if (uses_side(entity2))
    for (std::size_t i = 0; i < n; ++i)
      if (KorDMSrfContSingleData* s = samples[i]) {
        // Side 2 gets its set on first use and keeps it for later calls; it exists even if the
        // evaluation below then fails.
        if (!s->fix_set2) s->fix_set2 = new KorDMSet();
        fill_side(s->par2, *entity2, s->cross_dir2, *s->fix_set2);
      }
}

// The slots start as null because the destructor of KorDMSrfCont deletes whatever they hold.
KorDMSrfContWorkData::KorDMSrfContWorkData() {
  side_curves1.set_size(4, nullptr);
  side_curves2.set_size(4, nullptr);
}

KorDMSrfCont::KorDMSrfCont() = default;

KorDMSrfCont::~KorDMSrfCont() {
  for (KorCgCurve* c : work_data.side_curves1) delete c;
  for (KorCgCurve* c : work_data.side_curves2) delete c;
}

// The objects are shared with the source, while samples, parameters, fixed sets and bases are
// duplicated so that both records can delete their own. work_data is not copied.
void KorDMSrfCont::copy(const KorDMSrfCont& other) {
  if (this == &other) return;
  object1 = other.object1;
  object2 = other.object2;
  srf_edge_info1 = other.srf_edge_info1;
  srf_edge_info2 = other.srf_edge_info2;
  edge_object1 = other.edge_object1;
  edge_object2 = other.edge_object2;
  // The target is expected to hold no samples; if it does, that is reported and they are
  // discarded.
  if (!data.samples.empty()) qrt_soft_assertion(kSrfContSource, kAtCopySamplesHeld);
  data.clear_samples();
  if (object1 || object2) {
    const std::size_t n = other.data.samples.size();
    // A sample is made for every index, even where the source has null, so indices agree and the
    // loops below can write without testing the target.
    for (std::size_t i = 0; i < n; ++i) data.samples.append(new KorDMSrfContSingleData());
    const KorDMObject* sides[2] = {object1, object2};
    for (int side = 0; side < 2; ++side) {
      const KorDMObject* object = sides[side];
      if (!object) continue;
      // A coordinate system has no surface parameters to copy and is passed over silently; another
      // kind is reported and passed over.
      if (!object->is_surface() && !object->is_face()) {
        if (!object->is_coord_sys()) qrt_soft_assertion(kSrfContSource, kAtCopySideOtherKind);
        continue;
      }
      for (std::size_t i = 0; i < n; ++i) {
        const KorDMSrfContSingleData* from = other.data.samples[i];
        KorDMSrfContSingleData* to = data.samples[i];
        if (!from) continue;
        const KorDMSurfacePar* par = side == 0 ? from->par1 : from->par2;
        KorDMSurfacePar* fresh = par ? new KorDMSurfacePar(par->get_uv()) : nullptr;
        if (side == 0) {
          to->par1 = fresh;
          to->t1 = from->t1;
          to->cross_dir1 = from->cross_dir1;
        } else {
          to->par2 = fresh;
          to->t2 = from->t2;
          to->cross_dir2 = from->cross_dir2;
        }
      }
    }
    data.along_dirs1 = other.data.along_dirs1;
    data.along_dirs2 = other.data.along_dirs2;
    data.cross_dirs1 = other.data.cross_dirs1;
    data.cross_dirs2 = other.data.cross_dirs2;
    // The self-copy test at the top matters here: without it the bases would be freed just before
    // being read.
    delete data.edge_basis1;
    delete data.edge_basis2;
    data.edge_basis1 = other.data.edge_basis1 ? new KorSbQrtBSpline(*other.data.edge_basis1) : nullptr;
    data.edge_basis2 = other.data.edge_basis2 ? new KorSbQrtBSpline(*other.data.edge_basis2) : nullptr;
    // These values do not depend on the kind of either side, so they are copied even for samples
    // whose side was skipped above.
    for (std::size_t i = 0; i < n; ++i) {
      const KorDMSrfContSingleData* from = other.data.samples[i];
      KorDMSrfContSingleData* to = data.samples[i];
      if (!from) continue;
      to->offset = from->offset;
      to->cos_angle = from->cos_angle;
      to->sin_angle = from->sin_angle;
      to->fix_set1 = from->fix_set1;
      if (from->fix_set2) to->fix_set2 = new KorDMSet(*from->fix_set2);
    }
  }
  cont_info.pos_info = other.cont_info.pos_info;
  cont_info.tan_info = other.cont_info.tan_info;
  cont_info.cur_info = other.cont_info.cur_info;
  cont_info.tor_info = other.cont_info.tor_info;
  cont_info.fixed1 = other.cont_info.fixed1;
  cont_info.fixed2 = other.cont_info.fixed2;
  // Neither array is resized: only entries present in both are updated, two at most, and only
  // active and lead are carried over.
  for (std::size_t i = 0; i < 2 && i < mod_info.size() && i < other.mod_info.size(); ++i) {
    mod_info[i].active = other.mod_info[i].active;
    mod_info[i].lead = other.mod_info[i].lead;
  }
}
