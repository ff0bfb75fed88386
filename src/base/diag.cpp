/*
 * Holds the diagnostic sink and tap in function-local statics and routes each message to whichever
 * is installed; the printf-style variants build the text only when one of them listens.
 */
#include "base/diag.h"

#include <cstdarg>
#include <cstdio>

namespace kv {

namespace {
DiagnosticSink& Sink() {
  static DiagnosticSink sink;
  return sink;
}
DiagnosticTap& Tap() {
  static DiagnosticTap tap;
  return tap;
}

void Format(DiagnosticKind kind, const char* format, va_list args) {
  char buffer[1024];
  // A message longer than 1023 bytes is cut short; vsnprintf always ends the buffer with a NUL.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  Diagnostic(buffer, kind);
}
}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) { Sink() = std::move(sink); }
void SetDiagnosticTap(DiagnosticTap tap) { Tap() = std::move(tap); }

bool DiagnosticsEnabled() { return static_cast<bool>(Sink()); }

void DiagnosticToSink(std::string_view message) {
  if (Sink()) Sink()(message);
}

void Diagnostic(std::string_view message, DiagnosticKind kind) {
  // The sink gets the text alone; the tap also gets the kind.
  if (Sink()) Sink()(message);
  if (Tap()) Tap()(kind, message);
}

void DiagnosticF(const char* format, ...) {
  if (!Sink() && !Tap()) return;
  va_list args;
  va_start(args, format);
  Format(DiagnosticKind::Message, format, args);
  va_end(args);
}

void DiagnosticF(DiagnosticKind kind, const char* format, ...) {
  if (!Sink() && !Tap()) return;
  va_list args;
  va_start(args, format);
  Format(kind, format, args);
  va_end(args);
}

}  // namespace kv
