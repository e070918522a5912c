// The network's Cholesky solve and initial-weight generator.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cholesky.h"
#include "neuron.h"

using namespace kvlearn;

TEST(Cholesky, SolvesSymmetricPositiveDefiniteSystem) {
  // A = [[4,2,0],[2,5,1],[0,1,3]], x* = (1,-1,2) -> b = (2,-1,5).
  std::vector<double> a = {4, 2, 0, 2, 5, 1, 0, 1, 3};
  ASSERT_TRUE(choleskyFactor(a.data(), 3));
  EXPECT_DOUBLE_EQ(a[0], 2.0);  // L[0][0] = sqrt(4)
  EXPECT_DOUBLE_EQ(a[3], 1.0);  // L[1][0] = 2 / 2
  EXPECT_DOUBLE_EQ(a[4], 2.0);  // L[1][1] = sqrt(5 - 1)
  std::vector<double> b = {2, -1, 5};
  choleskySolve(a.data(), 3, b.data());
  EXPECT_NEAR(b[0], 1.0, 1e-14);
  EXPECT_NEAR(b[1], -1.0, 1e-14);
  EXPECT_NEAR(b[2], 2.0, 1e-14);
}

TEST(Cholesky, RefusesSingularAndIndefiniteMatrices) {
  std::vector<double> singular = {1, 2, 2, 4};  // rank 1
  EXPECT_FALSE(choleskyFactor(singular.data(), 2));
  std::vector<double> indefinite = {1, 0, 0, -1};
  EXPECT_FALSE(choleskyFactor(indefinite.data(), 2));
  std::vector<double> notANumber = {NAN, 0, 0, 1};
  EXPECT_FALSE(choleskyFactor(notANumber.data(), 2));
  // A rank-one sum J'J of 3 parameters from one row: singular in rounding.
  const double j[3] = {0.3, -1.7, 2.9};
  std::vector<double> normal(9);
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) normal[p * 3 + q] = j[p] * j[q];
  EXPECT_FALSE(choleskyFactor(normal.data(), 3));
}

TEST(InitialWeights, SameSequenceForEveryNeuronAndNoneSmall) {
  Neuron first, second, output;
  initNeuronWeights(first, 2, 2);
  initNeuronWeights(second, 2, 2);
  EXPECT_EQ(first.weights, second.weights);
  // The generator's first draws for a scale of 2 sqrt(2).
  EXPECT_NEAR(first.weights[0], 0.7075491612587022, 1e-15);
  EXPECT_NEAR(first.weights[1], -0.9569220448595794, 1e-15);
  initNeuronWeights(output, 50, 7);
  const double scale = 2.0 * std::sqrt(7.0);
  for (double w : output.weights) {
    EXPECT_GE(std::fabs(w), 0.1);
    EXPECT_LE(std::fabs(w), scale / 2);
  }
  EXPECT_EQ(output.bias, 0.0);
}
