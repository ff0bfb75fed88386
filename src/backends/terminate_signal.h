#pragma once
// Termination requests from outside: SIGTERM (kill, shutdown), SIGINT (Ctrl+C
// in a terminal) and SIGHUP (the terminal or the session went away). They end
// the engine at once, without asking: the handlers only raise a flag, and the
// event sources turn it into InputSink::OnTerminate at their next pump.

#include <cstdint>

namespace kv {

// Installs the handlers (once per process; later calls do nothing). Every
// event source calls it when it is made, so headless runs have them too.
void InstallTerminateHandlers();

// The same, as the first thing `main` does: the signals are blocked while
// the handlers are installed, so none can take the default action (ending
// the process at once, with files half-written) however early it comes.
void InstallTerminateHandlersAtStart();

// Blocks the termination signals (until InstallTerminateHandlersAtStart lets
// them through). A program calls it as early as it can, before main: from
// its .preinit_array, which runs once the libraries are mapped and before
// any of their initialisers.
void BlockTerminateSignals();

// What an event source takes as the count already delivered when it is
// made: 0 for the process's first source, so a signal that came while the
// engine was starting still ends it at the first pump; the count then for
// later ones (tests make many sources in one process).
uint32_t TerminateSignalsBeforeFirstSource();

// How many termination signals arrived since the process started. An event
// source remembers the count it has delivered and reports each new one once.
uint32_t TerminateSignalCount();

// Raises a real signal at this process, by name ("TERM", "INT", "HUP");
// false for other names. Used by scripted headless input.
bool RaiseTerminateSignal(const char* name);

// True for the names RaiseTerminateSignal takes.
bool IsTerminateSignalName(const char* name);

}  // namespace kv
