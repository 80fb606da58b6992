#pragma once
// Route entry without windows: what the keypad does with a key, how the typed texts become the route
// and the start section, and the date a route setting holds for the ticket.

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace routeentry {

// KeyTarget: -1 sends keypad digits to the route number, anything else to the start section.
constexpr int16_t kTargetRoute = -1;
constexpr int16_t kTargetSection = 0;
constexpr int kRouteDigits = 5;
constexpr int kSectionDigits = 3;

// Keypad keys 0..9 are digits; these two choose where the following digits go.
constexpr int kKeyRoute = 10;
constexpr int kKeySection = 11;

constexpr int digitLimit(int16_t keyTarget) {
    return keyTarget == kTargetRoute ? kRouteDigits : kSectionDigits;
}

// The label text after digit `digit` was keyed: unchanged once the label holds `limit` characters.
QString appendDigit(const QString& text, int digit, int limit);

// The lists' selected items joined most significant first; a list without a selection adds nothing.
QString joinSelected(const QStringList& selectedPerList);

// Stops are rows 1 to 300 of the fare table: an empty or zero section starts at 1, and anything from 301
// up at 300.
constexpr int16_t kFirstSection = 1;
constexpr int16_t kLastSection = 300;
int16_t startSectionFromText(const QString& sectionText);

// The date a route setting keeps for the ticket: today as mm-dd-yyyy under the system-date and held-date
// policies (0 and 1), the fixed date text under policy 2.
QString heldDate(int datePolicy, const QDate& today, const QString& fixedDate);
QString ticketDateText(const QDate& date);

} // namespace routeentry
