/*
 * Prints j, rr and threshold to stdout as a solve proceeds, each hundredth step unless every one
 * is wanted, and reports a failure to converge on stderr even when silent.
 */
#include <cstdio>

#include "cg_progress.h"

namespace kvlearn {

void ConsoleProgress::iteration(int j, double rr, double threshold) {
  if (silent_) return;
  if (everyIteration_ || j % 100 == 0) std::printf("%d %g %g\n", j, rr, threshold);
}

void ConsoleProgress::finished(int j, double rr, double threshold, bool converged) {
  if (!silent_) std::printf("%d %g %g\n", j, rr, threshold);
  std::fflush(stdout);
  if (!converged) {
    std::fputs("Failed to converge in 100000 loops.\n", stderr);
    std::fflush(stderr);
  }
}

}  // namespace kvlearn
