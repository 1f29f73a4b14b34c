// VERSIONINFO: kept as text, the fixed part and the blocks written out again in one plain form
// (macros expanded, numbers evaluated), so that a reader finds "FileVersion" and the rest.
#include <cstdio>
#include <string>

#include "Parser.h"
#include "Text.h"

namespace krrc {

namespace {

// Works on UTF-8 bytes: those of multi-byte characters are 0x80 or above, so none can be mistaken
// for a quote or backslash. Quotes are doubled as in resource scripts, not escaped with a
// backslash.
std::string Quote(const std::u32string& value) {
    std::string out = "\"";
    for (char c : ToUtf8(value)) {
        switch (c) {
            case '"':
                out += "\"\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// The longest result, "0xFFFFFFFF", takes 11 bytes with its terminator and fits the buffer.
std::string HexNumber(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", v);
    return buffer;
}

}  // namespace

// Gathers the fixed statements in whatever order the script has them, then writes all seven in one
// set order, followed by the blocks from VersionBlock. A statement the script leaves out is
// written as zeros.
void Parser::VersionInfo(uint32_t id, const Location& loc) {
    RcBlob blob;
    blob.lang = m_language;
    blob.type = U"VERSION";
    blob.id = id;
    blob.loc = loc;
    ResourceOptions(blob.lang);
    uint32_t fileVersion[4] = {}, productVersion[4] = {};
    uint32_t fixed[5] = {};  // FILEFLAGSMASK, FILEFLAGS, FILEOS, FILETYPE, FILESUBTYPE
    static const char* const kFixed[5] = {"FILEFLAGSMASK", "FILEFLAGS", "FILEOS", "FILETYPE", "FILESUBTYPE"};
    while (true) {
        uint32_t* version = AtKeyword("FILEVERSION")      ? fileVersion
                            : AtKeyword("PRODUCTVERSION") ? productVersion
                                                          : nullptr;
        if (version != nullptr) {
            Next();
            for (int i = 0; i < 4; ++i) {
                // A version may have fewer than four parts: "FILEVERSION 1,2" stops at the missing
                // comma and is written as 1,2,0,0.
                if (i > 0 && !SkipComma()) break;
                version[i] = ResourceNumber("a part of the version");
            }
            continue;
        }
        int f = 0;
        while (f < 5 && !AtKeyword(kFixed[f])) ++f;
        // f reaches 5 when no name matched, so the token belongs to what follows the fixed part
        // and is left unread.
        if (f == 5) break;
        Next();
        fixed[f] = static_cast<uint32_t>(Expression(std::string("the ") + kFixed[f]));
    }
    auto versionText = [](const uint32_t* v) {
        return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," +
               std::to_string(v[3]);
    };
    std::string text =
        "FILEVERSION " + versionText(fileVersion) + "\nPRODUCTVERSION " + versionText(productVersion) + "\n";
    for (int f = 0; f < 5; ++f) text += std::string(kFixed[f]) + " " + HexNumber(fixed[f]) + "\n";
    ExpectBegin("the VERSIONINFO");
    text += "BEGIN\n";
    VersionBlock(text, 1);
    text += "END\n";
    blob.data.assign(text.begin(), text.end());
    AddBlob(std::move(blob));
}

// Must be called right after the block's opening token is consumed: the token before m_pos is kept
// so that a missing END is reported where the block began. Nested blocks recurse with depth + 1,
// which adds four spaces of indent.
void Parser::VersionBlock(std::string& text, int depth) {
    const Token& begin = m_tokens[m_pos - 1];
    const std::string indent(4 * depth, ' ');
    while (!AtEnd()) {
        // Tested before Next so that an unclosed block stops at the last token instead of reading
        // past it.
        if (Peek().kind == TokenKind::End) Fail(begin, "this version block has no END");
        const Token& keyword = Next();
        if (keyword.IsKeyword("BLOCK")) {
            text += indent + "BLOCK " + Quote(String("the block's name")) + "\n" + indent + "BEGIN\n";
            ExpectBegin("the block");
            VersionBlock(text, depth + 1);
            text += indent + "END\n";
        } else if (keyword.IsKeyword("VALUE")) {
            text += indent + "VALUE " + Quote(String("the value's name"));
            // Each comma brings one more value, and strings and numbers may be mixed:
            // "Translation", 0x804, 1200 is written as "Translation", 0x804, 0x4B0. Only trailing
            // NULs are dropped from a string. A negative number wraps to 32 bits, so -1 becomes
            // 0xFFFFFFFF.
            while (SkipComma()) {
                if (Peek().kind == TokenKind::String) {
                    // Old scripts end their values with "\0".
                    std::u32string value = Next().str;
                    while (!value.empty() && value.back() == U'\0') value.pop_back();
                    text += ", " + Quote(value);
                } else {
                    text += ", " + HexNumber(static_cast<uint32_t>(Expression("a value")));
                }
            }
            text += "\n";
        } else {
            Fail(keyword, "expected BLOCK, VALUE or END, found " + keyword.Describe());
        }
    }
    // Consumes the closing token, so the caller resumes just after this block.
    Next();
}

}  // namespace krrc
