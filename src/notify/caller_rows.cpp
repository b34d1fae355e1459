/*
 * Builds the texts that show a caller from the caller ID's number and name and the listed name. In
 * all of them a listed name goes before the caller ID's; only the received row can carry both.
 */
#include "notify/caller_rows.hpp"

#include "base/ascii_case.hpp"
#include "base/blank_text.hpp"

namespace zv {
namespace {

// Two names that say the same: the same letters once case and the blanks around
// them are set aside ("Mom" and "MOM ").
bool sameName(const std::string& a, const std::string& b) {
    return upperCased(withoutBlanksAround(a)) == upperCased(withoutBlanksAround(b));
}

void append(std::string& row, const std::string& part) {
    if (!part.empty()) row += "  " + part;
}

}  // namespace

std::string receivedRow(const std::string& record, const std::string& number, const std::string& callerIdName,
                        const std::string& listedName) {
    std::string row = record;
    append(row, number);
    if (listedName.empty()) {
        append(row, callerIdName);
        return row;
    }
    append(row, listedName);
    if (callerIdName.empty() || sameName(callerIdName, listedName)) return row;
    // The name goes in whole or not at all: after a row of 60, a name of 14 fits (60 + 2 + 14 =
    // 76) and one of 15 is left out. Only this part is measured; the parts before it are added
    // whatever their length.
    if (row.size() + 2 + callerIdName.size() <= ReceivedRowWidth) append(row, callerIdName);
    return row;
}

std::string ringingCallerText(const std::string& number, const std::string& callerIdName,
                              const std::string& listedName) {
    const std::string& name = listedName.empty() ? callerIdName : listedName;
    if (name.empty() && number.empty()) return "";
    std::string text = "CALLER:";
    if (!name.empty()) text += " " + name;
    // A number alone follows the label after one blank, as a name would.
    if (!number.empty()) text += (name.empty() ? " " : "  ") + number;
    return upperCased(text);
}

std::string loggedCallerName(const std::string& callerIdName, const std::string& listedName) {
    return listedName.empty() ? callerIdName : listedName;
}

}  // namespace zv
