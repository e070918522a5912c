#pragma once

// Registers every script function of kvw that this build provides, in the
// fixed order of its table. Runs from a static initialiser before main.
void registerGuiPrimitives();

// How many of the table's rows have a handler in this build.
int registeredGuiPrimitiveCount();
