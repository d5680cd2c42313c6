// Word run-length packing of record bodies. A body starts at a kind's packing offset with two
// header words (W, the body's word count, and P, the packed word count) and a spare word; the
// packed stream of words 3 .. W-1 is written from word 2 on.
#pragma once

#include <cstddef>
#include <cstdint>

// Packs the body in place; word 0 must hold W (at least 3). Sets word 1 to P and returns it.
std::int16_t rec_pack_words(void* body);

// Expands a packed body in place from words 0 and 1. `capacity` is the number of bytes the body
// may occupy; a stream that is inconsistent or would expand past words 3 .. W-1 of that room
// (or not fill them exactly) is refused with -1 and the body is left as it was. 0 on success.
std::int16_t rec_unpack_words(void* body, std::size_t capacity);
