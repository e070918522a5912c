// OpenMP's runtime (libgomp) lets a thread that waits for work spin for a
// few milliseconds before it sleeps, every time: at the end of each parallel
// region and while the reading thread fetches tiles. On a machine busy with
// other work those spinning threads take the processors the run's reads
// need; waiting passively (sleeping at once) ran airtrak faster there with
// far less processor time, and faster too on a less busy machine
// (bench/airtrak/README.md). The runtime reads its policy from the
// environment once, as it is loaded, and offers no call to change it.
//
// So this small library, linked with -z initfirst, is initialised before
// every other library loaded with it, the OpenMP runtime among them, and
// sets OMP_WAIT_POLICY=passive there when the environment names no policy.
// A policy the environment names is kept. When the runtime was loaded
// before airtrak (by the host or another module), it has read the
// environment already and keeps its own default; so it does in a program
// linked with the model (the tests, the benchmark), whose start-up sets the
// environment afresh after this library's initialisation.
#include "WaitPolicy.h"

#include <cstdlib>

namespace {
bool chosenHere = false;

__attribute__((constructor)) void choosePassiveWaiting()
{
    if (std::getenv("OMP_WAIT_POLICY")) return;
    chosenHere = setenv("OMP_WAIT_POLICY", "passive", 0) == 0;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const char* airtrakWaitPolicy()
{
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    // A program's own start-up (not a module's loading) sets the environment
    // afresh after this library's initialisation, as the C library starts:
    // there the choice is lost, and the runtime keeps its default.
    if (chosenHere && policy) return "passive (airtrak's default)";
    return policy && !chosenHere ? "as the environment set it" : "the runtime's own default";
}
