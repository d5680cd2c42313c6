// Map printing: the printer drivers the program knows, the driver files found beside it, the
// printer remembered in the environment header, and the page set-up that scales the printout
// to the screen's proportions before the screen is printed through the kernel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kPrinterListMax = 29;
inline constexpr int kPrinterNameMax = 49;
inline constexpr int kPrinterFileMax = 12;
inline constexpr int kMsgPrinterNotReady = 137;
inline constexpr int kMsgNoPrinterDriver = 140;
inline constexpr int kMsgNoPrinterChosen = 142;

struct PrinterEntry {
  std::string name;  // as the table names the printer
  std::string file;  // "AHDxxxx.PRT"
  bool selected = false;
};

// The table's printer name of a driver file (compared in upper case with ".PRT"), or null.
const char* map_printer_table_name(const char* file);
// 1 and the printer name put at `index` of `names` when the table knows the file, else 0.
int map_printer_known(const char* file, int index, std::vector<std::string>& names);
// The table looked up from file to name: `found` 1 when it has the file.
void map_printer_name(const char* file, std::string& name, int& found);
// For each name, its driver file (empty when the table has no printer of that name).
void map_printer_file(int count, const std::vector<std::string>& names, std::vector<std::string>& files);
// The order of the dialog's list: byte comparison of the names.
int map_printer_compare(const std::string& a, const std::string& b);

// Known "*.PRT" files in the current directory and then along PATH (the program data), each
// file once, at most 29.
int map_list_printer_files(std::vector<PrinterEntry>& out);

// The driver file remembered in the environment header (offset 156, zero-terminated), and the
// choice written back there: false when no environment is open or the write fails.
std::string map_remembered_printer();
bool map_remember_printer(const std::string& file);

// The printed size of the screen on the page: X by Y dots and the orientation (-1 upright,
// 1 turned), from the page block's aspect ratio r, printable size m1 by m2 (-1: a roll) and
// resolution p1 by p2. Zero or negative resolutions and ratios count as 1; the sizes are held
// in the 16-bit range.
struct PrintPlacement {
  std::int16_t x = 0, y = 0, orientation = -1;
};
PrintPlacement map_print_placement(std::int16_t width, std::int16_t height, float r, std::int16_t m1, std::int16_t m2,
                                   std::int16_t p1, std::int16_t p2);
// Selects the driver, sets the page up and tests the printer port: 1 ready to print, 137 not
// ready, 140 when the driver file cannot be read.
int map_print_setup(const char* driver_file);
