// Item lists: the private clipboard format byte for byte, the reader on damaged
// and hostile blocks (also thousands of generated ones through the real
// clipboard), the texts that name a list, the target check, and the paste with
// the list put back after a cut. Against real keys below a scratch key.
#include "document/RegItemList.h"

#include "framework/Format.h"
#include "framework/OleDataObject.h"
#include "framework/OleDataSource.h"
#include "registry/EzReg.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::Le;
using testsupport::Sz;

namespace {

// Joins byte pieces in order; the block builders below assemble headers and items from it.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A counted string as the format stores it: byte length with the NUL, then the text.
Bytes Counted(const std::wstring& text)
{
    // The length counts bytes, two per character plus two for the NUL: "X" gives 4 and
    // "CURRENT_USER" gives 26.
    return Concat({Le(2 * text.size() + 2, 4), Sz(text)});
}

Bytes Item(DWORD kind, const std::wstring& keyPath, const std::wstring& name)
{
    // Builds an item in the order the reader expects it: the 4-byte kind, then the counted key
    // path, then the counted name.
    return Concat({Le(kind, 4), Counted(keyPath), Counted(name)});
}

Bytes Written(const CRegItemList& list)
{
    // WriteTo fills the null handle with a block of its own. The bytes are copied out before the
    // block is freed, so the result is exactly the block's size.
    HGLOBAL block = nullptr;
    EXPECT_TRUE(list.WriteTo(&block));
    Bytes bytes(GlobalSize(block));
    std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

// Puts exactly these bytes on the clipboard under the private format.
BOOL PutBlockOnClipboard(const Bytes& bytes)
{
    // For an empty byte list, the block stays one byte that is never written.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    // A block of no bytes cannot be allocated: one byte stands for "too short".
    COleDataSource* source = new COleDataSource;
    // The block is cached under the private format alone, with no text format beside it, so the
    // reader sees nothing but these bytes.
    source->CacheGlobalData(g_cfRegItemList, block);
    return source->SetClipboard();
}

std::wstring ClipboardText()
{
    // Reads the text format of the current clipboard. The two markers tell a failed attach from a
    // clipboard that holds no text.
    COleDataObject data;
    if (!data.AttachClipboard())
        return L"<no clipboard>";
    HGLOBAL block = data.GetGlobalData(CF_UNICODETEXT);
    if (block == nullptr)
        return L"<no text>";
    // The text is copied into a string before the global block is unlocked and freed.
    std::wstring text(static_cast<const wchar_t*>(GlobalLock(block)));
    GlobalUnlock(block);
    GlobalFree(block);
    return text;
}

// Holds one item as the list reports it. The defaulted equality lets whole lists be compared row
// by row.
struct ItemRow {
    std::wstring keyPath;
    std::wstring name;
    DWORD kind;
    bool operator==(const ItemRow&) const = default;
};

std::vector<ItemRow> Items(const CRegItemList& list)
{
    // Reads every item through the list's getters in index order, so tests compare lists by what
    // they report rather than by their bytes.
    std::vector<ItemRow> rows;
    for (int i = 0; i < list.GetCount(); ++i)
        rows.push_back({list.GetKeyPath(i), list.GetName(i), list.GetKind(i)});
    return rows;
}

std::wstring StringValue(HKEY key, const std::wstring& sub, const wchar_t* name)
{
    wchar_t data[256] = {};
    // The size leaves out the last character of the zeroed buffer, so the result stays
    // NUL-terminated. A missing key or value, or one that is not a string, gives "<missing>".
    DWORD size = sizeof(data) - sizeof(wchar_t);
    if (RegGetValueW(key, sub.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

// The names of a key's values; empty when the key does not exist.
std::set<std::wstring> ValueNames(HKEY key, const std::wstring& sub)
{
    std::set<std::wstring> names;
    HKEY opened = nullptr;
    // Query rights are enough for RegEnumValueW.
    if (RegOpenKeyExW(key, sub.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    // Enumeration ends at the first failure, normally when the index passes the last value. The
    // length is reset each round because RegEnumValueW overwrites it with the name's length.
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumValueW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    RegCloseKey(opened);
    return names;
}

bool KeyExists(HKEY key, const std::wstring& sub)
{
    HKEY opened = nullptr;
    // Opening the key for reading is the test of existence; the handle is closed right away.
    if (RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

}  // namespace

TEST(RegItemListFormat, WritesTheBlockByteForByte)
{
    CRegItemList one;
    one.AddKey(L"CURRENT_USER", L"X");
    one.SetMove(TRUE);
    // The header is count 1 in four bytes and the move byte 1. Then come kind 0, length 26 with
    // "CURRENT_USER" and its NUL, and length 4 with "X": 4 + 1 + 4 + 4 + 26 + 4 + 4 = 47 bytes.
    const Bytes oneKey = Concat({Le(1, 4), {1}, Le(0, 4), Le(26, 4), Sz(L"CURRENT_USER"), Le(4, 4), Sz(L"X")});
    EXPECT_EQ(oneKey.size(), 47u);
    // GetDataSize reports the same 47, the least a given block must hold.
    EXPECT_EQ(one.GetDataSize(), 47u);
    EXPECT_EQ(Written(one), oneKey);

    CRegItemList mixed;
    // A one-argument AddKey drops the trailing backslash and splits at the last one left, giving
    // path "LOCAL_MACHINE\\Software" and name "Run". SetMove is not called, so the move byte is 0.
    mixed.AddKey(L"LOCAL_MACHINE\\Software\\Run\\");
    mixed.AddItem(L"CURRENT_USER\\Environment", L"", 1);
    mixed.AddItem(L"CURRENT_USER\\Environment", L"Path", 7);
    EXPECT_EQ(Written(mixed), Concat({Le(3, 4), {0}, Item(0, L"LOCAL_MACHINE\\Software", L"Run"),
                                      Item(1, L"CURRENT_USER\\Environment", L""),
                                      Item(7, L"CURRENT_USER\\Environment", L"Path")}));

    // A given block is written from its start when it is large enough, refused when not.
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 46);
    // A block of 46 bytes is one short of the 47 needed.
    EXPECT_FALSE(one.WriteTo(&small));
    GlobalFree(small);
    // A null handle pointer gives WriteTo nowhere to put a block.
    EXPECT_FALSE(one.WriteTo(nullptr));
}

TEST(RegItemListFormat, ReadsBackWhatWasWrittenAndHonoursTheLimit)
{
    CRegItemList list;
    list.AddKey(L"CURRENT_USER\\Software", L"A");
    list.AddItem(L"USERS\\.DEFAULT", L"", 1);
    list.AddItem(L"CURRENT_USER\\Environment", L"Path", 7);
    // An empty parent path makes a root key item.
    list.AddKey(L"", L"CLASSES_ROOT");
    list.SetMove(TRUE);
    const Bytes bytes = Written(list);

    CRegItemList all;
    // A limit of 0 reads every item. A limit of 1 stops after the first item, but the move flag
    // still comes from the header.
    ASSERT_TRUE(all.ReadFromBytes(bytes.data(), bytes.size(), 0));
    EXPECT_EQ(Items(all), Items(list));
    EXPECT_TRUE(all.IsMove());

    CRegItemList first;
    ASSERT_TRUE(first.ReadFromBytes(bytes.data(), bytes.size(), 1));
    EXPECT_EQ(Items(first), (std::vector<ItemRow>{{L"CURRENT_USER\\Software", L"A", 0}}));
    EXPECT_TRUE(first.IsMove());

    // A text is taken up to its NUL; the position moves on by the stored length.
    const Bytes padded = Concat({Le(2, 4), {0}, Le(0, 4), Le(14, 4), Sz(L"USERS"), Sz(L""), Le(4, 4), Sz(L"K"),
                                 Item(1, L"USERS", L"v")});
    CRegItemList read;
    // The path's stored length 14 covers "USERS" with its NUL (12 bytes) plus an extra empty text
    // (2 bytes). The reader keeps "USERS" and skips all 14 bytes to reach the name.
    ASSERT_TRUE(read.ReadFromBytes(padded.data(), padded.size(), 0));
    EXPECT_EQ(Items(read), (std::vector<ItemRow>{{L"USERS", L"K", 0}, {L"USERS", L"v", 1}}));
}

TEST(RegItemListFormat, EachItemKeepsItsOwnKeyPathWhateverTheOrder)
{
    // Values of one key share their path in the list; any change of path, back to an
    // earlier one or only of its spelling, is an item's own.
    const std::vector<std::vector<ItemRow>> cases = {
        {{L"CURRENT_USER\\A", L"1", 1}, {L"CURRENT_USER\\A", L"2", 1}, {L"CURRENT_USER\\B", L"3", 1},
         {L"CURRENT_USER\\A", L"4", 1}},
        {{L"CURRENT_USER\\Env", L"x", 1}, {L"CURRENT_USER\\ENV", L"x", 1}, {L"CURRENT_USER\\Env", L"K", 0}},
        {{L"", L"CLASSES_ROOT", 0}, {L"", L"USERS", 0}, {L"USERS", L".DEFAULT", 0}, {L"", L"CURRENT_USER", 0}},
    };
    // Each case is checked in the list, then after a write and read, then after a second read into
    // the same object limited to one item.
    for (const std::vector<ItemRow>& items : cases) {
        CRegItemList list;
        list.Reserve(2);  // fewer than added: the list grows past it
        for (const ItemRow& item : items)
            list.AddItem(item.keyPath, item.name, item.kind);
        EXPECT_EQ(items, Items(list));
        const Bytes bytes = Written(list);
        CRegItemList read;
        ASSERT_TRUE(read.ReadFromBytes(bytes.data(), bytes.size(), 0));
        // After a write and read, every item still carries its own path, including the one that
        // differs only in case.
        EXPECT_EQ(items, Items(read));
        // A list read again holds only what it read.
        ASSERT_TRUE(read.ReadFromBytes(bytes.data(), bytes.size(), 1));
        EXPECT_EQ(std::vector<ItemRow>{items[0]}, Items(read));
    }
}

TEST(RegItemListFormat, RefusesEveryDamagedOrInvalidBlockWhole)
{
    // One well-formed key item: kind 0, "CURRENT_USER", "X". The damaged blocks below are built
    // around it or in its shape.
    const Bytes good = Item(0, L"CURRENT_USER", L"X");
    struct Case {
        const char* what;
        Bytes block;
    };
    const Case cases[] = {
        {"shorter than the header", {1, 0, 0, 0}},
        {"no items, even with the move flag", Concat({Le(0, 4), {1}})},
        {"count larger than the block can hold", Concat({Le(0x7FFFFFFF, 4), {0}, good})},
        {"count one more than given", Concat({Le(2, 4), {0}, good, Le(0, 4)})},
        {"second item cut in its kind", Concat({Le(2, 4), {0}, good, Le(0, 2)})},
        {"length past the end", Concat({Le(1, 4), {0}, Le(0, 4), Le(400, 4), Sz(L"CURRENT_USER"), Counted(L"X")})},
        {"length of four billion", Concat({Le(1, 4), {0}, Le(0, 4), Le(0xFFFFFFFE, 4), Sz(L"USERS"),
                                           Counted(L"X")})},
        {"odd length", Concat({Le(1, 4), {0}, Le(0, 4), Le(13, 4), Sz(L"USERS"), Counted(L"X"), {0}})},
        {"length zero", Concat({Le(1, 4), {0}, Le(0, 4), Le(0, 4), Counted(L"X"), Le(0, 4)})},
        {"no NUL inside the length", Concat({Le(1, 4), {0}, Le(0, 4), Le(10, 4), Sz(L"USERS"), Counted(L"X")})},
        {"key with an empty name", Concat({Le(1, 4), {0}, Item(0, L"USERS", L"")})},
        {"key name with a backslash", Concat({Le(1, 4), {0}, Item(0, L"USERS", L"a\\b")})},
        {"doubled backslash", Concat({Le(1, 4), {0}, Item(0, L"CURRENT_USER\\\\Software", L"X")})},
        {"trailing backslash", Concat({Le(1, 4), {0}, Item(1, L"CURRENT_USER\\", L"X")})},
        {"unknown root", Concat({Le(1, 4), {0}, Item(0, L"HKEY_CURRENT_USER\\Software", L"X")})},
        {"value at the computer level", Concat({Le(1, 4), {0}, Item(1, L"", L"X")})},
        {"a bad item after good ones", Concat({Le(3, 4), {0}, good, good, Item(1, L"NOWHERE", L"v")})},
    };
    // Every refused block must leave the list as new, with no items and no move flag, even when
    // good items came before the fault. The length cases run past the block or are odd, zero or
    // without a NUL: 10 bytes is "USERS" without its terminator.
    for (const Case& c : cases) {
        CRegItemList list;
        EXPECT_FALSE(list.ReadFromBytes(c.block.data(), c.block.size(), 0)) << c.what;
        EXPECT_EQ(list.GetCount(), 0) << c.what;
        EXPECT_FALSE(list.IsMove()) << c.what;
    }
}

TEST(RegItemListClipboard, CopiesBothFormatsAndReadsThemBack)
{
    // Path() is the scratch key in the list's own form, without the HKEY_ prefix that the expected
    // headers in later tests add in front.
    testsupport::ScratchKey scratch(L"ClipCopy");
    // The quotes in the data go through GetText's formatting, and the result is compared only
    // against GetText itself.
    scratch.SetString(L"K", L"Name", L"one \"two\"");
    CRegItemList list;
    list.AddKey(scratch.Path().c_str(), L"K");
    list.AddItem(scratch.Path() + L"\\K", L"Name", 1);
    list.SetMove(TRUE);
    // CopyToClipboard puts the items in the private format and GetText's result in the text
    // format.
    ASSERT_TRUE(list.CopyToClipboard());

    EXPECT_TRUE(CRegItemList::IsOnClipboard());
    EXPECT_EQ(ClipboardText(), list.GetText());
    CRegItemList read;
    // Read with no limit. The list records that it came from the clipboard, which the paste tests
    // depend on.
    ASSERT_TRUE(read.GetFromClipboard(0));
    EXPECT_TRUE(read.IsFromClipboard());
    EXPECT_TRUE(read.IsMove());
    EXPECT_EQ(Items(read), Items(list));

    // Text alone is no item list: nothing is read and the list stays empty.
    testsupport::PutClipboardText(L"[HKEY_CURRENT_USER]");
    // Plain text on the clipboard is not the private format, so IsOnClipboard is false.
    EXPECT_FALSE(CRegItemList::IsOnClipboard());
    CRegItemList none;
    EXPECT_FALSE(none.GetFromClipboard(0));
    EXPECT_EQ(none.GetCount(), 0);
    // An empty list replaces what was there, and reads back as no list: nothing
    // older is left to paste.
    EXPECT_TRUE(CRegItemList().CopyToClipboard());
    EXPECT_TRUE(CRegItemList::IsOnClipboard());
    EXPECT_EQ(ClipboardText(), L"");
    // The block of an empty list is refused by the reader, like the no-items damaged block above.
    EXPECT_FALSE(none.GetFromClipboard(0));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(RegItemListTexts, ItemPathsAddKeyAndDescriptions)
{
    CRegItemList list;
    // The doubled trailing backslash is dropped before the path is split into parent and name.
    list.AddKey(L"LOCAL_MACHINE\\Software\\Run\\\\");
    list.AddKey(L"USERS");
    list.AddItem(L"CURRENT_USER\\Environment", L"Path", 1);
    list.AddItem(L"CURRENT_USER\\Environment", L"", 1);
    EXPECT_EQ(Items(list), (std::vector<ItemRow>{{L"LOCAL_MACHINE\\Software", L"Run", 0},
                                                 {L"", L"USERS", 0},
                                                 {L"CURRENT_USER\\Environment", L"Path", 1},
                                                 {L"CURRENT_USER\\Environment", L"", 1}}));
    // An item path joins key path and name with a backslash for a key and with a tab for a value.
    // A default value, with its empty name, is its key path alone.
    const wchar_t* const itemPaths[] = {L"LOCAL_MACHINE\\Software\\Run", L"USERS", L"CURRENT_USER\\Environment\tPath",
                                        L"CURRENT_USER\\Environment"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.GetItemPath(i), itemPaths[i]);
    EXPECT_EQ(list.GetItemPath(9), itemPaths[0]) << "past the end answers for item 0";
    CRegItemList empty;
    EXPECT_EQ(empty.GetItemPath(0), L"") << "an empty list is never indexed";

    struct Case {
        std::wstring keyPath, name;
        DWORD kind;
        const wchar_t* description;
    };
    // A key quotes its name and its parent, a root only its name, and a default value is named
    // through its key.
    const Case cases[] = {
        {L"LOCAL_MACHINE\\Software", L"Run", 0, L"\"Run\" from \"LOCAL_MACHINE\\Software\""},
        {L"", L"USERS", 0, L"\"USERS\""},
        {L"CURRENT_USER\\Environment", L"", 1, L"default value of \"CURRENT_USER\\Environment\""},
    };
    for (const Case& c : cases) {
        CRegItemList one;
        one.AddItem(c.keyPath, c.name, c.kind);
        EXPECT_EQ(one.GetDescription(), c.description);
    }
    // Any count other than one gives the count form, including zero.
    EXPECT_EQ(CRegItemList().GetDescription(), L"0 Item(s)");
    CRegItemList three;
    for (int i = 0; i < 3; ++i)
        three.AddKey(L"USERS", L"x");
    EXPECT_EQ(three.GetDescription(), L"3 Item(s)");
}

TEST(RegItemListTexts, ScriptTextHasHeadersAndValueLines)
{
    testsupport::ScratchKey scratch(L"ClipText");
    scratch.SetString(L"V", L"a", L"1");
    scratch.SetDword(L"V", L"b", 2);
    CRegItemList list;
    list.AddKey(scratch.Path().c_str(), L"K");
    list.AddItem(scratch.Path() + L"\\V", L"a", 1);
    list.AddItem(scratch.Path() + L"\\V", L"b", 1);
    list.AddItem(scratch.Path() + L"\\V", L"gone", 1);
    const std::wstring v = scratch.Path() + L"\\V";
    // Keys give a header line only. The V header is followed by one line per value found: "a" as a
    // string and "b" as an eight-digit hex dword. "gone" does not exist and gives no line, and the
    // lines are joined by CR LF with none at the end.
    EXPECT_EQ(list.GetText(), L"[HKEY_" + scratch.Path() + L"\\K]\r\n[HKEY_" + v + L"]\r\n\"a\"=\"1\"\r\n\"b\"=dword:00000002");

    CRegItemList valueFirst;
    valueFirst.AddItem(v, L"a", 1);
    // A list whose first item is a value starts its text with a line break before the first
    // header.
    EXPECT_EQ(valueFirst.GetText(), L"\r\n[HKEY_" + v + L"]\r\n\"a\"=\"1\"");
}

// Items in every order a selection can give them: the values of one key split by a
// key item (the key itself, a subkey of it, another key, a root) and the values of
// two keys interleaved. Each value line follows its own key's header, and the text,
// with the script's header line in front, imports in another process with every
// value in the key that holds it.
TEST(RegItemListTexts, EveryValueLineFollowsItsOwnKeysHeaderInAnyOrder)
{
    testsupport::ScratchKey source(L"ClipOrders");
    ASSERT_TRUE(source.SetString(L"Mix", L"a", L"1"));
    ASSERT_TRUE(source.SetString(L"Mix", L"c", L"3"));
    ASSERT_TRUE(source.CreateSubKey(L"Mix\\Sub"));
    ASSERT_TRUE(source.SetString(L"Other", L"o", L"7"));
    ASSERT_TRUE(source.SetString(L"Other", L"p", L"8"));
    const std::wstring root = source.Path();
    // An item below the scratch key.
    struct Row {
        std::wstring relativeKey;  // the value's key, or the key item itself ("" the root CURRENT_USER)
        const wchar_t* value;      // null for a key item
    };
    // Gives the header for an item below the scratch key, or for the root CURRENT_USER when the
    // relative path is empty.
    const auto header = [&](const std::wstring& relative) {
        return relative.empty() ? std::wstring(L"[HKEY_CURRENT_USER]") : L"[HKEY_" + root + relative + L"]";
    };
    const std::wstring a = L"\"a\"=\"1\"", c = L"\"c\"=\"3\"", o = L"\"o\"=\"7\"", p = L"\"p\"=\"8\"";
    struct Case {
        const char* what;
        std::vector<Row> items;
        std::vector<std::wstring> lines;  // joined with line breaks, after one at the start for a value first
        bool imported = true;  // a text that names the root is not imported: a fault would write into it
    };
    // In each case, every value line must come right after a header naming its own key, so a
    // header is repeated whenever an item of another key comes between.
    const Case cases[] = {
        {"split by the key itself",
         {{L"\\Mix", L"a"}, {L"\\Mix", nullptr}, {L"\\Mix", L"c"}},
         {header(L"\\Mix"), a, header(L"\\Mix"), header(L"\\Mix"), c}},
        {"split by a subkey of that key",
         {{L"\\Mix", L"a"}, {L"\\Mix\\Sub", nullptr}, {L"\\Mix", L"c"}},
         {header(L"\\Mix"), a, header(L"\\Mix\\Sub"), header(L"\\Mix"), c}},
        {"split by another key",
         {{L"\\Mix", L"a"}, {L"\\Other", nullptr}, {L"\\Mix", L"c"}},
         {header(L"\\Mix"), a, header(L"\\Other"), header(L"\\Mix"), c}},
        {"split by a root",
         {{L"\\Mix", L"a"}, {L"", nullptr}, {L"\\Mix", L"c"}},
         {header(L"\\Mix"), a, header(L""), header(L"\\Mix"), c},
         false},
        {"two keys interleaved",
         {{L"\\Mix", L"a"}, {L"\\Other", L"o"}, {L"\\Mix", L"c"}, {L"\\Other", L"p"}},
         {header(L"\\Mix"), a, header(L"\\Other"), o, header(L"\\Mix"), c, header(L"\\Other"), p}},
        {"a key item first, then values of its own key, split by a subkey",
         {{L"\\Mix", nullptr}, {L"\\Mix", L"a"}, {L"\\Mix\\Sub", nullptr}, {L"\\Mix", L"c"}, {L"\\Other", L"o"}},
         {header(L"\\Mix"), header(L"\\Mix"), a, header(L"\\Mix\\Sub"), header(L"\\Mix"), c, header(L"\\Other"), o}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CRegItemList list;
        // A row with a value becomes a value item of kind 1 in its key. A row without one becomes
        // a key item, and the empty row becomes the root.
        for (const Row& item : k.items) {
            if (item.value != nullptr)
                list.AddItem(root + item.relativeKey, item.value, 1);
            else if (item.relativeKey.empty())
                list.AddKey(L"CURRENT_USER");
            else
                list.AddKey((root + item.relativeKey).c_str());
        }
        // The leading line break applies only when the first item is a value, as in the short list
        // of the previous test.
        std::wstring expected = k.items.front().value != nullptr ? L"\r\n" : L"";
        for (size_t i = 0; i < k.lines.size(); ++i)
            expected += (i == 0 ? L"" : L"\r\n") + k.lines[i];
        const std::wstring text = list.GetText();
        EXPECT_EQ(text, expected);
        if (!k.imported)
            continue;

        // Imported in place of the source tree, by the system's own reg.exe.
        testsupport::ScratchKey target(L"ClipOrdersImported");
        // Builds a script for reg.exe: the UTF-16 byte order mark, the version header line, the
        // text, and a closing blank line.
        std::wstring script = L"\xFEFFWindows Registry Editor Version 5.00\r\n" + text + L"\r\n\r\n";
        const std::wstring from = L"[HKEY_" + root + L"\\", to = L"[HKEY_" + target.Path() + L"\\";
        // Each header below the source key is redirected to the target. "from" ends with a
        // backslash so only paths below the source match, and the search resumes past the inserted
        // text so a replaced header is not matched again.
        for (size_t at = script.find(from); at != std::wstring::npos; at = script.find(from, at + to.size()))
            script.replace(at, from.size(), to);
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        // The process id makes the file name unique to this process.
        const std::wstring file = Format(L"%stolvaren-%lu-orders.reg", folder, GetCurrentProcessId());
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // Written as raw wide characters of two bytes each, which matches the byte order mark at
        // the front.
        WriteFile(handle, script.data(), static_cast<DWORD>(script.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(handle);
        // A result of 0 is taken as a successful import.
        const DWORD imported = testsupport::RunRegExe(L"import \"" + file + L"\"");
        DeleteFileW(file.c_str());
        ASSERT_EQ(imported, 0u);
        // Lists the expected value names per key. Keys without a value item get an empty set
        // through operator[], the same as ValueNames returns for a key with no values or no key at
        // all.
        std::map<std::wstring, std::set<std::wstring>> expectedValues;
        for (const Row& item : k.items)
            if (item.value != nullptr)
                expectedValues[item.relativeKey].insert(item.value);
        // Mix\\Sub is only ever named by a key item, so any value found there came from a value
        // line placed under the wrong header.
        for (const wchar_t* key : {L"\\Mix", L"\\Mix\\Sub", L"\\Other"}) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(key)));
            EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, target.SubPath() + key), expectedValues[key]);
        }
    }
}

TEST(RegItemListTexts, ItemsWhoseNamesBreakALineAreLeftOutOfTheScriptText)
{
    // Imported, such a text would put the lines after the break into another key.
    testsupport::ScratchKey scratch(L"ClipBreaks");
    const std::wstring broken = L"k\r\n\r\n[HKEY_CURRENT_USER]\r\n\"x\"=\"y\"\r\n;";
    ASSERT_TRUE(scratch.SetString(L"V", L"a", L"1"));
    ASSERT_TRUE(scratch.SetString(L"V", L"line\nbreak", L"2"));
    ASSERT_TRUE(scratch.SetString(L"V", L"carriage\rreturn", L"3"));
    CRegItemList list;
    list.AddKey(scratch.Path().c_str(), broken.c_str());
    list.AddKey(scratch.Path().c_str(), L"K");
    list.AddItem(scratch.Path() + L"\\" + broken, L"inside", 1);
    list.AddItem(scratch.Path() + L"\\V", L"line\nbreak", 1);
    list.AddItem(scratch.Path() + L"\\V", L"a", 1);
    list.AddItem(scratch.Path() + L"\\V", L"carriage\rreturn", 1);
    const std::wstring v = scratch.Path() + L"\\V";
    // Only the K header, the V header and the "a" line remain. The broken key, the value inside it
    // and both names with a line break are left out.
    EXPECT_EQ(list.GetText(), L"[HKEY_" + scratch.Path() + L"\\K]\r\n[HKEY_" + v + L"]\r\n\"a\"=\"1\"");
    // The items stay in the list; only the text leaves them out.
    EXPECT_EQ(6, list.GetCount());
}

TEST(RegItemListTarget, CanDropOnTable)
{
    testsupport::ScratchKey scratch(L"ClipTarget");
    scratch.CreateSubKey(L"A\\Inner");
    scratch.CreateSubKey(L"B");
    const std::wstring a = scratch.Path() + L"\\A";
    const std::wstring b = scratch.Path() + L"\\B";
    struct Case {
        const char* what;
        ItemRow item;
        BOOL move;
        std::wstring target;
        BOOL result;
        std::wstring error;
    };
    // A move is refused when source and target key are the same, while a copy of a value into its
    // own key is allowed. Roots can be neither copied nor moved, and a key cannot go below itself.
    // Each allowed case clears the error text.
    const Case cases[] = {
        {"move a value into its own key", {a, L"v", 1}, TRUE, a, FALSE,
         L"The source and destination keys are the same."},
        {"copy a value into its own key", {a, L"v", 1}, FALSE, a, TRUE, L""},
        {"move a key onto itself", {scratch.Path(), L"A", 0}, TRUE, a, FALSE,
         L"The source and destination keys are the same."},
        {"copy a root", {L"", L"CURRENT_USER", 0}, FALSE, b, FALSE, L"CURRENT_USER can not be copied."},
        {"move a root", {L"", L"CURRENT_USER", 0}, TRUE, b, FALSE, L"CURRENT_USER can not be moved."},
        {"copy a key into its own child", {scratch.Path(), L"A", 0}, FALSE, a + L"\\Inner", FALSE,
         L"The destination key is a child of the source key"},
        {"move a key to a sibling", {scratch.Path(), L"A", 0}, TRUE, b, TRUE, L""},
    };
    for (const Case& c : cases) {
        CRegItemList list;
        list.AddItem(c.item.keyPath, c.item.name, c.item.kind);
        list.SetMove(c.move);
        // The error starts with a leftover text to show that CanDropOn sets it in every case
        // shown.
        std::wstring error = L"stale";
        EXPECT_EQ(list.CanDropOn(c.target.c_str(), error), c.result) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    std::wstring error = L"stale";
    // An empty list cannot be dropped, yet it gives no error text.
    EXPECT_FALSE(CRegItemList().CanDropOn(b.c_str(), error));
    EXPECT_EQ(error, L"");
}

TEST(RegItemListPaste, CutAndPasteLeavesTheNewPlacesOnTheClipboard)
{
    testsupport::ScratchKey scratch(L"ClipCut");
    scratch.SetString(L"Src\\One", L"v", L"1");
    scratch.SetString(L"Src\\Two", L"v", L"2");
    scratch.SetString(L"Src", L"val", L"3");
    scratch.SetString(L"Src", L"", L"default");
    scratch.CreateSubKey(L"Dst\\Two");  // taken: the pasted key becomes Two.2
    scratch.CreateSubKey(L"Again");
    const std::wstring src = scratch.Path() + L"\\Src";
    const std::wstring dst = scratch.Path() + L"\\Dst";

    CRegItemList cut;
    // Two keys, a named value, the default value and a key that does not exist are all cut.
    cut.AddKey(src.c_str(), L"One");
    cut.AddKey(src.c_str(), L"Two");
    cut.AddItem(src, L"val", 1);
    cut.AddItem(src, L"", 1);  // the default value: written under its own empty name
    cut.AddKey(src.c_str(), L"Missing");
    cut.SetMove(TRUE);
    ASSERT_TRUE(cut.CopyToClipboard());

    CRegItemList pasted;
    ASSERT_TRUE(pasted.GetFromClipboard(0));
    {
        // Message boxes in this scope get the answer Yes, so the new name offered for the taken
        // Two is accepted.
        testsupport::CapturedBoxes yes(IDYES);
        EXPECT_FALSE(pasted.Paste(dst.c_str()));  // Missing fails
    }
    // Only Missing failed; the other items were pasted, and the moved keys are gone from Src.
    EXPECT_EQ(pasted.GetPasteFailures(), 1);
    EXPECT_EQ(StringValue(scratch.Key(), L"Dst\\One", L"v"), L"1");
    EXPECT_EQ(StringValue(scratch.Key(), L"Dst\\Two.2", L"v"), L"2");
    EXPECT_EQ(StringValue(scratch.Key(), L"Dst", L"val"), L"3");
    EXPECT_FALSE(KeyExists(scratch.Key(), L"Src\\One"));
    EXPECT_FALSE(KeyExists(scratch.Key(), L"Src\\Two"));

    // After a cut is pasted, the clipboard holds a copy list of where each item now is. The
    // renamed key is Two.2, the values are under Dst, and the failed Missing is still at Src.
    CRegItemList after;
    ASSERT_TRUE(after.GetFromClipboard(0));
    EXPECT_FALSE(after.IsMove());
    EXPECT_EQ(Items(after), (std::vector<ItemRow>{{dst, L"One", 0},
                                                  {dst, L"Two.2", 0},
                                                  {dst, L"val", 1},
                                                  {dst, L"", 1},
                                                  {src, L"Missing", 0}}));

    // The list now copies: a second paste leaves the first copies where they are.
    const std::wstring again = scratch.Path() + L"\\Again";
    // Missing fails again, so the paste returns false. Two.2 is still copied into Again, and Dst
    // keeps its own.
    EXPECT_FALSE(after.Paste(again.c_str()));
    EXPECT_EQ(StringValue(scratch.Key(), L"Again\\Two.2", L"v"), L"2");
    EXPECT_EQ(StringValue(scratch.Key(), L"Dst\\Two.2", L"v"), L"2");
}

TEST(RegItemListPaste, AKeyTheUserKeptStaysListedAtItsOldPlace)
{
    testsupport::ScratchKey scratch(L"ClipKept");
    scratch.SetString(L"Src\\K", L"v", L"src");
    scratch.SetString(L"Src\\L", L"v", L"l");
    scratch.SetString(L"Dst\\K", L"v", L"dst");
    const std::wstring src = scratch.Path() + L"\\Src";
    const std::wstring dst = scratch.Path() + L"\\Dst";
    CRegItemList cut;
    cut.AddKey(src.c_str(), L"K");
    cut.AddKey(src.c_str(), L"L");
    cut.SetMove(TRUE);
    ASSERT_TRUE(cut.CopyToClipboard());
    CRegItemList pasted;
    ASSERT_TRUE(pasted.GetFromClipboard(0));
    {
        testsupport::CapturedBoxes no(IDNO);  // "The copy key name will be K.2" - No
        // Declining the new name skips K without counting a failure, so the paste reports success.
        EXPECT_TRUE(pasted.Paste(dst.c_str()));
    }
    EXPECT_EQ(StringValue(scratch.Key(), L"Src\\K", L"v"), L"src");
    EXPECT_EQ(StringValue(scratch.Key(), L"Dst\\K", L"v"), L"dst");
    CRegItemList after;
    ASSERT_TRUE(after.GetFromClipboard(0));
    // K kept its source place, so the new clipboard list names it under Src. L moved and is listed
    // under Dst.
    EXPECT_EQ(Items(after), (std::vector<ItemRow>{{src, L"K", 0}, {dst, L"L", 0}}));
}

TEST(RegItemListPaste, ACopyOrADropNeverTouchesTheClipboard)
{
    testsupport::ScratchKey scratch(L"ClipKeep");
    scratch.SetString(L"Src", L"v", L"1");
    scratch.CreateSubKey(L"Dst");
    CRegItemList onClipboard;
    onClipboard.AddKey(L"USERS", L"Marker");
    ASSERT_TRUE(onClipboard.CopyToClipboard());

    CRegItemList dropped;  // not from the clipboard, though a move
    dropped.AddItem(scratch.Path() + L"\\Src", L"v", 1);
    dropped.SetMove(TRUE);
    // The paste moves the value without writing the clipboard, so the earlier list stays there
    // unchanged.
    EXPECT_TRUE(dropped.Paste((scratch.Path() + L"\\Dst").c_str()));
    EXPECT_EQ(StringValue(scratch.Key(), L"Dst", L"v"), L"1");
    EXPECT_EQ(StringValue(scratch.Key(), L"Src", L"v"), L"<missing>");
    CRegItemList still;
    ASSERT_TRUE(still.GetFromClipboard(0));
    EXPECT_EQ(Items(still), (std::vector<ItemRow>{{L"USERS", L"Marker", 0}}));
}

// Generated blocks, most of them damaged, go through the real clipboard to the
// reader and the paste. Every list read must hold only well-formed items, and the
// paste may reach nothing but the scratch key: all generated paths lie below it
// or are malformed.
TEST(RegItemListFormat, GeneratedBlocksFromTheClipboard)
{
    testsupport::ScratchKey scratch(L"ClipRandom");
    scratch.SetString(L"S\\K", L"v", L"1");
    scratch.SetString(L"S", L"w", L"2");
    scratch.CreateSubKey(L"T");
    const std::wstring base = scratch.Path();
    // The paths mix good ones below the scratch key with a doubled and a trailing backslash, the
    // computer level, an unknown root, a key that does not exist, and one spelled with the prefix
    // hkcu. The names include an empty one, one with a backslash and one of 300 characters.
    const std::wstring paths[] = {base + L"\\S", base + L"\\S\\K", base + L"\\\\S", base + L"\\S\\", L"",
                                  L"NOWHERE\\x", base + L"\\S\\Gone", L"hkcu\\" + scratch.SubPath()};
    const std::wstring names[] = {L"K", L"v", L"w", L"", L"a\\b", L"Gone", std::wstring(300, L'n')};

    // A fixed seed makes every run generate the same blocks.
    std::mt19937 random(20261216);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Every question during a paste is answered No, so a name clash skips an item instead of
    // renaming it.
    testsupport::CapturedBoxes boxes(IDNO);
    int accepted = 0;
    int pastes = 0;
    for (int round = 0; round < 2000; ++round) {
        // Each block has up to three items, but about one block in twenty claims a count near four
        // billion instead. The move byte is 0, 1 or 2.
        const int count = pick(4);
        Bytes block = Concat({Le(pick(20) == 0 ? 0xFFFFFFF0u : static_cast<unsigned>(count), 4),
                              {static_cast<BYTE>(pick(3))}});
        for (int i = 0; i < count; ++i) {
            Bytes item = Item(static_cast<DWORD>(pick(3)), paths[pick(8)], names[pick(7)]);
            // Three of the eight picks damage the item; the other five leave it whole.
            switch (pick(8)) {
            case 0:  // a length past the end or odd
                // Offset 4 holds the key path's length, just after the kind. Both replacement
                // lengths are odd.
                std::memcpy(item.data() + 4, Le(pick(2) ? 0x10001 : 7, 4).data(), 4);
                break;
            case 1:  // the NUL of the name overwritten
                // The last two bytes are the name's wide NUL.
                item[item.size() - 1] = 'x';
                item[item.size() - 2] = 'x';
                break;
            case 2:  // cut short
                // The item is truncated to a random length below its size, possibly to nothing.
                item.resize(static_cast<size_t>(pick(static_cast<int>(item.size()))));
                break;
            default:
                break;
            }
            block.insert(block.end(), item.begin(), item.end());
        }
        ASSERT_TRUE(PutBlockOnClipboard(block));
        CRegItemList limited;
        // A read limited to one item must never return more, whether or not it accepts the block.
        limited.GetFromClipboard(1);
        EXPECT_LE(limited.GetCount(), 1);
        CRegItemList list;
        // A refused block must leave the list empty.
        if (!list.GetFromClipboard(0)) {
            EXPECT_EQ(list.GetCount(), 0);
            continue;
        }
        ++accepted;
        ASSERT_GT(list.GetCount(), 0);
        for (int i = 0; i < list.GetCount(); ++i) {
            // Every accepted item passes the list's own validity check. It must lie below the
            // scratch key, at the computer level, or under the hkcu spelling.
            EXPECT_TRUE(CRegItemList::IsValidItem(list.GetKeyPath(i), list.GetName(i), list.GetKind(i)));
            EXPECT_TRUE(list.GetKeyPath(i).empty() || list.GetKeyPath(i).starts_with(base) ||
                        list.GetKeyPath(i).starts_with(L"hkcu"))
                << "an item from outside the generated paths";
        }
        // The description and the text are built on every accepted list only to run that code on
        // odd input.
        list.GetDescription();
        list.GetText();
        // One round in ten tries a paste into T when CanDropOn allows it.
        if (round % 10 == 0) {
            std::wstring error;
            if (list.CanDropOn((base + L"\\T").c_str(), error)) {
                list.Paste((base + L"\\T").c_str());
                ++pastes;
            }
        }
    }
    // The thresholds show that a fair share of blocks got through and that some pastes ran.
    EXPECT_GT(accepted, 50);
    EXPECT_GT(pastes, 0);
}

TEST(RegItemListPaste, CancelAtANameQuestionStopsTheRestOfThePaste)
{
    testsupport::ScratchKey scratch(L"ClipStop");
    scratch.SetString(L"K", L"v", L"k");
    const std::wstring parent = scratch.Path();
    CRegItemList copies;
    // Four key items name the same K inside its own parent, so each paste needs a new name.
    for (int i = 0; i < 4; ++i)
        copies.AddKey(parent.c_str(), L"K");
    testsupport::CapturedBoxes boxes(IDCANCEL);
    // Cancelling the first name question stops the paste, which still returns true because nothing
    // failed.
    EXPECT_TRUE(copies.Paste(parent.c_str()));
    // One question, offering the stop; nothing copied, nothing counted as failed.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_NE(boxes.Requests()[0].text.find(L"K.2"), std::wstring::npos);
    EXPECT_EQ(copies.GetPasteFailures(), 0);
    // The three items after the cancelled one count as skipped and the cancelled one does not. The
    // next test agrees: its one item after the cancelled K gives a count of 1.
    EXPECT_EQ(copies.GetPasteSkipped(), 3);
    EXPECT_FALSE(KeyExists(scratch.Key(), L"K.2"));
}

// Cancel at the name question of the second of three cut keys: the first has moved,
// the other two were not pasted and stay cut on the clipboard, so that the next
// paste moves them.
TEST(RegItemListPaste, AStoppedPasteOfCutKeysLeavesTheRestCut)
{
    testsupport::ScratchKey scratch(L"ClipStopCut");
    scratch.SetString(L"Src\\A", L"v", L"a");
    scratch.SetString(L"Src\\K", L"v", L"k");
    scratch.SetString(L"Src\\L", L"v", L"l");
    // Dst already holds K, so the second item raises the name question; A moves first without one.
    scratch.SetString(L"Dst\\K", L"v", L"taken");
    scratch.CreateSubKey(L"Again");
    const std::wstring src = scratch.Path() + L"\\Src";
    const std::wstring dst = scratch.Path() + L"\\Dst";
    const std::wstring again = scratch.Path() + L"\\Again";
    CRegItemList cut;
    for (const wchar_t* name : {L"A", L"K", L"L"})
        cut.AddKey(src.c_str(), name);
    cut.SetMove(TRUE);
    ASSERT_TRUE(cut.CopyToClipboard());

    CRegItemList pasted;
    ASSERT_TRUE(pasted.GetFromClipboard(0));
    {
        testsupport::CapturedBoxes cancel(IDCANCEL);
        // Cancelling at K still returns true, and only L is counted as skipped.
        EXPECT_TRUE(pasted.Paste(dst.c_str()));
        ASSERT_EQ(cancel.Requests().size(), 1u);  // the question about K
    }
    EXPECT_EQ(pasted.GetPasteSkipped(), 1);
    EXPECT_EQ(StringValue(scratch.Key(), L"Dst\\A", L"v"), L"a");
    EXPECT_FALSE(KeyExists(scratch.Key(), L"Src\\A"));

    CRegItemList rest;
    // The clipboard now holds the two keys that were not pasted, still at Src and still marked as
    // a move.
    ASSERT_TRUE(rest.GetFromClipboard(0));
    EXPECT_TRUE(rest.IsMove());
    EXPECT_EQ(Items(rest), (std::vector<ItemRow>{{src, L"K", 0}, {src, L"L", 0}}));

    // The second paste finds no clash in Again and moves both keys; the Dst\\K that stopped the
    // first paste is untouched.
    EXPECT_TRUE(rest.Paste(again.c_str()));
    EXPECT_EQ(StringValue(scratch.Key(), L"Again\\K", L"v"), L"k");
    EXPECT_EQ(StringValue(scratch.Key(), L"Again\\L", L"v"), L"l");
    EXPECT_FALSE(KeyExists(scratch.Key(), L"Src\\K"));
    EXPECT_FALSE(KeyExists(scratch.Key(), L"Src\\L"));
    EXPECT_EQ(StringValue(scratch.Key(), L"Dst\\K", L"v"), L"taken");
}
