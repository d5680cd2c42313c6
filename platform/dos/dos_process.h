// Process-level DOS services: the Ctrl-C break flag and the exit code.
#pragma once

namespace dos {

// ---- Break ---------------------------------------------------------------------------------
// Ctrl-C reaches the desk two ways: as the interrupt signal from the terminal and as a key in
// the window. Both set the one break flag; the desk polls and clears it.

// Installs `handler` (the flag-setting handler of this layer when null) for SIGINT.
void install_break_handler(void (*handler)(int) = nullptr);
// Sets the break flag. Safe inside a signal handler; the display calls it for the Ctrl-C key.
void signal_break();
bool break_flag();
void clear_break();

// ---- Exit ----------------------------------------------------------------------------------
inline constexpr int kExitRouter = 72;
inline constexpr int kExitReports = 78;
inline constexpr int kExitImportExport = 74;
inline constexpr int kExitDbfExport = 90;
inline constexpr int kExitResources = 69;
inline constexpr int kExitPlain = 99;
inline constexpr int kExitFatal = 4000;

// The status the system reports for an exit code: its low byte, as DOS kept it (4000 -> 160).
constexpr int exit_status(int code) { return code & 0xFF; }
// Closes the printer port and ends the process with exit_status(code).
[[noreturn]] void dos_exit(int code);

}  // namespace dos
