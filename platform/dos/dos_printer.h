// The parallel printer port. "PRN" and LPT1 write to KVDESK_PRINTER: a host file path, or
// "|command" whose standard input receives the output (the user's own print command, such as
// "|lp"). Without the variable the output goes to the file C:\PRINTER.OUT.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace dos {

// BIOS printer status bits.
inline constexpr std::uint8_t kPrinterTimeOut = 0x01;
inline constexpr std::uint8_t kPrinterIoError = 0x08;
inline constexpr std::uint8_t kPrinterSelected = 0x10;
inline constexpr std::uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr std::uint8_t kPrinterNotBusy = 0x80;

// The configured target: KVDESK_PRINTER, or "C:\PRINTER.OUT".
std::string printer_target();
// Ready means the target can be opened for writing: the file (or its directory, for a new
// file) is writable, or the command's program can be found and run.
bool printer_ready();
// The BIOS status byte of printer 0: selected and not busy when ready, an I/O error when not.
std::uint8_t printer_status();
// Opens the port for writing: output to a file is appended, as successive print jobs would
// come out of a printer; a command is started with popen. Null when the target cannot be opened.
std::FILE* printer_open();
// Closes a stream from printer_open (or any stream: others are fclose'd). For a command the
// result is 0 only when the command ended with status 0.
int printer_close(std::FILE* stream);
// Closes every printer stream still open (at exit).
void printer_close_all();

}  // namespace dos
