// Tokens of one logical line of a script or of a directive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"

namespace krrc {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // identifier, punctuation or the number as spelt
    int64_t number = 0;
    bool longNumber = false;  // an L suffix: a DWORD in raw data
    std::u32string str;       // a string's characters, escapes resolved
    bool wide = false;        // L"..."
    Location loc;

    bool IsPunct(std::string_view p) const { return kind == TokenKind::Punct && text == p; }
    // Keywords of the script language are matched without regard to case.
    bool IsKeyword(std::string_view keyword) const;
    std::string Describe() const;
};

std::vector<Token> LexLine(std::u32string_view line, const Location& loc);

}  // namespace krrc
