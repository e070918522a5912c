// How many threads the learning modules' parallel loops run on.
#ifndef KV_LEARN_THREAD_COUNT_H
#define KV_LEARN_THREAD_COUNT_H

namespace kvlearn {

// One thread per processor, unless the user chose a count with
// OMP_NUM_THREADS, which the OpenMP runtime has already taken: setting the
// count here would override that choice.
void useProcessorsUnlessChosen();

}  // namespace kvlearn

#endif
