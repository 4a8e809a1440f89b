// 3D test utilities on the kernel's 3D values: random points, vectors,
// directions, lines and planes from the shared sequence (the order of the
// draws is part of each function), tolerant comparisons, journal output, a
// vector orthogonal to another, rotation about an axis, the triple product,
// segment intersection, a point-on-line test and de Casteljau subdivision;
// and random polylines and polygons built on them: a random path (brown),
// closing a polyline (close_polygon), distorting a triangle corner and the
// self-intersections of a polyline (brownie_points).
#pragma once

#include "BLIXutlExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorJournal.h"

BLIX_UTL_API Kor3dDirection random_direction();
// A vector of length between 0.8 len and 1.2 len.
BLIX_UTL_API Kor3dVector random_vector(double len);
BLIX_UTL_API Kor3dPoint random_point(double len);
BLIX_UTL_API Kor3dLine random_line(double a, double b);
BLIX_UTL_API Kor3dPlane random_plane(double a);

// The coordinates agree within 1e-11 (same_values).
BLIX_UTL_API bool numerical_same(const Kor3dPoint& a, const Kor3dPoint& b);
BLIX_UTL_API bool numerical_same(const Kor3dVector& a, const Kor3dVector& b);
BLIX_UTL_API bool numerical_same(const Kor3dDirection& a, const Kor3dDirection& b);

BLIX_UTL_API void write_point(KorJournal& journal, const Kor3dPoint& p);
BLIX_UTL_API void write_vector(KorJournal& journal, const Kor3dVector& v);
BLIX_UTL_API void write_direction(KorJournal& journal, const Kor3dDirection& d);

// A vector orthogonal to v with the length of v.
BLIX_UTL_API Kor3dVector orthogonal_vector(const Kor3dVector& v);
// v turned by theta about axis (clockwise seen from the axis tip).
BLIX_UTL_API Kor3dVector rotate_vector(const Kor3dVector& v, const Kor3dVector& axis, double theta);
BLIX_UTL_API double triple_product(const Kor3dVector& a, const Kor3dVector& b, const Kor3dVector& c);
// Where the segments p1 + [0, 1] e1 and p2 + [0, 1] e2 meet (ends snapped
// within the point tolerance); false, out unchanged, when they do not.
BLIX_UTL_API bool intersect_lines(const Kor3dPoint& p1, const Kor3dVector& e1, const Kor3dPoint& p2,
                                  const Kor3dVector& e2, Kor3dPoint& out);
BLIX_UTL_API bool point_on_line(const Kor3dPoint& p, const Kor3dPoint& q, const Kor3dVector& e);
// The Bezier curve of ctrl at t; left and right (when given) receive the
// control points of its parts over [0, t] and [t, 1].
BLIX_UTL_API Kor3dPoint linear_interpolation(double t, KorArray<Kor3dPoint>* ctrl, KorArray<Kor3dPoint>* left,
                                             KorArray<Kor3dPoint>* right);

// Moves the corner p1 randomly within and off the triangle's plane.
BLIX_UTL_API void distort_triangle(Kor3dPoint& p1, Kor3dPoint p2, Kor3dPoint p3, double x);
// Closes an open polyline by a turned way back and a closing point next to
// the first, then keeps size points (at least 5 with the flag, 3 without).
// Fewer than two points report a soft assertion and change nothing.
BLIX_UTL_API void close_polygon(KorArray<Kor3dPoint>& pts, bool flag, int size);
// A random path of count points (at least 2) with steps of length b from a
// random start at about distance a; scaled about its start to fit the
// model space.
BLIX_UTL_API void brown(double a, double b, KorArray<Kor3dPoint>& pts, int count, bool flag);
// Self-intersections of the polyline: every edge with the first later,
// non-neighbouring edge it crosses.
BLIX_UTL_API void brownie_points(KorArray<Kor3dPoint>& pts, KorArray<Kor3dPoint>& out);
