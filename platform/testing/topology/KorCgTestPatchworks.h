// Seeded patchworks of spline pieces for the tests and benchmarks of the
// surface topology, and one measurement of the continuity across their shared
// edges that reads nothing but the surfaces' own evaluation.
//
// Every piece is cut exactly from one height field z = f(x, y), a cubic
// polynomial whose curvature changes sign over the patchwork: the piece maps
// its uv square bilinearly onto a planar quadrilateral and lifts it by f. The
// composition is of degree 3 in u and in v, so a clamped spline of degree 3 or
// more with any knots holds it exactly; the pieces get their degrees and knots
// at random, each direction its own. Neighbouring pieces parametrise their
// shared straight edge alike, so a fresh patchwork is closed and smooth across
// every shared edge up to rounding, whatever bases its pieces have.
//
// Sides of a piece: 0 v-min (towards +u), 1 u-max (towards +v), 2 v-max
// (towards -u), 3 u-min (towards -v), so that they run counter-clockwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kor3d.h"
#include "KorUVPar.h"

class KorBrFace;
class KorCgSurface;
class KorCgSplineSurface;

// Random numbers that give the same sequence on every platform (splitmix64).
class KorCgTestRandom {
 public:
  explicit KorCgTestRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform(double a, double b);
  int integer(int a, int b);  // a..b inclusive
  bool chance(double p) { return uniform(0.0, 1.0) < p; }

 private:
  std::uint64_t state_;
};

// z = sum c[k] x^i y^j over the ten monomials of degree <= 3 (1, x, y, x^2,
// xy, y^2, x^3, x^2 y, x y^2, y^3).
struct KorCgTestCubicField {
  double c[10] = {};
  double value(double x, double y) const;
};

// A part of one side of a piece, as fractions [from, to] of the side's own
// run (from its start vertex towards its end vertex).
struct KorCgTestSide {
  int piece = -1;
  int side = 0;
  double from = 0.0;
  double to = 1.0;
};

// Two sides that meet along their whole length (or along the given parts).
struct KorCgTestSeam {
  KorCgTestSide first, second;
  bool opposed = false;  // the two pieces' normals face opposite ways along it
};

// Pieces meeting at one point, each with its own uv there.
struct KorCgTestCorner {
  struct Member {
    int piece;
    KorUVPar uv;
    bool mirrored = false;  // the piece's normals face the other way (KorCgTest_turn_pieces)
  };
  std::vector<Member> members;
};

struct KorCgTestPatchwork {
  std::vector<KorCgSplineSurface*> pieces;  // the caller takes them over
  std::vector<KorCgTestSeam> seams;
  std::vector<KorCgTestCorner> corners;    // points where two or more pieces meet inside the patchwork
  std::vector<KorCgTestSide> plane_sides;  // sides lying in the plane x = 0 (mirrored patchworks)
  double size = 1.0;                       // the typical extent of a piece
  std::string text;                        // what was built, for failure messages
  std::vector<int> turns;                  // each piece's turn (KorCgTest_turn_pieces), none when empty
};

// What varies between the pieces: the largest degree (3 to 5), whether every
// piece takes the same basis in both directions, how far the nodes of a grid
// stray from the unit squares, and the poles and degree of the fixed basis
// (poles 0: random bases).
struct KorCgTestPatchworkOptions {
  int max_degree = 5;
  bool same_basis = false;
  double jitter = 0.15;
  int poles = 0;
  int poles_degree = 3;
};

// An n x n grid (n 2..5) of jittered quadrilaterals.
KorCgTestPatchwork KorCgTest_make_grid_patchwork(std::uint64_t seed, int n,
                                                 const KorCgTestPatchworkOptions& options = {});
// `valence` pieces around one inner point (3..6); with `boundary`, `valence`
// pieces (2 or 3) filling a half turn around a point of the outer boundary.
KorCgTestPatchwork KorCgTest_make_star_patchwork(std::uint64_t seed, int valence, bool boundary);
// One long piece below two pieces whose shared side ends inside its upper
// side (the T vertex).
KorCgTestPatchwork KorCgTest_make_t_patchwork(std::uint64_t seed);
// An n x m grid on the side x >= 0 of a field that is even in x, so the
// pieces of the first column end on the plane x = 0 at right angles.
KorCgTestPatchwork KorCgTest_make_mirror_patchwork(std::uint64_t seed, int n, int m);

// Lifts a piece by a smooth random field of height up to `height` (every
// control point, more towards one random corner).
void KorCgTest_lift_piece(KorCgSplineSurface& piece, KorCgTestRandom& random, double height);

// The uv of a fraction along a side of a surface.
KorUVPar KorCgTest_side_uv(const KorCgSurface& surface, int side, double fraction);

// Turns the parameter square of every piece of `w` by a quarter turn, a
// half turn, three quarters or not at all, drawn from `seed`: each piece
// keeps its shape, while its sides, their runs and its corners come to lie
// elsewhere in its parameters, so that neighbours no longer meet u-max to
// u-min. With `mirrors` a piece may also be mirrored (u runs backwards
// after the turn): its normals then face the other way, and the seams with
// its neighbours are `opposed` where one of the two pieces is mirrored.
// With `ranges` each piece's parameters then run over ranges of their own
// (from -5 to 5 onwards, 0.05 to 20 long). The seams, corners and plane
// sides follow; `turns` keeps each piece's turn (0-3 quarter turns, plus 4
// where mirrored). Pieces over the unit square only.
void KorCgTest_turn_pieces(KorCgTestPatchwork& w, std::uint64_t seed, bool mirrors = false, bool ranges = false);
// Moves the whole of `w` by a rigid motion drawn from `seed` (any rotation,
// and a shift of up to `shift` times its size from where it lay) after
// scaling it by `scale` about the origin, its heights (z) first by
// `relief` more: every piece keeps its parameters, seams and corners (an
// affine map keeps an exact cut of one surface an exact cut of another),
// no longer a graph over the xy plane, and `size` grows by the scale.
// Mirrored patchworks keep no plane sides.
void KorCgTest_place_patchwork(KorCgTestPatchwork& w, std::uint64_t seed, double scale, double shift,
                               double relief = 1.0);
// Side `side` of piece k before the turn, after it.
int KorCgTest_turned_side(const KorCgTestPatchwork& w, int k, int side);
// Where the point `uv` of piece k before the turn lies after it, over the
// unit square (before any new ranges).
KorUVPar KorCgTest_turned_uv(const KorCgTestPatchwork& w, int k, const KorUVPar& uv);

// Continuity across one seam at `samples` points of its first side: the gap
// to the closest point on the second side, the angle between the normals
// (less the required angle), and the largest difference of the normal
// curvatures perpendicular to the edge relative to the largest of those
// curvatures along the seam (0 where the seam is flat).
struct KorCgTestSeamFigures {
  double gap = 0.0;
  double angle = 0.0;
  double curvature = 0.0;
  double largest_curvature = 0.0;
};
KorCgTestSeamFigures KorCgTest_measure_seam(const KorCgSurface& first, const KorCgTestSide& first_side,
                                            const KorCgSurface& second, const KorCgTestSide& second_side,
                                            int samples = 50, double required_angle = 0.0, bool opposed = false);

// The spread of the points and of the normals of the pieces at a corner.
struct KorCgTestCornerFigures {
  double point = 0.0;
  double normal = 0.0;
};
KorCgTestCornerFigures KorCgTest_measure_corner(const std::vector<const KorCgSurface*>& surfaces,
                                                const KorCgTestCorner& corner);

// Two trimmed faces cut from one field that meet along a random smooth curve
// of their parameter planes. The curve runs from the bottom y = 0 to the top
// y = 1 of the region [0, 2] x [0, 1] of the xy plane, near x = 1 (a cubic
// Bezier curve in x and y); face 0 holds the part left of it, face 1 the part
// right of it. Each face lies on its own spline surface, cut exactly from the
// field over a rectangle of x and y that covers its part (and may reach
// beyond it, so its sides are trimming curves too), with random degrees and
// knots of its own; its surface parameters are affine in x and y, so every
// boundary curve is exact in uv (a segment, or the cubic of the shared curve)
// and its edge's curve is the exact space curve (degree 9). The faces share no
// B-rep entity. One outer loop per face, counter-clockwise in uv: face 0
// bottom, shared curve (upwards), top, left side; face 1 bottom, right side,
// top, shared curve (downwards).
struct KorCgTestTrimmedPair {
  KorBrFace* faces[2] = {nullptr, nullptr};   // the caller takes them over
  double bezier_x[4] = {}, bezier_y[4] = {};  // the shared curve in x and y, t over [0, 1]
  double origin_x[2] = {}, origin_y[2] = {};  // per face: x = origin_x + scale_x u, y = origin_y + scale_y v
  double scale_x[2] = {1.0, 1.0}, scale_y[2] = {1.0, 1.0};
  double size = 1.0;
  std::string text;
  // The uv on face k's surface of the point of the shared curve at t.
  KorUVPar shared_uv(int k, double t) const;
  // Whether the point (x, y) lies inside face k's part (and at least
  // `margin` away from the shared curve along x).
  bool inside(int k, double x, double y, double margin = 0.0) const;
  KorUVPar uv_of(int k, double x, double y) const;
};
KorCgTestTrimmedPair KorCgTest_make_trimmed_pair(std::uint64_t seed);

// Continuity across the shared curve of a trimmed pair at `samples` points of
// face 0's side of it (on `first`, face 0's surface): the gap to the closest
// point of face 1's side on `second` and the angle between the normals.
KorCgTestSeamFigures KorCgTest_measure_trimmed_seam(const KorCgSurface& first, const KorCgSurface& second,
                                                    const KorCgTestTrimmedPair& pair, int samples = 50);
