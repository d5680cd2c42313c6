// Map colours: the environment's parameter record "color", the program's table of drawing
// colours filled from it, the route colours, and the " Color Selection " dialog.
#pragma once

#include <cstdint>

#include "mapview/map_state.h"
#include "records/record_layout.h"

#pragma pack(push, 1)
struct ColorRecord {
  char key[5];                   // "color"
  char reserved5;
  std::int16_t background;       // colours: palette indexes 0..15
  std::int16_t freeway;
  std::int16_t highway;
  std::int16_t street;
  std::int16_t node;
  std::int16_t link;
  std::int16_t menu_background;  // attributes: background high nibble, foreground low
  std::int16_t border;
  std::int16_t fields;
  std::int16_t highlight;
  std::int16_t hot_key;
  std::int16_t buttons;
  std::int16_t button_hot_key;
  std::int16_t state_border;     // a colour
  char text_screen;              // 'L' light, 'D' dark
  char reserved35;
  std::int16_t kept[17];         // carried with the record, not used for drawing
};
#pragma pack(pop)
static_assert(sizeof(ColorRecord) == 70);
KV_FIELD_AT(ColorRecord, background, 6);
KV_FIELD_AT(ColorRecord, link, 16);
KV_FIELD_AT(ColorRecord, menu_background, 18);
KV_FIELD_AT(ColorRecord, border, 20);
KV_FIELD_AT(ColorRecord, fields, 22);
KV_FIELD_AT(ColorRecord, highlight, 24);
KV_FIELD_AT(ColorRecord, hot_key, 26);
KV_FIELD_AT(ColorRecord, buttons, 28);
KV_FIELD_AT(ColorRecord, button_hot_key, 30);
KV_FIELD_AT(ColorRecord, state_border, 32);
KV_FIELD_AT(ColorRecord, text_screen, 34);
KV_FIELD_AT(ColorRecord, kept, 36);

inline constexpr int kColorRecordSize = 70;
inline constexpr int kMsgColorDefaultsNotWritten = 571;
inline constexpr int kMsgColorNotWritten = 572;

// Fills the record's defaults without writing it.
void map_color_record_defaults(ColorRecord& record);
// Fills the defaults and writes the record to the open environment: 1, or 0 when no
// environment is open or the write fails.
int map_color_defaults(ColorRecord& record);

// Table from record. A colour outside 0..15, an attribute outside 0..255 or a letter other than
// 'L' or 'D' (a damaged record) takes that field's default. Returns the text screen letter.
char map_colors_from_record(const ColorRecord& record, MapColors& table);
// Record from table and text screen letter; the record's kept words are left as they are.
void map_colors_to_record(const MapColors& table, char text_screen, ColorRecord& record);
// The route colours 15, 9, 14, 8, 13, 5, 11, 2; after the dialog the first that equals the map
// background becomes 0 (7 when the background is 0), so no route is drawn in it.
void map_set_route_colors(MapColors& table, bool after_dialog);

// Hands the table's dialog colours and hot key colour to the desk's colour scheme, which every
// form and pop-up takes its colours from.
void map_apply_dialog_colours(const MapColors& table);

// Reads the record of the open environment into the table (defaults written when it is missing,
// message 571 when that fails) and sets the route colours; with no environment open the
// defaults go straight into the table. Returns 2.
int map_load_colors();

// ---- The dialog -----------------------------------------------------------------------------
inline constexpr int kColorNameWidth = 16;  // longest colour name
inline constexpr int kTextScreenWidth = 6;
inline constexpr int kColorRows = 7;        // Background, Freeway, Highway, Street, State Border,
                                            // Node, Link
inline constexpr int kAttrRows = 7;         // Background, Fields, Border, Highlight, Hot Key,
                                            // Buttons, Button Hot Key

// The dialog's variables, in tab order.
struct ColorDialogValues {
  char colours[kColorRows][kColorNameWidth];
  char text_screen[kTextScreenWidth];
  std::int16_t attrs[kAttrRows];
};

// The name of colour 0..15 ("0  BLACK" .. "15 WHITE"), nullptr for anything else.
const char* map_color_name(int colour);
// The comma list of the sixteen names for the pick fields.
const char* map_color_name_list();
// The number that leads a colour field's text; -1 when it is not 0..15.
int map_color_from_text(const char* text, int width);

void map_color_dialog_values(const ColorRecord& record, ColorDialogValues& values);
// Takes the fields into the record; a field that holds no valid value keeps the record's.
void map_color_dialog_take(const ColorDialogValues& values, ColorRecord& record);
// What the dialog does once the form has ended with `result`: 0 nothing, 2 the defaults,
// 1 the fields; on 1 or 2 the table, the environment header and the record are written
// (message 572 when a write fails) and the route colours set. Returns `result` (0 for an
// unknown result).
int map_color_dialog_finish(int result, const ColorDialogValues& values, ColorRecord& record);
// The " Color Selection " dialog: the form's result (0 Cancel/Escape, 1 OK, 2 Reset).
int map_color_dialog();
