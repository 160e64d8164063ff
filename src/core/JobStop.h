#pragma once
// A request to stop the running job at its next safe point: the command line asks for it when
// the user presses Ctrl-C or the process is told to terminate. The jobs look at it between
// objects, databases and documentation sections, where nothing is half written.

namespace vellumark {

// Async-signal-safe: may be called from a signal handler.
void RequestJobStop();
bool JobStopRequested();
void ClearJobStopRequest();

// SIGINT and SIGTERM request a stop instead of ending the process; a second one ends it as
// usual (the handlers reset themselves). With a `notice`, the first Ctrl-C (SIGINT) writes it
// as a line of its own on standard error at once, so that the user knows it was heard; the
// text must outlive the job (a literal).
void CatchStopSignals(const char* notice = nullptr);

}  // namespace vellumark
