// Adds the seconds of its own lifetime to a total: what a benchmark weighs a
// field's reads and derivations by, however they end.
#pragma once

#include <chrono>

class ElapsedTimer {
public:
    explicit ElapsedTimer(double& total_s) : total_s_(total_s), began_(std::chrono::steady_clock::now()) {}
    ~ElapsedTimer()
    {
        total_s_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
    }
    ElapsedTimer(const ElapsedTimer&) = delete;
    ElapsedTimer& operator=(const ElapsedTimer&) = delete;

private:
    double& total_s_;
    std::chrono::steady_clock::time_point began_;
};
