/*
 * Checks the display record's default bytes, both label kind tables and the trip from record to
 * form and back. Everything runs on records in memory, so no environment file has to be open. The
 * expected values are the stored format itself: a failure here means existing records would read
 * differently.
 */
#include "records/display_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string hex(const void* p, std::size_t n) {
  std::string out;
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    // Two hex digits and the terminator need three of the four bytes.
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", b[i]);
    out += buf;
  }
  return out;
}

TEST(DisplayParams, DefaultsAreByteExact) {
  DisplayParamRecord r;
  // The pattern exposes a byte the fill forgets: it would show as "aa" instead of its default or
  // zero.
  std::memset(&r, 0xAA, sizeof r);
  env_display_param_fill_defaults(r);
  // Words are little-endian: "1400" is 20, "3200" is 50, and "2a00" and "2900" are the kinds '*'
  // and ')'.
  EXPECT_EQ(hex(&r, sizeof r),
            "78656e766470" "0000" "0101010101" "000000"
            "0100" "1400" "0500" "1400" "3200" "000000000000"
            "0101010101" "000000"
            "0500" "0500" "0500" "1400" "3200" "000000000000"
            "2a00" "2900" "2900" "2900" "2a00" "000000000000");
}

TEST(DisplayParams, KindNamesByTarget) {
  struct Case {
    int code, target;
    const char* text;
  } cases[] = {
      {'*', kLabelTargetLinks, "Name"},     {'*', kLabelTargetNodes, "Name"},
      {'*', kLabelTargetLocations, "Ident"}, {'*', kLabelTargetStops, "Ident"},
      {'(', 1, "None"},   {')', 2, "ID"},      {'+', 3, "City"},    {',', 4, "Stop Num"},
      {'-', 1, "Type"},   {'.', 1, "Distance"}, {'1', 5, "Dest"},   {'2', 5, "Freq"},
      {'3', 5, "Weight"}, {'4', 5, "Volume"},  {'5', 5, "Pieces"},  {'6', 5, "Pallets"},
      {'Z', 1, "ERROR"},  {0, 1, "ERROR"},
  };
  for (const Case& c : cases) EXPECT_STREQ(env_label_kind_name(c.code, c.target), c.text) << c.code;
}

TEST(DisplayParams, KindCodesByPrefix) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {
      {"Name", '*'},   {"Ident", '*'},   {"ID", ')'},     {"City", '+'},  {"Stop Num", ','},
      {"Stop", ','},   {"Type", '-'},    {"Distance", '.'}, {"None", '('}, {"Dest", '1'},
      {"Freq", '2'},   {"Weight", '3'},  {"Volume", '4'}, {"Pieces", '5'}, {"Pallets", '6'},
      {"id", 0},       {"", 0},          {"Sto", 0},      {"IDENT", ')'}, {"ident", 0},   {"ERROR", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(env_label_kind_code(c.text), c.code) << c.text;
}

TEST(DisplayParams, FormRoundTrip) {
  DisplayParamRecord r;
  env_display_param_fill_defaults(r);
  // The two kinds take different ways back: "None" is found in the prefix table and gives '('
  // again, while "ERROR" matches no prefix and leaves 'Z' alone.
  r.label_kind[kLabelLocations] = '(';  // offered by no choice list
  r.label_kind[kLabelOrders] = 'Z';     // known to no one
  DisplayParamForm f;
  env_display_to_form(r, f);
  EXPECT_STREQ(f.label_text[kLabelLinks], "Name");
  EXPECT_STREQ(f.label_text[kLabelLocations], "None");
  EXPECT_STREQ(f.label_text[kLabelOrders], "ERROR");
  EXPECT_STREQ(f.label_text[kLabelStops], "Ident");
  EXPECT_EQ(f.scale[kLayerRoutes], 50);

  // Untouched, the record comes back as it was.
  DisplayParamRecord back = r;
  // back starts as a copy because the form carries neither the key nor the zero bytes, and the
  // comparison covers all 72 bytes.
  env_display_from_form(f, back);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

  // Choosing "Ident" for locations stores '*', which reads "Name" for links and nodes.
  std::strcpy(f.label_text[kLabelLocations], "Ident");
  // shown is indexed by layer and label_scale by label, so this also checks that the two orders
  // are not mixed up.
  f.shown[kLayerNetwork] = 0;
  f.label_scale[kLabelNodes] = 1234;
  env_display_from_form(f, back);
  EXPECT_EQ(back.label_kind[kLabelLocations], '*');
  EXPECT_EQ(back.shown[kLayerNetwork], 0);
  EXPECT_EQ(back.label_scale[kLabelNodes], 1234);
  EXPECT_STREQ(env_label_kind_name(back.label_kind[kLabelLocations], kLabelTargetNodes), "Name");
}

}  // namespace
