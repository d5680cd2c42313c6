// The file dialog every choice of an environment, order, route or log file goes through: a
// directory field, a name field, the kit's file box panes and the buttons OK, View, Rename,
// Delete and Cancel. It refuses to touch the files that are open, keeps order and route files
// in the environment's directory, offers to create a missing order or route file, and deletes
// an environment's travel matrix files with it.
//
// The current files and their names live in env_state() (records/env_file.h); accepting an
// order or route file changes them there and rewrites the graphics environment record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/window.h"

// Colours and border of a pop-up. Without one the dialog takes the program's colour scheme
// (dlg_setup_popup).
struct FilPopupStyle {
  std::uint8_t window = 0x70;         // inside of the pop-up
  std::uint8_t border_attr = 0x3F;    // frame, title and prompt
  std::uint8_t field = 0x70;          // fields that are not current
  std::uint8_t current = 0x3F;        // the current field
  std::uint8_t hot = 0x74;            // hot letters
  kit::Border border = kit::Border::TitlePrompt;
};
// The pop-up style of the program's colour scheme as it is now.
FilPopupStyle fil_scheme_style();

// The viewers of an environment, order, route and text file (1 shown, 0 not); a viewer left
// unset shows nothing.
struct FilManagerHooks {
  int (*view_environment)(const std::string& path) = nullptr;
  int (*view_order_file)(const std::string& path) = nullptr;
  int (*view_route_file)(const std::string& path) = nullptr;
  int (*view_text_file)(const std::string& path) = nullptr;
};

struct FilManagerState {
  FilManagerHooks hooks;
};
FilManagerState& fil_manager_state();

// Numbered messages the dialog shows (texts from the definition library).
inline constexpr int kFilMsgBadName = 613;      // invalid or missing file name
inline constexpr int kFilMsgDeleteFailed = 615;
inline constexpr int kFilMsgDeleteActive = 757;

// Help numbers of the callers.
inline constexpr int kFilHelpEnvironment = 70;
inline constexpr int kFilHelpRoute = 71;
inline constexpr int kFilHelpOrder = 72;
inline constexpr int kFilHelpView = 73;
inline constexpr int kFilHelpRename = 27;
inline constexpr int kFilPathBuffer = 70;  // the path size every caller passes

// The dialog's file kind from the caller's pattern, compared exactly: "*.ROU" 'r', "*.ORD" 'o',
// "*.ENV" 'e', anything else 'L' (a plain text file).
char fil_kind_of_pattern(std::string_view pattern);

// True when the name part of the path (no directory, no extension) has 0 to 8 characters, each a
// letter, a digit, '`' or one of ! # $ % & ( ) - @ _ { }.
bool fil_valid_base_name(std::string_view path);

// The dialog. `path` (of `path_size` bytes, terminated) holds the starting directory, possibly
// with a file name, and receives the accepted path. `style` may be null (the pop-up look
// of the colour scheme). 1 when a file was accepted, else 0.
int fil_file_manager(const FilPopupStyle* style, const char* title, int help, char* path,
                     int path_size, const char* pattern);

// What OK does with a chosen (upper-case) path of a kind: 1 accepted, 0 not. Order and route
// files become the current ones (created on request when missing); an environment is only
// checked (the caller opens it); a text file is shown and gives 0.
int fil_open_selected_file(const char* path, char kind);
// Opens the order ('o') or route ('r') file whose name the start-up took from the graphics
// environment record: 1 open, 0 none remembered, -1 it would not open (the name is forgotten and
// the user told why).
int fil_open_remembered_file(char kind);
// 1 when the path is the current environment, order or route file of that kind.
int fil_is_active_file(const char* path, char kind);
// Deletes the file, and for an ".ENV" its ".MTX" and ".SLM" beside it: 1, or 0 after message 615.
int fil_delete_file(const char* path);
// Asks for a new name (same directory and extension) and renames: 1 renamed, 0 not.
int fil_rename_file(const char* path);
// Opens the viewer of the kind.
void fil_view_file(const char* path, char kind);

// The environment file's file-box hook (EnvHooks::file_box) over this dialog: pattern "*.ENV",
// help 70, the program's pop-up look. True with the chosen DOS path.
bool fil_env_file_box(const std::string& title, const std::string& start_dir,
                      const std::string& pattern, std::string& chosen);
