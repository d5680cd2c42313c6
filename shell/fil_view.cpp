/*
 * Shows the records of a keyed file as a paged pop-up list, and a text file in a scrolling window.
 * A Viewer holds what differs between locations, orders and routes, ListRun reads records and
 * turns them into a page of row text, and run_list ties that text to form fields and handles the
 * paging keys. Paging works from the keys of the first and last row shown. The file manager
 * reaches the viewers through the hooks that fil_view_install sets.
 */
#include "shell/fil_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/display/keys.h"
#include "platform/dos/dos_file.h"
#include "platform/kit/dialog.h"
#include "platform/kit/fields.h"
#include "platform/kit/screen.h"
#include "records/env_file.h"
#include "records/env_header.h"
#include "records/location_record.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/browse_list.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"
#include "shell/file_manager.h"
#include "shell/frm_language.h"

namespace {

constexpr int kRowWidth = 80;

// The result has exactly n characters: NULs become blanks, so the columns after a short field stay
// in line.
std::string text(const char* p, int n) {
  std::string t(p, std::size_t(n));
  for (char& c : t)
    if (c == '\0') c = ' ';
  return t;
}
// Values come in as 64 bits and are held to the 32-bit range before formatting, so a huge total
// shows as the limit instead of wrapping.
std::string fixed(std::int64_t v, int decimals, int width) {
  std::string b(std::size_t(width), ' ');
  fld_format_fixed(fld_sat32(v), std::int16_t(decimals), b.data(), std::int16_t(width));
  return b;
}

// What one viewer shows of its kind.
struct Viewer {
  char kind = 'o';
  int key_len = 10;     // the whole key
  int first_match = 0;  // match length of the first record's read
  int size = 0;         // record bytes
  int help = 0, cols = 72, row_col = 1;
  const char* header = "";
  const char* none = "";
  std::string (*row)(const void* record) = nullptr;
};

std::string location_row(const void* p) {
  const auto& l = *static_cast<const LocationRecord*>(p);
  return text(l.id, 8) + " " + text(l.address[0], 20) + " " + text(l.address[1], 20) + " " + text(l.city, 15) + " " +
         text(l.state, 2);
}

// The widths add up to 74 and have to follow the header in kOrders. The row brings its own leading
// blank, which is why kOrders places it in column 0.
std::string order_row(const void* p) {
  const auto& o = *static_cast<const OrderRecord*>(p);
  return " " + text(o.id, 10) + " " + text(o.origin, 8) + " " + text(o.destination, 8) + " " + text(o.order_class, 3) +
         " " + fixed(o.weight, 0, 6) + " " + fixed(o.volume, 0, 5) + " " + fixed(o.pieces, 0, 5) + " " +
         fixed(o.pallets, 1, 6) + " " + text(o.reference, 10) + " " + fixed(o.frequency, 0, 2) + " ";
}

std::string route_row(const void* p) {
  const auto& r = *static_cast<const RouteRecord*>(p);
  const BrowseHooks& h = browse_state().hooks;
  char date[8], time[5];
  fld_format_date(r.dispatch_date, date);
  if (h.rounded_dispatch_time) h.rounded_dispatch_time(r.dispatch_time, time);
  else fld_format_hhmm(r.dispatch_time, time);
  std::string total(6, ' '), distance(6, ' ');
  std::int64_t weight = 0, volume = 0, pieces = 0, pallets = 0;
  // With no stops, or a count beyond the stop table, sequence[0] is not used: time and distance
  // stay blank and the sums stay zero.
  if (r.stop_count > 0 && r.stop_count <= kRouteStops) {
    if (h.route_time_totals) {
      std::int32_t minutes = 0, tenths = 0;
      h.route_time_totals(&r, &minutes, &tenths);
      fld_format_signed_hm(fld_sat16(minutes), total.data(), 6);
      distance = fixed(tenths, 1, 6);
    }
    const std::uint8_t first = r.sequence[0];
    for (const RouteOrderEntry& e : r.orders) {
      // Only orders picked up at the first stop visited are added, so the sums are the load the
      // route starts with. 0xFF marks an unused entry and needs its own test, because first could
      // hold 0xFF as well.
      if (e.pickup_slot == 0xFF || e.pickup_slot != first) continue;
      weight += e.weight, volume += e.volume, pieces += e.pieces, pallets += e.pallets;
    }
  }
  return text(r.id, 6) + " " + std::string(1, r.route_class) + " " + std::string(1, r.route_type) + " " +
         std::string(date, 8) + " " + std::string(time, 5) + " " + total + " " + distance + " " + fixed(weight, 0, 6) +
         " " + fixed(volume, 0, 5) + " " + fixed(pieces, 0, 5) + " " + fixed(pallets, 1, 5) + " " +
         text(r.trailers[0].trailer_id, 6);
}

// The title of a window `cols` wide: a path too long keeps its end.
std::string title_of(const std::string& path, int cols) {
  // With 72 columns the room is 68, so a path of 100 characters shows as three dots and its last
  // 65.
  const std::size_t room = std::size_t(std::max(cols - 4, 8));
  if (path.size() <= room) return path;
  return "..." + path.substr(path.size() - (room - 3));
}

// State of one list window. The front of record holds the key, both as input for a read and as
// part of its result. The form fields point into rows, so this object must stay in place while the
// form is in use.
struct ListRun {
  const Viewer* v = nullptr;
  KeyedFile* file = nullptr;
  std::vector<std::uint8_t> record;
  std::vector<std::uint8_t> first_key, last_key;  // of the rows shown
  char rows[kFilViewRows][kRowWidth + 1] = {};
  int shown = 0;

  std::int16_t read(char op, int match) {
    return rec_access(v->kind, op, file, record.data(), match, v->key_len);
  }
  void put_row(int i) {
    std::string t = v->row(record.data());
    t.resize(kRowWidth, ' ');
    std::memcpy(rows[i], t.data(), kRowWidth);
  }
  void clear() {
    for (auto& r : rows) std::memset(r, ' ', kRowWidth);
    shown = 0;
  }
  std::vector<std::uint8_t> key() const { return {record.begin(), record.begin() + v->key_len}; }
  void set_key(const std::vector<std::uint8_t>& k) { std::memcpy(record.data(), k.data(), k.size()); }
  int match() const { return v->kind == 'l' ? 1 : 0; }  // locations: any record of the kind

  // Rows from the record in the buffer on.
  void fill_forward() {
    clear();
    first_key = key();
    for (int i = 0; i < kFilViewRows; ++i) {
      put_row(i);
      last_key = key();
      ++shown;
      if (i + 1 < kFilViewRows && read('n', match()) <= 0) break;
    }
  }
  bool page_down() {
    // Reading the last key again sets the position from which 'n' steps on. When no record
    // follows, the rows and both keys stay as they were. With 16 orders O10 to O25 the last key is
    // O24, and the next page holds O25 alone.
    set_key(last_key);
    if (read('r', v->key_len) <= 0 || read('n', match()) <= 0) return false;
    fill_forward();
    return true;
  }
  bool page_up() {
    set_key(first_key);
    if (read('r', v->key_len) <= 0 || read('p', match()) <= 0) return false;
    clear();
    last_key = key();
    // Records arrive in descending order, so the rows fill from the bottom and first_key ends as
    // the topmost. From O25 this brings back O24 up to O10.
    for (int i = kFilViewRows - 1; i >= 0; --i) {
      put_row(i);
      first_key = key();
      ++shown;
      if (i > 0 && read('p', match()) <= 0) break;
    }
    return true;
  }
};

int run_list(const Viewer& v, KeyedFile* f, const std::string& path) {
  ListRun run;
  run.v = &v;
  run.file = f;
  run.record.assign(std::size_t(v.size), 0);
  // The environment file holds other kinds too, such as the 'g' header, so the first read has to
  // match on this kind byte.
  if (v.kind == 'l') run.record[0] = 'l';
  if (run.read('r', v.first_match) <= 0) {
    dlg_message(v.none);
    return 0;
  }
  run.fill_forward();
  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord* r = form.get();
  bool ok = frm_printf(r, v.header) && frm_printf(r, "@p[2,0]@[%d,\304]", std::int16_t(v.kind == 'r' ? 74 : 75)) &&
            frm_printf(r, "@p[0,30]@fd2[  OK  ]", nullptr, &dlg_button_class, "", "1");
  // Each field is bound to its row buffer, so a page change needs only new text there and a reload
  // of the fields.
  for (int i = 0; i < kFilViewRows && ok; ++i)
    ok = frm_printf(r, "@p[%d,%d]@fp[@[80,#]]", std::int16_t(3 + i), std::int16_t(v.row_col), run.rows[i],
                    &kit::string_field);
  if (!ok) return 0;
  frm_menu_end(r);
  const std::string title = title_of(path, v.cols);
  dlg_setup_popup(*r, title.c_str(), 18, v.cols, v.help);
  // Returning 1 tells the form that the key is dealt with; 0 leaves it to the form. Capturing run
  // and v by reference works because form_run returns before either goes out of scope.
  r->special_keys = [&run, &v](kit::Form& w, std::uint16_t k) -> int {
    if (k == key::Esc) return kit::form_end(w, 0), 1;
    if (k == 0x3D00) return kit::form_end(w, 1), 1;  // F3
    if (k == key::PgDn || k == key::PgUp) {
      if (k == key::PgDn ? run.page_down() : run.page_up()) {
        kit::form_load_all(w);
        kit::form_paint(w);
      } else {
        kit::tone(1500, 1);
      }
      return 1;
    }
    return v.kind == 'l' ? dlg_common_keys(w, k) : 0;
  };
  const int code = kit::form_run(*r);
  kit::form_close(*r);
  return code;
}

const Viewer kLocations{'l', 9, 1, int(sizeof(LocationRecord)), 57, 72, 1,
                        "\n ID       Name                 Address              City           St",
                        "No Locations in environment file.", location_row};
const Viewer kOrders{'o', 10, 0, int(sizeof(OrderRecord)), 58, 74, 0,
                     "\n ID         ORIG     DEST     CLS   WGT    VOL   PCS    PAL REF        FR ",
                     "No orders in file.", order_row};
const Viewer kRoutes{'r', 6, 0, int(sizeof(RouteRecord)), 59, 72, 1,
                     "\n ID     C T    DISPATCH      TIME   DIST  WEIGHT  VOL   PCS   PAL  TLR",
                     "No routes in route file.", route_row};

void could_not_open(const std::string& path, bool version) {
  std::string t = "\nCould not open file " + path;
  if (version) t += "\nPossible version conflict";
  dlg_message(t.c_str());
}

int list_file(const Viewer& v, const std::string& path) {
  KeyedFile* f = kf_open(path, kKfReadOnly);
  if (!f) {
    could_not_open(path, false);
    return 0;
  }
  const int code = run_list(v, f, path);
  kf_close(f);
  return code;
}

}  // namespace

int fil_list_env_locations(KeyedFile* env, const std::string& title) { return run_list(kLocations, env, title); }
int fil_list_order_file(const std::string& path) { return list_file(kOrders, path); }
int fil_list_route_file(const std::string& path) { return list_file(kRoutes, path); }

int fil_view_environment(const std::string& path) {
  KeyedFile* f = kf_open(path, kKfReadOnly);
  if (!f) {
    could_not_open(path, false);
    return 0;
  }
  EnvHeader h;
  env_header_defaults(h);
  // A header that cannot be read counts as a conflict too. The version is compared only after a
  // successful read, because until then h holds defaults.
  const bool current = rec_access('g', 'r', f, &h, 1, 1) > 0 && std::memcmp(h.version, "10.0", 4) == 0;
  if (!current) {
    kf_close(f);
    could_not_open(path, true);
    return 0;
  }
  run_list(kLocations, f, path);
  kf_close(f);
  return 1;
}

int fil_view_text_file(const std::string& path) {
  std::FILE* in = dos::open_file(path, "rb");
  if (!in) {
    dlg_message("Error opening file");
    return 0;
  }
  std::string body(std::size_t(kFilViewTextMax), '\0');
  const std::size_t got = std::fread(body.data(), 1, body.size(), in);
  dos::close_file(in);
  // Cuts the buffer to the bytes read, as the rest is NULs. The limit applies to raw bytes, before
  // carriage returns are dropped.
  body.resize(got);
  // Lines end at LF; a CR anywhere is dropped, so files of either convention show alike.
  body.erase(std::remove(body.begin(), body.end(), '\r'), body.end());
  std::vector<std::string> lines = kit::split_lines(body);
  for (std::string& l : lines)
    for (char& c : l)
      if (c == '\0' || c == '\t') c = ' ';
  const int rows = kit::kRows - 2 - 2, cols = kit::kColumns - 5 - 2;  // the frame inside the screen
  kit::text_popup(title_of(path, cols), lines, rows, cols, dlg_colours().background, kit::Border::TitlePrompt, true,
                  "File Viewer ...Press <ESC> to end");
  return 1;
}

int fil_select_file_to_view(char* out_path, const char* pattern) {
  const EnvState& e = env_state();
  // Zeroing the buffer and copying at most one byte less than its size keeps the path terminated;
  // out_path must have room for kFilPathBuffer bytes.
  std::memset(out_path, 0, kFilPathBuffer);
  const std::string dir = text(e.env_dir, int(strnlen(e.env_dir, sizeof e.env_dir)));
  std::string start = dir;
  while (!start.empty() && start.back() == ' ') start.pop_back();
  std::memcpy(out_path, start.data(), std::min<std::size_t>(start.size(), kFilPathBuffer - 1));
  FilPopupStyle style = fil_scheme_style();
  return fil_file_manager(&style, "Select a File to View", kFilHelpView, out_path, kFilPathBuffer, pattern);
}

// Has to run before View is used, since fil_view_file does nothing for a null hook. The list
// functions return 0 after Esc, so the wrappers turn any code that is not negative into 1.
void fil_view_install() {
  FilManagerHooks& h = fil_manager_state().hooks;
  h.view_environment = fil_view_environment;
  h.view_order_file = [](const std::string& p) { return fil_list_order_file(p) >= 0 ? 1 : 0; };
  h.view_route_file = [](const std::string& p) { return fil_list_route_file(p) >= 0 ? 1 : 0; };
  h.view_text_file = fil_view_text_file;
}
