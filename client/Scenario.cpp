#include "Scenario.h"

#include <KrPlatform.h>
#include <atlbase.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "ModuleLoader.h"
#include "SiblingSort.h"
#include "host/plm/Platform.h"
#include "host/testing/LogCapture.h"
#include "host/testing/Platform.h"
#include "host/testing/UiDriver.h"
#include "host/testing/Views.h"
#include "host/win/Utf.h"
#include "host/win/PathLayer.h"
#include "DataRoot.h"
#include <Crc32Aid.h>
#include <pugixml.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>

using nlohmann::json;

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

class Runner {
public:
    Runner(std::string file, std::string sample, KrModule& module, std::ostream& out)
        : m_file(std::move(file)), m_sample(std::move(sample)), m_module(module), m_out(out) {
        m_siblingSort.emplace(m_module);
    }

    void Run(const json& scenario) {
        if (!scenario.is_object() || !scenario.contains("steps") || !scenario["steps"].is_array())
            Fail("", "a scenario is an object with a list \"steps\"");
        if (scenario.contains("title")) m_out << "== " << scenario["title"].get<std::string>() << "\n";
        const json& steps = scenario["steps"];
        for (size_t i = 0; i < steps.size(); ++i) {
            m_place = "steps[" + std::to_string(i) + "]";
            Step(steps[i]);
        }
    }

private:
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        std::string place = m_place + (where.empty() ? "" : "." + where);
        throw KrScenarioError(m_file + ": " + (place.empty() ? "" : place + ": ") + what);
    }

    std::string Text(const json& step, const char* key) const {
        if (!step.contains(key) || !step[key].is_string()) Fail(key, std::string("\"") + key + "\" must be a text");
        return step[key].get<std::string>();
    }

    void Step(const json& step) {
        if (!step.is_object()) Fail("", "a step is an object");
        if (step.contains("user")) return User(step);
        if (step.contains("tree")) return Tree(step);
        if (step.contains("list")) return List(step);
        if (step.contains("run")) return RunBehavior(step);
        if (step.contains("print")) return Print(Text(step, "print"));
        if (step.contains("delete")) return Delete(step);
        if (step.contains("restart")) return Restart();
        if (step.contains("raise")) return Raise(step);
        if (step.contains("client")) return SecondClient(step);
        Fail("", "unknown step " + step.dump());
    }

    // {"raise": "^krclient", "file": "readme.txt", "text": "..."}: the template administrator changes a
    // file of a unit in the store and raises the unit's version, as another client's upload does.
    void Raise(const json& step) {
        std::string unit = Text(step, "raise");
        std::string file = Text(step, "file");
        if (unit.find('/') != std::string::npos || unit.find("..") != std::string::npos ||
            file.find("..") != std::string::npos || (!file.empty() && file[0] == '/'))
            Fail("raise", "a unit and a file inside it");
        std::filesystem::path folder = StoreUnit(unit);
        std::filesystem::path versionFile = folder / "TemplateVersion.xml";
        pugi::xml_document doc;
        if (!doc.load_file(versionFile.c_str())) Fail("raise", "no readable " + versionFile.string());
        pugi::xml_node entry = doc.child("SERVER_SETTING").child("liveupdate");
        std::string version = entry.attribute("version").as_string();
        size_t dot = version.rfind('.');
        if (dot == std::string::npos) Fail("raise", "the unit's version \"" + version + "\" has no parts");
        std::string last = version.substr(dot + 1);
        std::string raised = std::to_string(std::stoll(last.empty() ? "0" : last) + 1);
        if (raised.size() < last.size()) raised.insert(0, last.size() - raised.size(), '0');
        std::string newVersion = version.substr(0, dot + 1) + raised;
        std::ofstream(folder / file, std::ios::binary) << (step.contains("text") ? Text(step, "text") : "");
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
    void SecondClient(const json& step) {
        std::string name = Text(step, "client");
        if (name.empty() || name.find_first_of("/\\.") != std::string::npos) Fail("client", "a plain name");
        KrSystemFolders folders = KrCurrentPlatform().Folders();
        std::string first = KrToUtf8(folders.appUserData);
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
                if (!leaf.empty() && leaf[0] == '^') {  // hidden units and folders are not fetched
                    if (it->is_directory()) it.disable_recursion_pending();
                    continue;
                }
                // A live update fetches the unit's folders; files beside the version file stay in the store.
                if (!it->is_regular_file() || it->path().parent_path() == store) continue;
                std::filesystem::path relative = std::filesystem::relative(it->path(), store);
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

    // {"restart": true}: the client closes its windows, unloads the module and loads it again, as
    // a user who quits and starts the client does; the tree chosen before is shown again.
    void Restart() {
        m_out << "-- restart: the client closes, unloads the module and starts again\n";
        m_tree.Release();
        m_list.Release();
        m_window.Release();
        KrCloseMainWindow();
        m_siblingSort.reset();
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
        if (FAILED(KrOpenMainWindow())) Fail("restart", "the main window cannot be opened");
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
            for (const json& a : step["answers"]) {
                int id = a.is_string() ? AnswerId(a.get<std::string>()) : 0;
                if (id == 0) Fail("answers", "answers are IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE");
                answers.push_back(id);
            }
        }
        const KrExport* target = nullptr;
        for (const KrExport& e : m_module.Exports())
            if (e.name == name || e.signature == name) target = &e;
        if (target == nullptr) Fail("run", "the module exports no behaviour " + name);

        KrClearUiEvents();
        KrClearShownErrors();
        size_t logBefore = KrLogLines().size();
        ScenarioUser user(std::move(answers));
        KrUiDriverScope scope(user);
        HRESULT hr = S_OK;
        LONG directive = -1;
        const std::string& sig = target->signature;
        if (sig.find("(IKrPlmBehaviorParameter*)") != std::string::npos) {
            if (!m_window) Fail("run", "choose a tree or a list first");
            CComPtr<IKrPlmBehaviorParameter> param = KrMakeBehaviorParameter(m_window);
            hr = m_module.Function<HRESULT(IKrPlmBehaviorParameter*)>(sig)(param);
            directive = KrExecutionDirectiveOf(param);
        } else if (sig.find("(tagVARIANT*, tagVARIANT*)") != std::string::npos) {
            hr = m_module.Function<LONG(VARIANT*, VARIANT*)>(sig)(nullptr, nullptr);
        } else if (sig.find("()") != std::string::npos) {
            m_module.Function<void()>(sig)();
        } else {
            Fail("run", "the scenario cannot call " + sig);
        }
        m_out << "> " << name << " -> " << Hex(hr) << (hr == S_OK ? " (S_OK)" : hr == S_FALSE ? " (S_FALSE)" : "")
              << (directive == 3 ? ", behaviour chain stopped (directive 3)" : "") << "\n";
        for (const KrUiEvent& e : KrUiEvents()) {
            if (e.kind == KrUiEvent::Kind::MessageBox)
                m_out << "   message box (style " << Hex(e.style) << "): " << Narrow(e.text) << "\n";
            else
                m_out << "   dialog " << e.templateId << " \"" << Narrow(e.caption) << "\" -> " << e.result << "\n";
        }
        for (const KrShownError& e : KrShownErrors()) m_out << "   error display: " << Narrow(e.text) << "\n";
        auto lines = KrLogLines();
        for (size_t i = logBefore; i < lines.size(); ++i) m_out << "   log: " << Narrow(lines[i].text);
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
        } else {
            Fail("print", "print what? clipboard, tree or list");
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
            m_out << std::string(depth * 2, ' ') << Narrow(label) << "\n";
            auto node = FindIn(level, label);
            if (node) PrintNodes(node, depth + 1);
        }
    }

    std::string m_file;
    std::string m_sample;
    KrModule& m_module;
    std::ostream& m_out;
    std::string m_place;
    std::wstring m_treeName;
    CComPtr<IKrUITreeView> m_tree;
    CComPtr<IKrUIListView> m_list;
    CComPtr<IUnknown> m_window;
    std::optional<KrModuleSiblingSort> m_siblingSort;  // the client's sibling order, from the module
};

}  // namespace

int KrRunScenario(const std::string& file, const std::string& sample, KrModule& module, std::ostream& out) {
    std::ifstream in(file);
    if (!in) throw KrScenarioError(file + ": cannot be read");
    json scenario;
    try {
        scenario = json::parse(in);
    } catch (const json::parse_error& e) {
        // Name the line and column rather than the byte.
        std::ifstream again(file);
        std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        throw KrScenarioError(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                              what.substr(what.find(']') == std::string::npos ? 0 : what.find(']') + 2));
    }

    // The whole scenario is one change of the database: a step that cannot be run leaves nothing.
    kr::store::Transaction transaction(*KrCurrentPlatform().Database());
    Runner(file, sample, module, out).Run(scenario);
    if (!transaction.Commit().ok()) throw KrScenarioError(file + ": the changes could not be saved");
    return 0;
}
