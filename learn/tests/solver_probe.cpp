// Command-line access to the solver for the reference checks in Python:
//   kernel n d c   <n*d numbers>        -> n x n kernel values
//   cg n tol       <n*n matrix> <n rhs> -> "iterations", "status", x
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cg_progress.h"
#include "conjugate_gradient.h"
#include "gaussian_kernel.h"
#include "kernel_matrix.h"

namespace {

class Quiet : public kvlearn::CgProgress {
public:
  void iteration(int, double, double) override {}
  void finished(int, double, double, bool) override {}
};

std::vector<double> readNumbers(std::size_t count) {
  std::vector<double> values(count);
  for (double& v : values) std::cin >> v;
  return values;
}

}  // namespace

int main() {
  std::string command;
  std::cin >> command;
  if (command == "kernel") {
    std::size_t n = 0, d = 0;
    double c = 0.0;
    std::cin >> n >> d >> c;
    const std::vector<double> x = readNumbers(n * d);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j)
        std::printf("%.17g ", kvlearn::gaussianKernel(&x[i * d], &x[j * d], d, c));
      std::printf("\n");
    }
    return 0;
  }
  if (command == "cg") {
    std::size_t n = 0;
    double tol = 0.0;
    std::cin >> n >> tol;
    kvlearn::KernelMatrix a(n);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) std::cin >> a[i][j];
    const std::vector<double> b = readNumbers(n);
    Quiet quiet;
    const kvlearn::CgResult result = kvlearn::solveConjugateGradient(a, b, tol, quiet);
    std::printf("iterations %d\nstatus %d\n", result.iterations, static_cast<int>(result.status));
    for (double v : result.x) std::printf("%.17g\n", v);
    return 0;
  }
  std::fprintf(stderr, "unknown command\n");
  return 2;
}
