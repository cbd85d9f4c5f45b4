#pragma once

namespace corvane {

// `corvane history export --serial S [--from DATE] [--to DATE] [--output FILE]`:
// writes one charger's history as CSV to FILE (atomically) or to standard
// output, without a display. DATE is "YYYY-MM-DD" (--to includes that day)
// or "YYYY-MM-DDTHH:MM[:SS]" with an optional "Z" or "+HH:MM", local time
// otherwise. Exit codes: 0 written, 1 no history for the serial or the file
// cannot be written, 2 a malformed command line or date.
// `argv[1]` is "history"; builds its own QCoreApplication.
int VerlaufBefehl(int argc, char *argv[]);

} // namespace corvane
