// BLXmath vector routines: differences, sums, products, lengths, normalisation,
// perpendicular frames, angles and interchange records.
#include "BLXmath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kTwoPi = 6.283185307179586;

double length3(const double* a) {
  return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// The three components are computed before any is stored, so c may be the same array as a or b.
void cross3(const double* a, const double* b, double* c) {
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}

}  // namespace

extern "C" {

void lvdif3_(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = a[i] - b[i];
}

void lvdifn_(const int* n, const double* a, const double* b, double* c) {
  for (int i = 0; i < *n; ++i) c[i] = a[i] - b[i];
}

void lvsum3_(const double* a, const double* b, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = a[i] + b[i];
}

void lvsumn_(const int* n, const double* a, const double* b, double* c) {
  for (int i = 0; i < *n; ++i) c[i] = a[i] + b[i];
}

void lvmul3_(const double* a, const double* s, double* c) {
  for (int i = 0; i < 3; ++i) c[i] = *s * a[i];
}

void lvmuln_(const int* n, const double* a, const double* s, double* c) {
  for (int i = 0; i < *n; ++i) c[i] = *s * a[i];
}

void lvmldn_(const int* mode, const int* n, const double* a, const double* b, double* c) {
  if (*mode == -1) {
    // Divides b by a. Where a is practically zero, c keeps its previous value; with c and b the
    // same array, as in ngpar1_, that is the undivided b.
    for (int i = 0; i < *n; ++i)
      if (std::fabs(a[i]) > 1e-20) c[i] = b[i] / a[i];
  } else {
    for (int i = 0; i < *n; ++i) c[i] = a[i] * b[i];
  }
}

// d is the squared distance, with no root taken: (0,0,0) and (3,4,0) give 25.
void lvdis3_(const double* a, const double* b, double* d) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  *d = x * x + y * y + z * z;
}

void lvkrp3_(const double* a, const double* b, double* c) {
  cross3(a, b, c);
}

double lvscl3_(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double lvscln_(const int* n, const double* a, const double* b) {
  double s = 0.0;
  for (int i = 0; i < *n; ++i) s += a[i] * b[i];
  return s;
}

// a . (b x c), the signed volume spanned by the three vectors: 1 for the x, y and z axes in that
// order, 0 when they lie in one plane.
double lvspa3_(const double* a, const double* b, const double* c) {
  double bc[3];
  cross3(b, c, bc);
  return lvscl3_(a, bc);
}

double lvlgt3_(const double* a) {
  return length3(a);
}

double lvlgtn_(const int* n, const double* a) {
  double s = 0.0;
  for (int i = 0; i < *n; ++i) s += a[i] * a[i];
  return std::sqrt(s);
}

// A length that is not a finite number counts as a failure, like one below 1e-8.
void lvnrm3_(const double* a, double* u, int* status) {
  const double len = length3(a);
  // The comparison is negated so that a NaN length, for which every comparison is false, also
  // lands in the failure branch.
  if (!(len >= 1e-8) || !std::isfinite(len)) {
    u[0] = u[1] = u[2] = 0.0;
    *status = 1;
    return;
  }
  const double x = a[0] / len, y = a[1] / len, z = a[2] / len;
  u[0] = x;
  u[1] = y;
  u[2] = z;
  *status = 0;
}

// a is read again for its length after u has been written, so the two must be separate arrays.
void lvnrmb_(const double* a, double* u, double* len, int* status) {
  const int three = 3;
  lvnrmn_(&three, a, u, status);
  *len = (*status == 0) ? length3(a) : 0.0;
}

void lvnrmn_(const int* n, const double* a, double* u, int* status) {
  const double len = lvlgtn_(n, a);
  if (!(len >= 1e-8) || !std::isfinite(len)) {
    for (int i = 0; i < *n; ++i) u[i] = 0.0;
    *status = 1;
    return;
  }
  for (int i = 0; i < *n; ++i) u[i] = a[i] / len;
  const double ulen = lvlgtn_(n, u);
  // Divides a second time if rounding has left u more than 1e-8 away from unit length.
  if (std::fabs(ulen - 1.0) > 1e-8)
    for (int i = 0; i < *n; ++i) u[i] /= ulen;
  *status = 0;
}

void lvo23_(const double* a, double* e1, double* e2, int* status) {
  double ua[3];
  int st = 0;
  lvnrm3_(a, ua, &st);
  if (st != 0) {
    *status = 1;
    return;
  }
  // The axes are tried in turn because one parallel to a gives no cross product. For a = (0,0,1)
  // the y axis works: e1 = (-1,0,0) and e2 = (0,-1,0). For a = (0,1,0) it fails and the z axis
  // gives e1 = (1,0,0). e1, e2 and a form a right-handed frame.
  static const double kTries[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  for (const auto& axis : kTries) {
    double c[3];
    cross3(ua, axis, c);
    if (length3(c) < 1e-8) continue;
    double u1[3], u2[3], c2[3];
    lvnrm3_(c, u1, &st);
    cross3(ua, u1, c2);
    lvnrm3_(c2, u2, &st);
    std::memcpy(e1, u1, sizeof u1);
    std::memcpy(e2, u2, sizeof u2);
    *status = 0;
    return;
  }
  *status = 1;
}

double lvwin3_(const double* a, const double* b) {
  double ua[3], ub[3];
  int sa = 0, sb = 0;
  lvnrm3_(a, ua, &sa);
  lvnrm3_(b, ub, &sb);
  if (sa != 0 || sb != 0) return 0.0;
  // Rounding can push the product of two unit vectors slightly beyond 1, where acos would return
  // NaN.
  const double c = std::clamp(lvscl3_(ua, ub), -1.0, 1.0);
  return std::acos(c);
}

// Gives the turn from a1 to a2, positive for a non-zero sense and negative otherwise. Nearly equal
// angles count as a full turn, not as none. At most one turn is added or removed, so the inputs
// should differ by less than that: from 6 to 0.5 the positive sense gives -5.5 + 6.283 = 0.783.
void lvwiwi_(const double* a1, const double* a2, const int* sense, double* d) {
  double diff = *a2 - *a1;
  if (*sense != 0) {
    if (std::fabs(diff) < 1e-4)
      diff = kTwoPi;
    else if (diff < 0.0)
      diff += kTwoPi;
  } else {
    if (std::fabs(diff) < 1e-4)
      diff = -kTwoPi;
    else if (diff > 0.0)
      diff -= kTwoPi;
  }
  *d = diff;
}

// ip is a 1-based record of swaps, not a permutation: step i exchanges places i and ip[i]. With ip
// = (3,3,3), (10,20,30) becomes (30,20,10) and then (30,10,20). A negative dir runs the same swaps
// in reverse order, which restores the original. Entries outside 1..n are skipped.
void lvprmn_(const int* dir, const int* n, const double* a, double* b, const int* ip) {
  const int count = *n;
  if (count < 1) return;
  if (a != b) std::memmove(b, a, sizeof(double) * static_cast<size_t>(count));
  auto swap_at = [&](int i) {
    const int k = ip[i - 1];
    if (k != i && k >= 1 && k <= count) std::swap(b[i - 1], b[k - 1]);
  };
  if (*dir >= 0) {
    for (int i = 1; i <= count; ++i) swap_at(i);
  } else {
    for (int i = count; i >= 1; --i) swap_at(i);
  }
}

// The argument is clamped first, so a cosine that rounding has carried just past 1 gives 0 and not
// NaN.
double haacos_(const double* x) {
  return std::acos(std::clamp(*x, -1.0, 1.0));
}

}  // extern "C"
