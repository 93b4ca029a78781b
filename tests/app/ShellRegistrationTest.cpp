// The shell registration of the shortcut file type and the "reg:" scheme, written
// under a scratch classes key in place of the current user's classes.
#include "app/ShellRegistration.h"

#include "framework/DocTemplate.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "res/resource.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class ShellRegistrationTest : public testing::Test {
protected:
    ShellRegistrationTest() : m_classes(L"Classes")
    {
        wchar_t program[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        m_program = program;
    }

    // A registration under the scratch key that counts its shell notifications.
    std::unique_ptr<CShellRegistration> NewRegistration()
    {
        auto registration = std::make_unique<CShellRegistration>(m_classes.SubPath().c_str());
        registration->m_notifyShell = [this] { ++m_notifications; };
        return registration;
    }

    // A REG_SZ value below the scratch classes key; nothing when missing or of another type.
    std::optional<std::wstring> ReadString(const std::wstring& subKey, const wchar_t* name = nullptr)
    {
        wchar_t data[1024] = {};
        DWORD type = 0;
        DWORD size = sizeof(data) - sizeof(wchar_t);
        if (RegGetValueW(m_classes.Key(), subKey.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            return std::nullopt;
        return std::wstring(data);
    }

    ULONGLONG LastWrite(const std::wstring& subKey)
    {
        CRegKey key;
        FILETIME time = {};
        if (RegOpenKeyExW(m_classes.Key(), subKey.c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS ||
            RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, &time) != ERROR_SUCCESS)
            return 0;
        return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    }

    // Every entry a start leaves for one type key.
    void ExpectTypeKey(const std::wstring& typeId)
    {
        SCOPED_TRACE(testing::PrintToString(typeId));
        EXPECT_EQ(L"Registry Shortcut", ReadString(typeId).value_or(L"(missing)"));
        EXPECT_EQ(L"\"" + m_program + L"\" \"%1\"", ReadString(typeId + L"\\shell\\open\\command").value_or(L"(missing)"));
        EXPECT_EQ(m_program, ReadString(typeId + L"\\DefaultIcon").value_or(L"(missing)"));
        for (const wchar_t* name : {L"URL Protocol", L"IsShortcut", L"NeverShowExt"})
            EXPECT_EQ(L"", ReadString(typeId, name).value_or(L"(missing)")) << testing::PrintToString(name);
    }

    testsupport::ScratchKey m_classes;
    std::wstring m_program;
    int m_notifications = 0;
};

TEST_F(ShellRegistrationTest, FirstStartWritesEverythingAndNotifiesOnce)
{
    EXPECT_TRUE(NewRegistration()->RegisterAll(L"tolvaren", L".s2r"));

    ExpectTypeKey(L"tolvaren");
    ExpectTypeKey(L"reg");
    EXPECT_EQ(L"tolvaren", ReadString(L".s2r").value_or(L"(missing)"));
    EXPECT_EQ(1, m_notifications);
}

TEST_F(ShellRegistrationTest, LaterStartRewritesOnlyTheThreeValuesAndStaysQuiet)
{
    NewRegistration()->RegisterAll(L"tolvaren", L".s2r");
    ASSERT_EQ(1, m_notifications);
    // A missing one of the three values comes back; the defaults are left untouched.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyValueW(m_classes.Key(), L"reg", L"IsShortcut"));
    const ULONGLONG iconWritten = LastWrite(L"tolvaren\\DefaultIcon");
    const ULONGLONG commandWritten = LastWrite(L"reg\\shell\\open\\command");
    Sleep(30);

    EXPECT_FALSE(NewRegistration()->RegisterAll(L"tolvaren", L".s2r"));

    EXPECT_EQ(1, m_notifications);
    ExpectTypeKey(L"reg");
    EXPECT_EQ(iconWritten, LastWrite(L"tolvaren\\DefaultIcon"));
    EXPECT_EQ(commandWritten, LastWrite(L"reg\\shell\\open\\command"));
}

TEST_F(ShellRegistrationTest, NewIconOrExtensionAloneNotifies)
{
    struct Case {
        const wchar_t* changedKey;  // default value rewritten by someone else before the start
        BOOL notifies;
    };
    const Case cases[] = {
        {L"reg\\DefaultIcon", TRUE},
        {L".s2r", TRUE},
        {L"tolvaren", FALSE},  // the type's name: written back, but the shell shows nothing new
        {L"tolvaren\\shell\\open\\command", FALSE},
    };
    NewRegistration()->RegisterAll(L"tolvaren", L".s2r");
    for (const Case& c : cases) {
        m_notifications = 0;
        ASSERT_TRUE(m_classes.SetString(c.changedKey, nullptr, L"c:\\elsewhere\\other.exe"));
        EXPECT_EQ(c.notifies, NewRegistration()->RegisterAll(L"tolvaren", L".s2r")) << testing::PrintToString(c.changedKey);
        EXPECT_EQ(c.notifies ? 1 : 0, m_notifications);
        EXPECT_NE(L"c:\\elsewhere\\other.exe", ReadString(c.changedKey).value_or(L""));
    }
}

TEST_F(ShellRegistrationTest, DefaultIsWrittenOnlyWhenItDiffersIgnoringCase)
{
    struct Case {
        const wchar_t* stored;  // null: key missing
        DWORD storedType;
        BOOL written;
        const wchar_t* after;
    };
    const std::wstring longText(300, L'x');  // longer than the 260 characters read back
    const Case cases[] = {
        {nullptr, REG_SZ, TRUE, L"Registry Shortcut"},
        {L"Registry Shortcut", REG_SZ, FALSE, L"Registry Shortcut"},
        {L"registry SHORTCUT", REG_SZ, FALSE, L"registry SHORTCUT"},  // kept as stored
        {L"Registry Shortcuts", REG_SZ, TRUE, L"Registry Shortcut"},
        {L"", REG_SZ, TRUE, L"Registry Shortcut"},
        {longText.c_str(), REG_SZ, TRUE, L"Registry Shortcut"},
    };
    auto registration = NewRegistration();
    int row = 0;
    for (const Case& c : cases) {
        const std::wstring subKey = Format(L"Type%d", row++);
        if (c.stored != nullptr) {
            ASSERT_TRUE(m_classes.SetString(subKey, nullptr, c.stored));
        }
        EXPECT_EQ(c.written, registration->SetClassesRootDefault(subKey.c_str(), L"Registry Shortcut")) << row;
        EXPECT_EQ(c.after, ReadString(subKey).value_or(L"(missing)")) << row;
    }
    EXPECT_EQ(0, m_notifications);  // only the whole registration tells the shell
}

TEST_F(ShellRegistrationTest, TemplateWithoutTypeIdRegistersTheSchemeOnly)
{
    EXPECT_TRUE(NewRegistration()->RegisterAll(L"", L".s2r"));
    ExpectTypeKey(L"reg");
    EXPECT_FALSE(ReadString(L".s2r"));
    EXPECT_EQ(1, m_notifications);
}

TEST_F(ShellRegistrationTest, RegistersTheTypeTheDocumentStringNames)
{
    CSingleDocTemplate docTemplate(IDR_MAINFRAME, nullptr, nullptr, nullptr);
    std::wstring typeId;
    ASSERT_TRUE(docTemplate.GetDocString(typeId, CDocTemplate::regFileTypeId));

    auto registration = NewRegistration();
    EXPECT_TRUE(RegisterDocumentTypes(docTemplate, *registration));

    ExpectTypeKey(typeId);
    ExpectTypeKey(L"reg");
    EXPECT_EQ(typeId, ReadString(L".s2r").value_or(L"(missing)"));
    EXPECT_EQ(1, m_notifications);
}

TEST_F(ShellRegistrationTest, UnopenableClassesKeyWritesNothing)
{
    // A classes key that cannot be opened or created (its name is longer than the
    // registry allows): the program goes on without the registration.
    const std::wstring tooLong = m_classes.SubPath() + L"\\" + std::wstring(300, L'k');
    CShellRegistration registration(tooLong.c_str());
    registration.m_notifyShell = [this] { ++m_notifications; };
    EXPECT_FALSE(registration.RegisterAll(L"tolvaren", L".s2r"));
    EXPECT_EQ(0, m_notifications);
}

}  // namespace
