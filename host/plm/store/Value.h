// Typed values of object properties and link attributes.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "host/plm/store/Status.h"

namespace kr::store {

// Dates are instants in UTC with millisecond precision (an OLE date converts to and from this
// without loss for the times a user can enter).
using Date = std::chrono::sys_time<std::chrono::milliseconds>;

enum class ValueType : std::uint8_t { Empty, Text, Integer, Real, Date, Boolean };

// "empty", "text", "integer", "real", "date", "boolean": the names the model and data files use.
const wchar_t* ValueTypeName(ValueType type);
// The type of such a name (letter case ignored); NotFound for any other text.
Result<ValueType> ValueTypeFromName(std::wstring_view name);

class Value {
public:
    Value() = default;
    Value(std::wstring text) : m_v(std::move(text)) {}
    Value(std::wstring_view text) : m_v(std::wstring(text)) {}
    Value(const wchar_t* text) : m_v(std::wstring(text)) {}
    // Narrow text is not a value: without this a string literal would turn into a boolean.
    Value(const char*) = delete;
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t>) Value(T number)
        : m_v(static_cast<std::int64_t>(number)) {}
    Value(double number) : m_v(number) {}
    Value(Date date) : m_v(date) {}
    Value(bool flag) : m_v(flag) {}

    ValueType type() const { return static_cast<ValueType>(m_v.index()); }
    bool empty() const { return type() == ValueType::Empty; }

    // The value when it has that type, else null.
    const std::wstring* text() const { return std::get_if<std::wstring>(&m_v); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&m_v); }
    const double* real() const { return std::get_if<double>(&m_v); }
    const Date* date() const { return std::get_if<Date>(&m_v); }
    const bool* boolean() const { return std::get_if<bool>(&m_v); }

    friend bool operator==(const Value&, const Value&) = default;

private:
    // The order of the alternatives is that of ValueType.
    std::variant<std::monostate, std::wstring, std::int64_t, double, Date, bool> m_v;
};

// A value seen where a reader that keeps many values keeps it: its text stays there (valid as long
// as the reader keeps it unchanged).
class ValueView {
public:
    ValueView() = default;
    ValueView(const Value& value) : m_type(value.type()) {
        if (const std::wstring* text = value.text()) m_text = *text;
        else if (const std::int64_t* n = value.integer()) m_number = *n;
        else if (const double* r = value.real()) m_real = *r;
        else if (const Date* d = value.date()) m_number = d->time_since_epoch().count();
        else if (const bool* b = value.boolean()) m_number = *b;
    }
    static ValueView Text(std::wstring_view text) {
        ValueView v;
        v.m_type = ValueType::Text;
        v.m_text = text;
        return v;
    }
    static ValueView Number(ValueType type, std::int64_t number) {  // an integer, date (ms) or boolean
        ValueView v;
        v.m_type = type;
        v.m_number = number;
        return v;
    }
    static ValueView Real(double number) {
        ValueView v;
        v.m_type = ValueType::Real;
        v.m_real = number;
        return v;
    }

    ValueType type() const { return m_type; }
    // The value of the type it has.
    std::wstring_view text() const { return m_text; }
    std::int64_t integer() const { return m_number; }
    double real() const { return m_real; }
    Date date() const { return Date(std::chrono::milliseconds(m_number)); }
    bool boolean() const { return m_number != 0; }

    Value ToValue() const {
        switch (m_type) {
            case ValueType::Empty: return Value();
            case ValueType::Text: return Value(m_text);
            case ValueType::Integer: return Value(m_number);
            case ValueType::Real: return Value(m_real);
            case ValueType::Date: return Value(date());
            case ValueType::Boolean: return Value(m_number != 0);
        }
        return Value();
    }

private:
    ValueType m_type = ValueType::Empty;
    std::wstring_view m_text;
    std::int64_t m_number = 0;
    double m_real = 0;
};

// The text form used in the model and data files: integers in decimal, reals in the shortest form
// that reads back to the same number, dates as "YYYY-MM-DDTHH:MM:SS.mmm" (UTC; the time part is left
// out at midnight and the milliseconds when they are 0), booleans as "true"/"false", empty as "".
std::wstring FormatValue(const Value& value);
// Reads that form for the given type. Booleans also accept yes/no and 1/0; dates also a trailing
// "Z" or a space in place of the "T". Malformed for text that is not such a value.
Result<Value> ParseValue(ValueType type, std::wstring_view text);

}  // namespace kr::store
