// The renderer of a recording view: the items are gathered into shaded
// triangles, strokes, dots, labels and legends; the triangles are drawn with a
// depth buffer at the supersampled size and reduced by cairo, which then draws
// the strokes, dots, labels and legends over them and writes the PNG file.
#include "KorDiRender.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSurface.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {

constexpr int kRenderMinSize = 8;
constexpr int kRenderMaxSize = 8192;
// A curve is cut into this many equal parameter steps, which gives one point more than steps.
constexpr int kRenderCurveSamples = 256;
constexpr std::uint32_t kRenderNeutral = 0xaaaaaau;
// Pixels across for one legend: 8 of gap, 14 of bar, 3 of gap, and the remaining 53 for the
// numbers.
constexpr double kRenderLegendWidth = 78.0;

// One colour per index, 0xRRGGBB.
constexpr std::uint32_t kRenderPalette[24] = {0x000000u, 0xdc1e1eu, 0x1ea028u, 0x1e46dcu, 0xe6c800u, 0xc828c8u,
                                              0x00aabeu, 0x303030u, 0xf58214u, 0x783caau, 0xa5b4c8u, 0x8c5a28u,
                                              0xf08cb4u, 0x808000u, 0x006e3cu, 0x14286eu, 0x008080u, 0xfa8072u,
                                              0x78dc28u, 0x64b4f0u, 0xd2a01eu, 0x8c4680u, 0xb4142du, 0x5a6478u};

struct RenderRgb {
  double r = 0.0, g = 0.0, b = 0.0;
};

// The top byte is ignored, so colours with and without an alpha part can be passed.
RenderRgb RenderToRgb(std::uint32_t c) {
  return {((c >> 16) & 0xffu) / 255.0, ((c >> 8) & 0xffu) / 255.0, (c & 0xffu) / 255.0};
}

// Channels are clamped to 0..1 and rounded to the nearest byte, and the result is opaque; callers
// that need plain 0xRRGGBB mask the alpha off.
std::uint32_t RenderPack(double r, double g, double b) {
  auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return 0xff000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// The settings of an attribute by name (the default when it has none).
double RenderSetting(const KorDaGaAttrib* attribute, const char* name, double fallback) {
  if (!attribute) return fallback;
  const int index = attribute->find_setting(name);
  return index < 0 ? fallback : attribute->setting(static_cast<std::size_t>(index));
}

// A triangle mesh to shade: positions, a normal and a colour per vertex.
struct RenderMesh {
  // Positions, normals and colours run in parallel, one entry per vertex, and triangles holds
  // three vertex indices per triangle. The shading reads all three arrays by the same index
  // without a check, so whoever fills a mesh must keep them equally long.
  std::vector<Kor3dPoint> positions;
  std::vector<Kor3dVector> normals;
  std::vector<std::uint32_t> colours;
  std::vector<int> triangles;
  std::vector<std::pair<Kor3dPoint, Kor3dPoint>> boundary;  // drawn where seen
  std::uint32_t boundary_colour = 0;
};

// A stroke drawn over the shaded meshes: segments (pairs of points) with one
// colour each, dots, all of one width.
struct RenderStroke {
  int layer = 0;
  int order = 0;
  std::vector<std::pair<Kor3dPoint, Kor3dPoint>> segments;
  // Either empty, when the whole stroke takes the single colour below, or parallel to segments
  // with one colour each.
  std::vector<std::uint32_t> segment_colours;
  std::vector<Kor3dPoint> dots;
  std::uint32_t colour = 0;
  double width = 1.7;
  double dot_radius = 2.5;
};

struct RenderLabel {
  int layer = 0;
  int order = 0;
  Kor3dPoint anchor;
  std::string text;
  std::uint32_t colour = 0;
  double size = 11.0;
};

struct RenderLegend {
  KorDiColourScale scale;
  int steps = 16;
  bool smooth = true;
};

struct RenderScene {
  std::vector<RenderMesh> meshes;
  std::vector<RenderStroke> strokes;
  std::vector<RenderLabel> labels;
  std::vector<RenderLegend> legends;
  Kor3dBBox box;
};

// Maps a fraction to the colour position of its band, spread so that the first band is 0 and the
// last is 1. With 4 steps, 0.6 falls in band 2 and gives 2/3, while 1.0 would give band 4 and is
// held at band 3. A single step has no spread to divide by and takes the middle, 0.5. NaN passes
// through, so that scale_colour can turn it into the neutral grey.
double RenderQuantise(double fraction, int steps, bool smooth) {
  if (std::isnan(fraction)) return fraction;
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (smooth || steps < 1) return fraction;
  const double band = std::min(std::floor(fraction * steps), static_cast<double>(steps - 1));
  return steps == 1 ? 0.5 : band / (steps - 1);
}

bool RenderFinite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

bool RenderFinite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Vertex normals as the area-weighted mean of the adjacent triangles'.
void RenderMeanNormals(RenderMesh& mesh) {
  mesh.normals.assign(mesh.positions.size(), Kor3dVector());
  for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const int a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
    // The cross product's length is twice the triangle's area, so plain summing gives the area
    // weighting. The sums are left unnormalised because the shading normalises the blended normal
    // at each pixel; a vertex that no triangle uses gets no contribution.
    const Kor3dVector n = (mesh.positions[b] - mesh.positions[a]).cross(mesh.positions[c] - mesh.positions[a]);
    mesh.normals[a] += n;
    mesh.normals[b] += n;
    mesh.normals[c] += n;
  }
}

// The edges used by one triangle only.
void RenderBoundary(RenderMesh& mesh) {
  std::map<std::pair<int, int>, int> uses;
  for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      const int a = mesh.triangles[t + k], b = mesh.triangles[t + (k + 1) % 3];
      // The smaller index goes first, so an edge counts as the same one whichever way its
      // triangles run along it. For triangles 0 1 2 and 0 2 3 the edge 0-2 is counted twice and
      // the four outer edges remain. Matching is by index: two vertices at one position still make
      // separate edges.
      ++uses[{std::min(a, b), std::max(a, b)}];
    }
  for (const auto& [edge, count] : uses)
    if (count == 1) mesh.boundary.emplace_back(mesh.positions[edge.first], mesh.positions[edge.second]);
}

// Gathers the scene; false with the reason for an item that cannot be drawn.
class RenderGatherer {
 public:
  RenderGatherer(RenderScene& scene, std::vector<std::string>& warnings, double tolerance)
      : scene_(scene), warnings_(warnings), tolerance_(tolerance) {}

  // Stores the record's settings in the members, then hands the content to the method for its
  // kind; those methods read the members, so they must run from here. Absent content and unknown
  // kinds fall through every cast and count as success, drawing nothing. Only a failure stops the
  // gathering.
  KorResult gather(const KorDiRecordedItem& record) {
    item_ = record.item_number();
    // Counted for skipped records too, and never reset, so the order stays unique across views and
    // settles ties within a layer.
    ++order_;
    kind_ = record.kind().c_str();
    const auto* attribute = record.attribute_as<KorDaGaAttrib>();
    attribute_ = attribute;
    layer_ = attribute ? attribute->layer() : 0;
    colour_ = KorDiRenderer::index_colour(static_cast<int>(RenderSetting(attribute, "colour", 10)));
    // The default line width of 1 gives 1.7 pixels and the largest, 10, gives 9.8; the point size
    // below gives dot radii from 2.5 to 11.5.
    width_ = 0.8 + 0.9 * std::clamp(RenderSetting(attribute, "line_width", 1), 1.0, 10.0);
    dot_ = 1.5 + std::clamp(RenderSetting(attribute, "point_size", 1), 1.0, 10.0);
    const KorDynObj* content = record.content();
    if (const auto* item = dynamic_cast<const KorDiItem*>(content)) return gather_item(*item);
    if (const auto* face = dynamic_cast<const KorBrFace*>(content)) return gather_surface(face, face->geometry());
    if (const auto* surface = dynamic_cast<const KorCgSurface*>(content)) return gather_surface(surface, surface);
    if (const auto* mesh = dynamic_cast<const KorScMesh*>(content)) return gather_scan(*mesh);
    if (const auto* curve = dynamic_cast<const KorCgCurve*>(content)) return gather_curve(*curve);
    return KorResult::success();
  }

 private:
  KorResult non_finite() const {
    return KorResult::failure(
        ("item " + std::to_string(item_) + " (" + kind_ + ") has a non-finite coordinate").c_str());
  }

  // Adds a point to the scene's box; false for a point that is not finite.
  bool take(const Kor3dPoint& p) {
    // The check comes before the box is touched, so a bad coordinate cannot spoil the box that the
    // picture is fitted to.
    if (!RenderFinite(p)) return false;
    scene_.box.add(p);
    return true;
  }

  RenderStroke stroke() const {
    RenderStroke s;
    s.layer = layer_;
    s.order = order_;
    s.colour = colour_;
    s.width = width_;
    s.dot_radius = dot_;
    return s;
  }

  // Takes the item's own points into the box first, then adds to one stroke according to the kind.
  // Labels and coloured meshes go to their own lists and return early; the remaining kinds reach
  // the push at the end.
  KorResult gather_item(const KorDiItem& item) {
    for (const Kor3dPoint& p : item.points())
      if (!take(p)) return non_finite();
    RenderStroke s = stroke();
    if (const auto* points = dynamic_cast<const KorDi3dPointArrayItem*>(&item)) {
      if (points->representation_mode() == KorDiPoints) {
        for (const Kor3dPoint& p : points->points()) s.dots.push_back(p);
      } else {
        Kor3dPoint a, b;
        // The item itself decides how its points pair up: segment is asked for i = 0, 1, 2 and so
        // on until it returns false.
        for (std::size_t i = 0; points->segment(i, a, b); ++i) s.segments.emplace_back(a, b);
      }
    } else if (const auto* directions = dynamic_cast<const KorDi3dDirectionArrayItem*>(&item)) {
      for (std::size_t i = 0; i < directions->n_points(); ++i) {
        const Kor3dPoint end = directions->end_point(i);
        // The tips lie away from the item's points, so they have to be checked and added to the
        // box separately, or needles could run out of the picture.
        if (!take(end)) return non_finite();
        s.segments.emplace_back(directions->points()[i], end);
      }
    } else if (const auto* vectors = dynamic_cast<const KorDi3dVectorArrayItem*>(&item)) {
      // The dot grows with the line so that it stays visible at its end: the defaults give 0.6 *
      // 2.5 + 0.5 * 1.7 = 2.35 pixels.
      s.dot_radius = std::max(2.0, 0.6 * s.dot_radius + 0.5 * s.width);
      for (std::size_t i = 0; i < vectors->n_points(); ++i) {
        const Kor3dPoint end = vectors->end_point(i);
        if (!take(end)) return non_finite();
        s.segments.emplace_back(vectors->points()[i], end);
        s.dots.push_back(end);
      }
    } else if (const auto* strings = dynamic_cast<const KorDi3dStringArrayItem*>(&item)) {
      // Stops at the shorter of the two lists, so a point without text, or a text without a point,
      // is passed over.
      for (std::size_t i = 0; i < strings->n_points() && i < strings->strings().size(); ++i) {
        RenderLabel label;
        label.layer = layer_;
        label.order = order_;
        label.anchor = strings->points()[i];
        label.text = strings->strings()[i].c_str();
        label.colour = colour_;
        label.size = 9.0 + 2.0 * std::clamp(RenderSetting(attribute_, "point_size", 1), 1.0, 10.0);
        scene_.labels.push_back(std::move(label));
      }
      return KorResult::success();
    } else if (const auto* polyline = dynamic_cast<const KorDiColoredPolylineItem*>(&item)) {
      const RenderLegend legend = legend_of(polyline->scale());
      for (std::size_t i = 0; i + 1 < polyline->n_points(); ++i) {
        s.segments.emplace_back(polyline->points()[i], polyline->points()[i + 1]);
        // A segment takes the mean of its two ends. If either fraction is NaN the mean is NaN as
        // well, and the segment comes out in the neutral grey.
        const double f = 0.5 * (polyline->colour_fraction(i) + polyline->colour_fraction(i + 1));
        s.segment_colours.push_back(KorDiRenderer::scale_colour(RenderQuantise(f, legend.steps, legend.smooth)));
      }
      scene_.legends.push_back(legend);
    } else if (const auto* coloured = dynamic_cast<const KorDiColoredMeshItem*>(&item)) {
      const RenderLegend legend = legend_of(coloured->scale());
      RenderMesh mesh;
      const KorDiMesh& source = coloured->mesh();
      for (std::size_t v = 0; v < source.positions.size(); ++v) {
        mesh.positions.push_back(source.positions[v]);
        // A vertex beyond the value list, or with a NaN value, is drawn in neutral grey instead of
        // a scale colour, and its neighbours blend towards it.
        const bool valued = v < source.values.size() && !std::isnan(source.values[v]);
        mesh.colours.push_back(valued ? KorDiRenderer::scale_colour(
                                            RenderQuantise(coloured->colour_fraction(v), legend.steps, legend.smooth))
                                      : kRenderNeutral);
      }
      add_faces(mesh, source.faces);
      RenderMeanNormals(mesh);
      scene_.meshes.push_back(std::move(mesh));
      scene_.legends.push_back(legend);
      return KorResult::success();
    } else {
      return KorResult::success();
    }
    scene_.strokes.push_back(std::move(s));
    return KorResult::success();
  }

  RenderLegend legend_of(const KorDiColourScale& scale) const {
    RenderLegend legend;
    legend.scale = scale;
    // At least one step is guaranteed here, which the legend relies on when it divides the bar by
    // the number of bands.
    legend.steps = static_cast<int>(std::clamp(RenderSetting(attribute_, "colour_steps", 16), 1.0, 256.0));
    legend.smooth = RenderSetting(attribute_, "smooth_colours", 1) != 0.0;
    return legend;
  }

  // Fans of the faces' vertex cycles.
  static void add_faces(RenderMesh& mesh, const KorArray<KorArray<int>>& faces) {
    const int n = static_cast<int>(mesh.positions.size());
    for (const KorArray<int>& face : faces) {
      // Fans around the first corner: the face 0 1 2 3 becomes 0 1 2 and 0 2 3. Faces of fewer
      // than three corners give nothing, and a triangle with an index outside the positions is
      // dropped alone, leaving the rest of its face.
      for (std::size_t k = 1; k + 1 < face.size(); ++k) {
        const int a = face[0], b = face[k], c = face[k + 1];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
      }
    }
  }

  // Tessellates the entity, which may be a face, while the surface serves for the box and the
  // default tolerance. A missing surface or a failed tessellation leaves a warning and counts as
  // success, so the other items are still drawn; a coordinate that is not finite refuses the whole
  // render.
  KorResult gather_surface(const KorObject* entity, const KorCgSurface* surface) {
    if (!surface) {
      warnings_.push_back("item " + std::to_string(item_) + " (" + kind_ + "): no surface to draw");
      return KorResult::success();
    }
    // A surface with a coordinate that is not finite has no finite box.
    const Kor3dBBox box = surface->bbox();
    if (box.is_empty() || !RenderFinite(box.min()) || !RenderFinite(box.max())) return non_finite();
    ScTesselationFactory factory;
    // Without a given tolerance the chord is a thousandth of this surface's own box diagonal: 0.01
    // for a diagonal of 10.
    factory.set_tesselation_by_absolute_tolerance(tolerance_ > 0.0 ? tolerance_ : 0.001 * box.diagonal().length());
    factory.set_normal_generation(true);
    factory.set_max_vertices(400000);
    ScTriangleMesh* raw = nullptr;
    const KorResult result = factory.tesselate(entity, raw);
    // Ownership is taken at once, so that the early returns below release the triangles too.
    std::unique_ptr<ScTriangleMesh> triangles(raw);
    if (!triangles) {
      warnings_.push_back("item " + std::to_string(item_) + " (" + kind_ +
                          ") not tessellated: " + result.message().c_str());
      return KorResult::success();
    }
    RenderMesh mesh;
    for (std::size_t v = 0; v < triangles->n_vertices(); ++v) {
      // The scene's box grows by the tessellated vertices, not by the surface's box, so it fits
      // what is really drawn.
      if (!take(triangles->position(v))) return non_finite();
      mesh.positions.push_back(triangles->position(v));
      mesh.colours.push_back(colour_);
      if (triangles->has_normals()) mesh.normals.push_back(triangles->normal(v));
    }
    const KorArray<int>& indices = triangles->triangle_indices();
    for (std::size_t i = 0; i < indices.size(); ++i) mesh.triangles.push_back(indices[i]);
    // Either the tessellation supplies every normal or all are computed here; the two sources are
    // not mixed.
    if (!triangles->has_normals()) RenderMeanNormals(mesh);
    if (RenderSetting(attribute_, "show_boundary", 1) != 0.0) {
      RenderBoundary(mesh);
      const RenderRgb c = RenderToRgb(colour_);
      // The outline is the item's colour at 40 percent brightness, so it stands out from the
      // shaded area: a channel of 200 becomes 80.
      mesh.boundary_colour = RenderPack(0.4 * c.r, 0.4 * c.g, 0.4 * c.b) & 0xffffffu;
    }
    scene_.meshes.push_back(std::move(mesh));
    return KorResult::success();
  }

  KorResult gather_scan(const KorScMesh& scan) {
    // The item is built only to turn the scan into positions and index faces; its values and its
    // colour range go unused.
    const KorDiColoredMeshItem shape(&scan, 0, KorInterval(0.0, 1.0));
    RenderMesh mesh;
    // Vertices that no face uses still count for the box, though they are not drawn once the mesh
    // has a triangle.
    for (const Kor3dPoint& p : shape.mesh().positions) {
      if (!take(p)) return non_finite();
      mesh.positions.push_back(p);
      mesh.colours.push_back(colour_);
    }
    add_faces(mesh, shape.mesh().faces);
    RenderMeanNormals(mesh);
    if (mesh.triangles.empty()) {
      // A mesh without faces shows its vertices.
      RenderStroke s = stroke();
      s.dots = mesh.positions;
      scene_.strokes.push_back(std::move(s));
      return KorResult::success();
    }
    scene_.meshes.push_back(std::move(mesh));
    return KorResult::success();
  }

  // A polygon is drawn through its own points, which keeps its corners exact; other curves are
  // sampled. Either way the points are checked together before any segment is made, and a single
  // point gives no segment.
  KorResult gather_curve(const KorCgCurve& curve) {
    RenderStroke s = stroke();
    std::vector<Kor3dPoint> points;
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(&curve)) {
      for (const Kor3dPoint& p : polygon->points()) points.push_back(p);
      if (RenderSetting(attribute_, "show_points", 1) != 0.0) {
        s.dots = points;
        // The default marker size of 2 gives a radius of 3 pixels.
        s.dot_radius = 1.0 + std::clamp(RenderSetting(attribute_, "point_marker_size", 2), 1.0, 10.0);
      }
    } else {
      const double t0 = curve.start_param(), t1 = curve.end_param();
      // An unbounded parameter range cannot be divided into steps, so it is refused in the same
      // way as a bad coordinate.
      if (!std::isfinite(t0) || !std::isfinite(t1)) return non_finite();
      for (int i = 0; i <= kRenderCurveSamples; ++i)
        points.push_back(curve.position(t0 + (t1 - t0) * i / kRenderCurveSamples));
    }
    for (const Kor3dPoint& p : points)
      if (!take(p)) return non_finite();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) s.segments.emplace_back(points[i], points[i + 1]);
    scene_.strokes.push_back(std::move(s));
    return KorResult::success();
  }

  RenderScene& scene_;
  std::vector<std::string>& warnings_;
  double tolerance_;
  int item_ = 0;
  int order_ = 0;  // over all views
  std::string kind_;
  const KorDaGaAttrib* attribute_ = nullptr;
  int layer_ = 0;
  std::uint32_t colour_ = 0;
  double width_ = 1.7;
  double dot_ = 2.5;
};

// A projected point: picture coordinates and the depth key (smaller is nearer).
struct RenderProjected {
  double x = 0.0, y = 0.0, key = 0.0;
  bool ok = false;
};

std::string RenderNumber(double value) {
  char text[32];
  // Four significant digits keep the legend's numbers short: 0.123456 prints as 0.1235 and 12345.6
  // as 1.235e+04.
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

void RenderSetColour(cairo_t* cr, std::uint32_t c) {
  const RenderRgb rgb = RenderToRgb(c);
  cairo_set_source_rgb(cr, rgb.r, rgb.g, rgb.b);
}

// Text at (x, y) (its baseline's start), dark on a halo of the background.
void RenderText(cairo_t* cr, const std::string& text, double x, double y, std::uint32_t colour,
                std::uint32_t background) {
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text.c_str());
  RenderSetColour(cr, background);
  cairo_set_line_width(cr, 3.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The path is kept for the fill that follows. The order matters: the 3-pixel halo covers 1.5
  // pixels on each side of the outline, and the fill then restores the inner half of the letters.
  cairo_stroke_preserve(cr);
  RenderSetColour(cr, colour);
  cairo_fill(cr);
}

// The labels' font: DejaVu Sans read from its file through FreeType, so that
// the text does not depend on the machine's font configuration (cairo's own
// font selection, through fontconfig, is the fallback when the file is
// missing). Made at the first label and given back at exit.
struct RenderFontFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* cairo_face = nullptr;
};

RenderFontFace& RenderTheFont() {
  static RenderFontFace font;
  return font;
}

// Runs at exit. The order is essential: the cairo face goes first, then cairo's caches, which can
// still hold the font and with it the FreeType face, and the FreeType library last, since the
// faces belong to it.
void RenderReleaseFont() {
  RenderFontFace& font = RenderTheFont();
  if (font.cairo_face) cairo_font_face_destroy(font.cairo_face);
  cairo_debug_reset_static_data();
  if (font.library) FT_Done_FreeType(font.library);
  font = RenderFontFace();
}

// Gives the FreeType face back when cairo lets go of the font; the signature is the one that cairo
// expects of a user data destructor.
void RenderDoneFace(void* face) {
  FT_Done_Face(static_cast<FT_Face>(face));
}

// The font is loaded once, in the initialiser of a static, so a failed attempt is remembered and
// the files are not tried again. Returns null after a failure, and RenderFont then selects a font
// by name.
cairo_font_face_t* RenderLoadFont() {
  static const bool loaded = [] {
    std::atexit(RenderReleaseFont);
    RenderFontFace& font = RenderTheFont();
    if (FT_Init_FreeType(&font.library) != 0) return false;
    for (const char* path :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
      if (FT_New_Face(font.library, path, 0, &font.face) == 0) break;
      font.face = nullptr;
    }
    if (!font.face) return false;
    font.cairo_face = cairo_ft_font_face_create_for_ft_face(font.face, 0);
    // Cairo identifies user data by the key's address, so the key must be static to stay valid and
    // unique.
    static cairo_user_data_key_t key;
    // Ties the FreeType face's life to the cairo face, because cairo may keep using it after the
    // last visible reference is gone. If attaching fails, nobody would release the face later, so
    // both are given back here.
    if (cairo_font_face_set_user_data(font.cairo_face, &key, font.face, RenderDoneFace) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(font.cairo_face);
      FT_Done_Face(font.face);
      font.cairo_face = nullptr;
    }
    font.face = nullptr;  // the cairo face owns it now
    return font.cairo_face != nullptr;
  }();
  return loaded ? RenderTheFont().cairo_face : nullptr;
}

void RenderFont(cairo_t* cr, double size) {
  if (cairo_font_face_t* face = RenderLoadFont())
    cairo_set_font_face(cr, face);
  else
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // Hinting of shapes and metrics is off, so glyphs keep their true outlines and spacing at any
  // size instead of being fitted to the pixel grid.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

}  // namespace

KorDiRenderer::KorDiRenderer(const KorDiRenderOptions& options) : options_(options) {}

std::uint32_t KorDiRenderer::index_colour(int index) {
  if (index < 0) index = 10;
  // The table repeats after 24, so index 25 gives the same red as index 1.
  return kRenderPalette[index % 24];
}

std::uint32_t KorDiRenderer::scale_colour(double fraction) {
  if (std::isnan(fraction)) return kRenderNeutral;
  // blue, cyan, green, yellow, red
  static constexpr double kStops[5][3] = {
      {0.0, 0.2, 1.0}, {0.0, 0.85, 0.95}, {0.1, 0.75, 0.1}, {0.98, 0.85, 0.0}, {0.9, 0.05, 0.05}};
  const double f = std::clamp(fraction, 0.0, 1.0) * 4.0;
  // At fraction 1 the scaled value is 4, which would start a piece beyond the last stop; holding i
  // at 3 makes t = 1 and lands exactly on red. In between, 0.625 gives 2.5, halfway from green to
  // yellow.
  const int i = std::min(static_cast<int>(f), 3);
  const double t = f - i;
  return RenderPack(kStops[i][0] + t * (kStops[i + 1][0] - kStops[i][0]),
                    kStops[i][1] + t * (kStops[i + 1][1] - kStops[i][1]),
                    kStops[i][2] + t * (kStops[i + 1][2] - kStops[i][2])) &
         0xffffffu;
}

// Uses the mapping of Pass::project3 at the picture's own size, but needs only the frame, so it
// works after the render's state is gone. Changes to one mapping must be made in the other as
// well, or callers' positions drift from the drawn ones.
bool KorDiRenderer::project(const Kor3dPoint& point, double& x, double& y) const {
  const Kor3dVector d = point - (frame_.perspective ? frame_.eye : frame_.centre);
  double a = d.dot(frame_.right), b = d.dot(frame_.up);
  if (frame_.perspective) {
    const double z = d.dot(frame_.sight);
    // Written as a negation so that a NaN depth is refused along with points at or behind the eye.
    if (!(z > 0.0)) return false;
    a /= z;
    b /= z;
  }
  x = frame_.cx + frame_.scale * a;
  // Picture rows count downwards while up points upwards, hence the minus.
  y = frame_.cy - frame_.scale * b;
  return std::isfinite(x) && std::isfinite(y);
}

KorResult KorDiRenderer::render(const KorDiDraw& view) {
  return render(std::vector<const KorDiDraw*>{&view});
}

// The state of one render, shared by its steps: the scene, the frame's
// derived values, the supersampled colour and depth buffers and the cairo
// picture drawn over them.
struct KorDiRenderer::Pass {
  RenderScene scene;
  int width = 0, height = 0, ss = 1;
  double legend_reserve = 0.0, margin = 0.0, radius = 0.0, near_depth = 0.0;
  int big_w = 0, big_h = 0;
  // The cairo surface big draws from this memory directly, so the vector must not be resized or
  // freed before that surface is destroyed.
  std::vector<std::uint32_t> colour;
  std::vector<double> depth;
  cairo_surface_t* big = nullptr;
  cairo_surface_t* picture = nullptr;
  cairo_t* cr = nullptr;
  const Frame* frame = nullptr;

  // Where p lands, in pixels of a picture `factor` times the size, with its
  // depth key; not ok at or behind a perspective eye's near plane.
  RenderProjected project3(const Kor3dPoint& p, double factor) const {
    RenderProjected out;
    const Frame& f = *frame;
    const Kor3dVector d = p - (f.perspective ? f.eye : f.centre);
    double a = d.dot(f.right), b = d.dot(f.up);
    const double z = d.dot(f.sight);
    if (f.perspective) {
      if (!(z > near_depth)) return out;
      a /= z;
      b /= z;
      // The negative reciprocal still grows with distance, -0.5 at depth 2 and -0.25 at depth 4,
      // and unlike the depth itself it varies linearly across the picture. The shading can
      // therefore interpolate it between corners without error.
      out.key = -1.0 / z;
    } else {
      out.key = z;
    }
    out.x = (f.cx + f.scale * a) * factor;
    out.y = (f.cy - f.scale * b) * factor;
    out.ok = std::isfinite(out.x) && std::isfinite(out.y);
    return out;
  }
};

namespace {

// The camera's unit sight and up directions (up made normal to the sight), or
// the refusal.
KorResult RenderCameraAxes(const KorDiCamera& camera, Kor3dVector& sight, Kor3dVector& up) {
  if (!RenderFinite(camera.direction) || !RenderFinite(camera.up))
    return KorResult::failure("the camera's directions are not finite");
  if (!camera.box.is_empty() && (!RenderFinite(camera.box.min()) || !RenderFinite(camera.box.max())))
    return KorResult::failure("the camera's box has a non-finite coordinate");
  sight = camera.direction;
  if (!sight.normalize()) return KorResult::failure("the camera's sight direction vanishes");
  // Removes the part of up that lies along the sight. For the default camera, sight has three
  // components of -0.577 and their product with (0, 0, 1) is -0.577, which leaves (-1/3, -1/3,
  // 2/3) before normalising.
  up = camera.up - sight * camera.up.dot(sight);
  // The limit is relative to the given up vector, so its length does not matter; a zero vector
  // fails as well, since 0 is not greater than 0.
  if (!(up.length() > 1e-9 * camera.up.length()) || !up.normalize())
    return KorResult::failure("the camera's up direction vanishes or is parallel to its sight");
  return KorResult::success();
}

// The items of the views (null ones skipped) gathered into the scene; the
// first refusal clears the warnings.
KorResult RenderGatherViews(const std::vector<const KorDiDraw*>& views, RenderScene& scene,
                            std::vector<std::string>& warnings, double chord_tolerance) {
  // One gatherer serves all the views, so that its order count runs on from view to view.
  RenderGatherer gatherer(scene, warnings, chord_tolerance);
  for (const KorDiDraw* view : views) {
    if (!view) continue;
    const KorArray<const KorDiRecordedItem*> items = view->items();
    for (const KorDiRecordedItem* record : items) {
      const KorResult result = gatherer.gather(*record);
      if (!result.ok()) {
        warnings.clear();
        return result;
      }
    }
  }
  return KorResult::success();
}

}  // namespace

KorResult KorDiRenderer::render(const std::vector<const KorDiDraw*>& views) {
  // The results of the last render are cleared before any check, which is why a refusal leaves a
  // blank image.
  image_ = KorDiImage();
  warnings_.clear();
  box_ = Kor3dBBox();
  const int width = options_.width, height = options_.height, ss = options_.supersample;
  if (width < kRenderMinSize || height < kRenderMinSize || width > kRenderMaxSize || height > kRenderMaxSize)
    return KorResult::failure("the picture's size must be 8 to 8192 pixels each way");
  if (ss < 1 || ss > 4) return KorResult::failure("the supersampling factor must be 1 to 4");
  const KorDiCamera& camera = options_.camera;
  Kor3dVector sight, up;
  const KorResult axes = RenderCameraAxes(camera, sight, up);
  if (axes.failed()) return axes;

  Pass pass;
  pass.width = width;
  pass.height = height;
  pass.ss = ss;
  // Gathering precedes the frame because the frame needs both the scene's box and the number of
  // legends.
  const KorResult gathered = RenderGatherViews(views, pass.scene, warnings_, options_.chord_tolerance);
  if (!gathered.ok()) return gathered;
  // A given camera box replaces the scene's box entirely; items outside it are still drawn where
  // they reach into the picture.
  box_ = camera.box.is_empty() ? pass.scene.box : camera.box;
  if (!box_.is_empty() && (box_.min().out_of_range() || box_.max().out_of_range()))
    return KorResult::failure("the scene reaches beyond the model extent");
  if (box_.is_empty()) box_ = Kor3dBBox(Kor3dPoint(-0.5, -0.5, -0.5), Kor3dPoint(0.5, 0.5, 0.5));
  // Set_up_frame needs a positive radius: in perspective a zero one would put the eye on the box
  // itself and divide by a depth of zero. A single point is therefore widened by 0.5 to each side.
  if (box_.diagonal().length() <= 0.0) box_.enlarge(0.5);

  // The order is fixed: the shading needs the frame, the picture needs the shaded colours, the
  // boundaries need the depth buffer, and strokes, labels and legends are painted on top. Nothing
  // may return between begin_picture and take_picture, which releases the cairo objects.
  set_up_frame(pass, sight, up);
  shade_meshes(pass);
  begin_picture(pass);
  draw_boundaries(pass);
  draw_strokes_and_labels(pass);
  draw_legends(pass);
  take_picture(pass);
  return KorResult::success();
}

// The frame: the box's corners fill the picture (less the legends and a
// margin) seen along the sight, from an eye 2.5 radii off for perspective.
void KorDiRenderer::set_up_frame(Pass& pass, const Kor3dVector& sight, const Kor3dVector& up) {
  const int width = pass.width, height = pass.height;
  // Worked example for 800 by 600 and one legend: the reserve is 78 and the margin 36, so half_w
  // is 361 - 36 = 325, half_h is 300 - 36 = 264, and the picture is centred at (361, 300). However
  // many legends there are, at least half the width stays for the drawing.
  pass.legend_reserve = std::min(kRenderLegendWidth * pass.scene.legends.size(), 0.5 * width);
  pass.margin = std::max(4.0, 0.06 * std::min(width, height));
  const double half_w = std::max(1.0, 0.5 * (width - pass.legend_reserve) - pass.margin);
  const double half_h = std::max(1.0, 0.5 * height - pass.margin);
  frame_ = Frame();
  frame_.sight = sight;
  frame_.up = up;
  // Both are unit vectors at right angles, so their product needs no normalising.
  frame_.right = sight.cross(up);
  frame_.perspective = options_.camera.perspective;
  frame_.centre = box_.center();
  const double radius = 0.5 * box_.diagonal().length();
  // No corner is farther than one radius from the centre, so the corners lie 1.5 to 3.5 radii in
  // front of the eye and the divisions by depth below cannot meet zero.
  frame_.eye = frame_.centre - sight * (2.5 * radius);
  frame_.cx = 0.5 * (width - pass.legend_reserve);
  frame_.cy = 0.5 * height;
  double extent_a = 0.0, extent_b = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    const Kor3dPoint c((corner & 1) ? box_.max().x() : box_.min().x(), (corner & 2) ? box_.max().y() : box_.min().y(),
                       (corner & 4) ? box_.max().z() : box_.min().z());
    const Kor3dVector d = c - (frame_.perspective ? frame_.eye : frame_.centre);
    double a = d.dot(frame_.right), b = d.dot(frame_.up);
    if (frame_.perspective) {
      const double z = d.dot(sight);
      a /= z;
      b /= z;
    }
    // Only the largest distance to either side counts, which keeps the box's centre in the middle
    // even when perspective makes the near half look larger.
    extent_a = std::max(extent_a, std::fabs(a));
    extent_b = std::max(extent_b, std::fabs(b));
  }
  // A box without extent in one direction sets no limit there, and the other direction decides. If
  // neither has any, as for a line seen end on, the radius is used instead.
  const double scale_a = extent_a > 0.0 ? half_w / extent_a : std::numeric_limits<double>::infinity();
  const double scale_b = extent_b > 0.0 ? half_h / extent_b : std::numeric_limits<double>::infinity();
  frame_.scale = std::min(scale_a, scale_b);
  if (!std::isfinite(frame_.scale)) frame_.scale = std::min(half_w, half_h) / std::max(radius, 1e-300);
  pass.radius = radius;
  pass.near_depth = 1e-6 * radius;
  pass.frame = &frame_;
}

// The shaded meshes at the supersampled size, with a depth buffer.
void KorDiRenderer::shade_meshes(Pass& pass) {
  const int ss = pass.ss;
  const int big_w = pass.width * ss, big_h = pass.height * ss;
  pass.big_w = big_w;
  pass.big_h = big_h;
  const std::size_t n_big = static_cast<std::size_t>(big_w) * big_h;
  // The background is made opaque here, and the infinite depth marks pixels that no triangle
  // covers; draw_boundaries relies on that too.
  pass.colour.assign(n_big, options_.background | 0xff000000u);
  pass.depth.assign(n_big, std::numeric_limits<double>::infinity());
  std::vector<std::uint32_t>& colour = pass.colour;
  std::vector<double>& depth = pass.depth;
  // A headlight a little above and to the left of the eye, and an ambient part.
  Kor3dVector light = -frame_.sight + frame_.up * 0.35 - frame_.right * 0.2;
  light.normalize();
  for (const RenderMesh& mesh : pass.scene.meshes) {
    std::vector<RenderProjected> at(mesh.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) at[v] = pass.project3(mesh.positions[v], ss);
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
      const int ia = mesh.triangles[t], ib = mesh.triangles[t + 1], ic = mesh.triangles[t + 2];
      const RenderProjected &a = at[ia], &b = at[ib], &c = at[ic];
      // Triangles are not clipped: one corner at or behind the near depth drops the whole
      // triangle.
      if (!a.ok || !b.ok || !c.ok) continue;
      // Twice the signed area in supersampled pixels. The sign tells the winding on the picture;
      // both windings are drawn, and only triangles seen edge on are skipped.
      const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
      if (!(std::fabs(area) > 1e-12)) continue;
      // The pixel range is the triangle's box cut to the buffer, so the index computed below stays
      // inside it.
      const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
      const int x1 = std::min(big_w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
      const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
      const int y1 = std::min(big_h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
      const RenderRgb ca = RenderToRgb(mesh.colours[ia]), cb = RenderToRgb(mesh.colours[ib]),
                      cc = RenderToRgb(mesh.colours[ic]);
      const Kor3dVector &na = mesh.normals[ia], &nb = mesh.normals[ib], &nc = mesh.normals[ic];
      const Kor3dVector flat = (mesh.positions[ib] - mesh.positions[ia]).cross(mesh.positions[ic] - mesh.positions[ia]);
      for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        for (int x = x0; x <= x1; ++x) {
          const double px = x + 0.5;
          // Each edge's function is computed from its own two ends, so that a
          // neighbour sharing the edge gets exactly its negative: no pixel
          // falls between two triangles.
          const double ea = (b.x - px) * (c.y - py) - (c.x - px) * (b.y - py);
          const double eb = (c.x - px) * (a.y - py) - (a.x - px) * (c.y - py);
          const double ec = (a.x - px) * (b.y - py) - (b.x - px) * (a.y - py);
          // All three functions must agree with the sign of the area. Zero counts as inside, so a
          // pixel centre exactly on a shared edge belongs to both triangles and the depth test
          // settles it.
          if (area > 0.0 ? (ea < 0.0 || eb < 0.0 || ec < 0.0) : (ea > 0.0 || eb > 0.0 || ec > 0.0)) continue;
          const double sum = ea + eb + ec;
          if (sum == 0.0) continue;
          // Dividing by the sum of the three computed values, not by area, makes the weights add
          // up to 1 despite rounding.
          const double wa = ea / sum, wb = eb / sum, wc = ec / sum;
          const double key = wa * a.key + wb * b.key + wc * c.key;
          const std::size_t index = static_cast<std::size_t>(y) * big_w + x;
          // Strictly nearer wins, so at equal depth the triangle drawn first stays. The negated
          // form also rejects a NaN key.
          if (!(key < depth[index])) continue;
          depth[index] = key;
          Kor3dVector n = na * wa + nb * wb + nc * wc;
          // Opposite vertex normals can cancel, and vertices may carry none; the triangle's own
          // normal then stands in.
          if (!n.normalize()) {
            n = flat;
            n.normalize();
          }
          // The absolute value lights both sides alike, so the direction of a normal does not
          // matter. Brightness runs from 0.3 for a surface edge on to the light up to 1.0 for one
          // facing it.
          const double shade = 0.3 + 0.7 * std::fabs(n.dot(light));
          colour[index] =
              RenderPack(shade * (wa * ca.r + wb * cb.r + wc * cc.r), shade * (wa * ca.g + wb * cb.g + wc * cc.g),
                         shade * (wa * ca.b + wb * cb.b + wc * cc.b));
        }
      }
    }
  }
}

// The shaded picture reduced to the picture's size, ready to be drawn over
// with cairo.
void KorDiRenderer::begin_picture(Pass& pass) {
  const int ss = pass.ss;
  // Cairo reads the colour vector in place, without a copy. The pixels can be used as they are
  // because ARGB32 is premultiplied and every pixel is opaque, and four bytes a pixel leave no
  // padding between rows.
  pass.big = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pass.colour.data()),
                                                 CAIRO_FORMAT_ARGB32, pass.big_w, pass.big_h, pass.big_w * 4);
  pass.picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pass.width, pass.height);
  cairo_t* cr = cairo_create(pass.picture);
  pass.cr = cr;
  cairo_save(cr);
  cairo_scale(cr, 1.0 / ss, 1.0 / ss);
  cairo_set_source_surface(cr, pass.big, 0.0, 0.0);
  cairo_pattern_set_filter(cairo_get_source(cr), ss > 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Source replaces the empty picture's pixels instead of blending with them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  // Set after the restore, so that these settings last for the later steps, which draw in plain
  // picture pixels. Round caps also close the joints between the short boundary pieces.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// Boundaries of the shaded surfaces where they are seen (the depth at the
// middle of each piece of about a pixel against the buffer).
void KorDiRenderer::draw_boundaries(Pass& pass) {
  cairo_t* cr = pass.cr;
  const int ss = pass.ss, big_w = pass.big_w, big_h = pass.big_h;
  const std::vector<double>& depth = pass.depth;
  // Two thousandths of the fitted box's diagonal. A boundary lies on its own surface, whose
  // neighbouring pixels may be slightly nearer, and without this slack it would hide itself.
  const double depth_tolerance = 2e-3 * 2.0 * pass.radius;
  for (const RenderMesh& mesh : pass.scene.meshes) {
    if (mesh.boundary.empty()) continue;
    for (const auto& [p, q] : mesh.boundary) {
      const RenderProjected a = pass.project3(p, 1.0), b = pass.project3(q, 1.0);
      if (!a.ok || !b.ok) continue;
      // Each piece is tested alone, so a boundary that passes behind another surface is broken off
      // within about a pixel.
      const int pieces = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y))));
      for (int k = 0; k < pieces; ++k) {
        const Kor3dPoint s = Kor3dPoint::interpolate(p, q, static_cast<double>(k) / pieces);
        const Kor3dPoint e = Kor3dPoint::interpolate(p, q, static_cast<double>(k + 1) / pieces);
        const RenderProjected m = pass.project3(Kor3dPoint::interpolate(s, e, 0.5), ss);
        if (!m.ok) continue;
        const int mx = static_cast<int>(m.x), my = static_cast<int>(m.y);
        double nearest = std::numeric_limits<double>::infinity();
        // Searches a square of one picture pixel to each side, 5 by 5 buffer pixels at a
        // supersampling of 2. Taking the nearest depth hides a piece as soon as something in that
        // square lies clearly in front; where there is only background the depth stays infinite
        // and the piece is drawn.
        for (int dy = -ss; dy <= ss; ++dy)
          for (int dx = -ss; dx <= ss; ++dx) {
            const int x = mx + dx, y = my + dy;
            if (x >= 0 && y >= 0 && x < big_w && y < big_h)
              nearest = std::min(nearest, depth[static_cast<std::size_t>(y) * big_w + x]);
          }
        double tolerance = depth_tolerance;
        // The perspective key is -1 / z, so a small step dz changes it by dz / z², which is dz
        // times the key squared. At z = 4 a slack of 0.04 becomes 0.04 * 0.0625 = 0.0025.
        if (frame_.perspective) tolerance = depth_tolerance * m.key * m.key;
        if (m.key > nearest + tolerance) continue;
        const RenderProjected ps = pass.project3(s, 1.0), pe = pass.project3(e, 1.0);
        cairo_move_to(cr, ps.x, ps.y);
        cairo_line_to(cr, pe.x, pe.y);
      }
    }
    // The visible pieces of one mesh have gathered in a single path, which is stroked once and
    // thereby cleared for the next mesh.
    RenderSetColour(cr, mesh.boundary_colour);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
}

// Strokes and dots, by layer, then in the order of addition; then the labels
// the same way.
void KorDiRenderer::draw_strokes_and_labels(Pass& pass) {
  cairo_t* cr = pass.cr;
  RenderScene& scene = pass.scene;
  std::stable_sort(scene.strokes.begin(), scene.strokes.end(), [](const RenderStroke& a, const RenderStroke& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
  });
  for (const RenderStroke& s : scene.strokes) {
    cairo_set_line_width(cr, s.width);
    for (std::size_t i = 0; i < s.segments.size(); ++i) {
      const RenderProjected a = pass.project3(s.segments[i].first, 1.0), b = pass.project3(s.segments[i].second, 1.0);
      // A segment with an end at or behind the near depth is left out whole, as with triangles.
      if (!a.ok || !b.ok) continue;
      cairo_move_to(cr, a.x, a.y);
      cairo_line_to(cr, b.x, b.y);
      // A coloured segment must be stroked at once, because a path has only one colour. Uncoloured
      // ones stay in the path and are stroked together after the loop.
      if (i < s.segment_colours.size()) {
        RenderSetColour(cr, s.segment_colours[i]);
        cairo_stroke(cr);
      }
    }
    if (s.segment_colours.empty()) {
      RenderSetColour(cr, s.colour);
      cairo_stroke(cr);
    }
    for (const Kor3dPoint& p : s.dots) {
      const RenderProjected a = pass.project3(p, 1.0);
      if (!a.ok) continue;
      // Without a new sub-path cairo would join the previous dot to the start of this arc with a
      // line.
      cairo_new_sub_path(cr);
      cairo_arc(cr, a.x, a.y, s.dot_radius, 0.0, 6.283185307179586);
    }
    RenderSetColour(cr, s.colour);
    cairo_fill(cr);
  }

  std::stable_sort(scene.labels.begin(), scene.labels.end(), [](const RenderLabel& a, const RenderLabel& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
  });
  // Labels come after all the strokes, so no line covers a text, whatever the layers are.
  for (const RenderLabel& label : scene.labels) {
    const RenderProjected a = pass.project3(label.anchor, 1.0);
    if (!a.ok) continue;
    RenderFont(cr, label.size);
    RenderText(cr, label.text, a.x + 4.0, a.y - 4.0, label.colour, options_.background);
  }
}

// Legends, from the right edge inwards.
void KorDiRenderer::draw_legends(Pass& pass) {
  cairo_t* cr = pass.cr;
  const int width = pass.width, height = pass.height;
  const double margin = pass.margin;
  const RenderScene& scene = pass.scene;
  // Stops at the first legend that no longer fits the reserve; the half pixel absorbs rounding. At
  // a width of 300, two legends would need 156 but the reserve is 150, so only the first is drawn,
  // from x = 230.
  for (std::size_t k = 0; k < scene.legends.size() && (k + 1) * kRenderLegendWidth <= pass.legend_reserve + 0.5; ++k) {
    const RenderLegend& legend = scene.legends[k];
    const double left = width - (k + 1) * kRenderLegendWidth + 8.0;
    const double top = margin, bar_h = std::max(8.0, height - 2.0 * margin), bar_w = 14.0;
    const bool levels = legend.scale.mode() == 1;
    // In mode 1 the levels are the borders between bands, so there is one band more than levels.
    const int bands = levels ? static_cast<int>(legend.scale.levels().size()) + 1 : legend.steps;
    if (!levels && legend.smooth) {
      // The gradient runs from the bottom of the bar upwards, low values at the bottom. Nine stops
      // include all five of scale_colour's own, so the bar shows the same colours as the items.
      cairo_pattern_t* gradient = cairo_pattern_create_linear(0.0, top + bar_h, 0.0, top);
      for (int i = 0; i <= 8; ++i) {
        const RenderRgb c = RenderToRgb(scale_colour(i / 8.0));
        cairo_pattern_add_color_stop_rgb(gradient, i / 8.0, c.r, c.g, c.b);
      }
      cairo_rectangle(cr, left, top, bar_w, bar_h);
      cairo_set_source(cr, gradient);
      cairo_fill(cr);
      cairo_pattern_destroy(gradient);
    } else {
      for (int i = 0; i < bands; ++i) {
        const double f = levels ? static_cast<double>(i) / std::max(1, bands - 1)
                                : RenderQuantise((i + 0.5) / bands, legend.steps, false);
        RenderSetColour(cr, scale_colour(f));
        // The extra half pixel overlaps the band below, which is drawn earlier, so that no light
        // seam shows between them.
        cairo_rectangle(cr, left, top + bar_h * (bands - 1 - i) / bands, bar_w, bar_h / bands + 0.5);
        cairo_fill(cr);
      }
    }
    RenderSetColour(cr, 0x303030u);
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, left + 0.5, top + 0.5, bar_w - 1.0, bar_h - 1.0);
    cairo_stroke(cr);
    RenderFont(cr, 10.0);
    std::vector<std::pair<double, double>> marks;  // (value, fraction of the bar from its bottom)
    if (levels) {
      const std::size_t n = legend.scale.levels().size();
      // Rounds up, so that at most ten levels are labelled: 25 levels give every third one, nine
      // marks in all.
      const std::size_t every = std::max<std::size_t>(1, (n + 9) / 10);
      for (std::size_t i = 0; i < n; i += every)
        marks.emplace_back(legend.scale.levels()[i], static_cast<double>(i + 1) / (n + 1));
    } else {
      for (int i = 0; i <= 4; ++i)
        marks.emplace_back(legend.scale.low() + (legend.scale.high() - legend.scale.low()) * i / 4.0, i / 4.0);
    }
    for (const auto& [value, fraction] : marks)
      RenderText(cr, RenderNumber(value), left + bar_w + 3.0, top + bar_h * (1.0 - fraction) + 3.5, 0x202020u,
                 options_.background);
  }
}

// The cairo picture read into the image; the cairo objects released.
void KorDiRenderer::take_picture(Pass& pass) {
  const int width = pass.width, height = pass.height;
  // Pending drawing has to reach memory before the pixels are read. The context and the big
  // surface can go at this point, but the picture must live until its rows are copied.
  cairo_surface_flush(pass.picture);
  cairo_destroy(pass.cr);
  cairo_surface_destroy(pass.big);
  const unsigned char* data = cairo_image_surface_get_data(pass.picture);
  const int stride = cairo_image_surface_get_stride(pass.picture);
  image_.width = width;
  image_.height = height;
  image_.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows are located by cairo's stride, which may be larger than the width, while the image
    // itself is packed without gaps.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < width; ++x) image_.pixels[static_cast<std::size_t>(y) * width + x] = row[x] | 0xff000000u;
  }
  cairo_surface_destroy(pass.picture);
}

KorResult KorDiRenderer::write_png(const std::string& path) const {
  // Covers both a renderer that has not drawn yet and a refused render, since either leaves the
  // image at size zero.
  if (image_.width <= 0 || image_.height <= 0) return KorResult::failure("there is no picture to write");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image_.width, image_.height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image_.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < image_.width; ++x) row[x] = image_.at(x, y);
  }
  // The pixels were written behind cairo's back, so it must be told before it reads them for the
  // file.
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  // The status was saved beforehand, so the surface is released on success and on failure alike.
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return KorResult::failure(("cannot write " + path + ": " + cairo_status_to_string(status)).c_str());
  return KorResult::success();
}

// No file is written when the render is refused. The renderer is local, so the warnings about
// left-out surfaces are lost with it; callers who need them must use KorDiRenderer themselves.
KorResult KorDiRenderPng(const KorDiDraw& view, const KorDiRenderOptions& options, const std::string& path) {
  KorDiRenderer renderer(options);
  const KorResult result = renderer.render(view);
  if (!result.ok()) return result;
  return renderer.write_png(path);
}
