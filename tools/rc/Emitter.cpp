/*
 * Turns a parsed Model into C++ source text made of constant arrays and an object that registers
 * them. EmitTable writes bottom up, because each array must be declared before the next one names
 * it: controls before dialogs, menu items before menus, and kTable after all of them. The helpers
 * above it turn single values into source text and keep no state. A list without entries gets no
 * array, and Array() then writes a null pointer in its place, so the tests that skip an array must
 * agree with the count given to Array().
 */
#include "Emitter.h"

#include <cstdio>
#include <sstream>

namespace krrc {

namespace {

// A wide literal that means the same whatever the compiler's source character set: printable ASCII
// as it is, everything else as an escape that cannot run into the next character.
std::string Wide(const std::u32string& text) {
    std::string out = "L\"";
    char buffer[16];
    for (char32_t c : text) {
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            // Three digits are the most an octal escape can take, so a line feed before "1" is
            // written \0121 and read back as \012 and 1.
            std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(c));
            out += buffer;
        } else if (c <= 0xFFFF) {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            // One code point above 0xFFFF gets one escape here; where wchar_t has 16 bits, the
            // compiler makes a surrogate pair of it.
            std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out + "\"";
}

// Fixed at eight digits, so that style values line up and can be compared bit by bit.
std::string Hex(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", v);
    return buffer;
}

// Language ids have 16 bits, hence four digits: 1033 becomes 0x0409.
std::string Lang(uint16_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", v);
    return buffer;
}

// Text (a manifest, a version block) is written as string literals, line by line, so that the
// generated source can be read; the array then has one zero more than the resource's size.
bool LooksLikeText(const std::vector<uint8_t>& data) {
    // Bytes from 0x7F up pass, so UTF-8 text counts as text. A zero byte does not, which sends
    // UTF-16 text with ASCII characters to the hex form.
    for (uint8_t c : data)
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
    // Empty data is left to Bytes(), which has a case for it.
    return !data.empty();
}

// Writes one literal per line of text, and the compiler joins neighbouring literals into one
// array. The bytes a, line feed, b come out as "a\n" and "b" on two lines.
std::string TextBytes(const std::vector<uint8_t>& data) {
    std::string out = "\n    \"";
    char buffer[8];
    for (size_t i = 0; i < data.size(); ++i) {
        const uint8_t c = data[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c == '\n' || c == '\t' || c == '\r') {
            out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
        } else {
            // Octal again for its fixed length: 0xC3 becomes \303, whereas a hex escape would also
            // swallow any hex digits after it.
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
        // No break after the last byte, which would leave an empty literal at the end.
        if (c == '\n' && i + 1 < data.size()) out += "\"\n    \"";
    }
    return out + "\"";
}

// Sixteen bytes to a line; the comma after the last one is allowed in an initializer list.
std::string Bytes(const std::vector<uint8_t>& data) {
    std::string out = " {";
    char buffer[8];
    for (size_t i = 0; i < data.size(); ++i) {
        if (i % 16 == 0) out += "\n   ";
        std::snprintf(buffer, sizeof buffer, " 0x%02X,", data[i]);
        out += buffer;
    }
    // The recorded size stays 0 all the same, since kBlobs takes it from the data and not from the
    // array.
    if (data.empty()) out += "0";  // an empty file still needs an array
    return out + "\n}";
}

// Gives the pointer and count that fill two neighbouring fields. C++ has no arrays of length zero,
// so an empty list needs the null pointer.
std::string Array(const std::string& name, size_t count) {
    return count == 0 ? "nullptr, 0" : name + ", " + std::to_string(count);
}

}  // namespace

// The name ends up in kTable, while the inputs appear only in the heading comment of the generated
// source.
std::string EmitTable(const Model& model, const std::string& name, const std::vector<std::string>& inputs) {
    std::ostringstream out;
    out << "// Compiled by krrc from";
    for (const std::string& input : inputs) out << " " << input;
    out << "; edit the scripts, not this file.\n"
        << "#include \"host/win/resources/ResourceTable.h\"\n\nnamespace {\n\n";

    if (!model.strings.empty()) {
        // Rows are filled by position here and in the tables below, so the values must keep the
        // order of the struct's fields.
        out << "const KrResString kStrings[] = {\n";
        for (const RcString& s : model.strings)
            out << "    {" << Lang(s.lang) << ", " << s.id << ", " << Wide(s.text) << "},\n";
        out << "};\n\n";
    }

    // The dialog's index numbers its control array, and kDialogs builds the same name from it.
    // Skipped dialogs leave gaps: if only dialogs 0 and 2 have controls, there are kControls0 and
    // kControls2.
    for (size_t d = 0; d < model.dialogs.size(); ++d) {
        const RcDialog& dialog = model.dialogs[d];
        if (dialog.controls.empty()) continue;
        out << "const KrResControl kControls" << d << "[] = {\n";
        for (const RcControl& c : dialog.controls)
            out << "    {" << Wide(c.className) << ", " << Wide(c.text) << ", " << c.id << ", "
                << Hex(c.style) << ", " << Hex(c.exStyle) << ", " << c.x << ", " << c.y << ", " << c.cx
                << ", " << c.cy << "},\n";
        out << "};\n\n";
    }
    if (!model.dialogs.empty()) {
        out << "const KrResDialog kDialogs[] = {\n";
        for (size_t d = 0; d < model.dialogs.size(); ++d) {
            const RcDialog& g = model.dialogs[d];
            out << "    {" << Lang(g.lang) << ", " << g.id << ", " << Wide(g.caption) << ", " << Hex(g.style)
                << ", " << Hex(g.exStyle) << ", " << g.x << ", " << g.y << ", " << g.cx << ", " << g.cy
                << ", " << Wide(g.fontName) << ", " << g.fontSize << ", " << Wide(g.menuName) << ", "
                << Array("kControls" + std::to_string(d), g.controls.size()) << ", " << Wide(g.className)
                << "},\n";
        }
        out << "};\n\n";
    }

    // Numbered like the control arrays. The items form a flat list in which depth carries the
    // nesting, so their order must be kept.
    for (size_t m = 0; m < model.menus.size(); ++m) {
        if (model.menus[m].items.empty()) continue;
        out << "const KrResMenuItem kMenuItems" << m << "[] = {\n";
        for (const RcMenuItem& i : model.menus[m].items)
            out << "    {" << i.depth << ", " << (i.popup ? "true" : "false") << ", "
                << (i.separator ? "true" : "false") << ", " << i.id << ", " << Wide(i.text) << ", "
                << Hex(i.flags) << "},\n";
        out << "};\n\n";
    }
    if (!model.menus.empty()) {
        out << "const KrResMenu kMenus[] = {\n";
        for (size_t m = 0; m < model.menus.size(); ++m)
            out << "    {" << Lang(model.menus[m].lang) << ", " << model.menus[m].id << ", "
                << Array("kMenuItems" + std::to_string(m), model.menus[m].items.size()) << "},\n";
        out << "};\n\n";
    }

    // Unlike the other lists, an empty blob gets an array too, so kBlobs can name kBlob and its
    // number without going through Array().
    for (size_t b = 0; b < model.blobs.size(); ++b) {
        const std::vector<uint8_t>& data = model.blobs[b].data;
        out << "const unsigned char kBlob" << b
            << "[] =" << (LooksLikeText(data) ? TextBytes(data) : Bytes(data)) << ";\n\n";
    }
    if (!model.blobs.empty()) {
        out << "const KrResBlob kBlobs[] = {\n";
        for (size_t b = 0; b < model.blobs.size(); ++b) {
            // The size comes from the data, so the closing zero of a text literal is not counted.
            const RcBlob& blob = model.blobs[b];
            out << "    {" << Lang(blob.lang) << ", " << Wide(blob.type) << ", " << blob.id << ", kBlob" << b
                << ", " << blob.data.size() << "},\n";
        }
        out << "};\n\n";
    }

    // The registration object must follow kTable, whose address it uses both to find the module
    // and to register. Its module member is set before the constructor's body runs and is kept for
    // the destructor.
    out << "const KrResourceTable kTable = {\n    \"" << name << "\",\n"
        << "    " << Array("kStrings", model.strings.size()) << ",\n"
        << "    " << Array("kDialogs", model.dialogs.size()) << ",\n"
        << "    " << Array("kMenus", model.menus.size()) << ",\n"
        << "    " << Array("kBlobs", model.blobs.size()) << ",\n};\n\n"
        << "// Registered while the binary is loaded, as its resource section would be.\n"
        << "struct Registration {\n"
        << "    HINSTANCE module = KrInstanceOfAddress(&kTable);\n"
        << "    Registration() { KrRegisterResourceTable(module, &kTable); }\n"
        << "    ~Registration() { KrUnregisterResourceTable(module, &kTable); }\n"
        << "} registration;\n\n"
        << "}  // namespace\n";
    return out.str();
}

}  // namespace krrc
