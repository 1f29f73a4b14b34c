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
