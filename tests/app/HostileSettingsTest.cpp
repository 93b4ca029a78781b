// Every setting of the program damaged in one way at a time (wrong type, empty,
// huge, negative, zero, random bytes), then a start and a close: the window comes
// at once, can be used, and what the close saves is something a usable window has.
#include "app/MainFrame.h"
#include "core/AppExit.h"
#include "core/Options.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/Format.h"
#include "registry/ChngMntr.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;

struct Setting {
    const wchar_t* section;
    const wchar_t* entry;
    bool text;  // the program stores a text here, else a number
};

// The settings the program reads at start or writes at close.
const Setting kSettings[] = {
    {L"MainWindow", L"SaveWindowLayoutOnExit", false},
    {L"MainWindow", L"x", false},
    {L"MainWindow", L"y", false},
    {L"MainWindow", L"cx", false},
    {L"MainWindow", L"cy", false},
    {L"MainWindow", L"LeftPaneWidth", false},
    {L"MainWindow", L"LeftPaneHeight", false},
    {L"Toolbar", L"Visible", false},
    {L"GoBar", L"Visible", false},
    {L"Bars-Summary", L"Bars", false},
    {L"Bars-Bar0", L"BarID", false},
    {L"Bars-Bar0", L"Visible", false},
    {L"Bars-Bar1", L"BarID", false},
    {L"Bars-Bar1", L"Visible", false},
    {L"RightPane", L"Name", false},
    {L"RightPane", L"Type", false},
    {L"RightPane", L"Data", false},
    {L"RightPane", L"Info", false},
    {L"RightPane", L"0", false},
    {L"RightPane", L"3", false},
    {L"SearchPane", L"Name", false},
    {L"SearchPane", L"Location", false},
    {L"SearchPane", L"4", false},
    {L"Options", L"RestoreLastKey", false},
    {L"Options", L"UseAutoAppendForValueData", false},
    {L"Options", L"UseAutoSuggestForValueData", false},
    {L"Numbers", L"Format", false},
    {L"RecentPath", L"Index", false},
    {L"RecentPath", L"0", true},
    {L"RecentPath", L"1", true},
    {L"RecentGoTo", L"0", true},
    {L"Recent File List", L"File1", true},
    {L"Recent File List", L"File2", true},
};

const wchar_t* const kSections[] = {L"MainWindow", L"Toolbar",    L"GoBar",      L"Bars-Summary", L"Bars-Bar0",
                                    L"Bars-Bar1",  L"Bars-Bar2",  L"Bars-Bar3",  L"Bars-Bar4",    L"RightPane",
                                    L"SearchPane", L"Options",    L"Numbers",    L"RecentPath",   L"RecentGoTo",
                                    L"Recent File List"};

enum class Damage { WrongType, Empty, Huge, Negative, Zero, RandomBytes };

struct Stored {
    DWORD type;
    Bytes data;
};

Bytes Dword(DWORD value)
{
    return testsupport::Le(value, 4);
}

// The same bytes in every run: a fixed seed.
Bytes RandomBytes(size_t count, unsigned seed)
{
    Bytes bytes(count);
    for (BYTE& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<BYTE>(seed >> 16);
    }
    return bytes;
}

Stored Damaged(const Setting& setting, Damage damage, unsigned seed)
{
    switch (damage) {
    case Damage::WrongType:
        return setting.text ? Stored{REG_DWORD, Dword(12)} : Stored{REG_SZ, testsupport::Sz(L"12")};
    case Damage::Empty:
        return setting.text ? Stored{REG_SZ, testsupport::Sz(L"")} : Stored{REG_BINARY, Bytes()};
    case Damage::Huge:
        // A text longer than any path; a number beyond any window.
        return setting.text ? Stored{REG_SZ, testsupport::Sz(std::wstring(70000, L'N'))}
                            : Stored{REG_DWORD, Dword(0x7FFFFFFF)};
    case Damage::Negative:
        return setting.text ? Stored{REG_SZ, testsupport::Sz(L"-1")}
                            : Stored{REG_DWORD, Dword(static_cast<DWORD>(-100000))};
    case Damage::Zero:
        return setting.text ? Stored{REG_SZ, testsupport::Sz(L"0")} : Stored{REG_DWORD, Dword(0)};
    case Damage::RandomBytes:
        return Stored{REG_BINARY, RandomBytes(64, seed)};
    }
    return {};
}

class HostileSettingsTest : public testsupport::CMainWindowTest {
protected:
    HostileSettingsTest() : CMainWindowTest({std::begin(kSections), std::end(kSections)}) {}

    void TearDown() override
    {
        CMainWindowTest::TearDown();
        // What the start read from the damaged settings goes with them.
        m_app->LoadStdProfileSettings(10);
        COptions::LoadNumberFormat();
    }

    void Write(const Setting& setting, const Stored& stored)
    {
        HKEY key = nullptr;
        const std::wstring path = m_app->GetSettingsKeyPath() + L"\\" + setting.section;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                                 nullptr, &key, nullptr));
        RegSetValueExW(key, setting.entry, 0, stored.type, stored.data.empty() ? nullptr : stored.data.data(),
                       static_cast<DWORD>(stored.data.size()));
        RegCloseKey(key);
    }

    // The number saved, or nothing when the close saved none there.
    std::optional<int> SavedInt(const wchar_t* section, const wchar_t* entry)
    {
        constexpr int kAbsent = 0x5A5A5A5A;
        const int value = static_cast<int>(m_app->GetProfileInt(section, entry, kAbsent));
        return value == kAbsent ? std::nullopt : std::optional<int>(value);
    }

    // Starts as the program does without an argument: the settings are read by the
    // application, the document (its history), the frame and the panes.
    CMainFrame* Start()
    {
        Discard();
        m_app->LoadStdProfileSettings(10);
        COptions::LoadNumberFormat();
        m_template = std::make_unique<testsupport::CMainWindowTemplate>(std::nullopt);
        if (m_template->OpenDocumentFile(nullptr, FALSE, FALSE) == nullptr)
            return nullptr;
        CMainFrame* frame = m_template->Frame();
        frame->ShowWindow(SW_SHOWNOACTIVATE);
        testsupport::DrainMessages();
        return frame;
    }

    void Close(CMainFrame* frame)
    {
        CloseMainWindow(frame);
        WaitForMonitorThreads(5000);
        Discard();
    }
};

SIZE SizeOf(HWND hwnd)
{
    RECT rect = {};
    GetWindowRect(hwnd, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

TEST_F(HostileSettingsTest, EverySettingDamagedStillGivesAUsableWindowAndASaneSave)
{
    struct Case {
        const char* what;
        Damage damage;
    };
    const Case cases[] = {
        {"wrong type", Damage::WrongType}, {"empty", Damage::Empty}, {"huge", Damage::Huge},
        {"negative", Damage::Negative},    {"zero", Damage::Zero},   {"random bytes", Damage::RandomBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSettings();
        unsigned seed = 7;
        for (const Setting& setting : kSettings)
            Write(setting, Damaged(setting, c.damage, seed++));

        // The bound tells a hang from a slow machine; a healthy start takes well
        // under a second here.
        const DWORD start = GetTickCount();
        CMainFrame* frame = Start();
        ASSERT_NE(nullptr, frame);
        EXPECT_LT(GetTickCount() - start, 10000u);

        // Usable: a window of a size one can work in, both panes there, the roots shown.
        EXPECT_TRUE(::IsWindowVisible(*frame));
        const SIZE window = SizeOf(*frame);
        EXPECT_GE(window.cx, CMainFrame::kMinWindowWidth);
        EXPECT_GE(window.cy, CMainFrame::kMinWindowHeight);
        CLeftView* tree = frame->GetLeftView();
        CVestuView* list = frame->GetListView();
        ASSERT_NE(nullptr, tree);
        ASSERT_NE(nullptr, list);
        EXPECT_GE(SizeOf(*tree).cx, CMainFrame::kMinPaneSize);
        EXPECT_GE(SizeOf(*tree).cy, CMainFrame::kMinPaneSize);
        EXPECT_GE(SizeOf(*list).cx, CMainFrame::kMinPaneSize);
        EXPECT_EQ(5, tree->CountChildren(nullptr));
        ASSERT_NE(nullptr, m_template->Document());
        EXPECT_LE(wcslen(m_template->Document()->GetPath()), 32767u);

        // Whatever is found after the close, the close wrote.
        ClearSettings();
        Close(frame);

        // Sane: what was saved could come from a usable window.
        for (const wchar_t* entry : {L"cx", L"cy"}) {
            if (auto value = SavedInt(L"MainWindow", entry)) {
                EXPECT_GE(*value, entry[1] == L'x' ? CMainFrame::kMinWindowWidth : CMainFrame::kMinWindowHeight);
                EXPECT_LE(*value, CMainFrame::kMaxWindowExtent);
            }
        }
        for (const wchar_t* entry : {L"LeftPaneWidth", L"LeftPaneHeight"}) {
            if (auto value = SavedInt(L"MainWindow", entry)) {
                const int whole = HIWORD(static_cast<DWORD>(*value));
                const int part = LOWORD(static_cast<DWORD>(*value));
                EXPECT_GE(part, CMainFrame::kMinPaneSize) << entry;
                EXPECT_LE(part, whole - CMainFrame::kMinPaneSize) << entry;
            }
        }
        for (const wchar_t* section : {L"Toolbar", L"GoBar"}) {
            if (auto value = SavedInt(section, L"Visible")) {
                EXPECT_TRUE(*value == 0 || *value == 1) << section;
            }
        }
        if (auto bars = SavedInt(L"Bars-Summary", L"Bars")) {
            EXPECT_GE(*bars, 0);
            EXPECT_LE(*bars, 8);
        }
        for (const wchar_t* column : {L"Name", L"Type", L"Data", L"Info"}) {
            if (auto width = SavedInt(L"RightPane", column)) {
                EXPECT_GE(*width, 20) << column;
                EXPECT_LE(*width, 32767) << column;
            }
        }
        if (auto index = SavedInt(L"RecentPath", L"Index")) {
            EXPECT_GE(*index, 0);
            EXPECT_LT(*index, 32);
        }
    }
}
