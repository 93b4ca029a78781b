// CVestuApp: the Tolvaren application object.
#pragma once

#include "framework/App.h"
#include "framework/Wnd.h"

class CVestuApp : public CWinApp {
public:
    CVestuApp();
    BOOL InitInstance() override;

private:
    class CPlainWnd : public CWnd {
    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    };
    CPlainWnd m_wndMain;
};
