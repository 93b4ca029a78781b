// The frame's hive commands through the real main window: the current key saved as a
// hive file, the file loaded back under a root, the document going there.
#include "app/MainFrame.h"
#include "document/VestuDoc.h"
#include "framework/FileDialog.h"
#include "framework/Format.h"
#include "registry/EzReg.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Saves to a file in the temp folder named by the process id; for process 4242 it is
// "TolvarenHive4242.dat". TearDown unloads any hive a test loaded and deletes the file.
class HiveCommandsTest : public CMainWindowTest {
protected:
    HiveCommandsTest() : CMainWindowTest({L"RecentPath"}) {}
    void SetUp() override
    {
        CMainWindowTest::SetUp();
        wchar_t folder[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, folder);
        // The process id in the name keeps runs in separate processes from sharing one file.
        m_fileName = Format(L"TolvarenHive%lu.dat", GetCurrentProcessId());
        m_file = std::wstring(folder) + m_fileName;
        // Deleted first, so a file left from an earlier run cannot satisfy the checks that the
        // save created it.
        DeleteFileW(m_file.c_str());
        // The value under Src\\Inner is read back from the loaded hive to show that the save
        // carried the subkeys.
        ASSERT_TRUE(m_key.SetString(L"Src\\Inner", L"text", L"hive data"));
    }
    void TearDown() override
    {
        CMainWindowTest::TearDown();
        // Only the load test sets m_loaded; empty means no hive to unload.
        if (!m_loaded.empty()) {
            CEzReg hive(m_loaded);
            EXPECT_TRUE(hive.UnloadHive()) << "the loaded hive stays under " << std::string(m_loaded.begin(), m_loaded.end());
        }
        DeleteFileW(m_file.c_str());
    }

    // Runs the command with the file dialog answering path (or cancelled when empty);
    // the requests the dialog got.
    std::vector<FileDialogRequest> Run(CMainFrame* frame, UINT command, const std::wstring& path)
    {
        // The handler records each request and answers with path. For an empty path it returns
        // FALSE, as a cancelled dialog does.
        std::vector<FileDialogRequest> requests;
        FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest& request, std::wstring& chosen) {
            requests.push_back(request);
            chosen = path;
            return path.empty() ? FALSE : TRUE;
        });
        // SendMessage runs the command before returning, so the requests are complete when the
        // handler is restored.
        frame->SendMessage(WM_COMMAND, command, 0);
        SetFileDialogHandler(std::move(previous));
        return requests;
    }

    ScratchKey m_key{L"HiveCommands"};
    std::wstring m_fileName;
    std::wstring m_file;
    std::wstring m_loaded;
};

}  // namespace

TEST_F(HiveCommandsTest, TheCurrentKeyIsSavedAsAHiveAndLoadedBackWhereTheDocumentGoes)
{
    CMainFrame* frame = OpenWindow(m_key.Path() + L"\\Src");
    ASSERT_NE(nullptr, frame);
    CapturedBoxes boxes;

    const std::vector<FileDialogRequest> save = Run(frame, ID_SAVE_AS_HIVE, m_file);
    ASSERT_EQ(1u, save.size());
    EXPECT_FALSE(save[0].openFileDialog);
    // The proposed file name is the current key's last part, "Src".
    EXPECT_EQ(L"Src", save[0].fileName);
    EXPECT_EQ(L"", save[0].defaultExt);
    EXPECT_EQ(L"All Files (*.*)|*.*||", save[0].filter);
    EXPECT_EQ(static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), save[0].flags);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_file.c_str()));

    // Loaded from below CURRENT_USER: the hive goes under LOCAL_MACHINE, named by its file.
    const std::vector<FileDialogRequest> load = Run(frame, ID_LOAD_HIVE, m_file);
    ASSERT_EQ(1u, load.size());
    EXPECT_TRUE(load[0].openFileDialog);
    EXPECT_EQ(L"", load[0].fileName);
    EXPECT_EQ(L"All Files (*.*)|*.*|DAT Files (*.dat)|*.dat||", load[0].filter);
    // Set as soon as the load is checked, so TearDown unloads the hive even if a later check
    // fails.
    m_loaded = L"LOCAL_MACHINE\\" + m_fileName;
    EXPECT_EQ(m_loaded, m_template->Document()->GetPath());
    EXPECT_TRUE(boxes.Texts().empty());
    {
        // Inner appears under the loaded hive with its value.
        CEzReg inner(m_loaded + L"\\Inner");
        ASSERT_TRUE(inner.QueryValue(L"text"));
        EXPECT_EQ(L"hive data", inner.GetValueText());
    }
    Discard();
}

TEST_F(HiveCommandsTest, ACancelledDialogChangesNothing)
{
    CMainFrame* frame = OpenWindow(m_key.Path() + L"\\Src");
    ASSERT_NE(nullptr, frame);
    // A cancelled dialog is still shown once per command, but neither the file nor the document's
    // path changes.
    EXPECT_EQ(1u, Run(frame, ID_SAVE_AS_HIVE, L"").size());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(m_file.c_str()));
    EXPECT_EQ(1u, Run(frame, ID_LOAD_HIVE, L"").size());
    EXPECT_EQ(m_key.Path() + L"\\Src", m_template->Document()->GetPath());
    Discard();
}
