// Crc32Aid: the CRC-32 of files as zlib computes it, across the block size, and the statuses of
// files that cannot be summed.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include <Crc32Aid.h>

#include "host/libs/Crc32.h"
#include "support/TestFolder.h"

namespace {

DWORD ZlibCrc(const std::string& bytes) {
    return static_cast<DWORD>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(Crc32Test, FileCrcIsZlibsCrc32) {
    KrTestFolder folder;
    std::string big;
    for (size_t i = 0; i < 3 * 1024 * 1024 + 7; ++i) big += static_cast<char>((i * 131) ^ (i >> 9));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"check.txt", "123456789"}, {"empty.txt", ""}, {"big.bin", big}};
    for (const Case& c : cases) {
        folder.Write(c.name, c.bytes);
        DWORD crc = 0;
        EXPECT_EQ(
            static_cast<DWORD>(NO_ERROR),
            CCrc32Static::FileCrc32Win32(
                (folder.Windows() + L"\\" + std::wstring(c.name, c.name + strlen(c.name))).c_str(), crc))
            << c.name;
        EXPECT_EQ(ZlibCrc(c.bytes), crc) << c.name;
    }
    DWORD crc = 0;
    CCrc32Static::FileCrc32Win32((folder.Windows() + L"\\CHECK.TXT").c_str(), crc);
    EXPECT_EQ(0xCBF43926u, crc);  // the standard check value
}

TEST(Crc32Test, FilesThatCannotBeSummedGiveAStatusAndZero) {
    KrTestFolder folder;
    folder.Write("sub/a.txt", "a");
    struct Case {
        std::wstring path;
        DWORD status;
    };
    const Case cases[] = {
        {folder.Windows() + L"\\none.txt", ERROR_FILE_NOT_FOUND},
        {folder.Windows() + L"\\nofolder\\a.txt", ERROR_PATH_NOT_FOUND},
        {folder.Windows() + L"\\sub", ERROR_ACCESS_DENIED},
        {folder.Windows() + L"\\a?.txt", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        DWORD crc = 0x12345678;
        EXPECT_EQ(c.status, CCrc32Static::FileCrc32Win32(c.path.c_str(), crc));
        EXPECT_EQ(0u, crc);
    }
}

// Another program cuts a file short (or makes it longer) after its size was taken and before its
// bytes are read: the CRC is that of what was there to read, never a crash. Files of both ways of
// reading (one run of blocks, two halves at once) are cut before, inside and after the first half.
std::string g_cutPath;
off_t g_cutTo = 0;

TEST(Crc32Test, AFileCutShortOrGrownWhileSummedGivesTheCrcOfWhatWasRead) {
    KrTestFolder folder;
    g_cutPath = folder.Native("changing.bin");
    const size_t kMiB = 1024 * 1024;
    struct Case {
        size_t size;
        off_t cutTo;
    };
    const Case cases[] = {
        {2 * kMiB, 0},          {2 * kMiB, kMiB + 3},      {2 * kMiB, 3 * kMiB},
        {12 * kMiB, 0},         {12 * kMiB, 5 * kMiB + 1}, {12 * kMiB, 9 * kMiB + 7},
        {12 * kMiB, 13 * kMiB},
    };
    KrSetFileCrcSizeTakenHook([](int) { ASSERT_EQ(::truncate(g_cutPath.c_str(), g_cutTo), 0); });
    for (const Case& c : cases) {
        std::string bytes(c.size, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
        folder.Write("changing.bin", bytes);
        g_cutTo = c.cutTo;
        bytes.resize(static_cast<size_t>(c.cutTo), '\0');  // what a longer file holds past the old end
        DWORD crc = 0;
        EXPECT_EQ(static_cast<DWORD>(NO_ERROR),
                  CCrc32Static::FileCrc32Win32(folder.Windows("changing.bin").c_str(), crc))
            << c.size << " cut to " << c.cutTo;
        EXPECT_EQ(ZlibCrc(bytes), crc) << c.size << " cut to " << c.cutTo;
    }
    KrSetFileCrcSizeTakenHook(nullptr);
}

}  // namespace
