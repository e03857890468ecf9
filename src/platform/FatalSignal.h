// Ends the run at once when the processor faults, in place of turning the fault into an exception.
#pragma once

// On SIGSEGV, SIGBUS, SIGFPE or SIGILL: one line on standard error, then the process ends with status 3
// without running any shutdown (the state that faulted cannot be trusted to shut down).
void InstallFatalSignalHandler();
