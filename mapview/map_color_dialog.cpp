// The " Color Selection " dialog, built on the window kit's form model.
#include <cstring>
#include <string>

#include "mapview/map_colors.h"
#include "platform/kit/fields.h"
#include "platform/kit/form.h"
#include "records/env_file.h"

void map_color_dialog_start(ColorRecord& record);  // map_colors.cpp

namespace {

constexpr std::uint8_t kBoxLine = 0xC4, kBoxSide = 0xB3;
constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;

// A box with its title in the top edge, from (top, left) to (bottom, right) inclusive.
void box(kit::Form& f, int top, int left, int bottom, int right, const char* title, std::uint8_t attr) {
  std::string edge(static_cast<std::size_t>(right - left + 1), static_cast<char>(kBoxLine));
  edge.front() = static_cast<char>(kTopLeft);
  edge.back() = static_cast<char>(kTopRight);
  const std::string t = std::string(" ") + title + " ";
  edge.replace(2, t.size(), t);
  f.put_text(top, left, edge, attr);
  for (int r = top + 1; r < bottom; ++r) {
    f.put_text(r, left, std::string(1, static_cast<char>(kBoxSide)), attr);
    f.put_text(r, right, std::string(1, static_cast<char>(kBoxSide)), attr);
  }
  std::string foot(static_cast<std::size_t>(right - left + 1), static_cast<char>(kBoxLine));
  foot.front() = static_cast<char>(kBottomLeft);
  foot.back() = static_cast<char>(kBottomRight);
  f.put_text(bottom, left, foot, attr);
}

int add(kit::Form& f, const kit::FieldFuncs* funcs, int editable, int width, int row, int col, void* var,
        const char* prompt, const char* list = nullptr) {
  const int n = f.add_field(std::string(static_cast<std::size_t>(editable), kit::kEditable), width, row, col, 2);
  kit::Field& fl = f.field(n);
  fl.funcs = funcs;
  fl.var = var;
  fl.data[0] = prompt;
  if (list) fl.data[1] = list;
  return n;
}

int add_button(kit::Form& f, const char* text, int row, int col, const char* code, const char* prompt) {
  const int n = f.add_field(text, -1, row, col, 2);
  kit::Field& fl = f.field(n);
  fl.funcs = &kit::button_field;
  fl.data[0] = prompt;
  fl.data[1] = code;
  return n;
}

}  // namespace

int map_color_dialog() {
  ColorRecord record;
  map_color_dialog_start(record);
  ColorDialogValues v;
  map_color_dialog_values(record, v);

  const MapColors& c = map_state().colors;
  kit::Form f;
  const std::uint8_t text = c.dialog[0];
  f.c_window = text;
  f.c_field = c.dialog[1];
  f.c_current = c.dialog[3];
  f.c_hot = f.c_hot_current = static_cast<std::uint8_t>(c.hot_key);

  box(f, 0, 1, 6, 29, "Geography", text);
  box(f, 0, 33, 3, 60, "Network", text);
  f.put_text(0, 61, " ", text);  // a blank column before the frame
  box(f, 4, 33, 6, 60, "Text Screen", text);
  box(f, 7, 1, 15, 30, "Menus/Dialog Boxes", text);
  static constexpr const char* kGeo[] = {"Background", "Freeway", "Highway", "Street", "State Border"};
  for (int i = 0; i < 5; ++i) f.put_text(1 + i, 3, kGeo[i], text);
  f.put_text(1, 35, "Node", text);
  f.put_text(2, 35, "Link", text);
  f.put_text(5, 35, "Background", text);
  static constexpr const char* kAttrs[] = {"Background", "Fields", "Border", "Highlight",
                                           "Hot Key", "Buttons", "Button Hot Key"};
  for (int i = 0; i < kAttrRows; ++i) f.put_text(8 + i, 3, kAttrs[i], text);

  static constexpr const char kPickPrompt[] = "Press Any Key For A List";
  for (int i = 0; i < 5; ++i)
    add(f, &kit::pick_list_field, kColorNameWidth, 10, 1 + i, 18, v.colours[i], kPickPrompt, map_color_name_list());
  add(f, &kit::pick_list_field, kColorNameWidth, 10, 1, 47, v.colours[5], kPickPrompt, map_color_name_list());
  add(f, &kit::pick_list_field, kColorNameWidth, 10, 2, 47, v.colours[6], kPickPrompt, map_color_name_list());
  add(f, &kit::pick_list_field, kTextScreenWidth, kTextScreenWidth, 5, 51, v.text_screen, kPickPrompt,
      "Light,Dark");
  for (int i = 0; i < kAttrRows; ++i)
    add(f, &kit::hex_field, 2, 2, 8 + i, 26, &v.attrs[i], "Enter the colour attribute in hexadecimal");
  add_button(f, " Cancel ", 8, 44, "0", "Exit Without Saving");
  add_button(f, "   OK   ", 10, 44, "1", "Save Changes and Exit");
  add_button(f, " Reset  ", 12, 44, "2", "Restore the Default Colors");

  f.win.border = kit::Border::TitlePrompt;
  f.win.title = " Color Selection ";
  f.win.attr = text;
  f.win.border_attr = c.dialog[2];
  f.measure();
  kit::win_centre(f.win);

  const int result = kit::form_run(f);
  if (result == 1) kit::form_store_all(f);
  kit::form_close(f);
  return map_color_dialog_finish(result, v, record);
}
