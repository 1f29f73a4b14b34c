// The C++ source of a compiled table: a KrResourceTable (host/win/resources/ResourceTable.h) registered at
// static construction under the instance handle of the binary it is linked into.
#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace krrc {

std::string EmitTable(const Model& model, const std::string& name, const std::vector<std::string>& inputs);

}  // namespace krrc
