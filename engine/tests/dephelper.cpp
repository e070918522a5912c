// The library depplug links: nothing but an answer.
extern "C" __attribute__((visibility("default"))) int dephelper_answer() { return 42; }
