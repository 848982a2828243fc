#pragma once
// The date-time value: days since 1899-12-30 as a double, the time of day as
// its fraction (for negative values, the fraction's magnitude).

#include <cstdint>

#include "platform/text/ustring.h"

namespace plat {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr int DateDelta = 693594; // day number of 1899-12-30, counting 0001-01-01 as day 1

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);

TDateTime Now(); // local time
TDateTime Date(); // local date, time 0

} // namespace plat
