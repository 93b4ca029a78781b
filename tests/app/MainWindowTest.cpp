/*
 * Implements the whole-window fixture: the template builds the program's document, frame and tree
 * view, and the fixture saves and clears the application's main window, clears the named settings
 * sections around each test, and opens, closes or discards the frame, draining the messages left
 * behind each time.
 */
#include "tests/app/MainWindowTest.h"

#include "app/MainFrame.h"
#include "core/AppExit.h"
#include "document/VestuDoc.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tree/LeftView.h"

namespace testsupport {

CMainWindowTemplate::CMainWindowTemplate(std::optional<std::wstring> firstArgument)
    : CSingleDocTemplate(
          IDR_MAINFRAME,
          [firstArgument] { return new CVestuDoc(firstArgument ? firstArgument->c_str() : nullptr); },
          NewObject<CMainFrame>, NewObject<CLeftView>)
{
}

CMainFrame* CMainWindowTemplate::Frame() const
{
    return static_cast<CMainFrame*>(GetFrame());
}

CVestuDoc* CMainWindowTemplate::Document() const
{
    return static_cast<CVestuDoc*>(GetDocument());
}

void CMainWindowTest::SetUp()
{
    m_app = AfxGetApp();
    m_previousMainWnd = m_app->m_pMainWnd;
    // With no main window set, closing the frame does not post WM_QUIT to the test's thread.
    m_app->m_pMainWnd = nullptr;
    ClearSettings();
}

void CMainWindowTest::TearDown()
{
    Discard();
    ClearSettings();
    m_app->m_pMainWnd = m_previousMainWnd;
}

void CMainWindowTest::ClearSettings()
{
    for (const wchar_t* section : m_sections)
        m_app->WriteProfileString(section, nullptr, nullptr);
}

void CMainWindowTest::Discard()
{
    m_app->m_pMainWnd = nullptr;
    m_template.reset();
    DrainMessages();
    // Resets the exit event a test may have set, so the next frame handles registry changes again.
    g_evAppExit.ResetEvent();
}

CMainFrame* CMainWindowTest::OpenWindow(const std::wstring& start)
{
    Discard();
    m_template = std::make_unique<CMainWindowTemplate>(start);
    // Null asks for a new document rather than a file; the window stays hidden.
    if (m_template->OpenDocumentFile(nullptr, FALSE, FALSE) == nullptr)
        return nullptr;
    return m_template->Frame();
}

void CMainWindowTest::CloseMainWindow(CMainFrame* frame)
{
    if (frame == nullptr)
        frame = m_template != nullptr ? m_template->Frame() : nullptr;
    // With no frame given and no template open, there is nothing to close.
    if (frame == nullptr)
        return;
    m_app->m_pMainWnd = nullptr;
    frame->SendMessage(WM_CLOSE);
    DrainMessages();
}

CMainFrame* CMainWindowTest::OpenShownWindow(const std::wstring& start)
{
    CMainFrame* frame = OpenWindow(start);
    if (frame == nullptr)
        return nullptr;
    ::ShowWindow(*frame, SW_SHOW);
    ::SetForegroundWindow(*frame);
    PumpLikeLoop();
    return frame;
}

}  // namespace testsupport
