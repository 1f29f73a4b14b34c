// DIALOG and DIALOGEX: the header, the optional statements and the controls, with the styles rc
// gives each kind of control.
#include <string>

#include "../../platform/win/winuser_styles.h"
#include "Parser.h"
#include "Text.h"

namespace krrc {

namespace {

// One row per short control statement: Control() looks the keyword up here and takes the window
// class, the presence of a text and the default style bits from the row.
struct ControlKind {
    const char* keyword;
    const char32_t* className;
    bool hasText;
    uint32_t always;        // added whatever style the script gives
    uint32_t withoutStyle;  // added only when the script gives none
};

// Keywords must be spelt in upper case, since IsKeyword folds only the script's side of the
// comparison. CONTROL has no row because Control() reads its different operand order separately.
const ControlKind kControls[] = {
    {"LTEXT", U"STATIC", true, SS_LEFT | WS_GROUP, 0},
    {"RTEXT", U"STATIC", true, SS_RIGHT | WS_GROUP, 0},
    {"CTEXT", U"STATIC", true, SS_CENTER | WS_GROUP, 0},
    {"PUSHBUTTON", U"BUTTON", true, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {"DEFPUSHBUTTON", U"BUTTON", true, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {"PUSHBOX", U"BUTTON", true, BS_PUSHBOX | WS_TABSTOP, 0},
    {"CHECKBOX", U"BUTTON", true, BS_CHECKBOX | WS_TABSTOP, 0},
    {"AUTOCHECKBOX", U"BUTTON", true, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {"STATE3", U"BUTTON", true, BS_3STATE | WS_TABSTOP, 0},
    {"AUTO3STATE", U"BUTTON", true, BS_AUTO3STATE | WS_TABSTOP, 0},
    {"RADIOBUTTON", U"BUTTON", true, BS_RADIOBUTTON | WS_TABSTOP, 0},
    {"AUTORADIOBUTTON", U"BUTTON", true, BS_AUTORADIOBUTTON | WS_TABSTOP, 0},
    {"GROUPBOX", U"BUTTON", true, BS_GROUPBOX, 0},
    {"EDITTEXT", U"EDIT", false, ES_LEFT | WS_BORDER | WS_TABSTOP, 0},
    // A combo box's type bits come from the script when it gives a style (CBS_SIMPLE would spoil them).
    {"COMBOBOX", U"COMBOBOX", false, 0, CBS_SIMPLE | WS_TABSTOP},
    {"LISTBOX", U"LISTBOX", false, LBS_NOTIFY | WS_BORDER, 0},
    {"SCROLLBAR", U"SCROLLBAR", false, SBS_HORZ, 0},
    {"ICON", U"STATIC", true, SS_ICON, 0},
};

// The predefined window classes by name or by their atoms; other class names stay as spelt.
std::u32string ClassName(std::u32string name) {
    static const char32_t* const kPredefined[] = {U"BUTTON",  U"EDIT",      U"STATIC",
                                                  U"LISTBOX", U"SCROLLBAR", U"COMBOBOX"};
    // The upper-case copy serves the comparison and is returned only on a match: "Button" becomes
    // "BUTTON", while "SysListView32" comes back with its own spelling.
    std::u32string upper = name;
    for (char32_t& c : upper)
        if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    for (const char32_t* p : kPredefined)
        if (upper == p) return upper;
    return name;
}

}  // namespace

// Reads one dialog from its options to its END. The dialog is built in a local and joins the model
// as the last step, so an error on the way leaves no half-read dialog there.
void Parser::Dialog(uint32_t id, bool ex, const Location& loc) {
    RcDialog d;
    d.lang = m_language;
    d.id = id;
    d.loc = loc;
    ResourceOptions(d.lang);
    d.x = Coordinate("the dialog's x");
    ExpectPunct(",", "the dialog's x");
    d.y = Coordinate("the dialog's y");
    ExpectPunct(",", "the dialog's y");
    d.cx = Coordinate("the dialog's width");
    ExpectPunct(",", "the dialog's width");
    d.cy = Coordinate("the dialog's height");
    // The help id is read to get past it and then dropped. In a plain DIALOG a comma here stays
    // unread, so it ends the statement loop and fails at ExpectBegin.
    if (ex && SkipComma()) Expression("the dialog's help id");

    // These flags put off the implied style bits until all statements are read. STYLE may follow
    // CAPTION or FONT, and its assignment would wipe out bits set earlier.
    bool hasStyle = false, hasCaption = false, hasFont = false;
    uint32_t style = 0;
    // The statements may come in any order, and a repeated one replaces the earlier value. The
    // first token that starts none of them ends the loop.
    while (true) {
        if (AtKeyword("STYLE")) {
            Next();
            style = Style(0, "a dialog style");
            hasStyle = true;
        } else if (AtKeyword("EXSTYLE")) {
            Next();
            d.exStyle = Style(0, "an extended style");
        } else if (AtKeyword("CAPTION")) {
            Next();
            d.caption = String("the caption");
            hasCaption = true;
        } else if (AtKeyword("FONT")) {
            Next();
            // Taken before Expression moves on, so that a range error points to the start of the
            // size.
            const Token& at = Peek();
            int64_t size = Expression("the font size");
            // The size must fit the 16-bit field; without this test 65536 would be stored as 0.
            if (size < 0 || size > 0xFFFF) Fail(at, "the font size is out of range");
            d.fontSize = static_cast<uint16_t>(size);
            ExpectPunct(",", "the font size");
            d.fontName = String("the font name");
            // DIALOGEX adds weight, italic and character set, which the host does not use.
            for (int extra = 0; extra < 3 && SkipComma(); ++extra) Expression("a font setting");
            hasFont = true;
        } else if (AtKeyword("MENU")) {
            Next();
            d.menuName = NameOrOrdinal("the dialog's menu");
        } else if (AtKeyword("CLASS")) {
            Next();
            d.className = NameOrOrdinal("the dialog's class");
        } else if (AtKeyword("LANGUAGE")) {
            Next();
            // This replaces the language set at the start, and the test for duplicates below
            // compares the new value.
            d.lang = LanguageStatement();
        } else if (AtKeyword("CHARACTERISTICS") || AtKeyword("VERSION")) {
            Next();
            Expression("a number");
        } else {
            break;
        }
    }
    // The default applies only without a STYLE statement, while the caption and font bits are
    // added in either case. With no STYLE but a caption and a font, 0x80880000 becomes 0x80C80000
    // and then 0x80C80040.
    if (!hasStyle) style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (hasCaption) style |= WS_CAPTION;
    if (hasFont) style |= DS_SETFONT;
    d.style = style;

    // Kept so that a missing END is reported where the block opens, which helps more than the end
    // of the file.
    const Token& begin = Peek();
    ExpectBegin("the dialog's controls");
    while (!AtEnd()) {
        // Must be tested before Control(), which would take the end of the file for a misspelt
        // control.
        if (Peek().kind == TokenKind::End) Fail(begin, "the dialog " + std::to_string(id) + " has no END");
        Control(d, ex);
    }
    Next();
    // The same id may occur once per language, so both values have to match before the dialog is
    // refused.
    for (const RcDialog& other : m_model.dialogs)
        if (other.id == d.id && other.lang == d.lang)
            throw Error(loc, "dialog " + std::to_string(id) + " is defined twice in one language (first at " +
                                 other.loc.file->display + ":" + std::to_string(other.loc.line) + ")");
    m_model.dialogs.push_back(std::move(d));
}

// Reads one control in either of two forms. CONTROL names its class and style before the
// coordinates; the short statements get their class from kControls and take an optional style
// after the coordinates.
void Parser::Control(RcDialog& dialog, bool ex) {
    const Token& keyword = Next();
    // Both forms start from these two bits, 0x50000000 together.
    const uint32_t base = WS_CHILD | WS_VISIBLE;
    RcControl c;
    if (keyword.IsKeyword("CONTROL")) {
        c.text = NameOrOrdinal("the control's text");
        ExpectPunct(",", "the control's text");
        c.id = static_cast<int32_t>(Expression("the control's id"));
        ExpectPunct(",", "the control's id");
        // The class may be a string, a bare name or a numeric atom; all three end up as a class
        // name in the model.
        if (Peek().kind == TokenKind::String) {
            c.className = ClassName(Next().str);
        } else if (Peek().kind == TokenKind::Identifier) {
            // The lexer lets only ASCII letters, digits and underscores into a name, so widening
            // it character by character is exact.
            const std::string& n = Next().text;
            c.className = ClassName(std::u32string(n.begin(), n.end()));
        } else {
            // The order is that of the atoms from 0x80 on, because the atom is used as the index:
            // 0x82 gives entry 2, STATIC.
            static const char32_t* const kAtoms[] = {U"BUTTON",  U"EDIT",      U"STATIC",
                                                     U"LISTBOX", U"SCROLLBAR", U"COMBOBOX"};
            const Token& at = Peek();
            int64_t atom = Expression("the control's class");
            // Keeps the index below within 0 to 5.
            if (atom < 0x80 || atom > 0x85) Fail(at, "unknown window class " + std::to_string(atom));
            c.className = kAtoms[atom - 0x80];
        }
        ExpectPunct(",", "the control's class");
        // No table row takes part here, so a CONTROL of class EDIT has no border or tab stop
        // unless the script asks for them, unlike EDITTEXT.
        c.style = Style(base, "the control's style");
        ExpectPunct(",", "the control's style");
        c.x = Coordinate("the control's x");
        ExpectPunct(",", "the control's x");
        c.y = Coordinate("the control's y");
        ExpectPunct(",", "the control's y");
        c.cx = Coordinate("the control's width");
        ExpectPunct(",", "the control's width");
        c.cy = Coordinate("the control's height");
        if (SkipComma()) {
            c.exStyle = Style(0, "the control's extended style");
            if (ex && SkipComma()) Expression("the control's help id");
        }
    } else {
        const ControlKind* kind = nullptr;
        for (const ControlKind& k : kControls)
            if (keyword.IsKeyword(k.keyword)) kind = &k;
        // Tokens that are not names end up here too, since IsKeyword is false for them.
        if (kind == nullptr)
            Fail(keyword, "expected a control (LTEXT, PUSHBUTTON, EDITTEXT, CONTROL...) or END, found " +
                              keyword.Describe());
        // Makes messages name the statement, as in "the LTEXT's width".
        const std::string what = std::string("the ") + kind->keyword + "'s ";
        c.className = kind->className;
        if (kind->hasText) {
            c.text = NameOrOrdinal(what + "text");
            ExpectPunct(",", what + "text");
        }
        // An id of -1 and one written 0xFFFFFFFF both become -1 in the 32-bit field.
        c.id = static_cast<int32_t>(Expression(what + "id"));
        ExpectPunct(",", what + "id");
        c.x = Coordinate(what + "x");
        ExpectPunct(",", what + "x");
        c.y = Coordinate(what + "y");
        // Without a size an ICON can have no style either, because the comma after y is taken to
        // start the width.
        const bool icon = keyword.IsKeyword("ICON");
        // An icon's size may be left out (the icon's own size).
        if (!icon || AtPunct(",")) {
            ExpectPunct(",", what + "y");
            c.cx = Coordinate(what + "width");
            ExpectPunct(",", what + "width");
            c.cy = Coordinate(what + "height");
        }
        // The value for a statement without a style: EDITTEXT gets 0x50810000, COMBOBOX
        // 0x50010001.
        c.style = base | kind->always | kind->withoutStyle;
        if (SkipComma()) {
            // Starts again without the withoutStyle bits. A COMBOBOX with CBS_DROPDOWN (2) would
            // otherwise also get CBS_SIMPLE (1), and the two make 3, which is CBS_DROPDOWNLIST.
            c.style = Style(base | kind->always, what + "style");
            if (SkipComma()) {
                c.exStyle = Style(0, what + "extended style");
                if (ex && SkipComma()) Expression(what + "help id");
            }
        }
    }
    // DIALOGEX allows a block of creation data after a control; the host has no use for it.
    if (ex && AtBegin()) SkipBlock();
    dialog.controls.push_back(std::move(c));
}

}  // namespace krrc
