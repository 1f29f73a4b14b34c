// Time conversions and environment variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include <winbase.h>

namespace {

// Windows time and environment calls are checked here. Calendar dates are converted to
// 100-nanosecond ticks since 1601 and back, with Value joining the two halves of a FILETIME so
// that times can be compared as one number. The clock test brackets one reading between two
// others, and the environment test reads a variable that it sets and removes itself.
ULONGLONG Value(const FILETIME& ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

TEST(FileTimeConversion, RoundTripsDatesOfTheGregorianCalendar) {
    // The weekday stands between month and day, so {1970, 1, 4, 1} is Thursday, 1 January. A
    // millisecond is 10000 ticks: the 789 of the leap day row ends its count in 7890000.
    const struct {
        SYSTEMTIME st;
        ULONGLONG ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},                            // a Monday
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},        // Thursday
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ull},  // leap day, Tuesday
        {{2100, 3, 1, 1, 23, 59, 59, 999}, 157521023999990000ull},   // 2100 is no leap year
    };
    for (const auto& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(Value(ft), c.ticks);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(std::make_tuple(back.wYear, back.wMonth, back.wDayOfWeek, back.wDay, back.wHour,
                                  back.wMinute, back.wSecond, back.wMilliseconds),
                  std::make_tuple(c.st.wYear, c.st.wMonth, c.st.wDayOfWeek, c.st.wDay, c.st.wHour,
                                  c.st.wMinute, c.st.wSecond, c.st.wMilliseconds));
    }
    // Each row has one field out of range, such as 29 February 2001 or hour 24; 31 December 1600
    // is the day before FILETIME's zero.
    const SYSTEMTIME invalid[] = {
        {2001, 2, 0, 29, 0, 0, 0, 0},  {2000, 13, 0, 1, 0, 0, 0, 0}, {2000, 1, 0, 0, 0, 0, 0, 0},
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2000, 1, 0, 1, 24, 0, 0, 0}, {2000, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& st : invalid) {
        FILETIME ft{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(FileTimeConversion, TheClockAgreesWithItself) {
    FILETIME before{}, after{};
    SYSTEMTIME st{};
    GetSystemTimeAsFileTime(&before);
    GetSystemTime(&st);
    GetSystemTimeAsFileTime(&after);
    FILETIME fromSt{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &fromSt));
    // Without the division, before could hold a fraction of a millisecond that st has already
    // dropped and so look later.
    EXPECT_LE(Value(before) / 10000, Value(fromSt) / 10000);  // SYSTEMTIME keeps milliseconds
    EXPECT_LE(Value(fromSt), Value(after));

    DWORD t0 = GetTickCount();
    Sleep(20);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x0000000A gives
    // 26.
    EXPECT_GE(GetTickCount() - t0, 20u);
}

TEST(Environment, NamesIgnoreCaseAndBuffersFollowTheWindowsRule) {
    setenv("KR_PATHS_TEST_VAR", "C:\\data", 1);
    wchar_t buffer[64];
    // When the value fits, the count leaves out the terminator; when it doesn't, as below, the
    // count includes it.
    EXPECT_EQ(GetEnvironmentVariableW(L"kr_paths_test_var", buffer, 64), 7u);
    EXPECT_EQ(std::wstring(buffer), L"C:\\data");
    EXPECT_EQ(GetEnvironmentVariableW(L"KR_PATHS_TEST_VAR", buffer, 3), 8u);  // size needed, with the 0
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(L"KR_PATHS_NO_SUCH_VAR", buffer, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    // Unknown names keep their percent signs, and so does a single one without a partner. The
    // returned count includes the terminator.
    DWORD n = ExpandEnvironmentStringsW(L"%Kr_Paths_Test_Var%\\x;%KR_PATHS_NO_SUCH_VAR%;100%", buffer, 64);
    EXPECT_EQ(std::wstring(buffer), L"C:\\data\\x;%KR_PATHS_NO_SUCH_VAR%;100%");
    EXPECT_EQ(n, std::wstring(buffer).size() + 1);
    unsetenv("KR_PATHS_TEST_VAR");
}

}  // namespace
