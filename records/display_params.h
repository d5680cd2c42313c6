// The environment's display parameter record "xenvdp": which layers of the environment the
// map shows up to which scale, and which labels it writes on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are stored little-endian");

// Layers, in the order of the record's switch and scale arrays.
enum DisplayLayer { kLayerBorders, kLayerLocations, kLayerNetwork, kLayerOrders, kLayerRoutes };
// Labels, in the order of the record's label arrays.
enum DisplayLabel { kLabelLinks, kLabelLocations, kLabelNodes, kLabelOrders, kLabelStops };

#pragma pack(push, 1)
struct DisplayParamRecord {
  char key[6];                    // "xenvdp"
  std::uint8_t zero6[2];
  std::uint8_t shown[5];          // DisplayLayer: 1 shown, 0 not
  std::uint8_t zero13[3];
  std::int16_t scale[5];          // DisplayLayer: largest scale at which the layer is drawn
  std::uint8_t zero26[6];
  std::uint8_t label_shown[5];    // DisplayLabel
  std::uint8_t zero37[3];
  std::int16_t label_scale[5];    // DisplayLabel
  std::uint8_t zero50[6];
  std::int16_t label_kind[5];     // DisplayLabel: kind code in the low byte
  std::uint8_t zero66[6];
};
#pragma pack(pop)
static_assert(sizeof(DisplayParamRecord) == 72);
static_assert(offsetof(DisplayParamRecord, shown) == 8);
static_assert(offsetof(DisplayParamRecord, scale) == 16);
static_assert(offsetof(DisplayParamRecord, label_shown) == 32);
static_assert(offsetof(DisplayParamRecord, label_scale) == 40);
static_assert(offsetof(DisplayParamRecord, label_kind) == 56);

inline constexpr std::string_view kDisplayParamKey = "xenvdp";
inline constexpr int kDisplayParamKeyLen = 6;

// Label targets of the kind texts: the same code reads differently per target.
inline constexpr int kLabelTargetLinks = 1;
inline constexpr int kLabelTargetLocations = 2;
inline constexpr int kLabelTargetNodes = 3;
inline constexpr int kLabelTargetStops = 4;
inline constexpr int kLabelTargetOrders = 5;

// The target of each DisplayLabel, as the form and the map pass it.
int env_label_target(DisplayLabel label);

// Zeroes the record and puts in the key and the defaults (no write).
void env_display_param_fill_defaults(DisplayParamRecord& r);

// The text of a label kind code for a target; "ERROR" for an unknown code.
const char* env_label_kind_name(int code, int target);

// The code of a label kind text (compared by prefix), 0 when it matches none.
int env_label_kind_code(std::string_view text);

// The values the Environment Display Settings form edits, in the form's 16-bit variables.
struct DisplayParamForm {
  std::int16_t shown[5];
  std::int16_t scale[5];
  std::int16_t label_shown[5];
  std::int16_t label_scale[5];
  char label_text[5][9];  // the label kind's text, NUL-terminated
};

// Record -> form variables, and back (after OK). The way back keeps the record's bytes that the
// form does not show.
void env_display_to_form(const DisplayParamRecord& r, DisplayParamForm& f);
void env_display_from_form(const DisplayParamForm& f, DisplayParamRecord& r);

// The pick-field choices of each label row.
const char* env_label_choices(DisplayLabel label);

// Puts the defaults into the record and writes it into the open environment: 0, or 572.
std::int16_t env_display_param_defaults(DisplayParamRecord& r);

// The Environment Display Settings form's data: the stored record (the defaults when the
// environment has none yet) and, after OK, the form's values written back (0, or 572).
std::int16_t env_display_read(DisplayParamRecord& r);
std::int16_t env_display_save(const DisplayParamForm& f, DisplayParamRecord& r);
