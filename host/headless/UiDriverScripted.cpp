// KrScriptedDriver: a queue of expected dialogs and message boxes with what the user does in them.
#include <string>

#include <afxwin.h>

#include "host/headless/UiDriver.h"
#include "host/win/user/WindowHost.h"

namespace {

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring Describe(KrUiDialog& dlg) {
    return L"dialog " + Quoted(dlg.Caption()) + L" (template " + std::to_wstring(dlg.PageTemplateId()) + L")";
}

}  // namespace

// Nothing runs here: the action waits in the script until OnDialog meets the dialog, and then the
// actions run in the order they were added. The text is what a problem report calls the action.
// Returning the script lets calls be chained.
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Add(std::wstring what,
                                                                    std::function<bool(KrUiDialog&)> run) {
    m_actions.push_back(Action{std::move(what), std::move(run)});
    return *this;
}

// The lambda keeps its own copy of the text, as in the other methods here, because it runs long
// after this call has returned and its arguments are gone.
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Type(int id, std::wstring text) {
    return Add(L"Type(" + std::to_wstring(id) + L", " + Quoted(text) + L")",
               [id, text](KrUiDialog& d) { return d.Type(id, text); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Choose(int id, std::wstring entry) {
    return Add(L"Choose(" + std::to_wstring(id) + L", " + Quoted(entry) + L")",
               [id, entry](KrUiDialog& d) { return d.Choose(id, entry); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::ChooseIndex(int id, int index) {
    return Add(L"ChooseIndex(" + std::to_wstring(id) + L", " + std::to_wstring(index) + L")",
               [id, index](KrUiDialog& d) { return d.ChooseIndex(id, index); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Check(int id, bool checked) {
    return Add(L"Check(" + std::to_wstring(id) + L")",
               [id, checked](KrUiDialog& d) { return d.Check(id, checked); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::GridCheck(int row, int column, bool checked) {
    return Add(L"GridCheck(" + std::to_wstring(row) + L", " + std::to_wstring(column) + L", " +
                   (checked ? L"true" : L"false") + L")",
               [row, column, checked](KrUiDialog& d) { return d.GridCheck(row, column, checked); });
}
// Only row, column and option are passed on; the script offers no way to name another grid. For
// that, Do can call the dialog's own method.
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::GridChoose(int row, int column,
                                                                           std::wstring option) {
    return Add(L"GridChoose(" + std::to_wstring(row) + L", " + std::to_wstring(column) + L", " +
                   Quoted(option) + L")",
               [row, column, option](KrUiDialog& d) { return d.GridChoose(row, column, option); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Click(int id) {
    return Add(L"Click(" + std::to_wstring(id) + L")", [id](KrUiDialog& d) { return d.Click(id); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::ClickText(std::wstring text) {
    return Add(L"ClickText(" + Quoted(text) + L")", [text](KrUiDialog& d) { return d.ClickText(text); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::PressOK() {
    return Add(L"PressOK", [](KrUiDialog& d) { return d.PressOK(); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::PressCancel() {
    return Add(L"PressCancel", [](KrUiDialog& d) { return d.PressCancel(); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::PressEnter() {
    return Add(L"PressEnter", [](KrUiDialog& d) { return d.PressEnter(); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Close() {
    return Add(L"Close", [](KrUiDialog& d) { return d.Close(); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Browse(int id) {
    return Add(L"Browse(" + std::to_wstring(id) + L")", [id](KrUiDialog& d) { return d.Browse(id); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Next() {
    return Add(L"Next", [](KrUiDialog& d) { return d.Next(); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Back() {
    return Add(L"Back", [](KrUiDialog& d) { return d.Back(); });
}
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Finish() {
    return Add(L"Finish", [](KrUiDialog& d) { return d.Finish(); });
}
// For steps that the named methods don't cover. The action returns false to stop the script; the
// report then quotes the dialog's LastError, or "failed" when that is empty.
KrScriptedDriver::DialogScript& KrScriptedDriver::DialogScript::Do(std::wstring what,
                                                                   std::function<bool(KrUiDialog&)> action) {
    return Add(std::move(what), std::move(action));
}

// The returned reference is to a script on the heap, so it stays good while further steps are
// queued. It ends once OnDialog has played the script, so it must not be kept beyond that.
KrScriptedDriver::DialogScript& KrScriptedDriver::ExpectDialog(std::wstring caption) {
    auto script = std::make_unique<DialogScript>();
    script->m_caption = std::move(caption);
    m_steps.push_back(Step{std::move(script), 0, {}});
    return *m_steps.back().dialog;
}

// The caption stays unset, which is what makes OnDialog compare template ids instead.
KrScriptedDriver::DialogScript& KrScriptedDriver::ExpectDialog(UINT templateId) {
    auto script = std::make_unique<DialogScript>();
    script->m_templateId = templateId;
    m_steps.push_back(Step{std::move(script), 0, {}});
    return *m_steps.back().dialog;
}

// A step without a dialog script and without the menu flag is a message box step. An empty
// textContains accepts any text.
KrScriptedDriver& KrScriptedDriver::AnswerMessageBox(int answer, std::wstring textContains) {
    m_steps.push_back(Step{nullptr, answer, std::move(textContains)});
    return *this;
}

// The text shares the field that message box steps use, but here the whole item text must match.
// An empty text stands for a user who dismisses the menu without choosing.
KrScriptedDriver& KrScriptedDriver::ChooseMenuItem(std::wstring text) {
    m_steps.push_back(Step{nullptr, 0, std::move(text), true});
    return *this;
}

// Returns the id of the chosen item, or 0 when nothing is chosen. A menu that comes when another
// kind of step is due leaves the queue as it is, so that step can still be met.
UINT KrScriptedDriver::OnPopupMenu(const KrUiMenu& menu) {
    if (m_steps.empty() || !m_steps.front().menu) {
        m_problems.push_back(L"unexpected menu " + Quoted(menu.Describe()));
        return 0;
    }
    // Copied before the step is removed, since the string lives in the step. From here on the step
    // is used up, even when the item turns out to be missing or greyed.
    std::wstring wanted = m_steps.front().textContains;
    m_steps.pop_front();
    if (wanted.empty()) return 0;
    for (const KrUiMenuItem& item : menu.items) {
        // The first item with the text decides: if it is greyed the search ends there, even if an
        // enabled one with the same text follows.
        if (item.separator || item.text != wanted) continue;
        if (!item.enabled) {
            m_problems.push_back(L"menu item " + Quoted(wanted) + L" is greyed in " + Quoted(menu.Describe()));
            return 0;
        }
        return item.id;
    }
    m_problems.push_back(L"no menu item " + Quoted(wanted) + L" in " + Quoted(menu.Describe()));
    return 0;
}

void KrScriptedDriver::OnDialog(KrUiDialog& dlg) {
    // The step at the front stays in the queue, so one surprise dialog doesn't shift the answers
    // meant for the later ones.
    if (m_steps.empty() || !m_steps.front().dialog) {
        m_problems.push_back(L"unexpected " + Describe(dlg));
        return;
    }
    const DialogScript& expected = *m_steps.front().dialog;
    // A caption, when set, decides alone. Otherwise either id will do, the dialog's own or that of
    // its page, so a property sheet can be expected by the template of the page it shows.
    bool matches = expected.m_caption ? *expected.m_caption == dlg.Caption()
                                      : (expected.m_templateId == dlg.TemplateId() ||
                                         expected.m_templateId == dlg.PageTemplateId());
    // On a mismatch the step is kept and none of its actions run on the wrong dialog.
    if (!matches) {
        std::wstring wanted = expected.m_caption ? L"dialog " + Quoted(*expected.m_caption)
                                                 : L"dialog " + std::to_wstring(expected.m_templateId);
        m_problems.push_back(L"expected " + wanted + L", got " + Describe(dlg));
        return;
    }
    // Taken off the queue first: what the actions open (message boxes, other dialogs) is next.
    std::unique_ptr<DialogScript> script = std::move(m_steps.front().dialog);
    m_steps.pop_front();
    // Taken before the actions run, because they may change the caption or close the dialog, and
    // the reports should name it as it was met.
    std::wstring where = Describe(dlg);
    for (const auto& action : script->m_actions) {
        // Tested before each action, not after, so the last one may close the dialog. With PressOK
        // followed by Type, a PressOK that closes it leaves Type reported as "the dialog is
        // closed".
        if (!dlg.IsOpen()) {
            m_problems.push_back(where + L": " + action.what + L": the dialog is closed");
            return;
        }
        // The first failure ends the script, since later actions build on the earlier ones.
        if (!action.run(dlg)) {
            m_problems.push_back(where + L": " + action.what + L": " +
                                 (dlg.LastError().empty() ? std::wstring(L"failed") : dlg.LastError()));
            return;
        }
    }
}

int KrScriptedDriver::OnMessageBox(const std::wstring& text, const std::wstring& caption, UINT type) {
    // The answer for every failure below: the caller is waiting for a result, so the box is left
    // as if by escape while the problem is noted.
    int escape = KrMessageBoxEscapeResult(type);
    if (m_steps.empty() || m_steps.front().dialog || m_steps.front().menu) {
        m_problems.push_back(L"unexpected message box " + Quoted(text));
        return escape;
    }
    const Step& step = m_steps.front();
    if (!step.textContains.empty() && text.find(step.textContains) == std::wstring::npos) {
        m_problems.push_back(L"expected a message box with " + Quoted(step.textContains) + L", got " +
                             Quoted(text));
        return escape;
    }
    // Copied out because the step is a reference into the queue and dies with the pop.
    int answer = step.answer;
    m_steps.pop_front();
    // The step is already used up here, unlike after a wrong text. An answer of IDYES to a box
    // with only OK is reported, and the next box meets the next step.
    if (!KrMessageBoxHasButton(type, answer)) {
        m_problems.push_back(L"message box " + Quoted(text) + L" has no button " + std::to_wstring(answer));
        return escape;
    }
    return answer;
}
