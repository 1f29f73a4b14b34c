// Texts kept once each, in blocks of memory rather than one allocation per text, with an index
// for finding a text again. A workbook's shared strings and the raw XML of the cells the engine
// does not take apart live here, so that a large sheet costs a few bytes per cell.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kr::office {

class StringPool {
public:
    // The index of text, added when it is new.
    uint32_t Intern(std::string_view text);
    // Adds text without looking for an equal one.
    uint32_t Append(std::string_view text);
    std::string_view At(uint32_t index) const { return {m_entries[index].data, m_entries[index].size}; }
    uint32_t Size() const { return static_cast<uint32_t>(m_entries.size()); }

private:
    struct Entry {
        const char* data;
        uint32_t size;
    };
    // A place of the index: an entry's hash beside it, so that a probe of another text is told
    // apart without reading its entry.
    struct Slot {
        uint32_t hash;
        uint32_t entry;  // entry index + 1, 0 for free
    };
    const char* Store(std::string_view text);
    void Grow();
    static uint32_t Hash(std::string_view text);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_current = nullptr;
    size_t m_blockUsed = 0;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;  // only interned entries are in it
    uint32_t m_interned = 0;
};

}  // namespace kr::office
