// A test process that dies of SIGSEGV or SIGBUS prints, before it dies, the faulting address,
// the line of /proc/self/maps that holds it (for SIGBUS, the mapped file whose page could not be
// read or written) and a backtrace, so that a crash seen once in a parallel run names its cause.
// The sanitizers report these faults themselves; under them this does nothing.
#pragma once

void InstallFaultReport();
