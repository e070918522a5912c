/*
 * Solves two right-hand sides against one symmetric matrix in lockstep, so a single productPair
 * call per round serves both. Each side keeps its own step sizes, residual and iteration count and
 * stops on its own, except that a breakdown of the first side ends the loop for both. Reports of
 * the second side are queued until the first finishes, so progress reads as if the solves ran one
 * after the other.
 */
#include "conjugate_gradient_pair.h"

#include <cmath>

namespace kvlearn {

namespace {

// Reports of the second side, kept in order until the first side ends.
class HeldProgress {
public:
  explicit HeldProgress(CgProgress& target) : target_(target) {}
  void iteration(int j, double rr, double threshold) {
    if (live_) target_.iteration(j, rr, threshold);
    else held_.push_back({j, rr, threshold, false, false});
  }
  void finished(int j, double rr, double threshold, bool converged) {
    if (live_) target_.finished(j, rr, threshold, converged);
    else held_.push_back({j, rr, threshold, true, converged});
  }
  // Going live and replaying in arrival order keeps the second side's reports in sequence: the
  // backlog comes out first, and later calls go straight to the target.
  void release() {
    live_ = true;
    for (const Report& r : held_) {
      if (r.finished) target_.finished(r.j, r.rr, r.threshold, r.converged);
      else target_.iteration(r.j, r.rr, r.threshold);
    }
    held_.clear();
  }

private:
  struct Report {
    int j;
    double rr, threshold;
    bool finished, converged;
  };
  CgProgress& target_;
  std::vector<Report> held_;
  bool live_ = false;
};

// One right-hand side's state in the shared iteration.
struct Side {
  CgResult* result;
  double rr = 0.0;
  double threshold = 0.0;
  double alpha = 0.0;
  double beta = 0.0;
  int j = 0;
  // Stays false until the starting r.r has proved finite; finish and breakdown clear it, which
  // freezes the side's x, r and p.
  bool running = false;
  bool limitReached = false;
};

}  // namespace

CgPairResult solveConjugateGradientPair(const SymmetricKernelMatrix& A, const std::vector<double>& b1,
                                        const std::vector<double>& b2, double tol, CgProgress& progress1,
                                        CgProgress& progress2) {
  const long n = static_cast<long>(b1.size());
  // p and Ap are sized to the padded length. The loops here write p only below n, so its tail
  // keeps the initial zeros.
  const std::size_t padded = A.paddedSize();
  const bool shareElements = n >= kMinParallelElements;
  CgPairResult result;
  result.first.x.assign(b1.size(), 0.0);
  result.second.x.assign(b2.size(), 0.0);
  // Both sides interleaved: element 2i + k belongs to side k.
  std::vector<double> r(2 * b1.size()), p(2 * padded, 0.0), Ap(2 * padded), partials;
  double* x[2] = {result.first.x.data(), result.second.x.data()};
  double* rs = r.data();
  double* ps = p.data();
  const double* Aps = Ap.data();
  const double* bs[2] = {b1.data(), b2.data()};
#pragma omp parallel for schedule(static) if (shareElements)
  for (long i = 0; i < n; ++i)
    for (int k = 0; k < 2; ++k) rs[2 * i + k] = ps[2 * i + k] = bs[k][i];

  Side sides[2] = {{&result.first}, {&result.second}};
  HeldProgress second(progress2);
  // The first side reports live; the second's reports wait for its end.
  auto report = [&](int k, int j, double rr, double threshold) {
    if (k == 0) progress1.iteration(j, rr, threshold);
    else second.iteration(j, rr, threshold);
  };
  // Reaching the limit still counts as converged if the last step brought rr down to the
  // threshold. For side 0, finished must come before release, or the second side's backlog would
  // precede the first side's end.
  auto finish = [&](int k) {
    Side& s = sides[k];
    s.running = false;
    const bool converged = !(s.limitReached && s.rr > s.threshold);
    s.result->status = converged ? CgStatus::Converged : CgStatus::NotConverged;
    s.result->iterations = s.j;
    s.result->rr = s.rr;
    if (k == 0) {
      progress1.finished(s.j, s.rr, s.threshold, converged);
      second.release();
    } else {
      second.finished(s.j, s.rr, s.threshold, converged);
    }
  };
  // Sends no finished report, as CgProgress specifies. rr is a parameter because s.rr still holds
  // the previous value when a new residual turns out not finite.
  auto breakdown = [&](int k, double rr) {
    Side& s = sides[k];
    s.running = false;
    s.result->status = CgStatus::Breakdown;
    s.result->iterations = s.j;
    s.result->rr = rr;
  };
  auto sumOfSquares = [&](int k) {
    double sum = 0.0;
    for (long i = 0; i < n; ++i) sum += rs[2 * i + k] * rs[2 * i + k];
    return sum;
  };

  for (int k = 0; k < 2; ++k) {
    Side& s = sides[k];
    s.rr = sumOfSquares(k);
    // The threshold is relative to the start and stays fixed: b = (3, 4) with tol 0.01 gives rr =
    // 25 and threshold 0.25.
    s.threshold = s.rr * tol;
    if (!std::isfinite(s.rr)) breakdown(k, s.rr);
    else s.running = true;
  }
  auto stillGoing = [](const Side& s) { return s.rr > s.threshold && s.rr > 0.0; };
  // A zero right-hand side ends here with x = 0 and no iterations.
  for (int k = 0; k < 2; ++k)
    if (sides[k].running && !stillGoing(sides[k])) finish(k);

  while ((sides[0].running || sides[1].running) && sides[0].result->status != CgStatus::Breakdown) {
    for (int k = 0; k < 2; ++k)
      if (sides[k].running) report(k, sides[k].j, sides[k].rr, sides[k].threshold);
    productPair(A, ps, Ap.data(), partials);
    for (int k = 0; k < 2; ++k) {
      Side& s = sides[k];
      s.alpha = 0.0;
      if (!s.running) continue;
      double pAp = 0.0;
      for (long i = 0; i < n; ++i) pAp += Aps[2 * i + k] * ps[2 * i + k];
      // The negated comparison also catches NaN, which a plain pAp <= 0 would let through.
      if (!(pAp > 0.0) || !std::isfinite(pAp)) breakdown(k, s.rr);
      else s.alpha = s.rr / pAp;
    }
    if (sides[0].result->status == CgStatus::Breakdown) break;
    const bool run0 = sides[0].running, run1 = sides[1].running;
    const double alpha0 = sides[0].alpha, alpha1 = sides[1].alpha;
    double* x0 = x[0];
    double* x1 = x[1];
#pragma omp parallel for schedule(static) if (shareElements)
    for (long i = 0; i < n; ++i) {
      if (run0) {
        x0[i] += alpha0 * ps[2 * i];
        rs[2 * i] -= alpha0 * Aps[2 * i];
      }
      if (run1) {
        x1[i] += alpha1 * ps[2 * i + 1];
        rs[2 * i + 1] -= alpha1 * Aps[2 * i + 1];
      }
    }
    for (int k = 0; k < 2; ++k) {
      Side& s = sides[k];
      s.beta = 0.0;
      if (!s.running) continue;
      const double rrNext = sumOfSquares(k);
      if (!std::isfinite(rrNext)) {
        breakdown(k, rrNext);
        continue;
      }
      // beta needs the old rr, so it is computed before the overwrite: 25 falling to 5 gives 0.2.
      s.beta = rrNext / s.rr;
      s.rr = rrNext;
    }
    if (sides[0].result->status == CgStatus::Breakdown) break;
    // Read again because the residual check may have stopped a side since run0 and run1 were
    // taken.
    const bool step0 = sides[0].running, step1 = sides[1].running;
    const double beta0 = sides[0].beta, beta1 = sides[1].beta;
#pragma omp parallel for schedule(static) if (shareElements)
    for (long i = 0; i < n; ++i) {
      if (step0) ps[2 * i] = rs[2 * i] + beta0 * ps[2 * i];
      if (step1) ps[2 * i + 1] = rs[2 * i + 1] + beta1 * ps[2 * i + 1];
    }
    // Side 0 goes first, so when both end in the same round its end is reported before the second
    // side's.
    for (int k = 0; k < 2; ++k) {
      Side& s = sides[k];
      if (!s.running) continue;
      ++s.j;
      if (s.j > kMaxCgIterations - 1) s.limitReached = true;
      if (s.limitReached || !stillGoing(s)) finish(k);
    }
  }
  return result;
}

}  // namespace kvlearn
