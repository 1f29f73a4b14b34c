// The entry every fuzz target defines (libFuzzer's), and inputs a target makes itself where they
// are too large to keep as seed files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Optional: a target that defines it has these run after its seed files.
std::vector<std::string> KrFuzzGeneratedInputs();
// Optional: called once after the last input of a seed run (never under libFuzzer), to free what
// the target keeps between inputs.
void KrFuzzSeedRunEnded();
