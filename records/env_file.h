// The environment file: one keyed file (".ENV") holding a depot's reference data, its header
// record 'g', parameter and command records. One environment is open at a time; its header is
// kept in memory while it is open.
#pragma once

#include <cstdint>
#include <string>

#include "records/env_header.h"
#include "records/kf.h"

inline constexpr int kEnvHeaderSize = 168;
inline constexpr int kEnvPageSize = 1536;
inline constexpr int kOrderPageSize = 1024;
inline constexpr int kEnvGrowth = 10;
inline constexpr int kMapSetupSize = 100;
inline constexpr int kGraphicsEnvSize = 200;
inline constexpr char kEnvVersion[] = "10.0";
// Where the graphics environment record remembers the current route and order file names.
inline constexpr int kGrenvRouteName = 98;
inline constexpr int kGrenvOrderName = 106;

// Status numbers the environment leaves for the user.
inline constexpr std::int16_t kEnvNoHeader = 518;
inline constexpr std::int16_t kEnvWrongVersion = 514;
inline constexpr std::int16_t kEnvWriteFailed = 572;

// What the environment needs from the subsystems above it; each registers its part at start-up.
// A hook that is not set is a step that has nothing to do (no code tables or matrix loaded yet).
struct EnvHooks {
  void (*free_code_table)(char table) = nullptr;                // tables '0'..'7'
  void (*open_matrix)(const std::string& env_path) = nullptr;   // matrix kept on disk
  void (*free_matrix)() = nullptr;                              // a matrix loaded in memory
  bool (*ask_yes_no)(const std::string& question) = nullptr;    // unset: the answer is No
  void (*show_message)(const std::string& text) = nullptr;
  // The file box: true with the chosen DOS path when the user picked a file.
  bool (*file_box)(const std::string& title, const std::string& start_dir,
                   const std::string& pattern, std::string& chosen) = nullptr;
  void (*map_close)() = nullptr;   // end the Kart session or close the street map files
  void (*map_reopen)() = nullptr;  // reset the map work area and view, reopen its files,
                                   // reload thresholds, visibility and colours
  void (*end_program)(int code) = nullptr;  // unset: std::exit
};

struct EnvState {
  KeyedFile* file = nullptr;        // the environment
  KeyedFile* order_file = nullptr;
  KeyedFile* route_file = nullptr;
  KeyedFile* grenv_file = nullptr;  // the graphics environment file
  char env_name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  char order_name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  char route_name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  char env_dir[80] = {};
  char order_dir[80] = {};
  char route_dir[80] = {};
  EnvHeader header{};
  std::int16_t auto_attach = 0;   // working copy of header byte 141
  std::int16_t zone_class = 0;    // working copy of header word 122
  std::uint8_t ps[432] = {};      // the "ps" scheduling parameters
  std::uint8_t grenv[kGraphicsEnvSize] = {};  // the graphics environment record "xgrenv"
  EnvHooks hooks;
};

EnvState& env_state();

// Fills the defaults of the header; bytes the defaults do not set keep what the buffer held.
void env_header_defaults(EnvHeader& h);

// Opens the environment at `path` (DOS): 0 open, -1 not (app_status 518 or 514 on a bad
// header).
int env_open(const std::string& path);
void env_close(KeyedFile* handle);
// Creates a new environment with the default header: 1 created, 0 failed.
int env_create(const std::string& path);
// Opens directory + name + ".ENV", offering to create it when it is missing: 1 open, 0 not.
int env_open_or_create(const char* directory, const char* name);
// The file box for an environment: 1 chosen (directory 80 bytes, name blank-padded to 9 and
// terminated, 10 bytes), 0 cancelled.
int env_select_file(char* directory, char* name);
// Splits a chosen path into drive and directory, and the base name blank-padded to 9.
void env_split_path(const std::string& path, char* directory, char* name);
// Menu Environment > File: 1 the new environment is open, 0 the previous one is open again
// (and the arguments hold its directory and name).
int env_change_environment(char* directory, char* name);
void env_reset_names(const char* name, const char* directory);
void env_reset_file_names(const char* name, const char* directory);
// 1 when the file exists; else the keyed-file create's result (0 created), for an environment
// the result of closing it after its header was written (negative on any failure).
int env_create_data_file(const std::string& path);
// Writes the header copy back: 0, or 572.
std::int16_t env_write_header();

// The Environment Parameters form's values.
struct EnvParamsForm {
  char company[33];      // upper case, NUL-terminated
  std::int16_t metric;   // Yes/No
  char date_format[9];   // "MM/DD/YY" or "DD/MM/YY"
};
void env_params_to_form(const EnvHeader& h, EnvParamsForm& f);
void env_params_from_form(const EnvParamsForm& f, EnvHeader& h);

// The Graphics Parameters form over a 0/1 word.
const char* env_graphics_text(std::int16_t word);
std::int16_t env_graphics_word(const char* text);

// Fills a 200-byte graphics environment record with its defaults.
void env_grenv_defaults(std::uint8_t* record);
