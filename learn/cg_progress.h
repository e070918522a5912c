// How a conjugate-gradient solve reports its progress and its end.
#ifndef KV_LEARN_CG_PROGRESS_H
#define KV_LEARN_CG_PROGRESS_H

namespace kvlearn {

class CgProgress {
public:
  virtual ~CgProgress() = default;
  // Called at the top of every iteration, before the product; each form
  // decides itself how often it speaks.
  virtual void iteration(int j, double rr, double threshold) = 0;
  // Called once after the loop (not after a breakdown); converged is false
  // when the iteration limit stopped the loop.
  virtual void finished(int j, double rr, double threshold, bool converged) = 0;
};

// Console form: "%d %g %g\n" lines on standard output, the failure message on
// standard error. everyIteration prints each iteration instead of every
// hundredth; silent drops the progress lines but keeps the failure message.
class ConsoleProgress : public CgProgress {
public:
  explicit ConsoleProgress(bool everyIteration = false, bool silent = false)
      : everyIteration_(everyIteration), silent_(silent) {}
  void iteration(int j, double rr, double threshold) override;
  void finished(int j, double rr, double threshold, bool converged) override;

private:
  bool everyIteration_;
  bool silent_;
};

}  // namespace kvlearn

#endif
