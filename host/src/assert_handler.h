// Debian's toolkit is built with its assertions on, and its default handler
// stops the program in a modal dialog. kvw runs unattended scripts, so a
// failed assertion is written to standard error and the program carries on.
#pragma once

void installNonBlockingAssertHandler();
