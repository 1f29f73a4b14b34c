/*
 * Turns a script into the flat list of tokens the parser reads, with includes followed,
 * conditionals resolved and macros expanded. Run first rebuilds the macro table through Reset;
 * Process then splits a file into logical lines and hands those starting with # to Directive and
 * the others, while the current condition holds, to LexLine and Expand. Include calls Process
 * again for a nested file, so files share the macros and the output, while the stack of conditions
 * belongs to one file. Macros act in reading order: a line sees only what was defined before it.
 */
#include "Preprocessor.h"

#include <algorithm>
#include <cctype>

#include "Expression.h"
#include "SystemSymbols.h"
#include "Text.h"

namespace krrc {

namespace fs = std::filesystem;

namespace {

// The top script has depth 0, so a chain of 32 includes below it is still accepted.
constexpr int kMaxIncludeDepth = 32;

std::string Ascii(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The carriage return counts as blank because lines are split at the line feed alone. The result
// points into the caller's text, which has to stay alive.
std::u32string_view Trim(std::u32string_view s) {
    while (!s.empty() && (s.front() == U' ' || s.front() == U'\t' || s.front() == U'\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == U' ' || s.back() == U'\t' || s.back() == U'\r')) s.remove_suffix(1);
    return s;
}

// Splits off the directive's name: "  define X 1" -> "define", "X 1".
std::pair<std::string, std::u32string_view> DirectiveName(std::u32string_view text) {
    text = Trim(text);
    // The name ends at the first character that is not a letter, so #if(X) and #include"a.h" work
    // without a space.
    size_t n = 0;
    while (n < text.size() && ((text[n] >= U'a' && text[n] <= U'z') || (text[n] >= U'A' && text[n] <= U'Z')))
        ++n;
    return {Ascii(text.substr(0, n)), Trim(text.substr(n))};
}

struct LogicalLine {
    std::u32string text;
    int line;  // where it starts
};

// Joins lines ending in a backslash and replaces comments by a space; a block comment keeps its
// line breaks, so that later lines keep their numbers.
std::vector<LogicalLine> SplitLines(const std::u32string& source, const Location& fileLoc) {
    std::vector<LogicalLine> lines;
    LogicalLine current{U"", 1};
    int line = 1;
    bool inBlock = false;
    int blockStart = 0;
    bool inString = false;
    auto endLine = [&] {
        lines.push_back(std::move(current));
        current = {U"", line};
    };
    for (size_t i = 0; i < source.size(); ++i) {
        char32_t c = source[i];
        // Tested before the string handling, so a string can be continued on the next line too.
        // The line counter still moves on, while the logical line keeps the number it started
        // with.
        if (c == U'\\' && !inBlock && i + 1 < source.size() &&
            (source[i + 1] == U'\n' ||
             (source[i + 1] == U'\r' && i + 2 < source.size() && source[i + 2] == U'\n'))) {
            i += source[i + 1] == U'\r' ? 2 : 1;
            ++line;
            continue;
        }
        if (c == U'\n') {
            ++line;
            inString = false;  // a string never runs past its line; the lexer reports it
            if (inBlock) {
                current.text += U' ';
                endLine();
            } else {
                endLine();
            }
            continue;
        }
        if (inBlock) {
            if (c == U'*' && i + 1 < source.size() && source[i + 1] == U'/') {
                inBlock = false;
                ++i;
            }
            continue;
        }
        if (inString) {
            current.text += c;
            // The character behind a backslash is copied along with it, so an escaped quote does
            // not end the string.
            if (c == U'\\' && i + 1 < source.size() && source[i + 1] != U'\n') {
                current.text += source[++i];
            } else if (c == U'"') {
                // A doubled quote stands for a quote inside the string: "a""b" remains one string,
                // and the lexer sees both characters.
                if (i + 1 < source.size() && source[i + 1] == U'"')
                    current.text += source[++i];
                else
                    inString = false;
            }
            continue;
        }
        if (c == U'"') {
            inString = true;
            current.text += c;
        } else if (c == U'/' && i + 1 < source.size() && source[i + 1] == U'/') {
            while (i + 1 < source.size() && source[i + 1] != U'\n') ++i;
        } else if (c == U'/' && i + 1 < source.size() && source[i + 1] == U'*') {
            inBlock = true;
            blockStart = line;
            current.text += U' ';
            ++i;
        } else {
            current.text += c;
        }
    }
    // Reported where the comment opens, since the end of the file would not help to find it.
    if (inBlock)
        throw Error({fileLoc.file, blockStart}, "this /* comment is not closed before the end of the file");
    // Takes in a last line that has no line break; after a final break there is nothing left to
    // add.
    if (!current.text.empty()) lines.push_back(std::move(current));
    return lines;
}

Token NumberToken(int64_t value, const Location& loc) {
    Token t;
    t.kind = TokenKind::Number;
    t.number = value;
    t.text = std::to_string(value);
    t.loc = loc;
    return t;
}

}  // namespace

Preprocessor::Preprocessor(PreprocessorOptions options) : m_options(std::move(options)) {}

void Preprocessor::DefineText(const std::string& text) {
    std::u32string wide(text.begin(), text.end());
    Define(wide, Location{std::make_shared<SourceFile>(SourceFile{"", "<built-in>"}), 0});
}

// The order gives later definitions the last word: built-ins, then the platform headers, then the
// caller's defines. The include stack is cleared because Process pops its entry only when it
// finishes normally, so a run that threw leaves some behind.
void Preprocessor::Reset() {
    m_macros.clear();
    m_once.clear();
    m_includeStack.clear();
    for (const std::string& d : BuiltInDefinitions()) DefineText(d);
    // The platform's style and resource headers, read as rc reads windows.h.
    std::vector<Token> discard;
    for (const char* header : {"winuser_styles.h", "winuser_res.h"}) {
        fs::path path = m_options.platformDir / header;
        if (!fs::exists(path)) throw Error("cannot find " + path.string() + " (see --platform)");
        // Only the macros these headers define are wanted; their tokens are thrown away.
        Process(path, path.string(), 0, discard);
    }
    for (const std::string& d : m_options.defines) {
        std::string text = d;
        // Brings a define into the form of a #define line: "FOO=1" becomes "FOO 1". Only the first
        // = is replaced, so the value may contain others.
        if (size_t eq = text.find('='); eq != std::string::npos) text[eq] = ' ';
        DefineText(text);
    }
}

std::vector<Token> Preprocessor::Run(const fs::path& script) {
    Reset();
    std::vector<Token> out;
    Process(script, script.string(), 0, out);
    Token end;
    end.kind = TokenKind::End;
    end.loc = out.empty() ? Location{std::make_shared<SourceFile>(SourceFile{script, script.string()}), 0}
                          : out.back().loc;
    out.push_back(end);
    return out;
}

void Preprocessor::Process(const fs::path& path, const std::string& display, int depth,
                           std::vector<Token>& out) {
    const fs::path canonical = fs::weakly_canonical(path);
    if (m_once.count(canonical) != 0) return;
    auto file = std::make_shared<SourceFile>(SourceFile{path, display});
    std::string bytes;
    if (!ReadBytes(path, bytes)) throw Error("cannot read " + display);
    m_filesRead.insert(canonical);
    m_includeStack.push_back(path.parent_path());
    const std::u32string source = DecodeSource(bytes, *file);
    // Local to this file, so an #if must be closed in the file that opens it, and an #else in an
    // included file cannot reach the includer's condition.
    std::vector<Conditional> conditions;
    for (const LogicalLine& line : SplitLines(source, Location{file, 0})) {
        Location loc{file, line.line};
        std::u32string_view text = Trim(line.text);
        if (!text.empty() && text.front() == U'#') {
            // Directives are passed on in skipped regions as well; otherwise a nested #endif would
            // close the wrong #if.
            Directive(text.substr(1), loc, path.parent_path(), depth, conditions, out);
            continue;
        }
        if (!conditions.empty() && !conditions.back().active) continue;
        if (text.empty()) continue;
        // Names being expanded at the moment; each line starts with none.
        std::vector<std::string> active;
        Expand(LexLine(text, loc), out, active);
    }
    if (!conditions.empty()) throw Error(conditions.back().loc, "this #if has no #endif");
    m_includeStack.pop_back();
}

void Preprocessor::Directive(std::u32string_view text, const Location& loc, const fs::path& folder, int depth,
                             std::vector<Conditional>& conditions, std::vector<Token>& out) {
    auto [name, rest] = DirectiveName(text);
    const bool active = conditions.empty() || conditions.back().active;
    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool value = false;
        // In a skipped region the condition is not evaluated, as it may use names or syntax that
        // only make sense when the region is active. An entry is pushed all the same, to pair with
        // its #endif.
        if (active) {
            if (name == "if") {
                value = Evaluate(LexLine(rest, loc), loc);
            } else {
                std::vector<Token> tokens = LexLine(rest, loc);
                if (tokens.empty() || tokens[0].kind != TokenKind::Identifier)
                    throw Error(loc, "#" + name + " needs a name");
                value = (m_macros.count(tokens[0].text) != 0) == (name == "ifdef");
            }
        }
        conditions.push_back({active, active && value, active && value, false, loc});
        return;
    }
    if (name == "elif" || name == "else") {
        if (conditions.empty()) throw Error(loc, "#" + name + " without #if");
        Conditional& c = conditions.back();
        if (c.sawElse) throw Error(loc, "#" + name + " after #else");
        c.sawElse = name == "else";
        bool value = false;
        // At most one branch of a chain is used. After #if 1 the entry is taken, so neither an
        // #elif nor the #else becomes active, and the #elif expression is not even evaluated.
        // Inside a skipped parent no branch can become active.
        if (c.parentActive && !c.taken) value = name == "else" || Evaluate(LexLine(rest, loc), loc);
        c.active = value;
        c.taken = c.taken || value;
        return;
    }
    if (name == "endif") {
        if (conditions.empty()) throw Error(loc, "#endif without #if");
        conditions.pop_back();
        return;
    }
    // The conditionals above have to be followed everywhere; what comes below acts only in active
    // text. An unknown directive in a skipped region is therefore no error.
    if (!active) return;
    if (name == "include") return Include(rest, loc, folder, depth, out);
    if (name == "define") return Define(rest, loc);
    if (name == "undef") {
        std::vector<Token> tokens = LexLine(rest, loc);
        if (tokens.empty() || tokens[0].kind != TokenKind::Identifier)
            throw Error(loc, "#undef needs a name");
        m_macros.erase(tokens[0].text);
        return;
    }
    if (name == "pragma") {
        // code_page and the rest: the text is UTF-8 whatever the page says.
        if (DirectiveName(rest).first == "once") m_once.insert(fs::weakly_canonical(loc.file->path));
        return;
    }
    if (name == "error") throw Error(loc, "#error " + ToUtf8(rest));
    // A lone # has an empty name and does nothing.
    if (name == "line" || name.empty()) return;
    throw Error(loc, "unknown directive #" + name);
}

void Preprocessor::Include(std::u32string_view rest, const Location& loc, const fs::path& folder, int depth,
                           std::vector<Token>& out) {
    if (rest.size() < 2 || !((rest.front() == U'"' && rest.find(U'"', 1) != std::u32string_view::npos) ||
                             (rest.front() == U'<' && rest.find(U'>') != std::u32string_view::npos)))
        throw Error(loc, "#include needs a \"file\" or <file>");
    const bool quoted = rest.front() == U'"';
    // The closing sign is searched from position 1, so the opening quote is not found again. For
    // "a.h" it is at 4, which leaves the 3 characters between.
    std::u32string_view name = rest.substr(1, rest.find(quoted ? U'"' : U'>', 1) - 1);
    const std::string spelt = ToUtf8(name);
    // Nothing is read for these: Reset has already loaded the platform's definitions.
    if (IsSystemInclude(spelt)) return;
    if (depth + 1 > kMaxIncludeDepth) throw Error(loc, "#include nested too deeply (an include cycle?)");
    std::vector<fs::path> folders;
    if (quoted) {
        folders.push_back(folder);
        // From the innermost includer outwards, so a quoted name is also found beside the files
        // further up the chain. A name in angle brackets is looked for in the include folders
        // only.
        for (auto it = m_includeStack.rbegin(); it != m_includeStack.rend(); ++it) folders.push_back(*it);
    }
    folders.insert(folders.end(), m_options.includeDirs.begin(), m_options.includeDirs.end());
    std::optional<fs::path> found = FindFile(spelt, folders);
    if (!found) throw Error(loc, "cannot find the included file \"" + spelt + "\"");
    std::string display = found->lexically_proximate(fs::current_path()).string();
    Process(*found, display, depth + 1, out);
}

void Preprocessor::Define(std::u32string_view rest, const Location& loc) {
    // A digit may follow but not lead, so "2X" leaves n at 0 and fails.
    size_t n = 0;
    while (n < rest.size() &&
           (rest[n] == U'_' || (rest[n] >= U'a' && rest[n] <= U'z') || (rest[n] >= U'A' && rest[n] <= U'Z') ||
            (n > 0 && rest[n] >= U'0' && rest[n] <= U'9')))
        ++n;
    if (n == 0) throw Error(loc, "#define needs a name");
    const std::string name = Ascii(rest.substr(0, n));
    Macro macro;
    std::u32string_view body = rest.substr(n);
    // As in C, the parenthesis must touch the name: X(a) takes arguments, while X (1) is a plain
    // macro with the body (1).
    if (!body.empty() && body.front() == U'(') {
        // Kept so that #ifdef sees it; using one in a script is an error.
        macro.functionLike = true;
        size_t close = body.find(U')');
        if (close == std::u32string_view::npos) throw Error(loc, "#define " + name + "( has no ')'");
        body = body.substr(close + 1);
    }
    macro.body = LexLine(Trim(body), loc);
    // A second definition silently replaces the first, which is what lets the caller's defines
    // override the headers.
    m_macros[name] = std::move(macro);
}

// Works in two passes over the tokens: each "defined" becomes a 1 or 0, then the rest is expanded.
// With X defined as Y, expanding first would make defined(X) ask about Y.
bool Preprocessor::Evaluate(const std::vector<Token>& tokens, const Location& loc) {
    // defined X / defined(X) first, before the names are expanded.
    std::vector<Token> resolved;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == TokenKind::Identifier && tokens[i].text == "defined") {
            size_t k = i + 1;
            bool paren = k < tokens.size() && tokens[k].IsPunct("(");
            if (paren) ++k;
            if (k >= tokens.size() || tokens[k].kind != TokenKind::Identifier)
                throw Error(loc, "defined needs a name");
            resolved.push_back(NumberToken(m_macros.count(tokens[k].text) != 0, loc));
            if (paren && (k + 1 >= tokens.size() || !tokens[k + 1].IsPunct(")")))
                throw Error(loc, "defined( needs a ')'");
            // Steps to the last token that belongs to "defined", and the loop's own increment
            // moves past it.
            i = k + (paren ? 1 : 0);
            continue;
        }
        resolved.push_back(tokens[i]);
    }
    std::vector<Token> expanded;
    std::vector<std::string> active;
    Expand(resolved, expanded, active);
    if (expanded.empty()) throw Error(loc, "#if needs an expression");
    Token end;
    end.kind = TokenKind::End;
    end.loc = loc;
    // Gives the expression parser a token to stop on; Expand adds none.
    expanded.push_back(end);
    size_t pos = 0;
    // As in C, a name that is not a macro counts as 0.
    ExpressionParser parser(expanded, pos, [](const Token&) -> int64_t { return 0; });
    int64_t value = parser.Full();
    // The expression must use up the whole line: in "#if 1 2" the parser stops at the 2, which is
    // reported.
    if (expanded[pos].kind != TokenKind::End)
        throw Error(loc, "unexpected " + expanded[pos].Describe() + " in #if");
    return value != 0;
}

// Replaces names depth first and appends to out. The active list holds the names whose bodies are
// being worked on, and such a name is copied as it stands. With A defined as B and B as A, the
// input A becomes B, then A again, and stops there instead of recursing forever.
void Preprocessor::Expand(const std::vector<Token>& in, std::vector<Token>& out,
                          std::vector<std::string>& active) const {
    for (size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (t.kind == TokenKind::Identifier) {
            auto it = m_macros.find(t.text);
            if (it != m_macros.end() && std::find(active.begin(), active.end(), t.text) == active.end()) {
                if (it->second.functionLike) {
                    if (i + 1 < in.size() && in[i + 1].IsPunct("("))
                        throw Error(t.loc, "the macro " + t.text +
                                               "(...) takes arguments, which scripts do not support");
                    // Without a parenthesis behind it in the same token list, the name is passed
                    // on unexpanded.
                    out.push_back(t);
                    continue;
                }
                // The expansion is reported where the name was used.
                std::vector<Token> body = it->second.body;
                for (Token& b : body) b.loc = t.loc;
                active.push_back(t.text);
                Expand(body, out, active);
                // Removed again at once, so that a second use of the name later in the line is
                // expanded too.
                active.pop_back();
                continue;
            }
        }
        out.push_back(t);
    }
}

}  // namespace krrc
