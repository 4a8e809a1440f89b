// The function-evaluation inspection: a function of one variable given by
// points, evaluated with a linear or a shape-preserving cubic shape (see
// BLXIInspectionFunctionsInspection). Serves
// CLSID_BLXFactoryAccessKorInspectionFunctions; the component answers the
// interface itself and BLXIBaseInspection through its base.
#include <cmath>
#include <vector>

#include "BLXInspectionItf.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"

namespace {
// Fritsch-Carlson slopes of the monotone cubic through the points.
std::vector<double> Slopes(const std::vector<double>& x, const std::vector<double>& y) {
  // Needs at least two points with strictly increasing x, or the indices and divisions below fail;
  // Evaluate ensures both before calling.
  const std::size_t n = x.size();
  std::vector<double> d(n - 1), m(n, 0.0);
  for (std::size_t i = 0; i + 1 < n; ++i) d[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  // Where the secant slopes change sign or one is zero, the slope is 0, so the curve does not
  // overshoot there. Otherwise it is their mean: slopes 1 and 3 give 2.
  for (std::size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0.0 ? 0.0 : 0.5 * (d[i - 1] + d[i]);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // A flat interval needs zero slopes at both ends to stay flat, and skipping it avoids dividing
    // by zero below.
    if (d[i] == 0.0) {
      m[i] = m[i + 1] = 0.0;
      continue;
    }
    const double a = m[i] / d[i], b = m[i + 1] / d[i];
    const double s = a * a + b * b;
    // Scales the pair back to a circle of radius 3, which keeps the interval monotone. Secant
    // slopes -1, 1, 7 give the middle interval a = 0 and b = 4, so s = 16, tau = 0.75, and the end
    // slope drops from 4 to 3. The next interval starts from the reduced slope.
    if (s > 9.0) {
      const double tau = 3.0 / std::sqrt(s);
      m[i] = tau * a * d[i];
      m[i + 1] = tau * b * d[i];
    }
  }
  return m;
}
}  // namespace

class BLXKorInspectionFunctions : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXKorInspectionFunctions)
 public:
  HRESULT Evaluate(const DRXRawColldouble& abscissae, const DRXRawColldouble& ordinates, int shape, double at,
                   double start, double end, bool periodic, double& result) {
    const int n = abscissae.Size();
    // `result` is left unset on each failure return, so callers must check the code first.
    if (n == 0 || ordinates.Size() != n || (shape != 0 && shape != 1) || !std::isfinite(at)) return E_FAIL;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = abscissae[i + 1];
      y[i] = ordinates[i + 1];
      // The negated comparison refuses equal abscissae as well as falling ones, so no interval has
      // zero width.
      if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || (i > 0 && !(x[i] > x[i - 1]))) return E_FAIL;
    }
    if (periodic) {
      if (!std::isfinite(start) || !std::isfinite(end) || !(end > start)) return E_FAIL;
      // The inner fmod keeps the sign of its argument, so one period is added and the remainder
      // taken again. For the range 0 to 4, -1 becomes 3 and 9 becomes 1; `end` itself maps to
      // `start`.
      at = start + std::fmod(std::fmod(at - start, end - start) + (end - start), end - start);
    }
    // Outside the points the function stays constant at the nearest ordinate. A single point also
    // ends here, so the code below can count on two.
    if (n == 1 || at <= x[0]) {
      result = y[0];
      return S_OK;
    }
    if (at >= x[n - 1]) {
      result = y[n - 1];
      return S_OK;
    }
    // The search needs no bound check, because `at` lies strictly between the first and last
    // abscissae here. A value equal to an inner point falls in the interval to its left, with s =
    // 1.
    std::size_t i = 0;
    while (at > x[i + 1]) ++i;
    const double h = x[i + 1] - x[i], s = (at - x[i]) / h;
    if (shape == 0) {
      result = y[i] + s * (y[i + 1] - y[i]);
      return S_OK;
    }
    const std::vector<double> m = Slopes(x, y);
    // Cubic Hermite weights; the slopes are multiplied by h because s runs over the interval from
    // 0 to 1. For points (0,0), (1,1), (2,4) at 1.5, the slopes are 2 and 3 and the result is 0.5
    // + 0.25 + 2 - 0.375 = 2.375, where the linear shape gives 2.5.
    const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
    const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
    result = h00 * y[i] + h10 * h * m[i] + h01 * y[i + 1] + h11 * h * m[i + 1];
    return S_OK;
  }
};
DRX_IMPLEMENT_CLASS(BLXKorInspectionFunctions, BLXBaseInspection)

class BLXKorInspectionFunctionsTie : public DRXExtension<BLXIInspectionFunctionsInspection> {
 public:
  using DRXExtension<BLXIInspectionFunctionsInspection>::DRXExtension;
  HRESULT Evaluate(const DRXRawColldouble& abscissae, const DRXRawColldouble& ordinates, Shape shape, double at,
                   double start, double end, bool periodic, double& result) override {
    // The cast is unchecked: it relies on this tie being registered below for
    // BLXKorInspectionFunctions alone. The shape passes on as an int, which Evaluate checks.
    return static_cast<BLXKorInspectionFunctions*>(GetExtendedObject())
        ->Evaluate(abscissae, ordinates, shape, at, start, end, periodic, result);
  }
};

static DRXBaseUnknown* CreateTIEBLXIInspectionFunctionsInspectionBLXKorInspectionFunctions(DRXBaseUnknown* object) {
  return DRXNew<BLXKorInspectionFunctionsTie>(object);
}
DRXFillDictionary(BLXKorInspectionFunctions, BLXIInspectionFunctionsInspection,
                  CreateTIEBLXIInspectionFunctionsInspectionBLXKorInspectionFunctions)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorInspectionFunctions>>(
      clsid, CLSID_BLXFactoryAccessKorInspectionFunctions, iid, out);
}
