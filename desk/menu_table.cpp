/*
 * Turns a flat table of labels and codes into the desk's menu bar with its pull-downs, runs that
 * bar, and runs the pop-up sub-menus from a second stored table. The builder walks the rows once,
 * gathering items into a pull-down form until an end row, then hands that form to the bar under
 * its title. Running the bar gives the code stored in the chosen row, while running a pop-up gives
 * a position in its label list.
 */
#include "desk/menu_table.h"

#include "platform/kit/fields.h"
#include "platform/kit/menu.h"
#include "platform/kit/screen.h"
#include "desk/menu_dialogs.h"

namespace {

// A row's code is what running the bar returns, so a row may move without changing its meaning,
// but its code must stay unique and non-zero, because 0 stands for Esc. The '>' is only label
// text: the sub pointer is null in every row, and the pop-ups are run separately through
// app_popup.
constexpr MenuBarEntry kMain[] = {
    {"@Display", nullptr, 0},
    {"@Current Settings  ", nullptr, 1},
    {"Selective @Label  >", nullptr, 2},
    {"Zoom @Box          ", nullptr, 3},
    {"Zoom @In           ", nullptr, 4},
    {"Zoom @Out          ", nullptr, 5},
    {"@Goto              ", nullptr, 6},
    {"@Scroll            ", nullptr, 7},
    {"@Reset             ", nullptr, 8},
    {"@Print Screen      ", nullptr, 9},
    {"@Default Settings >", nullptr, 10},
    {"E@xit              ", nullptr, 11},
    {nullptr, nullptr, 0},
    {"@Map", nullptr, 0},
    {"@File           ", nullptr, 21},
    {"@Parameters     ", nullptr, 22},
    {"@Highlight Road ", nullptr, 23},
    {nullptr, nullptr, 0},
    {"@Environment", nullptr, 0},
    {"@File                   ", nullptr, 31},
    {"@Parameters             ", nullptr, 32},
    {"@Trailer Types          ", nullptr, 33},
    {"Tra@ctor Types          ", nullptr, 34},
    {"@Route Classes          ", nullptr, 35},
    {"@Order Classes          ", nullptr, 36},
    {"@Loc Zone Compatibility ", nullptr, 37},
    {"T@ime Zones             ", nullptr, 38},
    {nullptr, nullptr, 0},
    {"@Network", nullptr, 0},
    {"L@ist           ", nullptr, 41},
    {"@Parameters     ", nullptr, 42},
    {"@Nodes         >", nullptr, 43},
    {"@Links         >", nullptr, 44},
    {"@Travel Path   >", nullptr, 45},
    {nullptr, nullptr, 0},
    {"@Location", nullptr, 0},
    {"L@ist                ", nullptr, 51},
    {"@Parameters          ", nullptr, 52},
    {"@Edit                ", nullptr, 53},
    {"@Add                 ", nullptr, 54},
    {"@Move                ", nullptr, 55},
    {"@Delete              ", nullptr, 56},
    {"@Zone               >", nullptr, 57},
    {"@Connect to Network  ", nullptr, 58},
    {nullptr, nullptr, 0},
    {"@Order", nullptr, 0},
    {"@File                ", nullptr, 61},
    {"L@ist                ", nullptr, 62},
    {"@Edit                ", nullptr, 63},
    {"@Add to File         ", nullptr, 64},
    {"Add to @Route        ", nullptr, 65},
    {"@Delete              ", nullptr, 66},
    {"@Zone Information    ", nullptr, 67},
    {nullptr, nullptr, 0},
    {"@Route", nullptr, 0},
    {"@File          ", nullptr, 71},
    {"L@ist          ", nullptr, 72},
    {"@Parameters    ", nullptr, 73},
    {"Filte@r        ", nullptr, 74},
    {"S@can          ", nullptr, 75},
    {"Show @Detail   ", nullptr, 76},
    {"@Edit          ", nullptr, 77},
    {"@Stops        >", nullptr, 78},
    {"@Orders       >", nullptr, 79},
    {"@Travel Path   ", nullptr, 80},
    {"@Locate Truck  ", nullptr, 81},
    {"@Build         ", nullptr, 82},
    {nullptr, nullptr, 0},
    {"O@perations", nullptr, 0},
    {"@Router         > ", nullptr, 91},
    {"Re@ports        > ", nullptr, 92},
    {"Site @Analysis    ", nullptr, 93},
    {"Travel @Matrix    ", nullptr, 94},
    {"@Import/Export  > ", nullptr, 95},
    {"@Export to DBF    ", nullptr, 96},
    {"Re@source Module  ", nullptr, 97},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
};

// The bar holds its pull-downs; a row count guards the walk against a table without its ending.
std::unique_ptr<kit::Form> build(const MenuBarEntry* table, int rows, const MenuBarStyle& st) {
  // Row 0 is read as the first title, so the table needs at least that row and one more for the
  // loop to start on.
  if (table == nullptr || rows < 2 || table[0].label == nullptr) return nullptr;
  auto bar = std::make_unique<kit::Form>();
  std::unique_ptr<kit::Form> pull;
  int title = 0;
  // Starts at 1 because row 0 is already the current title. The index is also moved on inside the
  // body, when an end row is followed by another title.
  for (int i = 1; i < rows; ++i) {
    const MenuBarEntry& row = table[i];
    if (row.label != nullptr) {
      // The form is made only when an item turns up, so a null pull at an end row means the title
      // had no items.
      if (!pull) pull = std::make_unique<kit::Form>();
      // The cast only drops const to fit the kit's parameter. The main table is constexpr, so
      // nothing may be written through this pointer.
      kit::menu_add_item(*pull, row.label, row.code, const_cast<MenuBarEntry*>(row.sub));
      continue;
    }
    if (!pull) return nullptr;  // a title without items
    pull->c_field = pull->c_window = st.colour_a;
    pull->c_current = st.colour_b;
    pull->win.border = st.border;
    pull->win.border_attr = st.border_colour;
    pull->win.attr = st.colour_a;
    // The title row's code doubles as the pull-down's help number; it is 0 for every title of the
    // main table.
    pull->help = table[title].code;
    pull->measure();
    kit::menu_bar_add(*bar, table[title].label, std::move(pull));
    // Leaves pull null whatever the call did with the moved pointer, so the next item row starts a
    // new form.
    pull.reset();
    // The next row is read to tell a new title from the end of the bar, so an end row in last
    // place makes the table malformed.
    if (i + 1 >= rows) return nullptr;
    if (table[i + 1].label == nullptr) {
      bar->c_field = bar->c_window = st.colour_a;
      bar->c_current = st.colour_b;
      bar->win.border = kit::Border::None;
      bar->win.attr = st.colour_a;
      bar->win.row = 1, bar->win.col = 0;
      bar->win.rows = 1, bar->win.cols = kit::kColumns;
      bar->rows = 1;
      bar->cols = kit::kColumns;
      bar->help = table[0].code;
      kit::menu_bar_place(*bar);
      // Comes after the last pull-down was added, because it colours the child forms through the
      // bar's fields.
      app_menu_bar_hot_colours(*bar, st.hot_current, st.hot);
      return bar;
    }
    // Steps onto the next title, and the loop's own increment then goes to its first item. In the
    // main table row 12 ends Display, so title becomes 13 (Map) and the walk goes on at row 14.
    title = ++i;
    if (i >= rows) return nullptr;
  }
  // Reached when the rows run out in the middle of a pull-down, with no end row after its items.
  return nullptr;
}

}  // namespace

const MenuBarEntry* app_main_menu_table() { return kMain; }
int app_main_menu_rows() { return int(sizeof kMain / sizeof kMain[0]); }

// The main table is recognised by its address, so a copy of it counts as any other table and is
// walked up to the larger limit.
std::unique_ptr<kit::Form> app_menu_bar_build(const MenuBarEntry* table, const MenuBarStyle& style) {
  // Only the main table is known by size; any other table must end itself.
  const int rows = table == kMain ? app_main_menu_rows() : 4096;
  return build(table, rows, style);
}

void app_menu_bar_hot_colours(kit::Form& bar, std::uint8_t current, std::uint8_t others) {
  bar.c_hot_current = current, bar.c_hot = others;
  for (auto& f : bar.fields) {
    if (f->child) f->child->c_hot_current = current, f->child->c_hot = others;
  }
}

// The user pointer is cleared once per run, not once per round. MenuAgain is handled here and
// never reaches the caller.
int app_menu_bar_run(kit::Form& bar) {
  bar.user = nullptr;
  int r;
  do {
    r = kit::menu_bar_run(bar);
  } while (r == kit::result::MenuAgain);
  return r;
}

const PopupMenuDef& app_popup_def(Popup which) {
  // The entries must stand in the order of the Popup enumerators, because the enumerator's value
  // is the index. A hot index counts from 0 and includes the leading blank: 2 in " Links     " is
  // the 'i'. The width is the full label length, 11 for " Nodes     ".
  static const PopupMenuDef kDefs[] = {
      {" Selective Labels ",
       {" Nodes     ", " Links     ", " Locations ", " Orders    ", " Stops     ", " Map Data  "},
       {1, 2, 1, 1, 1, 1}, 11, 13},
      {" Goto ", {" Show Environment    ", " Specify Focal Point "}, {6, 1}, 20, 76},
      {" Default Display Settings ",
       {" Graphics                ", " Environment             ", " Map                     ",
        " Colors                  ", " Location Type Colors    "},
       {1, 1, 1, 1, 1}, 25, 12},
      {" Nodes ", {" Edit   ", " Add    ", " Move   ", " Delete "}, {1, 1, 1, 1}, 8, 6},
      {" Links ", {" Edit  ", " Add   ", " Merge ", " Split "}, {1, 1, 1, 1}, 7, 7},
      {" Show Path ",
       {" Draw Path (Use Mouse)  ", " Draw Path (Enter ID's) ", " List Path Detail       "},
       {1, 2, 1}, 24, 8},
      {" Zone ", {" Define Zone         ", " Display Zone Colors "}, {1, 2}, 21, 5},
      {" Stops ", {" Scan   ", " Add    ", " Move   ", " Delete "}, {1, 1, 1, 1}, 8, 9},
      {" Orders ", {" Delete ", " Move   "}, {1, 1}, 8, 14},
      {" Router ", {" Run            ", " View Log File  "}, {1, 1}, 16, 10},
      {" Reports ", {" Environment  ", " Routes       ", " Orders       "}, {1, 1, 1}, 14, 2},
      {" Import/Export ",
       {" Trip Data     ", " Locations     ", " Orders        ", " Routes        "},
       {1, 1, 1, 1}, 15, 3},
      {" Selective Labeling ", {" Erase All Labels ", " Label Roads      ", " Label Landmarks  "},
       {1, 7, 1}, 18, 4},
  };
  return kDefs[static_cast<int>(which)];
}

// The result counts from 1, so choice r is labels[r - 1]: 3 from the Nodes menu is " Move   ".
// Test for 0 before using it as an index.
int app_popup(Popup which) {
  const PopupMenuDef& d = app_popup_def(which);
  return desk_pick_menu(d.title, d.labels, d.hot, d.width, d.help);
}

// These wrappers pass on the position in the label list, so inserting a label before others
// renumbers the choices their callers act on.
int app_menu_selective_labels() { return app_popup(Popup::SelectiveLabels); }
int app_menu_goto() { return app_popup(Popup::Goto); }
int app_menu_default_display() { return app_popup(Popup::DefaultDisplay); }
int app_menu_nodes() { return app_popup(Popup::Nodes); }
int app_menu_links() { return app_popup(Popup::Links); }
int app_menu_show_path() { return app_popup(Popup::ShowPath); }
int app_menu_zone() { return app_popup(Popup::Zone); }
int app_menu_stops() { return app_popup(Popup::Stops); }
int app_menu_orders() { return app_popup(Popup::Orders); }
int app_menu_router() { return app_popup(Popup::Router); }
int app_menu_reports() { return app_popup(Popup::Reports); }
