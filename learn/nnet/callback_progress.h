// Conjugate-gradient progress reported to a script function.
#ifndef KV_NNET_CALLBACK_PROGRESS_H
#define KV_NNET_CALLBACK_PROGRESS_H

#include "cg_progress.h"
#include "kvlib.h"

namespace kvlearn {

// Calls ("training", j, r.r) every hundredth iteration and ("error", message)
// when the iteration limit stops the solve; nothing after a converged solve.
class CallbackProgress : public CgProgress {
public:
  CallbackProgress(EngineContext ctx, ScriptFunction fn) : context_(ctx), callback_(fn) {}
  void iteration(int j, double rr, double threshold) override;
  void finished(int j, double rr, double threshold, bool converged) override;

private:
  EngineContext context_;
  ScriptFunction callback_;
};

}  // namespace kvlearn

#endif
