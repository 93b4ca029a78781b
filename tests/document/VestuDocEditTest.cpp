// Editing and creating values through the document: the value editor is driven
// with messages each time it shows, and the bytes that reach the registry are read
// back from a scratch key.
#include "document/VestuDoc.h"

#include "core/Options.h"
#include "document/Hints.h"
#include "document/ValueDlg.h"
#include "framework/App.h"
#include "framework/Document.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/CopySeams.h"
#include "registry/EzReg.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/registry/ValueWriterSeam.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;
using namespace std::string_literals;

namespace {

// Runs one script for each showing of a dialog, in order; a showing beyond the
// scripts is cancelled.
class ScriptedShowings {
public:
    // The handler captures this and is installed in the initializer of m_previous, the last
    // member, so m_scripts and m_shown are already set when it can first run.
    explicit ScriptedShowings(std::vector<std::function<void(CDialog&)>> scripts)
        : m_scripts(std::move(scripts)), m_previous(SetDialogShownHandler([this](CDialog& d) {
              // A showing past the last script ends with IDCANCEL instead of waiting for input;
              // m_shown counts those showings too, so Shown() reports every showing.
              if (m_shown < m_scripts.size())
                  m_scripts[m_shown](d);
              else
                  d.EndDialog(IDCANCEL);
              ++m_shown;
          }))
    {
    }
    // The previous handler is put back; tests scope this object in braces so it is back before the
    // next case runs.
    ~ScriptedShowings() { SetDialogShownHandler(std::move(m_previous)); }
    size_t Shown() const { return m_shown; }

private:
    std::vector<std::function<void(CDialog&)>> m_scripts;
    size_t m_shown = 0;
    DialogShownHandler m_previous;
};

void SetText(CDialog& d, int id, const std::wstring& text)
{
    // WM_SETTEXT is sent, so the string is read before SendToItem returns and may be a temporary.
    SendToItem(d, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// A missing value reads as the default: exists false, type 0 and no data, which is what a {}
// expectation means.
struct StoredValue {
    bool exists = false;
    DWORD type = 0;
    Bytes data;
    bool operator==(const StoredValue&) const = default;
};

StoredValue Read(const ScratchKey& key, const wchar_t* name)
{
    StoredValue value;
    DWORD size = 0;
    // The first query only asks for the type and size; a value that cannot be queried is reported
    // as missing.
    if (RegQueryValueExW(key.Key(), name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    value.exists = true;
    value.data.resize(size);
    RegQueryValueExW(key.Key(), name, nullptr, nullptr, value.data.data(), &size);
    // Shrunk again to the size the second query reports.
    value.data.resize(size);
    return value;
}

// The value names of the key exactly as the registry keeps them.
std::vector<std::wstring> Names(const ScratchKey& key)
{
    std::vector<std::wstring> names;
    // Counts up from index 0 until the enumeration fails, which ends the list.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // Reset each pass, because the call overwrites it with the length of the name found.
        DWORD length = 256;
        if (RegEnumValueW(key.Key(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // Built from the reported length, so the name is kept exactly as stored.
        names.emplace_back(name, length);
    }
    return names;
}

class CHintView : public CView {
public:
    std::vector<LPARAM> m_hints;
    // Records every hint the document sends to its views, in order.
    void OnUpdate(CView*, LPARAM hint, void*) override { m_hints.push_back(hint); }
};

class VestuDocEditTest : public testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
    // Removes the remembered path and the number settings, then reloads the format so the editor
    // uses the default format.
    static void ClearSettings()
    {
        AfxGetApp()->WriteProfileString(L"RecentPath", nullptr, nullptr);
        AfxGetApp()->WriteProfileString(L"Numbers", nullptr, nullptr);
        COptions::LoadNumberFormat();
    }
    void ClearValues()
    {
        // Names are read into a vector first and then deleted, so deleting does not shift the
        // indexes of an enumeration in progress.
        for (const std::wstring& n : Names(m_key))
            RegDeleteValueW(m_key.Key(), n.c_str());
    }
    void Set(const wchar_t* name, DWORD type, const Bytes& data)
    {
        // The empty subkey name writes into the scratch key itself; an ASSERT here ends only this
        // helper.
        ASSERT_TRUE(m_key.SetValue(L"", name, type, data.data(), static_cast<DWORD>(data.size())));
    }

    ScratchKey m_key{L"VestuDocEdit"};
    // One document serves every case of a test.
    CVestuDoc m_doc{L""};
};

// A step of a script: a click on the control, or (with text) a new text for it.
struct Step {
    int id;
    const wchar_t* text = nullptr;
};

// The value an editor opens on, with the program's number format, and what a
// script then does in it.
struct EditorScript {
    const char* name;
    // 0 leaves the number format at its default; any other value is written as the program's
    // Numbers\Format before the editor opens.
    int format;
    DWORD type;
    Bytes data;
    std::vector<Step> steps;
};

void RunSteps(CDialog& d, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (step.text != nullptr)
            SetText(d, step.id, step.text);
        else
            SendToItem(d, step.id, BM_CLICK);
    }
}

}  // namespace

// Each switch of type converts the text; what OK then stores is read back. Cancel
// after the same switches stores nothing.
TEST_F(VestuDocEditTest, TypeSwitchesStoreTheConvertedBytesAndCancelStoresNothing)
{
    struct Case : EditorScript {
        DWORD storedType;
        Bytes stored;
        bool writes = true;  // false: the same data again, so nothing is written
    };
    // For example, "binary to DWORD drops the fifth byte" turns 01 02 03 04 05 into the DWORD
    // 0x04030201, the first four bytes little-endian, and "escaped zero to binary" turns the typed
    // a\0b into UTF-16 with a real zero character between a and b.
    const Case cases[] = {
        {"string to binary", 0, REG_SZ, Sz(L"ab"), {{IDC_TYPE_BINARY}}, REG_BINARY, Utf16(L"ab")},
        {"escaped zero to binary", 0, REG_SZ, Sz(L"ab"), {{IDC_VALUE_TEXT, L"a\\0b"}, {IDC_TYPE_BINARY}},
         REG_BINARY, Utf16(L"a\0b"s)},
        {"string through binary to expandable", 0, REG_SZ, Sz(L"ab"), {{IDC_TYPE_BINARY}, {IDC_TYPE_EXPAND_SZ}},
         REG_EXPAND_SZ, Sz(L"ab")},
        {"hexadecimal DWORD through binary back to DWORD", 0, REG_DWORD, Le(255, 4),
         {{IDC_FORMAT_HEX}, {IDC_TYPE_BINARY}, {IDC_TYPE_DWORD}}, REG_DWORD, Le(255, 4), false},
        {"hexadecimal DWORD through binary changed", 0, REG_DWORD, Le(255, 4),
         {{IDC_FORMAT_HEX}, {IDC_TYPE_BINARY}, {IDC_VALUE_TEXT, L"fe 00 00 00"}, {IDC_TYPE_DWORD}}, REG_DWORD,
         Le(254, 4)},
        {"binary to DWORD drops the fifth byte", 0, REG_BINARY, Bytes{1, 2, 3, 4, 5}, {{IDC_TYPE_DWORD}},
         REG_DWORD, Le(0x04030201, 4)},
        {"binary to DWORD with hexadecimal numbers", 1, REG_BINARY, Bytes{1, 2, 3, 4, 5}, {{IDC_TYPE_DWORD}},
         REG_DWORD, Le(0x04030201, 4)},
        {"binary to QWORD", 0, REG_BINARY, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, {{IDC_TYPE_QWORD}}, REG_QWORD,
         Le(0x0807060504030201, 8)},
        {"binary to QWORD with hexadecimal numbers", 2, REG_BINARY, Bytes{1, 2, 3, 4, 5, 6, 7, 8},
         {{IDC_TYPE_QWORD}}, REG_QWORD, Le(0x0807060504030201, 8)},
        {"hexadecimal text without prefix", 0, REG_DWORD, Le(1, 4), {{IDC_FORMAT_HEX}, {IDC_VALUE_TEXT, L"ff"}},
         REG_DWORD, Le(255, 4)},
        {"hexadecimal text with upper-case prefix", 1, REG_DWORD, Le(1, 4), {{IDC_VALUE_TEXT, L"0X1F"}}, REG_DWORD,
         Le(31, 4)},
        {"hexadecimal text without prefix to binary", 1, REG_DWORD, Le(1, 4),
         {{IDC_VALUE_TEXT, L"ff"}, {IDC_TYPE_BINARY}}, REG_BINARY, Bytes{0xff, 0, 0, 0}},
        {"DWORD to QWORD keeps the number", 0, REG_DWORD, Le(258, 4), {{IDC_TYPE_QWORD}}, REG_QWORD, Le(258, 8)},
        {"QWORD to binary", 0, REG_QWORD, Le(0x0102030405060708, 8), {{IDC_TYPE_BINARY}}, REG_BINARY,
         Le(0x0102030405060708, 8)},
        {"string to multi-string", 0, REG_SZ, Sz(L"x"), {{IDC_TYPE_MULTI_SZ}}, REG_MULTI_SZ, Utf16(L"x\0\0"s)},
        {"binary to multi-string", 0, REG_BINARY, Utf16(L"ab"), {{IDC_TYPE_MULTI_SZ}}, REG_MULTI_SZ,
         Utf16(L"ab\0\0"s)},
        {"text that is no hexadecimal stays a string", 0, REG_BINARY, Bytes{1},
         {{IDC_VALUE_TEXT, L"zz"}, {IDC_TYPE_SZ}}, REG_SZ, Sz(L"zz")},
        {"no data to binary", 0, REG_NONE, Bytes{1, 2}, {{IDC_TYPE_BINARY}}, REG_BINARY, Bytes{1, 2}},
        {"number text to DWORD", 0, REG_SZ, Sz(L"0x10"), {{IDC_TYPE_DWORD}}, REG_DWORD, Le(16, 4)},
    };
    for (const Case& c : cases) {
        // Cancel runs first, then OK, each from the value as set again.
        for (int button : {IDCANCEL, IDOK}) {
            SCOPED_TRACE(std::string(c.name) + (button == IDOK ? " (OK)" : " (Cancel)"));
            ClearSettings();
            if (c.format != 0)
                AfxGetApp()->WriteProfileInt(L"Numbers", L"Format", c.format);
            COptions::LoadNumberFormat();
            // Each pass sets the value afresh, so Cancel and OK start from the same data.
            Set(L"v", c.type, c.data);
            std::wstring name, text;
            DWORD type = 0;
            BOOL changed;
            {
                ScriptedShowings script({[&](CDialog& d) {
                    RunSteps(d, c.steps);
                    // The button is clicked after every step, so what is stored is the result of
                    // all the switches.
                    SendToItem(d, button, BM_CLICK);
                }});
                changed = m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type);
                EXPECT_EQ(1u, script.Shown());
            }
            const StoredValue after = Read(m_key, L"v");
            if (button == IDOK) {
                // The hexadecimal DWORD that goes through binary and back reports no change, since
                // its bytes are the same again.
                EXPECT_EQ(c.writes, changed != FALSE);
                EXPECT_EQ(L"v", name);
                EXPECT_EQ(c.storedType, type);
                EXPECT_EQ((StoredValue{true, c.storedType, c.stored}), after);
            } else {
                // Cancel reports no change and the value keeps its type and data.
                EXPECT_FALSE(changed);
                EXPECT_EQ((StoredValue{true, c.type, c.data}), after);
            }
        }
    }
}

TEST_F(VestuDocEditTest, OkWithoutAChangeWritesNothing)
{
    Set(L"v", REG_DWORD, Le(7, 4));
    // The key's last write time before and after the editor shows whether anything was written to
    // it.
    FILETIME before = {};
    RegQueryInfoKeyW(m_key.Key(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, &before);
    std::wstring name, text;
    DWORD type = 0;
    ScriptedShowings script({[](CDialog& d) { SendToItem(d, IDOK, BM_CLICK); }});

    EXPECT_FALSE(m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type));

    FILETIME after = {};
    RegQueryInfoKeyW(m_key.Key(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, &after);
    // CompareFileTime gives 0 only when the two times are equal.
    EXPECT_EQ(0, CompareFileTime(&before, &after));
    EXPECT_EQ((StoredValue{true, REG_DWORD, Le(7, 4)}), Read(m_key, L"v"));
}

// A number shown in another base is the same number: the editor writes nothing, so
// the value keeps every byte, also those its number does not show. The base buttons
// keep the value's own width; hidden for any type but DWORD, they are disabled then
// too, and a click that reaches them all the same (BM_CLICK) changes nothing.
TEST_F(VestuDocEditTest, TheSameNumberInAnotherBaseWritesNothing)
{
    const Bytes eightBytes = Le(0x0807060504030201, 8);
    Bytes twelveBytes = eightBytes;
    // Twelve bytes: the same eight followed by 9 to 12.
    twelveBytes.insert(twelveBytes.end(), {9, 10, 11, 12});
    struct Case : EditorScript {
        const wchar_t* shown;  // the value text after the steps
    };
    // For example an 8-byte DWORD shows 0x04030201, its first four bytes read little-endian, and a
    // 2-byte DWORD 34 12 shows 0x00001234; only the shown number changes base, never the stored
    // bytes.
    const Case cases[] = {
        {"8-byte DWORD, hexadecimal", 0, REG_DWORD, eightBytes, {{IDC_FORMAT_HEX}}, L"0x04030201"},
        {"8-byte DWORD, decimal", 1, REG_DWORD, eightBytes, {{IDC_FORMAT_DECIMAL}}, L"67305985"},
        {"8-byte DWORD, there and back", 2, REG_DWORD, eightBytes, {{IDC_FORMAT_DECIMAL}, {IDC_FORMAT_HEX}},
         L"0x04030201"},
        {"8-byte DWORD, the format made the program's", 0, REG_DWORD, eightBytes,
         {{IDC_FORMAT_HEX}, {IDC_ALWAYS_USE_FORMAT}}, L"0x04030201"},
        {"8-byte DWORD, only the format made the program's", 1, REG_DWORD, eightBytes, {{IDC_ALWAYS_USE_FORMAT}},
         L"0x04030201"},
        {"2-byte DWORD, hexadecimal", 0, REG_DWORD, Bytes{0x34, 0x12}, {{IDC_FORMAT_HEX}}, L"0x00001234"},
        {"QWORD, hexadecimal", 0, REG_QWORD, eightBytes, {{IDC_FORMAT_HEX}}, L"0x0807060504030201"},
        {"QWORD, decimal", 1, REG_QWORD, eightBytes, {{IDC_FORMAT_DECIMAL}}, L"578437695752307201"},
        {"12-byte QWORD, hexadecimal", 0, REG_QWORD, twelveBytes, {{IDC_FORMAT_HEX}}, L"0x0807060504030201"},
        {"string, hexadecimal", 0, REG_SZ, Sz(L"12"), {{IDC_FORMAT_HEX}}, L"12"},
        {"binary, decimal", 1, REG_BINARY, Bytes{1, 2}, {{IDC_FORMAT_DECIMAL}}, L"01 02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        // Written for every case, 0 included, so each case starts from its own format.
        AfxGetApp()->WriteProfileInt(L"Numbers", L"Format", c.format);
        COptions::LoadNumberFormat();
        // Only v is left in the key, so the write time reflects this value alone.
        ClearValues();
        Set(L"v", c.type, c.data);
        FILETIME before = {};
        RegQueryInfoKeyW(m_key.Key(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &before);
        std::wstring name, text, shown;
        DWORD type = 0;
        std::vector<BOOL> usable;
        CapturedBoxes boxes;
        BOOL changed;
        {
            ScriptedShowings script({[&](CDialog& d) {
                RunSteps(d, c.steps);
                shown = WindowText(d.GetDlgItem(IDC_VALUE_TEXT));
                for (int id : {IDC_FORMAT_DECIMAL, IDC_FORMAT_HEX, IDC_ALWAYS_USE_FORMAT, IDC_VALUE_SPIN})
                    usable.push_back(IsWindowVisible(d.GetDlgItem(id)) && IsWindowEnabled(d.GetDlgItem(id)));
                SendToItem(d, IDOK, BM_CLICK);
                if (!boxes.Texts().empty())
                    d.EndDialog(IDCANCEL);  // the text was refused: the test fails rather than waits
            }});
            changed = m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type);
            EXPECT_EQ(1u, script.Shown());
        }
        EXPECT_EQ(c.shown, shown);
        // All four controls are usable for a DWORD and none for any other type, QWORD included.
        EXPECT_EQ(std::vector<BOOL>(4, c.type == REG_DWORD), usable);
        EXPECT_FALSE(changed);
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ((StoredValue{true, c.type, c.data}), Read(m_key, L"v"));
        FILETIME after = {};
        RegQueryInfoKeyW(m_key.Key(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &after);
        EXPECT_EQ(0, CompareFileTime(&before, &after)) << "something was written";
    }
}

// Another program writes or deletes the value while the editor is open, or the moment
// the renamed copy exists. What it wrote stays under the old name, what the user
// entered is written under the new one, and the user is told which is where; a
// value it deleted is said to be deleted, never taken for a failed write.
TEST_F(VestuDocEditTest, AnEditUnderANewNameLosesNothingAnotherProgramDidToTheOldName)
{
    const std::wstring v = CEzReg::DescribeValue(L"v");
    const std::wstring v2 = CEzReg::DescribeValue(L"v2");
    // The sizes are in bytes: "theirs" is 7 UTF-16 characters with its zero, 14 bytes, and "mine"
    // is 5, 10 bytes.
    auto writeTheirs = [](const OwnKey& k) { k.Set(L"v", REG_SZ, L"theirs", 14); };
    auto writeMineAgain = [](const OwnKey& k) { k.Set(L"v", REG_SZ, L"mine", 10); };
    auto deleteIt = [](const OwnKey& k) { k.Delete(L"v"); };
    struct Case {
        const char* name;
        const wchar_t* data;  // typed into the editor; null: left as it is
        bool atCopy;          // the other program acts once the copy exists, else while the editor is open
        std::function<void(const OwnKey&)> other;
        BOOL result;
        StoredValue oldName;
        StoredValue newName;
        std::wstring box;
    };
    // The last row renames without new data while the value is deleted, so nothing is left under
    // either name and the edit reports no change.
    const Case cases[] = {
        {"new data, value written while the editor is open", L"edited", false, writeTheirs, TRUE,
         {true, REG_SZ, Sz(L"theirs")}, {true, REG_SZ, Sz(L"edited")},
         Format(LoadStr(IDS_EDITED_VALUE_CHANGED).c_str(), v.c_str(), v2.c_str())},
        {"new data, the same data written again", L"edited", false, writeMineAgain, TRUE, {},
         {true, REG_SZ, Sz(L"edited")}, L""},
        {"new data, value deleted while the editor is open", L"edited", false, deleteIt, TRUE, {},
         {true, REG_SZ, Sz(L"edited")}, Format(LoadStr(IDS_EDITED_VALUE_DELETED).c_str(), v.c_str(), v2.c_str())},
        {"new name alone, value written once its copy exists", nullptr, true, writeTheirs, TRUE,
         {true, REG_SZ, Sz(L"theirs")}, {true, REG_SZ, Sz(L"mine")},
         Format(LoadStr(IDS_MOVED_VALUE_CHANGED).c_str(), v.c_str(), m_key.Path().c_str())},
        {"new name alone, value deleted while the editor is open", nullptr, false, deleteIt, FALSE, {}, {},
         Format(LoadStr(IDS_RENAMED_VALUE_GONE).c_str(), v.c_str(), m_key.Path().c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearValues();
        Set(L"v", REG_SZ, Sz(L"mine"));
        // Opens its own handle to the same scratch subkey, so the change comes from outside the
        // document.
        auto other = [&] {
            OwnKey own(m_key.SubPath());
            c.other(own);
        };
        std::wstring name, text;
        DWORD type = 0;
        CapturedBoxes boxes;
        BOOL result;
        {
            // Built only for the cases that act once the copy under the new name exists; it runs
            // the other program's change then and is gone when the block ends.
            std::optional<WriterAtValueCopy> atCopy;
            if (c.atCopy)
                atCopy.emplace(other);
            ScriptedShowings script({[&](CDialog& d) {
                SetText(d, IDC_VALUE_NAME, L"v2");
                if (c.data != nullptr)
                    SetText(d, IDC_VALUE_TEXT, c.data);
                if (!c.atCopy)
                    std::thread(other).join();
                SendToItem(d, IDOK, BM_CLICK);
            }});
            result = m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type);
            // The change at the copy ran exactly when the case asks for it.
            EXPECT_EQ(c.atCopy, WriterAtValueCopy::Ran());
        }
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.oldName, Read(m_key, L"v"));
        EXPECT_EQ(c.newName, Read(m_key, L"v2"));
        // Either no box at all or exactly the one the case names.
        EXPECT_EQ(c.box.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.box}, boxes.Texts());
    }
}

// The display text does not hold every byte: a DWORD shows its first 4 bytes, a
// string its text up to the first zero. With the data left as shown, a new name
// moves the value with its bytes exactly as they were.
TEST_F(VestuDocEditTest, ANewNameAloneKeepsTheBytesExactly)
{
    struct Case {
        const char* name;
        DWORD type;
        Bytes data;
    };
    const Case cases[] = {
        {"2-byte DWORD", REG_DWORD, Bytes{0x34, 0x12}},
        {"8-byte DWORD", REG_DWORD, Le(0x1122334455667788, 8)},
        {"3-byte QWORD", REG_QWORD, Bytes{1, 2, 3}},
        {"multi-string with an empty string inside", REG_MULTI_SZ, Utf16(L"a\0\0b\0\0"s)},
        {"string with a zero inside", REG_SZ, Utf16(L"abc\0def\0"s)},
        {"string of an odd size", REG_SZ, Bytes{'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e'}},
        {"expandable string", REG_EXPAND_SZ, Sz(L"%x%")},
        {"binary", REG_BINARY, Bytes{0, 1, 0xfe, 0xff}},
    };
    for (const Case& c : cases) {
        // "V" differs from "v" only in letter case, "other" entirely.
        for (const wchar_t* newName : {L"other", L"V"}) {
            SCOPED_TRACE(std::string(c.name) + (newName[0] == L'V' ? " (letter case)" : " (other name)"));
            ClearValues();
            Set(L"v", c.type, c.data);
            std::wstring name, text;
            DWORD type = 0;
            CapturedBoxes boxes;
            ScriptedShowings script({[&](CDialog& d) {
                SetText(d, IDC_VALUE_NAME, newName);
                SendToItem(d, IDOK, BM_CLICK);
            }});

            EXPECT_TRUE(m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type));

            // Only the new name is left, also when it differs only in letter case.
            EXPECT_EQ(std::vector<std::wstring>{newName}, Names(m_key));
            // The bytes the editor cannot show, such as the 9-byte string's odd last byte, are
            // kept exactly.
            EXPECT_EQ((StoredValue{true, c.type, c.data}), Read(m_key, newName));
            EXPECT_EQ(newName, name);
            EXPECT_EQ(c.type, type);
            EXPECT_TRUE(boxes.Requests().empty());
        }
    }
}

// A text the chosen type would read only in part is refused as for a new value: the
// message names the text, the editor stays open with it, and nothing is written.
TEST_F(VestuDocEditTest, DataTextTheTypeCannotStoreAsTypedIsRefusedAndTheEditorStays)
{
    struct Case {
        DWORD type;
        Bytes data;
        const wchar_t* text;
        UINT message;
    };
    // Each text can be read only in part or not at all by the value's type; the message names the
    // resource string for that type.
    const Case cases[] = {
        {REG_DWORD, Le(5, 4), L"abc", IDS_NOT_A_NUMBER},
        {REG_DWORD, Le(5, 4), L"0x", IDS_NOT_A_NUMBER},
        {REG_DWORD, Le(5, 4), L"", IDS_NOT_A_NUMBER},
        {REG_DWORD, Le(5, 4), L"08", IDS_NOT_A_NUMBER},  // a leading 0 reads octal
        {REG_DWORD, Le(5, 4), L"1e3", IDS_NOT_A_NUMBER},
        {REG_DWORD, Le(5, 4), L"0x1G", IDS_NOT_A_NUMBER},
        {REG_DWORD, Le(5, 4), L"99999999999999999999", IDS_NOT_A_NUMBER},
        {REG_DWORD, Le(5, 4), L"-4294967296", IDS_NOT_A_NUMBER},
        {REG_DWORD, Le(5, 4), L"\xFF11\xFF12", IDS_NOT_A_NUMBER},  // fullwidth 12
        {REG_QWORD, Le(5, 8), L"12 monkeys", IDS_NOT_A_NUMBER},
        {REG_QWORD, Le(5, 8), L"18446744073709551616", IDS_NOT_A_NUMBER},
        {REG_BINARY, Bytes{1, 2}, L"zz", IDS_NOT_HEX_BYTES},
        {REG_BINARY, Bytes{1, 2}, L"1 2 3", IDS_NOT_HEX_BYTES},
        {REG_BINARY, Bytes{1, 2}, L"0x01", IDS_NOT_HEX_BYTES},
        {REG_BINARY, Bytes{1, 2}, L"\xFF10\xFF11", IDS_NOT_HEX_BYTES},  // fullwidth 01
        {REG_NONE, Bytes{1}, L"hello", IDS_NOT_HEX_BYTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)) + " type " + std::to_string(c.type));
        Set(L"v", c.type, c.data);
        std::wstring name, text;
        DWORD type = 0;
        CapturedBoxes boxes;
        bool stillOpen = false;
        std::wstring textAfter;
        ScriptedShowings script({[&](CDialog& d) {
            SetText(d, IDC_VALUE_TEXT, c.text);
            SendToItem(d, IDOK, BM_CLICK);
            // Still visible after OK means the refusal kept the editor open.
            stillOpen = IsWindowVisible(d.m_hWnd) != FALSE;
            textAfter = WindowText(d.GetDlgItem(IDC_VALUE_TEXT));
            // Cancel closes the editor, so EditValue returns.
            SendToItem(d, IDCANCEL, BM_CLICK);
        }});

        EXPECT_FALSE(m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type));

        EXPECT_EQ(1u, script.Shown());
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(c.text, textAfter);
        ASSERT_EQ(1u, boxes.Requests().size());
        // The message is the resource string followed directly by the refused text.
        EXPECT_EQ(LoadStr(c.message) + c.text, boxes.Texts()[0]);
        // The value keeps its type and data.
        EXPECT_EQ((StoredValue{true, c.type, c.data}), Read(m_key, L"v"));
    }
}

// Text the type reads whole is stored as typed, octal included.
TEST_F(VestuDocEditTest, DataTextTheTypeReadsWholeIsStored)
{
    struct Case {
        DWORD type;
        const wchar_t* text;
        Bytes stored;
    };
    // For example "010" reads octal as 8, " 0x10 " with blanks around reads as 16, "-1" stores
    // 0xFFFFFFFF, and "01 2" stores the bytes 1 and 2.
    const Case cases[] = {
        {REG_DWORD, L"010", Le(8, 4)},
        {REG_DWORD, L" 0x10 ", Le(16, 4)},
        {REG_DWORD, L"-1", Le(0xFFFFFFFF, 4)},
        {REG_QWORD, L"18446744073709551615", Le(~0ull, 8)},
        {REG_BINARY, L"0102 a0", Bytes{1, 2, 0xa0}},
        {REG_BINARY, L"01 2", Bytes{1, 2}},
        {REG_BINARY, L"", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // Starts at 9 in the type's own width, so each stored result is a change.
        Set(L"v", c.type, c.type == REG_BINARY ? Bytes{9} : Le(9, c.type == REG_DWORD ? 4 : 8));
        std::wstring name, text;
        DWORD type = 0;
        CapturedBoxes boxes;
        ScriptedShowings script({[&](CDialog& d) {
            SetText(d, IDC_VALUE_TEXT, c.text);
            SendToItem(d, IDOK, BM_CLICK);
        }});

        EXPECT_TRUE(m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type));

        EXPECT_TRUE(boxes.Requests().empty());
        EXPECT_EQ((StoredValue{true, c.type, c.stored}), Read(m_key, L"v"));
    }
}

// Data too long to be edited as text opens quickly with its start shown read-only
// and its type fixed; a new name keeps every byte.
TEST_F(VestuDocEditTest, LongDataShowsItsStartReadOnlyAndARenameKeepsEveryByte)
{
    struct Case {
        const char* name;
        DWORD type;
        Bytes data;
        int textId;
        std::wstring start;  // the shown text begins with it
    };
    // One megabyte in a pattern, so any byte lost or moved shows in the comparison.
    Bytes binary(1024 * 1024);
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<BYTE>(i * 7 + i / 256);
    const std::wstring letters(100000, L'q');
    // 20000 strings each ending with a zero, plus the zero that closes the list.
    const std::wstring lines = [] {
        std::wstring text;
        for (int i = 0; i < 20000; ++i)
            text += L"line" + std::to_wstring(i) + L'\0';
        return text + L'\0';
    }();
    const Case cases[] = {
        {"binary", REG_BINARY, binary, IDC_VALUE_TEXT, L"00 07 0e 15"},
        {"string", REG_SZ, Sz(letters), IDC_VALUE_TEXT, L"qqqq"},
        {"multi-string", REG_MULTI_SZ, Utf16(lines), IDC_VALUE_MULTI_TEXT, L"line0\r\nline1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearValues();
        Set(L"long", c.type, c.data);
        std::wstring shown, note;
        BOOL readOnly = FALSE, typeEnabled = TRUE, noteVisible = FALSE;
        std::wstring name, text;
        DWORD type = 0;
        CapturedBoxes boxes;
        // The first showing records what the editor shows and presses OK without a change; the
        // second gives a new name.
        ScriptedShowings script({[&](CDialog& d) {
                                     shown = WindowText(d.GetDlgItem(c.textId));
                                     readOnly = (GetWindowLongW(d.GetDlgItem(c.textId), GWL_STYLE) & ES_READONLY) != 0;
                                     typeEnabled = IsWindowEnabled(d.GetDlgItem(IDC_TYPE_SZ));
                                     noteVisible = IsWindowVisible(d.GetDlgItem(IDC_VALUE_NOTE));
                                     note = WindowText(d.GetDlgItem(IDC_VALUE_NOTE));
                                     SendToItem(d, IDOK, BM_CLICK);
                                 },
                                 [&](CDialog& d) {
                                     SetText(d, IDC_VALUE_NAME, L"renamed");
                                     SendToItem(d, IDOK, BM_CLICK);
                                 }});

        // OK without a change, then a new name.
        EXPECT_FALSE(m_doc.EditValue(m_key.Path().c_str(), L"long", name, text, type));
        EXPECT_TRUE(m_doc.EditValue(m_key.Path().c_str(), L"long", name, text, type));

        // At most 64 K characters are shown, whatever the size of the data.
        EXPECT_LE(shown.size(), 64u * 1024);
        EXPECT_EQ(c.start, shown.substr(0, c.start.size()));
        EXPECT_TRUE(readOnly);
        EXPECT_FALSE(typeEnabled);
        EXPECT_TRUE(noteVisible);
        // The note gives the data's size in bytes.
        EXPECT_EQ(Format(LoadStr(IDS_LONG_DATA_SHOWN_IN_PART).c_str(), static_cast<DWORD>(c.data.size())), note);
        EXPECT_TRUE(boxes.Requests().empty());
        EXPECT_EQ(std::vector<std::wstring>{L"renamed"}, Names(m_key));
        EXPECT_EQ((StoredValue{true, c.type, c.data}), Read(m_key, L"renamed"));
    }
}

namespace {

// The pixels of the control's client area drawn darker than its background: its text
// as it is on the screen.
int InkedPixels(HWND control)
{
    // Pending painting is done first, so the pixels read are what the control has drawn.
    UpdateWindow(control);
    RECT client = {};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    int inked = 0;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // A pixel counts as ink when each of its channels is below 100; CLR_INVALID, a pixel
            // that could not be read, never counts.
            if (c != CLR_INVALID && GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100)
                ++inked;
        }
    }
    ReleaseDC(control, dc);
    return inked;
}

RECT ClientRectOf(const CDialog& d, int id)
{
    RECT rect = {};
    GetWindowRect(d.GetDlgItem(id), &rect);
    // The window rectangle is in screen coordinates; its two corners are mapped into the dialog's
    // client coordinates, the same for every control compared.
    MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

// Whatever the editor hands back for data shown only by its start (a type radio
// clicked by a program, as automation tools do, reaches a disabled button; a radio
// checked directly), the data stays as it is: only a new name is taken.
TEST_F(VestuDocEditTest, LongDataIsNeverWrittenFromItsStartWhateverTheEditorReturns)
{
    Bytes binary(1024 * 1024);
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<BYTE>(i * 13 + i / 256);
    const Bytes lines = [] {
        std::wstring text;
        for (int i = 0; i < 20000; ++i)
            text += L"line" + std::to_wstring(i) + L'\0';
        return Utf16(text + L'\0');
    }();
    struct Case {
        const char* name;
        DWORD type;
        const Bytes& data;
        std::function<void(CDialog&)> change;
    };
    // BM_CLICK reaches a button even when it is disabled.
    const auto click = [](int id) { return [id](CDialog& d) { SendToItem(d, id, BM_CLICK); }; };
    const auto check = [](int id) {
        // Checks the radio directly, unchecking the rest of the type group, without a click.
        return [id](CDialog& d) { CheckRadioButton(d.m_hWnd, IDC_TYPE_SZ, IDC_TYPE_NONE, id); };
    };
    const Case cases[] = {
        {"binary, String clicked", REG_BINARY, binary, click(IDC_TYPE_SZ)},
        {"binary, Multi-string clicked", REG_BINARY, binary, click(IDC_TYPE_MULTI_SZ)},
        {"binary, DWORD clicked", REG_BINARY, binary, click(IDC_TYPE_DWORD)},
        {"binary, String checked", REG_BINARY, binary, check(IDC_TYPE_SZ)},
        {"multi-string, String clicked", REG_MULTI_SZ, lines, click(IDC_TYPE_SZ)},
        {"multi-string, Binary checked", REG_MULTI_SZ, lines, check(IDC_TYPE_BINARY)},
    };
    for (const Case& c : cases) {
        // "long" keeps the name; "renamed" is a new one.
        for (const wchar_t* newName : {L"long", L"renamed"}) {
            SCOPED_TRACE(std::string(c.name) + (newName[0] == L'r' ? " and a new name" : ""));
            ClearValues();
            Set(L"long", c.type, c.data);
            std::wstring name, text;
            DWORD type = 0;
            CapturedBoxes boxes;
            BOOL changed;
            {
                ScriptedShowings script({[&](CDialog& d) {
                    c.change(d);
                    SetText(d, IDC_VALUE_NAME, newName);
                    SendToItem(d, IDOK, BM_CLICK);
                }});
                changed = m_doc.EditValue(m_key.Path().c_str(), L"long", name, text, type);
                EXPECT_EQ(1u, script.Shown());
            }
            // Only a new name counts as a change.
            EXPECT_EQ(newName[0] == L'r', changed != FALSE);
            EXPECT_EQ(std::vector<std::wstring>{newName}, Names(m_key));
            // Under either name the data keeps its type and every byte.
            EXPECT_EQ((StoredValue{true, c.type, c.data}), Read(m_key, newName));
            EXPECT_TRUE(boxes.Requests().empty());
        }
    }
}

// The start of long data is on the screen in the read-only value field, and the
// note about it in a band of its own that covers no other control.
TEST_F(VestuDocEditTest, TheStartOfLongDataIsDrawnInTheValueField)
{
    struct Case {
        const char* name;
        DWORD type;
        Bytes data;
    };
    Bytes binary(300000);
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<BYTE>(i * 7 + i / 256);
    std::wstring words;
    // Words are added until the text reaches 100,000 characters.
    for (int i = 0; words.size() < 100000; ++i)
        words += L"w" + std::to_wstring(i) + L"x ";
    const Case cases[] = {
        {"300,000-byte binary", REG_BINARY, binary},
        {"string of 100,000 characters", REG_SZ, Sz(words)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(L"long", c.type, c.data);
        int inked = 0;
        bool noteClear = false;
        std::wstring name, text;
        DWORD type = 0;
        ScriptedShowings script({[&](CDialog& d) {
            // The dialog's loop shows it once its queue is empty, after this script.
            ShowWindow(d.m_hWnd, SW_SHOW);
            UpdateWindow(d.m_hWnd);
            inked = InkedPixels(d.GetDlgItem(IDC_VALUE_TEXT));
            RECT note = ClientRectOf(d, IDC_VALUE_NOTE), overlap = {};
            // Starts true only when the note is visible, then turns false if any visible control
            // in the list overlaps it.
            noteClear = IsWindowVisible(d.GetDlgItem(IDC_VALUE_NOTE)) != FALSE;
            for (int id : {IDC_VALUE_TEXT, IDC_VALUE_MULTI_TEXT, IDC_VALUE_PREVIEW, IDOK, IDCANCEL}) {
                const RECT other = ClientRectOf(d, id);
                noteClear = noteClear && !(IsWindowVisible(d.GetDlgItem(id)) && IntersectRect(&overlap, &note, &other));
            }
            // Cancel, so nothing is written and the next case finds the value as set.
            SendToItem(d, IDCANCEL, BM_CLICK);
        }});

        EXPECT_FALSE(m_doc.EditValue(m_key.Path().c_str(), L"long", name, text, type));

        EXPECT_GT(inked, 0);
        EXPECT_TRUE(noteClear);
    }
}

// Data its text does not carry whole is said to be so, in English and French alike,
// in the band under the data; data the text carries whole gets no note.
TEST_F(VestuDocEditTest, TheEditorSaysWhatTheTextDoesNotShowOfTheData)
{
    struct Case {
        const char* name;
        DWORD type;
        Bytes data;
        UINT note;  // 0: none
        DWORD numberBytes = 0;  // the bytes a number shows, said before the data's size
    };
    const Case cases[] = {
        {"text after a null", REG_SZ, Utf16(L"abc\0def\0"s), IDS_DATA_HIDDEN_AFTER_NULL},
        {"expandable text after a null", REG_EXPAND_SZ, Utf16(L"%a%\0b"s), IDS_DATA_HIDDEN_AFTER_NULL},
        {"strings after an empty one", REG_MULTI_SZ, Utf16(L"a\0\0b\0\0"s), IDS_DATA_HIDDEN_AFTER_EMPTY_STRING},
        {"8-byte DWORD", REG_DWORD, Le(0x1122334455667788, 8), IDS_DATA_HIDDEN_BEYOND_NUMBER, 4},
        {"12-byte QWORD", REG_QWORD, Bytes(12, 1), IDS_DATA_HIDDEN_BEYOND_NUMBER, 8},
        {"string padded with zeros", REG_SZ, Utf16(L"abc\0\0\0"s), 0},
        {"multi-string", REG_MULTI_SZ, Utf16(L"a\0b\0\0"s), 0},
        {"DWORD", REG_DWORD, Le(5, 4), 0},
        {"short DWORD", REG_DWORD, Bytes{1, 2}, 0},
        {"binary", REG_BINARY, Bytes{0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(L"v", c.type, c.data);
        bool shown = false;
        std::wstring note;
        std::wstring name, text;
        DWORD type = 0;
        ScriptedShowings script({[&](CDialog& d) {
            HWND band = d.GetDlgItem(IDC_VALUE_NOTE);
            // The band may not exist; then it counts as not shown.
            shown = band != nullptr && IsWindowVisible(band);
            note = band != nullptr ? WindowText(band) : std::wstring();
            SendToItem(d, IDCANCEL, BM_CLICK);
        }});

        m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type);

        if (c.note == 0) {
            EXPECT_FALSE(shown);
            continue;
        }
        EXPECT_TRUE(shown);
        const DWORD size = static_cast<DWORD>(c.data.size());
        // The number notes take the shown byte count and the data's size, the others the size
        // alone; an 8-byte DWORD gives 4 and 8.
        const std::wstring expected = c.numberBytes != 0 ? Format(LoadStr(c.note).c_str(), c.numberBytes, size)
                                                         : Format(LoadStr(c.note).c_str(), size);
        EXPECT_EQ(expected, note);
    }
}

namespace {

// Types into a modal dialog with real keys (SendInput), one key each tick of a timer
// of the dialog's thread, so that the dialog's own loop handles every key as it
// would a user's. Each step first waits for its condition, then puts the caret
// over the whole text of the control and types its keys.
class RealKeysInDialog {
public:
    struct Step {
        std::function<bool()> ready;  // waited for before the step's keys
        int controlId;
        std::wstring keys;  // characters, '\r' for the Enter key; never empty
    };

    RealKeysInDialog(CDialog& dialog, std::vector<Step> steps) : m_dialog(dialog), m_steps(std::move(steps))
    {
        // The timer callback receives no object, so the one active typist is reached through this
        // static; one instance is active at a time.
        s_current = this;
        // A 20 ms timer of the dialog's own window, so its ticks run in the dialog's modal loop.
        SetTimer(m_dialog.m_hWnd, kTimerId, 20, &RealKeysInDialog::OnTick);
    }
    // Clearing the pointer makes the next tick kill the timer.
    ~RealKeysInDialog() { s_current = nullptr; }
    bool Done() const { return m_step >= m_steps.size(); }

private:
    static constexpr UINT_PTR kTimerId = 0x7E57;
    static constexpr int kGiveUpTicks = 1500;  // 30 s

    static void CALLBACK OnTick(HWND hwnd, UINT, UINT_PTR, DWORD)
    {
        if (s_current == nullptr || s_current->Done()) {
            KillTimer(hwnd, kTimerId);
            return;
        }
        s_current->Tick();
    }

    void Tick()
    {
        // A step that never gets going ends the dialog rather than the test run.
        if (++m_ticksInStep > kGiveUpTicks) {
            m_dialog.EndDialog(IDCANCEL);
            return;
        }
        const Step& step = m_steps[m_step];
        HWND edit = m_dialog.GetDlgItem(step.controlId);
        if (m_key == 0) {
            // At the start of a step the condition is waited for, then the dialog is brought
            // forward, the control focused and all its text selected so the keys replace it.
            if (step.ready && !step.ready())
                return;
            SetForegroundWindow(m_dialog.m_hWnd);
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, 0, -1);
        }
        // Until the focus lands, the step is not started; m_key stays 0, so the next tick focuses
        // and selects again.
        if (GetFocus() != edit)
            return;  // the key would go elsewhere: wait for the focus
        // One key per tick, so the dialog handles each key before the next is sent.
        SendKey(step.keys[m_key++]);
        // A finished step resets the key and tick counts and moves on to the next.
        if (m_key == step.keys.size()) {
            m_key = 0;
            m_ticksInStep = 0;
            ++m_step;
        }
    }

    static void SendKey(wchar_t c)
    {
        INPUT inputs[2] = {};
        for (INPUT& input : inputs) {
            input.type = INPUT_KEYBOARD;
            // Enter is sent as its virtual key; every other character as a Unicode character with
            // KEYEVENTF_UNICODE.
            if (c == L'\r') {
                input.ki.wVk = VK_RETURN;
            } else {
                input.ki.wScan = c;
                input.ki.dwFlags = KEYEVENTF_UNICODE;
            }
        }
        // The second input is the same key released.
        inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, inputs, sizeof(INPUT));
    }

    CDialog& m_dialog;
    std::vector<Step> m_steps;
    size_t m_step = 0;
    size_t m_key = 0;
    int m_ticksInStep = 0;
    static RealKeysInDialog* s_current;
};

RealKeysInDialog* RealKeysInDialog::s_current = nullptr;

}  // namespace

// Typed with the keyboard: a number read only in part is refused and the editor
// stays; the corrected text is then stored.
TEST_F(VestuDocEditTest, TypedKeysInTheEditorAreRefusedOrStoredAsTyped)
{
    Set(L"v", REG_DWORD, Le(5, 4));
    std::wstring name, text;
    DWORD type = 0;
    CapturedBoxes boxes;
    std::unique_ptr<RealKeysInDialog> keys;
    ScriptedShowings script({[&](CDialog& d) {
        // The first step types 1e3 and Enter, which is refused; the second waits for that one box,
        // then types 0x10 and Enter, which stores 16.
        keys = std::make_unique<RealKeysInDialog>(
            d, std::vector<RealKeysInDialog::Step>{
                   {nullptr, IDC_VALUE_TEXT, L"1e3\r"},
                   {[&] { return boxes.Requests().size() == 1; }, IDC_VALUE_TEXT, L"0x10\r"},
               });
    }});

    // The corrected text is stored, so the edit reports a change.
    EXPECT_TRUE(m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type));

    ASSERT_TRUE(keys != nullptr);
    EXPECT_TRUE(keys->Done());
    EXPECT_EQ(1u, script.Shown());
    EXPECT_EQ(std::vector<std::wstring>{LoadStr(IDS_NOT_A_NUMBER) + L"1e3"}, boxes.Texts());
    EXPECT_EQ((StoredValue{true, REG_DWORD, Le(16, 4)}), Read(m_key, L"v"));
}

// A name longer than the registry takes (pasted into the name field, then Enter on
// the keyboard) is refused with the reason alone, and the editor opens again with
// the entries; nothing is written.
TEST_F(VestuDocEditTest, ANameTooLongIsRefusedOnceAndTheEditorOpensAgain)
{
    const std::wstring tooLong(16384, L'n');
    // The refusal the registry layer gives for this name is what the single box must show.
    const std::wstring refusal = CEzReg::CheckValueName(tooLong.c_str());
    ASSERT_FALSE(refusal.empty());
    struct Case {
        const char* name;
        const wchar_t* text;  // null: the data left as it is
    };
    const Case cases[] = {{"a new name alone", nullptr}, {"a new name and data", L"changed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(L"v", REG_SZ, Sz(L"kept"));
        std::wstring name, text, nameAgain;
        DWORD type = 0;
        CapturedBoxes boxes;
        std::unique_ptr<RealKeysInDialog> enter;
        ScriptedShowings script({[&](CDialog& d) {
                                     SetText(d, IDC_VALUE_NAME, tooLong);
                                     if (c.text != nullptr)
                                         SetText(d, IDC_VALUE_TEXT, c.text);
                                     // Enter from the keyboard in the name field, rather than a
                                     // BM_CLICK on OK.
                                     enter = std::make_unique<RealKeysInDialog>(
                                         d, std::vector<RealKeysInDialog::Step>{{nullptr, IDC_VALUE_NAME, L"\r"}});
                                 },
                                 [&](CDialog& d) {
                                     nameAgain = WindowText(d.GetDlgItem(IDC_VALUE_NAME));
                                     SendToItem(d, IDCANCEL, BM_CLICK);
                                 }});

        EXPECT_FALSE(m_doc.EditValue(m_key.Path().c_str(), L"v", name, text, type));

        // Two showings: the refused one, then the editor again with the entries.
        EXPECT_EQ(2u, script.Shown());
        EXPECT_EQ(std::vector<std::wstring>{refusal}, boxes.Texts());
        // Compared with == so that a failure does not print 16384 characters.
        EXPECT_TRUE(nameAgain == tooLong) << "the editor shows the name as typed";
        EXPECT_EQ(std::vector<std::wstring>{L"v"}, Names(m_key));
        EXPECT_EQ((StoredValue{true, REG_SZ, Sz(L"kept")}), Read(m_key, L"v"));
    }

    // The same long name through New Value is refused once and writes no value.
    CapturedBoxes boxes;
    std::unique_ptr<RealKeysInDialog> enter;
    ScriptedShowings script({[&](CDialog& d) {
        SetText(d, IDC_VALUE_NAME, tooLong);
        enter = std::make_unique<RealKeysInDialog>(d, std::vector<RealKeysInDialog::Step>{{nullptr, IDC_VALUE_NAME, L"\r"}});
    }});
    m_doc.NewValue(m_key.Path().c_str());
    EXPECT_EQ(2u, script.Shown());
    EXPECT_EQ(std::vector<std::wstring>{refusal}, boxes.Texts());
    EXPECT_EQ(std::vector<std::wstring>{L"v"}, Names(m_key));
}

TEST_F(VestuDocEditTest, RenamesKeepTheValueUnderTheNameAsTyped)
{
    struct Case {
        const char* name;
        const wchar_t* newName;
        std::vector<std::wstring> names;  // the key's value names after OK
    };
    const Case cases[] = {
        {"letter case only", L"Path", {L"Path"}},
        {"another name", L"other", {L"other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case wrote under "other".
        RegDeleteValueW(m_key.Key(), L"other");
        Set(L"path", REG_SZ, Sz(L"old"));
        std::wstring name, text;
        DWORD type = 0;
        CapturedBoxes boxes;
        ScriptedShowings script({[&](CDialog& d) {
            SetText(d, IDC_VALUE_NAME, c.newName);
            SetText(d, IDC_VALUE_TEXT, L"new");
            SendToItem(d, IDOK, BM_CLICK);
        }});

        EXPECT_TRUE(m_doc.EditValue(m_key.Path().c_str(), L"path", name, text, type));

        // The list of names is exact: the letter-case rename leaves "Path" alone, not both.
        EXPECT_EQ(c.names, Names(m_key));
        EXPECT_EQ((StoredValue{true, REG_SZ, Sz(L"new")}), Read(m_key, c.newName));
        EXPECT_EQ(c.newName, name);
        EXPECT_EQ(L"new", text);
        EXPECT_TRUE(boxes.Requests().empty());
    }
}

// The registry cannot be made to refuse the rename's write under Wine, so the
// write is made to fail through the registry layer's seam around that one call.
TEST_F(VestuDocEditTest, ACaseOnlyRenameWhoseWriteFailsKeepsTheValueAndSaysSo)
{
    Set(L"path", REG_SZ, Sz(L"old"));
    const auto original = seams::g_pfnCopySetValue;
    seams::g_pfnCopySetValue = [](HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                  DWORD size) -> LONG {
        if (wcscmp(name, L"Path") == 0)
            return ERROR_ACCESS_DENIED;
        return RegSetValueExW(key, name, reserved, type, data, size);
    };
    std::wstring name, text;
    DWORD type = 0;
    CapturedBoxes boxes;
    BOOL changed;
    {
        ScriptedShowings script({[&](CDialog& d) {
            SetText(d, IDC_VALUE_NAME, L"Path");
            SetText(d, IDC_VALUE_TEXT, L"new");
            SendToItem(d, IDOK, BM_CLICK);
        }});
        changed = m_doc.EditValue(m_key.Path().c_str(), L"path", name, text, type);
    }
    // Restored before the checks so later tests use the real call.
    seams::g_pfnCopySetValue = original;

    // The edit reports no change, the value keeps the name "path" with "new" as its data, and one
    // box is shown.
    EXPECT_FALSE(changed);
    EXPECT_EQ(std::vector<std::wstring>{L"path"}, Names(m_key));
    EXPECT_EQ((StoredValue{true, REG_SZ, Sz(L"new")}), Read(m_key, L"path"));
    ASSERT_EQ(1u, boxes.Requests().size());
}

TEST_F(VestuDocEditTest, ANameThatIsTakenIsSaidAndTheEditorReopensWithTheEntries)
{
    Set(L"a", REG_SZ, Sz(L"one"));
    Set(L"b", REG_SZ, Sz(L"two"));
    std::wstring name, text;
    DWORD type = 0;
    CapturedBoxes boxes;
    std::wstring nameAgain, textAgain;
    LRESULT dwordAgain = 0;
    ScriptedShowings script({[&](CDialog& d) {
                                 // "B" differs from the existing "b" only in letter case, and is
                                 // taken.
                                 SetText(d, IDC_VALUE_NAME, L"B");
                                 SetText(d, IDC_VALUE_TEXT, L"12");
                                 SendToItem(d, IDC_TYPE_DWORD, BM_CLICK);
                                 SendToItem(d, IDOK, BM_CLICK);
                             },
                             [&](CDialog& d) {
                                 nameAgain = WindowText(d.GetDlgItem(IDC_VALUE_NAME));
                                 textAgain = WindowText(d.GetDlgItem(IDC_VALUE_TEXT));
                                 dwordAgain = SendToItem(d, IDC_TYPE_DWORD, BM_GETCHECK);
                                 SendToItem(d, IDCANCEL, BM_CLICK);
                             }});

    EXPECT_FALSE(m_doc.EditValue(m_key.Path().c_str(), L"a", name, text, type));

    EXPECT_EQ(2u, script.Shown());
    // The box gives the name, a blank line and the fixed text, with the information icon.
    EXPECT_EQ(std::vector<std::wstring>{L"B\n\nThis value already exists"}, boxes.Texts());
    ASSERT_EQ(1u, boxes.Requests().size());
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes.Requests()[0].type & MB_ICONMASK);
    // The second showing opens with the name, text and type entered before.
    EXPECT_EQ(L"B", nameAgain);
    EXPECT_EQ(L"12", textAgain);
    EXPECT_EQ(BST_CHECKED, dwordAgain);
    // Neither value is changed.
    EXPECT_EQ((StoredValue{true, REG_SZ, Sz(L"one")}), Read(m_key, L"a"));
    EXPECT_EQ((StoredValue{true, REG_SZ, Sz(L"two")}), Read(m_key, L"b"));
}

TEST_F(VestuDocEditTest, AValueThatCannotBeReadOpensAsAnEmptyString)
{
    std::wstring name, text;
    DWORD type = 0;
    LRESULT stringChecked = 0;
    std::wstring shownText = L"-";
    // A value that does not exist opens with String checked and no text; OK then creates it.
    ScriptedShowings script({[&](CDialog& d) {
        stringChecked = SendToItem(d, IDC_TYPE_SZ, BM_GETCHECK);
        shownText = WindowText(d.GetDlgItem(IDC_VALUE_TEXT));
        SetText(d, IDC_VALUE_TEXT, L"made");
        SendToItem(d, IDOK, BM_CLICK);
    }});

    EXPECT_TRUE(m_doc.EditValue(m_key.Path().c_str(), L"missing", name, text, type));

    EXPECT_EQ(BST_CHECKED, stringChecked);
    EXPECT_EQ(L"", shownText);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ((StoredValue{true, REG_SZ, Sz(L"made")}), Read(m_key, L"missing"));
}

TEST_F(VestuDocEditTest, ATypeTheEditorCannotHandleOnlyOffersTheContact)
{
    Set(L"list", REG_RESOURCE_LIST, Bytes{1, 2, 3});
    std::wstring name, text;
    DWORD type = 0;
    // The one box is answered Cancel, and no editor is shown at all.
    CapturedBoxes boxes(IDCANCEL);
    ScriptedShowings script({});

    EXPECT_FALSE(m_doc.EditValue(m_key.Path().c_str(), L"list", name, text, type));

    EXPECT_EQ(0u, script.Shown());
    ASSERT_EQ(1u, boxes.Requests().size());
    wchar_t expected[512] = {};
    // The expected text is loaded from the same resource into a 512-character buffer.
    LoadStringW(AfxGetResourceHandle(), IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE, expected, 512);
    EXPECT_EQ(expected, boxes.Texts()[0]);
}

TEST_F(VestuDocEditTest, NewValueProposesAFreeNameAndStoresUnderTheChosenOne)
{
    struct Case {
        const char* name;
        std::vector<const wchar_t*> existing;  // names present before ("" the default value)
        const wchar_t* proposed;
    };
    // The proposal is the first free name of "", New Value, New Value 1, New Value 2; with no
    // default value, "" is proposed even though New Value exists.
    const Case cases[] = {
        {"no default value", {L"New Value"}, L""},
        {"default value", {L""}, L"New Value"},
        {"default value and New Value", {L"", L"New Value"}, L"New Value 1"},
        {"default value and New Value and New Value 1", {L"", L"New Value", L"New Value 1"}, L"New Value 2"},
    };
    CHintView view;
    // The view is added so the document's hints reach it; it is removed after the cases.
    m_doc.AddView(&view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearValues();
        for (const wchar_t* n : c.existing)
            Set(n, REG_SZ, Sz(L"x"));
        view.m_hints.clear();
        std::wstring proposed = L"-";
        std::wstring key;
        ScriptedShowings script({[&](CDialog& d) {
            proposed = WindowText(d.GetDlgItem(IDC_VALUE_NAME));
            key = WindowText(d.GetDlgItem(IDC_VALUE_KEY));
            SetText(d, IDC_VALUE_TEXT, L"5");
            SendToItem(d, IDC_TYPE_DWORD, BM_CLICK);
            SendToItem(d, IDOK, BM_CLICK);
        }});

        m_doc.NewValue(m_key.Path().c_str());

        EXPECT_EQ(c.proposed, proposed);
        EXPECT_EQ(m_key.Path(), key);
        EXPECT_EQ((StoredValue{true, REG_DWORD, Le(5, 4)}), Read(m_key, c.proposed));
        // Each new value sends HINT_VALUE_ADDED exactly once.
        EXPECT_EQ(std::vector<LPARAM>{HINT_VALUE_ADDED}, view.m_hints);
    }
    m_doc.RemoveView(&view);
}

TEST_F(VestuDocEditTest, NewValueUnderATakenNameAsksAgainAndCancelWritesNothing)
{
    Set(L"", REG_SZ, Sz(L"default"));
    Set(L"taken", REG_SZ, Sz(L"keep"));
    CapturedBoxes boxes;
    ScriptedShowings script({[&](CDialog& d) {
                                 // "TAKEN" differs from "taken" only in letter case and is
                                 // refused; Cancel on the next showing writes nothing.
                                 SetText(d, IDC_VALUE_NAME, L"TAKEN");
                                 SetText(d, IDC_VALUE_TEXT, L"lost");
                                 SendToItem(d, IDOK, BM_CLICK);
                             },
                             [&](CDialog& d) { SendToItem(d, IDCANCEL, BM_CLICK); }});

    m_doc.NewValue(m_key.Path().c_str());

    EXPECT_EQ(2u, script.Shown());
    EXPECT_EQ(std::vector<std::wstring>{L"TAKEN\n\nThis value already exists"}, boxes.Texts());
    EXPECT_EQ((StoredValue{true, REG_SZ, Sz(L"keep")}), Read(m_key, L"taken"));
    // Only the default value and "taken" remain.
    EXPECT_EQ(2u, Names(m_key).size());
}

TEST_F(VestuDocEditTest, NewValueAtTheComputerLevelShowsNothing)
{
    ScriptedShowings script({});
    // With no key, New Value shows no editor.
    m_doc.NewValue(nullptr);
    EXPECT_EQ(0u, script.Shown());
}
