// Conversions between OLE dates, SYSTEMTIME and date text.
#include "host/com/VariantDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

constexpr int64_t kDaysFrom1970To1899 = 25569;   // 1899-12-30 is day -25569 of the Unix epoch
constexpr double kMinDate = -657434.0;           // 0100-01-01
constexpr double kMaxDateExclusive = 2958466.0;  // the day after 9999-12-31
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before. The leap
    // day then falls at the end of the year and shifts no later month.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. The adjustment makes the division
    // round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from March 1, which is 0. The term with 153 follows the month lengths of 31
    // and 30 days from March on: January is month 10 and starts at (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 moves day 0 to 1970-01-01. That date gives era 4, year
    // 369 and day 306, so doe is 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, by the same eras and March-based years. Day 0 gives era 4 and doe
// 135080, then year 369, day 306 and month 10, which is 1970-01-01.
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days passed so far out of doe, so that dividing by 365 gives the year of the
    // era, 0 to 399, also on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// The fields are checked before they are used, since DaysInMonth indexes its table with the month.
// out is written only on success.
bool MakeDate(int year, int month, int day, int hour, int minute, int second, double& out) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysFrom1970To1899;
    double time = (hour * 3600 + minute * 60 + second) / static_cast<double>(kSecondsPerDay);
    // The time of day moves away from zero. On day -1, 06:00 is -1 - 0.25 = -1.25. Adding it would
    // give -0.75, which reads as 18:00 on day 0.
    out = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
    return true;
}

// Whole days and seconds of the day of a valid date, rounded to the second.
void SplitDate(double d, int64_t& days, int64_t& seconds) {
    // Truncation, not rounding down, matches how MakeDate stores the time: -1.25 splits into day
    // -1 and 0.25, which is 21600 seconds or 06:00.
    double whole = std::trunc(d);
    double fraction = std::fabs(d - whole);
    days = static_cast<int64_t>(whole);
    seconds = static_cast<int64_t>(std::llround(fraction * kSecondsPerDay));
    if (seconds >= kSecondsPerDay) {  // rounds up into the next day (forward in time)
        seconds -= kSecondsPerDay;
        days += 1;
    }
}

}  // namespace

// The lower bound is a day further down because times on the first day go below it: 0100-01-01
// 18:00 is -657434.75. NaN fails both comparisons and is not valid.
bool KrIsValidDate(double d) { return d > kMinDate - 1.0 && d < kMaxDateExclusive; }

// Milliseconds and the day of the week are not read. When a field is out of range the result is
// FALSE and *pvtime is left alone.
STDAPI_(INT) SystemTimeToVariantTime(LPSYSTEMTIME lpSystemTime, DOUBLE* pvtime) {
    if (lpSystemTime == nullptr || pvtime == nullptr) return FALSE;
    const SYSTEMTIME& st = *lpSystemTime;
    double d;
    if (!MakeDate(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, d)) return FALSE;
    *pvtime = d;
    return TRUE;
}

// Fills a local first, so *lpSystemTime changes only when the result is TRUE. Milliseconds are
// zero because SplitDate rounds to whole seconds.
STDAPI_(INT) VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime == nullptr || !KrIsValidDate(vtime)) return FALSE;
    int64_t days, seconds;
    SplitDate(vtime, days, seconds);
    int64_t unixDays = days - kDaysFrom1970To1899;
    int y;
    unsigned m, d;
    CivilFromDays(unixDays, y, m, d);
    if (y > 9999) return FALSE;  // 9999-12-31 23:59:59.6 rounds beyond the range
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // The remainder of a negative day count lies between -6 and 0. Adding 11, which is 4 + 7,
    // makes it positive before the second remainder.
    st.wDayOfWeek = static_cast<WORD>(((unixDays % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    st.wHour = static_cast<WORD>(seconds / 3600);
    st.wMinute = static_cast<WORD>(seconds / 60 % 60);
    st.wSecond = static_cast<WORD>(seconds % 60);
    *lpSystemTime = st;
    return TRUE;
}

std::wstring KrDateToText(DATE d) {
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(d, &st)) return std::wstring();
    // The longer form takes 19 characters and the terminator, as the year has at most four digits
    // here.
    wchar_t text[32];
    if (st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0)
        std::swprintf(text, 32, L"%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
    else
        std::swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                      st.wMinute, st.wSecond);
    return text;
}

namespace {

// A cursor over borrowed text. A Number that fails for lack of digits and a Take that fails leave
// the position where it was, so a caller can try another form.
class DateScanner {
public:
    explicit DateScanner(std::wstring_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos == m_text.size(); }
    // Returns 0 at the end, so Take must not be called with 0: it would match there and step past
    // the text.
    wchar_t Peek() const { return AtEnd() ? 0 : m_text[m_pos]; }
    bool Take(wchar_t c) {
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }
    // 1 to maxDigits decimal digits.
    bool Number(int maxDigits, int& value, int& digits) {
        value = 0;
        digits = 0;
        // Stops at maxDigits even when more digits follow, which leaves the rest for the caller's
        // next test and keeps value from overflowing at the small widths used here.
        while (digits < maxDigits && Peek() >= L'0' && Peek() <= L'9') {
            value = value * 10 + (Peek() - L'0');
            ++digits;
            ++m_pos;
        }
        return digits > 0;
    }
    size_t Position() const { return m_pos; }
    void Reset(size_t pos) { m_pos = pos; }

private:
    std::wstring_view m_text;
    size_t m_pos = 0;
};

// The hour may have one or two digits, but minutes and seconds need exactly two: "7:05" passes and
// "7:5" does not. Ranges are left to MakeDate, so "25:00" is scanned here and refused there.
bool ScanTime(DateScanner& s, int& hour, int& minute, int& second) {
    int digits;
    second = 0;
    if (!s.Number(2, hour, digits) || !s.Take(L':') || !s.Number(2, minute, digits) || digits != 2)
        return false;
    if (s.Take(L':') && (!s.Number(2, second, digits) || digits != 2)) return false;
    return true;
}

std::wstring_view Trim(std::wstring_view text) {
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

HRESULT KrDateFromText(std::wstring_view text, DATE& d) {
    DateScanner s(Trim(text));
    // The defaults are day 0 at midnight, so a time alone becomes just its fraction: "6:00" is
    // 0.25.
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, digits = 0;
    int first;
    if (!s.Number(4, first, digits)) return DISP_E_TYPEMISMATCH;
    wchar_t separator = s.Peek();
    if (digits == 4 && (separator == L'-' || separator == L'/')) {
        s.Take(separator);
        year = first;
        // The second separator has to equal the first: "2024-01/02" is refused.
        if (!s.Number(2, month, digits) || !s.Take(separator) || !s.Number(2, day, digits))
            return DISP_E_TYPEMISMATCH;
        if (!s.AtEnd()) {
            if (!s.Take(L' ') && !s.Take(L'T')) return DISP_E_TYPEMISMATCH;
            while (s.Take(L' ')) {
            }
            // Once a space or T has been taken a time must follow, so "2024-01-02T" is an error.
            if (!ScanTime(s, hour, minute, second)) return DISP_E_TYPEMISMATCH;
        }
    } else if (digits <= 2 && separator == L':') {
        // The digits already read were the hour. Going back to the start lets ScanTime read the
        // whole time.
        s.Reset(0);
        if (!ScanTime(s, hour, minute, second)) return DISP_E_TYPEMISMATCH;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    // Refuses text left over after a complete date or time, such as the "PM" in "12:30 PM".
    if (!s.AtEnd()) return DISP_E_TYPEMISMATCH;
    return MakeDate(year, month, day, hour, minute, second, d) ? S_OK : DISP_E_TYPEMISMATCH;
}
