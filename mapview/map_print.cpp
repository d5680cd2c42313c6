/*
 * Handles the choice of a printer driver and the setup of a print. One fixed table links driver
 * files to display names in both directions; the listing offers only files that are both on disk
 * and in that table. The chosen file is remembered in the header record of the environment file.
 * Setup selects the driver, asks it for its page figures, computes the placement from them and
 * passes on the finished print block, in that order.
 */
#include "mapview/map_print.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_search.h"
#include "mapview/map_state.h"
#include "process/app_path.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "shell/report/report_output.h"

namespace {

struct Driver {
  const char* file;
  const char* name;
};
// File names must be in upper case here, because lookups convert only the caller's text. Display
// names must be unique, since they are also used to get back to the file.
constexpr Driver kDrivers[] = {
    {"AHDCLVW.PRT", "CALCOMP COLORVIEW 5913"},     {"AHDCNA2.PRT", "CANON LBP-8 AND 8111"},
    {"AHDCO8.PRT", "EPSON 8-PIN COLOUR PRINTER"},  {"AHDBW8.PRT", "EPSON 8-PIN B/W PRINTER"},
    {"AHDCO24.PRT", "EPSON 24-PIN COLOUR PRINTER"}, {"AHDBW24.PRT", "EPSON 24-PIN B/W PRINTER"},
    {"AHDEPGQ.PRT", "EPSON GQ-3500"},              {"AHDDJET.PRT", "HEWLETT PACKARD DESKJET"},
    {"AHDLJTP.PRT", "HEWLETT PACKARD LASERJET"},   {"AHDPJET.PRT", "HEWLETT PACKARD PAINTJET"},
    {"AHDDCNX.PRT", "KODAK DICONIX 150 PLUS"},     {"AHDLMX6.PRT", "LASERMASTER"},
    {"AHDMITS.PRT", "MITSUBISHI G-500"},           {"AHDOKIP.PRT", "OKIDATA MICROLINE"},
    {"AHDPA44.PRT", "PANASONIC KX-P4450"},         {"AHDPSCT.PRT", "POSTSCRIPT B/W (PARALLEL)"},
    {"AHDPSCS.PRT", "POSTSCRIPT B/W (SERIAL)"},    {"AHDCPST.PRT", "POSTSCRIPT COLOUR (PARALLEL)"},
    {"AHDRCPC.PRT", "RICOH PC LASER 6000"},        {"AHDSI04.PRT", "SEIKO CH-5504"},
    {"AHDSHRP.PRT", "SHARP JX-720"},               {"AHDSH73.PRT", "SHARP JX-730"},
    {"AHDTK93.PRT", "TEKTRONIX 4693D & 4693DX"},   {"AHDTK96.PRT", "TEKTRONIX 4696"},
    {"AHDTK97.PRT", "TEKTRONIX COLORQUICK"},       {"AHDTOSH.PRT", "TOSHIBA P1351 & P351"},
    {"AHDXJET.PRT", "XEROX 4020"},
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A 16-bit word of the print block from a computed size: truncated toward zero, held in range.
std::int16_t word16(double v) {
  // Converting a NaN to an integer is undefined and clamping does not remove it, so it is caught
  // first.
  if (!std::isfinite(v)) return 0;
  v = std::trunc(v);
  return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// The key must be set before the read, which looks the record up by it. A read shorter than the
// structure counts as failure, so a partial header is never written back.
bool read_header(EnvHeader& h) {
  KeyedFile* env = env_state().file;
  if (env == nullptr) return false;
  h = env_state().header;
  h.key = 'g';
  return kf_read(env, &h, sizeof h, 1, 1) >= static_cast<int>(sizeof h);
}

}  // namespace

const char* map_printer_table_name(const char* file) {
  if (file == nullptr) return nullptr;
  const std::string f = upper(file);
  for (const Driver& d : kDrivers)
    if (f == d.file) return d.name;
  return nullptr;
}

int map_printer_known(const char* file, int index, std::vector<std::string>& names) {
  const char* name = map_printer_table_name(file);
  if (name == nullptr || index < 0) return 0;
  // Grows the list as needed and leaves gaps as empty strings: index 3 on an empty list gives four
  // entries, the first three empty.
  if (names.size() <= static_cast<std::size_t>(index)) names.resize(static_cast<std::size_t>(index) + 1);
  names[static_cast<std::size_t>(index)] = name;
  return 1;
}

void map_printer_name(const char* file, std::string& name, int& found) {
  const char* n = map_printer_table_name(file);
  found = n != nullptr ? 1 : 0;
  name = n != nullptr ? n : "";
}

void map_printer_file(int count, const std::vector<std::string>& names, std::vector<std::string>& files) {
  // The result has one entry per requested name, and a name that is not in the table keeps its
  // empty string.
  files.assign(static_cast<std::size_t>(std::max(count, 0)), "");
  for (int i = 0; i < count && static_cast<std::size_t>(i) < names.size(); ++i)
    for (const Driver& d : kDrivers)
      if (names[static_cast<std::size_t>(i)] == d.name) files[static_cast<std::size_t>(i)] = d.file;
}

int map_printer_compare(const std::string& a, const std::string& b) { return a.compare(b); }

int map_list_printer_files(std::vector<PrinterEntry>& out) {
  out.clear();
  std::set<std::string> seen;
  map_search_dirs([&](const std::string& dir) {
    const std::string pattern = map_search_pattern(dir, "*.PRT");
    FileEntry entry{};
    for (int rc = fil_find_file(pattern.c_str(), 0, &entry); rc == 0 && out.size() < kPrinterListMax;
         rc = fil_find_file(nullptr, 0, &entry)) {
      std::string base(entry.name, strnlen(entry.name, sizeof entry.name));
      // Cutting at the dot and adding the extension gives the table's spelling, so "ahdco8.prt"
      // becomes "AHDCO8.PRT". The same spelling in seen keeps a file found in two directories from
      // being listed twice.
      base = upper(base.substr(0, base.find('.'))) + ".PRT";
      const char* name = map_printer_table_name(base.c_str());
      if (name != nullptr && seen.insert(base).second) out.push_back({name, base, false});
    }
    return out.size() < kPrinterListMax;
  });
  return static_cast<int>(out.size());
}

std::string map_remembered_printer() {
  EnvHeader h;
  if (!read_header(h)) return "";
  return std::string(h.printer_driver, strnlen(h.printer_driver, sizeof h.printer_driver));
}

bool map_remember_printer(const std::string& file) {
  EnvHeader h;
  if (!read_header(h)) return false;
  std::memset(h.printer_driver, 0, sizeof h.printer_driver);
  // One byte less than the field is copied, so after the clearing above a terminator always
  // remains; a longer name is cut.
  std::memcpy(h.printer_driver, file.data(), std::min(file.size(), sizeof h.printer_driver - 1));
  if (kf_write(env_state().file, &h, 1, sizeof h) != 0) return false;
  // The header in memory changes only once the write has succeeded, so the two do not drift apart
  // on failure.
  std::memcpy(env_state().header.printer_driver, h.printer_driver, sizeof h.printer_driver);
  return true;
}

PrintPlacement map_print_placement(std::int16_t width, std::int16_t height, float ratio, std::int16_t m1,
                                   std::int16_t m2, std::int16_t p1, std::int16_t p2) {
  PrintPlacement out;
  double W = width > 0 ? width : 1, H = height > 0 ? height : 1;
  double r = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
  const double q = static_cast<double>(p2 > 0 ? p2 : 1) / (p1 > 0 ? p1 : 1);
  const double tenfold_p1 = 10.0 * (p1 > 0 ? p1 : 1), tenfold_p2 = 10.0 * (p2 > 0 ? p2 : 1);
  out.orientation = (m1 < m2 || m2 == -1) ? 1 : -1;
  if (out.orientation == 1) {
    std::swap(W, H);
    r = 1 / r;
  }
  double X, Y;
  // Both branches keep X * H * q equal to W * r * Y, so shrinking one side to its limit also
  // shrinks the other. With 640 x 480, ratio 1, limits 100 and 200 and p1 = p2, the sides swap to
  // W 480 and H 640. Y starts at 200 and X at 150; X is cut to 100 and Y becomes 133.
  if (r >= q) {
    Y = m2 == -1 ? tenfold_p2 : m2;
    X = W * r * Y / (H * q);
    if (m1 != -1 && X > m1) {
      X = m1;
      Y = X * q * H / (W * r);
    }
  } else {
    X = m1 == -1 ? tenfold_p1 : m1;
    Y = H * q * X / (W * r);
    // A roll has no length to keep within.
    if (m2 != -1 && Y > m2) {
      Y = m2;
      X = Y * r * W / (H * q);
    }
  }
  out.x = word16(X);
  out.y = word16(Y);
  return out;
}

int map_print_setup(const char* driver_file) {
  // The driver is looked for where the dialog found it: beside the program or along PATH.
  std::string path;
  if (app_find_on_path(driver_file, path) == 0) path = driver_file;
  if (gk_select_printer(path.c_str()) != 0) return kMsgNoPrinterDriver;
  gk_word info[gk::kInfoWords] = {};
  gk_printer_info(info);
  // Saved before the word is overwritten, because the print block below needs the count as well.
  const gk_word modes = info[3];
  info[3] = 1;
  info[4] = static_cast<gk_word>(modes - 1);
  gk_printer_info(info);
  gk_word page[gk::kPageWords] = {};
  gk_printer_page(page);
  float ratio = 0;
  // The page's first bytes hold the bits of a float, so they are copied; a cast would convert the
  // word's number instead.
  std::memcpy(&ratio, page, sizeof ratio);
  gk_word w = 0, h = 0;
  gk_device_size(w, h);
  const PrintPlacement p = map_print_placement(w, h, ratio, page[8], page[9], page[10], page[11]);
  gk_word block[gk::kPrintWords];
  std::fill(block, block + gk::kPrintWords, gk_word{-1});
  // Orientation 1 was computed with the sides swapped, so they are swapped back here: x 100 and y
  // 133 go out as 133 and 100. Words not set below keep the -1 from the fill.
  block[0] = p.orientation == -1 ? p.x : p.y;
  block[1] = p.orientation == -1 ? p.y : p.x;
  block[2] = p.orientation;
  block[3] = 1;
  block[6] = 0;
  block[7] = static_cast<gk_word>(modes - 1);
  block[16] = 0;
  gk_print_params(block);
  return rpt_printer_ready() ? 1 : kMsgPrinterNotReady;
}
