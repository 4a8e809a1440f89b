// The bundled sample files and their comparison.
#include "BLXExampleModels.h"

#include <cmath>
#include <cstdio>

#include "DRXObjectModeler.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

// A wire of a straight edge followed by a cubic spline edge.
KorBrWire* LineAndSplineWire() {
  // Both edges are built on the same v1 object, so they share a vertex rather than merely having
  // equal end points.
  auto* v0 = new KorBrVertex(Kor3dPoint(0, 0, 0));
  auto* v1 = new KorBrVertex(Kor3dPoint(1, 0, 0));
  auto* v2 = new KorBrVertex(Kor3dPoint(2, 1, 0.5));
  auto* line = new KorBrEdge(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), KorInterval(0.0, 1.0)),
                             KorInterval(0.0, 1.0), false, v0, v1);
  // Degree 3 with knots 0 and 1, each of multiplicity 4, needs 4 + 4 - 3 - 1 = 4 poles. The end
  // knots are clamped, so the curve starts at the first pole, v1's point, and ends at the last,
  // v2's point. Moving either pole means moving its vertex too. The second pole lies along x from
  // the first, which makes the spline leave tangent to the line.
  const KorSbQrtBSpline cubic(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> poles{Kor3dPoint(1, 0, 0), Kor3dPoint(1.4, 0, 0), Kor3dPoint(1.8, 0.6, 0.3),
                             Kor3dPoint(2, 1, 0.5)};
  auto* spline = new KorBrEdge(new KorCgSplineCurve(cubic, poles), KorInterval(0.0, 1.0), false, v1, v2);
  KorArray<KorBrEdge*> edges;
  edges.append(line);
  edges.append(spline);
  return new KorBrWire(edges, Kor3dResObj::same_point_tol());
}

// Puts each entity in a body of its own, named after it, inside a document that lives only for
// this call. The file suffix alone picks the part or the model writer.
bool WriteModel(const std::string& folder, const std::string& file, const std::string& root,
                const std::vector<std::pair<std::string, KorCgEntity*>>& objects, std::string& message) {
  DRXDocument document(root);
  for (const auto& [name, entity] : objects) document.AddBody(name)->AddMember(entity);
  const std::string path = folder + "/" + file;
  // The length test comes first because size() - 8 is unsigned and would wrap for shorter names.
  // It also sends a bare ".DRXPart", exactly 8 characters, to the model writer.
  if (file.size() > 8 && file.compare(file.size() - 8, 8, ".DRXPart") == 0)
    return DRXWritePartFile(document, path.c_str(), message);
  return DRXWriteModelFile(document, path.c_str(), message);
}

// Appends points as flat x, y, z triples without separators. Two results can be compared index by
// index only if the entities came in the same order and kinds; an entity matching no branch adds
// nothing.
void Sample(const KorCgEntity* e, std::vector<double>& out) {
  auto put = [&](const Kor3dPoint& p) {
    out.push_back(p.x());
    out.push_back(p.y());
    out.push_back(p.z());
  };
  auto surface = [&](const KorCgSurface* s) {
    // A 7 by 7 grid including the borders, so 49 points or 147 numbers per surface. On a u range
    // of 0 to 2, i = 3 gives u = 1.
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j)
        put(s->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / 6, lo.v() + (hi.v() - lo.v()) * j / 6)));
  };
  auto curve = [&](const KorCgCurve* c, double a, double b) {
    // Thirteen points including both ends. The product is formed in double before the division, so
    // i / 12 is never an integer division: on 0 to 1, i = 3 gives 0.25.
    for (int i = 0; i <= 12; ++i) put(c->position(a + (b - a) * i / 12));
  };
  if (auto* shell = dynamic_cast<const KorBrShell*>(e)) {
    // Recurses once per face, so a shell's samples are those of its faces in index order.
    for (std::size_t k = 0; k < shell->n_faces(); ++k) Sample(shell->face(k), out);
  } else if (auto* wire = dynamic_cast<const KorBrWire*>(e)) {
    // Samples each edge over its own range, not the full range of its curve. The wire of a line
    // and a spline gives 2 * 13 points, 78 numbers.
    for (std::size_t k = 0; k < wire->n_edges(); ++k)
      curve(wire->edge(k)->geometry(), wire->edge(k)->range().start(), wire->edge(k)->range().end());
  } else if (auto* face = dynamic_cast<const KorBrFace*>(e)) {
    // Samples the underlying surface over its whole parameter box and ignores the boundaries. A
    // hole leaves no trace in the samples; the boundary count added by KindOf is what records it.
    surface(face->geometry());
  } else if (auto* s = dynamic_cast<const KorCgSurface*>(e)) {
    surface(s);
  } else if (auto* c = dynamic_cast<const KorCgCurve*>(e)) {
    curve(c, c->start_param(), c->end_param());
  }
}

// The kind of a member, with what distinguishes faces and shells of one kind.
// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
// Appends a count after a slash, so a wire of two edges ends in "/2". This lets the comparison
// tell apart entities whose kind name is the same.
std::string KindOf(const KorCgEntity* e) {
  std::string kind = DRXEntityKind(e);
  if (auto* face = dynamic_cast<const KorBrFace*>(e)) kind += "/" + std::to_string(face->n_boundaries());
  if (auto* shell = dynamic_cast<const KorBrShell*>(e)) kind += "/" + std::to_string(shell->n_faces());
  if (auto* wire = dynamic_cast<const KorBrWire*>(e)) kind += "/" + std::to_string(wire->n_edges());
  return kind;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Model files read with one body per object, whatever the settings say.
DRXModelExchangeOptions OnePerObject() {
  DRXModelExchangeOptions o;
  o.wireMapping = 1;
  o.shellMapping = 1;
  return o;
}

}  // namespace

// The order is part of the contract: BLXWriteExampleModels picks its file names from this list by
// position, 0 to 5.
std::vector<std::string> BLXExampleModelNames() {
  return {"bicubic_face.blix",     "holed_square.blix",     "unit_cube.blix",
          "line_spline_wire.blix", "curve_on_surface.blix", "several_bodies.DRXPart"};
}

// Stops at the first file that fails, leaving message as the writer set it; files written before
// that stay on disk.
bool BLXWriteExampleModels(const std::string& folder, std::string& message) {
  const std::vector<std::string> names = BLXExampleModelNames();
  if (!WriteModel(folder, names[0], "Bicubic face", {{"Bicubic face", KorBrTest_make_bicubic_face()}}, message))
    return false;
  if (!WriteModel(folder, names[1], "Holed square",
                  {{"Square with a hole", KorBrTest_make_square_with_hole(0.25, true)}}, message))
    return false;
  if (!WriteModel(folder, names[2], "Unit cube", {{"Unit cube", KorBrTest_make_unit_cube()}}, message)) return false;
  if (!WriteModel(folder, names[3], "Wire", {{"Line and spline", LineAndSplineWire()}}, message)) return false;
  // Created ahead of the call because the same surface is used twice, as a body of its own and as
  // the base of the iso curve.
  KorCgSplineSurface* wave = KorBrTest_make_wave_surface(6, 2.0, 0.3);
  if (!WriteModel(folder, names[4], "Curve on surface",
                  {{"Wave surface", wave}, {"Iso curve", KorBrTest_make_isoparametric_wire(wave, 1, 1.0)}}, message))
    return false;
  // Held in a variable because the "Iso line" entry below is built on this face's geometry.
  KorBrFace* bicubic = KorBrTest_make_bicubic_face();
  return WriteModel(folder, names[5], "Several bodies",
                    {{"Cube", KorBrTest_make_unit_cube()},
                     {"Holed square", KorBrTest_make_square_with_hole(0.3, false)},
                     {"Bicubic", bicubic},
                     {"Iso line", KorBrTest_make_isoparametric_wire(bicubic->geometry(), 0, 0.5)},
                     {"Wire", LineAndSplineWire()}},
                    message);
}

// Clears bodies first, so a failed read returns false with an empty list rather than the results
// of an earlier call.
bool BLXReadExampleBodies(const std::string& path, std::vector<BLXExampleBody>& bodies, std::string& message) {
  bodies.clear();
  const bool part = path.size() > 8 && path.compare(path.size() - 8, 8, ".DRXPart") == 0;
  // The options provider is a shared setting, so it is swapped just for the read. It is put back
  // before the null check, which means a failed read restores it as well.
  const DRXModelExchangeOptionsProvider previous = DRXSetModelExchangeOptionsProvider(OnePerObject);
  DRXDocument* document = part ? DRXReadPartFile(path.c_str(), message) : DRXReadModelFile(path.c_str(), message);
  DRXSetModelExchangeOptionsProvider(previous);
  if (!document) return false;
  for (const auto& body : document->GetBodies()) {
    BLXExampleBody b;
    b.name = body->GetName();
    // A body's members all feed one kinds list and one run of samples, in container order.
    for (KorCgEntity* e : *body->GetContainer()) {
      b.kinds.push_back(KindOf(e));
      Sample(e, b.samples);
    }
    bodies.push_back(std::move(b));
  }
  // Released only after the loop, since the bodies and entities are read from the document. What
  // was collected is plain strings and numbers, which do not depend on it.
  document->Release();
  return true;
}

// Returns an empty string on a match, otherwise the first difference found. Bodies are paired by
// position, so the same bodies in another order count as different. On an early return deviation
// covers only the bodies measured so far.
std::string BLXCompareExampleBodies(const std::vector<BLXExampleBody>& a, const std::vector<BLXExampleBody>& b,
                                    double tolerance, double& deviation) {
  deviation = 0.0;
  if (a.size() != b.size()) return std::to_string(a.size()) + " bodies against " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name) return "body \"" + a[i].name + "\" is named \"" + b[i].name + "\"";
    if (a[i].kinds != b[i].kinds) return "body \"" + a[i].name + "\" holds other kinds";
    // Equal lengths are needed before the loop below, which indexes both sample lists with one k.
    if (a[i].samples.size() != b[i].samples.size()) return "body \"" + a[i].name + "\" has other geometry";
    for (std::size_t k = 0; k + 2 < a[i].samples.size(); k += 3) {
      const double d = std::sqrt(std::pow(a[i].samples[k] - b[i].samples[k], 2) +
                                 std::pow(a[i].samples[k + 1] - b[i].samples[k + 1], 2) +
                                 std::pow(a[i].samples[k + 2] - b[i].samples[k + 2], 2));
      // Leaves only the sample loop; the tolerance test after it then fails on the NaN and reports
      // this body.
      if (std::isnan(deviation)) break;  // a NaN stays the deviation
      // Written as a negation so that a NaN distance is stored: every comparison with NaN is
      // false, and d > deviation would drop it.
      if (!(d <= deviation)) deviation = d;
    }
    // The maximum runs over all bodies, yet the name is right: earlier bodies passed this test, so
    // any excess comes from this one. With tolerance 1e-3, a first body at 4e-4 passes and a
    // second at 2e-3 is the one named.
    if (!(deviation <= tolerance)) return "body \"" + a[i].name + "\" moved by " + std::to_string(deviation);
  }
  return std::string();
}
