// The " Order Classes " window: the code-table window pattern over table '3', with the trailer
// types of table '2' offered in ten packed columns.
#include "orders/ui/ord_classes.h"

#include <cctype>
#include <cstring>

#include "locations/ctb_table.h"
#include "locations/ui/ctb_windows.h"
#include "locations/ui/ui_text.h"
#include "records/env_file.h"
#include "shell/field_parse.h"

namespace {

constexpr std::int16_t kMsgBlankDescription = 534, kMsgTrailerTwice = 542, kMsgNotLetter = 715;
constexpr int kHelp = 117;
constexpr int kTrailerCols = 10;
constexpr int kSplitCol = 2, kCompartmentCol = 3, kLoadSeqCol = 4, kFirstTrailerCol = 5;
constexpr char kListPrompt[] = "Press Any Key For A List";

using loc_ui::bytes;
using loc_ui::fitted;
using loc_ui::put_fitted;
using loc_ui::trimmed;

bool blank3(const char* p) { return p[0] == ' ' && p[1] == ' ' && p[2] == ' '; }

// Used trailer slots move left into the blank slots before them, keeping their order.
void pack_trailers(OrderClassEntry& c) {
  int to = 0;
  for (int from = 0; from < kTrailerCols; ++from) {
    if (blank3(c.trailers[from])) continue;
    if (from != to) {
      std::memcpy(c.trailers[to], c.trailers[from], 3);
      std::memset(c.trailers[from], ' ', 3);
    }
    ++to;
  }
}

// A trailer type that is no longer in table '2' leaves every class; the held table changes,
// the file only when the user leaves with OK.
void drop_gone_trailers(CtbWindow& w) {
  OrderClassEntry c;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, '3', &c, &pos, &count);
  ctb_table('a', env_state().file, '2', nullptr, nullptr, nullptr);
  for (std::int16_t i = 0; i < count; ++i) {
    pos = i;
    ctb_table('s', env_state().file, '3', &c, &pos, nullptr);
    bool changed = false;
    for (auto& t : c.trailers) {
      if (blank3(t)) continue;
      TrailerTypeEntry tt;
      std::memset(&tt, ' ', sizeof tt);
      std::memcpy(tt.code, t, 3);
      if (ctb_table('g', env_state().file, '2', &tt, nullptr, nullptr) == 0) continue;
      std::memset(t, ' ', 3);
      changed = true;
    }
    if (!changed) continue;
    pack_trailers(c);
    ctb_table('u', env_state().file, '3', &c, nullptr, nullptr);
  }
  w.refill();
}

// A cell of an order class left: stored into its entry, or the message that keeps the cursor
// in it. The trailer types of a class stay packed to the left, each at most once.
int ord_order_class_field_check(CtbWindow& w, std::uint8_t* e, int col, std::string& text) {
  auto& c = *reinterpret_cast<OrderClassEntry*>(e);
  switch (col) {
    case 1:
      if (trimmed(text).empty()) return int(kMsgBlankDescription);
      put_fitted(c.description, trimmed(text), 20);
      text = bytes(c.description, 20);
      return 0;
    case kSplitCol: {
      const std::string t = trimmed(text);
      c.split = t.empty() ? 'Y' : t[0];
      text = std::string(1, c.split);
      return 0;
    }
    case kCompartmentCol: {
      const char ch = char(std::toupper(static_cast<unsigned char>(text.empty() ? ' ' : text[0])));
      if (ch != ' ' && !(ch >= 'A' && ch <= 'Z')) return int(kMsgNotLetter);
      c.compartment = ch;
      text = std::string(1, ch);
      return 0;
    }
    case kLoadSeqCol: {
      const char ch = text.empty() ? ' ' : text[0];
      if (ch != ' ' && !(ch >= '0' && ch <= '9')) return int(kFldErrNotDigit);
      c.load_sequence = ch;
      return 0;
    }
    default:
      break;
  }
  const int k = col - kFirstTrailerCol;
  if (k < 0 || k >= kTrailerCols) return 0;
  const std::string code = fitted(text, 3);
  const int row = w.list->cur;
  if (!blank3(code.data()))
    for (int other = 0; other < kTrailerCols; ++other)
      if (other != k && fitted(w.list->cell(row, kFirstTrailerCol + other), 3) == code) return int(kMsgTrailerTwice);
  std::memcpy(c.trailers[k], code.data(), 3);
  pack_trailers(c);
  for (int s = 0; s < kTrailerCols; ++s) w.list->cell(row, kFirstTrailerCol + s) = bytes(c.trailers[s], 3);
  text = bytes(c.trailers[k], 3);
  return 0;
}

}  // namespace

std::string ord_trailer_type_pick_list(char* buffer) {
  std::memset(buffer, ' ', kOrdTrailerPickSize);
  TrailerTypeEntry t;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, '2', &t, &pos, &count);
  int at = 0;
  for (std::int16_t i = 0; i < count && i < 50; ++i) {
    pos = i;
    if (ctb_table('s', env_state().file, '2', &t, &pos, nullptr) != 0) break;
    char* item = buffer + at;
    std::memcpy(item, t.code, 3);
    item[3] = ' ';
    std::memcpy(item + 4, t.description, 16);
    item[20] = item[21] = ' ';  // the description is 16 characters, the item has room for 18
    for (int k = 4; k < 22; ++k)
      if (item[k] == ',' || item[k] == '\0') item[k] = ' ';
    item[22] = ',';
    at += 23;
  }
  // The blank item lets the user pick no trailer type.
  std::string list(buffer, std::size_t(at + 22));
  return list;
}

std::string ord_order_class_list(char* buffer) {
  std::memset(buffer, ' ', kOrdClassListSize);
  OrderClassEntry c;
  std::int16_t count = 0, pos = 0;
  ctb_table('a', env_state().file, '3', &c, &pos, &count);
  int at = 0;
  for (std::int16_t i = 0; i < count && i < kOrdClassMost; ++i) {
    pos = i;
    if (ctb_table('s', env_state().file, '3', &c, &pos, nullptr) != 0) break;
    std::memcpy(buffer + at, c.code, 3);
    buffer[at + 3] = ',';
    at += 4;
  }
  // The pick field reads the buffer as text: it ends after the blank item, or the blanks behind
  // it would be one more item as wide as the screen.
  static_assert(kOrdClassMost * 4 + 3 < kOrdClassListSize);
  buffer[at + 3] = '\0';
  return std::string(buffer, std::size_t(at + 3));
}

int ord_order_classes_window() {
  char picks[kOrdTrailerPickSize];
  const std::string trailers = ord_trailer_type_pick_list(picks);
  CtbWindowDef d;
  d.digit = '3';
  d.title = " Order Classes ";
  d.rows = 14, d.cols = 78, d.help = kHelp, d.list_help = kHelp;
  d.heading = "\nClass    Description     Spt L-Seq ------ Compatible Trailer Types -------";
  d.rule_row = 12, d.rule_width = 78, d.button_row = 13;
  d.buttons = ctb_standard_buttons(6, 27, 46, 65);
  d.list_rows = 10, d.list_cols = 74;
  using kit::CellKind;
  d.columns = {ctb_column(0, 3, false, "OrderClass", ""),
               ctb_column(4, 20, true, "Description", "Enter up to 20 characters", CellKind::Text, "", 0, 0, 0, "U<"),
               ctb_column(25, 1, true, "Split", "Space bar toggles", CellKind::Cycle, "Y,N,P"),
               ctb_column(29, 1, true, "Compartment", "Enter a letter or leave blank", CellKind::Text, "", 0, 0, 0, "U"),
               ctb_column(31, 1, true, "LoadSeq", "Enter a number from 0 to 9 or leave blank")};
  for (int k = 0; k < kTrailerCols; ++k)
    d.columns.push_back(ctb_column(34 + 4 * k, 3, true, "", kListPrompt, CellKind::Pick, trailers));
  d.add_title = " Add Order Class ";
  d.add_text = "\n\n  Enter the Order Class ID:  @fd3[###]\n";
  d.add_max = kOrdClassMost;
  d.delete_question = "Delete Order Class %s?";
  d.show = [](CtbWindow&, const std::uint8_t* e, kit::ListRow& row) {
    const auto& c = *reinterpret_cast<const OrderClassEntry*>(e);
    row.cells = {bytes(c.code, 3), bytes(c.description, 20), std::string(1, c.split),
                 std::string(1, c.compartment), std::string(1, c.load_sequence)};
    for (const auto& t : c.trailers) row.cells.push_back(bytes(t, 3));
  };
  d.convert = ord_order_class_field_check;
  d.fresh = [](std::uint8_t* e) { reinterpret_cast<OrderClassEntry*>(e)->split = 'Y'; };
  d.on_open = drop_gone_trailers;
  return ctb_run_window(d);
}

void ord_order_classes() { ord_order_classes_window(); }
