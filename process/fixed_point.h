// The one fixed-point number formatter of the desk. It lives among the process services because
// both the field layer and the report output print numbers this way and neither stands on the
// other.
#pragma once

#include <cstdint>

// Right-aligned number with `decimals` implied decimals; blank for 0; at least one digit before
// the point; when the field is too narrow the leftmost digits and the sign are lost.
void fld_format_fixed(std::int32_t value, std::int16_t decimals, char* out, std::int16_t width);
