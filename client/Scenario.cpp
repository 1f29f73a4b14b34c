#include "Scenario.h"

#include <KrPlatform.h>
#include <atlbase.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "ClientSession.h"
#include "ModuleLoader.h"
#include "SiblingSort.h"
#include "host/plm/session/Platform.h"
#include "host/headless/LogCapture.h"
#include "host/headless/Platform.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Views.h"
#include "host/win/kernel/Utf.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/user/Foreground.h"
#include "host/win/user/ShellExecute.h"
#include "host/report/ReportProgress.h"
#include "DataRoot.h"
#include <Crc32Aid.h>
#include <commctrl.h>
#include <pugixml.hpp>
#include <algorithm>
#include <cstdio>
#include <charconv>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <limits>

using nlohmann::json;

constexpr size_t kMaxScenarioDepth = 100;

namespace {

std::string Hex(HRESULT hr) {
    std::ostringstream s;
    s << "0x" << std::hex << std::setw(8) << std::setfill('0') << static_cast<uint32_t>(hr);
    return s.str();
}

std::string Narrow(const std::wstring& w) { return KrToUtf8(w); }
std::wstring Wide(const std::string& s) { return KrFromUtf8(s); }

// Answers message boxes from the scenario's list; dialogs are closed as Escape does.
class ScenarioUser : public KrUiDriver {
public:
    explicit ScenarioUser(std::vector<int> answers) : m_answers(std::move(answers)) {}
    int OnMessageBox(const std::wstring& text, const std::wstring& caption, UINT type) override {
        if (m_next < m_answers.size()) return m_answers[m_next++];
        return KrUiDriver::OnMessageBox(text, caption, type);
    }

private:
    std::vector<int> m_answers;
    size_t m_next = 0;
};

int AnswerId(const std::string& name) {
    static const std::pair<const char*, int> ids[] = {{"IDOK", IDOK},         {"IDCANCEL", IDCANCEL},
                                                      {"IDABORT", IDABORT},   {"IDRETRY", IDRETRY},
                                                      {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},
                                                      {"IDNO", IDNO}};
    for (auto& [n, id] : ids)
        if (name == n) return id;
    return 0;
}

// --- What a dialog shows, as the scenario prints it.

std::wstring ListCell(HWND list, int row, int column) {
    std::wstring text(512, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    text.resize(wcslen(text.c_str()));
    return text;
}

// A list view: one line per row with every column, and the tick where the rows have check boxes; a
// row the control kit draws otherwise than black on white tells how ("marked" for its background,
// its text colour as #RRGGBB).
std::string ListViewText(KrUiDialog& dlg, HWND list, int id) {
    const std::vector<KrUiListRow> shown = dlg.ListRows(id);
    int columns = 0;
    for (;; ++columns) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT;
        if (!SendMessageW(list, LVM_GETCOLUMNW, columns, reinterpret_cast<LPARAM>(&column))) break;
    }
    const bool checks = (SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::ostringstream out;
    out << "   list " << id << ": " << rows << (rows == 1 ? " row" : " rows") << "\n";
    for (int r = 0; r < rows; ++r) {
        out << "     " << r << ".";
        if (checks) {
            UINT state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, r, LVIS_STATEIMAGEMASK));
            out << ((state >> 12) == 2 ? " [x]" : " [ ]");
        }
        for (int c = 0; c < std::max(columns, 1); ++c)
            out << (c ? " |" : "") << " " << Narrow(ListCell(list, r, c));
        if (static_cast<size_t>(r) < shown.size()) {
            const KrUiListRow& row = shown[static_cast<size_t>(r)];
            if (row.backColor != 0x00FFFFFF) out << "  (marked)";
            if (row.textColor != 0) {
                char colour[16];
                std::snprintf(colour, sizeof(colour), "#%02X%02X%02X",
                              static_cast<unsigned>(GetRValue(row.textColor)),
                              static_cast<unsigned>(GetGValue(row.textColor)),
                              static_cast<unsigned>(GetBValue(row.textColor)));
                out << "  (text " << colour << ")";
            }
        }
        out << "\n";
    }
    return out.str();
}

std::string ComboText(const KrUiControl& combo) {
    std::ostringstream out;
    out << "   combo " << combo.id << ":";
    for (const std::wstring& entry : combo.entries) out << " [" << Narrow(entry) << "]";
    if (combo.entries.empty()) out << " no entries";
    out << (combo.selection >= 0 ? ", chosen " + std::to_string(combo.selection) : ", none chosen") << "\n";
    return out.str();
}

// A tree view: one line per item, indented by its depth; "+" marks an expanded item, "*" the
// selected one.
std::string TreeViewText(KrUiDialog& dlg, int id) {
    std::ostringstream out;
    out << "   tree " << id << ":\n";
    for (const KrUiTreeItem& item : dlg.TreeItems(id))
        out << "     " << std::string(static_cast<size_t>(item.depth) * 2, ' ') << (item.expanded ? "+ " : "  ")
            << Narrow(item.text) << (item.selected ? " *" : "") << "\n";
    return out.str();
}

std::optional<std::string> ControlText(KrUiDialog& dlg, int id) {
    std::optional<KrUiControl> control = dlg.Control(id);
    if (!control) return std::nullopt;
    if (control->className == L"SysTreeView32") return TreeViewText(dlg, id);
    if (control->className == L"SysListView32") return ListViewText(dlg, control->hwnd, id);
    if (control->className == L"ComboBox" || control->className == L"ListBox") return ComboText(*control);
    std::string check =
        (control->className == L"Button" && control->check == BST_CHECKED) ? " (checked)" : "";
    return "   control " + std::to_string(id) + ": \"" + Narrow(control->text) + "\"" + check + "\n";
}

// The control kit's grid of the dialog: its columns, then one line per row, a check cell as [x] or [ ].
// The dialog's toolbar buttons: command, tooltip and whether it can be clicked.
std::string ToolBarText(KrUiDialog& dlg) {
    std::ostringstream out;
    out << "   toolbar:";
    for (const KrUiToolButton& b : dlg.ToolBarButtons())
        out << " [" << b.command << " " << Narrow(b.tooltip) << (b.enabled ? "" : ", greyed") << "]";
    out << "\n";
    return out.str();
}

std::optional<std::string> GridText(KrUiDialog& dlg) {
    const int rows = dlg.GridRowCount();
    if (rows < 0) return std::nullopt;
    const std::vector<std::wstring> columns = dlg.GridColumns();
    std::ostringstream out;
    out << "   grid: " << rows << (rows == 1 ? " row" : " rows") << " x " << columns.size() << " columns:";
    for (size_t c = 0; c < columns.size(); ++c) out << (c ? " |" : "") << " " << Narrow(columns[c]);
    out << "\n";
    for (int r = 0; r < rows; ++r) {
        out << "     " << r << ".";
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            std::optional<bool> checked = dlg.GridChecked(r, c);
            out << (c ? " |" : "") << " "
                << (checked ? (*checked ? "[x]" : "[ ]") : Narrow(dlg.GridText(r, c)));
        }
        out << "\n";
    }
    return out.str();
}

// An integer of the scenario that the type can hold (get<> would wrap a larger one silently).
template <class T>
bool FitsIn(const json& j) {
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
    if (!j.is_number_integer()) return false;
    const int64_t v = j.get<int64_t>();
    return v >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
           (v < 0 || static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max()));
}

// A relative path below the data root: no drive, no root, and no component of only dots and blanks
// (the path layer drops trailing dots and blanks, so "..." or ".. " would climb like "..").
bool IsPlainRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        std::string_view name(path.data() + start, end - start);
        if (!name.empty() && name.find_first_not_of(". ") == std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

// How the client calls an export. A demangled name tells neither the result type nor whether a
// member is static, so only the signatures the client itself calls are accepted.
enum class EntryKind { Behavior, Hresult, Void, Pointer, Variants, Event };

// The module's export classes: every member of theirs that takes the behaviour parameter is a
// static behaviour function.
constexpr const char* kBehaviorClasses[] = {"CClipboardExport", "CTreeViewSorter", "CTemplateMgrExport",
                                            "CToolsExport", "CBomExport"};

// The entry points without a behaviour parameter that the client knows, with their real types.
constexpr std::pair<const char*, EntryKind> kEntryPoints[] = {
    {"CTreeViewSorter::MovePrev()", EntryKind::Hresult},
    {"CTreeViewSorter::MoveNext()", EntryKind::Hresult},
    {"CTreeViewSorter::MoveHead()", EntryKind::Hresult},
    {"CTreeViewSorter::MoveTail()", EntryKind::Hresult},
    {"CTreeViewSorter::SaveSort()", EntryKind::Hresult},
    {"CTreeViewSorter::DeleteSort()", EntryKind::Hresult},
    {"CTreeViewSorter::SortByProp()", EntryKind::Hresult},
    {"CTreeViewSorter::GetSortManager()", EntryKind::Pointer},
    {"CToolsExport::Close()", EntryKind::Void},
    {"CClipboardExport::LocateObjectFromGlobalClipboard()", EntryKind::Hresult},
    {"CTemplateMgrExport::LiveUpdateTemplate(tagVARIANT*, tagVARIANT*)", EntryKind::Variants},
    {"CTemplateMgrExport::TemplateMgr(IKrPlmEventParameter*)", EntryKind::Event},
};

std::optional<EntryKind> CallableAs(const std::string& signature) {
    for (const auto& [known, kind] : kEntryPoints)
        if (signature == known) return kind;
    static const std::string parameter = "(IKrPlmBehaviorParameter*)";
    if (signature.size() <= parameter.size() ||
        signature.compare(signature.size() - parameter.size(), parameter.size(), parameter) != 0)
        return std::nullopt;
    const std::string name = signature.substr(0, signature.size() - parameter.size());
    for (const char* cls : kBehaviorClasses) {
        const std::string prefix = std::string(cls) + "::";
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string member = name.substr(prefix.size());
        // A plain identifier: no constructor, destructor, operator or nested name.
        if (member == cls || member.find_first_not_of(
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                                 std::string::npos)
            return std::nullopt;
        return EntryKind::Behavior;
    }
    return std::nullopt;
}

// What a program writes to its output and its errors, run without a shell (in the folder, when one is
// given) with the arguments; the failure text follows when it could not be started or failed.
std::string Capture(const std::vector<std::string>& args, const std::string& folder,
                    const std::string& notStarted, const std::string& failed) {
    int out[2];
    if (pipe(out) != 0) return notStarted;
    // Everything the child needs is made before the fork: it only switches folder and starts.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    if (pid > 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += failed;
    return text;
}

// The HTML that xsltproc renders from the XML file with the stylesheet its processing instruction
// names. The program runs in the file's folder, with the file as its one argument.
std::string Render(const std::string& nativeFile) {
    const std::filesystem::path file(nativeFile);
    const std::string name = "./" + file.filename().string();  // never read as an option
    return Capture({"xsltproc", name}, file.parent_path().string(), "(xsltproc could not be started)\n",
                   "(xsltproc failed)\n");
}

// The first rows of every sheet of a workbook, as openpyxl reads them: one line per row that holds
// a value, its cells joined by " | " (numbers without a fraction as integers).
std::string ReadWorkbook(const std::string& nativeFile, size_t rows) {
    static const char* kScript =
        "import sys, warnings\n"
        "warnings.simplefilter('ignore')\n"
        "import openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "limit = int(sys.argv[2])\n"
        "def text(v):\n"
        "    if v is None: return ''\n"
        "    if isinstance(v, float) and v.is_integer(): return str(int(v))\n"
        "    return str(v)\n"
        "for ws in wb.worksheets:\n"
        "    print('[' + ws.title + ']')\n"
        "    shown = 0\n"
        "    for row in ws.iter_rows(values_only=True):\n"
        "        if shown >= limit: break\n"
        "        values = [text(v) for v in row]\n"
        "        while values and values[-1] == '': values.pop()\n"
        "        if not values: continue\n"
        "        print(' | '.join(values))\n"
        "        shown += 1\n";
    return Capture({"/usr/bin/python3", "-c", kScript, nativeFile, std::to_string(rows)}, "",
                   "(python3 could not be started)\n", "(the workbook could not be read)\n");
}

class Runner {
public:
    Runner(std::string file, std::string sample, KrModule& module, std::ostream& out)
        : m_file(std::move(file)), m_sample(std::move(sample)), m_module(module), m_out(out) {
        m_siblingSort.emplace(m_module);
        m_partCopy.emplace(m_module);
        m_packageOptions.emplace(m_module);
        m_reportRule.emplace(m_module);
    }
    // A scenario that went on as another client hands the next one back the first client.
    ~Runner() {
        if (!m_firstClient) return;
        KrCurrentPlatform().SetFolders(m_firstClient->first);
        KrSetLogFolder(m_firstClient->second);
    }

    void Run(const json& scenario) {
        if (!scenario.is_object() || !scenario.contains("steps") || !scenario["steps"].is_array())
            Fail("", "a scenario is an object with a list \"steps\"");
        if (scenario.contains("title")) m_out << "== " << Text(scenario, "title") << "\n";
        BindToolBar();
        const json& steps = scenario["steps"];
        for (size_t i = 0; i < steps.size(); ++i) {
            m_place = "steps[" + std::to_string(i) + "]";
            try {
                Step(steps[i]);
            } catch (const KrScenarioError&) {
                throw;
            } catch (const std::exception& e) {
                Fail("", e.what());  // what the step ran into, at its place
            }
        }
    }

private:
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        std::string place = m_place + (where.empty() || m_place.empty() ? "" : ".") + where;
        throw KrScenarioError(m_file + ": " + (place.empty() ? "" : place + ": ") + what);
    }

    std::string Text(const json& step, const char* key) const {
        if (!step.contains(key) || !step[key].is_string()) Fail(key, std::string("\"") + key + "\" must be a text");
        return step[key].get<std::string>();
    }

    void Step(const json& step) {
        if (!step.is_object()) Fail("", "a step is an object");
        if (step.contains("run")) return RunBehavior(step);  // (its "user" is a script, not a log-on)
        if (step.contains("user")) return User(step);
        if (step.contains("tree")) return Tree(step);
        if (step.contains("list")) return List(step);
        if (step.contains("print") && step.contains("property")) {
            // {"print": "tree", "property": "IdentityNo"}: each node with that property of its object.
            if (Text(step, "print") != "tree") Fail("property", "a property is printed with the tree only");
            m_printProperty = Wide(Text(step, "property"));
            Print("tree");
            m_printProperty.clear();
            return;
        }
        if (step.contains("print"))
            return Text(step, "print") == "file"       ? PrintFile(step)
                   : Text(step, "print") == "xslt"     ? PrintFile(step, true)
                   : Text(step, "print") == "workbook" ? PrintFile(step, false, true)
                                                       : Print(Text(step, "print"));
        if (step.contains("delete")) return Delete(step);
        if (step.contains("drag")) return Drag(step);
        if (step.contains("toolbar")) return ToolBar(step);
        if (step.contains("drop-files")) return DropFiles(step);
        if (step.contains("restart")) return Restart();
        if (step.contains("report-kind")) return ReportKind(step);
        if (step.contains("raise")) return Raise(step);
        if (step.contains("client")) return SecondClient(step);
        if (step.contains("edit")) return EditLocal(step);
        // The step's keys only: its values may be nested without bound.
        std::string keys;
        for (auto it = step.begin(); it != step.end(); ++it) keys += (keys.empty() ? "\"" : ", \"") + it.key() + "\"";
        Fail("", keys.empty() ? "an empty step" : "unknown step with " + keys);
    }

    // {"raise": "^krclient", "file": "readme.txt", "text": "..."}: the template administrator changes a
    // file of a unit in the store and raises the unit's version, as another client's upload does.
    void Raise(const json& step) {
        std::string unit = Text(step, "raise");
        std::string file = Text(step, "file");
        if (unit.find_first_of("/\\") != std::string::npos || !IsPlainRelativePath(unit) ||
            !IsPlainRelativePath(file))
            Fail("raise", "a unit and a file inside it");
        std::filesystem::path folder = StoreUnit(unit);
        // Nothing is written through a link: the file stays inside the unit's folder in the store.
        std::error_code ec;
        for (std::filesystem::path at = folder / file;; at = at.parent_path()) {
            if (std::filesystem::is_symlink(at, ec)) Fail("file", "a link in the store: " + at.string());
            if (at == folder || !at.has_relative_path() || at == at.parent_path()) break;
        }
        if (!std::filesystem::is_directory((folder / file).parent_path(), ec))
            Fail("file", "no folder " + (folder / file).parent_path().string() + " in the store");
        std::filesystem::path versionFile = folder / "TemplateVersion.xml";
        pugi::xml_document doc;
        if (!doc.load_file(versionFile.c_str())) Fail("raise", "no readable " + versionFile.string());
        pugi::xml_node entry = doc.child("SERVER_SETTING").child("liveupdate");
        std::string version = entry.attribute("version").as_string();
        size_t dot = version.rfind('.');
        if (dot == std::string::npos) Fail("raise", "the unit's version \"" + version + "\" has no parts");
        std::string last = version.substr(dot + 1);
        long long number = 0;
        auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), number);
        if (!last.empty() && (error != std::errc() || end != last.data() + last.size() || number < 0 ||
                              number == std::numeric_limits<long long>::max()))
            Fail("raise", "the unit's version \"" + version + "\" does not end in a number that can be raised");
        std::string raised = std::to_string(number + 1);
        if (raised.size() < last.size()) raised.insert(0, last.size() - raised.size(), '0');
        std::string newVersion = version.substr(0, dot + 1) + raised;
        const std::string text = step.contains("text") ? Text(step, "text") : "";
        {
            std::ofstream changed(folder / file, std::ios::binary);
            changed << text;
            changed.close();
            if (!changed) Fail("file", "cannot write " + (folder / file).string());
        }
        entry.attribute("version").set_value(newVersion.c_str());
        if (!doc.save_file(versionFile.c_str())) Fail("raise", "cannot write " + versionFile.string());
        m_out << "-- the store's unit " << unit << " raised from " << version << " to " << newVersion << ", " << file
              << " changed\n";
    }

    std::filesystem::path StoreUnit(const std::string& unit) const {
        std::filesystem::path server(KrToUtf8(KrCurrentPlatform().Folders().templateServer));
        std::string native = server.string();
        std::replace(native.begin(), native.end(), '\\', '/');
        return std::filesystem::path(native) / "template" / unit;
    }

    // {"client": "second"}: a second client, with a data root of its own made from the sample, that
    // uses the same template store; the platform's folders become that client's.
    // {"edit": "template/reports/notes/Fields.txt", "text": "..."}: the user changes a template of
    // this client's application user-data folder with an editor of their own.
    void EditLocal(const json& step) {
        std::string file = Text(step, "edit");
        if (!IsPlainRelativePath(file)) Fail("edit", "a file inside the application user-data folder");
        std::string local = KrToUtf8(KrCurrentPlatform().Folders().appUserData);
        std::replace(local.begin(), local.end(), '\\', '/');
        std::filesystem::path path = std::filesystem::path(local) / file;
        std::error_code ec;
        for (std::filesystem::path at = path;; at = at.parent_path()) {
            if (std::filesystem::is_symlink(at, ec)) Fail("edit", "a link: " + at.string());
            if (at == std::filesystem::path(local) || !at.has_relative_path() || at == at.parent_path()) break;
        }
        if (!std::filesystem::is_regular_file(path, ec)) Fail("edit", "no file " + file);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << (step.contains("text") ? Text(step, "text") : "");
        if (!out) Fail("edit", "cannot write " + file);
        m_out << "-- " << file << " changed on this client\n";
    }

    void SecondClient(const json& step) {
        std::string name = Text(step, "client");
        if (name.empty() || name.find_first_of("/\\.") != std::string::npos) Fail("client", "a plain name");
        KrSystemFolders folders = KrCurrentPlatform().Folders();
        if (!m_firstClient) m_firstClient.emplace(folders, KrLogFolder());
        std::string first = KrToUtf8(m_firstClient->first.appUserData);
        std::replace(first.begin(), first.end(), '\\', '/');
        // Below the first client's data root, so that nothing is written outside it.
        std::filesystem::path root = std::filesystem::path(first).parent_path() / "clients" / name;
        KrDataRoot other = KrOpenDataRoot(root.string(), m_sample);
        std::wstring store = folders.templateServer;
        folders.application = KrNativeToWindows(other.applicationFolder);
        folders.appConfig = KrNativeToWindows(other.configFolder);
        folders.appUserData = KrNativeToWindows(other.userDataFolder);
        folders.systemUserData = KrNativeToWindows(other.sysDataFolder);
        folders.system = KrNativeToWindows(other.systemFolder);
        folders.systemConfig = KrNativeToWindows(other.systemConfigFolder);
        folders.templateServer = store;
        KrCurrentPlatform().SetFolders(folders);
        KrSetLogFolder(other.logFolder);  // the second client writes its own log
        m_out << "-- client \"" << name << "\" on " << other.root << ", with the same template store\n";
    }

    // Every file of the store units' folders against the local copy of this client, by CRC.
    void PrintTemplates() {
        const KrSystemFolders& folders = KrCurrentPlatform().Folders();
        std::pair<const char*, std::wstring> units[] = {{"^krclient", folders.appUserData},
                                                        {"^QelClient", folders.systemUserData}};
        for (auto& [unit, localWin] : units) {
            std::filesystem::path store = StoreUnit(unit);
            if (!std::filesystem::is_directory(store)) continue;
            std::string local = KrToUtf8(localWin);
            std::replace(local.begin(), local.end(), '\\', '/');
            int same = 0, differ = 0;
            for (auto it = std::filesystem::recursive_directory_iterator(store);
                 it != std::filesystem::recursive_directory_iterator(); ++it) {
                std::string leaf = it->path().filename().string();
                // A link may lead out of the store, or round in a loop: it is no file of the unit.
                if (it->is_symlink()) {
                    m_out << "   " << unit << "/" << it->path().lexically_relative(store).string()
                          << ": a link, not followed\n";
                    continue;
                }
                if (!leaf.empty() && leaf[0] == '^') {  // hidden units and folders are not fetched
                    if (it->is_directory()) it.disable_recursion_pending();
                    continue;
                }
                // A live update fetches the unit's folders; files beside the version file stay in the store.
                if (!it->is_regular_file() || it->path().parent_path() == store) continue;
                std::filesystem::path relative = it->path().lexically_relative(store);
                DWORD storeCrc = 0, localCrc = 0;
                DWORD a = CCrc32Static::FileCrc32Win32(KrNativeToWindows(it->path().string()).c_str(), storeCrc);
                DWORD b = CCrc32Static::FileCrc32Win32(
                    KrNativeToWindows((std::filesystem::path(local) / relative).string()).c_str(), localCrc);
                bool equal = a == 0 && b == 0 && storeCrc == localCrc;
                (equal ? same : differ)++;
                char crc[16];
                std::snprintf(crc, sizeof crc, "%08x", storeCrc);
                m_out << "   " << unit << "/" << relative.string() << " crc " << crc
                      << (equal ? " = local copy" : b != 0 ? " (no local copy)" : " (local copy differs)") << "\n";
            }
            m_out << "   " << unit << ": " << same << " files as in the store, " << differ << " different\n";
        }
    }

    // {"report-kind": 7}: the kind that the next "CBomExport::Report" runs (the module's exported
    // CBomExport::m_sReportType, 1 to 9), as the client's menu entry of each report sets it.
    void ReportKind(const json& step) {
        const json& kind = step["report-kind"];
        if (!kind.is_number_integer() || kind.get<long long>() < 1 || kind.get<long long>() > 9)
            Fail("report-kind", "a report kind from 1 to 9");
        *static_cast<int*>(m_module.FindData("_ZN10CBomExport13m_sReportTypeE")) = kind.get<int>();
        m_out << "-- report kind " << kind.get<int>() << "\n";
    }

    // {"restart": true}: the client closes its windows, unloads the module and loads it again, as
    // a user who quits and starts the client does; the tree chosen before is shown again.
    void Restart() {
        m_out << "-- restart: the client closes, unloads the module and starts again\n";
        m_tree.Release();
        m_list.Release();
        m_window.Release();
        KrCloseMainWindow();
        m_siblingSort.reset();
        m_partCopy.reset();
        m_packageOptions.reset();
        m_reportRule.reset();
        try {
            m_module.Function<void()>("CToolsExport::Close")();
        } catch (const std::runtime_error&) {
            // a module without the close export has nothing to close
        }
        try {
            m_module.Reload();
        } catch (const std::runtime_error& e) {
            Fail("restart", e.what());
        }
        m_siblingSort.emplace(m_module);
        m_partCopy.emplace(m_module);
        m_packageOptions.emplace(m_module);
        m_reportRule.emplace(m_module);
        if (FAILED(KrOpenMainWindow())) Fail("restart", "the main window cannot be opened");
        BindToolBar();
        if (!m_treeName.empty() && KrShowTree(m_treeName)) {
            m_tree = KrFindTree(m_treeName);
            m_window = CComPtr<IUnknown>(m_tree);
        }
    }

    void User(const json& step) {
        std::string user = Text(step, "user");
        if (KrCurrentPlatform().Model()->FindUser(Wide(user)) == nullptr) Fail("user", "no user \"" + user + "\"");
        KrCurrentPlatform().SetCurrentUser(Wide(user));
        m_out << "-- logged on as " << user << "\n";
    }

    // A node given by the labels from a root node down.
    CComPtr<IKrUITreeViewNode> NodeAt(IKrUITreeView* pTree, const json& path, const std::string& where) {
        if (!path.is_array() || path.empty()) Fail(where, "a node is a list of labels from the root down");
        CComVariant level;
        if (FAILED(pTree->get_root_node(&level))) Fail(where, "the tree's root nodes cannot be read");
        CComPtr<IKrUITreeViewNode> node;
        std::string walked;
        for (const json& label : path) {
            if (!label.is_string()) Fail(where, "labels are texts");
            std::wstring wanted = Wide(label.get<std::string>());
            node = FindIn(level, wanted);
            walked += (walked.empty() ? "" : "/") + label.get<std::string>();
            if (!node) Fail(where, "no node \"" + walked + "\" in " + Narrow(m_treeName));
            level.Clear();
            node->get_child_node(&level);
        }
        return node;
    }

    static CComPtr<IKrUITreeViewNode> FindIn(const VARIANT& nodes, const std::wstring& label) {
        CComPtr<IKrIDispatchArray> pArray;
        if (FAILED(pArray.CoCreateInstance(CLSID_KrIDispatchArray))) return nullptr;
        if (FAILED(pArray->create_from(const_cast<VARIANT*>(&nodes)))) return nullptr;
        ULONG n = 0;
        pArray->size(&n);
        for (ULONG i = 0; i < n; ++i) {
            CComPtr<IDispatch> element;
            pArray->get_element(static_cast<LONG>(i), &element);
            CComQIPtr<IKrUITreeViewNode> node(element);
            if (node && KrLabelOf(node) == label) return node;
        }
        return nullptr;
    }

    void Tree(const json& step) {
        m_treeName = Wide(Text(step, "tree"));
        if (!KrShowTree(m_treeName)) Fail("tree", "no tree \"" + Narrow(m_treeName) + "\"");
        m_tree = KrFindTree(m_treeName);
        m_window = CComPtr<IUnknown>(m_tree);
        if (!step.contains("select")) return;
        if (!step["select"].is_array()) Fail("select", "a list of nodes");
        std::vector<CComPtr<IKrUITreeViewNode>> nodes;
        std::string shown;
        for (size_t i = 0; i < step["select"].size(); ++i) {
            nodes.push_back(NodeAt(m_tree, step["select"][i], "select[" + std::to_string(i) + "]"));
            shown += (i ? ", " : "") + Narrow(KrLabelOf(nodes.back()));
        }
        std::vector<IKrUITreeViewNode*> raw(nodes.begin(), nodes.end());
        if (FAILED(KrSelectNodes(m_tree, raw))) Fail("select", "the nodes cannot be selected");
        m_out << "-- selected in " << Narrow(m_treeName) << ": " << shown << "\n";
    }

    // The clipboard toolbar's entries run the module's behaviours, where it has them, in place of the
    // client's own methods.
    void BindToolBar() {
        const std::pair<const wchar_t*, const char*> entries[] = {
            {L"ShowClipboardItems", "CClipboardExport::ToolsShowClipboardItems"},
            {L"ClearClipboardItems", "CClipboardExport::ToolsClearClipboardItems"},
        };
        for (const auto& [method, name] : entries) {
            for (const KrExport& e : m_module.Exports()) {
                if (e.name != name || CallableAs(e.signature) != EntryKind::Behavior) continue;
                auto* behavior = m_module.Function<HRESULT(IKrPlmBehaviorParameter*)>(e.signature);
                KrBindToolBarBehavior(method, behavior);
                break;
            }
        }
    }

    // {"toolbar": "ClearClipboardItems"}: the user uses an entry of the clipboard toolbar.
    void ToolBar(const json& step) {
        const std::string method = Text(step, "toolbar");
        if (method != "ShowClipboardItems" && method != "ClearClipboardItems")
            Fail("toolbar", "the toolbar's entries are ShowClipboardItems and ClearClipboardItems");
        HRESULT hr = KrRunToolBarMethod(Wide(method));
        m_out << "> toolbar " << method << " -> " << Hex(hr) << (hr == S_OK ? " (S_OK)" : "") << "\n";
    }

    // {"drag": [["City bike", "Frame assembly", "Fork"]], "onto": ["City bike", "Wheel assembly"]}: the
    // user drags nodes of the tree (they become its selection) onto a node of it; the next "run" is the
    // behaviour of the drop, on that node.
    void Drag(const json& step) {
        if (!m_tree) Fail("drag", "choose a tree first");
        if (!step["drag"].is_array() || step["drag"].empty()) Fail("drag", "a list of nodes");
        if (!step.contains("onto")) Fail("onto", "the node the nodes are dropped on");
        std::vector<CComPtr<IKrUITreeViewNode>> nodes;
        std::string shown;
        for (size_t i = 0; i < step["drag"].size(); ++i) {
            nodes.push_back(NodeAt(m_tree, step["drag"][i], "drag[" + std::to_string(i) + "]"));
            shown += (i ? ", " : "") + Narrow(KrLabelOf(nodes.back()));
        }
        auto target = NodeAt(m_tree, step["onto"], "onto");
        std::vector<IKrUITreeViewNode*> raw(nodes.begin(), nodes.end());
        if (FAILED(KrSelectNodes(m_tree, raw))) Fail("drag", "the nodes cannot be selected");
        std::vector<IUnknown*> dragged(nodes.begin(), nodes.end());
        KrSetDragDropData(KrMakeDragData(KR_CLIPBOARD_DATA_ITEMS, dragged));
        m_window = CComPtr<IUnknown>(target);
        m_out << "-- dragged in " << Narrow(m_treeName) << ": " << shown << " onto "
              << Narrow(KrLabelOf(target)) << "\n";
    }

    // {"drop-files": ["inbox/notes.txt"], "onto": ["Folders", "Projects"]}: the user drops files (below
    // the data root) from the shell onto a node of the tree, or without "onto" onto the list shown; the
    // next "run" is the behaviour of the drop there.
    void DropFiles(const json& step) {
        if (!step["drop-files"].is_array()) Fail("drop-files", "a list of files below the data root");
        const std::wstring config = KrCurrentPlatform().Folders().appConfig;
        const std::string rootConfig = config.empty() ? std::string() : KrResolvePath(config);
        if (rootConfig.empty()) Fail("drop-files", "the client has no data root");
        const std::filesystem::path root = std::filesystem::path(rootConfig).parent_path();
        std::vector<std::wstring> paths;
        std::string shown;
        for (const json& file : step["drop-files"]) {
            if (!file.is_string() || !IsPlainRelativePath(file.get<std::string>()))
                Fail("drop-files", "a path below the data root (no \"..\", no root or drive)");
            const std::filesystem::path native = root / file.get<std::string>();
            if (!std::filesystem::is_regular_file(native))
                Fail("drop-files", "no file " + file.get<std::string>());
            paths.push_back(KrNativeToWindows(native.string()));
            shown += (shown.empty() ? "" : ", ") + file.get<std::string>();
        }
        std::string where;
        if (step.contains("onto")) {
            if (!m_tree) Fail("onto", "choose a tree first");
            auto target = NodeAt(m_tree, step["onto"], "onto");
            m_window = CComPtr<IUnknown>(target);
            where = Narrow(KrLabelOf(target));
        } else {
            if (!m_list) Fail("drop-files", "show a list first, or give the node \"onto\"");
            m_window = CComPtr<IUnknown>(m_list);
            where = "the list";
        }
        KrSetDragDropData(KrMakeFileDropData(paths));
        m_out << "-- dropped files from the shell: " << shown << " onto " << where << "\n";
    }

    // Another user deletes the node's object: it goes to the recycle bin with its place, and the
    // tree no longer shows it.
    void Delete(const json& step) {
        if (!m_tree) Fail("delete", "choose a tree first");
        auto node = NodeAt(m_tree, step["delete"], "delete");
        KrShownObject shown = KrShownObjectOf(node);
        if (shown.object == kr::store::kNoId) Fail("delete", "the node shows no object");
        CComPtr<IKrUITreeViewNode> parent;
        node->get_parent_node(&parent);
        const std::string name = ObjectName(shown.object);
        auto entry = KrCurrentPlatform().Database()->DeleteToRecycleBin(shown.object, shown.link);
        if (!entry) Fail("delete", "the object cannot be deleted: " + entry.status().message());
        m_tree->refresh(parent, 0);
        m_out << "-- deleted to the recycle bin: " << name << "\n";
    }

    void List(const json& step) {
        std::wstring name = Wide(Text(step, "list"));
        if (!m_tree) Fail("list", "choose a tree first: the list shows the documents of one of its nodes");
        if (!step.contains("of")) Fail("of", "the node whose documents the list shows");
        auto node = NodeAt(m_tree, step["of"], "of");
        KrShownObject shown = KrShownObjectOf(node);
        m_list = KrShowList(name, shown.object, shown.link);
        if (!m_list) Fail("list", "no list \"" + Narrow(name) + "\"");
        m_window = CComPtr<IUnknown>(m_list);
        if (!step.contains("select")) return;
        if (!step["select"].is_array()) Fail("select", "a list of item labels");
        std::vector<CComPtr<IKrUIListViewItem>> items;
        std::string text;
        for (size_t i = 0; i < step["select"].size(); ++i) {
            const json& label = step["select"][i];
            std::string where = "select[" + std::to_string(i) + "]";
            if (!label.is_string()) Fail(where, "items are given by their labels");
            items.push_back(KrFindItem(m_list, Wide(label.get<std::string>())));
            if (!items.back()) Fail(where, "no item \"" + label.get<std::string>() + "\" in the list");
            text += (i ? ", " : "") + label.get<std::string>();
        }
        std::vector<IKrUIListViewItem*> raw(items.begin(), items.end());
        if (FAILED(KrSelectItems(m_list, raw))) Fail("select", "the items cannot be selected");
        m_out << "-- selected in " << Narrow(name) << ": " << text << "\n";
    }

    void RunBehavior(const json& step) {
        std::string name = Text(step, "run");
        std::vector<int> answers;
        if (step.contains("answers")) {
            if (!step["answers"].is_array()) Fail("answers", "a list of answers, such as [\"IDOK\"]");
            for (const json& a : step["answers"]) {
                int id = a.is_string() ? AnswerId(a.get<std::string>()) : 0;
                if (id == 0) Fail("answers", "answers are IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE");
                answers.push_back(id);
            }
        }
        const KrExport* target = nullptr;
        EntryKind kind = EntryKind::Behavior;
        bool exported = false;
        for (const KrExport& e : m_module.Exports()) {
            if (e.name != name && e.signature != name) continue;
            exported = true;
            std::optional<EntryKind> k = CallableAs(e.signature);
            if (!k) continue;
            if (target != nullptr) Fail("run", name + " is overloaded; name it with its parameters");
            target = &e;
            kind = *k;
        }
        if (target == nullptr && exported)
            Fail("run", name + " is not a behaviour or an entry point the client calls");
        if (target == nullptr) Fail("run", "the module exports no behaviour " + name);

        // The user: either answers to message boxes only, or a script of the dialogs and message
        // boxes the behaviour shows, in the order they are shown.
        if (step.contains("user") && step.contains("answers"))
            Fail("user", "give \"user\" or \"answers\", not both");
        KrScriptedDriver scripted;
        if (step.contains("user")) Script(scripted, step["user"]);
        ScenarioUser answering(std::move(answers));
        KrUiDriver& user = step.contains("user") ? static_cast<KrUiDriver&>(scripted) : answering;

        KrClearUiEvents();
        KrClearShownErrors();
        KrClearShellExecuteCalls();
        KrClearForegroundCalls();
        KrTakeProgressRecords();  // what earlier steps showed is not this behaviour's
        m_dialogPrints.clear();
        size_t logBefore = KrLogLines().size();
        KrUiDriverScope scope(user);
        HRESULT hr = S_OK;
        LONG directive = -1;
        const std::string& sig = target->signature;
        switch (kind) {
        case EntryKind::Behavior: {
            if (!m_window) Fail("run", "choose a tree or a list first");
            CComPtr<IKrPlmBehaviorParameter> param = KrMakeBehaviorParameter(m_window);
            // As the client's behaviour framework does: a behaviour that put new data on the
            // clipboard is followed by the clipboard toolbar's refresh.
            if (sig.rfind("CBomExport::", 0) == 0) {
                // Members of a class without data: called as the functions they are, with an object
                // of the class that nothing reads.
                auto* member = m_module.Function<HRESULT(void*, IKrPlmBehaviorParameter*)>(sig);
                hr = KrRunBehavior(param, [member](IKrPlmBehaviorParameter* p) {
                    char self = 0;
                    return member(&self, p);
                });
            } else {
                hr = KrRunBehavior(param, m_module.Function<HRESULT(IKrPlmBehaviorParameter*)>(sig));
            }
            directive = KrExecutionDirectiveOf(param);
            break;
        }
        case EntryKind::Variants:
            hr = m_module.Function<LONG(VARIANT*, VARIANT*)>(sig)(nullptr, nullptr);
            break;
        case EntryKind::Event:
            // The manager's event behaviour reads nothing of its parameter.
            hr = m_module.Function<HRESULT(IKrPlmEventParameter*)>(sig)(nullptr);
            break;
        case EntryKind::Hresult:
            hr = m_module.Function<HRESULT()>(sig)();
            break;
        case EntryKind::Void:
            m_module.Function<void()>(sig)();
            break;
        case EntryKind::Pointer:
            hr = m_module.Function<void*()>(sig)() != nullptr ? S_OK : S_FALSE;
            break;
        }
        m_out << "> " << name << " -> " << Hex(hr) << (hr == S_OK ? " (S_OK)" : hr == S_FALSE ? " (S_FALSE)" : "")
              << (directive == 3 ? ", behaviour chain stopped (directive 3)" : "") << "\n";
        // What the dialogs showed when the script printed them, after the event they belong to.
        auto printsAfter = [this](size_t events) {
            for (const auto& [at, text] : m_dialogPrints)
                if (at == events) m_out << text;
        };
        printsAfter(0);
        std::vector<KrUiEvent> events = KrUiEvents();
        for (size_t i = 0; i < events.size(); ++i) {
            const KrUiEvent& e = events[i];
            if (e.kind == KrUiEvent::Kind::MessageBox)
                m_out << "   message box (style " << Hex(e.style) << "): " << Narrow(e.text) << "\n";
            else if (e.kind == KrUiEvent::Kind::Menu)
                m_out << "   menu " << Narrow(e.text) << " -> " << e.result << "\n";
            else
                m_out << "   dialog " << e.templateId << " \"" << Narrow(e.caption) << "\" -> " << e.result << "\n";
            printsAfter(i + 1);
        }
        for (const KrShownError& e : KrShownErrors()) m_out << "   error display: " << Narrow(e.text) << "\n";
        // The wait-progress windows the behaviour showed while it worked.
        for (const KrProgressRecord& p : KrTakeProgressRecords())
            m_out << "   progress \"" << Narrow(p.text) << "\": " << p.steps << " of " << (p.upper - p.lower)
                  << " steps\n";
        for (const KrShellExecuteCall& c : KrShellExecuteCalls())
            m_out << "   shell " << Narrow(c.verb) << ": " << Narrow(DataRootRelative(c.file))
                  << (c.parameters.empty() ? "" : " " + Narrow(c.parameters)) << "\n";
        std::string foreground;
        for (const KrForegroundCall& c : KrForegroundCalls())
            foreground += (foreground.empty() ? "" : ", ") + Narrow(c.call);
        if (!foreground.empty()) m_out << "   main window: " << foreground << "\n";
        auto lines = KrLogLines();
        for (size_t i = logBefore; i < lines.size(); ++i) m_out << "   log: " << Narrow(lines[i].text);

        std::string problems;
        for (const std::wstring& problem : scripted.Problems()) problems += "\n  " + Narrow(problem);
        if (scripted.Pending() > 0)
            problems += "\n  " + std::to_string(scripted.Pending()) + " step(s) of \"user\" were not used";
        if (!problems.empty()) Fail("user", "the user could not do as written:" + problems);
    }

    // {"user": [{"dialog": 4060, "do": [...]}, {"answer": "IDYES"}, ...]}: the steps in the order the
    // behaviour shows dialogs and message boxes. A dialog's actions run while it is open, so the
    // message boxes (and dialogs) that they raise take the steps after it.
    void Script(KrScriptedDriver& user, const json& steps) {
        if (!steps.is_array()) Fail("user", "a list of {\"dialog\": ...} and {\"answer\": ...} steps");
        for (size_t i = 0; i < steps.size(); ++i) {
            const json& s = steps[i];
            const std::string where = "user[" + std::to_string(i) + "]";
            if (s.is_object() && s.contains("answer")) {
                int id = s["answer"].is_string() ? AnswerId(s["answer"].get<std::string>()) : 0;
                if (id == 0)
                    Fail(where, "answers are IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE");
                std::string text;
                if (s.contains("text")) {
                    if (!s["text"].is_string()) Fail(where + ".text", "a text the message contains");
                    text = s["text"].get<std::string>();
                }
                user.AnswerMessageBox(id, Wide(text));
            } else if (s.is_object() && s.contains("menu")) {
                if (!s["menu"].is_string()) Fail(where + ".menu", "the text of the menu item to take");
                user.ChooseMenuItem(Wide(s["menu"].get<std::string>()));
            } else if (s.is_object() && s.contains("dialog")) {
                const json& which = s["dialog"];
                if (!(which.is_number_integer() && FitsIn<UINT>(which)) && !which.is_string())
                    Fail(where + ".dialog", "a dialog template id or caption");
                KrScriptedDriver::DialogScript& dialog =
                    which.is_string() ? user.ExpectDialog(Wide(which.get<std::string>()))
                                      : user.ExpectDialog(which.get<UINT>());
                if (!s.contains("do")) continue;
                if (!s["do"].is_array()) Fail(where + ".do", "a list of actions");
                for (size_t j = 0; j < s["do"].size(); ++j)
                    Action(dialog, s["do"][j], where + ".do[" + std::to_string(j) + "]");
            } else {
                Fail(where,
                     "a step is {\"dialog\": ID or caption, \"do\": [...]} or {\"answer\": \"IDYES\"}");
            }
        }
    }

    // One action of the user in a dialog: {"click": 4042}, {"browse": 216} (the kit edit's browse
    // button), {"choose": [4039, "text"]},
    // {"choose-index": [4039, 0]}, {"check": 1003} or {"check": [1003, false]}, {"check-row": [4035, 1]}
    // (or [4035, 1, false]), {"select-row": [4035, 1]}, {"type": [1001, "text"]}, {"grid-check": [row,
    // column]} (or [row, column, false]), {"grid-choose": [row, column, "option"]}, "OK", "Cancel", and
    // a wizard's "Next", "Back" and "Finish" (or {"press": "OK"}), and {"print": [4035, 4039]} or {"print":
    // "grid"} for what the dialog shows.
    // {"add-row": [30031, 2]} adds a row to a list's selection; {"toolbar": 32803} clicks a toolbar
    // button and {"print": "toolbar"} shows the buttons.
    void Action(KrScriptedDriver::DialogScript& d, const json& a, const std::string& where) {
        if (a.is_string()) return Press(d, a.get<std::string>(), where);
        if (!a.is_object() || a.size() != 1)
            Fail(where, "an action is \"OK\", \"Cancel\" or {\"kind\": arguments}");
        const std::string kind = a.begin().key();
        const json& v = a.begin().value();
        auto arg = [&](size_t n, auto&& test, const char* what) -> const json& {
            if (!v.is_array() || v.size() <= n || !test(v[n])) Fail(where + "." + kind, what);
            return v[n];
        };
        auto integer = [](const json& j) { return j.is_number_integer() && FitsIn<int>(j); };
        auto text = [](const json& j) { return j.is_string(); };
        auto flag = [&](size_t n) {
            if (!v.is_array() || v.size() <= n) return true;
            if (!v[n].is_boolean()) Fail(where + "." + kind, "the last value is true or false");
            return v[n].get<bool>();
        };
        if (kind == "click") {
            if (!integer(v)) Fail(where + ".click", "a control id");
            d.Click(v.get<int>());
        } else if (kind == "browse") {
            if (!integer(v)) Fail(where + ".browse", "a control id");
            d.Browse(v.get<int>());
        } else if (kind == "choose") {
            const char* what = "[control id, entry text]";
            d.Choose(arg(0, integer, what).get<int>(), Wide(arg(1, text, what).get<std::string>()));
        } else if (kind == "choose-index") {
            const char* what = "[control id, entry index]";
            d.ChooseIndex(arg(0, integer, what).get<int>(), arg(1, integer, what).get<int>());
        } else if (kind == "check") {
            if (integer(v))
                d.Check(v.get<int>());
            else
                d.Check(arg(0, integer, "a control id or [control id, true or false]").get<int>(), flag(1));
        } else if (kind == "check-row" || kind == "select-row") {
            const char* what = "[list id, row] (check-row: and true or false)";
            int id = arg(0, integer, what).get<int>(), row = arg(1, integer, what).get<int>();
            bool checked = kind == "check-row" ? flag(2) : true;
            bool select = kind == "select-row";
            d.Do(Wide(kind) + L"(" + std::to_wstring(id) + L", " + std::to_wstring(row) + L")",
                 [=](KrUiDialog& dlg) {
                     return select ? dlg.SelectRow(id, row) : dlg.CheckRow(id, row, checked);
                 });
        } else if (kind == "type") {
            const char* what = "[control id, text]";
            d.Type(arg(0, integer, what).get<int>(), WithDataRoot(Wide(arg(1, text, what).get<std::string>())));
        } else if (kind == "grid-check") {
            const char* what = "[row, column] or [row, column, true or false]";
            d.GridCheck(arg(0, integer, what).get<int>(), arg(1, integer, what).get<int>(), flag(2));
        } else if (kind == "grid-choose") {
            const char* what = "[row, column, option text]";
            d.GridChoose(arg(0, integer, what).get<int>(), arg(1, integer, what).get<int>(),
                         Wide(arg(2, text, what).get<std::string>()));
        } else if (kind == "add-row") {
            // A click with Ctrl: the row joins the list's selection.
            const char* what = "[list id, row]";
            int id = arg(0, integer, what).get<int>(), row = arg(1, integer, what).get<int>();
            d.Do(L"add-row(" + std::to_wstring(id) + L", " + std::to_wstring(row) + L")",
                 [=](KrUiDialog& dlg) { return dlg.ToggleRowSelection(id, row); });
        } else if (kind == "toolbar") {
            if (!integer(v)) Fail(where + ".toolbar", "the command id of a toolbar button");
            int command = v.get<int>();
            d.Do(L"toolbar(" + std::to_wstring(command) + L")",
                 [=](KrUiDialog& dlg) { return dlg.ClickToolBar(static_cast<UINT>(command)); });
        } else if (kind == "press") {
            if (!v.is_string()) Fail(where + ".press", "\"OK\" or \"Cancel\"");
            Press(d, v.get<std::string>(), where);
        } else if (kind == "tree-click" || kind == "tree-rclick" || kind == "tree-edit") {
            const char* what = "[tree id, item path (names joined by \\)]";
            int id = arg(0, integer, what).get<int>();
            std::wstring path = Wide(arg(1, text, what).get<std::string>());
            d.Do(Wide(kind) + L"(" + std::to_wstring(id) + L", " + path + L")", [=](KrUiDialog& dlg) {
                if (kind == "tree-click") return dlg.ClickTreeItem(id, path);
                if (kind == "tree-rclick") return dlg.RightClickTreeItem(id, path);
                return dlg.EndTreeEdit(id, path);
            });
        } else if (kind == "tree-cancel") {
            if (!integer(v)) Fail(where + ".tree-cancel", "a tree id");
            int id = v.get<int>();
            d.Do(L"tree-cancel(" + std::to_wstring(id) + L")", [=](KrUiDialog& dlg) { return dlg.CancelTreeEdit(id); });
        } else if (kind == "print") {
            PrintInDialog(d, v, where);
        } else {
            Fail(where, "unknown action \"" + kind + "\"");
        }
    }

    void Press(KrScriptedDriver::DialogScript& d, const std::string& button, const std::string& where) {
        if (button == "OK")
            d.PressOK();
        else if (button == "Cancel")
            d.PressCancel();
        else if (button == "Next")
            d.Next();
        else if (button == "Back")
            d.Back();
        else if (button == "Finish")
            d.Finish();
        else
            Fail(where, "press \"OK\", \"Cancel\", \"Next\", \"Back\" or \"Finish\"");
    }

    void PrintInDialog(KrScriptedDriver::DialogScript& d, const json& v, const std::string& where) {
        if (v.is_string() && v.get<std::string>() == "toolbar") {
            d.Do(L"print(toolbar)", [this](KrUiDialog& dlg) {
                m_dialogPrints.emplace_back(KrUiEvents().size(), ToolBarText(dlg));
                return true;
            });
            return;
        }
        if (v.is_string() && v.get<std::string>() == "grid") {
            d.Do(L"print(grid)", [this](KrUiDialog& dlg) {
                std::optional<std::string> text = GridText(dlg);
                if (text) m_dialogPrints.emplace_back(KrUiEvents().size(), *text);
                return text.has_value();
            });
            return;
        }
        std::vector<int> ids;
        if (v.is_array())
            for (const json& id : v)
                if (id.is_number_integer() && FitsIn<int>(id)) ids.push_back(id.get<int>());
        if (ids.empty() || ids.size() != v.size())
            Fail(where + ".print", "a list of control ids, \"grid\" or \"toolbar\"");
        for (int id : ids) {
            d.Do(L"print(" + std::to_wstring(id) + L")", [this, id](KrUiDialog& dlg) {
                std::optional<std::string> text = ControlText(dlg, id);
                if (text) m_dialogPrints.emplace_back(KrUiEvents().size(), *text);
                return text.has_value();
            });
        }
    }

    void Print(const std::string& what) {
        if (what == "clipboard") {
            KrClipboardView clip = KrReadClipboard();
            static const char* actions[] = {"cut", "copy", "reference"};
            if (!clip.hasData) {
                m_out << "   clipboard: empty\n";
                return;
            }
            m_out << "   clipboard: " << (clip.action >= 0 && clip.action <= 2 ? actions[clip.action] : "?") << " of";
            for (size_t i = 0; i < clip.objects.size(); ++i) {
                m_out << (i ? "," : "") << " " << ObjectName(clip.objects[i].object);
            }
            m_out << (clip.objects.empty() ? " nothing" : "") << "\n";
        } else if (what == "toolbar") {
            // The clipboard-content toolbar's combo box: its entries and the one selected.
            KrToolBarView bar = KrReadClipboardToolBar();
            m_out << "   toolbar:";
            for (const std::wstring& entry : bar.strings) m_out << " [" << Narrow(entry) << "]";
            if (bar.strings.empty()) m_out << " no entries";
            m_out << (bar.selection >= 0 ? ", selected " + std::to_string(bar.selection) : ", none selected") << "\n";
        } else if (what == "templates") {
            PrintTemplates();
        } else if (what == "tree") {
            if (!m_tree) Fail("print", "choose a tree first");
            m_out << "   " << Narrow(m_treeName) << ":\n";
            PrintNodes(nullptr, 2);
        } else if (what == "list") {
            if (!m_list) Fail("print", "choose a list first");
            m_out << "   list:";
            for (const std::wstring& label : KrItemLabels(m_list)) m_out << " [" << Narrow(label) << "]";
            m_out << "\n";
        } else if (what == "properties") {
            // The stored properties of the list's owner and of each item's object, those the model
            // keeps for the platform (creator, creation date) left out.
            if (!m_list) Fail("print", "choose a list first");
            PrintProperties(KrShownObjectOf(m_list).object, "owner");
            for (const std::wstring& label : KrItemLabels(m_list))
                PrintProperties(KrShownObjectOf(KrFindItem(m_list, label)).object, Narrow(label));
        } else {
            Fail("print", "print what? clipboard, toolbar, tree, list, properties, templates or file");
        }
    }

    void PrintProperties(kr::store::Id id, const std::string& what) {
        kr::store::Database* db = KrCurrentPlatform().Database();
        auto object = db->GetObject(id);
        auto properties = db->GetProperties(id);
        if (!object || !properties) {
            m_out << "   " << what << ": no object\n";
            return;
        }
        const kr::store::Model* model = KrCurrentPlatform().Model();
        m_out << "   " << what << " (" << Narrow(object->className) << "):";
        for (const kr::store::Property& p : *properties) {
            const kr::store::PropertyDef* def = model ? model->FindProperty(object->className, p.name) : nullptr;
            if (def && def->internal) continue;
            m_out << " " << Narrow(p.name) << "=" << Narrow(kr::store::FormatValue(p.value)) << ";";
        }
        m_out << "\n";
    }

    // Typed text that starts with "{data}" starts with the data root's folder instead.
    static std::wstring WithDataRoot(std::wstring text) {
        static const std::wstring mark = L"{data}";
        if (text.compare(0, mark.size(), mark) != 0) return text;
        const std::wstring config = KrCurrentPlatform().Folders().appConfig;
        const std::string rootConfig = config.empty() ? std::string() : KrResolvePath(config);
        if (rootConfig.empty()) return text;
        return KrNativeToWindows(std::filesystem::path(rootConfig).parent_path().string()) + text.substr(mark.size());
    }

    // A path as the client shows it: below the data root relative to it, anything else as it is.
    static std::wstring DataRootRelative(const std::wstring& path) {
        const std::wstring config = KrCurrentPlatform().Folders().appConfig;
        const std::string rootConfig = config.empty() ? std::string() : KrResolvePath(config);
        if (rootConfig.empty()) return path;
        const std::wstring root = KrNativeToWindows(std::filesystem::path(rootConfig).parent_path().string()) + L"\\";
        if (path.size() > root.size() && path.compare(0, root.size(), root) == 0) {
            std::wstring rest = path.substr(root.size());
            std::replace(rest.begin(), rest.end(), L'\\', L'/');
            return rest;
        }
        return path;
    }

    // {"print": "file", "file": "config/bufdata/sort.xml"}: a file below the client's data root, as it
    // is now. Paths that would leave the root are refused. {"print": "xslt", "file": ...} prints the
    // HTML that xsltproc renders from an XML file with its stylesheet instruction instead, up to
    // "lines" lines (default 20). {"print": "workbook", "file": ...} prints the first "lines" rows
    // (default 20) of every sheet of a workbook, read back with openpyxl.
    void PrintFile(const json& step, bool rendered = false, bool workbook = false) {
        std::string relative = Text(step, "file");
        if (!IsPlainRelativePath(relative))
            Fail("file", "a path below the data root (no \"..\", no root or drive)");
        const std::wstring config = KrCurrentPlatform().Folders().appConfig;
        std::string root = KrResolvePath(config);
        if (config.empty() || root.empty()) Fail("file", "the client has no data root");
        root =
            std::filesystem::path(root).parent_path().string();  // the configuration folder is below the root
        std::string native = KrResolvePath(KrNativeToWindows(root) + L"\\" + Wide(relative));
        if (native.empty() || native.compare(0, root.size() + 1, root + "/") != 0)
            Fail("file", "a path below the data root");
        std::ifstream in(native, std::ios::binary);
        if (!in) {
            m_out << "   file " << relative << ": not there\n";
            return;
        }
        std::string text;
        const size_t limit =
            step.contains("lines") && step["lines"].is_number_unsigned() ? step["lines"].get<size_t>() : 20;
        if (workbook) {
            in.close();
            m_out << "   workbook " << relative << ":\n";
            text = ReadWorkbook(native, limit);
        } else if (rendered) {
            in.close();
            m_out << "   rendered " << relative << ":\n";
            text = Render(native);
            std::istringstream all(text);
            std::string shown;
            size_t left = limit;
            for (std::string line; left > 0 && std::getline(all, line); --left) shown += line + "\n";
            text = shown;
        } else {
            text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            m_out << "   file " << relative << ":\n";
        }
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            m_out << "     " << line << "\n";
        }
    }

    static std::string ObjectName(kr::store::Id id) {
        auto name = KrCurrentPlatform().Database()->GetProperty(id, L"Name");
        return name ? Narrow(kr::store::FormatValue(name.value())) : "#" + std::to_string(id);
    }

    void PrintNodes(IKrUITreeViewNode* parent, int depth) {
        CComVariant level;
        if (parent) parent->get_child_node(&level);
        else m_tree->get_root_node(&level);
        std::vector<std::wstring> labels = KrDisplayedLabels(m_tree, parent);
        for (const std::wstring& label : labels) {
            auto node = FindIn(level, label);
            m_out << std::string(depth * 2, ' ') << Narrow(label);
            if (!m_printProperty.empty() && node) {
                kr::store::Id object = KrShownObjectOf(node).object;
                auto value = object != kr::store::kNoId
                                 ? KrCurrentPlatform().Database()->GetProperty(object, m_printProperty)
                                 : kr::store::Result<kr::store::Value>(
                                       kr::store::Status(kr::store::Code::NoProperty, ""));
                if (value) m_out << " [" << Narrow(kr::store::FormatValue(*value)) << "]";
            }
            m_out << "\n";
            if (node) PrintNodes(node, depth + 1);
        }
    }

    std::string m_file;
    std::string m_sample;
    KrModule& m_module;
    std::ostream& m_out;
    std::string m_place;
    std::wstring m_treeName;
    std::wstring m_printProperty;  // printed beside each node's label, when set
    CComPtr<IKrUITreeView> m_tree;
    CComPtr<IKrUIListView> m_list;
    CComPtr<IUnknown> m_window;
    std::optional<KrModuleSiblingSort> m_siblingSort;  // the client's sibling order, from the module
    std::optional<KrModulePartCopy> m_partCopy;        // the module's part-copy callback, if it has one
    std::optional<KrModulePackageOptions> m_packageOptions;  // the pack tool's options prompt, if the module has one
    std::optional<KrModuleReportRule> m_reportRule;    // the module's propagation rule for reports
    std::optional<std::pair<KrSystemFolders, std::string>> m_firstClient;  // folders and log before "client"
    // What the user's script printed inside dialogs, with the number of dialogs and message boxes
    // shown by then.
    std::vector<std::pair<size_t, std::string>> m_dialogPrints;
};

// "line:column" of a byte offset of the text, both counted from 1.
std::string LineAndColumn(const std::string& text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Builds the document and keeps the first error with its place instead of throwing it (a number
// out of range is reported as such an error too).
class ScenarioSax : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit ScenarioSax(json& result) : json_sax_dom_parser(result, false) {}
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        if (!m_error) {
            // A number out of range is named where it starts; a syntax error where it was seen.
            m_byte = e.id == 406 && token.size() < position ? position - token.size() + 1 : position;
            std::string what = e.what();
            m_error = what.substr(what.find(']') == std::string::npos ? 0 : what.find(']') + 2);
        }
        return false;
    }
    std::optional<std::string> m_error;
    size_t m_byte = 0;
};

// Where objects and lists nest deeper than a scenario ever needs: npos when they do not.
size_t TooDeep(const std::string& text) {
    size_t depth = 0;
    bool inText = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inText) {
            if (c == '\\') ++i;
            else if (c == '"') inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxScenarioDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string::npos;
}

}  // namespace

int KrRunScenario(const std::string& file, const std::string& sample, KrModule& module, std::ostream& out) {
    return KrRunScenarioText(file, KrReadScenarioFile(file), sample, module, out);
}

int KrRunScenarioText(const std::string& file, const std::string& text, const std::string& sample, KrModule& module,
                      std::ostream& out) {
    json scenario = KrParseScenario(file, text);
    try {
        // The whole scenario is one change of the database: a step that cannot be run leaves nothing.
        kr::store::Transaction transaction(*KrCurrentPlatform().Database());
        Runner(file, sample, module, out).Run(scenario);
        if (!transaction.Commit().ok()) throw KrScenarioError(file + ": the changes could not be saved");
    } catch (const KrScenarioError&) {
        throw;
    } catch (const std::exception& e) {
        throw KrScenarioError(file + ": " + e.what());
    }
    return 0;
}

std::string KrReadScenarioFile(const std::string& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw KrScenarioError(file + ": is a folder, not a scenario file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw KrScenarioError(file + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw KrScenarioError(file + ": cannot be read");
    return text.str();
}

nlohmann::json KrParseScenario(const std::string& file, const std::string& text) {
    size_t deep = TooDeep(text);
    if (deep != std::string::npos)
        throw KrScenarioError(file + ":" + LineAndColumn(text, deep) + ": lists and objects nest deeper than " +
                              std::to_string(kMaxScenarioDepth) + " levels");
    json scenario;
    ScenarioSax sax(scenario);
    if (!json::sax_parse(text, &sax) || sax.m_error) {
        // Name the line and column rather than the byte (the parser counts the byte after the error).
        size_t byte = sax.m_byte > 0 ? sax.m_byte - 1 : 0;
        throw KrScenarioError(file + ":" + LineAndColumn(text, byte) + ": " + sax.m_error.value_or("not JSON"));
    }
    return scenario;
}
