// Entry points for single kernel curves and surfaces: map to a record (heap
// pool), write it; read a record, map it to a new kernel object.
#include <memory>
#include <vector>

#include "KorAssert.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorSbQrt1Spline.h"
#include "KorXUtilities.h"

namespace {

const char* const kXGeometryIoSource = "blixutl.m/src/utl_xutilities";
const char* const kSource2 = "blixutl.m/src/utl_xutilities2";
constexpr int kSurfaceWithoutIndex = 801;
constexpr int kRefusedCurve = 802;
constexpr int kSurfaceCurveArguments = 803;

// Gives a record of the heap pool back (and drops it from the mapping's
// tables, which must not keep a released record).
void release(KorMemory& memory, KorXBspSurface* record) {
  if (!record) return;
  KorIgrMap::forget_record(record);
  memory.Free(record);
}

template <class Record, class Kernel, class Reader>
KorResult read_and_map(FILE* file, Kernel*& out, Reader reader) {
  if (!file) return KorResult::failure();
  KorMalloc memory;
  Record* rec = nullptr;
  KorResult r = reader(file, &memory, &rec);
  if (r.failed()) return r;
  r = KorIgrMap::map_entity(rec, out);
  memory.Free(rec);
  return r;
}

}  // namespace

KorResult KorXUtilities::write_KorCgSurface(FILE* file, const KorCgSurface* surface) {
  if (!file || !surface) return KorResult::failure();
  KorMalloc memory;
  KorXBspSurface* rec = nullptr;
  KorResult r = KorIgrMap::map_entity(&memory, surface, &rec, false);
  if (r.ok()) r = write_KorXBspSurface(file, rec, nullptr);
  release(memory, rec);
  return r;
}

KorResult KorXUtilities::write_KorCgCurve(FILE* file, const KorCgCurve* curve) {
  if (!file || !curve) return KorResult::failure();
  KorMalloc memory;
  const auto* on_surface = dynamic_cast<const KorBrSurfaceCurve*>(curve);
  if (on_surface || dynamic_cast<const KorCgSplineCurve*>(curve) || dynamic_cast<const KorCgBezierCurve*>(curve)) {
    std::size_t index = 0;
    if (on_surface) {
      const KorCgSurface* s = on_surface->surface_ref();
      index = surface_index(s);
      // The surface record goes first, so that the curve can name it.
      const bool written = index > 0 || (s && write_KorCgSurface(file, s).ok());
      if (written) index = surface_index(s);
      if (!written || index == 0) {
        // Without a surface record to name, the curve would read back as a
        // space curve in uv coordinates (or on another surface): nothing of
        // it is written.
        qrt_soft_assertion(kXGeometryIoSource, kSurfaceWithoutIndex);
        return KorResult::failure("--e: the surface of the curve cannot be written\n");
      }
      if (index > 32767) return KorResult::failure("--e: surface index out of range\n");
    }
    KorXBspCurve* rec = nullptr;
    KorResult r = KorIgrMap::map_entity(&memory, curve, &rec, false);
    if (r.ok()) {
      if (on_surface) rec->surface_index = static_cast<short>(index);
      r = write_KorXBspCurve(file, rec, nullptr);
    }
    memory.Free(rec);
    return r;
  }
  if (const auto* line = dynamic_cast<const KorCgLine*>(curve)) {
    KorXLine* rec = nullptr;
    KorResult r = KorIgrMap::map_entity(&memory, line, &rec);
    if (r.ok()) r = write_KorXLine(file, rec, nullptr);
    memory.Free(rec);
    return r;
  }
  if (const auto* ellipse = dynamic_cast<const KorCgEllipse*>(curve)) {
    KorXEllipse* rec = nullptr;
    KorResult r = KorIgrMap::map_entity(&memory, ellipse, &rec);
    if (r.ok()) r = write_KorXEllipse(file, rec, nullptr);
    memory.Free(rec);
    return r;
  }
  qrt_soft_assertion(kXGeometryIoSource, kRefusedCurve);
  return KorResult::failure();
}

KorResult KorXUtilities::read_KorCgLine(FILE* file, KorCgLine*& line) {
  return read_and_map<KorXLine>(file, line, read_KorXLine);
}

KorResult KorXUtilities::read_KorCgEllipse(FILE* file, KorCgEllipse*& ellipse) {
  return read_and_map<KorXEllipse>(file, ellipse, read_KorXEllipse);
}

KorResult KorXUtilities::read_KorCgSurface(FILE* file, KorCgSurface*& surface) {
  if (!file) return KorResult::failure();
  KorMalloc memory;
  KorXBspSurface* rec = nullptr;
  KorResult r = read_KorXBspSurface(file, &memory, &rec);
  if (r.failed()) return r;
  // The mapping appends the new surface to its list, so that later curves of
  // the same file find it by index.
  r = KorIgrMap::map_entity(rec, surface);
  release(memory, rec);
  return r;
}

KorResult KorXUtilities::read_KorCgCurve(FILE* file, KorCgCurve*& curve) {
  if (!file) return KorResult::failure();
  KorMalloc memory;
  KorXBspCurve* rec = nullptr;
  KorResult r = read_KorXBspCurve(file, &memory, &rec);
  if (r.failed()) return r;
  const KorCgSurface* s = rec->surface_index > 0 ? surface(static_cast<std::size_t>(rec->surface_index)) : nullptr;
  r = KorIgrMap::map_entity(rec, curve, s);
  memory.Free(rec);
  return r;
}

KorResult KorXUtilities::read_KorCgCurve_as_pointset(FILE* file, int insert, KorCgCurve*& curve) {
  if (!file) return KorResult::failure();
  KorMalloc memory;
  KorXBspCurve* rec = nullptr;
  KorResult r = read_KorXBspCurve_as_pointset(file, &memory, insert, &rec);
  if (r.failed()) return r;
  r = KorIgrMap::map_entity(rec, curve, nullptr);
  memory.Free(rec);
  return r;
}

KorResult KorXUtilities::read_KorBrSurfaceCurve(FILE* file, KorCgSurface*& surface, KorBrSurfaceCurve*& curve) {
  if (!surface || curve) qrt_soft_assertion(kSource2, kSurfaceCurveArguments);
  curve = nullptr;
  if (!file) return KorResult::failure();
  // A curve on no surface would not be usable: nothing is read.
  if (!surface) return KorResult::failure("--e: no surface for the curve\n");
  KorCgCurve* read = nullptr;
  KorResult r = read_KorCgCurve(file, read);
  if (r.failed()) return r;
  std::unique_ptr<KorCgCurve> owned(read);
  // The uv spline (u, v) or (w*u, w*v, w): from a space curve its x, y (and
  // weight), from a curve already on a surface its own uv spline.
  std::unique_ptr<KorSbQrt1Spline> uv;
  if (const auto* on = dynamic_cast<const KorBrSplSurfaceCurve*>(read)) {
    uv.reset(on->get_spl1_map());
  } else if (const auto* space = dynamic_cast<const KorCgSplineCurve*>(read)) {
    const KorSbQrt1Spline& s = space->spl1_map();
    const bool rational = s.dim() > 3;
    const int d = rational ? 3 : 2;
    const std::size_t n = s.n_coeff();
    std::vector<double> c(n * d);
    for (std::size_t i = 0; i < n; ++i) {
      c[i * d] = s.coeff_data()[i * s.dim()];
      c[i * d + 1] = s.coeff_data()[i * s.dim() + 1];
      if (rational) c[i * d + 2] = s.coeff_data()[i * s.dim() + 3];
    }
    uv = std::make_unique<KorSbQrt1Spline>(s.b_spline(), d, static_cast<int>(n), c.data());
  }
  if (!uv) return KorResult::failure();
  auto* made = new KorBrSplSurfaceCurve(false);
  made->set_surface_ref(surface);
  made->set_iso_kind(KorBrSrfCrvNoIso);
  r = made->set_spl1_map(uv.release());
  if (r.failed()) {
    delete made;
    return r;
  }
  curve = made;
  return r;
}
