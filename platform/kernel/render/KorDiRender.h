// The picture of a recording view (KorDiDraw): KorDiRenderer draws the items
// the view shows into an image and writes it as a PNG file.
//
// What is drawn, per kind of item (the content the view recorded, with the
// item's attribute as it was last given):
//   surfaces, faces (KorCgSurface, KorBrFace), scan meshes (KorScMesh)
//       tessellated (ScTesselationFactory, within the chord tolerance),
//       shaded in the attribute's colour (two-sided Lambert: a headlight and
//       an ambient part), hidden parts removed by a depth buffer; a face's or
//       surface's boundary is drawn where it is seen when the attribute asks
//       for it (show_boundary)
//   coloured meshes (KorDiColoredMeshItem)
//       shaded as above, each vertex in the colour its value maps to
//   curves and polygons (KorCgCurve, KorCgPolygon)
//       as polylines in the attribute's colour and line width (polygon
//       points marked when show_points is set)
//   point arrays, direction and vector arrays (needles), coloured polylines
//       drawn over the shaded surfaces in the attribute's colour, line width
//       and point size; a vector ends in a dot; a coloured polyline takes the
//       colour of each segment's value
//   string arrays
//       each text to the right of and above the point it labels, dark on a
//       light halo, its size from the attribute's point size
// Each coloured item (polyline or mesh) gets a colour legend at the right
// side of the picture: its scale from the low (blue) to the high end (red),
// in the attribute's number of bands unless smooth colours are asked for.
// Items are drawn by layer (the draw property), then in the order of addition.
// Other recorded objects (kinds the view records by name only) are skipped.
// Surfaces are always shaded (whatever show_shaded says); transparency, line
// styles (every line is solid), iso lines, control nets and surface normals
// are not drawn.
//
// Colour indices (the first integer setting of every display attribute) map
// to a fixed table of 24 colours (index modulo 24; a negative index is 10, the
// neutral blue grey of the entity attributes):
//    0 black    1 red      2 green     3 blue     4 yellow   5 magenta
//    6 cyan     7 dark grey            8 orange   9 violet  10 blue grey
//   11 brown   12 pink    13 olive    14 dark green         15 navy
//   16 teal    17 salmon  18 lime     19 sky      20 gold    21 plum
//   22 crimson 23 slate
//
// The camera: a sight direction (from the eye into the scene), an up
// direction (made orthogonal to the sight) and a projection (orthographic or
// perspective). The picture is fitted to a box: the camera's box when it is
// given, else the box of everything the items draw; the box's projection is
// centred and fills the picture within a margin (a box of no extent is widened
// to a unit box around its point). A perspective eye sits on the sight line
// through the box centre at 2.5 times the box's half diagonal.
//
// Refusals (the image is then blank): a size outside 8..8192 pixels, a camera
// whose directions vanish, are not finite or are parallel, a camera box with a
// coordinate that is not finite, a supersampling factor outside 1..4, and a
// scene with a point that is not finite ("item 3 (KorCgPolygon) has a
// non-finite coordinate") or whose box is beyond the model extent. A surface
// that cannot be tessellated is left out and named in warnings().
//
// Output is deterministic: the same scene and options give the same pixels
// and the same PNG bytes on one machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kor3d.h"
#include "KorRenderExport.h"
#include "KorResult.h"

class KorDiDraw;

struct KorDiCamera {
  Kor3dVector direction{-1.0, -1.0, -1.0};  // sight direction, from the eye into the scene
  Kor3dVector up{0.0, 0.0, 1.0};            // shows upwards in the picture
  bool perspective = false;
  Kor3dBBox box;  // the box fitted to the picture; empty: the items' box
};

struct KorDiRenderOptions {
  int width = 800;
  int height = 600;
  KorDiCamera camera;
  // Chordal tolerance of the tessellation; 0 or less: 1/1000 of the fitted
  // box's diagonal.
  double chord_tolerance = 0.0;
  // The shaded surfaces are drawn at this many times the picture's size in
  // each direction and reduced (smooth silhouettes).
  int supersample = 2;
  std::uint32_t background = 0xffffffffu;  // 0xAARRGGBB
};

// Pixels of a picture, row by row from the top, 0xAARRGGBB each (opaque).
struct KorDiImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  static int red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xffu); }
  static int green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xffu); }
  static int blue(std::uint32_t p) { return static_cast<int>(p & 0xffu); }
};

class KOR_RENDER_API KorDiRenderer {
 public:
  explicit KorDiRenderer(const KorDiRenderOptions& options = KorDiRenderOptions());

  // Draws the view's items into the image (refusals above).
  KorResult render(const KorDiDraw& view);
  // Draws the items of several views (null ones skipped) into one picture,
  // the views in the given order.
  KorResult render(const std::vector<const KorDiDraw*>& views);
  // Writes the image of the last render as a PNG file.
  KorResult write_png(const std::string& path) const;

  const KorDiImage& image() const { return image_; }
  // Surfaces left out of the last render, one line each.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // The box fitted to the last picture.
  const Kor3dBBox& fitted_box() const { return box_; }
  // Where a model point lands in the last picture (pixels from the top left,
  // pixel centres at .5); false for a point at or behind a perspective eye.
  bool project(const Kor3dPoint& point, double& x, double& y) const;

  // The RGB colour (0xRRGGBB) of a colour index, and of a fraction of a
  // colour scale (0 blue .. 1 red).
  static std::uint32_t index_colour(int index);
  static std::uint32_t scale_colour(double fraction);

 private:
  struct Frame {
    Kor3dPoint centre, eye;
    Kor3dVector sight, right, up;
    bool perspective = false;
    double scale = 1.0;
    double cx = 0.0, cy = 0.0;
  };
  // The steps of render, over the state of one render.
  struct Pass;
  void set_up_frame(Pass& pass, const Kor3dVector& sight, const Kor3dVector& up);
  void shade_meshes(Pass& pass);
  void begin_picture(Pass& pass);
  void draw_boundaries(Pass& pass);
  void draw_strokes_and_labels(Pass& pass);
  void draw_legends(Pass& pass);
  void take_picture(Pass& pass);

  KorDiRenderOptions options_;
  KorDiImage image_;
  std::vector<std::string> warnings_;
  Kor3dBBox box_;
  Frame frame_;
};

// Renders the view with the options and writes the picture to `path`.
KOR_RENDER_API KorResult KorDiRenderPng(const KorDiDraw& view, const KorDiRenderOptions& options,
                                        const std::string& path);
