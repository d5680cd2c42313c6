// One stub per kernel operation the desk uses: the slot number and the caller's arguments, by
// reference, unchanged, to the dispatcher; the kernel's result back unchanged.
#include "mapview/binding/gk_binding.h"

namespace {
// Packs the argument addresses into an array and hands it to gk_dispatch, so any stub can trigger
// the first load and can return a loader code in place of a kernel result. The addresses need to
// hold only for the duration of the call, which is why a literal works: in gk_set_color(3) the
// temporary lives until the full expression ends.
template <class... A>
gk_word call(int slot, A*... args) {
  // The closing null keeps the array non-empty for stubs without arguments. Entries take plain
  // void pointers, so const is cast away and the compiler no longer guards read-only arguments;
  // the order and type behind each pointer must match what the slot expects.
  void* argv[] = {const_cast<void*>(static_cast<const void*>(args))..., nullptr};
  return gk_dispatch(slot, argv);
}
}  // namespace

gk_word gk_box(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2) { return call(1, &x1, &y1, &x2, &y2); }
gk_word gk_fill_bar(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2) { return call(2, &x1, &y1, &x2, &y2); }
gk_word gk_clear() { return call(4); }
gk_word gk_end_text() { return call(8); }
gk_word gk_fill_at(const gk_word& colour) { return call(10, &colour); }
gk_word gk_set_mode(const gk_word& mode) { return call(13, &mode); }
gk_word gk_op16(const gk_word& a, const gk_word& b, const gk_word& c) { return call(16, &a, &b, &c); }
// The colour comes back through the reference, apart from the returned status. If the load fails,
// no entry runs and colour keeps its old value, so check the result first.
gk_word gk_read_pixel(const gk_word& x, const gk_word& y, gk_word& colour) { return call(19, &x, &y, &colour); }
gk_word gk_line_to(const gk_word& x, const gk_word& y) { return call(27, &x, &y); }
gk_word gk_move_to(const gk_word& x, const gk_word& y) { return call(31, &x, &y); }
gk_word gk_text_pos(const gk_word& x, const gk_word& y) { return call(35, &x, &y); }
gk_word gk_save_rect(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2, std::uint8_t* buffer,
                     std::size_t size) {
  // The buffer is already a pointer and goes in as it is, while size is passed as the address of
  // this function's own copy. That slot holds a std::size_t, not a 16-bit word like its
  // neighbours.
  return call(37, &x1, &y1, &x2, &y2, buffer, &size);
}
gk_word gk_restore_rect(const gk_word& x, const gk_word& y, const std::uint8_t* buffer, std::size_t size, const gk_word& mode) {
  // The size follows the buffer as in gk_save_rect, and the mode comes last.
  return call(38, &x, &y, buffer, &size, &mode);
}
// The arrays go in as their own pointers; the count goes by address like other single words.
gk_word gk_polygon(const gk_word* xs, const gk_word* ys, const gk_word& count) { return call(40, xs, ys, &count); }
gk_word gk_set_color(const gk_word& colour) { return call(46, &colour); }
gk_word gk_op49(const gk_word& value) { return call(49, &value); }
gk_word gk_text_style(const gk_word& a, const gk_word& b, const gk_word& c, const gk_word& d) { return call(51, &a, &b, &c, &d); }
gk_word gk_text_colors(const gk_word& foreground, const gk_word& background) { return call(52, &foreground, &background); }
// Passes the string pointer itself, not the address of the parameter.
gk_word gk_draw_text(const char* text) { return call(53, text); }
gk_word gk_leave_graphics() { return call(58); }
gk_word gk_set_viewport(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2, const gk_word& a, const gk_word& b) {
  return call(65, &x1, &y1, &x2, &y2, &a, &b);
}
gk_word gk_printer_page(gk_word* block) { return call(73, block); }
gk_word gk_display_type(gk_word& type) { return call(74, &type); }
gk_word gk_text_screen(gk_word zero, const gk_word& top, const gk_word& left, const gk_word& bottom, const gk_word& right,
                       const gk_word& attribute) {
  // The first argument arrives by value, so the kernel sees the address of a local copy and the
  // caller's variable is out of reach.
  return call(85, &zero, &top, &left, &bottom, &right, &attribute);
}
gk_word gk_xor_box(const gk_word& x1, const gk_word& y1, const gk_word& x2, const gk_word& y2) { return call(106, &x1, &y1, &x2, &y2); }
gk_word gk_xor_line(const gk_word& x, const gk_word& y) { return call(108, &x, &y); }
// The slots interleave: the box pairs 106 with 110 and the line pairs 108 with 112.
gk_word gk_xor_box_end() { return call(110); }
gk_word gk_xor_line_end() { return call(112); }
gk_word gk_convert_point(const gk_word& x, const gk_word& y, gk_word& out_x, gk_word& out_y) { return call(125, &x, &y, &out_x, &out_y); }
gk_word gk_line_style(const gk_word& style) { return call(129, &style); }
gk_word gk_op131(const gk_word& a, const gk_word& b) { return call(131, &a, &b); }
gk_word gk_open_device(const char* path) { return call(133, path); }
gk_word gk_fill_polygon(const gk_word* xs, const gk_word* ys, const gk_word& count, const gk_word& colour) {
  // Same layout as gk_polygon with the colour added as a fourth entry.
  return call(142, xs, ys, &count, &colour);
}
gk_word gk_device_size(gk_word& width, gk_word& height) { return call(144, &width, &height); }
gk_word gk_set_center(const gk_word& x, const gk_word& y) { return call(146, &x, &y); }
gk_word gk_marker(const gk_word& kind) { return call(155, &kind); }
gk_word gk_set_palette(const gk_word& index, const gk_word& value) { return call(176, &index, &value); }
// Input text first, then the two outputs, which stay unwritten when the load fails.
gk_word gk_text_extent(const char* text, gk_word& width, gk_word& height) { return call(178, text, &width, &height); }
gk_word gk_print_screen() { return call(202); }
gk_word gk_select_printer(const char* driver_file) { return call(204, driver_file); }
gk_word gk_print_params(const gk_word* block) { return call(205, block); }
gk_word gk_printer_info(gk_word* block) { return call(215, block); }
