// Tests of the BLXmath Levenberg-Marquardt solver: convergence on standard problems
// (Rosenbrock, circle fit against an independent Gauss-Newton reference), the trace texts,
// the status codes, and the handling of worse and non-finite trial points.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"
#include "KorTrackedAlloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using mathtest::kNaN;

// The problem handed to the callback through the context.
struct SolverProblem {
  // m is the number of residuals and n the number of variables; J holds m * n values, column by
  // column.
  int m = 0, n = 0;
  std::function<void(const double* x, double* f, double* J)> eval;
  // Behaviour of the callback.
  int fail_eval_at = 0;     // evaluation number (from 1) that reports failure
  int reject_check_at = 0;  // check number (from 1) that rejects (flag > 0)
  int fail_check_at = 0;    // check number (from 1) that fails (flag < 0)
  // When set, a successful call does not write the flag at all, so the value the solver stored
  // there beforehand decides.
  bool leave_flags = false;
  // Counters.
  int evals = 0, checks = 0;
};

// The counters go up before they are compared, so calls are numbered from 1 and a setting of 0
// never triggers. A request of another kind changes nothing.
void callback(const int* request, void* context, const double* x, double* f, double* J, int* flag) {
  auto* p = static_cast<SolverProblem*>(context);
  if (*request == kMathNlsEvaluate) {
    ++p->evals;
    if (p->fail_eval_at == p->evals) {
      *flag = -1;
      // f and J stay unwritten here, so the solver must not use their contents after a failed
      // evaluation.
      return;
    }
    p->eval(x, f, J);
    if (!p->leave_flags) *flag = 0;
  } else if (*request == kMathNlsCheck) {
    ++p->checks;
    // Failure is tested before rejection and wins if both settings name the same check.
    if (p->fail_check_at == p->checks)
      *flag = -1;
    else if (p->reject_check_at == p->checks)
      *flag = 1;
    else if (!p->leave_flags)
      *flag = 0;
  }
}

SolverProblem rosenbrock() {
  SolverProblem p;
  p.m = 2;
  p.n = 2;
  p.eval = [](const double* x, double* f, double* J) {
    f[0] = 10.0 * (x[1] - x[0] * x[0]);
    f[1] = 1.0 - x[0];
    // Column order: J[0] and J[1] are the derivatives of both residuals by x[0], J[2] and J[3]
    // those by x[1].
    J[0] = -20.0 * x[0];
    J[1] = -1.0;
    J[2] = 10.0;
    J[3] = 0.0;
  };
  return p;
}

struct SolverRun {
  std::vector<double> x, f, dx;
  int status = -99;
  std::string trace;
};

// Runs the solver from x0 and collects the outputs and the trace text. The problem is taken by
// reference because the callback updates its counters, which the tests read afterwards.
SolverRun run(SolverProblem& p, const MathNonLinearSolverRecord& rec, std::vector<double> x0, int level = 0) {
  SolverRun r;
  r.x = std::move(x0);
  // NaN compares unequal to everything, so a residual or step that the solver fails to write
  // cannot pass a later check.
  r.f.assign(p.m, kNaN);
  r.dx.assign(p.n, kNaN);
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* trace = open_memstream(&buffer, &size);
  MathNonLinearSolver(&rec, &p.m, &p.n, &p, callback, &level, trace, r.x.data(), r.f.data(), r.dx.data(), &r.status);
  // The memory stream guarantees buffer and size only after a flush or close, so the close has to
  // come before the copy. The buffer then belongs to the caller and is freed once copied.
  std::fclose(trace);
  r.trace.assign(buffer, size);
  std::free(buffer);
  return r;
}

MathNonLinearSolverRecord record(int max_iterations = 0) {
  // All other fields start at zero, which selects the solver's defaults. A zero iteration limit is
  // also a default and leads to 21 iterations, not none.
  MathNonLinearSolverRecord rec{};
  rec.max_iterations = max_iterations;
  return rec;
}

// A line counts only if the prefix stands at its very start, so the indentation of lines such as "
// RHO = " has to be part of the prefix.
int count_lines(const std::string& text, const std::string& prefix) {
  int count = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) ++count;
  return count;
}

TEST(MathNonLinearSolver, RosenbrockConverges) {
  SolverProblem p = rosenbrock();
  // At this start the residuals are 10 * (1 - 1.44) = -4.4 and 2.2, well away from the solution
  // (1, 1).
  const SolverRun r = run(p, record(100), {-1.2, 1.0});
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.x[0], 1.0, 1e-6);
  EXPECT_NEAR(r.x[1], 1.0, 1e-6);
  // f holds the residuals at the returned x.
  EXPECT_DOUBLE_EQ(r.f[0], 10.0 * (r.x[1] - r.x[0] * r.x[0]));
  EXPECT_DOUBLE_EQ(r.f[1], 1.0 - r.x[0]);
}

// Circle through noisy points: centre (cx, cy) and radius.
struct Circle {
  std::vector<Eigen::Vector2d> points;
  // Each residual is the distance of a point from the centre minus the radius. Its derivatives are
  // the negated unit direction for the centre and -1 for the radius, stored as three columns of m
  // values. The centre must not coincide with a point, because len is a divisor.
  void residuals(const double* x, double* f, double* J) const {
    const int m = static_cast<int>(points.size());
    for (int i = 0; i < m; ++i) {
      const Eigen::Vector2d d = points[i] - Eigen::Vector2d(x[0], x[1]);
      const double len = d.norm();
      f[i] = len - x[2];
      J[i] = -d[0] / len;
      J[i + m] = -d[1] / len;
      J[i + 2 * m] = -1.0;
    }
  }
};

TEST(MathNonLinearSolver, CircleFitMatchesGaussNewtonReference) {
  mathtest::Random rnd(41u);
  Circle c;
  for (int i = 0; i < 25; ++i) {
    // The angles run from 0 to 6 radians, so the points cover nearly the whole circle and
    // determine centre and radius well.
    const double a = 0.25 * i;
    c.points.emplace_back(2.0 + 3.0 * std::cos(a) + 0.05 * rnd.uniform(),
                          -1.0 + 3.0 * std::sin(a) + 0.05 * rnd.uniform());
  }
  const int m = static_cast<int>(c.points.size());
  SolverProblem p;
  p.m = m;
  p.n = 3;
  // The lambda refers to c and does not copy it, so c must outlive the solver run.
  p.eval = [&c](const double* x, double* f, double* J) { c.residuals(x, f, J); };
  const SolverRun r = run(p, record(50), {0.0, 0.0, 1.0});
  ASSERT_EQ(r.status, 0);

  // Independent reference: plain Gauss-Newton with dense QR solves, from near the truth.
  Eigen::Vector3d x(2.1, -0.9, 2.9);
  std::vector<double> f(m), J(3 * m);
  // There is no stop test: the fixed count is ample from a start this close, and extra steps
  // barely move a converged point.
  for (int it = 0; it < 50; ++it) {
    c.residuals(x.data(), f.data(), J.data());
    const Eigen::MatrixXd Jm = mathtest::from_columns(J.data(), m, 3);
    const Eigen::VectorXd fv = Eigen::Map<Eigen::VectorXd>(f.data(), m);
    // The solve returns the least-squares solution s of J s = f, so the Gauss-Newton update
    // subtracts it.
    x -= Jm.colPivHouseholderQr().solve(fv);
  }
  EXPECT_NEAR(r.x[0], x[0], 1e-6);
  EXPECT_NEAR(r.x[1], x[1], 1e-6);
  EXPECT_NEAR(r.x[2], x[2], 1e-6);
  // First-order optimality at the returned point.
  c.residuals(r.x.data(), f.data(), J.data());
  // J^T f is the gradient of half the squared residual norm. It vanishes at a minimum even though
  // the noisy points leave the residuals themselves nonzero.
  const Eigen::VectorXd grad =
      mathtest::from_columns(J.data(), m, 3).transpose() * Eigen::Map<Eigen::VectorXd>(f.data(), m);
  EXPECT_LT(grad.norm(), 1e-6);
}

TEST(MathNonLinearSolver, ExactTraceOfALinearStep) {
  // f(x) = x - 3 from x = 0 with a radius that admits the Gauss-Newton step: one iteration,
  // the step 3 and a trial residual 0 that passes the first stop test.
  SolverProblem p;
  p.m = 1;
  p.n = 1;
  p.eval = [](const double* x, double* f, double* J) {
    f[0] = x[0] - 3.0;
    J[0] = 1.0;
  };
  MathNonLinearSolverRecord rec = record();
  rec.initial_radius_factor = 100.0;
  // Numbers are right-aligned in fixed-width fields, four characters for the counts and twenty for
  // the step lengths, so every space in these texts matters.
  const std::string head =
      "\n\n*********** START OF NgLevMarq ************\n"
      "ANZAHL GLEICHUNGEN =    1\n"
      "ANZAHL VARIABLEN =     1\n"
      "\nITERATION =    1\n";
  const std::string steps =
      "VDIFF IN 200 LOOP=                    3\n"
      "VDIFF NACH LGDRE1 =                    3\n"
      "*********** END OF NgLevMarq ************\n\n";
  SolverRun r = run(p, rec, {0.0}, 3);
  EXPECT_EQ(r.status, 0);
  // Exact comparison is possible because the residual -3 and the derivative 1 give a step of
  // exactly 3.
  EXPECT_EQ(r.x[0], 3.0);
  EXPECT_EQ(r.dx[0], 3.0);
  EXPECT_EQ(r.trace, head + steps);
  r = run(p, rec, {0.0}, 4);
  // Level 4 adds one line per transformed column, which is a single line here because there is one
  // variable.
  EXPECT_EQ(r.trace, head + "\nierr nach lghtr =    0\n" + steps);
  r = run(p, rec, {0.0}, 2);
  EXPECT_EQ(r.trace, "") << "nothing below level 3";
  // Start within the tolerance: no iteration.
  r = run(p, rec, {3.0}, 3);
  EXPECT_EQ(r.trace,
            "\n\n*********** START OF NgLevMarq ************\n"
            "ANZAHL GLEICHUNGEN =    1\n"
            "ANZAHL VARIABLEN =     1\n"
            "*********** END OF NgLevMarq ************\n\n");
}

// Checks one trace line against the solver's formats by reading its numbers and printing
// them again with the same format.
bool matches_format(const std::string& line, const char* format) {
  std::vector<double> doubles;
  std::vector<long> ints;
  std::string kinds;
  const char* f = format;
  const char* s = line.c_str();
  while (*f) {
    if (*f == '%') {
      ++f;
      while (*f && std::strchr("0123456789.", *f)) ++f;
      char* end = nullptr;
      // Conversions other than d are read as double, which covers both the %g and the %f formats
      // of the list.
      if (*f == 'd') {
        ints.push_back(std::strtol(s, &end, 10));
        kinds += 'd';
      } else {
        doubles.push_back(std::strtod(s, &end));
        kinds += 'g';
      }
      // No digits were consumed, so the line has no number where the format expects one.
      if (end == s) return false;
      s = end;
      ++f;
    } else {
      if (*s != *f) return false;
      ++s;
      ++f;
    }
  }
  // The format is used up; any text left in the line makes it a different line.
  if (*s) return false;
  char out[256];
  // The conversions seen decide the argument types, which must agree with the format for snprintf.
  // A single integer, a single double, or an integer followed by a double are supported.
  if (kinds == "d")
    std::snprintf(out, sizeof out, format, static_cast<int>(ints[0]));
  else if (kinds == "g")
    std::snprintf(out, sizeof out, format, doubles[0]);
  else if (kinds == "dg")
    std::snprintf(out, sizeof out, format, static_cast<int>(ints[0]), doubles[0]);
  else
    return false;
  return line == out;
}

TEST(MathNonLinearSolver, TraceLinesFollowTheFormats) {
  const char* formats[] = {"ANZAHL GLEICHUNGEN = %4d",    "ANZAHL VARIABLEN =  %4d",    "ITERATION = %4d",
                           "ierr nach lghtr = %4d",       "VDIFF IN 200 LOOP= %20.12g", "VDIFF NACH LGDRE1 = %20.12g",
                           "VDIFF nach LGRE1 = %20.12g",  "   ITER ALFA = %5d",         "   ALFA = %f",
                           "VDIFF NACH NGPAR1 = %20.12g", "   RHO = %20.12g",           "DELTA = %20.12g",
                           "   VAR %d = %20.12g",         "   RES %d = %20.12g"};
  for (int level : {3, 4}) {
    SolverProblem p = rosenbrock();
    const SolverRun r = run(p, record(100), {-1.2, 1.0}, level);
    ASSERT_EQ(r.status, 0);
    std::istringstream in(r.trace);
    int iteration = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line == "*********** START OF NgLevMarq ************" ||
          line == "*********** END OF NgLevMarq ************")
        continue;
      bool known = false;
      for (const char* fmt : formats) known = known || matches_format(line, fmt);
      EXPECT_TRUE(known) << "unexpected trace line '" << line << "'";
      if (line.rfind("ITERATION = ", 0) == 0) {
        // The prefix "ITERATION = " is 12 characters long; the number behind it must count up from
        // 1 without gaps.
        EXPECT_EQ(std::atoi(line.c_str() + 12), ++iteration);
      }
    }
    EXPECT_GT(iteration, 2);
    EXPECT_GT(count_lines(r.trace, "   ITER ALFA = "), 0) << "the trust radius was active";
    EXPECT_GT(count_lines(r.trace, "   RHO = "), 0);
    // One line for each of the two columns in each iteration, and none at all at level 3.
    EXPECT_EQ(count_lines(r.trace, "ierr nach lghtr = "), level >= 4 ? 2 * iteration : 0);
    // The step length is traced once per variable while the step is built up, hence twice per
    // iteration.
    EXPECT_EQ(count_lines(r.trace, "VDIFF IN 200 LOOP= "), 2 * iteration);
    const std::string end = "*********** END OF NgLevMarq ************\n\n";
    ASSERT_GE(r.trace.size(), end.size());
    EXPECT_EQ(r.trace.substr(r.trace.size() - end.size()), end);
  }
}

TEST(MathNonLinearSolver, DefaultLimitRunsTwentyOneIterations) {
  // exp(x) has no zero: the iteration only walks left.
  SolverProblem p;
  p.m = 1;
  p.n = 1;
  // Residual and derivative are equal, so an undamped step is -1. Twenty-one of these lead from 30
  // to about 9, where exp(x) is still about 8100, and the iteration limit ends the run.
  p.eval = [](const double* x, double* f, double* J) { f[0] = J[0] = std::exp(x[0]); };
  const SolverRun r = run(p, record(), {30.0}, 3);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(count_lines(r.trace, "ITERATION = "), 21);
  EXPECT_NE(r.trace.find("\nITERATION =   21\n"), std::string::npos);
  EXPECT_LT(r.x[0], 30.0);
  const SolverRun r2 = run(p, record(2), {30.0}, 3);
  EXPECT_EQ(r2.status, 2);
  EXPECT_EQ(count_lines(r2.trace, "ITERATION = "), 3) << "limit + 1 iterations";
}

TEST(MathNonLinearSolver, StatusTable) {
  struct Case {
    const char* name;
    // Modes 0 and 1 solve the problem; mode 2 is refused with status 6 before any evaluation.
    int mode, m, n;
    bool null_record, null_callback;
    int check, final_check;
    int fail_eval_at, reject_check_at, fail_check_at;
    // Both values go to kor_alloc_fail_next; the two memory cases differ only in the skip, so that
    // a later allocation fails as well as the first.
    int fail_alloc, alloc_skip;
    bool nan_start;
    std::vector<double> x0;
    int status;
    int evals;  // evaluations made (-1: not checked)
  };
  // The evaluation counts pin down the order of the solver's work. Bad arguments, an unsupported
  // mode and lack of memory are found before the first evaluation. With checks enabled, a check
  // precedes each evaluation: rejecting the first leaves 0 evaluations, rejecting the second
  // leaves 1. Status 5 stands for a failing callback, whether it was evaluating or checking.
  const Case cases[] = {
      {"no record", 0, 2, 2, true, false, 0, 0, 0, 0, 0, 0, 0, false, {-1.2, 1}, -1, 0},
      {"converged", 1, 2, 2, false, false, 0, 0, 0, 0, 0, 0, 0, false, {-1.2, 1}, 0, -1},
      {"final check rejects", 0, 2, 2, false, false, 0, 1, 0, 1, 0, 0, 0, false, {-1.2, 1}, 1, -1},
      {"final check fails", 0, 2, 2, false, false, 0, 1, 0, 0, 1, 0, 0, false, {-1.2, 1}, 5, -1},
      {"iteration limit", 0, 2, 2, false, false, 0, 0, 0, 0, 0, 0, 0, false, {-100, 100}, 2, -1},
      {"check rejects the start", 0, 2, 2, false, false, 1, 0, 0, 1, 0, 0, 0, false, {-1.2, 1}, 3, 0},
      {"check fails at the start", 0, 2, 2, false, false, 1, 0, 0, 0, 1, 0, 0, false, {-1.2, 1}, 5, 0},
      {"check rejects in an iteration", 0, 2, 2, false, false, 1, 0, 0, 2, 0, 0, 0, false, {-1.2, 1}, 3, 1},
      {"no memory", 0, 2, 2, false, false, 0, 0, 0, 0, 0, 1, 0, false, {-1.2, 1}, 4, 0},
      {"no memory for the block", 0, 2, 2, false, false, 0, 0, 0, 0, 0, 1, 1, false, {-1.2, 1}, 4, 0},
      {"first evaluation fails", 0, 2, 2, false, false, 0, 0, 1, 0, 0, 0, 0, false, {-1.2, 1}, 5, 1},
      {"trial evaluation fails", 0, 2, 2, false, false, 0, 0, 2, 0, 0, 0, 0, false, {-1.2, 1}, 5, 2},
      {"mode 2", 2, 2, 2, false, false, 1, 0, 0, 0, 0, 0, 0, false, {-1.2, 1}, 6, 0},
      {"start not finite", 0, 2, 2, false, false, 0, 0, 0, 0, 0, 0, 0, true, {-1.2, 1}, 7, 1},
      {"fewer equations than variables", 0, 1, 2, false, false, 0, 0, 0, 0, 0, 0, 0, false, {-1.2, 1}, 8, 0},
      {"no callback", 0, 2, 2, false, true, 0, 0, 0, 0, 0, 0, 0, false, {-1.2, 1}, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SolverProblem p = rosenbrock();
    p.m = c.m;
    p.n = c.n;
    p.fail_eval_at = c.fail_eval_at;
    p.reject_check_at = c.reject_check_at;
    p.fail_check_at = c.fail_check_at;
    if (c.nan_start)
      p.eval = [](const double*, double* f, double* J) { f[0] = kNaN, f[1] = 1, J[0] = J[1] = J[2] = J[3] = 1; };
    // Building a std::string makes this a comparison of text and not of pointers. Three is too
    // small a limit to converge from (-100, 100).
    MathNonLinearSolverRecord rec = record(c.name == std::string("iteration limit") ? 3 : 100);
    rec.mode = c.mode;
    rec.check = c.check;
    rec.final_check = c.final_check;
    std::vector<double> x = c.x0, f(2, 0.0), dx(2, 7.0);
    int status = -99, level = 0;
    // Taken before the solver runs and compared afterwards, so each way out, including the
    // failures, must release what it allocated.
    const size_t live = kor_alloc_live_blocks();
    if (c.fail_alloc) kor_alloc_fail_next(c.fail_alloc, c.alloc_skip);
    // The solver is called directly because run() cannot pass a null record or callback. Level 0
    // writes no trace, which permits the null stream.
    MathNonLinearSolver(c.null_record ? nullptr : &rec, &c.m, &c.n, &p, c.null_callback ? nullptr : callback, &level,
                        nullptr, x.data(), f.data(), dx.data(), &status);
    // Disarms a failure that was not used up, so that it cannot hit an allocation of the checks
    // below or of the next case.
    kor_alloc_fail_next(0);
    EXPECT_EQ(status, c.status);
    if (c.evals >= 0) {
      EXPECT_EQ(p.evals, c.evals);
    }
    EXPECT_EQ(kor_alloc_live_blocks(), live);
    // Evaluation 2 is the first trial point, so the values to be kept are those of the start, with
    // f[1] = 1 + 1.2 = 2.2.
    if (c.status == 5 && c.fail_eval_at == 2) {
      // A failed trial leaves the last accepted values.
      EXPECT_EQ(x, c.x0);
      EXPECT_DOUBLE_EQ(f[1], 1.0 - c.x0[0]);
    }
  }
}

TEST(MathNonLinearSolver, StartWithinToleranceStillRunsTheFinalCheck) {
  SolverProblem p = rosenbrock();
  MathNonLinearSolverRecord rec = record();
  // Only the final check is enabled, so the single check counted below must come from the end of
  // the run.
  rec.final_check = 1;
  const SolverRun r = run(p, rec, {1.0, 1.0}, 3);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(p.evals, 1);
  EXPECT_EQ(p.checks, 1);
  EXPECT_EQ(count_lines(r.trace, "ITERATION"), 0);
  // run() filled dx with NaN, so these zeros show that the step is written even when no iteration
  // takes place.
  EXPECT_EQ(r.dx, std::vector<double>({0.0, 0.0}));
}

TEST(MathNonLinearSolver, RecordIsNotChangedAndFlagsPersist) {
  SolverProblem p = rosenbrock();
  const MathNonLinearSolverRecord rec{};
  const MathNonLinearSolverRecord copy = rec;
  const SolverRun r = run(p, rec, {-1.2, 1.0});
  // The byte comparison covers each field, so a default filled into the caller's record in place
  // of a zero would show up.
  EXPECT_EQ(std::memcmp(&rec, &copy, sizeof rec), 0);
  // The default limit may end the run before convergence; either outcome will do, as this test is
  // about the record.
  EXPECT_TRUE(r.status == 0 || r.status == 2);
  // A callback that never sets the flag leaves the solver's own zero.
  SolverProblem q = rosenbrock();
  q.leave_flags = true;
  MathNonLinearSolverRecord checked = record(100);
  // Both kinds of check are switched on so that their flags, too, are left unwritten by the
  // callback.
  checked.check = 1;
  checked.final_check = 1;
  const SolverRun rq = run(q, checked, {-1.2, 1.0});
  EXPECT_EQ(rq.status, 0);
}

TEST(MathNonLinearSolver, StopOnAWorseTrialKeepsTheBetterPoint) {
  // Past x = 1 the residual jumps to 1e9: the trial is far worse, and the relative stop test
  // holds there.  The solver must not hand back that point.
  SolverProblem p;
  p.m = 1;
  p.n = 1;
  p.eval = [](const double* x, double* f, double* J) {
    // The first step leads from 0 to 3, beyond the jump. The derivative stays 1 on both sides, so
    // nothing but the residual reveals the bad point.
    f[0] = (x[0] < 1.0) ? x[0] - 3.0 : 1e9;
    J[0] = 1.0;
  };
  MathNonLinearSolverRecord rec = record();
  rec.initial_radius_factor = 100.0;
  const SolverRun r = run(p, rec, {0.0});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.x[0], 0.0);
  // x and f must belong together: the residual at the retained point 0 is -3, not the 1e9 of the
  // trial.
  EXPECT_EQ(r.f[0], -3.0);
}

TEST(MathNonLinearSolver, NonFiniteTrialIsRejectedAndTheRadiusShrinks) {
  // log(x) - 1 from x = 10: the first Gauss-Newton step lands at a negative x.
  SolverProblem p;
  p.m = 1;
  p.n = 1;
  p.eval = [](const double* x, double* f, double* J) {
    f[0] = std::log(x[0]) - 1.0;
    J[0] = 1.0 / x[0];
  };
  MathNonLinearSolverRecord rec = record(100);
  // The radius must be large enough for the bad step to happen: at x = 10 the residual is about
  // 1.303 and the derivative 0.1, so the step of about -13 ends near -3, where the logarithm is
  // NaN.
  rec.initial_radius_factor = 1000.0;
  rec.radius_bound_factor = 1.0;
  const SolverRun r = run(p, rec, {10.0});
  EXPECT_EQ(r.status, 0);
  EXPECT_NEAR(r.x[0], std::exp(1.0), 1e-6);
  EXPECT_TRUE(std::isfinite(r.f[0]));
}

}  // namespace

namespace {

// ---------------------------------------------------------------- building blocks

TEST(MathSolverBlocks, ScalingNeverDecreases) {
  const int ld = 3, m = 2, n = 2;
  const double J[6] = {3, 4, 99, 0, 1, 99};  // columns (3, 4) and (0, 1), third row not read
  double D[2] = {1, 7};
  // Column norms are 5 and 1. The first raises D[0] from 1 to 5, while the second is smaller than
  // the stored 7 and leaves it. The leading dimension 3 exceeds m = 2, so reading the 99s would
  // spoil both norms.
  ngvsc1_(&ld, &m, &n, J, D);
  EXPECT_EQ(D[0], 5.0);
  EXPECT_EQ(D[1], 7.0);
}

TEST(MathSolverBlocks, RatioStopTestsAndRadiusFactor) {
  const int ld = 2, m = 2, n = 1;
  const double J[2] = {1, 0};
  const double f[2] = {2, 0}, better[2] = {1, 0}, worse[2] = {3, 0}, much_worse[2] = {30, 0}, nan2[2] = {kNaN, 0};
  const double dx[1] = {-1}, D[1] = {1}, zero = 0.0, half = 0.5;
  // Reduction 1 - (1/2)^2 = 0.75 against the prediction |J dx|^2 / |f|^2 = 0.25 (alpha 0).
  EXPECT_DOUBLE_EQ(ngrat1_(&ld, &m, &n, J, f, better, dx, D, &zero), 3.0);
  // With alpha the prediction grows by 2 alpha |D dx|^2 / |f|^2.
  EXPECT_DOUBLE_EQ(ngrat1_(&ld, &m, &n, J, f, better, dx, D, &half), 0.75 / (0.25 + 0.25));
  // The residual grew from 2 to 3, so the reduction 1 - 2.25 is negative and the ratio is cut off
  // at 0. A NaN residual on the next line is treated the same way.
  EXPECT_EQ(ngrat1_(&ld, &m, &n, J, f, worse, dx, D, &zero), 0.0);
  EXPECT_EQ(ngrat1_(&ld, &m, &n, J, f, nan2, dx, D, &zero), 0.0);

  struct Factor {
    const double* fp;
    double alpha, rho, expected;
  };
  // h = (alpha |D dx|^2 + |J dx|^2) / |f|^2 = (0.5 + 1) / 4 = 0.375 for alpha 0.5.
  const double h = 0.375;
  // A good ratio doubles the radius, a middling one keeps it, but with alpha 0 the middling one
  // doubles it too. A poor ratio shrinks it by a factor kept between 0.1 and 0.5: the improved
  // residual gives 0.5, the very bad and the NaN ones give 0.1, and the last row lies between,
  // 0.375 / (1.25 + 0.75) = 0.1875.
  const Factor factors[] = {
      {better, 0.5, 0.8, 2.0},
      {better, 0.5, 0.5, 1.0},
      {better, 0.0, 0.5, 2.0},
      {much_worse, 0.5, 0.1, 0.1},
      {nan2, 0.5, 0.0, 0.1},
      {better, 0.5, 0.1, 0.5},
      {worse, 0.5, 0.1, h / (2.25 - 1.0 + 2.0 * h)},
  };
  for (const auto& c : factors) EXPECT_DOUBLE_EQ(ngups1_(&ld, &m, &n, J, f, c.fp, dx, D, &c.alpha, &c.rho), c.expected);

  struct Stop {
    int kind;
    const double* fp;
    double delta, alpha, tol;
    int holds;
  };
  const double tiny[2] = {1e-9, 0}, xp[1] = {4};
  // Kind 1 compares the residual norm with the tolerance. Kind 2 compares the radius with tol
  // times the scaled length of x, here 4e-8, so 3e-8 holds and 5e-8 does not. Kind 3 looks at the
  // predicted reduction relative to the residual: 1 / 900 is below 1e-2, 1 is not. An unknown kind
  // never holds, even with values that would satisfy a test.
  const Stop stops[] = {
      {1, tiny, 1, 0, 1e-8, 1},      {1, better, 1, 0, 1e-8, 0},     {2, better, 3e-8, 0, 1e-8, 1},
      {2, better, 5e-8, 0, 1e-8, 0}, {3, much_worse, 1, 0, 1e-2, 1}, {3, better, 1, 0, 1e-2, 0},
      {9, tiny, 0, 0, 1, 0},
  };
  double w[2];
  for (const auto& c : stops)
    EXPECT_EQ(ngstp1_(&c.kind, &ld, &m, &n, J, c.fp, dx, D, xp, &c.delta, &c.alpha, &c.tol, w), c.holds)
        << "kind " << c.kind;
}

TEST(MathSolverBlocks, LevenbergMarquardtParameterSolvesTheDampedSystem) {
  mathtest::Random rnd(51u);
  const int m = 7, n = 3;
  const Eigen::MatrixXd J = rnd.matrix(m, n);
  const Eigen::VectorXd f = Eigen::VectorXd::LinSpaced(m, -1, 2);
  Eigen::VectorXd D(n);
  // The scale factors are the column norms of J, the same rule that ngvsc1_ applies.
  for (int j = 0; j < n; ++j) D[j] = J.col(j).norm();
  // Factorise J as the solver does: pivoted QR, transformed negated residuals, Gauss-Newton step.
  auto R = mathtest::to_columns(J);
  std::vector<double> h(n), g(m);
  std::vector<int> ip(n);
  lgqrfc_(&m, &m, &n, R.data(), h.data(), ip.data());
  // The sign is turned because the Gauss-Newton step solves J dx = -f.
  for (int i = 0; i < m; ++i) g[i] = -f[i];
  // Applies the reflections to g in the order in which the factorisation made them. k and l1 count
  // from 1 as the routines expect, hence the k - 1 in the addresses.
  for (int k = 1; k <= n; ++k) {
    const int mode = 2, l1 = k + 1, one = 1;
    const double tol = 1e-8;
    int st = 0;
    lghtr_(&mode, &k, &l1, &m, R.data() + (k - 1) * m, &one, &h[k - 1], g.data(), &one, &m, &one, &tol, &st);
  }
  std::vector<double> gn(g.begin(), g.begin() + n);
  const int upper = 2, back = -1;
  ASSERT_EQ(lgdre1_(&upper, &m, &n, R.data(), gn.data()), 0);
  // The triangular solve yields the unknowns in pivoted order; the interchanges must be undone
  // afterwards to get back to the order of the variables.
  lvprmn_(&back, &n, gn.data(), gn.data(), ip.data());
  const Eigen::VectorXd gn_ref = J.colPivHouseholderQr().solve(-f);
  for (int j = 0; j < n; ++j) ASSERT_NEAR(gn[j], gn_ref[j], 1e-12);

  const double gn_len = (D.asDiagonal() * gn_ref).norm();
  // Each radius is shorter than the scaled Gauss-Newton step, so that step is not admissible and a
  // positive alpha has to be found.
  for (double share : {0.5, 0.1, 0.01}) {
    // The damped problem puts n rows for the scaled diagonal below the m rows of J, so the work
    // matrix needs m + n rows.
    const int ldr = m + n;
    // These are set up anew for each radius, with dx starting from the Gauss-Newton step, so one
    // run cannot influence the next through them.
    std::vector<double> aug(static_cast<size_t>(ldr) * n, 0.0), rhs(ldr, 0.0), dx = gn, w(n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i) aug[i + j * ldr] = J(i, j);
    for (int i = 0; i < m; ++i) rhs[i] = f[i];
    double alpha = 0.0;
    const double delta = share * gn_len, sigma = 0.1;
    const int maxit = 10;
    // The negative start value would be noticed if the routine did not set the count; a result
    // below 0 fails the test.
    int iter = -5;
    ngpar1_(&ldr, &m, &n, R.data(), g.data(), aug.data(), rhs.data(), dx.data(), D.data(), &alpha, &delta, &sigma,
            &maxit, &n, ip.data(), w.data(), &iter);
    ASSERT_GE(iter, 0) << "share " << share;
    EXPECT_GT(alpha, 0.0);
    const Eigen::VectorXd step = Eigen::Map<Eigen::VectorXd>(dx.data(), n);
    // The step need not hit the radius exactly: with sigma 0.1 its scaled length may deviate by up
    // to ten percent.
    EXPECT_LE(std::fabs((D.asDiagonal() * step).norm() - delta), sigma * delta);
    // The step solves (J^T J + alpha D^2) dx = -J^T f.
    const Eigen::MatrixXd lhs = J.transpose() * J + alpha * Eigen::MatrixXd(D.array().square().matrix().asDiagonal());
    // The reference solves the normal equations directly with the alpha that was found,
    // independently of the QR factors passed to the routine.
    const Eigen::VectorXd expected = lhs.ldlt().solve(-J.transpose() * f);
    EXPECT_LT((step - expected).norm(), 1e-10 * (1 + expected.norm()));
  }
}

}  // namespace
