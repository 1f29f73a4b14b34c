// Scenarios: what a user does in the client, written down as JSON, run against the module, with
// what the user saw printed after each step.
//
//   {"title": "...", "steps": [
//     {"user": "viewer"},
//     {"tree": "TreeViewPrdTree", "select": [["City bike", "Frame assembly"], ["City bike", "Saddle"]]},
//     {"list": "DocumentList", "of": ["City bike", "Frame assembly"], "select": ["Frame drawing"]},
//     {"run": "CClipboardExport::TreeCopy", "window": "tree", "answers": ["IDOK"]},
//     {"print": "clipboard"}, {"print": "tree"}, {"print": "log"}, {"print": "list"},
//     {"delete": ["City bike", "Bell"]}      (the node's object goes to the recycle bin)
//   ]}
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <stdexcept>
#include <string>

class KrModule;

// A scenario that cannot be run as written: the message names the file and the place in it.
class KrScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the scenario file with the module on the open platform session. The database changes of a
// scenario stay only when every step could be run. Returns 0, or throws KrScenarioError.
int KrRunScenario(const std::string& file, const std::string& sample, KrModule& module, std::ostream& out);

// The text of a scenario file. Throws KrScenarioError when it is a folder or cannot be read.
std::string KrReadScenarioFile(const std::string& file);

// The scenario document of the text, without running anything. Throws KrScenarioError naming the
// file, line and column when it is not JSON, a number is out of range, or it nests too deeply.
nlohmann::json KrParseScenario(const std::string& file, const std::string& text);

// Runs the scenario given as text; file is the name its errors are given under.
int KrRunScenarioText(const std::string& file, const std::string& text, const std::string& sample, KrModule& module,
                      std::ostream& out);
