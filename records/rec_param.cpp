/*
 * Gives the lengths of parameter and command records and fills such records with default values. A
 * record is a plain byte buffer whose leading bytes are its key; the key selects the length, and
 * for a command also the set of defaults. Defaults are laid over a blank-filled body, so an offset
 * that is not set stays blank. A few values are taken from the environment header instead of being
 * constants.
 */
#include "records/rec_param.h"

#include <cstring>
#include <string_view>
#include <utility>


namespace {

struct ParamKey {
  const char* key;
  int length;
};

constexpr ParamKey kXKeys[] = {
    {"xgrpar", 184}, {"xgrenv", 200}, {"xkartp", 68}, {"xkvlmp", 56},
    {"xenvdp", 72},  {"xlocty", 156}, {"xdigit", 84},
};

struct CommandKey {
  const char* key;
  int length;
};

// Keys are compared over eight bytes, so shorter names are padded with blanks; comrtrad fills all
// eight.
constexpr CommandKey kCommands[] = {
    {"commtx  ", 10},  {"comrtr  ", 220}, {"comrpte ", 52},  {"comrpto ", 139}, {"comrtrad", 74},
    {"comrptr ", 211}, {"comitfr ", 62},  {"comren  ", 440}, {"comdisp ", 39},
};

// Copies the bytes, so the offset need not be aligned for a 16-bit value.
void put_word(std::uint8_t* r, int at, std::int16_t v) { std::memcpy(r + at, &v, 2); }

}  // namespace

// The record is read only for types x and z, where at least its first six bytes must be readable;
// other types may pass any pointer. An unknown type or key gives 0.
int rec_param_length(char type, const void* record_ptr) {
  const auto* r = static_cast<const char*>(record_ptr);
  switch (type) {
    case 'p': return 432;
    case 'm': return 52;
    case 'b': return 200;
    case 'c': return 70;
    case 'x':
    case 'z':
      for (const ParamKey& x : kXKeys)
        if (std::memcmp(r, x.key, 6) == 0) return x.length;
      if (std::memcmp(r, "zon", 3) == 0) return 96;
      return 0;
    default: return 0;
  }
}

int rec_command_length(const void* record) {
  for (const CommandKey& c : kCommands)
    if (std::memcmp(record, c.key, 8) == 0) return c.length;
  return 0;
}

// The caller puts the eight-byte key in the record first and provides room for the full length of
// that command. An unknown key leaves the record untouched.
void rec_command_defaults(void* record_ptr, const EnvHeader& header) {
  auto* r = static_cast<std::uint8_t*>(record_ptr);
  const int length = rec_command_length(r);
  if (length == 0) return;
  std::memset(r + 8, ' ', static_cast<std::size_t>(length - 8));
  auto set = [&](int at, char c) { r[at] = static_cast<std::uint8_t>(c); };
  // Both ends are included: fill_n(9, 33) sets 25 bytes.
  auto fill_n = [&](int from, int to) { std::memset(r + from, 'N', static_cast<std::size_t>(to - from + 1)); };
  const std::string_view key(reinterpret_cast<const char*>(r), 8);
  if (key == "commtx  ") {
    set(8, 'N');
    set(9, 'C');
  } else if (key == "comrtr  ") {
    set(8, 'N');
    set(152, '1'); set(153, 'F'); r[154] = 1;
    set(168, '1'); set(169, 'N'); set(170, 'Y'); r[171] = 0;
    r[189] = 1; r[191] = 0; r[192] = 0; r[193] = 0;
    set(211, 'N'); set(216, 'Y'); set(217, 'Y'); set(218, 'N'); set(219, 'N');
    r[190] = static_cast<std::uint8_t>(header.network_criterion);
    // Clears bytes 184 to 188 and stops just short of byte 189, which was set to 1 above.
    std::memset(r + 184, 0, 5);
    put_word(r, 158, 1);
    put_word(r, 172, 0); put_word(r, 174, 0); put_word(r, 180, 0); put_word(r, 182, 0);
    put_word(r, 204, 100); put_word(r, 206, 0); put_word(r, 212, 1); put_word(r, 214, 0);
    // Criterion D puts 10 at offset 176 and 0 at 178; any other criterion swaps the two.
    const bool by_distance = header.network_criterion == 'D';
    put_word(r, 176, by_distance ? 10 : 0);
    put_word(r, 178, by_distance ? 0 : 10);
  } else if (key == "comrpte ") {
    set(8, 'N'); fill_n(9, 33); set(34, 'N'); set(35, 'N'); set(42, 'P');
    put_word(r, 36, 0); put_word(r, 38, 0); put_word(r, 40, 0);
  } else if (key == "comrpto ") {
    set(8, 'N'); fill_n(9, 33); set(130, 'P');
  } else if (key == "comrtrad") {
    static constexpr std::int16_t kWords[33] = {325, 400, 600, 100, 475, 350, 550, 100, 175,
                                                450, 700, 400, 300, 600, 3000, 600, 350, 450,
                                                600, 325, 400, 600, 750, 475, 450, 700, 1500,
                                                750, 500, 450, 90, 25, 0};
    // The 33 words run from offset 8 to 73, exactly filling the 74-byte record.
    for (int i = 0; i < 33; ++i) put_word(r, 8 + 2 * i, kWords[i]);
  } else if (key == "comrptr ") {
    set(8, 'N'); fill_n(9, 33); set(202, 'P');
  } else if (key == "comitfr ") {
    set(8, 'L'); set(9, 'P'); set(10, 'N'); set(11, 'N'); set(60, 'N');
    put_word(r, 52, -32768); put_word(r, 54, -1); put_word(r, 56, -32768); put_word(r, 58, -1);
  } else if (key == "comren  ") {
    put_word(r, 8, 0);
  } else if (key == "comdisp ") {
    set(38, 'N');
  }
}

// Unlike the command defaults, this writes the key itself, so the buffer may hold anything
// beforehand, but it must have room for kPsRecordSize bytes.
void env_default_ps_record(void* record_ptr, const EnvHeader& header) {
  auto* r = static_cast<std::uint8_t*>(record_ptr);
  std::memset(r, ' ', kPsRecordSize);
  r[0] = 'p';
  r[1] = 's';
  for (int at : {20, 22, 24, 26}) put_word(r, at, 0);
  for (int at : {28, 30, 32}) put_word(r, at, 1);
  put_word(r, 34, 12);
  r[36] = 0;
  r[37] = r[38] = r[39] = 'N';
  put_word(r, 48, 0);
  put_word(r, 50, 0);
  r[66] = static_cast<std::uint8_t>(header.include_wait);
  r[67] = static_cast<std::uint8_t>(header.include_breaks);
  const std::pair<int, std::int16_t> words[] = {
      {68, 0},  {70, 480}, {72, 1},   {74, 0},   {76, 480},  {78, 10},  {80, 480},
      {82, 5},  {84, 5},   {96, 7},   {98, 5},   {100, 0},   {102, 7},  {104, 50},
      {106, 60}, {108, 5}, {110, 7},  {112, 35}, {116, 40},  {120, 0}};
  for (const auto& [at, v] : words) put_word(r, at, v);
  r[86] = '1';
  // Nine words cover bytes 142 to 159; bytes 160 and 161 stay blank before the zeros that start at
  // 162.
  for (int i = 0; i < 9; ++i) put_word(r, 142 + 2 * i, 480);
  std::memset(r + 162, 0, 12);
  std::memset(r + 198, 0, 14);
}
