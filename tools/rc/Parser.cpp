// The cursor, values and the top-level statements; dialogs, menus and version blocks have files
// of their own.
#include "Parser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "Expression.h"
#include "Text.h"

namespace krrc {

namespace fs = std::filesystem;

namespace {

// As the host names the numbered resource types (KrResourceTypeName).
std::u32string TypeName(uint32_t type) {
    // The numbers 12 and 14 share their names with 1 and 3, so both spellings end up under one
    // type. A number that is not listed becomes text, 300 for example "#300".
    static const std::pair<uint32_t, const char*> kNames[] = {
        {1, "CURSOR"},      {2, "BITMAP"},      {3, "ICON"},          {7, "FONTDIR"},   {8, "FONT"},
        {9, "ACCELERATOR"}, {10, "RCDATA"},     {11, "MESSAGETABLE"}, {12, "CURSOR"},   {14, "ICON"},
        {16, "VERSION"},    {17, "DLGINCLUDE"}, {19, "PLUGPLAY"},     {20, "VXD"},      {21, "ANICURSOR"},
        {22, "ANIICON"},    {23, "HTML"},       {24, "MANIFEST"},     {240, "DLGINIT"}, {241, "TOOLBAR"}};
    for (const auto& [number, name] : kNames)
        if (number == type) return std::u32string(name, name + std::char_traits<char>::length(name));
    std::string n = "#" + std::to_string(type);
    return std::u32string(n.begin(), n.end());
}

// Changes ASCII letters only. Type names pass through here because AddBlob compares them exactly:
// "Wave" and "WAVE" have to count as one type.
std::u32string Upper(std::u32string s) {
    for (char32_t& c : s)
        if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    return s;
}

// Pads to four digits, so language 0x409 prints as 0x0409. A full 32-bit value needs 11 characters
// with its terminator and fits the buffer.
std::string Hex(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", v);
    return buffer;
}

std::string Where(const Location& loc) {
    return (loc.file ? loc.file->display : "?") + ":" + std::to_string(loc.line);
}

// Types whose statement is "id TYPE file" or "id TYPE BEGIN data END".
const char* const kFileTypes[] = {"BITMAP", "ICON",   "CURSOR",       "FONT",
                                  "HTML",   "RCDATA", "MESSAGETABLE", "DLGINIT"};
// ResourceOptions accepts these words and steps over them; nothing of them reaches the model.
const char* const kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                      "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

}  // namespace

// Tokens and model are held by reference and must outlive the parser. The token list must not be
// empty and must finish with an End token, on which the cursor and the loops depend.
Parser::Parser(const std::vector<Token>& tokens, Model& model, std::vector<fs::path> folders)
    : m_tokens(tokens), m_model(model), m_folders(std::move(folders)) {}

// Looking past the end yields the last token again, so callers can look ahead without checking the
// size.
const Token& Parser::Peek(size_t ahead) const {
    return m_pos + ahead < m_tokens.size() ? m_tokens[m_pos + ahead] : m_tokens.back();
}

// The cursor stops on the last token and returns it again and again. Each loop that waits for an
// END therefore has to test for End itself, or it would spin. The returned reference stays valid
// after further calls, since the token list does not change while parsing.
const Token& Parser::Next() {
    const Token& t = Peek();
    if (m_pos < m_tokens.size() - 1) ++m_pos;
    return t;
}

void Parser::Fail(const Token& at, const std::string& message) const { throw Error(at.loc, message); }

void Parser::ExpectPunct(std::string_view p, std::string_view after) {
    if (!AtPunct(p))
        Fail(Peek(), "expected '" + std::string(p) + "' after " + std::string(after) + ", found " +
                         Peek().Describe());
    Next();
}

// Both BEGIN and { open a block. The cursor ends up just behind it, where MenuItems expects it.
void Parser::ExpectBegin(std::string_view what) {
    if (!AtBegin()) Fail(Peek(), "expected BEGIN of " + std::string(what) + ", found " + Peek().Describe());
    Next();
}

bool Parser::SkipComma() {
    if (!AtPunct(",")) return false;
    Next();
    return true;
}

int64_t Parser::Expression(std::string_view what) {
    // Caught here because BEGIN and END are identifiers to the lexer: the expression parser would
    // report them as undefined names instead of saying which value is absent.
    if (Peek().kind == TokenKind::End || Peek().kind == TokenKind::String || AtEnd() || AtBegin())
        Fail(Peek(), "expected " + std::string(what) + ", found " + Peek().Describe());
    // The parser works on m_pos itself, so the cursor stands behind the expression afterwards.
    // Macros are already expanded at this stage, which makes a name that is still here an
    // undefined one.
    ExpressionParser parser(m_tokens, m_pos, [](const Token& name) -> int64_t {
        throw Error(name.loc, "'" + name.text + "' is not defined (a missing #include of resource.h?)");
    });
    return parser.Full();
}

// rc's style arithmetic: the control's defaults, then each "| X" adds and each "NOT X" removes.
uint32_t Parser::Style(uint32_t base, std::string_view what) {
    uint32_t style = base;
    while (true) {
        bool remove = AtKeyword("NOT");
        if (remove) Next();
        if (Peek().kind == TokenKind::End || Peek().kind == TokenKind::String || AtEnd() || AtBegin())
            Fail(Peek(), "expected " + std::string(what) + ", found " + Peek().Describe());
        ExpressionParser parser(m_tokens, m_pos, [](const Token& name) -> int64_t {
            throw Error(name.loc, "'" + name.text + "' is not a style or id that is defined");
        });
        // Reads one term and leaves the "|" to this loop, because a NOT covers just the term
        // behind it. A full expression would swallow the terms that follow.
        const uint32_t value = static_cast<uint32_t>(parser.AboveOr());
        style = remove ? style & ~value : style | value;
        if (!AtPunct("|")) return style;
        Next();
    }
}

int16_t Parser::Coordinate(std::string_view what) {
    // Remembered before the expression is read, so that a range error points at its start.
    const Token& at = Peek();
    int64_t v = Expression(what);
    // The model keeps coordinates in 16 signed bits; a larger value would wrap in the cast below
    // without a word.
    if (v < -32768 || v > 32767) Fail(at, std::string(what) + " (" + std::to_string(v) + ") is out of range");
    return static_cast<int16_t>(v);
}

// Both 0 and 65535 are accepted. The check is made on the 64-bit value, before the cast could turn
// -1 into a large number.
uint32_t Parser::ResourceNumber(std::string_view what) {
    const Token& at = Peek();
    int64_t v = Expression(what);
    if (v < 0 || v > 0xFFFF)
        Fail(at, std::string(what) + " " + std::to_string(v) + " is not between 0 and 65535");
    return static_cast<uint32_t>(v);
}

std::u32string Parser::String(std::string_view what) {
    if (Peek().kind != TokenKind::String)
        Fail(Peek(), "expected " + std::string(what) + " (a \"string\"), found " + Peek().Describe());
    return Next().str;
}

std::u32string Parser::NameOrOrdinal(std::string_view what) {
    if (Peek().kind == TokenKind::String) return Next().str;
    // A number is cut to 16 bits and written as text, so 101 becomes "#101" and shares one string
    // field with real names.
    std::string n = "#" + std::to_string(static_cast<uint32_t>(Expression(what)) & 0xFFFF);
    return std::u32string(n.begin(), n.end());
}

LangId Parser::LanguageStatement() {
    const Token& at = Peek();
    int64_t primary = Expression("the primary language");
    ExpectPunct(",", "the primary language");
    int64_t sub = Expression("the sub-language");
    // The two parts are packed into 16 bits, 10 for the primary language and 6 for the
    // sub-language, so larger values would run into each other. LANGUAGE 9, 1 gives 1 << 10 | 9 =
    // 0x0409.
    if (primary < 0 || primary > 0x3FF || sub < 0 || sub > 0x3F) Fail(at, "not a language id");
    return static_cast<LangId>(sub << 10 | primary);
}

// Takes the options in any order and number, and returns at the first token that is none of them.
// A later LANGUAGE replaces an earlier one. Only the caller's variable is written, so the language
// for following resources does not change.
void Parser::ResourceOptions(LangId& lang) {
    while (true) {
        if (std::any_of(std::begin(kMemoryOptions), std::end(kMemoryOptions),
                        [&](const char* k) { return AtKeyword(k); })) {
            Next();
        } else if (AtKeyword("LANGUAGE")) {
            Next();
            lang = LanguageStatement();
        } else if (AtKeyword("CHARACTERISTICS") || AtKeyword("VERSION")) {
            Next();
            // The value is read to move the cursor past it and then dropped.
            Expression("a number");
        } else {
            return;
        }
    }
}

// Ends only because Statement either consumes tokens or throws; a new branch there that does
// neither would loop forever.
void Parser::Run() {
    while (Peek().kind != TokenKind::End) Statement();
}

void Parser::Statement() {
    const Token& first = Peek();
    if (first.IsKeyword("LANGUAGE")) {
        Next();
        // Holds for all the resources that follow, until the next such statement, unlike a
        // LANGUAGE among a resource's own options.
        m_language = LanguageStatement();
        return;
    }
    if (first.IsKeyword("STRINGTABLE")) {
        Next();
        StringTable();
        return;
    }
    if (first.IsKeyword("CHARACTERISTICS") || first.IsKeyword("VERSION")) {
        Next();
        Expression("a number");
        return;
    }
    // An id may be an expression, which can start with a parenthesis or a minus sign. Other
    // punctuation cannot begin a statement.
    if (first.kind == TokenKind::Punct && !first.IsPunct("(") && !first.IsPunct("-"))
        Fail(first, "unexpected " + first.Describe());
    if (first.IsKeyword("BEGIN") || first.IsKeyword("END")) Fail(first, "unexpected " + first.Describe());

    // "id TYPE ...": a name left after expansion is not a number the host can look up.
    const Location loc = first.loc;
    // Stays empty when the statement starts with a name. That is not yet an error, because the
    // blocks skipped below may carry names; the type has to be seen first.
    std::optional<uint32_t> id;
    std::string name;
    if (first.kind == TokenKind::Identifier) {
        name = first.text;
        Next();
    } else if (first.kind == TokenKind::String) {
        name = ToUtf8(first.str);
        Next();
    } else {
        id = ResourceNumber("the resource id");
    }
    const Token& type = Peek();
    if (type.IsKeyword("DESIGNINFO") || type.IsKeyword("TEXTINCLUDE") || type.IsKeyword("ACCELERATORS")) {
        Next();
        SkipBlock();
        return;
    }
    if (!id) {
        if (type.kind == TokenKind::End || type.kind == TokenKind::Punct)
            Fail(first, "unexpected '" + name + "'");
        Fail(first, "the resource id '" + name + "' is not defined (a missing #include of resource.h?)");
    }
    // From here the cursor is behind the type, where the functions below expect it. The reference
    // to the type token remains usable.
    Next();
    if (type.IsKeyword("DIALOG") || type.IsKeyword("DIALOGEX"))
        return Dialog(*id, type.IsKeyword("DIALOGEX"), loc);
    if (type.IsKeyword("MENU") || type.IsKeyword("MENUEX")) return Menu(*id, type.IsKeyword("MENUEX"), loc);
    if (type.IsKeyword("VERSIONINFO")) return VersionInfo(*id, loc);
    if (type.IsKeyword("TOOLBAR")) return Toolbar(*id, loc);
    // Matched without regard to case, but the table's upper-case spelling is what gets stored.
    for (const char* k : kFileTypes)
        if (type.IsKeyword(k))
            return FileOrData(std::u32string(k, k + std::char_traits<char>::length(k)), *id, loc);
    if (type.kind == TokenKind::Number) {
        // These three have statements with parsers of their own. Taken as numbers they would be
        // stored as raw blobs, apart from the model's menus, dialogs and strings.
        if (type.number == 4 || type.number == 5 || type.number == 6)
            Fail(type, "write the resource type " + type.text + " as MENU, DIALOG or STRINGTABLE");
        if (type.number < 1 || type.number > 0xFFFF)
            Fail(type, "the resource type " + type.text + " is out of range");
        // A numbered type ends up under the same name as the spelt one: 1 24 "app.manifest" is
        // stored as MANIFEST, id 1.
        return FileOrData(TypeName(static_cast<uint32_t>(type.number)), *id, loc);
    }
    if (type.kind == TokenKind::Identifier)
        return FileOrData(Upper(std::u32string(type.text.begin(), type.text.end())), *id, loc);
    // An empty type name falls through to the error below.
    if (type.kind == TokenKind::String && !type.str.empty()) return FileOrData(Upper(type.str), *id, loc);
    Fail(type, "expected the type of resource " + std::to_string(*id) + ", found " + type.Describe());
}

void Parser::StringTable() {
    // The caller has just consumed STRINGTABLE, so it lies one token behind the cursor.
    const Token& keyword = m_tokens[m_pos - 1];
    LangId lang = m_language;
    ResourceOptions(lang);
    ExpectBegin("STRINGTABLE");
    while (!AtEnd()) {
        if (Peek().kind == TokenKind::End) Fail(keyword, "this STRINGTABLE has no END");
        const Token& at = Peek();
        uint32_t id = ResourceNumber("a string id");
        // The comma between id and text is optional.
        SkipComma();
        std::u32string text = String("the text of string " + std::to_string(id));
        // Searches the strings of all tables so far, so an id cannot return in a second table of
        // the same language. The same id in another language is a translation and passes.
        for (const RcString& s : m_model.strings)
            if (s.id == id && s.lang == lang)
                Fail(at, "string " + std::to_string(id) + " of language " + Hex(lang) +
                             " is defined twice (first at " + Where(s.loc) + ")");
        m_model.strings.push_back({lang, id, std::move(text), at.loc});
    }
    Next();
}

void Parser::FileOrData(std::u32string type, uint32_t id, const Location& loc) {
    RcBlob blob;
    blob.lang = m_language;
    blob.type = std::move(type);
    blob.id = id;
    blob.loc = loc;
    ResourceOptions(blob.lang);
    // Options come before this choice, so what follows them decides: a string names a file, a
    // BEGIN opens inline data.
    if (Peek().kind == TokenKind::String) {
        const Token& file = Next();
        const std::string name = ToUtf8(file.str);
        std::vector<fs::path> folders;
        // The script that contains the statement comes first, which may be an included one in
        // another folder than the top script.
        if (file.loc.file) folders.push_back(file.loc.file->path.parent_path());
        folders.insert(folders.end(), m_folders.begin(), m_folders.end());
        std::optional<fs::path> path = FindFile(name, folders);
        std::string bytes;
        if (!path || !ReadBytes(*path, bytes)) Fail(file, "cannot find the file \"" + name + "\"");
        // Recorded only after a successful read. The canonical form keeps a file named in two ways
        // from appearing twice.
        m_filesRead.insert(fs::weakly_canonical(*path));
        blob.data.assign(bytes.begin(), bytes.end());
    } else if (AtBegin()) {
        // RawData consumes the BEGIN itself, so the cursor must still be on it.
        blob.data = RawData();
    } else {
        Fail(Peek(), "expected a \"file name\" or BEGIN for resource " + std::to_string(id) + ", found " +
                         Peek().Describe());
    }
    AddBlob(std::move(blob));
}

// Numbers are WORDs (DWORDs with an L suffix), narrow strings their UTF-8 bytes and wide strings
// their wchar_t units, all little-endian and without a terminating zero, as rc stores them.
std::vector<uint8_t> Parser::RawData() {
    const Token& begin = Next();
    std::vector<uint8_t> data;
    // Lowest byte first: put(0x1234, 2) appends 34 12.
    auto put = [&](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    while (!AtEnd()) {
        if (Peek().kind == TokenKind::End) Fail(begin, "this BEGIN has no END");
        if (Peek().kind == TokenKind::String) {
            const Token& s = Next();
            if (s.wide) {
                for (char32_t c : s.str) put(c, sizeof(wchar_t));
            } else {
                for (char c : ToUtf8(s.str)) data.push_back(static_cast<uint8_t>(c));
            }
        } else {
            // Expression returns only a value, so the L suffix has to be looked up on the token
            // beforehand, which works when the number stands alone. "1L, 2" gives 01 00 00 00 02
            // 00.
            const bool single = Peek().kind == TokenKind::Number &&
                                (Peek(1).IsPunct(",") || Peek(1).IsKeyword("END") || Peek(1).IsPunct("}"));
            const bool dword = single && Peek().longNumber;
            put(static_cast<uint64_t>(Expression("a number or a string")), dword ? 4 : 2);
        }
        SkipComma();
    }
    Next();
    return data;
}

// MFC's toolbar resource: WORD version (1), width, height, item count, then the items' ids
// (0 for a separator).
void Parser::Toolbar(uint32_t id, const Location& loc) {
    RcBlob blob;
    blob.lang = m_language;
    blob.type = U"TOOLBAR";
    blob.id = id;
    blob.loc = loc;
    ResourceOptions(blob.lang);
    const uint32_t width = ResourceNumber("the button width");
    ExpectPunct(",", "the button width");
    const uint32_t height = ResourceNumber("the button height");
    // Options are accepted on either side of the button size.
    ResourceOptions(blob.lang);
    const Token& begin = Peek();
    ExpectBegin("the TOOLBAR");
    std::vector<uint32_t> items;
    while (!AtEnd()) {
        if (Peek().kind == TokenKind::End) Fail(begin, "this TOOLBAR has no END");
        if (AtKeyword("SEPARATOR")) {
            Next();
            items.push_back(0);
        } else if (AtKeyword("BUTTON")) {
            Next();
            items.push_back(ResourceNumber("the button's command id"));
        } else {
            Fail(Peek(), "expected BUTTON or SEPARATOR, found " + Peek().Describe());
        }
    }
    Next();
    // Keeps the low 16 bits, low byte first, whatever the byte order of the building machine.
    auto word = [&](uint32_t v) {
        blob.data.push_back(static_cast<uint8_t>(v));
        blob.data.push_back(static_cast<uint8_t>(v >> 8));
    };
    word(1);
    word(width);
    word(height);
    // The count includes separators and can only be written once the block is read, which is why
    // the items are collected first. A 16, 15 toolbar with BUTTON 100 and SEPARATOR gives the
    // words 1, 16, 15, 2, 100, 0.
    word(static_cast<uint32_t>(items.size()));
    for (uint32_t item : items) word(item);
    AddBlob(std::move(blob));
}

// DESIGNINFO, TEXTINCLUDE and ACCELERATORS: what comes before the block, then the block.
void Parser::SkipBlock() {
    const Token& start = Peek();
    while (!AtBegin()) {
        if (Peek().kind == TokenKind::End) Fail(start, "expected BEGIN, found the end of the file");
        Next();
    }
    // The cursor is on the opening BEGIN, so the first pass raises the depth to 1. Inner blocks
    // raise and lower it again, and the loop stops behind the END that brings it back to 0.
    int depth = 0;
    do {
        if (Peek().kind == TokenKind::End) Fail(start, "this block has no END");
        if (AtBegin()) ++depth;
        if (AtEnd()) --depth;
        Next();
    } while (depth > 0);
}

void Parser::AddBlob(RcBlob blob) {
    // Type, id and language together identify a resource, so two of them may agree. The type is
    // compared exactly, which needs names already in upper case.
    for (const RcBlob& b : m_model.blobs)
        if (b.type == blob.type && b.id == blob.id && b.lang == blob.lang)
            throw Error(blob.loc, ToUtf8(blob.type) + " resource " + std::to_string(blob.id) +
                                      " of language " + Hex(blob.lang) + " is defined twice (first at " +
                                      Where(b.loc) + ")");
    m_model.blobs.push_back(std::move(blob));
}

}  // namespace krrc
