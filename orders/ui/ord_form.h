// The " Order Information " form: one order record shown and changed, every field checked as
// the cursor leaves it and the whole order checked when the form is left with anything but
// Esc or Cancel. The form lives between runs, so the order edit loop can step from order to
// order (Increment, Next, Prev, a new ID) without building it again.
#pragma once

#include <cstdint>
#include <memory>

#include "records/location_record.h"
#include "records/order_record.h"

// Exit codes of the form.
inline constexpr int kOrdIncrement = 208, kOrdNext = 210, kOrdPrev = 212;
inline constexpr int kOrdAltIncrement = 0x1700, kOrdAltNext = 0x3100, kOrdAltPrev = 0x2F00;
inline constexpr int kOrdSelectId = 302, kOrdViewOrigin = 307, kOrdViewDestination = 308;
inline constexpr int kOrdHelp = 100;

// Messages of the checks.
inline constexpr std::int16_t kOrdExists = 570, kOrdReadError = 571, kOrdNoQuantity = 534;
inline constexpr std::int16_t kOrdNoLocation = 540, kOrdNoDate = 564, kOrdOutOfOrder = 643;
inline constexpr std::int16_t kOrdNotDomicile = 601, kOrdSamePlaces = 626, kOrdBadStatus = 715;

struct OrdForm;
struct OrdFormDeleter {
  void operator()(OrdForm* f) const;
};
using OrdFormPtr = std::unique_ptr<OrdForm, OrdFormDeleter>;

// Runs the form over the caller's order until an exit code ends the run: 0 (Cancel, Esc) and
// 1 (OK) destroy the form (null is returned); Increment, Next, Prev (and their Alt keys), a
// click on a kept ID (302) and Enter or a double click on the origin or destination (307,
// 308) keep it for the next call. On every exit but 0 the order gets what the form holds,
// when the order-level checks pass; a refused order shows its message and runs the form again
// with the user's text, the caller's order left as it was. `changed` is 1 when the
// destination was changed (and the exit was not 0). In route mode origin and destination
// cannot be typed in. The order file of the environment (env_state) is read for the ID check.
OrdFormPtr ord_order_form(OrdFormPtr form, OrderRecord& order, int& exit_code, int& changed, bool route_mode);

// The form's current text made into an order, with the order-level checks: 0, or the message
// number with `field` the field that gets the cursor. The order is only changed on success.
// For tests of the checks and for the form's loop.
std::int16_t ord_form_to_record(OrdForm& form, OrderRecord& order, int& field);
// The record's values into the form's text (for tests: what the form shows).
void ord_record_to_form(OrdForm& form, OrderRecord& order);
// The form's text fields, by field number 0..23: what the user would have typed.
void ord_form_set_text(OrdForm& form, int field, const char* text);
OrdFormPtr ord_order_form_build(const OrderRecord& order, bool route_mode);

// The 3-character time zone of a location into `zone`; three blanks when it does not exist.
void ord_location_time_zone(char zone[3], const char* location_id8, LocationRecord& buffer);
