#include "shell/file_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/kit/fields.h"
#include "platform/kit/filebox.h"
#include "platform/kit/form.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/kf.h"
#include "records/rec_param.h"
#include "records/rec_util.h"
#include "shell/dlg_colours.h"
#include "shell/dlg_dialogs.h"
#include "shell/frm_language.h"

FilManagerState& fil_manager_state() {
  static FilManagerState state;
  return state;
}

namespace {

// Button codes of the dialog.
constexpr int kCancel = 0, kOk = 1, kView = 2, kRename = 3, kDelete = 4;
// Offsets in the graphics environment record.
constexpr int kGrEnvName = 90, kGrRouteName = kGrenvRouteName, kGrOrderName = kGrenvOrderName;
constexpr int kGrRouteId = 130, kGrOrderId = 136, kGrFocalWord = 172;
constexpr int kRouteIdLen = 6, kOrderIdLen = 10;
constexpr int kDataPageSize = 1024, kDataGrowth = 10;

std::string terminated(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

std::string trimmed(std::string_view s) {
  std::size_t b = s.size();
  while (b > 0 && (s[b - 1] == ' ' || s[b - 1] == '\0')) --b;
  std::size_t a = 0;
  while (a < b && s[a] == ' ') ++a;
  return std::string(s.substr(a, b - a));
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One message box and one Yes/No question for the whole program: the shell's dialogs.
void show_number(int number) { dlg_message_number(number); }
void show_text(const std::string& text) { dlg_message(text.c_str()); }
bool ask(const std::string& question) { return dlg_yes_no(question.c_str()) == 1; }

// A caller's pop-up style over what dlg_setup_popup set from the scheme.
void apply_style(kit::Form& f, const FilPopupStyle& look) {
  f.c_window = f.win.attr = look.window;
  f.c_field = look.field, f.c_current = look.current;
  f.c_hot = f.c_hot_current = look.hot;
  f.win.border = look.border;
  f.win.border_attr = look.border_attr;
}

// Directory part (drive and directories, with the separator that ends it) and name part.
void split(std::string_view path, std::string& dir, std::string& file) {
  const std::size_t cut = path.find_last_of("\\/:");
  if (cut == std::string_view::npos) {
    dir.clear();
    file = std::string(path);
    return;
  }
  dir = std::string(path.substr(0, cut + 1));
  file = std::string(path.substr(cut + 1));
}

std::string base_of(std::string_view path) {
  std::string dir, file;
  split(path, dir, file);
  const std::size_t dot = file.find('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string extension_of(std::string_view path) {
  std::string dir, file;
  split(path, dir, file);
  const std::size_t dot = file.find('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

// The same file named two ways compares equal once both are in full DOS form.
std::string canonical(const std::string& path) {
  const std::optional<std::string> full = dos::full_path(path);
  return upper(full ? *full : path);
}

// Path of a remembered name of a kind in the environment directory; empty for a blank name.
std::string remembered_path(const char* name8, char type) {
  if (trimmed(std::string_view(name8, 8)).empty()) return "";
  char out[kFilPathSize] = {};
  char name[9] = {};
  std::memcpy(name, name8, 8);
  fil_make_path(env_state().env_dir, name, type, out);
  return out[0] ? upper(out) : std::string();
}

bool same_file(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && canonical(a) == canonical(b);
}

// Any file the program has open, whatever kind the dialog is for: deleting or renaming the open
// environment from the route dialog would pull it away just the same.
bool active_anywhere(const std::string& path) {
  return fil_is_active_file(path.c_str(), 'e') || fil_is_active_file(path.c_str(), 'o') ||
         fil_is_active_file(path.c_str(), 'r');
}

bool exists(const std::string& path) { return dos::file_exists(path); }

// Why an existing file would not open as a keyed file, for the user.
std::string open_failure_reason(const std::string& path) {
  if (kf_open_failure() == kKfOpenForWriting) return "it is open for writing already";
  const auto info = dos::file_info(path);
  if (info && info->directory()) return "it is a directory";
  if (std::FILE* s = dos::open_file(path, "r+b")) {
    dos::close_file(s);
    return "it is damaged or is not a data file of this kind";
  }
  return "it cannot be opened for reading and writing";
}

void set_name8(char* dest, const std::string& name) {
  std::memset(dest, ' ', 8);
  std::memcpy(dest, name.data(), std::min<std::size_t>(name.size(), 8));
}

bool blank(const std::uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}

void write_grenv() {
  EnvState& st = env_state();
  if (st.grenv_file != nullptr) rec_param_access('x', 'w', st.grenv_file, st.grenv, 6, 0);
}

// Makes a chosen order or route file the current one. The file the program has stays open until
// the new one is open, so a failed choice leaves it exactly as it was.
int accept_data_file(const std::string& path, char kind) {
  EnvState& st = env_state();
  const bool route = kind == 'r';
  std::string dir, file;
  split(path, dir, file);
  const std::string env_dir = terminated(st.env_dir, sizeof st.env_dir);
  if (dir != env_dir) {
    show_text(std::string(route ? " Route" : " Order") +
              " file directory cannot be different from Environment file directory!\n"
              " Current environment directory is: " + env_dir);
    return 0;
  }
  KeyedFile*& handle = route ? st.route_file : st.order_file;
  char* current_name = route ? st.route_name : st.order_name;
  const std::string base = base_of(path);

  KeyedFile* opened = nullptr;
  const std::string open_path = remembered_path(current_name, kind);
  if (handle != nullptr && same_file(open_path, path)) {
    opened = handle;  // the current file chosen again: it stays open as it is
  } else {
    opened = kf_open(path, kKfNormal);
  }
  if (opened == nullptr) {
    if (!fil_valid_base_name(path) || extension_of(path) != (route ? ".ROU" : ".ORD")) {
      show_number(kFilMsgBadName);
      return 0;
    }
    // A file that is there but does not open is the user's data: never create over it.
    if (dos::file_info(path)) {
      show_text("File " + path + " could not be opened: " + open_failure_reason(path) +
                ".\nUsing previous file. ");
      return 0;
    }
    if (!ask("File " + path + " not found...Create new file?")) return 0;
    if (kf_create(path, kDataPageSize, kDataGrowth) == 0) opened = kf_open(path, kKfNormal);
    if (opened == nullptr) {
      show_text("An error has occured while opening the new file.\nUsing previous file. ");
      return 0;
    }
  }
  if (opened != handle) {
    if (handle != nullptr) kf_close(handle);
    handle = opened;
  }
  set_name8(current_name, base);
  set_name8(reinterpret_cast<char*>(st.grenv + (route ? kGrRouteName : kGrOrderName)), base);
  if (route) {
    if (!blank(st.grenv + kGrRouteId, kRouteIdLen)) {
      std::memset(st.grenv + kGrRouteId, ' ', kRouteIdLen);
      std::memset(st.grenv + kGrFocalWord, 0, 2);
    }
  } else if (!blank(st.grenv + kGrOrderId, kOrderIdLen)) {
    std::memset(st.grenv + kGrOrderId, ' ', kOrderIdLen);
  }
  write_grenv();
  return 1;
}

// Directory and name joined into a DOS path the buffer can hold, empty when that is no valid
// path of a file.
// A name typed without an extension takes the one of the dialog's pattern ("*.ROU"), so that
// typing NEWR in the route dialog means NEWR.ROU.
std::string joined_path(const kit::Form& f, const kit::FileBoxParts& parts, int path_size,
                        std::string_view pattern) {
  const std::string name = trimmed(f.fields[std::size_t(parts.file)]->value());
  if (name.empty()) return "";
  std::string path = kit::filebox_path(f, parts);
  const std::size_t slash = name.find_last_of("\\/:");
  const bool has_dot = name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
  if (!has_dot && pattern.size() > 2 && pattern.substr(0, 2) == "*." &&
      pattern.find_first_of("*?", 2) == std::string_view::npos) {
    path += pattern.substr(1);
  }
  if (int(path.size()) > path_size - 1) return "";
  const auto parsed = dos::parse_path(path);
  if (!parsed || parsed->parts.empty()) return "";
  std::string p = path;
  rec_normalize_id(p.data(), int(p.size()));
  return trimmed(p);
}

}  // namespace

FilPopupStyle fil_scheme_style() {
  const DlgColourScheme& c = dlg_colours();
  FilPopupStyle s;
  s.window = c.popup[popup_byte::Window];
  s.border_attr = c.popup[popup_byte::Border];
  s.field = c.popup[popup_byte::Field];
  s.current = c.popup[popup_byte::Current];
  s.hot = c.popup[popup_byte::Hot];
  s.border = kit::Border::TitlePrompt;
  return s;
}

char fil_kind_of_pattern(std::string_view pattern) {
  if (pattern == "*.ROU") return 'r';
  if (pattern == "*.ORD") return 'o';
  if (pattern == "*.ENV") return 'e';
  return 'L';
}

namespace {
bool plain_base(std::string_view base) {
  if (base.size() > 8) return false;
  for (char c : base) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '`' || std::strchr("!#$%&()-@_{}", c) != nullptr) continue;
    return false;
  }
  return true;
}
}  // namespace

bool fil_valid_base_name(std::string_view path) { return plain_base(base_of(path)); }

int fil_is_active_file(const char* path, char kind) {
  EnvState& st = env_state();
  const char* remembered = nullptr;
  const char* current = nullptr;
  char type = kind;
  switch (kind) {
    case 'r':
      remembered = reinterpret_cast<const char*>(st.grenv + kGrRouteName), current = st.route_name;
      break;
    case 'o':
      remembered = reinterpret_cast<const char*>(st.grenv + kGrOrderName), current = st.order_name;
      break;
    case 'e':
      remembered = reinterpret_cast<const char*>(st.grenv + kGrEnvName), current = st.env_name;
      break;
    default:
      return 0;
  }
  const std::string p = upper(path);
  return same_file(remembered_path(remembered, type), p) || same_file(remembered_path(current, type), p)
             ? 1
             : 0;
}

int fil_delete_file(const char* path) {
  const std::string p = path;
  if (dos::delete_file(p) != 0) {
    show_number(kFilMsgDeleteFailed);
    return 0;
  }
  if (upper(extension_of(p)) == ".ENV") {
    const std::string stem = p.substr(0, p.size() - 4);
    dos::delete_file(stem + ".MTX");
    dos::delete_file(stem + ".SLM");
  }
  return 1;
}

int fil_rename_file(const char* path) {
  const std::string old_path = path;
  char name[9];
  std::memset(name, ' ', 8);
  name[8] = '\0';
  FormPtr f(frm_menu_new());
  if (!f) return 0;
  if (!frm_printf(f.get(), "@p[1,1] New File Name @fd3[@[8,#]]", name, &kit::string_field, "Enter the new name ",
                  nullptr, "U<_") ||
      !frm_printf(f.get(), "@p[4,2]@fd2[  OK  ]", nullptr, &dlg_button_class, nullptr, "1") ||
      !frm_printf(f.get(), "@p[4,15]@fd2[Cancel]", nullptr, &dlg_button_class, nullptr, "0"))
    return 0;
  frm_menu_end(f.get());
  dlg_setup_popup(*f, old_path.c_str(), 6, 25, kFilHelpRename);
  f->special_keys = dlg_common_keys;
  const int r = kit::form_run(*f);
  kit::form_close(*f);
  if (r != 1) return 0;

  std::string dir, file;
  split(old_path, dir, file);
  const std::string new_base = trimmed(std::string_view(name, 8));
  const std::string new_path = dir + new_base + extension_of(old_path);
  // The name may only name a file beside the old one: no separators, dots or wildcards.
  const bool plain = !new_base.empty() && plain_base(new_base);
  if (!plain || dos::rename_file(old_path, new_path) != 0) {
    show_text("Rename operation failed. Invalid file name OR file already exists.");
    return 0;
  }
  return 1;
}

void fil_view_file(const char* path, char kind) {
  const FilManagerHooks& h = fil_manager_state().hooks;
  const std::string p = path;
  int (*viewer)(const std::string&) = h.view_text_file;
  if (kind == 'e') viewer = h.view_environment;
  if (kind == 'o') viewer = h.view_order_file;
  if (kind == 'r') viewer = h.view_route_file;
  if (viewer != nullptr) viewer(p);
}

int fil_open_selected_file(const char* path, char kind) {
  const std::string p = path;
  switch (kind) {
    case 'r':
    case 'o':
      return accept_data_file(p, kind);
    case 'e':
      if (fil_valid_base_name(p)) return 1;
      show_number(kFilMsgBadName);
      return 0;
    default:
      fil_view_file(path, 'L');
      return 0;
  }
}

int fil_open_remembered_file(char kind) {
  if (kind != 'r' && kind != 'o') return 0;
  EnvState& st = env_state();
  const bool route = kind == 'r';
  char* name = route ? st.route_name : st.order_name;
  KeyedFile*& handle = route ? st.route_file : st.order_file;
  const std::string path = remembered_path(name, kind);
  if (path.empty()) return 0;
  if (handle != nullptr) return 1;
  handle = kf_open(path, kKfNormal);
  if (handle != nullptr) return 1;
  // The bar must not name a file the desk does not have: the name is forgotten here and in the
  // record, so the next start does not try again, and the user learns why it is gone.
  const std::string reason = dos::file_info(path) ? open_failure_reason(path) : "it is not there any more";
  std::memset(name, ' ', 8);
  std::memset(st.grenv + (route ? kGrRouteName : kGrOrderName), ' ', 8);
  write_grenv();
  show_text(std::string(route ? "Route" : "Order") + " file " + path + " could not be opened: " + reason +
            ".\nNo " + (route ? "route" : "order") + " file is open. ");
  return -1;
}

int fil_file_manager(const FilPopupStyle* style, const char* title, int help, char* path,
                     int path_size, const char* pattern) {
  if (path == nullptr || path_size <= 0) return 0;
  const char kind = fil_kind_of_pattern(pattern != nullptr ? pattern : "");

  // The start: a directory, or a path whose name goes into the name field.
  char dir_var[80], file_var[12];
  std::memset(dir_var, ' ', sizeof dir_var);
  std::memset(file_var, ' ', sizeof file_var);
  const std::string start = trimmed(terminated(path, std::size_t(path_size)));
  std::string dir = start, file;
  const auto info = dos::file_info(start);
  if (!start.empty() && !(info && info->directory())) split(start, dir, file);
  std::memcpy(dir_var, dir.data(), std::min(dir.size(), sizeof dir_var));
  std::memcpy(file_var, file.data(), std::min(file.size(), sizeof file_var));

  FormPtr form(frm_menu_new());
  if (!form) return 0;
  FormRecord& f = *form;
  dlg_setup_popup(f, title, 12, 36, help);
  if (style != nullptr) apply_style(f, *style);
  // The directory and name fields and the two list panes are the kit's file selector; the
  // buttons follow them in the form.
  const kit::FileBoxParts parts =
      kit::filebox_add(f, 0, 0, dir_var, file_var, pattern != nullptr ? pattern : "*.*", kOk);
  if (!frm_printf(&f, "@p[11,29]@f{cancel}d2[Cancel]", nullptr, &dlg_button_class,
                  "Cancel file selection and return", "0") ||
      !frm_printf(&f, "@p[11,1]@f{ok}d2[  OK  ]", nullptr, &dlg_button_class, "Select file and return", "1") ||
      !frm_printf(&f, "@p[11,8]@f{view}d2[ View ]", nullptr, &dlg_button_class, "View contents of file", "2") ||
      !frm_printf(&f, "@p[11,15]@f{rename}d2[Rename]", nullptr, &dlg_button_class, "Rename file", "3") ||
      !frm_printf(&f, "@p[11,22]@f{del}d2[Delete]", nullptr, &dlg_button_class, "Delete file", "4"))
    return 0;
  frm_menu_end(&f);
  // The directory and name fields look as the text fields of every other form do.
  for (const int n : {parts.dir, parts.file}) {
    kit::Field& fl = f.field(n);
    fl.own_colours = true;
    fl.colour = dlg_colours().fields;
    fl.colour_current = dlg_colours().highlight;
  }
  // The cursor starts in the name field, where a name is typed or the file pane puts it.
  f.current = parts.file;

  int result = 0;
  for (;;) {
    const int code = kit::form_run(f);
    if (code <= kCancel || code > kDelete) break;  // Esc, Cancel, the kit's abort code
    const std::string chosen = joined_path(f, parts, path_size, pattern != nullptr ? pattern : "");
    if (chosen.empty()) {
      show_number(kFilMsgBadName);
      continue;
    }
    if (code == kOk) {
      result = fil_open_selected_file(chosen.c_str(), kind);
      if (result == 1) {
        std::memset(path, 0, std::size_t(path_size));
        std::memcpy(path, chosen.data(), std::min<std::size_t>(chosen.size(), std::size_t(path_size - 1)));
      }
      break;
    }
    if (code == kView || code == kRename) {
      if (active_anywhere(chosen)) {
        show_text("File is currently active");
      } else if (!exists(chosen)) {
        show_number(kFilMsgBadName);
      } else if (code == kView) {
        fil_view_file(chosen.c_str(), kind);
      } else if (fil_rename_file(chosen.c_str()) == 1) {
        kit::filebox_refresh(f, parts);
      }
      continue;
    }
    // Delete.
    if (!exists(chosen)) {
      show_number(kFilMsgBadName);
    } else if (active_anywhere(chosen)) {
      show_number(kFilMsgDeleteActive);
    } else if (ask("Are you sure you want to delete " + chosen + "?")) {
      if (fil_delete_file(chosen.c_str()) == 1) kit::filebox_refresh(f, parts);
    }
  }
  kit::form_close(f);
  return result;
}

bool fil_env_file_box(const std::string& title, const std::string& start_dir,
                      const std::string& pattern, std::string& chosen) {
  char path[kFilPathBuffer] = {};
  std::memcpy(path, start_dir.data(), std::min<std::size_t>(start_dir.size(), sizeof path - 1));
  const int help = fil_kind_of_pattern(pattern) == 'e' ? kFilHelpEnvironment : kFilHelpView;
  if (fil_file_manager(nullptr, title.c_str(), help, path, int(sizeof path), pattern.c_str()) != 1)
    return false;
  chosen = terminated(path, sizeof path);
  return true;
}
