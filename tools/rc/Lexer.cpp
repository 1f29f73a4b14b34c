/*
 * Splits one line of a script into tokens. LexLine chooses by the first character and hands
 * strings and numbers to LexString and LexNumber, which move the shared index past what they read.
 * Each token carries the location given for the line, and anything unreadable throws an Error with
 * it. No state passes from one line to the next, so a string has to close on its own line.
 * Comments are not recognised here: two slashes become two tokens.
 */
#include "Lexer.h"

#include <cctype>
#include <cstring>

#include "Text.h"

namespace krrc {

namespace {

bool IsIdentStart(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_'; }
bool IsIdentChar(char32_t c) { return IsIdentStart(c) || (c >= U'0' && c <= U'9'); }
// A carriage return counts as space, which covers lines that end in CR LF. A line feed does not
// and would be refused as an unexpected character, so the line must come without it.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\f' || c == U'\v'; }

// Serves decimal and octal digits as well; LexNumber then compares the result with its base. -1
// means no digit at all.
int HexValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

// Takes the whole run of letters and digits first and judges it afterwards, so "12ab" is one bad
// number and not a number followed by a name.
Token LexNumber(std::u32string_view line, size_t& i, const Location& loc) {
    size_t start = i;
    while (i < line.size() && IsIdentChar(line[i])) ++i;
    std::string spelt;
    for (size_t k = start; k < i; ++k) spelt += static_cast<char>(line[k]);
    size_t end = spelt.size();
    bool isLong = false;
    // Strips suffixes in any mix, but only an L marks the number as long: "0x1FL" is 31 and long,
    // "31U" is not long.
    while (end > 0 && std::strchr("uUlL", spelt[end - 1]) != nullptr) {
        isLong = isLong || spelt[end - 1] == 'l' || spelt[end - 1] == 'L';
        --end;
    }
    std::string digits = spelt.substr(0, end);
    int base = 10;
    size_t pos = 0;
    // A leading zero means octal, so "010" is 8 and "08" is an error. A bare "0x" is too short for
    // this branch, goes to the octal one and fails on the x; a single "0" stays decimal.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        pos = 2;
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        pos = 1;
    }
    uint64_t value = 0;
    if (pos >= digits.size() && base != 10) throw Error(loc, "bad number '" + spelt + "'");
    for (; pos < digits.size(); ++pos) {
        int d = HexValue(static_cast<unsigned char>(digits[pos]));
        if (d < 0 || d >= base) throw Error(loc, "bad number '" + spelt + "'");
        value = value * base + d;
        // Tested after each digit, so the value stays far from overflowing its 64 bits however
        // long the number is.
        if (value > 0xFFFFFFFFull) throw Error(loc, "the number '" + spelt + "' does not fit in 32 bits");
    }
    Token t;
    t.kind = TokenKind::Number;
    t.text = spelt;
    // The value is never negative: 0xFFFFFFFF is 4294967295 here, and a minus sign is a token of
    // its own.
    t.number = static_cast<int64_t>(value);
    t.longNumber = isLong;
    t.loc = loc;
    return t;
}

// "..." with "" for a quote and the C escapes; an unknown escape keeps its backslash, as rc does,
// so that "res\tool.ico"-style names survive.
Token LexString(std::u32string_view line, size_t& i, bool wide, const Location& loc) {
    Token t;
    t.kind = TokenKind::String;
    t.wide = wide;
    t.loc = loc;
    ++i;  // the opening quote
    // Limits how much \x may take: "\x41BC" is the letter A and then BC in a plain string, but one
    // character in a wide one.
    const int maxHex = wide ? 4 : 2;
    while (true) {
        if (i >= line.size()) throw Error(loc, "the string has no closing quote on its line");
        char32_t c = line[i++];
        if (c == U'"') {
            // Two quotes in a row continue the string: "a""b" is a, a quote and b in one token.
            if (i < line.size() && line[i] == U'"') {
                t.str += U'"';
                ++i;
                continue;
            }
            break;
        }
        // A backslash that ends the line is kept as a character, and the next pass then reports
        // the missing quote.
        if (c != U'\\' || i >= line.size()) {
            t.str += c;
            continue;
        }
        char32_t e = line[i++];
        switch (e) {
            case U'n':
                t.str += U'\n';
                break;
            case U't':
                t.str += U'\t';
                break;
            case U'r':
                t.str += U'\r';
                break;
            case U'a':
                t.str += U'\a';
                break;
            case U'b':
                t.str += U'\b';
                break;
            case U'f':
                t.str += U'\f';
                break;
            case U'v':
                t.str += U'\v';
                break;
            case U'\\':
                t.str += U'\\';
                break;
            case U'"':
                t.str += U'"';
                break;
            case U'\'':
                t.str += U'\'';
                break;
            case U'x':
            case U'X': {
                char32_t value = 0;
                int n = 0;
                while (n < maxHex && i < line.size() && HexValue(line[i]) >= 0) {
                    value = value * 16 + static_cast<char32_t>(HexValue(line[i++]));
                    ++n;
                }
                // Without a hex digit after it this is no escape, and both characters stay.
                if (n == 0) {
                    t.str += U'\\';
                    t.str += e;
                } else if (value >= 0xD800 && value <= 0xDFFF) {
                    throw Error(loc,
                                "the escape \\x" + std::to_string(value) + " is half of a surrogate pair");
                } else {
                    t.str += value;
                }
                break;
            }
            default:
                // Up to three octal digits count, the first being e itself: \101 is 65, the letter
                // A.
                if (e >= U'0' && e <= U'7') {
                    char32_t value = e - U'0';
                    for (int n = 1; n < 3 && i < line.size() && line[i] >= U'0' && line[i] <= U'7'; ++n)
                        value = value * 8 + (line[i++] - U'0');
                    t.str += value;
                } else {
                    // In "res\icon.ico" the \i is no escape, so the backslash and the i both stay.
                    t.str += U'\\';
                    t.str += e;
                }
        }
    }
    return t;
}

}  // namespace

// The keyword must be given in upper case, since only the token's text is folded. A string token
// never matches, whatever it contains.
bool Token::IsKeyword(std::string_view keyword) const {
    if (kind != TokenKind::Identifier || text.size() != keyword.size()) return false;
    // The cast is needed because toupper is undefined for negative values other than EOF.
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
    return true;
}

std::string Token::Describe() const {
    switch (kind) {
        case TokenKind::End:
            return "the end of the file";
        case TokenKind::String:
            return "the string \"" + ToUtf8(str) + "\"";
        case TokenKind::Number:
            return "the number " + text;
        default:
            return "'" + text + "'";
    }
}

std::vector<Token> LexLine(std::u32string_view line, const Location& loc) {
    // Each of these also has an entry in the precedence table of the expression parser; a new
    // operator needs both.
    static const char* const kPunct2[] = {"==", "!=", "<=", ">=", "&&", "||", "<<", ">>"};
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        char32_t c = line[i];
        if (IsSpace(c)) {
            ++i;
        } else if ((c == U'L' || c == U'l') && i + 1 < line.size() && line[i + 1] == U'"') {
            // This case has to come before the one for names, or L"x" would become the name L and
            // a plain string. Skipping the L puts the index on the quote, where LexString expects
            // it.
            ++i;
            tokens.push_back(LexString(line, i, true, loc));
        } else if (c == U'"') {
            tokens.push_back(LexString(line, i, false, loc));
        } else if (IsIdentStart(c)) {
            Token t;
            t.kind = TokenKind::Identifier;
            t.loc = loc;
            while (i < line.size() && IsIdentChar(line[i])) t.text += static_cast<char>(line[i++]);
            tokens.push_back(std::move(t));
        } else if (c >= U'0' && c <= U'9') {
            tokens.push_back(LexNumber(line, i, loc));
        } else {
            Token t;
            t.kind = TokenKind::Punct;
            t.loc = loc;
            // Pairs are tried before single characters, so "<<" stays one operator and "|||" gives
            // "||" and "|".
            for (const char* p : kPunct2)
                if (i + 1 < line.size() && line[i] == static_cast<char32_t>(p[0]) &&
                    line[i + 1] == static_cast<char32_t>(p[1]))
                    t.text = p;
            if (t.text.empty()) {
                // Zero is tested first because strchr would find it as the terminator of the list.
                if (c == 0 || c > 0x7F ||
                    std::strchr(",|&~()+-*/%!<>^?:{}=#.", static_cast<char>(c)) == nullptr)
                    throw Error(loc, "unexpected character '" + ToUtf8(std::u32string(1, c)) + "'");
                t.text = std::string(1, static_cast<char>(c));
            }
            // Moves on by one or two characters, depending on which kind matched.
            i += t.text.size();
            tokens.push_back(std::move(t));
        }
    }
    return tokens;
}

}  // namespace krrc
