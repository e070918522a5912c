// How OpenMP's threads wait for work in a process airtrak is loaded into:
// see WaitPolicy.cpp.
#pragma once

extern "C" {
// "passive (airtrak's default)" when the library below chose the policy,
// else "as the environment set it" or "the runtime's own default" (the
// runtime was loaded, and read the environment, before airtrak).
const char* airtrakWaitPolicy();
}
