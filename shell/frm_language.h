// The form-description language: short printf-like texts that describe a form (literal text
// with attributes, fields with templates, variables, field-function tables, names, data strings
// and embedded objects) and are interpreted into the window kit's form.
//
//   FormRecord* f = frm_menu_new();
//   frm_printf(f, "@p[%d,2]@fd2[   OK   ]", row, nullptr, &dlg_button_class, "prompt", "1");
//   frm_menu_end(f);
//   ... set up and run *f (it is the kit's form), then frm_menu_destroy(f).
//
// Arguments are typed C++ values; each is checked against what the text asks of it (an int16
// for "%d", a string for "%s" and data strings, a mutable pointer or nullptr for a variable, a
// field-function table, a window object). A mismatch, or running out of arguments, is a fatal
// program error, as is every syntax error of a form text ("Form kit: Error Number %d in
// frm_printf() %d.").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/kit/form.h"

// ---- Arguments -------------------------------------------------------------------------------
struct FrmArg {
  enum class Kind : std::uint8_t {
    None,      // no argument (past the end of the list)
    Int,       // any integer; `bits` says its C++ width
    Double,
    Str,       // const char*: text only
    Text,      // char*: text, or a character buffer as a field's variable
    Var,       // a pointer to a mutable variable of another type
    ConstPtr,  // a pointer to something constant that is no text (never accepted)
    Null,      // nullptr
    Funcs,     // a field-function table
    Object,    // a window object to embed (the form takes it over)
  };
  Kind kind = Kind::None;
  int bits = 0;
  std::int64_t i = 0;
  double d = 0;
  const char* s = nullptr;
  void* p = nullptr;
  const kit::FieldFuncs* funcs = nullptr;
  std::unique_ptr<kit::Embedded> object;

  FrmArg() = default;
  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  FrmArg(T v) : kind(Kind::Int), bits(int(sizeof(T) * 8)), i(std::int64_t(v)) {
    static_assert(!std::is_same_v<T, bool>, "a bool is no form argument");
  }
  FrmArg(double v) : kind(Kind::Double), d(v) {}
  FrmArg(float v) : kind(Kind::Double), d(v) {}
  FrmArg(std::nullptr_t) : kind(Kind::Null) {}
  // A temporary string lives until the end of the frm_printf call it is written in.
  FrmArg(const std::string& v) : kind(Kind::Str), s(v.c_str()) {}
  template <class T>
  FrmArg(T* v) {
    if (!v) {
      kind = Kind::Null;
    } else if constexpr (std::is_same_v<T, char>) {
      kind = Kind::Text, s = v, p = v;
    } else if constexpr (std::is_same_v<T, const char>) {
      kind = Kind::Str, s = v;
    } else if constexpr (std::is_same_v<std::remove_const_t<T>, kit::FieldFuncs>) {
      kind = Kind::Funcs, funcs = v;
    } else if constexpr (std::is_const_v<T>) {
      kind = Kind::ConstPtr;
    } else {
      kind = Kind::Var, p = static_cast<void*>(v);
    }
  }
  template <class T>
    requires std::is_base_of_v<kit::Embedded, T>
  FrmArg(std::unique_ptr<T>&& v) {
    if (v) kind = Kind::Object, object = std::move(v);
    else kind = Kind::Null;
  }
};

// ---- The description record ------------------------------------------------------------------
// The expansion of the current printf conversion and the argument position of one call.
struct FormExpansionArea {
  char text[512] = {};             // zero-terminated; text[511] is a guard that stays 0
  int read = -1;                   // read position in text, -1 when nothing is left
  FrmArg* args = nullptr;          // the arguments of the current call
  std::size_t arg_count = 0, next_arg = 0;
  std::vector<const char*> data;   // data-string pointers of the field being described
};

// A form description: the kit's form (height rows, width cols, text buffer lines/attrs, field
// table, name table, row extent field_rows) plus what the interpreter keeps between calls.
struct FormRecord : kit::Form {
  std::int16_t flags = 0;           // bit 0: the size must be measured again
  std::int16_t kit_words[2] = {-1, -1};
  std::int16_t calls = 0;           // frm_printf calls on this record so far
  std::int16_t row = 0, col = 0;    // current position
  std::uint8_t attr = 0;            // current attribute
  std::uint8_t last_attr = 0;       // attribute of the last text written
  char* collect = nullptr;          // collection buffer (collect_size + 3 bytes)
  std::int16_t collect_size = 80;
  FormExpansionArea* expansion = nullptr;
};

inline constexpr int kFrmCollectStart = 80;
inline constexpr int kFrmCollectMax = 1020;
inline constexpr int kFrmNameMax = 29;

// A new description, or null when memory fails (nothing is left allocated then).
FormRecord* frm_menu_new();
// Interprets a form text; 1 when all of it was interpreted, 0 when memory failed part-way.
int frm_vprintf(FormRecord* rec, const char* format, FrmArg* args, std::size_t count);
template <class... A>
int frm_printf(FormRecord* rec, const char* format, A&&... a) {
  FrmArg list[] = {FrmArg(std::forward<A>(a))..., FrmArg()};
  return frm_vprintf(rec, format, list, sizeof...(A));
}
// Ends a description (frees the expansion area); fatal error 41 on a null or invalid record.
void frm_menu_end(FormRecord* rec);
// 1 when the record can be used; 0 otherwise, after fatal error 54 for a destroyed one.
int frm_menu_check(const FormRecord* rec);
// Field n in the order of description, null when there is none.
kit::Field* frm_menu_field(FormRecord* rec, int n);
// Destroys the form with its fields and frees the record (null is allowed).
void frm_menu_destroy(FormRecord* rec);

struct FrmDestroy {
  void operator()(FormRecord* rec) const { frm_menu_destroy(rec); }
};
using FormPtr = std::unique_ptr<FormRecord, FrmDestroy>;

// Value of the leading hexadecimal digits (as a 16-bit word), 0 when there are none.
int frm_parse_hex(const char* text);
// Decimal text of a signed 16-bit value into out (at least 7 bytes); returns out.
char* frm_int_to_text(std::int16_t value, char* out);
