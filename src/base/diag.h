#pragma once
// The engine's one diagnostic hook. In normal play it shows and records
// nothing; `--trace` routes it to stderr, and tests can capture it.
//
// Beside the sink there may be a tap: the developer overlay's log, told each
// message with its kind so it can keep the assignments apart from the
// engine's complaints. The script lines `--trace` prints go to the sink alone.

#include <functional>
#include <string_view>

namespace kv {

using DiagnosticSink = std::function<void(std::string_view)>;

enum class DiagnosticKind { Message, Assignment };
using DiagnosticTap = std::function<void(DiagnosticKind, std::string_view)>;

// Installs the sink (an empty function silences diagnostics again).
void SetDiagnosticSink(DiagnosticSink sink);
// Installs the tap (an empty function removes it).
void SetDiagnosticTap(DiagnosticTap tap);

// Whether the sink listens; lets callers skip building costly messages that
// only the sink takes (the traced script lines).
bool DiagnosticsEnabled();

// A message for the sink alone (each script line `--trace` prints).
void DiagnosticToSink(std::string_view message);

// Reports one message; cheap when neither sink nor tap is installed.
void Diagnostic(std::string_view message, DiagnosticKind kind = DiagnosticKind::Message);

// printf-style convenience; formatting is skipped when nothing listens.
void DiagnosticF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DiagnosticF(DiagnosticKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace kv
