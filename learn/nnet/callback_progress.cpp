/*
 * Packs solver progress into fresh script values and hands them to the stored callback.
 */
#include "callback_progress.h"

namespace kvlearn {

void CallbackProgress::iteration(int j, double rr, double) {
  // Iteration 0 passes this test too, so the reports come at 0, 100, 200 and so on.
  if (j % 100 != 0) return;
  ScriptValue args[3] = {api_create_string(context_, "training"), api_create_integer(context_, j),
                         api_create_real(context_, rr)};
  api_call_func(context_, callback_, 3, args);
}

void CallbackProgress::finished(int, double, double, bool converged) {
  if (converged) return;
  ScriptValue args[2] = {api_create_string(context_, "error"),
                         api_create_string(context_, "Failed to converge in 100000 loops")};
  api_call_func(context_, callback_, 2, args);
}

}  // namespace kvlearn
