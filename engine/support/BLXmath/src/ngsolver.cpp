// BLXmath non-linear least squares: the trust-region Levenberg-Marquardt solver
// MathNonLinearSolver and its building blocks (scaling, Levenberg-Marquardt parameter,
// reduction ratio, stop tests and radius update).
#include "BLXmath.h"
#include "BLXmathScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSolverPivotsAlloc = 247;
constexpr int kAtSolverWorkAlloc = 250;
constexpr int kAtSolverWorkFree = 431;
constexpr int kAtSolverPivotsFree = 432;

double norm(int n, const double* v) {
  return lvlgtn_(&n, v);
}

// |D o v|
double scaled_norm(int n, const double* D, const double* v) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (D[i] * v[i]) * (D[i] * v[i]);
  return std::sqrt(s);
}

// |J v| for J m x n with leading dimension ld.
double product_norm(int ld, int m, int n, const double* J, const double* v) {
  double s = 0.0;
  for (int i = 0; i < m; ++i) {
    double r = 0.0;
    for (int j = 0; j < n; ++j) r += J[i + static_cast<long>(j) * ld] * v[j];
    s += r * r;
  }
  return std::sqrt(s);
}

bool ngsolver_all_finite(const double* v, long count) {
  for (long i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Back substitution with the upper triangle (leading dimension ld); where a diagonal element
// is zero the components from there on are set to zero and the leading regular part solved.
void solve_upper_regular(int ld, int n, const double* R, double* z) {
  int regular = n;
  for (int j = 0; j < n; ++j) {
    const double dj = R[j + static_cast<long>(j) * ld];
    if (!(std::fabs(dj) > 0.0) || !std::isfinite(dj)) {
      regular = j;
      break;
    }
  }
  for (int j = regular; j < n; ++j) z[j] = 0.0;
  const int two = 2;
  lgdre1_(&two, &ld, &regular, R, z);
}

}  // namespace

extern "C" {

void ngvsc1_(const int* ld, const int* m, const int* n, const double* J, double* D) {
  for (int j = 0; j < *n; ++j) D[j] = std::max(D[j], norm(*m, J + static_cast<long>(j) * *ld));
}

// The Levenberg-Marquardt parameter alpha for the trust radius delta.  Aug has leading
// dimension ldr (at least m and at least 2n) and holds J in its first m rows on entry, rhs
// holds f; R is the pivoted triangle with leading dimension m, qtb the transformed negated
// residuals; dx holds the Gauss-Newton step on entry and the step for alpha on return.
void ngpar1_(const int* ldr, const int* m, const int* n, const double* R, const double* qtb, double* Aug, double* rhs,
             double* dx, const double* D, double* alpha, const double* delta, const double* sigma, const int* maxit,
             const int* r, const int* ip, double* w, int* iter) {
  const int LDR = *ldr, M = *m, N = *n;
  const double DELTA = *delta;
  const int fwd = 1, back = -1, mode_div = -1, mode_t = 2, upper_t = 3;

  // Bounds of alpha.
  lmmlvn_(&mode_t, ldr, m, n, Aug, rhs, w);
  lvmldn_(&mode_div, n, D, w, w);
  double upper = (std::fabs(DELTA) > 1e-20) ? norm(N, w) / DELTA : 0.0;
  double lower = 0.0;
  if (*r >= N) {
    const double q = scaled_norm(N, D, dx);
    for (int i = 0; i < N; ++i) w[i] = D[i] * D[i] * dx[i];
    lvprmn_(&fwd, n, w, w, ip);
    for (int i = 0; i < N; ++i) w[i] = (std::fabs(q) > 1e-20) ? w[i] / q : 0.0;
    if (lgdre1_(&upper_t, m, n, R, w) != 0) std::fill(w, w + N, 0.0);
    const double wn = norm(N, w);
    const double den = q * wn * wn;
    lower = (den > 1e-20) ? (q - DELTA) / den : 0.0;
  }

  auto aug = [&](int i, int j) -> double& { return Aug[i + static_cast<long>(j) * LDR]; };
  double a = *alpha;
  for (int i = 0;; ++i) {
    if (a <= lower || a >= upper) a = std::max(0.001 * upper, std::sqrt(lower * upper));
    // [R; sqrt(alpha) P^T D] against [qtb; 0].
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < LDR; ++k) aug(k, j) = 0.0;
    for (int j = 0; j < N; ++j)
      for (int k = 0; k <= j; ++k) aug(k, j) = R[k + static_cast<long>(j) * M];
    for (int j = 0; j < N; ++j) w[j] = D[j];
    lvprmn_(&fwd, n, w, w, ip);
    const double sa = std::sqrt(a);
    for (int j = 0; j < N; ++j) aug(N + j, j) = sa * w[j];
    for (int k = 0; k < LDR; ++k) rhs[k] = (k < N) ? qtb[k] : 0.0;
    // Reduce to a triangle; the scalars of the steps are kept in w meanwhile.
    const int one = 1, l1 = N + 1, mode1 = 1, mode2 = 2;
    const double tol = 1e-20;
    for (int j = 1; j <= N; ++j) {
      const int len = N + j, ncv = N - j;
      int st = 0;
      double* next = (j < N) ? &aug(0, j) : nullptr;
      lghtr_(&mode1, &j, &l1, &len, &aug(0, j - 1), &one, &w[j - 1], next, &one, ldr, &ncv, &tol, &st);
    }
    for (int j = 1; j <= N; ++j) {
      const int len = N + j;
      int st = 0;
      lghtr_(&mode2, &j, &l1, &len, &aug(0, j - 1), &one, &w[j - 1], rhs, &one, ldr, &one, &tol, &st);
    }
    std::memcpy(dx, rhs, sizeof(double) * static_cast<size_t>(N));
    solve_upper_regular(LDR, N, Aug, dx);
    lvprmn_(&back, n, dx, dx, ip);

    const double q = scaled_norm(N, D, dx);
    const double phi = q - DELTA;
    if (std::fabs(phi) <= *sigma * DELTA) {
      *iter = i;
      break;
    }
    if (i == *maxit) {
      *iter = -1;
      break;
    }
    for (int j = 0; j < N; ++j) w[j] = D[j] * D[j] * dx[j];
    lvprmn_(&fwd, n, w, w, ip);
    for (int j = 0; j < N; ++j) w[j] = (std::fabs(q) > 1e-20) ? w[j] / q : 0.0;
    if (lgdre1_(&upper_t, ldr, n, Aug, w) != 0) std::fill(w, w + N, 0.0);
    const double wn = norm(N, w);
    const double v = -q * wn * wn;
    const double c = (std::fabs(v) > 1e-20) ? a - phi / v : 0.0;
    if (phi < 0.0) upper = a;
    lower = std::max(lower, c);
    if (std::fabs(DELTA) > 1e-20 && std::fabs(v) > 1e-20) a = a - (phi / v) * ((DELTA + phi) / DELTA);
  }
  *alpha = a;
}

// Ratio of the actual to the predicted reduction.  A trial residual that is not a finite
// number counts as no reduction.
double ngrat1_(const int* ld, const int* m, const int* n, const double* J, const double* f, const double* fp,
               const double* dx, const double* D, const double* alpha) {
  const double a = norm(*m, f), b = norm(*m, fp);
  if (!(b < a)) return 0.0;
  const double sd = scaled_norm(*n, D, dx) / a;
  const double jd = product_norm(*ld, *m, *n, J, dx) / a;
  const double predicted = 2.0 * *alpha * sd * sd + jd * jd;
  // A real reduction without a predicted one (a zero step) counts as full agreement.
  if (!(predicted > 0.0)) return 1.0;
  return (1.0 - (b / a) * (b / a)) / predicted;
}

int ngstp1_(const int* kind, const int* ld, const int* m, const int* n, const double* J, const double* fp,
            const double* dx, const double* D, const double* xp, const double* delta, const double* alpha,
            const double* tol, double*) {
  switch (*kind) {
    case 1:
      return norm(*m, fp) <= *tol ? 1 : 0;
    case 2:
      return *delta <= *tol * scaled_norm(*n, D, xp) ? 1 : 0;
    case 3: {
      const double b = norm(*m, fp);
      if (b == 0.0) return 1;
      const double t1 = product_norm(*ld, *m, *n, J, dx) / b;
      const double t2 = std::sqrt(std::max(*alpha, 0.0)) * scaled_norm(*n, D, dx) / b;
      return t1 * t1 + 2.0 * t2 * t2 <= *tol ? 1 : 0;
    }
    default:
      return 0;
  }
}

// Factor of the trust radius; a trial residual that is not a finite number gives 0.1.
double ngups1_(const int* ld, const int* m, const int* n, const double* J, const double* f, const double* fp,
               const double* dx, const double* D, const double* alpha, const double* rho) {
  if (*rho > 0.25) return (*rho >= 0.75 || *alpha == 0.0) ? 2.0 : 1.0;
  const double a = norm(*m, f), b = norm(*m, fp);
  if (!(b <= 10.0 * a)) return 0.1;
  if (b <= a) return 0.5;
  const double sd = scaled_norm(*n, D, dx);
  const double jd = product_norm(*ld, *m, *n, J, dx);
  const double h = (*alpha * sd * sd + jd * jd) / (a * a);
  return h / ((b / a) * (b / a) - 1.0 + 2.0 * h);
}

}  // extern "C"

namespace {

// One run of the solver: sizes, settings with the defaults filled in, the
// caller's callback, the trace files and the work arrays.
struct NgSolverRun {
  int M = 0, N = 0, LDA = 0;
  long mn = 0;
  MathNonLinearSolverRecord rec;
  double tol = 0.0;
  void* context = nullptr;
  MathNonLinearCallback callback = nullptr;
  std::FILE* t3 = nullptr;
  std::FILE* t4 = nullptr;
  int eval_flag = 0, check_flag = 0;
  double dummy[1] = {0.0};
  int* ip = nullptr;
  double* D = nullptr;
  double* J = nullptr;
  double* Jf = nullptr;  // factorised copy, later the trial Jacobian
  double* g = nullptr;
  double* fp = nullptr;
  double* Aug = nullptr;
  double* rhs = nullptr;
  double* w = nullptr;  // column norms, scalars, trial variables

  int check(const double* at) {
    const int req_check = kMathNlsCheck;
    callback(&req_check, context, at, dummy, dummy, &check_flag);
    return check_flag;
  }
  void evaluate(const double* at, double* values, double* jacobian) {
    const int req_eval = kMathNlsEvaluate;
    callback(&req_eval, context, at, values, jacobian, &eval_flag);
  }
  // The caller's check of the point when the record asks for it: false with
  // the status (5 refused, 3 rejected) when it does not pass.
  bool point_passes(const double* at, int* status) {
    if (rec.check == 0) return true;
    const int flag = check(at);
    if (flag < 0) {
      *status = 5;
      return false;
    }
    if (flag > 0) {
      *status = 3;
      return false;
    }
    return true;
  }
};

// The start: the residuals and Jacobian at x, the variables' scaling and the
// first trust radius. False with the status when the run ends here (refused
// evaluation, values that are not numbers, or x already a solution).
bool ngsolver_start(NgSolverRun& run, const double* x, double* f, double& delta, int* status) {
  const int M = run.M, N = run.N;
  run.evaluate(x, f, run.J);
  if (run.eval_flag < 0) {
    *status = 5;
    return false;
  }
  if (!ngsolver_all_finite(f, M) || !ngsolver_all_finite(run.J, run.mn)) {
    *status = 7;
    return false;
  }
  if (!(norm(M, f) > run.tol)) {
    *status = 0;
    return false;
  }
  double* D = run.D;
  std::fill(D, D + N, 0.0);
  ngvsc1_(&M, &M, &N, run.J, D);
  const double tD = norm(N, D);
  const double floor_d = tD * std::pow(1e-8, 2.0 / 3.0);
  for (int i = 0; i < N; ++i)
    if (D[i] < floor_d) D[i] = floor_d;
  delta = tD * run.rec.initial_radius_factor;
  *status = 2;
  return true;
}

// The step of one iteration: the Gauss-Newton step from the QR factors of
// the Jacobian (rank-deficient columns left at zero), replaced by the
// Levenberg-Marquardt step with parameter alpha when it leaves the trust
// radius. Returns its scaled length.
double ngsolver_step(NgSolverRun& run, const double* f, double* dx, const double& delta, double& alpha) {
  const int M = run.M, N = run.N, LDA = run.LDA;
  std::FILE* t3 = run.t3;
  std::FILE* t4 = run.t4;
  double* J = run.J;
  double* Jf = run.Jf;
  double* g = run.g;
  double* w = run.w;
  alpha = 0.0;
  for (int i = 0; i < M; ++i) g[i] = -f[i];
  std::memcpy(Jf, J, sizeof(double) * static_cast<size_t>(run.mn));
  lgqrfc_(&M, &M, &N, Jf, w, run.ip);
  for (int k = 1; k <= N; ++k) {
    const int mode2 = 2, l1 = k + 1, one = 1;
    const double htol = 1e-8;
    int st = 0;
    lghtr_(&mode2, &k, &l1, &M, Jf + static_cast<long>(k - 1) * M, &one, &w[k - 1], g, &one, &M, &one, &htol, &st);
    if (t4) std::fprintf(t4, "\nierr nach lghtr = %4d\n", st);
  }
  const int kind_rows = 2;
  const double rank_tol = 1e-8 * lmnrmn_(&kind_rows, &M, &M, &N, J);
  const int r = lmtrkn_(&M, &N, Jf, &rank_tol);

  // Gauss-Newton step.
  std::memcpy(dx, g, sizeof(double) * static_cast<size_t>(N));
  if (t3)
    for (int i = 0; i < N; ++i) std::fprintf(t3, "VDIFF IN 200 LOOP= %20.12g\n", dx[i]);
  const int upper = 2;
  if (r == N) {
    if (lgdre1_(&upper, &M, &N, Jf, dx) != 0) std::fill(dx, dx + N, 0.0);
    if (t3)
      for (int i = 0; i < N; ++i) std::fprintf(t3, "VDIFF NACH LGDRE1 = %20.12g\n", dx[i]);
  } else {
    for (int i = r; i < N; ++i) dx[i] = 0.0;
    if (lgdre1_(&upper, &M, &r, Jf, dx) != 0) std::fill(dx, dx + N, 0.0);
    if (t3)
      for (int i = 0; i < N; ++i) std::fprintf(t3, "VDIFF nach LGRE1 = %20.12g\n", dx[i]);
  }
  const int back = -1;
  lvprmn_(&back, &N, dx, dx, run.ip);

  double* D = run.D;
  ngvsc1_(&M, &M, &N, J, D);
  double s = scaled_norm(N, D, dx);
  if (s >= 1.1 * delta) {
    double* Aug = run.Aug;
    double* rhs = run.rhs;
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < LDA; ++i)
        Aug[i + static_cast<long>(j) * LDA] = (i < M) ? J[i + static_cast<long>(j) * M] : 0.0;
    for (int i = 0; i < LDA; ++i) rhs[i] = (i < M) ? f[i] : 0.0;
    const double sigma = 0.1;
    const int maxit = 10;
    int iter_alpha = 0;
    ngpar1_(&LDA, &M, &N, Jf, g, Aug, rhs, dx, D, &alpha, &delta, &sigma, &maxit, &r, run.ip, w, &iter_alpha);
    if (t3) {
      std::fprintf(t3, "   ITER ALFA = %5d\n", iter_alpha);
      std::fprintf(t3, "   ALFA = %f\n", alpha);
      for (int i = 0; i < N; ++i) std::fprintf(t3, "VDIFF NACH NGPAR1 = %20.12g\n", dx[i]);
    }
    s = scaled_norm(N, D, dx);
  }
  return s;
}

// The trial point x + dx: the stop tests (ending with the better of the two
// points), its acceptance by the ratio of actual to predicted reduction and
// the new trust radius. False with the status when the run ends.
bool ngsolver_try(NgSolverRun& run, double* x, double* f, const double* dx, double s, double& delta, double alpha,
                  int* status) {
  const int M = run.M, N = run.N;
  std::FILE* t3 = run.t3;
  double* J = run.J;
  double* Jf = run.Jf;
  double* fp = run.fp;
  double* D = run.D;
  // Trial point; its Jacobian goes to the factorisation's storage.
  double* xp = run.w;
  for (int i = 0; i < N; ++i) xp[i] = x[i] + dx[i];
  run.evaluate(xp, fp, Jf);
  if (run.eval_flag < 0) {
    *status = 5;
    return false;
  }
  const bool trial_ok = ngsolver_all_finite(fp, M) && ngsolver_all_finite(Jf, run.mn);

  if (trial_ok) {
    bool stop = false, small_residual = false;
    for (int kind = 1; kind <= 3 && !stop; ++kind) {
      if (ngstp1_(&kind, &M, &M, &N, J, fp, dx, D, xp, &delta, &alpha, &run.tol, run.rhs)) {
        stop = true;
        small_residual = (kind == 1);
      }
    }
    if (stop) {
      // A stop test ends the iteration with the better of the current and the trial point.
      if (small_residual || norm(M, fp) <= norm(M, f)) {
        std::memcpy(x, xp, sizeof(double) * static_cast<size_t>(N));
        std::memcpy(f, fp, sizeof(double) * static_cast<size_t>(M));
      }
      *status = 0;
      return false;
    }
  }

  const double rho = trial_ok ? ngrat1_(&M, &M, &N, J, f, fp, dx, D, &alpha) : 0.0;
  if (t3) std::fprintf(t3, "   RHO = %20.12g\n", rho);
  if (rho > 1e-4) {
    std::memcpy(x, xp, sizeof(double) * static_cast<size_t>(N));
    std::memcpy(f, fp, sizeof(double) * static_cast<size_t>(M));
    std::memcpy(J, Jf, sizeof(double) * static_cast<size_t>(run.mn));
  }
  if (rho >= 0.75) {
    delta = 2.0 * s;
  } else if (alpha == 0.0 && rho >= 0.25) {
    delta = 2.0 * s;
  } else if (rho < 0.25) {
    delta *= trial_ok ? ngups1_(&M, &M, &N, J, f, fp, dx, D, &alpha, &rho) : 0.1;
  }
  double dsum = 0.0;
  for (int i = 0; i < N; ++i) dsum += std::fabs(D[i]);
  delta = std::min(delta, run.rec.radius_bound_factor * dsum);
  if (t3) {
    std::fprintf(t3, "DELTA = %20.12g\n", delta);
    for (int i = 0; i < N; ++i) std::fprintf(t3, "   VAR %d = %20.12g\n", i, x[i]);
    for (int i = 0; i < M; ++i) std::fprintf(t3, "   RES %d = %20.12g\n", i, f[i]);
  }
  return true;
}

}  // namespace

void MathNonLinearSolver(const MathNonLinearSolverRecord* record, const int* m, const int* n, void* context,
                         MathNonLinearCallback callback, const int* trace_level, std::FILE* trace, double* x, double* f,
                         double* dx, int* status) {
  if (record == nullptr) {
    *status = -1;
    return;
  }
  if (record->mode != 0 && record->mode != 1) {
    *status = 6;
    return;
  }
  const int M = *m, N = *n;
  if (M < 1 || N < 1 || M < N || callback == nullptr || x == nullptr || f == nullptr || dx == nullptr) {
    *status = 8;
    return;
  }
  NgSolverRun run;
  run.M = M;
  run.N = N;
  run.context = context;
  run.callback = callback;
  // Private copy of the record with the defaults filled in.
  MathNonLinearSolverRecord& rec = run.rec;
  rec = *record;
  if (rec.max_iterations < 1) rec.max_iterations = 20;
  if (!(rec.initial_radius_factor > 0.0)) rec.initial_radius_factor = 0.05;
  if (!(rec.radius_bound_factor > 0.0)) rec.radius_bound_factor = 0.1;
  if (!(rec.tolerance > 0.0)) rec.tolerance = 1e-8;
  if (!(rec.tolerance2 > 0.0)) rec.tolerance2 = 1e-9;
  run.tol = rec.tolerance;

  const int level = trace_level ? *trace_level : 0;
  std::FILE* t3 = (level >= 3) ? trace : nullptr;
  run.t3 = t3;
  run.t4 = (level >= 4) ? trace : nullptr;

  std::fill(dx, dx + N, 0.0);
  if (t3) {
    std::fprintf(t3, "\n\n*********** START OF NgLevMarq ************\n");
    std::fprintf(t3, "ANZAHL GLEICHUNGEN = %4d\n", M);
    std::fprintf(t3, "ANZAHL VARIABLEN =  %4d\n", N);
  }

  // Work memory: interchange record and one block of 3m + n (n + 3m + 3) doubles.
  const int64_t block = 3 * static_cast<int64_t>(M) + static_cast<int64_t>(N) * (N + 3 * static_cast<int64_t>(M) + 3);
  int* ip = nullptr;
  double* work = nullptr;
  if (block <= static_cast<int64_t>(SIZE_MAX / sizeof(double))) {
    ip = static_cast<int*>(
        blxmath::scratch_alloc(sizeof(int) * static_cast<size_t>(N), "mathngsolver", kAtSolverPivotsAlloc));
    if (ip)
      work = static_cast<double*>(
          blxmath::scratch_alloc(sizeof(double) * static_cast<size_t>(block), "mathngsolver", kAtSolverWorkAlloc));
  }

  run.mn = static_cast<long>(M) * N;
  run.LDA = M + N;
  run.ip = ip;
  run.D = work;
  run.J = run.D ? run.D + N : nullptr;
  run.Jf = run.J ? run.J + run.mn : nullptr;
  run.g = run.Jf ? run.Jf + run.mn : nullptr;
  run.fp = run.g ? run.g + M : nullptr;
  run.Aug = run.fp ? run.fp + M : nullptr;
  run.rhs = run.Aug ? run.Aug + static_cast<long>(run.LDA) * N : nullptr;
  run.w = run.rhs ? run.rhs + run.LDA : nullptr;

  do {
    if (!work) {
      *status = 4;
      break;
    }
    if (!run.point_passes(x, status)) break;
    double delta = 0.0;
    if (!ngsolver_start(run, x, f, delta, status)) break;
    for (int iteration = 1;; ++iteration) {
      if (t3) std::fprintf(t3, "\nITERATION = %4d\n", iteration);
      double alpha = 0.0;
      const double s = ngsolver_step(run, f, dx, delta, alpha);
      if (!run.point_passes(x, status)) break;
      if (!ngsolver_try(run, x, f, dx, s, delta, alpha, status)) break;
      if (iteration > rec.max_iterations) break;
    }
  } while (false);

  if (*status == 0 && rec.final_check != 0) {
    const int flag = run.check(x);
    if (flag < 0)
      *status = 5;
    else if (flag > 0)
      *status = 1;
  }
  if (work) blxmath::scratch_free(work, "mathngsolver", kAtSolverWorkFree);
  if (ip) blxmath::scratch_free(ip, "mathngsolver", kAtSolverPivotsFree);
  if (t3) {
    std::fprintf(t3, "*********** END OF NgLevMarq ************\n\n");
    std::fflush(t3);
  }
}
