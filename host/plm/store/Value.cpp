#include "host/plm/store/Value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "host/plm/store/StoreText.h"

namespace kr::store {
namespace {

using namespace std::chrono;

constexpr std::array<const wchar_t*, 6> kTypeNames = {L"empty", L"text", L"integer",
                                                      L"real",  L"date", L"boolean"};

Status BadValue(ValueType type, std::wstring_view text) {
    return Status(Code::Malformed,
                  "'" + ToUtf8(text) + "' is not a value of type " + ToUtf8(ValueTypeName(type)));
}

// Narrow copy of ASCII text for the number parsers; anything else makes the text unreadable.
bool Ascii(std::wstring_view text, std::string& out) {
    out.clear();
    for (wchar_t c : text) {
        if (c <= 0 || c > 0x7E) return false;
        out += static_cast<char>(c);
    }
    return true;
}

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() &&
           (text.front() == L' ' || text.front() == L'\t' || text.front() == L'\n' || text.front() == L'\r'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\n' || text.back() == L'\r'))
        text.remove_suffix(1);
    return text;
}

// Reads exactly `count` digits at `pos`.
bool Digits(const std::string& s, std::size_t& pos, int count, int& value) {
    if (pos + count > s.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        if (s[pos] < '0' || s[pos] > '9') return false;
        value = value * 10 + (s[pos] - '0');
    }
    return true;
}

bool Expect(const std::string& s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

std::optional<Date> ParseDate(const std::string& s) {
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    if (!Digits(s, pos, 4, y) || !Expect(s, pos, '-') || !Digits(s, pos, 2, mo) || !Expect(s, pos, '-') ||
        !Digits(s, pos, 2, d))
        return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
        ++pos;
        if (!Digits(s, pos, 2, h) || !Expect(s, pos, ':') || !Digits(s, pos, 2, mi)) return std::nullopt;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!Digits(s, pos, 2, sec)) return std::nullopt;
            if (pos < s.size() && s[pos] == '.') {
                ++pos;
                if (!Digits(s, pos, 3, ms)) return std::nullopt;
            }
        }
        if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    }
    if (pos < s.size() && s[pos] == 'Z') ++pos;
    if (pos != s.size()) return std::nullopt;
    return Date{sys_days{ymd}} + hours{h} + minutes{mi} + seconds{sec} + milliseconds{ms};
}

std::wstring FormatDate(Date date) {
    const auto dayStart = floor<days>(date);
    const year_month_day ymd{dayStart};
    const hh_mm_ss<milliseconds> time{date - dayStart};
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    const auto ms = time.subseconds().count();
    if (time.hours().count() || time.minutes().count() || time.seconds().count() || ms) {
        n +=
            std::snprintf(buf + n, sizeof buf - n, "T%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
        if (ms) std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    }
    return FromUtf8(buf);
}

}  // namespace

const wchar_t* ValueTypeName(ValueType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

Result<ValueType> ValueTypeFromName(std::wstring_view name) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i)
        if (SameName(name, kTypeNames[i])) return static_cast<ValueType>(i);
    return Status(Code::NotFound, "unknown value type '" + ToUtf8(name) + "'");
}

std::wstring FormatValue(const Value& value) {
    switch (value.type()) {
        case ValueType::Empty:
            return {};
        case ValueType::Text:
            return *value.text();
        case ValueType::Integer:
            return std::to_wstring(*value.integer());
        case ValueType::Real: {
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, *value.real());
            return FromUtf8(std::string_view(buf, r.ptr - buf));
        }
        case ValueType::Date:
            return FormatDate(*value.date());
        case ValueType::Boolean:
            return *value.boolean() ? L"true" : L"false";
    }
    return {};
}

Result<Value> ParseValue(ValueType type, std::wstring_view text) {
    if (type == ValueType::Text) return Value(text);
    const std::wstring_view trimmed = Trim(text);
    if (type == ValueType::Empty) {
        if (!trimmed.empty()) return BadValue(type, text);
        return Value();
    }
    std::string s;
    if (!Ascii(trimmed, s) || s.empty()) return BadValue(type, text);
    switch (type) {
        case ValueType::Integer: {
            std::int64_t n = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return BadValue(type, text);
            return Value(n);
        }
        case ValueType::Real: {
            double d = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(d))
                return BadValue(type, text);
            return Value(d);
        }
        case ValueType::Date: {
            const auto d = ParseDate(s);
            if (!d) return BadValue(type, text);
            return Value(*d);
        }
        case ValueType::Boolean: {
            const std::wstring key = NameKey(trimmed);
            if (key == L"true" || key == L"yes" || key == L"1") return Value(true);
            if (key == L"false" || key == L"no" || key == L"0") return Value(false);
            return BadValue(type, text);
        }
        default:
            break;
    }
    return BadValue(type, text);
}

}  // namespace kr::store
