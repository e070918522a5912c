/*
 * Sets the OpenMP thread count from the processors, treating an empty OMP_NUM_THREADS as unset.
 */
#include "thread_count.h"

#include <omp.h>

#include <cstdlib>

namespace kvlearn {

void useProcessorsUnlessChosen() {
  const char* chosen = std::getenv("OMP_NUM_THREADS");
  if (chosen != nullptr && *chosen != '\0') return;
  omp_set_num_threads(omp_get_num_procs());
}

}  // namespace kvlearn
