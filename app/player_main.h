// PlayerMain — the whole player process after main(): information options, stop signals,
// thread priority, toolkit options, the application object and the main window. The shipped
// program and the benchmark's counted player both run it, so they cannot drift apart.
#pragma once

// Returns the process's exit status. Call once, from main, before any thread exists (the stop
// signals' mask is inherited by every thread started later).
int PlayerMain(int argc, char** argv);
