// The kernel's entry table: slot n's entry unpacks the argument pointers the binding passes and
// calls the operation. Arguments are pointers to 16-bit values, texts are pointers to their
// characters, arrays and blocks pointers to their first element, and buffer sizes pointers to
// a std::size_t (see README.md for each slot's list).
#include <array>
#include <utility>

#include "platform/gk/gk_internal.h"

namespace gk {

namespace {

// Turns a slot number and an array of untyped argument pointers into a typed kernel call. A table
// is first filled with entries that fail, then the implemented slots are overwritten with small
// lambdas that cast each pointer and forward to the operation, whose status goes back to the
// caller. Nothing here checks the argument count, types or order, so a lambda's indices and casts
// are the slot's calling contract. Words are passed as references, so an operation that takes one
// by reference can answer in the caller's variable.
std::int16_t& w(void* const* a, int i) { return *static_cast<std::int16_t*>(a[i]); }
const char* txt(void* const* a, int i) { return static_cast<const char*>(a[i]); }
// Passes a null pointer on unread, which printer_page, printer_info and print_params answer with
// kErrArgument; w dereferences its pointer, so a word argument must not be null.
std::int16_t* blk(void* const* a, int i) { return static_cast<std::int16_t*>(a[i]); }

// An entry receives only the argument array, so the slot number is compiled in as N for the error
// word.
template <int N>
std::int16_t no_operation(void* const*) {
  return fail(N, kErrNoSlot);
}

// Expands to one no_operation per index: element 3 is no_operation<3>, and as nothing replaces it
// below, calling slot 3 records function 3 with kErrNoSlot.
template <std::size_t... I>
constexpr std::array<Entry, kEntryCount> empty_table(std::index_sequence<I...>) {
  return {&no_operation<static_cast<int>(I)>...};
}

std::array<Entry, kEntryCount> build_table() {
  // Filling first leaves a callable entry in unassigned slots. The indices below are unchecked and
  // must stay under kEntryCount.
  auto t = empty_table(std::make_index_sequence<kEntryCount>{});
  t[1] = [](void* const* a) { return box(w(a, 0), w(a, 1), w(a, 2), w(a, 3)); };
  t[2] = [](void* const* a) { return fill_bar(w(a, 0), w(a, 1), w(a, 2), w(a, 3)); };
  t[4] = [](void* const*) { return clear(); };
  t[8] = [](void* const*) { return end_text(); };
  t[10] = [](void* const* a) { return fill_at(w(a, 0)); };
  t[13] = [](void* const* a) { return set_mode(w(a, 0)); };
  t[16] = [](void* const* a) { return setup_done(w(a, 0), w(a, 1), w(a, 2)); };
  t[19] = [](void* const* a) { return read_pixel(w(a, 0), w(a, 1), w(a, 2)); };
  t[20] = [](void* const* a) { return error_info(w(a, 0), w(a, 1)); };
  t[27] = [](void* const* a) { return line_to(w(a, 0), w(a, 1)); };
  t[31] = [](void* const* a) { return move_to(w(a, 0), w(a, 1)); };
  t[35] = [](void* const* a) { return text_pos(w(a, 0), w(a, 1)); };
  t[37] = [](void* const* a) {
    return save_rect(w(a, 0), w(a, 1), w(a, 2), w(a, 3), static_cast<std::uint8_t*>(a[4]),
                     *static_cast<std::size_t*>(a[5]));
  };
  // The size comes before the last word here, unlike slot 37, where it is last.
  t[38] = [](void* const* a) {
    return restore_rect(w(a, 0), w(a, 1), static_cast<const std::uint8_t*>(a[2]),
                        *static_cast<std::size_t*>(a[3]), w(a, 4));
  };
  t[40] = [](void* const* a) { return polygon(blk(a, 0), blk(a, 1), w(a, 2)); };
  t[46] = [](void* const* a) { return set_color(w(a, 0)); };
  t[49] = [](void* const* a) { return fill_style(w(a, 0)); };
  t[51] = [](void* const* a) { return text_style(w(a, 0), w(a, 1), w(a, 2), w(a, 3)); };
  t[52] = [](void* const* a) { return text_colors(w(a, 0), w(a, 1)); };
  t[53] = [](void* const* a) { return draw_text(txt(a, 0)); };
  t[58] = [](void* const*) { return leave_graphics(); };
  t[65] = [](void* const* a) { return set_viewport(w(a, 0), w(a, 1), w(a, 2), w(a, 3), w(a, 4), w(a, 5)); };
  t[73] = [](void* const* a) { return printer_page(blk(a, 0)); };
  t[74] = [](void* const* a) { return display_type(w(a, 0)); };
  t[85] = [](void* const* a) { return text_screen(w(a, 0), w(a, 1), w(a, 2), w(a, 3), w(a, 4), w(a, 5)); };
  t[106] = [](void* const* a) { return xor_box(w(a, 0), w(a, 1), w(a, 2), w(a, 3)); };
  t[108] = [](void* const* a) { return xor_line(w(a, 0), w(a, 1)); };
  t[110] = [](void* const*) { return xor_box_end(); };
  t[112] = [](void* const*) { return xor_line_end(); };
  t[125] = [](void* const* a) { return convert_point(w(a, 0), w(a, 1), w(a, 2), w(a, 3)); };
  t[129] = [](void* const* a) { return line_style(w(a, 0)); };
  t[131] = [](void* const* a) { return flush_screen(w(a, 0), w(a, 1)); };
  t[133] = [](void* const* a) { return open_device(txt(a, 0)); };
  t[142] = [](void* const* a) { return fill_polygon(blk(a, 0), blk(a, 1), w(a, 2), w(a, 3)); };
  t[144] = [](void* const* a) { return device_size(w(a, 0), w(a, 1)); };
  t[146] = [](void* const* a) { return set_center(w(a, 0), w(a, 1)); };
  t[155] = [](void* const* a) { return marker(w(a, 0)); };
  t[176] = [](void* const* a) { return set_palette(w(a, 0), w(a, 1)); };
  t[178] = [](void* const* a) { return text_extent(txt(a, 0), w(a, 1), w(a, 2)); };
  // Succeeds only after slot 204 and then slot 205 have; selecting a printer again clears the
  // print parameters' ready flag.
  t[202] = [](void* const*) { return print_screen(); };
  t[204] = [](void* const* a) { return select_printer(txt(a, 0)); };
  t[205] = [](void* const* a) { return print_params(blk(a, 0)); };
  // The block is read and answered in place, so it needs at least five words.
  t[215] = [](void* const* a) { return printer_info(blk(a, 0)); };
  t[kTerminateSlot] = [](void* const*) { return terminate(); };
  return t;
}

}  // namespace

// Built on the first call and kept until the program ends, so the pointer may be stored. It
// carries no length: callers must keep slots within 0 to kEntryCount - 1.
const Entry* entry_table() {
  static const std::array<Entry, kEntryCount> table = build_table();
  return table.data();
}

}  // namespace gk
