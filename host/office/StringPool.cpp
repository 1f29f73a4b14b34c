/*
 * Stores texts in shared blocks and hands out indexes into a list of entries that point at them.
 * Intern looks in an open-addressing hash table first and adds only new texts, while Append skips
 * the table. Blocks are neither moved nor freed while the pool grows, so the entries' pointers
 * stay valid.
 */
#include "host/office/StringPool.h"

#include <cstring>

namespace kr::office {

namespace {
constexpr size_t kBlockSize = 256 * 1024;
}

uint32_t StringPool::Hash(std::string_view text) {
    // FNV-1a.
    uint32_t h = 2166136261u;
    for (char c : text) {
        // The cast keeps bytes above 0x7F from being sign-extended into the upper bits of the
        // hash.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

const char* StringPool::Store(std::string_view text) {
    if (text.empty()) return "";
    // The threshold is 65,536 bytes. m_current and m_blockUsed stay as they are, so short texts go
    // on filling the same block.
    if (text.size() > kBlockSize / 4) {
        // A long text gets a block of its own, so that the current block is not cut short.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        char* p = m_blocks.back().get();
        std::memcpy(p, text.data(), text.size());
        return p;
    }
    if (!m_current || m_blockUsed + text.size() > kBlockSize) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
        m_current = m_blocks.back().get();
        m_blockUsed = 0;
    }
    char* p = m_current + m_blockUsed;
    std::memcpy(p, text.data(), text.size());
    m_blockUsed += text.size();
    return p;
}

// Intern will not find a text added here, so an equal one interned later gets its own entry.
uint32_t StringPool::Append(std::string_view text) {
    m_entries.push_back(Entry{Store(text), static_cast<uint32_t>(text.size())});
    return static_cast<uint32_t>(m_entries.size() - 1);
}

void StringPool::Grow() {
    // The size stays a power of two, which the mask needs to stand in for a modulo.
    std::vector<Slot> slots(m_slots.empty() ? 1024 : m_slots.size() * 2, Slot{0, 0});
    size_t mask = slots.size() - 1;
    for (const Slot& slot : m_slots) {
        if (!slot.entry) continue;
        size_t i = slot.hash & mask;
        while (slots[i].entry) i = (i + 1) & mask;
        slots[i] = slot;
    }
    m_slots.swap(slots);
}

uint32_t StringPool::Intern(std::string_view text) {
    // Keeps the table at most half full, so each probe meets a free slot and ends: 1024 slots hold
    // 512 texts, and the next call doubles them.
    if ((m_interned + 1) * 2 > m_slots.size()) Grow();
    uint32_t h = Hash(text);
    size_t mask = m_slots.size() - 1;
    size_t i = h & mask;
    while (const uint32_t entry = m_slots[i].entry) {
        if (m_slots[i].hash == h) {
            const Entry& e = m_entries[entry - 1];
            if (e.size == text.size() && std::memcmp(e.data, text.data(), text.size()) == 0) return entry - 1;
        }
        i = (i + 1) & mask;
    }
    m_entries.push_back(Entry{Store(text), static_cast<uint32_t>(text.size())});
    // The size after the push is the new index + 1, the form a slot keeps.
    m_slots[i] = Slot{h, static_cast<uint32_t>(m_entries.size())};
    ++m_interned;
    return static_cast<uint32_t>(m_entries.size() - 1);
}

}  // namespace kr::office
