// Tagged memory and the kit's fatal error report.
//
// Every block the form layer takes carries a tag that names its owner (the description record,
// its collection buffer, its expansion area, a field, a name), so that a leak report can say
// whose block it was and a test can refuse one kind of request to walk the out-of-memory paths
// of the code that asked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kit {

namespace tag {
inline constexpr int Record = 1001;      // a form description record
inline constexpr int Collect = 1002;     // the interpreter's collection buffer
inline constexpr int Expansion = 1003;   // the interpreter's conversion expansion area
inline constexpr int Field = 1004;       // a field of a form
inline constexpr int Name = 1005;        // an entry of a form's name table
}  // namespace tag

// A zeroed block of `bytes`, or null when the heap (or the refusal hook) says no.
void* mem_alloc(std::size_t bytes, int tag);
void mem_free(void* block);  // null is allowed
// Blocks of a tag that are still allocated.
int mem_live(int tag);
// True when a request of this tag may be served; false when the refusal hook refuses it.
// Used by the kit itself for the blocks it keeps in containers (fields, names).
bool mem_permit(int tag, std::size_t bytes);
// Tests install a hook that refuses chosen requests (true = refuse); empty removes it.
void set_mem_refuse_hook(std::function<bool(int tag, std::size_t bytes)> hook);

// The fatal error report: closes the display, writes the text to the standard error stream and
// ends the program with exit code 0, as the form kit always ended on a broken form text.
// Class 1 is a form-text error: "Form kit: Error Number %d in frm_printf() %d.", or
// "Form kit: Error Number %d." when the count is 0.
[[noreturn]] void fatal_error(int error_class, int number, int count);
// A fatal report with its own text (a program error the numbered classes do not cover).
[[noreturn]] void fatal_text(const std::string& text);
// The text fatal_error writes for a class, number and count.
std::string fatal_error_text(int error_class, int number, int count);
// Tests intercept fatal reports here: the hook sees the number (0 for fatal_text), the count
// and the text, and may throw to return control to the test. When it returns, the program ends
// as usual.
void set_fatal_hook(std::function<void(int number, int count, const std::string& text)> hook);

}  // namespace kit
