// Set-up of the weekly time-window engine for one route and the operations the engine and the
// route screens share: the planning week, the sequence block, the window templates of the
// location types, rush periods over the week, order-class rates at a location, order dates in
// week minutes, and times of day shown with the environment's rounding.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "records/route_record.h"
#include "schedule/sch_state.h"

// The planning week from the route's dispatch date (seven days, minutes 0..10,080), the
// templates of the route's class and the sequence block. A route without a dispatch date gets no
// planning week (week.dated false): the engine then builds nothing for it.
void sch_windows_init(const RouteRecord& route);

// The service minutes of the order stops between the first and the last into their entries,
// scaled by the environment's service percentage; soft flags of those positions cleared.
void sch_windows_service(const RouteRecord& route);

// Minutes scaled by the environment's service percentage (100 or more: unchanged; 0 or less: 0).
std::int16_t sch_service_percent(std::int16_t minutes);

// Rebuilds the template table for the current route class: one template per location whose ID
// begins with '*'. 250 or more such locations leave the table empty with app_status 515.
void sch_build_window_templates();
// Index of the template of a location type (3 characters), -1 when there is none.
std::int16_t sch_template_index(const char* type3);

// The rush periods of a location over the planning week into `target`; a location without rush
// windows of its own takes a copy of its type's template list.
void sch_rush_periods(const LocationRecord& location, RushList& target);
// The same from a stop work record, which holds what the location says of rush hours.
void sch_rush_periods(const RecalcStopRecord& stop, RushList& target);

// Handling rate (quantity units per hour) and unit (0xFF none) of an order class at a location
// for route class index k; the location's own classes, then "STD", then its template's. The
// buffer's ID becomes the type's template ID, and holds the template when it had to be read.
void sch_class_service_rate(const char* class3, LocationRecord& buffer, std::int16_t& rate,
                            std::uint8_t& unit, int class_index);

// The trailer type list of the current route class (week.route_class_index, set by the caller):
// the types of code table '2' whose value for the class is above 0, by assign sequence upwards
// and, within one, by score downwards, into sch_state().trailer_types (the caller clears it).
void sch_trailer_types_for_class();

// Week minutes of an order window's start and end; dates beyond what the week can hold give
// app_status 11 (the value then means nothing).
std::int16_t sch_window_start_minute(std::int16_t date, std::int16_t time);
std::int16_t sch_window_end_minute(std::int16_t date, std::int16_t time);

// The time rounded by the dispatch (kind 0) or arrival (kind 1) rounding, as "HH:MM"; no time
// (negative) or a time the field cannot show gives five blanks. Stored times are never rounded.
void sch_format_rounded_time(std::int16_t minutes, int kind, char* out5);

// Weekday mask bits of the seven weekday bytes (not 0xFF: open), 0x80 Monday .. 0x02 Sunday.
std::uint8_t sch_weekday_mask(const std::uint8_t days[7]);
// Copies a route-class section's windows into a window work set (0xFF-filled, ended by the
// first window whose open time is below 0).
void sch_copy_section_windows(const RouteClassSection& section, WindowWork* out6);
