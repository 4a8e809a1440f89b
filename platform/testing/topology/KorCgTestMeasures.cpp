// Independent measurements of offset surfaces for tests and benchmarks.
#include "KorCgTestMeasures.h"

#include "KorCgSurface.h"

// A negative distance offsets against the normal du x dv.
Kor3dPoint KorCgTest_exact_offset(const KorCgSurface& surface, const KorUVPar& uv, double distance) {
  Kor3dPoint p;
  Kor3dVector du;
  Kor3dVector dv;
  surface.evaluate(uv, &p, &du, &dv);
  return p + (du * dv).normalized() * distance;
}

KorCgTestDeviation KorCgTest_offset_deviation(const KorCgSurface& result, const KorCgSurface& input, const KorUVPar& lo,
                                              const KorUVPar& hi,
                                              const std::function<double(const KorUVPar&)>& distance, int n) {
  KorCgTestDeviation m;
  // A smaller grid would divide by zero below; the caller sees the deviation of -1 instead.
  if (n < 2) return m;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // Both surfaces are read at the same uv, so a result of the right shape but another
      // parametrization still shows a deviation.
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / (n - 1), lo.v() + (hi.v() - lo.v()) * j / (n - 1));
      const Kor3dPoint r = result.position(uv);
      const double d = r.distance(KorCgTest_exact_offset(input, uv, distance(uv)));
      // Starting from -1, even an exact match records its first point.
      if (d > m.deviation) {
        m.deviation = d;
        m.position = r;
      }
    }
  }
  return m;
}
