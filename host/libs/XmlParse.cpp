// Parsing: text into a shared pugixml document, with a message that says where the text is not
// well-formed.
#include <algorithm>
#include <string>

#include "host/libs/LibsText.h"
#include "host/libs/XmlDocument.h"
#include "host/win/kernel/Utf.h"

namespace {

// Line and column (both from 1, the column in characters) of a byte offset of UTF-8 text.
std::pair<size_t, size_t> Position(std::string_view text, size_t offset) {
    // Clamped so that the loop cannot run past the end of the text.
    offset = std::min(offset, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

}  // namespace

KrXmlDocumentPtr KrXmlParse(std::string text, const std::wstring& source) {
    auto doc = std::make_shared<pugi::xml_document>();
    // load_buffer makes its own copy, so text may go away afterwards. The two extra flags keep the
    // declaration and processing instructions, which parse_default drops, and the fixed encoding
    // stops pugixml from guessing one.
    pugi::xml_parse_result result =
        doc->load_buffer(text.data(), text.size(),
                         pugi::parse_default | pugi::parse_declaration | pugi::parse_pi, pugi::encoding_utf8);
    // Text that parses but yields no root element is turned into a failure placed at the end of
    // the text, so later code can rely on a root.
    if (result && !doc->document_element()) {
        result.status = pugi::status_no_document_element;
        result.offset = static_cast<ptrdiff_t>(text.size());
    }
    if (!result) {
        auto [line, column] = Position(text, static_cast<size_t>(result.offset));
        std::wstring what =
            source.empty()
                ? std::wstring(KrLibsText(L"The text is not a valid XML document",
                                          L"该文本不是有效的 XML 文档", L"該文字不是有效的 XML 文件"))
                : KrLibsText(L"The file \"", L"文件“", L"檔案「") + source +
                      KrLibsText(L"\" is not a valid XML document", L"”不是有效的 XML 文档",
                                 L"」不是有效的 XML 文件");
        // KrThrowXml does not return, so a document is handed out only after a successful parse.
        KrThrowXml(what + L": " + KrFromUtf8(result.description()) +
                   KrLibsText(L" (line ", L"（第 ", L"（第 ") + std::to_wstring(line) +
                   KrLibsText(L", column ", L" 行，第 ", L" 行，第 ") + std::to_wstring(column) +
                   KrLibsText(L").", L" 列）。", L" 欄）。"));
    }
    return doc;
}
