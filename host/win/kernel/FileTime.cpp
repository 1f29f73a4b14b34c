// Time: FILETIME and SYSTEMTIME conversions, the clock, the tick count and Sleep.
#include <sched.h>
#include <time.h>

#include <cerrno>

#include <winbase.h>

#include "host/win/kernel/PathInternal.h"

namespace {

// Converts between 100-nanosecond ticks since 1601 and calendar fields, with a day count relative
// to 1970 as the middle step. SystemTimeOf does the splitting for both the clock functions and
// FileTimeToSystemTime, and local times are formed by adding the zone offset before the split.
// Wall-clock time comes from CLOCK_REALTIME, while the tick count uses CLOCK_MONOTONIC, so setting
// the clock does not make it jump.
constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kTicksPerDay = 864000000000ull;
// 369 years of 365 days plus 89 leap days.
constexpr int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day comes last; January and February belong to
    // the year before. 2000-02-29 becomes day 365 of year 1999, and the result is 11016.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first: year -1 falls in era
    // -1, not 0.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0, and (153 * month + 2) / 5 is the number of days before that
    // month: 31 for April. The -3 wraps as unsigned, and the sum wraps back.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days; 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing. For the last day of an era, 146096, they
    // give 145999 / 365 = 399, where a plain division would give 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted with the previous year, so one is added back.
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

ULONGLONG NowTicks() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return KrFileTimeValue(KrFileTimeFromUnix(now.tv_sec, now.tv_nsec));
}

FILETIME FromValue(ULONGLONG v) {
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}

// The offset of local time from UTC now, in FILETIME ticks; Windows applies today's offset to
// every time it converts.
int64_t LocalBiasTicks() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(local.tm_gmtoff) * 10000000;
}

void SystemTimeOf(ULONGLONG ticks, SYSTEMTIME& st) {
    int64_t days = static_cast<int64_t>(ticks / kTicksPerDay);
    ULONGLONG rest = ticks % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kDays1601To1970, y, m, d);
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // Sunday is 0, so day 0 gives 1. For 1970-01-01, (134774 + 1) % 7 is 4, a Thursday.
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(rest / (3600 * 1000 * kTicksPerMs));
    st.wMinute = static_cast<WORD>(rest / (60 * 1000 * kTicksPerMs) % 60);
    st.wSecond = static_cast<WORD>(rest / (1000 * kTicksPerMs) % 60);
    st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMs % 1000);
}

}  // namespace

extern "C" BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    if (lpFileTime == nullptr || lpSystemTime == nullptr) return KrFail(ERROR_NOACCESS, FALSE);
    ULONGLONG ticks = KrFileTimeValue(*lpFileTime);
    // Values with the top bit set are refused; the largest accepted one falls in the year 30828,
    // which fits a WORD.
    if (ticks > 0x7FFFFFFFFFFFFFFFull) return KrFail(ERROR_INVALID_PARAMETER, FALSE);
    SystemTimeOf(ticks, *lpSystemTime);
    return TRUE;
}

extern "C" BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
    if (lpSystemTime == nullptr || lpFileTime == nullptr) return KrFail(ERROR_NOACCESS, FALSE);
    const SYSTEMTIME& st = *lpSystemTime;
    // The month is checked before DaysInMonth uses it. wDayOfWeek is not read.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return KrFail(ERROR_INVALID_PARAMETER, FALSE);
    int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
    ULONGLONG ticks = static_cast<ULONGLONG>(days) * kTicksPerDay +
                      ((st.wHour * 60ull + st.wMinute) * 60ull + st.wSecond) * 1000ull * kTicksPerMs +
                      st.wMilliseconds * kTicksPerMs;
    *lpFileTime = FromValue(ticks);
    return TRUE;
}

extern "C" void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = FromValue(NowTicks());
}

extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime) SystemTimeOf(NowTicks(), *lpSystemTime);
}

extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime == nullptr) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // Adding the offset to the Unix seconds lets the UTC conversion produce local fields.
    ULONGLONG ticks = KrFileTimeValue(KrFileTimeFromUnix(now.tv_sec + local.tm_gmtoff, now.tv_nsec));
    SystemTimeOf(ticks, *lpSystemTime);
}

extern "C" LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
    ULONGLONG a = KrFileTimeValue(*lpFileTime1), b = KrFileTimeValue(*lpFileTime2);
    return a < b ? -1 : a > b ? 1 : 0;
}

// A zone west of UTC has a negative offset. Its cast wraps, and the unsigned addition then
// subtracts: five hours west takes off 180000000000 ticks.
extern "C" BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr) return KrFail(ERROR_NOACCESS, FALSE);
    *lpLocalFileTime = FromValue(KrFileTimeValue(*lpFileTime) + static_cast<ULONGLONG>(LocalBiasTicks()));
    return TRUE;
}

extern "C" BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr) return KrFail(ERROR_NOACCESS, FALSE);
    *lpFileTime = FromValue(KrFileTimeValue(*lpLocalFileTime) - static_cast<ULONGLONG>(LocalBiasTicks()));
    return TRUE;
}

extern "C" ULONGLONG WINAPI GetTickCount64(void) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec) / 1000000;
}

// Keeps the low 32 bits, so the count returns to 0 after about 49.7 days. Unsigned differences
// stay right across one wrap.
extern "C" DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    for (;;) {
        // INFINITE is slept in pieces of 1000 seconds, and the loop then starts another.
        DWORD chunk = dwMilliseconds == INFINITE ? 1000000u : dwMilliseconds;
        timespec wait{static_cast<time_t>(chunk / 1000), static_cast<long>(chunk % 1000) * 1000000};
        // When a signal interrupts it, nanosleep stores the time left in wait, so the next call
        // sleeps only the remainder.
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
        if (dwMilliseconds != INFINITE) return;
    }
}
