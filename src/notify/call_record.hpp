#pragma once
// The text of one received call and its place in the CALLS RECEIVED list.
#include <string>
#include <string_view>

#include "notify/call_list.hpp"
#include "platform/clock/clock.hpp"

namespace zv {

// "MM-DD-YYYY  HH:MM:SS" + "  " + the ring count as stored number text + " Rings",
// e.g. "01-15-1990  14:22:05   3 Rings". Hundredths of 50 or more carry into the
// seconds, and on into the minutes, the hours and the date.
std::string callRecord(const LocalTime& when, long rings);

// The time to the nearest whole second (halves up), with the carry taken through.
LocalTime roundedToSecond(LocalTime t);

// A slot is blank when nothing is left after removing its trailing spaces.
bool isBlankSlot(std::string_view slotText);

// Counts one more call and keeps its record. Up to the 15th call the n-th call goes
// into slot n; after that the oldest record gives way, so the slots hold the 15
// newest calls, oldest first. Nothing is written outside slots 1 to 15.
void addCall(CallList& calls, const std::string& record);

// The call number of the record in a slot (1..15): the slot number until the list is
// full, and later the number each call had when it came in.
long callNumber(const CallList& calls, int slot);

}  // namespace zv
