/*
 * Converts between calendar fields and the TDateTime day count, and reads the local clock.
 * Encoding goes through the Try functions, which check the ranges; EncodeDate and EncodeTime turn
 * their failure into EConvertError. Decoding goes through ToTimeStamp, which splits a value into a
 * day number and the milliseconds of its day, so that the date, time and weekday functions round
 * alike.
 */
#include "platform/core/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/core/exceptions.h"

namespace plat {

bool IsLeapYear(int y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

int DaysInMonth(int y, int m)
{
    static const int days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (m < 1 || m > 12)
        return 0;
    return days[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0);
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        return false;
    int64_t days = d;
    for (int i = 1; i < m; ++i)
        days += DaysInMonth(y, i);
    int64_t yy = y - 1;
    // Adds the days of the full years before y, leap days included. For 2000-01-01 that is 1999 *
    // 365 + 499 - 19 + 4 = 730119; with d it is 730120, and less DateDelta the serial 36526.
    days += yy * 365 + yy / 4 - yy / 100 + yy / 400;
    // days counts 0001-01-01 as day 1; serial 0 is 1899-12-30.
    out = double(days - DateDelta);
    return true;
}

TDateTime EncodeDate(int y, int m, int d)
{
    TDateTime r;
    if (!TryEncodeDate(y, m, d, r))
        throw EConvertError(u"Invalid argument to date encode");
    return r;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    out = (double(h) * 3600000.0 + double(n) * 60000.0 + double(s) * 1000.0 + double(ms)) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms)
{
    TDateTime r;
    if (!TryEncodeTime(h, n, s, ms, r))
        throw EConvertError(u"Invalid argument to time encode");
    return r;
}

namespace {
// Whole days since 0001-01-01 (day 1) and milliseconds of the day.
void ToTimeStamp(TDateTime dt, int64_t& date, int64_t& time)
{
    double whole = std::trunc(dt);
    // The fraction counts by its magnitude: -1.25 is 06:00 on 1899-12-29, the day of the whole
    // part -1.
    int64_t ms = int64_t(std::llround(std::fabs(dt - whole) * MSecsPerDay));
    date = int64_t(whole) + DateDelta;
    if (ms >= int64_t(MSecsPerDay)) {
        // A fraction that rounds to a whole day belongs to the next day.
        ms -= int64_t(MSecsPerDay);
        date += dt < 0 ? -1 : 1;
    }
    time = ms;
}
} // namespace

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    int64_t date, time;
    ToTimeStamp(dt, date, time);
    if (date <= 0) {
        year = month = day = 0;
        return;
    }
    int64_t t = date - 1;
    int64_t y = 1;
    int64_t n400 = t / 146097;
    t %= 146097;
    int64_t n100 = t / 36524;
    // The last day of a 400-year cycle has t = 146096, and 146096 / 36524 is 4, though the
    // centuries run from 0 to 3. Unclamped, 2000-12-31 would come out as 2001-01-01. The check on
    // n1 does the same for the last day of a leap year.
    if (n100 == 4)
        n100 = 3;
    t -= n100 * 36524;
    int64_t n4 = t / 1461;
    t %= 1461;
    int64_t n1 = t / 365;
    if (n1 == 4)
        n1 = 3;
    t -= n1 * 365;
    y += n400 * 400 + n100 * 100 + n4 * 4 + n1;
    int m = 1;
    while (t >= DaysInMonth(int(y), m)) {
        t -= DaysInMonth(int(y), m);
        ++m;
    }
    year = int(y);
    month = m;
    day = int(t) + 1;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec)
{
    int64_t date, t;
    ToTimeStamp(dt, date, t);
    hour = int(t / 3600000);
    t %= 3600000;
    min = int(t / 60000);
    t %= 60000;
    sec = int(t / 1000);
    msec = int(t % 1000);
}

int DayOfWeek(TDateTime dt)
{
    int64_t date, time;
    ToTimeStamp(dt, date, time);
    // Day number 1 is a Monday; serial 0 has 693594 % 7 = 6 and so gives 7, Saturday.
    return int(date % 7) + 1;
}

TDateTime Now()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t tt = system_clock::to_time_t(now);
    std::tm lt {};
    localtime_r(&tt, &lt);
    int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // The clock may report a leap second as 60, which EncodeTime would refuse, so it is held at
    // 59.
    return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday)
        + EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec < 60 ? lt.tm_sec : 59, ms);
}

TDateTime Date()
{
    return std::trunc(Now());
}

} // namespace plat
