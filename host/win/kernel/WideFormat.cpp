// The wide printf formatter (rules in WideFormat.h). The text of numbers comes from snprintf under
// the "C" locale; strings, characters, widths and the Windows length modifiers are done here, so
// nothing depends on what glibc makes of %s or %ls in a wide format.
#include "host/win/kernel/WideFormat.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>
#include <string_view>

#include "host/win/kernel/Utf.h"

namespace {

// Turns a wide printf format and its variadic arguments into a std::wstring. KrFormatV hands a
// va_list to a Formatter, whose Run copies plain text and, for each % field, has ParseField fill a
// Field and Convert pick the method that takes the argument. Numbers are rebuilt as a narrow field
// and go through snprintf; strings, characters and pointers are filled to their width by Pad. The
// methods that read arguments share m_args, so width, precision and value must be taken in that
// order. m_out collects the result and Run moves it out, so a Formatter serves one format.
enum class Length { None, Char, Short, Long32, LongLong, Size, IntMax, PtrDiff, LongDouble, Wide };

// One parsed % field. For %-08.3ld it holds left and zero set, width 8, precision 3, length Long32
// and conv 'd'.
struct Field {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;  // -1: none
    Length length = Length::None;
    wchar_t conv = 0;
};

// Runs snprintf in the "C" locale of this thread, so that "." stays the decimal point whatever
// locale the process chose.
class CLocaleScope {
public:
    // The locale object is made once, on first use, and shared by all threads; uselocale changes
    // only the calling thread. If newlocale fails, m_previous stays null and the destructor
    // restores nothing.
    CLocaleScope() {
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (cLocale) m_previous = uselocale(cLocale);
    }
    ~CLocaleScope() {
        if (m_previous) uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(0);
};

class Formatter {
public:
    // Works on a copy, so the reads here do not advance the caller's va_list. The destructor ends
    // the copy only.
    Formatter(va_list args) { va_copy(m_args, args); }
    ~Formatter() { va_end(m_args); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    std::wstring Run(const wchar_t* format);

private:
    bool ParseField(const wchar_t*& p, Field& field);
    void Convert(const Field& field, std::wstring_view raw);
    void Pad(const Field& field, std::wstring_view body, bool zeroPadAllowed);
    void Integer(const Field& field);
    void Real(const Field& field);
    void WideString(const Field& field);
    void NarrowString(const Field& field);
    void Character(const Field& field, bool wide);
    void Pointer(const Field& field);

    va_list m_args;
    std::wstring m_out;
};

std::wstring Formatter::Run(const wchar_t* format) {
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            const wchar_t* start = p;
            while (*p && *p != L'%') ++p;
            m_out.append(start, p);
            continue;
        }
        // start stays on the % so that the whole field can be copied out when it is incomplete or
        // its conversion is unknown.
        const wchar_t* start = p++;
        // Only two adjacent signs make a literal %. "%5%" goes through ParseField and is copied as
        // written.
        if (*p == L'%') {
            m_out += L'%';
            ++p;
            continue;
        }
        Field field;
        if (!ParseField(p, field)) {  // incomplete at the end of the format: copied as written
            m_out.append(start, p);
            break;
        }
        Convert(field, std::wstring_view(start, static_cast<size_t>(p - start)));
    }
    return std::move(m_out);
}

// Reads flags, width, precision, length modifier and conversion in that order, moving p past what
// it accepts. It returns false when the format ends before a conversion character; p then stands
// on the terminator, never beyond it.
bool Formatter::ParseField(const wchar_t*& p, Field& field) {
    // Flags may come in any order and repeat. A 0 here is a flag, as the digits of a width start
    // only after the loop: %08d gives zero and width 8.
    for (;; ++p) {
        if (*p == L'-')
            field.left = true;
        else if (*p == L'+')
            field.plus = true;
        else if (*p == L' ')
            field.space = true;
        else if (*p == L'#')
            field.alt = true;
        else if (*p == L'0')
            field.zero = true;
        else
            break;
    }
    if (*p == L'*') {
        int width = va_arg(m_args, int);
        // A negative * width means left-justified: -6 gives left and width 6. INT32_MIN has no
        // positive counterpart in an int, so the largest int is used.
        if (width < 0) {
            field.left = true;
            width = width == INT32_MIN ? INT32_MAX : -width;
        }
        field.width = width;
        ++p;
    } else {
        // The number stops growing once it is past 100000000, so it cannot overflow: the largest
        // value reached is 100000000 * 10 + 9. Further digits are still skipped.
        for (; *p >= L'0' && *p <= L'9'; ++p)
            field.width = field.width > 100000000 ? field.width : field.width * 10 + (*p - L'0');
    }
    if (*p == L'.') {
        ++p;
        // A dot without digits means precision 0, so %.s prints no characters.
        field.precision = 0;
        if (*p == L'*') {
            int precision = va_arg(m_args, int);
            // A negative * precision counts as no precision at all.
            field.precision = precision < 0 ? -1 : precision;
            ++p;
        } else {
            for (; *p >= L'0' && *p <= L'9'; ++p)
                field.precision =
                    field.precision > 100000000 ? field.precision : field.precision * 10 + (*p - L'0');
        }
    }
    switch (*p) {
        case L'h':
            ++p;
            field.length = Length::Short;
            if (*p == L'h') {
                ++p;
                field.length = Length::Char;
            }
            break;
        case L'l':
            ++p;
            field.length = Length::Long32;
            if (*p == L'l') {
                ++p;
                field.length = Length::LongLong;
            }
            break;
        case L'L':
            ++p;
            field.length = Length::LongDouble;
            break;
        case L'w':
            ++p;
            field.length = Length::Wide;
            break;
        case L'z':
            ++p;
            field.length = Length::Size;
            break;
        case L'j':
            ++p;
            field.length = Length::IntMax;
            break;
        case L't':
            ++p;
            field.length = Length::PtrDiff;
            break;
        case L'I':
            ++p;
            if (p[0] == L'6' && p[1] == L'4') {
                p += 2;
                field.length = Length::LongLong;
            } else if (p[0] == L'3' && p[1] == L'2') {
                p += 2;
                field.length = Length::Long32;
            } else {
                field.length = Length::Size;
            }
            break;
        default:
            break;
    }
    if (*p == 0) return false;
    field.conv = *p++;
    return true;
}

// Each known conversion takes one argument. An unknown one takes none and has its source text
// appended, though ParseField has already taken the int of any * in it.
void Formatter::Convert(const Field& field, std::wstring_view raw) {
    switch (field.conv) {
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            Integer(field);
            break;
        case L'e':
        case L'E':
        case L'f':
        case L'F':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            Real(field);
            break;
        case L's':
            // For both letters, h makes the string narrow and l or w makes it wide; the letter
            // decides only when no such modifier is given. %c and %C below follow the same rule.
            if (field.length == Length::Short || field.length == Length::Char)
                NarrowString(field);
            else
                WideString(field);
            break;
        case L'S':
            if (field.length == Length::Long32 || field.length == Length::Wide)
                WideString(field);
            else
                NarrowString(field);
            break;
        case L'c':
            Character(field, !(field.length == Length::Short || field.length == Length::Char));
            break;
        case L'C':
            Character(field, field.length == Length::Long32 || field.length == Length::Wide);
            break;
        case L'p':
            Pointer(field);
            break;
        // The pointer is still taken from m_args, so that the fields after it get their own
        // arguments.
        case L'n':
            (void)va_arg(m_args, void*);
            break;  // never writes through the pointer
        default:
            m_out.append(raw);
            break;
    }
}

// Fills body to the field's width and never cuts it. Left justification wins over the zero flag:
// "ab" in width 5 gives three spaces before it, three after it with -, and 000ab with 0 where
// zeros are allowed.
void Formatter::Pad(const Field& field, std::wstring_view body, bool zeroPadAllowed) {
    size_t width = static_cast<size_t>(field.width);
    if (body.size() >= width) {
        m_out.append(body);
        return;
    }
    size_t fill = width - body.size();
    if (field.left)
        m_out.append(body).append(fill, L' ');
    else
        m_out.append(fill, zeroPadAllowed && field.zero ? L'0' : L' ').append(body);
}

// A printf field for the narrow formatter with the given length modifier and conversion.
std::string NarrowField(const Field& field, const char* length, char conv) {
    // The parts follow the order printf expects. With "ll" as length, %-8.3hd becomes %-8.3lld.
    std::string s = "%";
    if (field.left) s += '-';
    if (field.plus) s += '+';
    if (field.space) s += ' ';
    if (field.alt) s += '#';
    if (field.zero) s += '0';
    // A width of 0 is left out, since a 0 in this place would be read as a flag. A precision of 0
    // is kept because it differs from none: 2.7 prints as 3 with %.0f and as 2.700000 with %f.
    if (field.width > 0) s += std::to_string(field.width);
    if (field.precision >= 0) s += '.' + std::to_string(field.precision);
    s += length;
    s += conv;
    return s;
}

// Prints one value through snprintf, which cannot check its type: T must be a 64-bit integer for
// an "ll" field and a double for a field without a modifier.
template <class T>
std::wstring NarrowFormat(const std::string& field, T value) {
    // Covers both snprintf calls, so the length measured by the first fits the text written by the
    // second.
    CLocaleScope cLocale;
    int size = std::snprintf(nullptr, 0, field.c_str(), value);
    // A negative size is an snprintf error, while 0 is a valid result, as for %.0d with the value
    // 0. Both give an empty string.
    if (size <= 0) return std::wstring();
    // The extra place is for the terminator that snprintf writes; the resize below drops it again.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), field.c_str(), value);
    text.resize(static_cast<size_t>(size));
    return std::wstring(text.begin(), text.end());  // ASCII only
}

// Takes the argument in the size its modifier names, cuts it to that size and only then widens it
// to 64 bits. So %hhd with 200 prints -56, %hx with -1 prints ffff, and %x with -1 prints ffffffff
// rather than 16 digits.
void Formatter::Integer(const Field& field) {
    bool isSigned = field.conv == L'd' || field.conv == L'i';
    long long sValue = 0;
    unsigned long long uValue = 0;
    switch (field.length) {
        // An ellipsis promotes types smaller than int to int, so an int has to be taken and then
        // narrowed.
        case Length::Char:
            if (isSigned)
                sValue = static_cast<signed char>(va_arg(m_args, int));
            else
                uValue = static_cast<unsigned char>(va_arg(m_args, unsigned int));
            break;
        case Length::Short:
            if (isSigned)
                sValue = static_cast<short>(va_arg(m_args, int));
            else
                uValue = static_cast<unsigned short>(va_arg(m_args, unsigned int));
            break;
        case Length::LongLong:
        case Length::IntMax:
            if (isSigned)
                sValue = va_arg(m_args, long long);
            else
                uValue = va_arg(m_args, unsigned long long);
            break;
        case Length::Size:
        case Length::PtrDiff:
            if (isSigned)
                sValue = va_arg(m_args, ptrdiff_t);
            else
                uValue = va_arg(m_args, size_t);
            break;
        default:  // none, "l" (32 bits as on Windows), and "L"/"w" that mean nothing for integers
            if (isSigned)
                sValue = va_arg(m_args, int);
            else
                uValue = va_arg(m_args, unsigned int);
            break;
    }
    // "ll" matches the widened sValue and uValue whatever length the format named.
    std::string narrow = NarrowField(field, "ll", static_cast<char>(field.conv));
    m_out += isSigned ? NarrowFormat(narrow, sValue) : NarrowFormat(narrow, uValue);
}

void Formatter::Real(const Field& field) {
    // "L" is long double on Windows, which is a double there.
    double value = va_arg(m_args, double);
    // The length modifier is dropped because the value is a double in any case; with an "L"
    // snprintf would read a long double.
    m_out += NarrowFormat(NarrowField(field, "", static_cast<char>(field.conv)), value);
}

// With a precision, wcsnlen looks at no more than that many characters, so the text need not end
// in a 0 within it. A null pointer prints "(null)" under the same limit: %.3s gives "(nu".
void Formatter::WideString(const Field& field) {
    const wchar_t* text = va_arg(m_args, const wchar_t*);
    std::wstring_view body = L"(null)";
    if (text != nullptr)
        body =
            std::wstring_view(text, field.precision >= 0 ? wcsnlen(text, static_cast<size_t>(field.precision))
                                                         : std::wcslen(text));
    else if (field.precision >= 0 && static_cast<size_t>(field.precision) < body.size())
        body = body.substr(0, static_cast<size_t>(field.precision));
    Pad(field, body, true);
}

void Formatter::NarrowString(const Field& field) {
    const char* text = va_arg(m_args, const char*);
    std::wstring wide = L"(null)";
    if (text != nullptr) {
        // The precision bounds the bytes read (the text need not end in a 0 within it).
        size_t bytes =
            field.precision >= 0 ? strnlen(text, static_cast<size_t>(field.precision)) : std::strlen(text);
        wide = KrFromUtf8(std::string_view(text, bytes));
    }
    // Also cuts the "(null)" text, which the byte limit above does not touch.
    if (field.precision >= 0 && static_cast<size_t>(field.precision) < wide.size())
        wide.resize(static_cast<size_t>(field.precision));
    Pad(field, wide, true);
}

void Formatter::Character(const Field& field, bool wide) {
    int value = va_arg(m_args, int);
    wchar_t c;
    if (wide) {
        c = static_cast<wchar_t>(value);
    } else {
        // A single byte from 0x80 up is not a whole character in UTF-8, so it prints as U+FFFD.
        unsigned char byte = static_cast<unsigned char>(value);
        c = byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(0xFFFD);
    }
    // The view has a fixed length of 1, so a zero character is appended like any other instead of
    // ending the text.
    Pad(field, std::wstring_view(&c, 1), false);
}

// The digits get a Field of their own, so the caller's flags and precision do not reach snprintf;
// Pad then applies only width and left justification. With 8-byte pointers 0x1A2B prints as
// 0000000000001A2B.
void Formatter::Pointer(const Field& field) {
    void* value = va_arg(m_args, void*);
    Field digits;
    digits.zero = true;
    digits.width = 2 * static_cast<int>(sizeof(void*));
    std::wstring body = NarrowFormat(NarrowField(digits, "ll", 'X'),
                                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
    Pad(field, body, false);
}

}  // namespace

// A null format gives an empty string. args still belongs to the caller, who has to end it, as
// KrFormatList does.
std::wstring KrFormatV(const wchar_t* format, va_list args) {
    if (format == nullptr) return std::wstring();
    Formatter formatter(args);
    return formatter.Run(format);
}

std::wstring KrFormatList(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = KrFormatV(format, args);
    va_end(args);
    return text;
}
