// Forms: literal text with colour attributes plus fields, opened in a window and run modally.
//
// A form is built the way the form-description language describes it: text written at rows and
// columns with an attribute, and fields made from a template whose editable positions are the
// code kEditable, each with a variable, a field-function table, data strings, a name, a hot
// letter, colours and optionally an object embedded below it. Field numbers are the order of
// creation, counted from 0. The field-function table decides what kind of field it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/window.h"

namespace kit {

inline constexpr char kEditable = 2;  // an editable position in a field template
// What a destroyed description holds in its height and width, so that a stale use is caught.
inline constexpr int kDestroyed = -555;

// Result codes a modal run returns besides 0 (Esc), button codes and field number + 1.
namespace result {
inline constexpr int Esc = 0;
inline constexpr int NeighbourUp = 17933;     // Shift-Tab off the first field, Ctrl-Up
inline constexpr int NeighbourDown = 17934;   // Ctrl-Down
inline constexpr int NeighbourRight = 17935;  // Ctrl-Right
inline constexpr int NeighbourLeft = 17936;   // Ctrl-Left
inline constexpr int NeighbourNext = 17937;   // Tab off the last field
inline constexpr int F2 = 320;
inline constexpr int F3 = 1;
inline constexpr int MenuAgain = 17929;       // a menu bar asks to be run again
inline constexpr int MouseEvent = 17924;      // what a mouse read reports
}  // namespace result

struct Form;
struct Field;

// What a field type tells its form through Form::on_notify.
namespace notify {
inline constexpr int ChoiceMade = 10001;  // a choice was made in a field's pop-up list
}

// The field-function table: the kit's field types are such tables, and the program adds its own.
// Every entry may be null (nothing to do). Exit check: 0 lets the cursor leave, anything else
// keeps it in the field. Key: true when the field took the key.
struct FieldFuncs {
  void (*entry)(Form&, int field) = nullptr;
  int (*exit_check)(Form&, int field) = nullptr;
  bool (*key)(Form&, int field, std::uint16_t key) = nullptr;
  void (*load)(Form&, int field) = nullptr;   // variable -> field text
  void (*store)(Form&, int field) = nullptr;  // field text -> variable
  int var_size = 0;
  // A mouse click on the field (after it became current); true when taken.
  bool (*click)(Form&, int field, bool double_click) = nullptr;
  bool editable = true;  // shows a cursor and takes typed characters at editable positions
};

// An object shown inside a field's area (list, text list, picture, file-box pane).
struct Embedded {
  virtual ~Embedded() = default;
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  // Paints at screen cell (col, row), clipped to [clip_left, clip_right) columns.
  virtual void paint(Form& form, int field, int screen_col, int screen_row, bool current) = 0;
  virtual bool key(Form&, int, std::uint16_t) { return false; }
  // A click at a row and column relative to the object's top-left cell.
  virtual bool click(Form&, int, int, int, bool) { return false; }
};

struct Field {
  std::string tmpl;   // template: literal characters and kEditable positions
  std::string text;   // what the field shows: literals and the typed characters
  int width = 0;      // display width (the template may be longer: the field scrolls)
  int row = 0, col = 0;
  std::vector<std::string> data;  // data strings: 0 prompt, 1 code or list, 2 format letters ...
  void* var = nullptr;
  const FieldFuncs* funcs = nullptr;
  int name = -1;      // index into the form's name table
  bool protect = false;         // the cursor skips the field
  bool own_colours = false;
  std::uint8_t colour = 0x70, colour_current = 0x3F;  // used with own_colours
  int hot = -1;       // hot letter: character index in the text
  std::unique_ptr<Embedded> embed;  // owned object shown in the field's area
  Form* child = nullptr;            // a form opened from the field (pull-down of a menu bar)
  int code = -1;      // menu entry: item code
  void* user = nullptr;             // menu entry: the program's sub-table
  // Number fields.
  std::int32_t lo = -2147483647 - 1, hi = 2147483647;
  int decimals = 0;
  // Editing state (the rules are edit_key's, fields.h).
  int cursor = 0;     // index into text of the character under the cursor; text.size(): after the last
  int offset = 0;     // first shown character when the template is wider than the field
  bool fresh = true;  // no key typed since the field was entered

  int height() const { return embed ? std::max(1, embed->rows()) : 1; }
  int shown_width() const { return embed ? std::max(1, embed->cols()) : width; }
  bool has_editable() const { return tmpl.find(kEditable) != std::string::npos; }
  // The characters at editable positions, in order.
  std::string value() const;
  void set_value(std::string_view v);  // fills editable positions, blank-padded
  int editable_count() const;
  std::string_view datum(std::size_t i) const {
    return i < data.size() ? std::string_view(data[i]) : std::string_view();
  }
};

// Mouse event as the kit reports it: screen pixels and the driver's event bits
// (2 left pressed, 4 left released, 8 right pressed, 16 right released, 32/64 middle).
struct MouseEvent {
  int x = 0, y = 0;
  int mask = 0;
  int buttons = 0;  // the buttons held after the event (1 left, 2 right, 4 middle)
  bool double_click = false;
};

// One read of the kit's input: a key code, a mouse event (code result::MouseEvent) or a close.
struct Input {
  int code = 0;  // key code, result::MouseEvent, or -1 when the display asks to close
  MouseEvent mouse;
};
Input read_input(int timeout_ms = -1);
// Sees every input before the kit acts on it, the close request (code -1) included; returning
// true swallows it (scripts and tests use this to look at the screen at a chosen moment).
void set_input_hook(std::function<bool(const Input&)> hook);

// Where a pop-up wants to be, in screen pixels of the character box: a negative width or height
// (or a width of 0) asks for the content's size, a negative left or top for centring.
struct PopupPlacement {
  int width = -1, height = -1;
  int x = -1, y = -1;
};

// How a pop-up is placed (bits of the placement flags).
namespace popup_flag {
inline constexpr int TextFit = 1;     // a text pop-up whose lines are fitted to the width
inline constexpr int KeepWidth = 2;   // the fitted width becomes the requested width
inline constexpr int NoResize = 4;    // the window keeps the size it was given
inline constexpr int OnDisplay = 8;   // keep it on the display at any price, with scroll bars
}  // namespace popup_flag

struct Form {
  // ---- Description ----
  int rows = 1, cols = 0;       // measured size of the description
  std::vector<std::string> lines;                 // literal text per row
  std::vector<std::vector<std::uint8_t>> attrs;   // attribute per character
  std::vector<std::unique_ptr<Field>> fields;
  std::vector<std::string> names;
  int field_rows = 0;           // row extent of the fields

  // ---- Look ----
  Window win;
  std::uint8_t c_field = 0x70, c_window = 0x07, c_current = 0x3F;
  std::uint8_t c_hot = 0x0F, c_hot_current = 0x0F;
  int help = 0;                 // help number (0: none)
  PopupPlacement popup;         // where the form goes when it is shown without a place

  // ---- Run state ----
  int current = 0;
  int exit_code = 0;
  bool done = false;
  bool painted = false;
  int top = 0, left = 0;        // first shown row and column of the description
  bool leaving_by_mouse = false;
  bool bars_by_owner = false;   // an embedded object keeps the scroll bars itself

  // ---- Slots the program fills ----
  std::function<int(Form&, std::uint16_t key)> special_keys;  // 1 when handled
  std::function<void(Form&, int field)> on_field_enter;
  std::function<int(Form&, int field)> before_field_leave;    // nonzero keeps the cursor there
  std::function<int(Form&, int code)> leave_check;            // nonzero refuses to end the form
  std::function<int(Form&, const MouseEvent&)> mouse_handler; // 1 when handled
  // Notifications of the program's own field types (notify::ChoiceMade from a pick list).
  std::function<void(Form&, int field, int code)> on_notify;
  Form* neighbour = nullptr;
  Form* parent = nullptr;       // the form whose border shows this form's prompts
  void* user = nullptr;         // the program's data slot
  std::vector<std::unique_ptr<Form>> owned;  // child forms that live and die with this one

  Form();
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // ---- Building ----
  // Writes literal text with an attribute at a row and column of the description; a tab moves
  // on to the next stop of eight columns. Returns the column just after the text.
  int put_text(int row, int col, std::string_view text, std::uint8_t attr);
  void set_attr(int row, int col, std::uint8_t attr);
  // Creates a field from a template (display width -1: the template's length) and places it;
  // -1 when memory is refused.
  int add_field(std::string_view tmpl, int width, int row, int col, std::size_t data_slots = 1);
  int add_name(std::string_view name);  // index in the name table, -1 when memory is refused
  void attach(int field, std::unique_ptr<Embedded> object);
  void set_hot(int field, int index);   // ignored outside 0..15 or beyond the text
  Field& field(int n) { return *fields[std::size_t(n)]; }
  int field_count() const { return int(fields.size()); }
  // Field by name, -1 when none; rename and re-type at run time.
  int find(std::string_view name) const;
  std::string_view name_of(int field) const;
  void rename(int field, std::string_view name);
  void retype(int field, const FieldFuncs* funcs);
  // Fits the window's inside to the description (used before opening).
  void measure();
  // Takes the form off the screen, frees its description and fields, and marks height and
  // width kDestroyed.
  void destroy();
  bool destroyed() const { return rows == kDestroyed || cols == kDestroyed; }
};

// ---- Showing ----
void form_paint(Form& f);            // shows the window and paints everything (no run)
void form_paint_field(Form& f, int field);
void form_hide(Form& f);             // takes the window off the screen, the form lives on
void form_close(Form& f);            // hides and resets the run state
void form_load_all(Form& f);         // every field's load function
void form_store_all(Form& f);

// ---- Running ----
// Runs the form until a field, a key handler or the kit ends it; returns its exit code.
int form_run(Form& f);
void form_end(Form& f, int code);    // ends the run with a code (for handlers)
// Moves the cursor; false when there is no such field or the current one refuses to be left.
bool form_goto(Form& f, int field);
bool form_next(Form& f);
bool form_prev(Form& f);
bool form_first(Form& f);
bool form_last(Form& f);
enum class Dir { Left, Right, Up, Down };
bool form_move(Form& f, Dir d);
// Shows a prompt in the border of the form's prompt window.
void form_prompt(Form& f, std::string_view text);
// The field at a screen cell, -1 when none.
int form_field_at(const Form& f, int col, int row);
// Screen cell of a description position.
int form_screen_col(const Form& f, int col);
int form_screen_row(const Form& f, int row);

// Pop-up placement. The program decides how its pop-ups are sized and placed: every pop-up the
// kit shows (menus, message boxes, the status pop-up, text pop-ups, forms shown without a place)
// goes through the placer it registers. Without one the kit fits the window to its content and
// title and centres it, or keeps it on the screen at the requested place.
using PopupPlacer = std::function<int(PopupPlacement* style, const char* title, Form& form, int flags)>;
void set_popup_placer(PopupPlacer placer);
const PopupPlacer& popup_placer();
void popup_place(Form& form, PopupPlacement* style, const char* title, int flags);
// A placement that keeps the window's present outer size and asks for centring.
PopupPlacement popup_sized(const Window& w);

// Help: the look-up the run calls on F1 with the form's help number and the current field
// number + 1; it fills a title and text, false when there is no help.
using HelpLookup = std::function<bool(int help, int field, std::string& title, std::string& text)>;
void set_help_lookup(HelpLookup lookup);
const HelpLookup& help_lookup();

}  // namespace kit
