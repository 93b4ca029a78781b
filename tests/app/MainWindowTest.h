// The program's main window for the tests that drive it whole: its document
// template and a fixture that opens the window and gives everything back.
#pragma once

#include <windows.h>

#include "framework/App.h"
#include "framework/DocTemplate.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMainFrame;
class CVestuDoc;

namespace testsupport {

// The settings sections that the frame, the document and the options dialog write.
inline const std::vector<const wchar_t*> kFrameSections = {
    L"MainWindow", L"Toolbar",   L"GoBar",     L"Bars-Summary", L"Bars-Bar0", L"Bars-Bar1",
    L"Bars-Bar2",  L"Bars-Bar3", L"Bars-Bar4", L"RecentPath",   L"Numbers",   L"Options"};

// The program's own template: the document (given its first command-line argument
// as start text, or none), the main frame and the key tree as the first view.
class CMainWindowTemplate : public CSingleDocTemplate {
public:
    explicit CMainWindowTemplate(std::optional<std::wstring> firstArgument);
    explicit CMainWindowTemplate(const std::wstring& start)
        : CMainWindowTemplate(std::optional<std::wstring>(start))
    {
    }
    CMainFrame* Frame() const;
    CVestuDoc* Document() const;
};

// A test that opens the program's main window: the settings sections it names are
// cleared before and after, the application's main window is given back afterwards,
// and a window still open is discarded with its template.
class CMainWindowTest : public testing::Test {
protected:
    explicit CMainWindowTest(std::vector<const wchar_t*> sections) : m_sections(std::move(sections)) {}
    void SetUp() override;
    void TearDown() override;

    void ClearSettings();
    // Drops the template (and so the window) without closing it as a user would.
    void Discard();
    // Creates the document (with that start text), the frame and its panes, hidden,
    // as the program does; the frame, or null when it could not be made.
    CMainFrame* OpenWindow(const std::wstring& start);
    // The same, then shown and in front with its messages handled, so that the focus
    // is real.
    CMainFrame* OpenShownWindow(const std::wstring& start);
    // Closes the frame (the template's by default) as the user does, the panes saving
    // their layout on the way; it is no longer the application's main window first,
    // so that its end does not post WM_QUIT.
    void CloseMainWindow(CMainFrame* frame = nullptr);

    CWinApp* m_app = nullptr;
    CWnd* m_previousMainWnd = nullptr;
    std::unique_ptr<CMainWindowTemplate> m_template;

private:
    std::vector<const wchar_t*> m_sections;
};

}  // namespace testsupport
