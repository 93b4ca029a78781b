#include "app/VestuApp.h"

CVestuApp::CVestuApp() : CWinApp(L"Tolvaren") {}

BOOL CVestuApp::InitInstance()
{
    SetRegistryKey(L"Karsel");
    const wchar_t* cls = CWnd::RegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                                                reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    if (!m_wndMain.CreateEx(0, cls, L"Tolvaren", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr))
        return FALSE;
    m_pMainWnd = &m_wndMain;
    m_wndMain.ShowWindow(m_nCmdShow);
    UpdateWindow(m_wndMain.m_hWnd);
    return TRUE;
}

LRESULT CVestuApp::CPlainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return CWnd::WindowProc(message, wParam, lParam);
}
