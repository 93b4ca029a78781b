/*
 * Tests how CArchive encodes strings. Store writes a wstring into a byte vector, and the tests
 * read bytes back with operator>> from a memory buffer or a file handle. Stored text begins with
 * the marker 0xFF 0xFE 0xFF and a length in UTF-16 units. The length takes one byte, or the escape
 * 0xFF and 16 bits, or 0xFF 0xFFFF and 32 bits, and the units follow it. Plain length-prefixed
 * ANSI strings are also read. Damaged input must leave the archive failed with a format error, the
 * target string untouched and later reads doing nothing.
 */
#include "framework/Archive.h"
#include "framework/Handles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Serializes one string into a fresh vector and checks the archive stayed healthy, so each test
// starts from exactly the bytes operator<< produced.
Bytes Store(const std::wstring& text)
{
    Bytes out;
    CArchive ar(out);
    ar << text;
    EXPECT_TRUE(ar.IsOk());
    return out;
}

// A file in the temporary folder, removed at the end of the test.
class TempFile {
public:
    TempFile()
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        wchar_t name[MAX_PATH];
        // A unique number of 0 makes GetTempFileNameW create the empty file as well as name it, so
        // the path exists before any write and the destructor has something to delete.
        GetTempFileNameW(folder, L"arc", 0, name);
        m_path = name;
    }
    ~TempFile() { DeleteFileW(m_path.c_str()); }
    const std::wstring& Path() const { return m_path; }

    // ASSERT_TRUE works inside this helper only because it returns void; a failed assertion ends
    // Write, not the calling test.
    void Write(const Bytes& bytes) const
    {
        CFileHandle file(CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(file);
        ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }
    Bytes Read() const
    {
        CFileHandle file(CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // The buffer is sized from the file's current size, so Read returns the whole file as one
        // vector.
        Bytes bytes(GetFileSize(file.Get(), nullptr));
        DWORD read = 0;
        ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        return bytes;
    }

private:
    std::wstring m_path;
};

}  // namespace

TEST(Archive, WritesTheLengthInItsShortestFormAndReadsItBack)
{
    struct Case {
        size_t length;
        Bytes header;
    };
    const Case cases[] = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},
        {21, {0xFF, 0xFE, 0xFF, 0x15}},
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {256, {0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x01}},
        {65533, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::wstring text(c.length, L'k');
        // Every seventh unit gets a different letter, so a read that drops, repeats or reorders
        // units cannot still compare equal.
        for (size_t i = 0; i < text.size(); i += 7)
            text[i] = static_cast<wchar_t>(L'A' + i % 26);
        Bytes bytes = Store(text);
        // Worked example for length 70000 = 0x11170: 3 marker bytes, 0xFF, 0xFFFF, then 70 11 01
        // 00 give a 10-byte header, plus 140000 bytes of text.
        ASSERT_EQ(c.header.size() + 2 * c.length, bytes.size());
        EXPECT_EQ(c.header, Bytes(bytes.begin(), bytes.begin() + c.header.size()));
        // The text is compared as raw memory because wchar_t is two bytes on this platform, so the
        // stored units must be the string's own little-endian units.
        EXPECT_EQ(0, memcmp(bytes.data() + c.header.size(), text.data(), 2 * c.length));

        // Starting from a non-empty value shows that a successful read replaces the string rather
        // than appending to it.
        std::wstring read = L"unchanged";
        CArchive in(bytes.data(), bytes.size());
        in >> read;
        EXPECT_TRUE(in.IsOk());
        EXPECT_EQ(text, read);
    }
}

TEST(Archive, StoresAKeyPathByteForByte)
{
    const Bytes expected = {0xFF, 0xFE, 0xFF, 0x15, 'C', 0, 'U', 0, 'R', 0, 'R', 0, 'E', 0, 'N', 0, 'T', 0, '_', 0,
                            'U', 0, 'S', 0, 'E', 0, 'R', 0, '\\', 0, 'S', 0, 'o', 0, 'f', 0, 't', 0, 'w', 0,
                            'a', 0, 'r', 0, 'e', 0};
    EXPECT_EQ(expected, Store(L"CURRENT_USER\\Software"));
}

TEST(Archive, KeepsNonAsciiTextAsUtf16)
{
    // A Latin letter, CJK, a character outside the basic plane, a tab and a value name.
    const std::wstring text = L"CURRENT_USER\\Cl\u00E9\\\u65E5\u672C\\\U0001F600\tValeur";
    Bytes bytes = Store(text);
    // The surrogate pair of the character outside the basic plane counts as two units, which makes
    // 29 units, below 255, so the header is the 4-byte short form.
    ASSERT_EQ(4 + 2 * text.size(), bytes.size());
    // The é is unit 15 (12 letters, a backslash, C and l come before it), so it starts at byte 4 +
    // 30.
    EXPECT_EQ(0xE9, bytes[4 + 2 * 15]);  // é as E9 00
    EXPECT_EQ(0x00, bytes[4 + 2 * 15 + 1]);

    std::wstring read;
    CArchive in(bytes.data(), bytes.size());
    in >> read;
    EXPECT_TRUE(in.IsOk());
    EXPECT_EQ(text, read);
}

TEST(Archive, ReadsAnsiStringsAndIgnoresTrailingBytes)
{
    struct Case {
        Bytes bytes;
        std::wstring expected;
    };
    const Case cases[] = {
        {{13, 'H', 'K', 'L', 'M', '\\', 'S', 'O', 'F', 'T', 'W', 'A', 'R', 'E'}, L"HKLM\\SOFTWARE"},
        {{0xFF, 0x03, 0x00, 'a', 'b', 'c'}, L"abc"},                              // 16-bit length
        {{0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'x', 'y'}, L"xy"},            // 32-bit length
        {{0x00}, L""},
        {{0xFF, 0xFE, 0xFF, 0x01, 'Z', 0x00, 0x12, 0x34, 0x56}, L"Z"},            // bytes after the text
    };
    for (const Case& c : cases) {
        std::wstring read = L"unchanged";
        CArchive in(c.bytes.data(), c.bytes.size());
        in >> read;
        EXPECT_TRUE(in.IsOk());
        EXPECT_EQ(c.expected, read);
    }
}

TEST(Archive, DamagedInputFailsWithoutChangingTheText)
{
    const Bytes cases[] = {
        {},                                          // empty
        {0xFF},                                      // a length marker cut short
        {0xFF, 0xFE, 0xFF},                          // the UTF-16 marker without a length
        {0xFF, 0xFE, 0xFF, 0x05, 'A', 0x00},         // announces 5 units, holds 1
        {0xFF, 0xFE, 0xFF, 0x02, 'A', 0x00, 'B'},    // the last unit cut in half
        {0x10, 'a', 'b', 'c'},                       // ANSI: announces 16 bytes, holds 3
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 64-bit length 2^64 - 1
         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 0x00},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,  // ANSI, 64-bit length 2^60
         0x00, 0x00, 0x00, 0x10},
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'A', 0x00},  // 32-bit length 0x7FFFFFFE
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        std::wstring read = L"unchanged";
        CArchive in(bytes.data(), bytes.size());
        in >> read;
        EXPECT_FALSE(in.IsOk());
        EXPECT_TRUE(in.IsFormatError());
        EXPECT_EQ(L"unchanged", read);
        // A failed archive reads nothing more.
        in >> read;
        EXPECT_EQ(L"unchanged", read);
    }
}

TEST(Archive, RandomBytesNeverReadBeyondTheInput)
{
    // A fixed seed makes all 5000 rounds repeat exactly when a failure is investigated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 5000; ++round) {
        Bytes bytes(random() % 40);
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(random() % 4 == 0 ? 0xFF : random());
        std::wstring read = L"unchanged";
        CArchive in(bytes.data(), bytes.size());
        in >> read;
        if (in.IsOk())
            EXPECT_LE(read.size(), bytes.size());
        else
            EXPECT_EQ(L"unchanged", read);
    }
}

TEST(Archive, RoundTripsThroughAFileAndChecksLengthsAgainstTheFileSize)
{
    TempFile temp;
    {
        CFileHandle file(CreateFileW(temp.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        CArchive out(file.Get(), CArchive::store);
        out << std::wstring(300, L'\u00E9');
        ASSERT_TRUE(out.Flush());
    }
    Bytes stored = temp.Read();
    // 300 is more than 254, so the header takes the escape 0xFF plus 16 bits: 2C 01 is 300
    // little-endian, and the 300 units add 600 bytes.
    ASSERT_EQ(6u + 600u, stored.size());
    EXPECT_EQ(Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}), Bytes(stored.begin(), stored.begin() + 6));
    {
        CFileHandle file(CreateFileW(temp.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        std::wstring read;
        CArchive in(file.Get(), CArchive::load);
        in >> read;
        EXPECT_TRUE(in.IsOk());
        EXPECT_EQ(std::wstring(300, L'\u00E9'), read);
    }

    // The same file cut short: the length now lies beyond the file's end.
    stored.resize(stored.size() - 1);
    temp.Write(stored);
    CFileHandle file(CreateFileW(temp.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::wstring read = L"unchanged";
    CArchive in(file.Get(), CArchive::load);
    in >> read;
    EXPECT_FALSE(in.IsOk());
    // With a file source the shortfall shows up as the read error ERROR_HANDLE_EOF, where the
    // memory cases report a format error.
    EXPECT_EQ(static_cast<DWORD>(ERROR_HANDLE_EOF), in.GetError());
    EXPECT_EQ(L"unchanged", read);
}
