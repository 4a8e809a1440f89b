// Surface corners: corner data of the objects meeting at a surface-mesh
// vertex, their continuity entries, the queries of the edge adjustment and
// the second and third order forms.
#include "KorDMSrfCorner.h"

#include <cmath>

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMTopoDiffGeom.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtObjDataNotSurface = 611;
constexpr int kAtObjDataNotCoordSys = 640;
constexpr int kAtInitParallelDirs = 702;
constexpr int kAtFixedIndex = 731;
constexpr int kAtEmptyObjects = 781;
constexpr int kAtEmptyConts = 790;
constexpr int kAtCopyObjectsHeld = 846;
constexpr int kAtCopyContsHeld = 853;
constexpr int kAtGetDataUnknown = 905;
constexpr int kAtGetDataEval = 930;
constexpr int kAtCurveInfoPair = 980;
constexpr int kAt3rdFFParallel = 1101;

constexpr const char* kSrfCornerSource = "kordmsrfcorner";
// Directions whose determinant is not above this are treated as parallel.
constexpr double kParallelDirs = 1e-10;

// Wraps an index into 0..n-1. The remainder takes the sign of i in C++, hence the correction: with
// n = 4, -1 gives 3 and 5 gives 1. n must not be zero, so callers test for an empty array first.
int cyclic(int i, std::size_t n) {
  const long m = static_cast<long>(n);
  long r = static_cast<long>(i) % m;
  if (r < 0) r += m;
  return static_cast<int>(r);
}

// The rotation matrix taking unit `from` to unit `to` applied to v.
Kor3dVector rotate(const Kor3dVector& f, const Kor3dVector& t, const Kor3dVector& v) {
  // Between vectors, * is the cross product and % the dot product. For unit inputs these give the
  // sine and cosine of the turn.
  const Kor3dVector axis = f * t;
  const double sine = axis.length();
  const double cosine = f % t;
  // With almost no sine the axis cannot be normalised, so equal and opposite directions are
  // handled apart.
  if (sine <= 1e-15 * (1.0 + std::fabs(cosine))) {
    if (cosine > 0.0) return v;
    // Opposite directions: a half turn about an axis orthogonal to `from`.
    const Kor3dVector k = Kor3d_orthogonal_vector(f).normalized();
    return 2.0 * (k % v) * k - v;
  }
  const Kor3dVector k = axis * (1.0 / sine);
  // Rodrigues' formula. Turning x to y gives k = z, sine 1 and cosine 0, so v = x becomes z * x =
  // y.
  return v * cosine + (k * v) * sine + k * ((k % v) * (1.0 - cosine));
}

// slot selects the entity: true is the stored one, false the working one.
const KorCgEntity* slot_entity(const KorDMObject* object, bool slot) {
  return slot ? object->get_stored_entity() : object->get_working_entity();
}

}  // namespace

// ---- corner data ------------------------------------------------------------------------------

KorDMCornerObjData::KorDMCornerObjData(KorDMObject* obj, KorDMPar*& given) : object(obj) {
  reference.set_size(2, false);
  if (!obj || (!obj->is_surface() && !obj->is_face())) qrt_soft_assertion(kSrfCornerSource, kAtObjDataNotSurface);
  // Ownership of the parameter moves here, and the caller's pointer is cleared so that it is not
  // deleted twice. This happens even when the object kind was reported.
  par = given;
  given = nullptr;
}

// A coordinate system supplies its data directly from the frame and brings no parameter, which is
// why get_data falls back to the stored values for it.
KorDMCornerObjData::KorDMCornerObjData(KorDMObject* obj) : object(obj) {
  reference.set_size(2, false);
  Kor3dCoordSys frame;
  if (!obj || !obj->is_coord_sys() || !obj->get_coord_sys(frame)) {
    qrt_soft_assertion(kSrfCornerSource, kAtObjDataNotCoordSys);
    return;
  }
  position = frame.origin();
  const Kor3dVector z = frame.z_axis();
  // A zero or non-finite axis cannot become a direction; the normal then keeps its initial value.
  if (z.length() > 0.0 && std::isfinite(z.length())) normal = Kor3dDirection(z);
  d1 = frame.x_axis();
  d2 = frame.y_axis();
  // The frame binds position, first derivatives and normal; the flags of second and third order
  // are left alone.
  pos_fixed = d1_fixed = d2_fixed = d1_dir_fixed = d2_dir_fixed = normal_fixed = true;
}

// par has to be null before the assignment, which deletes the old one.
KorDMCornerObjData::KorDMCornerObjData(const KorDMCornerObjData& other) : par(nullptr) {
  *this = other;
}

// Duplicates the parameter but shares the object. Only a KorDMSurfacePar is duplicated; with any
// other kind, or none, par becomes null.
KorDMCornerObjData& KorDMCornerObjData::operator=(const KorDMCornerObjData& other) {
  if (this == &other) return *this;
  const auto* uv = dynamic_cast<const KorDMSurfacePar*>(other.par);
  KorDMPar* fresh = uv ? new KorDMSurfacePar(uv->get_uv()) : nullptr;
  delete par;
  par = fresh;
  object = other.object;
  reference = other.reference;
  dir1 = other.dir1;
  dir2 = other.dir2;
  u_in_dirs = other.u_in_dirs;
  v_in_dirs = other.v_in_dirs;
  reversed = other.reversed;
  for (int i = 0; i < NFixed; ++i) fixed(i) = other.fixed(i);
  position = other.position;
  d1 = other.d1;
  d2 = other.d2;
  d11 = other.d11;
  d12 = other.d12;
  d22 = other.d22;
  d111 = other.d111;
  d112 = other.d112;
  d122 = other.d122;
  d222 = other.d222;
  normal = other.normal;
  return *this;
}

KorDMCornerObjData::~KorDMCornerObjData() {
  delete par;
}

// Gives writable access by index, from 0 for the position to 12 for the normal. set_fixed relies
// on this order. An index out of range is reported and yields a scratch flag, reset to false each
// time, so a stray write reaches no real flag.
bool& KorDMCornerObjData::fixed(int i) {
  bool* flags[NFixed] = {&pos_fixed, &d1_fixed,   &d2_fixed,   &d1_dir_fixed, &d2_dir_fixed, &d11_fixed,   &d12_fixed,
                         &d22_fixed, &d111_fixed, &d112_fixed, &d122_fixed,   &d222_fixed,   &normal_fixed};
  if (i < 0 || i >= NFixed) {
    qrt_soft_assertion(kSrfCornerSource, kAtFixedIndex);
    scratch_flag_ = false;
    return scratch_flag_;
  }
  return *flags[i];
}

bool KorDMCornerObjData::fixed(int i) const {
  return const_cast<KorDMCornerObjData*>(this)->fixed(i);
}

// A shorter array leaves the remaining flags as they were; entries past NFixed are ignored.
void KorDMCornerObjData::set_fixed(const KorArray<bool>& flags) {
  for (std::size_t i = 0; i < flags.size() && i < static_cast<std::size_t>(NFixed); ++i)
    fixed(static_cast<int>(i)) = flags[i];
}

// Evaluates the working surface at par, converts the u and v derivatives to derivatives along dir1
// and dir2, and then inverts that change of directions for get_data. Coordinate systems return at
// once, since their constructor has already filled the data.
void KorDMCornerObjData::init_data() {
  if (!object || object->is_coord_sys()) return;
  Kor3dVector su, sv, suu, suv, svv, suuu, suuv, suvv, svvv;
  if (const auto* uv = dynamic_cast<const KorDMSurfacePar*>(par)) {
    const KorCgEntity* entity = object->get_working_entity();
    Kor3dVector n;
    if (entity) {
      uv->srf_evaluate(*entity, &position, &n, &su, &sv, &suu, &suv, &svv, &suuu, &suuv, &suvv, &svvv);
      if (n.length() > 0.0) normal = Kor3dDirection(n);
    }
  }
  d1 = get_dx(dir1, su, sv);
  d2 = get_dx(dir2, su, sv);
  d11 = get_d2x(dir1, dir1, suu, suv, svv);
  d12 = get_d2x(dir1, dir2, suu, suv, svv);
  d22 = get_d2x(dir2, dir2, suu, suv, svv);
  d111 = get_d3x(dir1, dir1, dir1, suuu, suuv, suvv, svvv);
  d112 = get_d3x(dir1, dir1, dir2, suuu, suuv, suvv, svvv);
  d122 = get_d3x(dir1, dir2, dir2, suuu, suuv, suvv, svvv);
  d222 = get_d3x(dir2, dir2, dir2, suuu, suuv, suvv, svvv);
  // The determinant of dir1 and dir2 in the uv plane; its sign tells which way dir1 turns to dir2.
  const double m = dir1.du() * dir2.dv() - dir1.dv() * dir2.du();
  // Written as a negation so that a NaN determinant is caught as well.
  if (!(std::fabs(m) > kParallelDirs)) {
    qrt_soft_assertion(kSrfCornerSource, kAtInitParallelDirs);
    u_in_dirs = KorUVVec();
    v_in_dirs = KorUVVec();
    reversed = m < 0.0;
    return;
  }
  // Writes the u and v unit steps as combinations of dir1 and dir2. For dir1 = (2, 0) and dir2 =
  // (1, 1), m is 2, giving (0.5, 0) and (-0.5, 1): indeed -0.5 * (2, 0) + (1, 1) = (0, 1).
  u_in_dirs = KorUVVec(dir2.dv() / m, -dir1.dv() / m);
  v_in_dirs = KorUVVec(-dir2.du() / m, dir1.du() / m);
  reversed = m < 0.0;
}

// Turns the first derivatives by the rotation that takes one normal to the other, which keeps
// their lengths. A derivative stays if it or its direction is fixed, and higher derivatives are
// not turned. A null normal on either side means no change.
void KorDMCornerObjData::apply_normal_change(const Kor3dDirection& from, const Kor3dDirection& to) {
  if (from.is_null() || to.is_null()) return;
  if (!d1_fixed && !d1_dir_fixed) d1 = rotate(from.vector(), to.vector(), d1);
  if (!d2_fixed && !d2_dir_fixed) d2 = rotate(from.vector(), to.vector(), d2);
  if (!normal_fixed) normal = to;
}

// ---- corner -----------------------------------------------------------------------------------

KorDMSrfCorner::KorDMSrfCorner() {
  // One flag per slot, working first and stored second, as get_data reads them.
  adjusting.set_size(2, false);
}

// The corner owns both kinds of entries, though not the objects they refer to.
KorDMSrfCorner::~KorDMSrfCorner() {
  for (KorDMCornerObjData* d : objects) delete d;
  for (KorDMCornerContData* c : conts) delete c;
}

KorDMObject* KorDMSrfCorner::obj(int i) {
  KorDMCornerObjData* d = (*this)[i];
  return d ? d->object : nullptr;
}

// Indices are cyclic, so neighbours can be asked for as i - 1 and i + 1 without wrapping. The
// reference lets a caller replace the entry. An empty corner is reported and gives a null pointer
// that is reset on each such call.
KorDMCornerObjData*& KorDMSrfCorner::operator[](int i) {
  if (objects.empty()) {
    qrt_soft_assertion(kSrfCornerSource, kAtEmptyObjects);
    null_obj_ = nullptr;
    return null_obj_;
  }
  return objects[static_cast<std::size_t>(cyclic(i, objects.size()))];
}

KorDMCornerContData*& KorDMSrfCorner::operator()(int i) {
  if (conts.empty()) {
    qrt_soft_assertion(kSrfCornerSource, kAtEmptyConts);
    null_cont_ = nullptr;
    return null_cont_;
  }
  return conts[static_cast<std::size_t>(cyclic(i, conts.size()))];
}

// Takes ownership and clears the caller's pointer; null is ignored.
void KorDMSrfCorner::append(KorDMCornerObjData*& d) {
  if (!d) return;
  objects.append(d);
  d = nullptr;
}

// Deletes all entries of the object and also drops null entries. The others keep their order,
// which defines who is whose neighbour.
void KorDMSrfCorner::remove(KorDMObject* object) {
  KorArray<KorDMCornerObjData*> kept;
  for (KorDMCornerObjData* d : objects) {
    if (d && d->object == object) {
      delete d;
    } else if (d) {
      kept.append(d);
    }
  }
  objects = kept;
}

// Entries are duplicated, while the objects stay shared. A target that already holds entries is
// reported and its old ones are deleted.
void KorDMSrfCorner::copy(const KorDMSrfCorner& other) {
  if (this == &other) return;
  if (!objects.empty()) qrt_soft_assertion(kSrfCornerSource, kAtCopyObjectsHeld);
  for (KorDMCornerObjData* d : objects) delete d;
  objects.clear();
  // Null entries are kept as null so that the cyclic indices match the source.
  for (const KorDMCornerObjData* d : other.objects) objects.append(d ? new KorDMCornerObjData(*d) : nullptr);
  if (!conts.empty()) qrt_soft_assertion(kSrfCornerSource, kAtCopyContsHeld);
  for (KorDMCornerContData* c : conts) delete c;
  conts.clear();
  for (const KorDMCornerContData* c : other.conts) conts.append(c ? new KorDMCornerContData(*c) : nullptr);
  adjusting = other.adjusting;
}

// Delivers the point and the derivatives up to third order along a and b, both given in uv. Both
// sources, stored data and fresh evaluation, are first brought to u and v derivatives, so one set
// of formulas serves them. For an unknown object the outputs are not written.
void KorDMSrfCorner::get_data(const KorDMObject* object, bool slot, const KorUVVec& a, const KorUVVec& b,
                              Kor3dPoint& point, Kor3dVector& da, Kor3dVector& db, Kor3dVector& daa, Kor3dVector& dab,
                              Kor3dVector& dbb, Kor3dVector& daaa, Kor3dVector& daab, Kor3dVector& dabb,
                              Kor3dVector& dbbb) {
  const KorDMCornerObjData* d = nullptr;
  for (const KorDMCornerObjData* e : objects)
    if (e && e->object == object) {
      d = e;
      break;
    }
  if (!d || !object) {
    qrt_soft_assertion(kSrfCornerSource, kAtGetDataUnknown);
    return;
  }
  Kor3dVector su, sv, suu, suv, svv, suuu, suuv, suvv, svvv;
  // While a slot is being adjusted, the corner's own data are used instead of its surface.
  const bool adjusting_slot = adjusting.size() > (slot ? 1u : 0u) && adjusting[slot ? 1 : 0];
  const auto* uv = dynamic_cast<const KorDMSurfacePar*>(d->par);
  if (adjusting_slot || !uv) {
    // The stored data (a coordinate system has no parameter to evaluate).
    const KorUVVec& u = d->u_in_dirs;
    const KorUVVec& v = d->v_in_dirs;
    point = d->position;
    // The stored derivatives run along dir1 and dir2, so u_in_dirs and v_in_dirs from init_data
    // convert them back. With u_in_dirs = (0.5, 0), su is half of d1 and suu a quarter of d11.
    su = get_dx(u, d->d1, d->d2);
    sv = get_dx(v, d->d1, d->d2);
    suu = get_d2x(u, u, d->d11, d->d12, d->d22);
    suv = get_d2x(u, v, d->d11, d->d12, d->d22);
    svv = get_d2x(v, v, d->d11, d->d12, d->d22);
    suuu = get_d3x(u, u, u, d->d111, d->d112, d->d122, d->d222);
    suuv = get_d3x(u, u, v, d->d111, d->d112, d->d122, d->d222);
    suvv = get_d3x(u, v, v, d->d111, d->d112, d->d122, d->d222);
    svvv = get_d3x(v, v, v, d->d111, d->d112, d->d122, d->d222);
  } else {
    const KorCgEntity* entity = slot_entity(object, slot);
    if (!entity || !uv->srf_evaluate(*entity, &point, nullptr, &su, &sv, &suu, &suv, &svv, &suuu, &suuv, &suvv, &svvv))
      qrt_soft_assertion(kSrfCornerSource, kAtGetDataEval);
  }
  da = get_dx(a, su, sv);
  db = get_dx(b, su, sv);
  daa = get_d2x(a, a, suu, suv, svv);
  dab = get_d2x(a, b, suu, suv, svv);
  dbb = get_d2x(b, b, suu, suv, svv);
  daaa = get_d3x(a, a, a, suuu, suuv, suvv, svvv);
  daab = get_d3x(a, a, b, suuu, suuv, suvv, svvv);
  dabb = get_d3x(a, b, b, suuu, suuv, suvv, svvv);
  dbbb = get_d3x(b, b, b, suuu, suuv, suvv, svvv);
}

// One object P, its neighbour Q and three continuity indices: s for their shared boundary, a for
// P's other boundary and b for Q's. Continuity entry i lies between objects i and i + 1.
struct KorDMSrfCorner::Pair {
  const KorDMCornerObjData* p = nullptr;
  const KorDMCornerObjData* q = nullptr;
  bool p_before = true;  // P is O_i (before the boundary)
  int a = 0, s = 0, b = 0;
};

// Looks for the two objects as cyclic neighbours in either order; the first match wins. Among four
// objects, asking for 3 and 0 matches at i = 3 with a = 2, s = 3 and b = 4, which operator() wraps
// to 0. A miss is reported, and the callers then leave their outputs unchanged.
bool KorDMSrfCorner::find_pair(const KorDMObject* object, const KorDMObject* other, Pair& pair) {
  const int n = static_cast<int>(objects.size());
  if (object && n > 0) {
    for (int i = 0; i < n; ++i) {
      const KorDMObject* oi = obj(i);
      const KorDMObject* on = obj(i + 1);
      if (oi == object && on == other) {
        pair = {(*this)[i], (*this)[i + 1], true, i - 1, i, i + 1};
        return true;
      }
      if (on == object && oi == other) {
        pair = {(*this)[i + 1], (*this)[i], false, i + 1, i, i - 1};
        return true;
      }
    }
  }
  qrt_soft_assertion(kSrfCornerSource, kAtCurveInfoPair);
  return false;
}

namespace {

// Fixed derivatives seen from the shared boundary: along1 to along3 are of order one to three
// along it; cross1 and cross2 differentiate once across and once or twice along it; cross3 twice
// across and once along.
struct Flags {
  bool along1 = false, along2 = false, along3 = false, cross1 = false, cross2 = false, cross3 = false;
};

// before: the data's object lies before the shared boundary (O_i).
Flags flags_of(const KorDMCornerObjData* d, bool before) {
  Flags f;
  if (!d) return f;
  if (before) {
    // Before the boundary it runs in direction 2, after it in direction 1, so the two branches
    // exchange the indices: cross2 is d122 here and d112 there.
    f.along1 = d->d2_fixed || d->d2_dir_fixed || d->normal_fixed;
    f.along2 = d->d22_fixed;
    f.along3 = d->d222_fixed;
    f.cross2 = d->d122_fixed;
    f.cross3 = d->d112_fixed;
  } else {
    f.along1 = d->d1_fixed || d->d1_dir_fixed || d->normal_fixed;
    f.along2 = d->d11_fixed;
    f.along3 = d->d111_fixed;
    f.cross2 = d->d112_fixed;
    f.cross3 = d->d122_fixed;
  }
  // The mixed derivative d12 is symmetric, so it serves both cases.
  f.cross1 = d->d12_fixed;
  return f;
}

}  // namespace

// Tells which derivatives of the shared boundary curve are bound at the corner, by fixed data or
// by continuity on both boundaries of one object.
void KorDMSrfCorner::get_g0_curve_info(const KorDMObject* object, const KorDMObject* other, bool& first, bool& second,
                                       bool& third) {
  Pair pr;
  if (!find_pair(object, other, pr)) return;
  auto level = [&](int x, int KorDMCornerContData::*field) {
    // The empty test comes first because operator() reports an empty array; a missing entry counts
    // as no continuity.
    const KorDMCornerContData* c = conts.empty() ? nullptr : (*this)(x);
    return c && c->*field >= 2;
  };
  const KorDMCornerContData* cs = conts.empty() ? nullptr : (*this)(pr.s);
  // Q's conditions reach P only through this link across the shared boundary; without it only P's
  // own count.
  const bool link = cs && cs->pos_info >= 2 && cs->pos_info != 5 && cs->tan_info != 6;
  auto cur2 = [&](int x, int y) {
    return level(x, &KorDMCornerContData::cur_info) && level(y, &KorDMCornerContData::cur_info);
  };
  auto tan2 = [&](int x, int y) {
    return level(x, &KorDMCornerContData::tan_info) && level(y, &KorDMCornerContData::tan_info);
  };
  const Flags p = flags_of(pr.p, pr.p_before), q = flags_of(pr.q, !pr.p_before);
  // Evaluated from the highest order down, so that a bound derivative also binds the lower ones.
  // If only P's second derivative along the boundary is fixed, third is false while second and
  // first are true.
  third = p.along3 || cur2(pr.a, pr.s) || (link && (q.along3 || cur2(pr.s, pr.b)));
  second = third || p.along2 || tan2(pr.a, pr.s) || (link && (q.along2 || tan2(pr.s, pr.b)));
  first = second || p.along1 || (link && q.along1);
}

// Does the same for the derivative across the boundary: first concerns its change along the
// boundary and second the next order. Curvature entries of at least 2 on both boundaries of an
// object bind second, and through it first.
void KorDMSrfCorner::get_g1_curve_info(const KorDMObject* object, const KorDMObject* other, bool& first, bool& second) {
  Pair pr;
  if (!find_pair(object, other, pr)) return;
  auto level = [&](int x, int KorDMCornerContData::*field) {
    const KorDMCornerContData* c = conts.empty() ? nullptr : (*this)(x);
    return c && c->*field >= 2;
  };
  const KorDMCornerContData* cs = conts.empty() ? nullptr : (*this)(pr.s);
  const bool link = cs && cs->pos_info >= 2 && cs->pos_info != 5 && cs->tan_info != 6;
  auto both = [&](int x, int y, int KorDMCornerContData::*field) { return level(x, field) && level(y, field); };
  const Flags p = flags_of(pr.p, pr.p_before), q = flags_of(pr.q, !pr.p_before);
  second = p.cross2 || both(pr.a, pr.s, &KorDMCornerContData::cur_info) ||
           (link && (q.cross2 || both(pr.s, pr.b, &KorDMCornerContData::cur_info)));
  first = second || p.cross1 || both(pr.a, pr.s, &KorDMCornerContData::tan_info) ||
          (link && (q.cross1 || both(pr.s, pr.b, &KorDMCornerContData::tan_info)));
}

// Only one order remains for the second derivative across the boundary, bound by cross3 or by a
// pair of curvature entries.
void KorDMSrfCorner::get_g2_curve_info(const KorDMObject* object, const KorDMObject* other, bool& first) {
  Pair pr;
  if (!find_pair(object, other, pr)) return;
  auto cur = [&](int x) {
    const KorDMCornerContData* c = conts.empty() ? nullptr : (*this)(x);
    return c && c->cur_info >= 2;
  };
  const KorDMCornerContData* cs = conts.empty() ? nullptr : (*this)(pr.s);
  const bool link = cs && cs->pos_info >= 2 && cs->pos_info != 5 && cs->tan_info != 6;
  const Flags p = flags_of(pr.p, pr.p_before), q = flags_of(pr.q, !pr.p_before);
  first = p.cross3 || (cur(pr.a) && cur(pr.s)) || (link && (q.cross3 || (cur(pr.s) && cur(pr.b))));
}

// ---- forms ------------------------------------------------------------------------------------

void get_2ndFF(const KorDMCornerObjData* d, const Kor3dVector& n, double& l, double& m, double& nn) {
  if (!d) return;
  // The coefficients refer to the corner's directions 1 and 2, not to u and v. n is not normalised
  // here, so its length scales them.
  l = d->d11 % n;
  m = d->d12 % n;
  nn = d->d22 % n;
}

// Computes the covariant derivatives of the second fundamental form: the normal part of each third
// derivative less the terms that come only from the parametrisation. Missing data or parallel
// directions leave the outputs unchanged.
void get_3rdFF(const KorDMCornerObjData* d, const Kor3dVector& n, double& p, double& q, double& r, double& s) {
  if (!d) return;
  const Kor3dVector& xs = d->d1;
  const Kor3dVector& xt = d->d2;
  const double e = xs % xs, f = xs % xt, g = xt % xt;
  const double det = g * e - f * f;
  // det equals e * g times the squared sine of the angle between the directions, so the test is
  // independent of their lengths. The negated comparisons also catch NaN.
  if (!(std::fabs(det) > 1e-24 * (e * g)) || !(e > 0.0) || !(g > 0.0)) {
    qrt_soft_assertion(kSrfCornerSource, kAt3rdFFParallel);
    return;
  }
  const double inv = 1.0 / det;
  // The dual basis: ds gives 1 with xs and 0 with xt, and dt the reverse. Its products with the
  // second derivatives are their tangential components, the Christoffel symbols. With e = 4, f = 0
  // and d11 = 2 * xs, gs_ss is 2.
  const Kor3dVector ds = inv * (g * xs - f * xt);
  const Kor3dVector dt = inv * (e * xt - f * xs);
  const double gs_ss = ds % d->d11, gt_ss = dt % d->d11;
  const double gs_st = ds % d->d12, gt_st = dt % d->d12;
  const double gs_tt = ds % d->d22, gt_tt = dt % d->d22;
  p = n % (d->d111 - 3.0 * (gs_ss * d->d11 + gt_ss * d->d12));
  // Each pair of indices of the third derivative contributes one correction: d112 has two mixed
  // pairs and one 11 pair, whereas d111 above has three equal ones.
  q = n % (d->d112 - 2.0 * (gs_st * d->d11 + gt_st * d->d12) - (gs_ss * d->d12 + gt_ss * d->d22));
  r = n % (d->d122 - 2.0 * (gs_st * d->d12 + gt_st * d->d22) - (gs_tt * d->d11 + gt_tt * d->d12));
  s = n % (d->d222 - 3.0 * (gs_tt * d->d12 + gt_tt * d->d22));
}
