// Tests of the renderer of a recording view: scenes checked by their pixels,
// refusals, and the same bytes for the same scene.
#include "KorDiRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "KorCgPolygon.h"
#include "KorCgSurface.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"

namespace {

// Adds an object with the view's own attribute, set up by `style`, and keeps
// the key and the attribute for the view's lifetime.
struct RenderTestScene {
  KorDiDraw view;
  std::vector<KorDiItemKey*> keys;
  std::vector<std::unique_ptr<KorAttrib>> attributes;

  ~RenderTestScene() {
    for (KorDiItemKey*& key : keys) view.remove_item(key);
  }

  template <class Style>
  void add(const KorObject& object, Style style) {
    std::unique_ptr<KorAttrib> attribute(view.create_attribute(&object));
    ASSERT_TRUE(attribute);
    auto* settings = dynamic_cast<KorDaGaAttrib*>(attribute.get());
    ASSERT_TRUE(settings);
    style(*settings);
    KorDiItemKey* key = nullptr;
    ASSERT_TRUE(view.add_item(key, &object, attribute.get())) << view.last_result().message().c_str();
    keys.push_back(key);
    attributes.push_back(std::move(attribute));
  }
  void add(const KorObject& object) {
    add(object, [](KorDaGaAttrib&) {});
  }
};

void RenderTestSet(KorDaGaAttrib& attribute, const char* name, double value) {
  const int index = attribute.find_setting(name);
  ASSERT_GE(index, 0) << name;
  ASSERT_TRUE(attribute.set_setting(static_cast<std::size_t>(index), value).ok()) << name;
}

KorArray<Kor3dPoint> RenderTestPoints(std::initializer_list<Kor3dPoint> points) {
  KorArray<Kor3dPoint> out;
  for (const Kor3dPoint& p : points) out.append(p);
  return out;
}

// The plane z = 0 over [0, 2] x [0, 1], seen from above (x to the right, y up).
KorDiRenderOptions RenderTestTopView(int width, int height) {
  KorDiRenderOptions options;
  options.width = width;
  options.height = height;
  options.camera.direction = Kor3dVector(0.0, 0.0, -1.0);
  options.camera.up = Kor3dVector(0.0, 1.0, 0.0);
  return options;
}

KorCgPlane RenderTestPlane(double z) {
  const KorInterval u(0.0, 2.0), v(0.0, 1.0);
  return KorCgPlane(Kor3dPoint(0.0, 0.0, z), Kor3dVector(1.0, 0.0, 0.0), Kor3dVector(0.0, 1.0, 0.0), &u, &v);
}

bool RenderTestDark(std::uint32_t p) {
  return KorDiImage::red(p) < 110 && KorDiImage::green(p) < 110 && KorDiImage::blue(p) < 110;
}

bool RenderTestRed(std::uint32_t p) {
  return KorDiImage::red(p) > 170 && KorDiImage::green(p) < 90 && KorDiImage::blue(p) < 90;
}

std::string RenderTestBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// A plane facing the camera, a red polyline across it, a needle with its label
// and nothing outside the fitted box, checked pixel by pixel.
TEST(KorDiRenderer, DrawsTheSceneWhereItsPointsProject) {
  RenderTestScene scene;
  const KorCgPlane plane = RenderTestPlane(0.0);
  scene.add(plane, [](KorDaGaAttrib& a) { RenderTestSet(a, "show_boundary", 0); });
  const KorDi3dPointArrayItem line(RenderTestPoints({{0.2, 0.6, 0.0}, {1.8, 0.6, 0.0}}), KorDiPolyline);
  scene.add(line, [](KorDaGaAttrib& a) { ASSERT_TRUE(a.set_style(1, 1, 2)); });
  KorArray<Kor3dVector> vectors;
  vectors.append(Kor3dVector(0.0, 0.0, 0.3));
  const Kor3dPoint foot(0.3, 0.25, 0.0), tip(0.3, 0.25, 0.3);
  const KorDi3dVectorArrayItem needle(RenderTestPoints({foot}), vectors);
  scene.add(needle, [](KorDaGaAttrib& a) { ASSERT_TRUE(a.set_style(0, 1, 1)); });
  KorArray<KorString> texts;
  texts.append(KorString("0.012"));
  const KorDi3dStringArrayItem label(RenderTestPoints({tip}), texts);
  scene.add(label, [](KorDaGaAttrib& a) { ASSERT_TRUE(a.set_style(7, 1, 1)); });

  KorDiRenderOptions options = RenderTestTopView(160, 100);
  KorDiRenderer renderer(options);
  ASSERT_TRUE(renderer.render(scene.view).ok());
  const KorDiImage& image = renderer.image();
  ASSERT_EQ(image.width, 160);
  ASSERT_EQ(image.height, 100);

  // The fitted box is the items' box; its projection is the plane's rectangle.
  EXPECT_NEAR(renderer.fitted_box().max().z(), 0.3, 1e-12);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(renderer.project(Kor3dPoint(0.0, 1.0, 0.0), x0, y0));
  ASSERT_TRUE(renderer.project(Kor3dPoint(2.0, 0.0, 0.0), x1, y1));
  ASSERT_LT(x0 + 100.0, x1);
  ASSERT_LT(y0 + 40.0, y1);

  // Label: where the tip projects, right of and above it; the needle ends in a dot there.
  double lx = 0, ly = 0;
  ASSERT_TRUE(renderer.project(tip, lx, ly));
  auto in_label = [&](int x, int y) { return x >= lx + 2 && x <= lx + 48 && y >= ly - 18 && y <= ly - 2; };
  auto near_tip = [&](int x, int y) { return std::hypot(x + 0.5 - lx, y + 0.5 - ly) <= 5.0; };
  auto near_line = [&](int, int y) { return std::fabs(y + 0.5 - (y0 + 0.4 * (y1 - y0))) <= 4.0; };

  int label_pixels = 0, red_pixels = 0;
  std::uint32_t shade = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.at(x, y);
      const bool inside = x >= x0 + 2 && x <= x1 - 3 && y >= y0 + 2 && y <= y1 - 3;
      const bool outside = x < x0 - 1 || x > x1 + 1 || y < y0 - 1 || y > y1 + 1;
      if (outside) {
        ASSERT_EQ(p, 0xffffffffu) << "a pixel outside the fitted box at " << x << " " << y;
        continue;
      }
      if (in_label(x, y) && RenderTestDark(p)) ++label_pixels;
      if (RenderTestDark(p)) {
        ASSERT_TRUE(in_label(x, y) || near_tip(x, y)) << "dark pixel at " << x << " " << y;
      }
      if (RenderTestRed(p)) {
        ++red_pixels;
        ASSERT_TRUE(near_line(x, y)) << "red pixel off the polyline at " << x << " " << y;
      }
      // The plane: one shade wherever nothing is drawn over it.
      if (inside && !in_label(x, y) && !near_tip(x, y) && !near_line(x, y)) {
        if (shade == 0) shade = p;
        ASSERT_EQ(p, shade) << "at " << x << " " << y;
      }
    }
  EXPECT_GT(label_pixels, 8);
  // The shade is the plane's colour (index 10) lit by the headlight.
  const std::uint32_t base = KorDiRenderer::index_colour(10);
  EXPECT_NE(shade, 0xffffffffu);
  EXPECT_LT(KorDiImage::red(shade), static_cast<int>((base >> 16) & 0xffu) + 1);
  EXPECT_GT(KorDiImage::blue(shade), KorDiImage::red(shade));
  // The polyline: red along its whole projected length, at its width.
  double ax = 0, ay = 0, bx = 0, by = 0;
  ASSERT_TRUE(renderer.project(line.points()[0], ax, ay));
  ASSERT_TRUE(renderer.project(line.points()[1], bx, by));
  for (int k = 0; k <= 10; ++k) {
    const double x = ax + (bx - ax) * k / 10.0, y = ay + (by - ay) * k / 10.0;
    EXPECT_TRUE(RenderTestRed(image.at(static_cast<int>(x), static_cast<int>(y)))) << "polyline at step " << k;
  }
  EXPECT_GT(red_pixels, static_cast<int>(bx - ax));
}

// The nearer of two planes hides the farther one, whatever the order of
// addition; a perspective camera shows the same, with the box centre in the
// middle of the picture.
TEST(KorDiRenderer, HidesTheFartherSurface) {
  for (const bool perspective : {false, true})
    for (const bool near_first : {false, true}) {
      RenderTestScene scene;
      const KorCgPlane low = RenderTestPlane(0.0), high = RenderTestPlane(0.5);
      auto colour = [](int index) { return [index](KorDaGaAttrib& a) { ASSERT_TRUE(a.set_setting(0, index).ok()); }; };
      if (near_first) {
        scene.add(high, colour(1));
        scene.add(low, colour(3));
      } else {
        scene.add(low, colour(3));
        scene.add(high, colour(1));
      }
      KorDiRenderOptions options = RenderTestTopView(64, 48);
      options.camera.perspective = perspective;
      KorDiRenderer renderer(options);
      ASSERT_TRUE(renderer.render(scene.view).ok());
      double cx = 0, cy = 0;
      ASSERT_TRUE(renderer.project(renderer.fitted_box().center(), cx, cy));
      EXPECT_NEAR(cx, 32.0, 1e-9);
      EXPECT_NEAR(cy, 24.0, 1e-9);
      const std::uint32_t p = renderer.image().at(32, 24);
      EXPECT_GT(KorDiImage::red(p), 3 * KorDiImage::blue(p))
          << "perspective " << perspective << " near first " << near_first;
    }
}

// A mesh coloured by its values: the low end blue, the high end red, and a
// legend of the scale at the right side.
TEST(KorDiRenderer, ColoursAMeshByItsValuesWithALegend) {
  KorDiMesh mesh;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 1; ++j) {
      mesh.positions.append(Kor3dPoint(0.5 * i, j, 0.0));
      mesh.values.append(0.25 * i);
    }
  for (int i = 0; i < 4; ++i) {
    KorArray<int> face;
    for (int v : {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1}) face.append(v);
    mesh.faces.append(face);
  }
  RenderTestScene scene;
  const KorDiColoredMeshItem item(mesh, 0, KorInterval(0.0, 1.0));
  scene.add(item);
  KorDiRenderer renderer(RenderTestTopView(240, 100));
  ASSERT_TRUE(renderer.render(scene.view).ok());
  const KorDiImage& image = renderer.image();
  double lx = 0, ly = 0, rx = 0, ry = 0;
  ASSERT_TRUE(renderer.project(Kor3dPoint(0.05, 0.5, 0.0), lx, ly));
  ASSERT_TRUE(renderer.project(Kor3dPoint(1.95, 0.5, 0.0), rx, ry));
  const std::uint32_t left = image.at(static_cast<int>(lx), static_cast<int>(ly));
  const std::uint32_t right = image.at(static_cast<int>(rx), static_cast<int>(ry));
  EXPECT_GT(KorDiImage::blue(left), 2 * KorDiImage::red(left));
  EXPECT_GT(KorDiImage::red(right), 2 * KorDiImage::blue(right));
  // The legend's bar sits right of the mesh: red at its top, blue at its bottom.
  const int bar_x = 240 - 78 + 8 + 7;
  EXPECT_GT(rx + 5, 0.0);
  EXPECT_LT(rx, bar_x - 10);
  const std::uint32_t top = image.at(bar_x, 10), bottom = image.at(bar_x, 89);
  EXPECT_GT(KorDiImage::red(top), 2 * KorDiImage::blue(top));
  EXPECT_GT(KorDiImage::blue(bottom), 2 * KorDiImage::red(bottom));
}

// Scenes and cameras that cannot be drawn are refused with their reason, and
// leave no picture.
TEST(KorDiRenderer, RefusesNonFiniteScenesAndBadCameras) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const KorCgPlane plane = RenderTestPlane(0.0);
  const KorCgPolygon bad_polygon(RenderTestPoints({{0.0, 0.0, 0.0}, {nan, 1.0, 0.0}}));
  const KorCgPlane bad_plane(Kor3dPoint(inf, 0.0, 0.0), Kor3dVector(1.0, 0.0, 0.0), Kor3dVector(0.0, 1.0, 0.0));
  struct Case {
    const char* name;
    const KorObject* object;
    Kor3dVector direction, up;
    const char* message;
  };
  const Case cases[] = {
      {"polygon", &bad_polygon, {0, 0, -1}, {0, 1, 0}, "item 1 (KorCgPolygon) has a non-finite coordinate"},
      {"plane", &bad_plane, {0, 0, -1}, {0, 1, 0}, "item 1 (KorCgPlane) has a non-finite coordinate"},
      {"sight", &plane, {nan, 0, -1}, {0, 1, 0}, "the camera's directions are not finite"},
      {"null sight", &plane, {0, 0, 0}, {0, 1, 0}, "the camera's sight direction vanishes"},
      {"parallel", &plane, {0, 0, -1}, {0, 0, 2}, "the camera's up direction vanishes or is parallel to its sight"},
  };
  for (const Case& c : cases) {
    RenderTestScene scene;
    scene.add(*c.object);
    KorDiRenderOptions options = RenderTestTopView(32, 32);
    options.camera.direction = c.direction;
    options.camera.up = c.up;
    KorDiRenderer renderer(options);
    const KorResult result = renderer.render(scene.view);
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_STREQ(result.message().c_str(), c.message) << c.name;
    EXPECT_TRUE(renderer.image().pixels.empty()) << c.name;
    EXPECT_FALSE(renderer.write_png(::testing::TempDir() + "kordirender_refused.png").ok()) << c.name;
  }
  KorDiDraw empty;
  KorDiRenderOptions tiny;
  tiny.width = 4;
  EXPECT_FALSE(KorDiRenderer(tiny).render(empty).ok());
  KorDiRenderOptions box_options;
  box_options.camera.box = Kor3dBBox(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, inf));
  EXPECT_FALSE(KorDiRenderer(box_options).render(empty).ok());
}

// The same scene gives the same pixels and the same PNG bytes, in both
// projections; a different view gives a different picture.
TEST(KorDiRenderer, WritesTheSameBytesForTheSameScene) {
  RenderTestScene scene;
  const KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0.3), Kor3dVector(0, 1, 0.2));
  scene.add(plane);
  const KorDiColoredPolylineItem polyline(
      RenderTestPoints({{0, 0, 0.5}, {0.5, 0.5, 0.6}, {1, 1, 0.7}}),
      [] {
        KorArray<double> v;
        for (double x : {0.0, 0.5, 1.0}) v.append(x);
        return v;
      }(),
      KorInterval(0.0, 1.0));
  scene.add(polyline);
  KorArray<KorString> texts;
  texts.append(KorString(" 3D:0.0123"));
  const KorDi3dStringArrayItem label(RenderTestPoints({{1, 1, 0.7}}), texts);
  scene.add(label);
  const std::string first = ::testing::TempDir() + "kordirender_first.png";
  const std::string second = ::testing::TempDir() + "kordirender_second.png";
  for (const bool perspective : {false, true}) {
    KorDiRenderOptions options;
    options.width = 96;
    options.height = 72;
    options.camera.perspective = perspective;
    ASSERT_TRUE(KorDiRenderPng(scene.view, options, first).ok());
    ASSERT_TRUE(KorDiRenderPng(scene.view, options, second).ok());
    const std::string bytes = RenderTestBytes(first);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(bytes, RenderTestBytes(second)) << "perspective " << perspective;
    options.camera.direction = Kor3dVector(1.0, -1.0, -1.0);
    ASSERT_TRUE(KorDiRenderPng(scene.view, options, second).ok());
    EXPECT_NE(bytes, RenderTestBytes(second));
  }
  std::remove(first.c_str());
  std::remove(second.c_str());
}
