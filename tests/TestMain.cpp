// Test entry point: the tests run inside a real application object whose
// settings live below the run's own key, which is removed at the end.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include "framework/App.h"
#include "framework/OleDataSource.h"
#include "tests/TestSupport.h"

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp(L"Tolvaren") {}
};

void RemoveRunKey()
{
    const std::wstring& runKey = testsupport::RunKeyPath();
    RegDeleteTreeW(HKEY_CURRENT_USER, runKey.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, runKey.c_str());
    // The parent goes too once no other test run uses it.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TolvarenTests");
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&icc);
    OleInitialize(nullptr);

    CTestApp app;
    // Settings go to Software\TolvarenTests\<pid>\Tolvaren instead of the user's own.
    std::wstring company = testsupport::RunKeyPath().substr(wcslen(L"Software\\"));
    app.SetRegistryKey(company.c_str());

    int childResult = 0;
    if (testsupport::RunChildRoleIfAsked(argc, argv, childResult)) {
        COleDataSource::FlushClipboard();  // what the child copied outlives it
        RemoveRunKey();
        OleUninitialize();
        return childResult;
    }

    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();

    RemoveRunKey();
    OleUninitialize();
    return result;
}
