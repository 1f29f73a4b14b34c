// The model file's reader: any text either loads as a model or is refused with a message; a model
// that loads writes out as text that loads again.
#include <cstdlib>

#include "FuzzMain.h"
#include "host/plm/store/ModelXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto model = kr::store::ParseModelXml(text, "fuzz.xml");
    if (!model) {
        if (model.status().message().rfind("fuzz.xml", 0) != 0) std::abort();  // names the file
        return 0;
    }
    if (!kr::store::ParseModelXml(kr::store::ModelToXml(*model), "again.xml")) std::abort();
    return 0;
}

namespace {

// A valid model whose composite tree and tree window nest `levels` deep.
std::string Nested(int levels, bool steps) {
    std::string inner;
    const std::string open = steps ? "<step link=\"L\">" : "<node name=\"N\" class=\"C\">";
    const std::string close = steps ? "</step>" : "</node>";
    for (int i = 0; i < levels; ++i) inner += open;
    for (int i = 0; i < levels; ++i) inner += close;
    std::string xml =
        "<model><classes><class name=\"C\"/></classes>"
        "<links><link name=\"L\"><end side=\"A\" class=\"C\" role=\"A\"/><end side=\"B\" class=\"C\" "
        "role=\"B\"/></link></links>";
    if (steps)
        xml += "<compositeTrees><compositeTree name=\"T\" type=\"1\" root=\"C\">" + inner +
               "</compositeTree></compositeTrees>";
    else
        xml += "<windows><tree name=\"W\">" + inner + "</tree></windows>";
    return xml + "</model>";
}

}  // namespace

std::vector<std::string> KrFuzzGeneratedInputs() {
    // 30,000 levels: about a megabyte of nesting.
    return {Nested(30000, true), Nested(30000, false), Nested(40, true), Nested(40, false)};
}
