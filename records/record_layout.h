// Common ground of the on-disk record layouts: every record is a packed struct whose bytes are
// the file's bytes, so the host must be little-endian like the machines that wrote the files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "record layouts are stored little-endian and read in place");

// Checks one field offset of a packed record at compile time.
#define KV_FIELD_AT(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), #type "::" #field " moved")
