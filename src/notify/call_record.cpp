#include "notify/call_record.hpp"

#include <algorithm>
#include <chrono>

#include "platform/terminal/text_screen.hpp"

namespace zv {

LocalTime roundedToSecond(LocalTime t) {
    if (t.hundredths >= 50) ++t.second;
    t.hundredths = 0;
    t.minute += t.second / 60;
    t.second %= 60;
    t.hour += t.minute / 60;
    t.minute %= 60;
    const int days = t.hour / 24;
    t.hour %= 24;
    if (days > 0) {
        // A call judged finished in the last half second of the day is recorded on the next day.
        using namespace std::chrono;
        const year_month_day date{
            sys_days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}} +
            std::chrono::days{days}};
        t.year = static_cast<int>(date.year());
        t.month = static_cast<int>(static_cast<unsigned>(date.month()));
        t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    }
    return t;
}

std::string callRecord(const LocalTime& when, long rings) {
    const LocalTime t = roundedToSecond(when);
    return dateText(t) + "  " + timeText(t) + "  " + numberStored(rings) + " Rings";
}

bool isBlankSlot(std::string_view slotText) { return slotText.find_last_not_of(' ') == std::string_view::npos; }

void addCall(CallList& calls, const std::string& record) {
    ++calls.callCount;
    if (calls.callCount >= 1 && calls.callCount <= CallSlots) {
        calls.slots[static_cast<std::size_t>(calls.callCount)] = record;
        return;
    }
    // The list is full: every record moves up one slot and the newest takes the last.
    std::move(calls.slots.begin() + 2, calls.slots.begin() + CallSlots + 1, calls.slots.begin() + 1);
    calls.slots[CallSlots] = record;
}

long callNumber(const CallList& calls, int slot) { return slot + std::max(0L, calls.callCount - CallSlots); }

}  // namespace zv
