// Keys dragged with the real mouse between processes and out of the tree: from
// another instance of the program (a child process dragging an item list) onto a
// key of this tree, and from this tree onto a drop target of the test's own that
// takes the shell's file list and reads the registry shortcut file.
#include "tests/app/DragFixture.h"

#include "document/RegItemList.h"
#include "framework/Archive.h"
#include "framework/Format.h"
#include "framework/OleDataObject.h"
#include "framework/OleDropTarget.h"

#include <shellapi.h>

#include <atomic>
#include <thread>
#include <cwchar>

namespace treecommandstest {
namespace {

// The other instance: argument "x y tree item path", the end point in the
// environment. It drags the key at path as the tree's drag source does, starting at
// (x, y) on a window of its own, and releases the button at the end point once the
// other process's tree highlights the item.
const testsupport::RegisterChildRole g_dragRole(L"tree-drag-key", [](const std::wstring& argument) {
    POINT start = {};
    unsigned long long tree = 0, item = 0;
    int pathStart = 0;
    if (swscanf(argument.c_str(), L"%ld %ld %llx %llx %n", &start.x, &start.y, &tree, &item, &pathStart) != 4 ||
        pathStart <= 0)
        return 2;
    const std::wstring path = argument.substr(static_cast<size_t>(pathStart));
    HWND spot = SpotWindow(start);
    const DWORD uiThread = GetCurrentThreadId();
    HWND treeWnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(tree));
    std::atomic<bool> done{false};
    std::thread helper([&] {
        testsupport::SendMouse(MOUSEEVENTF_MOVE, start);
        testsupport::SendMouse(MOUSEEVENTF_LEFTDOWN, start);
        // The drag loop has the mouse once its window has the capture.
        GUITHREADINFO info = {sizeof(info)};
        const DWORD begin = GetTickCount();
        while (GetTickCount() - begin < 10000 &&
               !(GetGUIThreadInfo(uiThread, &info) && info.hwndCapture != nullptr && info.hwndCapture != spot))
            Sleep(10);
        POINT to = {};
        // The end point travels in the process's environment, set by the parent.
        wchar_t text[64] = L"";
        GetEnvironmentVariableW(L"TOLVAREN_DRAG_TO", text, 64);
        swscanf(text, L"%ld %ld", &to.x, &to.y);
        for (int shake = 0; GetTickCount() - begin < 20000; ++shake) {
            testsupport::SendMouse(MOUSEEVENTF_MOVE, POINT{to.x + (shake & 1), to.y});
            DWORD_PTR highlighted = 0;
            if (SendMessageTimeoutW(treeWnd, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0, SMTO_BLOCK, 1000, &highlighted) &&
                highlighted == item)
                break;
            Sleep(20);
        }
        testsupport::SendMouse(MOUSEEVENTF_LEFTUP, to);
        done = true;
    });
    // The press reaches this thread's window first; the drag starts with it held.
    testsupport::PumpUntil([] { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }, 10000);
    CRegItemList list;
    list.AddKey(path.c_str());
    const DWORD effect = list.DoDragDrop(DROPEFFECT_MOVE | DROPEFFECT_COPY);
    testsupport::PumpUntil([&] { return done.load(); }, 25000);
    helper.join();
    DestroyWindow(spot);
    return effect == DROPEFFECT_MOVE ? 0 : 3;
});

// A drop target as a folder window would be: it asks for the shell's id list and
// then for the file list, and keeps the first file's name and bytes.
class FileDropTarget : public CDropTargetClient {
public:
    DWORD OnDragEnter(COleDataObject* data, DWORD keyState, POINT point) override
    {
        return OnDragOver(data, keyState, point);
    }
    DWORD OnDragOver(COleDataObject* data, DWORD, POINT) override
    {
        // The shell's formats are rendered once the id list is asked for.
        if (!data->IsDataAvailable(g_cfShellIDList))
            return DROPEFFECT_NONE;
        m_over = true;
        return DROPEFFECT_COPY;
    }
    BOOL OnDrop(COleDataObject* data, DWORD, POINT) override
    {
        if (HGLOBAL ids = data->GetGlobalData(g_cfShellIDList))
            GlobalFree(ids);
        HGLOBAL files = data->GetGlobalData(CF_HDROP);
        if (files == nullptr)
            return FALSE;
        wchar_t name[MAX_PATH] = L"";
        m_count = DragQueryFileW(static_cast<HDROP>(files), 0xFFFFFFFF, nullptr, 0);
        DragQueryFileW(static_cast<HDROP>(files), 0, name, MAX_PATH);
        GlobalFree(files);
        m_file = name;
        HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            BYTE buffer[4096];
            DWORD read = 0;
            if (ReadFile(file, buffer, sizeof(buffer), &read, nullptr))
                m_bytes.assign(buffer, buffer + read);
            CloseHandle(file);
        }
        return TRUE;
    }

    std::atomic<bool> m_over{false};
    UINT m_count = 0;
    std::wstring m_file;
    testsupport::Bytes m_bytes;
};

using TreeDragOutTest = DragTest;

TEST_F(TreeDragOutTest, AKeyDraggedFromAnotherInstanceIsMovedOntoTheKeyUnderTheCursor)
{
    OpenWithSourceAndTarget(L"Src");
    testsupport::CapturedBoxes yes(IDYES);
    HTREEITEM target = Item(L"Dst");
    const POINT to = ScreenPointOf(target);
    const POINT from = BesideTheWindow();
    SetEnvironmentVariableW(L"TOLVAREN_DRAG_TO", Format(L"%ld %ld", to.x, to.y).c_str());
    HANDLE child = testsupport::StartChildRole(
        L"tree-drag-key", Format(L"%ld %ld %I64x %I64x %s", from.x, from.y,
                                 static_cast<ULONGLONG>(reinterpret_cast<ULONG_PTR>(m_tree->m_hWnd)),
                                 static_cast<ULONGLONG>(reinterpret_cast<ULONG_PTR>(target)), PathOf(L"Src").c_str()));
    SetEnvironmentVariableW(L"TOLVAREN_DRAG_TO", nullptr);
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(testsupport::PumpUntil([child] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, 40000));
    DWORD exitCode = 1;
    GetExitCodeProcess(child, &exitCode);
    CloseHandle(child);
    EXPECT_EQ(0u, exitCode) << "the other instance's drag did not end in a move";
    ASSERT_EQ(1u, yes.Requests().size()) << yes.Texts().back();
    EXPECT_EQ(0u, yes.Texts()[0].find(L"Move \"Src\" from ")) << yes.Texts()[0];
    EXPECT_TRUE(KeyExists(PathOf(L"Dst\\Src\\Sub")));
    EXPECT_FALSE(KeyExists(PathOf(L"Src")));
}

TEST_F(TreeDragOutTest, AKeyDraggedOutBecomesAShortcutFileOfItsPath)
{
    OpenWithSourceAndTarget(L"Src");
    FileDropTarget client;
    const POINT to = BesideTheWindow();
    HWND spot = SpotWindow(to);
    ASSERT_NE(nullptr, spot);
    COleDropTarget dropTarget;
    ASSERT_TRUE(dropTarget.Register(spot, &client));
    testsupport::MouseDragPlan plan;
    plan.from = ScreenPointOf(Item(L"Src"));
    plan.to = to;
    plan.overTarget = [&client] { return client.m_over.load(); };
    EXPECT_TRUE(testsupport::RunMouseDrag(plan, 15000));
    dropTarget.Revoke();
    DestroyWindow(spot);

    EXPECT_EQ(1u, client.m_count);
    const std::wstring name = client.m_file.substr(client.m_file.rfind(L'\\') + 1);
    EXPECT_EQ(0, _wcsicmp(name.c_str(), L"Src.s2r")) << client.m_file;
    std::vector<BYTE> expected;
    {
        CArchive archive(expected);
        archive << PathOf(L"Src");
    }
    EXPECT_EQ(expected, client.m_bytes);
    // A copy out leaves the key and its item where they were.
    EXPECT_TRUE(KeyExists(PathOf(L"Src\\Sub")));
    EXPECT_NE(nullptr, Item(L"Src"));
    if (!client.m_file.empty())
        DeleteFileW(client.m_file.c_str());
}

}  // namespace
}  // namespace treecommandstest
