// CDocument and CView: the document that holds the program's state and the views
// (panes) that show it. The document reaches its views only through update hints.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/FrameWnd.h"
#include "framework/Wnd.h"

class CArchive;
class CDocTemplate;
class CDocument;

// A pane of a frame. Derived views pass every message they do not handle to
// CView::WindowProc, which routes commands and tracks the active view.
class CView : public CWnd {
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // The nearest ancestor window that is a frame, or null.
    CFrameWnd* GetParentFrame() const;

    // Creates the view's window as a child of parent and adds the view to the
    // context's document first, so that its WM_CREATE already sees the document.
    // Never deletes the object: after a failure its creator does.
    virtual BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id, CCreateContext* context);

    // A hint from the document (or another view); sender is the view that caused it.
    virtual void OnUpdate(CView* sender, LPARAM hint, void* argument);
    virtual void OnInitialUpdate();
    // The frame's active view changed; the view made active takes the focus while
    // its top-level window is the active one.
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);

    // The view's own handlers, then its document's.
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* cmdUI, BOOL probe = FALSE) override;

    // A notification (WM_NOTIFY, or WM_COMMAND from a control) that the view's window
    // sent to its parent, handed back by the parent (AfxReflectNotify). TRUE when the
    // view handled it; *result is then the parent's answer. The base handles none.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Views are heap objects that delete themselves once their window is destroyed.
    // Do not destroy a view's frame synchronously from inside one of the view's own
    // messages: post WM_CLOSE instead.
    BOOL m_bAutoDelete = TRUE;

protected:
    // Before the window exists: the default class is the framework's own; a view over
    // a common control names the control's class here.
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    friend class CDocument;

private:
    static LRESULT CALLBACK CatchControlWindow(int code, WPARAM wParam, LPARAM lParam);

    CDocument* m_pDocument = nullptr;
};

class CDocument : public CCmdTarget {
public:
    CDocument() = default;
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Views in the order they were added (created).
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    BOOL HasView(const CView* view) const;

    // Sends the hint to every view but the sender, in the order the views were added.
    // A view may navigate (and so send further hints) while handling one: the views
    // are taken from a snapshot, and a view removed meanwhile is skipped.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, void* argument = nullptr);
    // The same, stopping before the next view once superseded() is true: for a hint
    // that a view's own handling can make out of date.
    void UpdateAllViewsUntil(CView* sender, LPARAM hint, void* argument, const std::function<bool()>& superseded);

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    // The document's file name, a full path. SetPathName completes a relative name
    // against the current directory, makes the file name the title and, with
    // addToMru, adds the path to the recent-file list. Neither touches the window
    // text. FALSE (nothing changed) when no full path of at most MAX_PATH - 1
    // characters can be formed.
    const std::wstring& GetPathName() const { return m_strPathName; }
    virtual BOOL SetPathName(const wchar_t* path, BOOL addToMru = TRUE);
    const std::wstring& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const wchar_t* title);

    // The document's file form; a failed read or write is left in the archive's state.
    virtual void Serialize(CArchive& ar);
    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; failures are reported in a message box.
    virtual BOOL OnOpenDocument(const wchar_t* path);
    // Writes the file through Serialize; on failure the partial file is removed and
    // the failure reported in a message box.
    virtual BOOL OnSaveDocument(const wchar_t* path);
    virtual void DeleteContents();
    // Destroys the frames that show the document; then its template deletes it.
    virtual void OnCloseDocument();

    // Saves to path, or without a path asks for one with the template's filter,
    // proposing the path name (or title) with the template's extension. With replace
    // the saved file becomes the document's path name. TRUE when saved.
    BOOL DoSave(const wchar_t* path, BOOL replace = TRUE);

protected:
    const CCommandMap& GetCommandMap() const override;
    // ID_FILE_SAVE_AS
    void OnFileSaveAs();

private:
    friend class CDocTemplate;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::wstring m_strPathName;
    std::wstring m_strTitle;
    std::vector<CView*> m_views;
};

// The active document of the application's main window, or null.
CDocument* AfxGetActiveDocument();

// For a window that got WM_NOTIFY or a control's WM_COMMAND from a child: hands it
// back to the child that sent it when that child is a view (OnChildNotify). TRUE when
// the view handled it, with its answer in *result; FALSE leaves it to the window.
// The frame calls this for every such message, its splitters' included.
BOOL AfxReflectNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
