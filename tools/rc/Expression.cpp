/*
 * Computes an integer expression straight from the tokens, without building a tree. Full() goes
 * down through Conditional, Binary and Unary, and a parenthesis leads from Unary back to
 * Conditional. The position belongs to the caller and is shared by reference, so it ends up on the
 * first token that is not part of the expression. Nothing is short-circuited: an error in an
 * operand or branch whose value is not needed still throws.
 */
#include "Expression.h"

#include <string_view>

namespace krrc {

namespace {

// Named because AboveOr() starts one level above it.
constexpr int kOrPrecedence = 4;

// Zero means "not a binary operator"; tokens such as ")", "," and "?" get it and so end the
// expression.
int Precedence(const Token& t) {
    if (t.kind != TokenKind::Punct) return 0;
    static const std::pair<std::string_view, int> kTable[] = {{"||", 2}, {"&&", 3}, {"|", kOrPrecedence},
                                                              {"^", 5},  {"&", 6},  {"==", 7},
                                                              {"!=", 7}, {"<", 8},  {">", 8},
                                                              {"<=", 8}, {">=", 8}, {"<<", 9},
                                                              {">>", 9}, {"+", 10}, {"-", 10},
                                                              {"*", 11}, {"/", 11}, {"%", 11}};
    for (const auto& [op, precedence] : kTable)
        if (t.text == op) return precedence;
    return 0;
}

// Sums, differences, products and left shifts go through unsigned values, so they wrap instead of
// overflowing. Shift counts are cut to 0 to 63: a shift by 64 leaves the value as it is.
int64_t Apply(const Token& op, int64_t a, int64_t b) {
    const std::string& o = op.text;
    if ((o == "/" || o == "%") && b == 0) throw Error(op.loc, "division by zero");
    if (o == "||") return a || b;
    if (o == "&&") return a && b;
    if (o == "|") return a | b;
    if (o == "^") return a ^ b;
    if (o == "&") return a & b;
    if (o == "==") return a == b;
    if (o == "!=") return a != b;
    if (o == "<") return a < b;
    if (o == ">") return a > b;
    if (o == "<=") return a <= b;
    if (o == ">=") return a >= b;
    if (o == "<<") return static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63));
    if (o == ">>") return a >> (b & 63);
    if (o == "+") return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    if (o == "-") return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
    if (o == "*") return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    if (o == "/") return a / b;
    return a % b;
}

}  // namespace

// Past the end it repeats the last token, so callers need no bounds test but must supply at least
// one token.
const Token& ExpressionParser::Peek() const {
    return m_pos < m_tokens.size() ? m_tokens[m_pos] : m_tokens.back();
}

int64_t ExpressionParser::Full() { return Conditional(); }

// For "A ^ B | C" it returns A ^ B and leaves the position on the "|".
int64_t ExpressionParser::AboveOr() { return Binary(kOrPrecedence + 1); }

int64_t ExpressionParser::Conditional() {
    int64_t condition = Binary(1);
    if (!Peek().IsPunct("?")) return condition;
    ++m_pos;
    int64_t a = Conditional();
    if (!Peek().IsPunct(":"))
        throw Error(Peek().loc, "expected ':' in a conditional expression, found " + Peek().Describe());
    ++m_pos;
    // The recursion makes chains group to the right: a ? b : c ? d : e reads as a ? b : (c ? d :
    // e).
    int64_t b = Conditional();
    return condition ? a : b;
}

int64_t ExpressionParser::Binary(int minPrecedence) {
    int64_t left = Unary();
    while (true) {
        const Token& op = Peek();
        int precedence = Precedence(op);
        if (precedence == 0 || precedence < minPrecedence) return left;
        ++m_pos;
        // One level higher, so that equal operators group to the left: in 10 - 4 - 3 the right
        // side takes only the 4, giving 6 and then 3. In 2 + 3 * 4 it takes 3 * 4 first.
        int64_t right = Binary(precedence + 1);
        left = Apply(op, left, right);
    }
}

int64_t ExpressionParser::Unary() {
    const Token& t = Peek();
    if (t.kind == TokenKind::Punct) {
        if (t.text == "-" || t.text == "+" || t.text == "~" || t.text == "!") {
            ++m_pos;
            int64_t v = Unary();
            // Unsigned, because the smallest 64-bit value has no positive counterpart.
            if (t.text == "-") return static_cast<int64_t>(0 - static_cast<uint64_t>(v));
            if (t.text == "~") return ~v;
            if (t.text == "!") return !v;
            return v;
        }
        if (t.text == "(") {
            ++m_pos;
            // Parentheses start again at the lowest level, so "(A | B)" is valid even within
            // AboveOr().
            int64_t v = Conditional();
            if (!Peek().IsPunct(")")) throw Error(Peek().loc, "expected ')', found " + Peek().Describe());
            ++m_pos;
            return v;
        }
    }
    if (t.kind == TokenKind::Number) {
        ++m_pos;
        return t.number;
    }
    if (t.kind == TokenKind::Identifier) {
        ++m_pos;
        return m_identifier(t);
    }
    throw Error(t.loc, "expected a number, found " + t.Describe());
}

}  // namespace krrc
