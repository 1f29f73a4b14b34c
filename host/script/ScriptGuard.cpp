/*
 * Rewrites script text in one pass, copying it token by token and inserting a tick call into while
 * and for conditions. Step picks a handler by the next character; the token handlers copy their
 * text and record what may follow: whether a '/' would open a regular expression, whether a loop
 * keyword awaits its '(', whether a name comes after a dot. A stack of open parentheses tells
 * which ')' or ';' ends a condition. Strings, comments and regular expressions are copied whole,
 * so a bracket or a "while" inside them changes nothing.
 */
#include "host/script/ScriptGuard.h"

#include <vector>

namespace {

bool IsIdentStart(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'$' || c == L'\\' ||
           c >= 0x80;
}
bool IsIdentPart(wchar_t c) { return IsIdentStart(c) || (c >= L'0' && c <= L'9'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0xA0 ||
           c == 0xFEFF || c == 0x2028 || c == 0x2029 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
}
bool IsLineEnd(wchar_t c) { return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029; }

// Words after which a '/' starts a regular expression rather than a division.
bool KeywordBeforeExpression(std::wstring_view word) {
    static constexpr std::wstring_view kWords[] = {L"return", L"typeof", L"instanceof", L"in",
                                                   L"of",     L"new",    L"delete",     L"void",
                                                   L"throw",  L"case",   L"do",         L"else"};
    for (auto w : kWords)
        if (word == w) return true;
    return false;
}

// One open '('. The condition fields matter only for While and For, and semicolons only for For,
// where the first ';' opens the condition and the second closes it.
struct Paren {
    enum Kind { Plain, Header, While, For } kind;  // Header: if/with, whose ')' may precede a regex
    size_t braces;                                 // brace depth at the '('
    int semicolons = 0;
    size_t conditionStart = 0;  // output position just after the inserted "tick() && ("
    bool conditionEmpty = true;
};

class Guard {
public:
    Guard(std::wstring_view source, std::wstring_view tick) : m_in(source), m_tick(tick) {}

    std::wstring Run() {
        m_out.reserve(m_in.size() + m_in.size() / 8);
        while (m_pos < m_in.size()) Step();
        // The move empties m_out, so a Guard is good for one Run.
        return std::move(m_out);
    }

private:
    void Step() {
        wchar_t c = m_in[m_pos];
        if (IsSpace(c)) return Copy(1);
        if (c == L'/' && Peek(1) == L'/') return CopyWhile(2, [](wchar_t ch) { return !IsLineEnd(ch); });
        if (c == L'/' && Peek(1) == L'*') {
            size_t end = m_in.find(L"*/", m_pos + 2);
            return Copy((end == std::wstring_view::npos ? m_in.size() : end + 2) - m_pos);
        }
        if (c == L'"' || c == L'\'') return Literal(c);
        if (c == L'/' && m_regexAllowed) return Regex();
        if (IsIdentStart(c)) return Word();
        if (IsDigit(c) || (c == L'.' && IsDigit(Peek(1)))) return Number();
        Punctuator(c);
    }

    // Gives 0 past the end, so callers need no bounds check of their own.
    wchar_t Peek(size_t ahead) const { return m_pos + ahead < m_in.size() ? m_in[m_pos + ahead] : 0; }

    void Copy(size_t count) {
        m_out.append(m_in.substr(m_pos, count));
        m_pos += count;
    }
    template <class Pred>
    void CopyWhile(size_t skip, Pred pred) {
        size_t end = m_pos + skip;
        while (end < m_in.size() && pred(m_in[end])) ++end;
        Copy(end - m_pos);
    }

    // Every significant token passes here.
    void Token(bool regexAfter) {
        m_regexAllowed = regexAfter;
        // Marks the innermost open parenthesis as holding something; CloseCondition relies on this
        // to recognise "for (;;)".
        if (!m_parens.empty()) m_parens.back().conditionEmpty = false;
    }

    void Literal(wchar_t quote) {
        size_t end = m_pos + 1;
        while (end < m_in.size() && m_in[end] != quote && !IsLineEnd(m_in[end]))
            end += m_in[end] == L'\\' ? 2 : 1;
        // A backslash steps over two characters and may carry end past the text, hence the clamp.
        // An unterminated string stops at the line end.
        Copy(std::min(end + 1, m_in.size()) - m_pos);
        Token(false);
        m_pendingLoop = Paren::Plain;
        m_afterDot = false;
    }

    void Regex() {
        size_t end = m_pos + 1;
        bool inClass = false;
        while (end < m_in.size() && !IsLineEnd(m_in[end])) {
            wchar_t ch = m_in[end];
            if (ch == L'\\') {
                end += 2;
                continue;
            }
            if (ch == L'[') inClass = true;
            if (ch == L']') inClass = false;
            // Inside a class such as [/] a slash does not end the expression.
            if (ch == L'/' && !inClass) break;
            ++end;
        }
        end = std::min(end + 1, m_in.size());
        while (end < m_in.size() && IsIdentPart(m_in[end])) ++end;  // flags
        Copy(end - m_pos);
        Token(false);
        m_pendingLoop = Paren::Plain;
    }

    void Number() {
        size_t end = m_pos;
        while (end < m_in.size()) {
            wchar_t ch = m_in[end];
            // Keeps "1e+5" one number, while "0xE+1" ends before the '+', because E is a hex digit
            // there.
            bool exponentSign = (ch == L'+' || ch == L'-') &&
                                (m_in[end - 1] == L'e' || m_in[end - 1] == L'E') &&
                                !(m_in[m_pos] == L'0' && (Peek(1) == L'x' || Peek(1) == L'X'));
            if (!(IsIdentPart(ch) || ch == L'.' || exponentSign)) break;
            ++end;
        }
        Copy(end - m_pos);
        Token(false);
        m_pendingLoop = Paren::Plain;
        m_afterDot = false;
    }

    void Word() {
        size_t start = m_pos;
        CopyWhile(0, IsIdentPart);
        std::wstring_view word = m_in.substr(start, m_pos - start);
        // A name after a dot is a property: "a.while(x)" is an ordinary call and gets no tick.
        const bool property = m_afterDot;
        m_afterDot = false;
        Token(!property && KeywordBeforeExpression(word));
        m_pendingLoop = Paren::Plain;
        if (property) return;
        if (word == L"while") m_pendingLoop = Paren::While;
        if (word == L"for") m_pendingLoop = Paren::For;
        if (word == L"if" || word == L"with") m_pendingLoop = Paren::Header;
    }

    void Punctuator(wchar_t c) {
        // Read before it is cleared, so that only a '(' coming straight after the keyword counts
        // as its header.
        const Paren::Kind pending = m_pendingLoop;
        m_pendingLoop = Paren::Plain;
        m_afterDot = c == L'.';
        if (c == L'(') {
            // Runs before the push, so the '(' counts as content of the enclosing parenthesis: in
            // "for (;(a);)" the condition is not empty.
            Token(true);
            Copy(1);
            m_parens.push_back({pending, m_braces});
            if (pending == Paren::While) OpenCondition();
            return;
        }
        if (c == L')') {
            bool regexAfter = false;
            if (!m_parens.empty()) {
                Paren paren = m_parens.back();
                m_parens.pop_back();
                // Closes the inserted '(' before the script's own ')'. "while (m = next())"
                // becomes "while (tick() && (m = next()))"; without the inner pair the assignment
                // would not parse.
                if (paren.kind == Paren::While) m_out += L')';
                // "if (a) /x/.test(b)" starts an expression after the ')', while "(a) / b"
                // divides.
                regexAfter = paren.kind != Paren::Plain;
            }
            Copy(1);
            Token(regexAfter);
            return;
        }
        // The brace depth must match, so semicolons in a function body written inside the for
        // header are not counted.
        if (c == L';' && !m_parens.empty() && m_parens.back().kind == Paren::For &&
            m_parens.back().braces == m_braces) {
            Paren& loop = m_parens.back();
            if (++loop.semicolons == 1) {
                Copy(1);
                OpenCondition();
            } else if (loop.semicolons == 2) {
                CloseCondition(loop);
                Copy(1);
            } else {
                Copy(1);
            }
            // Set directly, not through Token, which would clear the conditionEmpty that
            // OpenCondition has just set. "for (;;)" becomes "for (;tick();)".
            m_regexAllowed = true;
            return;
        }
        if (c == L'{') ++m_braces;
        if (c == L'}' && m_braces > 0) --m_braces;
        // After ']' or a postfix operator a '/' divides; after '}' (mostly a block's end) it starts a
        // regular expression, and after any other punctuator too.
        const bool postfix = (c == L'+' || c == L'-') && Peek(1) == c;
        // "++" and "--" are copied as a pair; taken singly, the second sign would let the '/' in
        // "i++ / 2" start an expression.
        Copy(postfix ? 2 : 1);
        Token(!(c == L']' || postfix));
    }

    void OpenCondition() {
        m_out.append(m_tick);
        m_out += L"() && (";
        // CloseCondition cuts the five characters before this position, so its count depends on
        // the exact text appended here.
        m_parens.back().conditionStart = m_out.size();
        m_parens.back().conditionEmpty = true;
    }

    void CloseCondition(const Paren& loop) {
        if (loop.conditionEmpty)
            m_out.erase(loop.conditionStart - 5, 5);  // "tick() && (" becomes "tick()"
        else
            m_out += L')';
    }

    // Views only: the source and the tick name must outlive the Guard.
    std::wstring_view m_in;
    std::wstring_view m_tick;
    std::wstring m_out;
    size_t m_pos = 0;
    size_t m_braces = 0;
    bool m_regexAllowed = true;
    bool m_afterDot = false;
    Paren::Kind m_pendingLoop = Paren::Plain;
    std::vector<Paren> m_parens;
};

}  // namespace

std::wstring KrGuardLoops(std::wstring_view source, std::wstring_view tick) {
    return Guard(source, tick).Run();
}
