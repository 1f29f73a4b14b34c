// Integer expressions of scripts and of #if lines, with C's operators and precedence.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Lexer.h"

namespace krrc {

class ExpressionParser {
public:
    // identifier: the value of a name left after macro expansion (or an error).
    ExpressionParser(const std::vector<Token>& tokens, size_t& pos,
                     std::function<int64_t(const Token&)> identifier)
        : m_tokens(tokens), m_pos(pos), m_identifier(std::move(identifier)) {}

    int64_t Full();
    // Operators binding tighter than '|' only: a term of a style ("A | NOT B").
    int64_t AboveOr();

private:
    int64_t Conditional();
    int64_t Binary(int minPrecedence);
    int64_t Unary();
    const Token& Peek() const;

    const std::vector<Token>& m_tokens;
    size_t& m_pos;
    std::function<int64_t(const Token&)> m_identifier;
};

}  // namespace krrc
