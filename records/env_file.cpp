/*
 * Opens, creates, switches and closes environment files, keeping the open one's handle, header and
 * names in the one EnvState that every function here shares. env_open accepts a file only after
 * its header passes a length and version check, then makes sure its map setup and "ps" records
 * exist. env_change_environment picks a file, closes the old environment, opens or creates the new
 * one and resets the names, or goes back to the old path on failure. Close and reset must keep
 * their order, because the resets drop handles without closing them. The remaining functions
 * convert header and graphics values for forms and records.
 */
#include "records/env_file.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "process/app_process.h"
#include "records/net_invalidate.h"
#include "records/rec_param.h"
#include "records/rec_util.h"

namespace {

// Copies bytes instead of storing through a pointer, so the offset need not be aligned.
void put_word(std::uint8_t* r, int at, std::int16_t v) { std::memcpy(r + at, &v, 2); }

// A fixed-width name up to its trailing blanks (and any terminator).
std::string trimmed(const char* field, std::size_t width) {
  std::size_t n = strnlen(field, width);
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

// Keeps trailing blanks, unlike trimmed, and stops at width when the field has no terminator.
std::string terminated(const char* field, std::size_t width) {
  return std::string(field, strnlen(field, width));
}

// Adds no terminator of its own. With a NUL pad the caller must pass a width below N, as the 79
// for the 80-byte directories, so that the last byte stays NUL.
template <std::size_t N>
void set_text(char (&to)[N], const char* from, std::size_t from_width, char pad) {
  std::memset(to, pad, N);
  std::memcpy(to, from, strnlen(from, from_width < N ? from_width : N));
}

bool file_exists(const std::string& path) {
  return dos::host_path(path, dos::Resolve::Existing).has_value();
}

void end_program(int code) {
  // The hook runs first; if it returns, dos_exit still follows with the same code.
  if (auto f = env_state().hooks.end_program) f(code);
  dos::dos_exit(code);
}

void show(const std::string& text) {
  if (auto f = env_state().hooks.show_message) f(text);
}

// The environment's path without its extension: files derived from its network sit beside it
// under the same name.
std::string without_extension(const std::string& path) {
  // A dot counts only after the last separator: "C:\DATA\DEPOT.ENV" becomes "C:\DATA\DEPOT", but
  // "C:\DATA.V1\DEPOT" is returned whole because its dot belongs to the directory.
  const std::size_t sep = path.find_last_of("\\/:");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

}  // namespace

EnvState& env_state() {
  static EnvState state;
  return state;
}

void env_header_defaults(EnvHeader& h) {
  h.key = 'g';
  // The four characters go in without a terminator; env_open compares exactly these four.
  std::memcpy(h.version, kEnvVersion, 4);
  h.zero5 = 0;
  h.time_percent = 100;
  std::memset(h.company, ' ', sizeof h.company);
  h.network_criterion = 'T';
  h.units = 0;
  h.min_trip_time = 0;
  h.straight_line_deviation = 15;
  h.unused46 = 100;
  h.zone_mix_limit = 25;
  h.unused50 = 25;
  h.unused52 = 100;
  h.unused54 = 25;
  h.unused56 = 10;
  h.band1_distance = 5;
  h.band2_distance = 25;
  h.band1_speed = 20;
  h.band2_speed = 30;
  h.band3_speed = 45;
  static constexpr std::int16_t kLinkSpeeds[9] = {10, 20, 25, 30, 35, 40, 45, 50, 55};
  std::memcpy(h.link_type_speed, kLinkSpeeds, sizeof kLinkSpeeds);
  h.neighbourhood_path = 'A';
  h.window_engine_flag = 0;
  h.unused88 = 0;
  h.router_option = 0;
  h.unused90 = 0;
  std::memset(h.label_picture, ' ', sizeof h.label_picture);
  h.include_wait = 'Y';
  h.straight_to_hybrid = 0;
  h.hybrid_to_network = 10;
  h.zone_class = 0;
  h.round_dispatch = 'C';
  h.round_arrival = 'C';
  h.round_dispatch_minutes = 1;
  h.round_arrival_minutes = 1;
  h.recalc_adjust_arrivals = 0;
  h.recalc_reroute_breaks = 0;
  h.recalc_first_am_pm = 0;
  h.recalc_standard = 1;
  h.unused140 = 0;
  h.auto_attach = 1;
  h.matrix_in_memory = 0;
  h.colour_set = 'L';
  h.cost_per_mile = 100;
  h.cost_per_hour = 3000;
  h.include_breaks = 'N';
  h.include_layovers = 'N';
  h.recalc_adjust_distances = 0;
  h.recalc_soft_windows = 0;
  h.date_format = 'M';
  h.unused155 = 'N';
  std::memset(h.printer_driver, ' ', 8);
}

// On failure st.file is null and no base is set, but st.header still holds the previous
// environment's values, because it is replaced only after the checks.
int env_open(const std::string& path) {
  EnvState& st = env_state();
  // Until this one is open, no environment's derived files are anyone's to delete.
  net_set_environment_base("");
  st.file = kf_open(path, kKfNormal);
  if (st.file == nullptr) return -1;

  EnvHeader h{};
  // Sets the key byte 'g' for the read that follows, which then overwrites the defaults with the
  // stored header.
  env_header_defaults(h);
  std::int16_t got = kf_read(st.file, &h, sizeof h, 1, 1);
  // A record shorter than a header would leave the defaults' version in place and pass the
  // check below: it is no header.
  if (got < kEnvHeaderSize || std::memcmp(h.version, kEnvVersion, 4) != 0) {
    // Length decides first: a short record reports 518 whatever its version bytes say.
    app_status() = got < kEnvHeaderSize ? kEnvNoHeader : kEnvWrongVersion;
    kf_close(st.file);
    st.file = nullptr;
    return -1;
  }
  st.header = h;
  // Widened as an unsigned byte, so 0xFF becomes 255 and not -1.
  st.auto_attach = static_cast<std::uint8_t>(h.auto_attach);
  // From now on a changed node makes the files derived from this network stale.
  net_set_environment_base(without_extension(path));

  int result = 0;
  if (st.hooks.free_code_table != nullptr) st.hooks.free_code_table('0');

  // The map setup record: the list of street map areas, empty in a new environment.
  std::uint8_t setup[kMapSetupSize];
  std::memset(setup, ' ', sizeof setup);
  setup[0] = 's';
  if (kf_read(st.file, setup, sizeof setup, 1, 1) <= 0) {
    // Filled again so that the new record is 's' and blanks whatever the failed read left in the
    // buffer.
    std::memset(setup, ' ', sizeof setup);
    setup[0] = 's';
    kf_write(st.file, setup, 1, kMapSetupSize);
  }

  if (rec_param_access('p', 'r', st.file, st.ps, 2, 2) <= 0) {
    // These defaults are derived from the header, so st.header must already hold the new
    // environment's values.
    env_default_ps_record(st.ps, st.header);
    rec_param_access('p', 'w', st.file, st.ps, 2, 2);
  }

  // The matrix is opened from disk only when the header does not ask for it in memory.
  if (result == 0 && st.header.matrix_in_memory == 0 && st.hooks.open_matrix != nullptr) {
    st.hooks.open_matrix(path);
  }
  return result;
}

// A null handle is allowed: tables, matrix and base are still released. st.file is not cleared
// here, so the caller must do that when it passed that handle.
void env_close(KeyedFile* handle) {
  EnvState& st = env_state();
  if (st.hooks.free_code_table != nullptr) {
    for (char t = '0'; t <= '7'; ++t) st.hooks.free_code_table(t);
  }
  if (handle != nullptr) kf_close(handle);
  if (st.hooks.free_matrix != nullptr) st.hooks.free_matrix();
  // With no environment open, no derived file is anyone's to delete.
  net_set_environment_base("");
}

namespace {

// Writes a default header into a newly created environment file. The bytes the defaults do not
// set are zero: the header copy of the environment that is open stays untouched.
int write_default_header(const std::string& path, bool& written) {
  written = false;
  KeyedFile* f = kf_open(path, kKfNormal);
  if (f == nullptr) return -1;
  EnvHeader h{};
  env_header_defaults(h);
  // Write and close can fail separately, so the write's outcome goes out through written and the
  // close's result is returned; callers must check both.
  written = kf_write(f, &h, 1, kEnvHeaderSize) == 0;
  return kf_close(f);
}

}  // namespace

int env_create(const std::string& path) {
  if (kf_create(path, kEnvPageSize, kEnvGrowth) != 0) return 0;
  bool written = false;
  int closed = write_default_header(path, written);
  return written && closed == 0 ? 1 : 0;
}

int env_open_or_create(const char* directory, const char* name) {
  EnvState& st = env_state();
  // Only cleared, not closed: the caller must have closed the previous environment before.
  st.file = nullptr;
  // No separator is inserted, so directory must end with its own: "C:\DATA\" and "DEPOT   " give
  // "C:\DATA\DEPOT.ENV".
  const std::string path = terminated(directory, 80) + trimmed(name, 8) + ".ENV";
  if (file_exists(path)) return env_open(path) == -1 ? 0 : 1;
  const std::string question = "File " + path + " does not exist...Create new file?";
  // Without a hook to ask, the answer is No and nothing is created.
  if (st.hooks.ask_yes_no == nullptr || !st.hooks.ask_yes_no(question)) return 0;
  if (env_create(path) == 0) return 0;
  // A new file that then cannot be opened is no open environment.
  return env_open(path) == 0 ? 1 : 0;
}

void env_split_path(const std::string& chosen, char* directory, char* name) {
  std::string path = chosen.substr(0, 80);
  rec_normalize_id(path.data(), static_cast<int>(path.size()));
  while (!path.empty() && path.back() == ' ') path.pop_back();
  // The colon counts as a separator, so "D:DEPOT.ENV" splits into "D:" and "DEPOT". The separator
  // stays with the directory, as env_open_or_create needs it.
  std::size_t sep = path.find_last_of("\\/:");
  std::string dir = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
  std::string file = sep == std::string::npos ? path : path.substr(sep + 1);
  // The first dot ends the base name: "DEPOT.V2.ENV" gives "DEPOT". Without a dot the whole file
  // name is used, cut to eight characters.
  std::size_t dot = file.find('.');
  std::string base = file.substr(0, dot).substr(0, 8);
  std::memset(directory, 0, 80);
  // At most 79 bytes are copied into the zeroed buffer, so the directory is always terminated.
  std::memcpy(directory, dir.data(), dir.size() < 79 ? dir.size() : 79);
  std::memset(name, ' ', 9);
  std::memcpy(name, base.data(), base.size());
  name[9] = '\0';
}

int env_select_file(char* directory, char* name) {
  EnvState& st = env_state();
  if (st.hooks.file_box == nullptr) return 0;
  std::string chosen;
  // directory and name are written only after a choice, so a cancel leaves them as they were.
  if (!st.hooks.file_box("Select an Environment File", terminated(st.env_dir, 80), "*.ENV",
                         chosen)) {
    return 0;
  }
  env_split_path(chosen, directory, name);
  return 1;
}

void env_reset_names(const char* name, const char* directory) {
  std::uint8_t* g = env_state().grenv;
  static constexpr struct {
    int at, width;
  } kBlanked[] = {{98, 8}, {106, 8}, {114, 8}, {122, 8}, {130, 6},
                  {136, 10}, {146, 20}, {166, 2}, {190, 3}};
  // These fields run without a gap from byte 98 to 167, followed by three bytes at 190.
  for (const auto& b : kBlanked) std::memset(g + b.at, ' ', static_cast<std::size_t>(b.width));
  // Zeroes eight words, bytes 168 to 183; the words at 184, 186 and 188 keep their values.
  std::memset(g + 168, 0, 16);
  std::memset(g + 90, ' ', 8);
  std::memcpy(g + 90, name, strnlen(name, 8));
  std::memset(g + 10, ' ', 80);
  // At most 79 of the 80 bytes are used, so the last one stays blank.
  std::memcpy(g + 10, directory, strnlen(directory, 79));
}

void env_reset_file_names(const char* name, const char* directory) {
  EnvState& st = env_state();
  set_text(st.env_name, name, 8, ' ');
  set_text(st.env_dir, directory, 79, '\0');
  set_text(st.order_dir, directory, 79, '\0');
  set_text(st.route_dir, directory, 79, '\0');
  std::memset(st.order_name, ' ', sizeof st.order_name);
  std::memset(st.route_name, ' ', sizeof st.route_name);
  // The handles are dropped without closing, so the caller must close both files first.
  st.order_file = nullptr;
  st.route_file = nullptr;
}

int env_change_environment(char* directory, char* name) {
  EnvState& st = env_state();
  // env_name has no terminator; the ninth, zeroed byte supplies one.
  char old_name[9] = {};
  std::memcpy(old_name, st.env_name, 8);
  char old_dir[80] = {};
  std::memcpy(old_dir, st.env_dir, 79);
  // Built before anything changes, since this path is the only way back if the new environment
  // fails to open.
  const std::string old_path = terminated(old_dir, 80) + trimmed(old_name, 8) + ".ENV";

  if (env_select_file(directory, name) == 0) return 0;
  // Closed only after a file was picked, so a cancelled box leaves the current environment open.
  env_close(st.file);
  st.file = nullptr;

  if (env_open_or_create(directory, name) == 1) {
    if (st.hooks.map_close != nullptr) st.hooks.map_close();
    env_reset_names(name, directory);
    // Must come before env_reset_file_names, which sets both handles to null.
    if (st.route_file != nullptr) kf_close(st.route_file);
    if (st.order_file != nullptr) kf_close(st.order_file);
    env_reset_file_names(name, directory);
    // Stores the record after env_reset_names has put the new name and directory into it.
    if (st.grenv_file != nullptr) rec_param_access('x', 'w', st.grenv_file, st.grenv, 6, 0);
    // env_open does not refresh this working copy, so it is taken from the new header here.
    st.zone_class = st.header.zone_class;
    if (st.hooks.map_reopen != nullptr) st.hooks.map_reopen();
    return 1;
  }

  show("File [" + terminated(directory, 80) + "]" + terminated(name, 10) +
       " selection aborted... Using current file");
  // Clears the status left by the failed open, so it is not taken for a result of the reopening
  // below.
  app_status() = 0;
  if (env_open(old_path) == -1) {
    show("Unable to re-establish current environment file!");
    end_program(0);
    return 0;
  }
  // The selection has overwritten the caller's arguments, so they get the old name and directory
  // back.
  std::memcpy(name, old_name, 8);
  name[8] = '\0';
  std::memcpy(directory, old_dir, 80);
  return 0;
}

int env_create_data_file(const std::string& path) {
  if (file_exists(path)) return 1;
  const std::string head = path.substr(0, 80);
  std::size_t dot = head.rfind('.');
  // The type is the letter after the last dot within the first 80 characters, compared in lower
  // case: 'o' gets 1024-byte pages, anything else 1536, and only 'e' goes on to receive a header.
  char type = dot != std::string::npos && dot + 1 < head.size() ? head[dot + 1] : '\0';
  int rc = kf_create(path, type == 'o' ? kOrderPageSize : kEnvPageSize, kEnvGrowth);
  if (rc != 0 || type != 'e') return rc;
  bool written = false;
  int closed = write_default_header(path, written);
  // An environment without its header would be refused at every open.
  return written ? closed : -1;
}

std::int16_t env_write_header() {
  EnvState& st = env_state();
  // The null test comes first, so with no environment open nothing is written and the result is
  // 572.
  if (st.file == nullptr || kf_write(st.file, &st.header, 1, kEnvHeaderSize) != 0) {
    return kEnvWriteFailed;
  }
  return 0;
}

void env_params_to_form(const EnvHeader& h, EnvParamsForm& f) {
  std::memcpy(f.company, h.company, 32);
  f.company[32] = '\0';
  f.metric = h.units != 0 ? 1 : 0;
  // Any letter but 'M' shows as day-first. Both texts fill the nine bytes exactly, terminator
  // included.
  std::strcpy(f.date_format, h.date_format == 'M' ? "MM/DD/YY" : "DD/MM/YY");
}

void env_params_from_form(const EnvParamsForm& f, EnvHeader& h) {
  // Blanked first so that a shorter name leaves no tail of the old one.
  std::memset(h.company, ' ', 32);
  std::size_t n = strnlen(f.company, 32);
  for (std::size_t i = 0; i < n; ++i) {
    // The cast matters: toupper is undefined for a negative char, which an accented letter can be.
    h.company[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(f.company[i])));
  }
  h.units = f.metric != 0 ? 1 : 0;
  h.date_format = std::strncmp(f.date_format, "MM/DD/YY", 8) == 0 ? 'M' : 'D';
}

// Any nonzero word reads "ON", so a stored 7 comes back from env_graphics_word as 1.
const char* env_graphics_text(std::int16_t word) { return word != 0 ? "ON" : "OFF"; }

// The match is exact, so "on" or "ON " gives 0.
std::int16_t env_graphics_word(const char* text) { return std::strcmp(text, "ON") == 0 ? 1 : 0; }

void env_grenv_defaults(std::uint8_t* r) {
  // Blanks the whole record first, so bytes that get no value below, such as 6 and 7 after the
  // key, are blanks and not zeros.
  std::memset(r, ' ', kGraphicsEnvSize);
  std::memcpy(r, "xgrenv", 6);
  // Taken from the current state, so env_dir must be set before the defaults are built.
  const char* dir = env_state().env_dir;
  std::memcpy(r + 10, dir, strnlen(dir, 79));  // blank-padded like every text of the record
  put_word(r, 8, 1);
  // Eight words, at 168 to 182, the same range env_reset_names zeroes.
  for (int at = 168; at <= 182; at += 2) put_word(r, at, 0);
  put_word(r, 184, 1);
  put_word(r, 186, 0);
  put_word(r, 188, 2);
}
