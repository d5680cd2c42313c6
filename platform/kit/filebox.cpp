/*
 * Builds a file chooser from a directory field, a file name field and two list panes, and wraps it
 * as a ready-made dialog in file_box. The directory field drives both lists: picking a directory
 * or leaving the field with a new one changes its text, and filebox_refresh then searches again
 * and refills the panes. Moving in the file pane copies the name to the file field, and the chosen
 * path is finally joined from the two fields. The panes share the part numbers and the search
 * pattern through one Shared object.
 */
#include "platform/kit/filebox.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/display/keys.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_find.h"
#include "platform/kit/fields.h"
#include "platform/kit/list.h"

namespace kit {

namespace {

// Follows the style already in the path: '/' only when it has slashes and no backslash, otherwise
// the DOS backslash.
char separator_of(std::string_view dir) {
  return dir.find('\\') == std::string_view::npos && dir.find('/') != std::string_view::npos ? '/' : '\\';
}

std::string trimmed(std::string_view s) {
  std::size_t b = s.size();
  while (b > 0 && (s[b - 1] == ' ' || s[b - 1] == 0)) --b;
  std::size_t a = 0;
  while (a < b && s[a] == ' ') ++a;
  return std::string(s.substr(a, b - a));
}

// Nothing is inserted after a colon, because "C:NAME" is relative to the drive's current directory
// and "C:\\NAME" is not. An empty directory gives the bare name.
std::string join(std::string_view dir, std::string_view name) {
  std::string d(dir);
  if (name.empty()) return d;
  if (!d.empty() && d.back() != '\\' && d.back() != '/' && d.back() != ':') d += separator_of(d);
  return d + std::string(name);
}

// Besides "\\" and "C:\\", an empty path and a bare drive such as "C:" count as roots, so no ".."
// is offered for them.
bool is_root(std::string_view dir) {
  return dir.empty() || dir == "\\" || dir == "/" || (dir.size() <= 3 && dir.size() >= 2 && dir[1] == ':');
}

std::string parent_of(std::string_view dir) {
  std::string d(dir);
  while (d.size() > 1 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  const std::size_t cut = d.find_last_of("\\/");
  if (cut == std::string::npos) return d;
  // Keeps the separator when the parent is a root: "C:\\A" gives "C:\\" and "\\A" gives "\\",
  // while "C:\\A\\B" gives "C:\\A". A bare "C:" would mean the drive's current directory instead.
  if (cut == 0 || (cut == 2 && d[1] == ':')) return d.substr(0, cut + 1);
  return d.substr(0, cut);
}

void set_field_text(Form& f, int n, std::string_view text) {
  Field& fl = f.field(n);
  fl.set_value(text);
  // The bound variable is updated along with the text, so a name set from a pane does not depend
  // on a later store. It receives the full blank-padded width.
  if (fl.var) std::memcpy(fl.var, fl.value().data(), std::size_t(fl.editable_count()));
  form_paint_field(f, n);
}

// The cast is unchecked: field n must have a ListWin attached.
ListWin& pane(Form& f, int n) { return static_cast<ListWin&>(*f.field(n).embed); }

void fill_pane(ListWin& l, const std::vector<std::string>& names) {
  l.data.clear();
  for (const auto& nm : names) {
    ListRow r = l.blank_row();
    r.cells[0] = nm.substr(0, std::size_t(kFileBoxPaneCols - 1));
    r.cells[0].resize(std::size_t(kFileBoxPaneCols - 1), ' ');
    l.data.push_back(r);
  }
  // The old position may lie beyond the new, shorter list, so both the scroll and the cursor start
  // over. This does not call on_row, so the file field keeps its text.
  l.top = l.cur = 0;
}

// What the two panes need to know of their form.
struct Shared {
  FileBoxParts parts;
  std::string pattern;
  int ok_code = 1;
};

struct Pane : ListWin {
  std::shared_ptr<Shared> shared;
  Pane(std::shared_ptr<Shared> s)
      : ListWin({{0, kFileBoxPaneCols - 1, false}}, kFileBoxPaneRows, kFileBoxPaneCols - 1), shared(std::move(s)) {}

  // An empty pane still shows that it has the cursor: its first row in the current colour.
  void paint(Form& f, int n, int sc, int sr, bool current) override {
    ListWin::paint(f, n, sc, sr, current);
    // The row is tested here because the clipping arguments of the call below cover columns only.
    if (current && row_count() == 0 && sr >= f.win.inner_row() && sr < f.win.inner_row() + f.win.rows)
      put_text_clipped(sc, sr, std::string(std::size_t(width), ' '), attr_current, f.win.inner_col(),
                       f.win.inner_col() + f.win.cols);
  }
};

std::string row_name(ListWin& l) {
  if (l.cur < 0 || l.cur >= l.row_count()) return "";
  return trimmed(l.cell(l.cur, 0));
}

}  // namespace

std::vector<std::string> filebox_list(std::string_view dos_dir, bool directories, std::string_view pattern) {
  // The DOS search decides what the desk can see: 8.3 names only, upper case, DOS wildcards.
  std::vector<std::string> out;
  const std::string search = join(dos_dir, directories ? "*.*" : pattern);
  dos::FileEntry e{};
  // A DOS search for directories returns ordinary files as well, so the attribute alone does not
  // separate them; the test in the loop does.
  const std::uint8_t attrs = directories ? dos::kAttrDirectory : 0;
  for (int rc = dos::find_first(search, attrs, e); rc == 0; rc = dos::find_next(e)) {
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    const std::string name(e.name, strnlen(e.name, sizeof e.name));
    const bool dir = (e.attributes & dos::kAttrDirectory) != 0;
    if (dir != directories || name == "." || name == "..") continue;
    out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  // Added after sorting so that it stays on top. The search's own ".." entry was skipped above,
  // which leaves exactly one. A failed search yields an empty list, or just this entry.
  if (directories && !is_root(dos_dir)) out.insert(out.begin(), "..");
  return out;
}

void filebox_refresh(Form& f, const FileBoxParts& p) {
  const std::string dir = trimmed(f.field(p.dir).value());
  // The pattern is kept with the pane, so p.files must be a pane made by filebox_add.
  auto& files = static_cast<Pane&>(pane(f, p.files));
  fill_pane(pane(f, p.dirs), filebox_list(dir, true, ""));
  fill_pane(files, filebox_list(dir, false, files.shared->pattern));
  form_paint_field(f, p.dirs);
  form_paint_field(f, p.files);
}

std::string filebox_path(const Form& f, const FileBoxParts& p) {
  const std::string name = trimmed(f.fields[std::size_t(p.file)]->value());
  // Without a file name there is no path, so a directory alone is never returned as a choice.
  if (name.empty()) return "";
  return join(trimmed(f.fields[std::size_t(p.dir)]->value()), name);
}

namespace {

int dir_exit(Form& f, int n) {
  // Runs first because it applies the upper-case format; the directory is then looked up in the
  // form in which it will be stored.
  const int rc = string_field.exit_check(f, n);
  // A directory that is not there would only be listed as an empty one.
  const std::string dir = trimmed(f.field(n).value());
  const auto info = dos::file_info(dir);
  // A blank field is accepted and makes the search relative to the current directory. A refusal
  // returns before the store, so the variable and the lists keep the previous directory.
  if (!dir.empty() && !(info && info->directory())) {
    form_prompt(f, "There is no such directory");
    return 1;
  }
  string_field.store(f, n);
  for (int i = 0; i < f.field_count(); ++i)
    if (auto* p = dynamic_cast<Pane*>(f.field(i).embed.get())) {
      filebox_refresh(f, p->shared->parts);
      break;
    }
  return rc;
}

const FieldFuncs dir_field = {nullptr, dir_exit, string_field.key, string_field.load, string_field.store, 0, nullptr, true};

}  // namespace

// dir_var needs 80 bytes and file_var 12, blank-padded, and both must outlive the form's use of
// them. The directory field shows 29 of its 80 positions and scrolls.
FileBoxParts filebox_add(Form& f, int row, int col, char* dir_var, char* file_var, std::string pattern, int ok_code) {
  auto shared = std::make_shared<Shared>();
  shared->pattern = std::move(pattern);
  shared->ok_code = ok_code;
  // A reference into the shared object, so the field numbers filled in below are also what the
  // pane handlers see when they run.
  FileBoxParts& p = shared->parts;
  f.put_text(row, col, "  Dir", f.c_window);
  f.put_text(row + 1, col, " File", f.c_window);
  p.dir = f.add_field(std::string(80, kEditable), 29, row, col + 6);
  f.field(p.dir).funcs = &dir_field;
  f.field(p.dir).var = dir_var;
  f.field(p.dir).data[0] = "Enter a directory";
  f.field(p.dir).data.resize(3);
  f.field(p.dir).data[2] = "U";
  f.field(p.dir).name = f.add_name("dir");
  p.file = f.add_field(std::string(12, kEditable), 29, row + 1, col + 6);
  f.field(p.file).funcs = &string_field;
  f.field(p.file).var = file_var;
  f.field(p.file).data = {"Enter file name to add", "", "U<_", shared->pattern, "", "43"};
  f.field(p.file).name = f.add_name("file");

  auto make_pane = [&](int pcol, bool dirs) {
    const int n = f.add_field("", 0, row + 2, pcol);
    f.field(n).funcs = &label_field;
    f.field(n).data[0] = "Use + on numeric keypad";
    f.field(n).name = f.add_name("filebox");
    // The lists stand on the form itself, in its own colours; only the current name is lit.
    auto pn = std::make_unique<Pane>(shared);
    pn->attr = f.c_window, pn->attr_current = f.c_current, pn->bar_attr = f.c_window;
    // The handlers keep a plain pointer; the pane that owns them also holds the shared_ptr, so the
    // object lives as long as they do.
    Shared* s = shared.get();
    if (dirs) {
      pn->on_key = [s](Form& form, ListWin& l, std::uint16_t k) {
        if (k != key::Enter && k != key::GreyPlus) return false;
        const std::string name = row_name(l);
        // On an empty pane the key is still taken, and the directory is left alone.
        if (name.empty()) return true;
        const std::string dir = trimmed(form.field(s->parts.dir).value());
        set_field_text(form, s->parts.dir, name == ".." ? parent_of(dir) : join(dir, name));
        filebox_refresh(form, s->parts);
        return true;
      };
    } else {
      // on_row is not given the form, so the handler captures it by reference; the form must stay
      // at the same address while the pane exists.
      pn->on_row = [s, &f](ListWin& l, int) { set_field_text(f, s->parts.file, row_name(l)); };
      pn->on_key = [s](Form& form, ListWin& l, std::uint16_t k) {
        if (k != key::Enter && k != key::GreyPlus) return false;
        if (l.row_count() == 0) return true;
        // Copied again because a freshly filled pane lights its first row without calling on_row.
        // Enter then also ends the form, while the grey plus only takes the name.
        set_field_text(form, s->parts.file, row_name(l));
        if (k == key::Enter) form_end(form, s->ok_code);
        return true;
      };
    }
    f.attach(n, std::move(pn));
    return n;
  };
  p.dirs = make_pane(col, true);
  p.files = make_pane(col + 18, false);
  // Fill the fields and panes from the variables now, so the panes show the start directory.
  f.field(p.dir).funcs->load(f, p.dir);
  f.field(p.file).funcs->load(f, p.file);
  const FileBoxParts parts = p;
  filebox_refresh(f, parts);
  return parts;
}

int file_box(std::string_view title, std::string_view pattern, std::string& path) {
  // Declared before the form, which is bound to them, so they are destroyed after it.
  char dir[80], file[12];
  std::memset(dir, ' ', sizeof dir);
  std::memset(file, ' ', sizeof file);
  const std::size_t cut = path.find_last_of("\\/");
  // A root keeps its separator: "C:\\A.TXT" splits into "C:\\" and "A.TXT", while "C:\\D\\A.TXT"
  // gives "C:\\D". Parts longer than the buffers are cut by the copies below.
  const std::string d = cut == std::string::npos ? path : path.substr(0, cut == 0 || (cut == 2 && path[1] == ':') ? cut + 1 : cut);
  const std::string n = cut == std::string::npos ? "" : path.substr(cut + 1);
  std::memcpy(dir, d.data(), std::min(d.size(), sizeof dir));
  std::memcpy(file, n.data(), std::min(n.size(), sizeof file));
  Form f;
  f.c_window = f.win.attr = 0x1F, f.c_field = 0x70, f.c_current = 0x3F;
  const FileBoxParts parts = filebox_add(f, 0, 0, dir, file, std::string(pattern));
  const int ok = f.add_field("  OK  ", -1, 11, 1, 2);
  f.field(ok).funcs = &button_field, f.field(ok).data = {"Select file and return", "1"};
  const int cancel = f.add_field("Cancel", -1, 11, 29, 2);
  f.field(cancel).funcs = &button_field, f.field(cancel).data = {"Cancel file selection and return", "0"};
  f.set_hot(cancel, 0);
  f.win.border = Border::TitlePrompt;
  f.win.border_attr = 0x1F;
  f.win.title = std::string(title);
  // The size is set before popup_sized, which works out the placement from the window.
  f.win.rows = 12, f.win.cols = 36;
  PopupPlacement place = popup_sized(f.win);
  const std::string t(title);
  popup_place(f, &place, t.c_str(), 0);
  f.current = parts.file;
  const int r = form_run(f);
  // Read from the fields before the form is closed, and only for code 1, so cancelling leaves the
  // caller's path as it was. OK without a file name returns 0, like a cancel.
  if (r == 1) path = filebox_path(f, parts);
  form_close(f);
  return r == 1 && !path.empty() ? 1 : 0;
}

}  // namespace kit
