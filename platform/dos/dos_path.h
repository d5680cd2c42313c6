// DOS view of the host file system: the desk names files by DOS paths ("C:\ROUTES\WEEK1.ROU"),
// and this layer maps them onto host directories through the drive table.
//
// Every component is looked up without regard to case; only host names that are valid 8.3 DOS
// names can be seen; names the desk creates are given upper-case host names. A path can never
// leave the host directory of its drive: ".." at a drive root stays at the root and a symbolic
// link whose target lies outside the drive is treated as missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// How a DOS path is to be mapped.
enum class Resolve {
  Existing,  // every component must exist (case-insensitive match)
  Create,    // every directory must exist; the last component may be new (upper-case host name)
};

// Maps a DOS path (absolute, drive-relative or relative to the current directory; '\' or '/')
// to the host path of the file. Empty when a component is missing, a name is not a valid 8.3
// name or the drive is unknown.
std::optional<std::string> host_path(std::string_view dos_path, Resolve how = Resolve::Existing);

// ---- Drive table ---------------------------------------------------------------------------
// The table is read from the environment on first use: C: is the working directory the process
// started in, D: is KVDESK_DRIVE_D or the program-data directory the build lays out, and every
// KVDESK_DRIVE_<LETTER>=host-dir adds or moves a drive. Current drive C:, every current
// directory the root.
void reset_drives_from_environment();

// Adds or moves a drive (letter 'A'..'Z', either case). False when the letter is bad or the host
// directory does not exist. The drive's current directory goes back to its root.
bool set_drive(char letter, std::string_view host_dir);
void remove_drive(char letter);
// The host directory of a drive (resolved, without trailing '/'), empty when it has none.
std::optional<std::string> drive_root(char letter);

// Current drive as an upper-case letter, and DOS "select disk": false for an unknown drive.
char current_drive();
bool set_current_drive(char letter);

// Current directory of a drive (0 = the current drive) without drive and leading '\', as the
// DOS directory query gives it: "" for the root, "ROUTES\WEEK" below it. Empty optional for an
// unknown drive.
std::optional<std::string> current_directory(char letter = 0);

// DOS change directory: the path may name a drive, which changes that drive's current directory
// but not the current drive. False when the directory does not exist or its DOS form would be
// longer than the 63 characters DOS keeps for a current directory.
bool change_directory(std::string_view dos_path);

// ---- Names ---------------------------------------------------------------------------------
// True for a valid 8.3 name: 1..8 name characters, optionally '.' and 1..3 more. Letters of
// either case count; wildcards, blanks and device-reserved punctuation do not.
bool is_valid_83(std::string_view name);
// The DOS form of a valid name (upper case; a trailing '.' dropped), empty when not valid.
std::string dos_name(std::string_view name);
// True for the names DOS keeps for its devices (PRN, LPT1, CON, NUL, AUX, COM1..4, LPT2..3),
// with or without an extension.
bool is_device_name(std::string_view name);

// A DOS path split into drive and the components below the drive root, "." and ".." applied
// and each name in DOS form. Empty when the drive letter is bad or a component is not a valid
// name (wildcards included).
struct DosPath {
  char drive = 'C';
  std::vector<std::string> parts;
  std::string text() const;  // "C:\ROUTES\WEEK1.ROU", "C:\" for the root
};
std::optional<DosPath> parse_path(std::string_view dos_path);

// The full DOS form of a path ("C:\ROUTES\WEEK1.ROU"), without checking that it exists.
std::optional<std::string> full_path(std::string_view dos_path);

// ---- PATH ----------------------------------------------------------------------------------
// The DOS PATH of the desk: KVDESK_PATH, default "D:\" (the Linux PATH is never searched).
std::string path_variable();

}  // namespace dos
