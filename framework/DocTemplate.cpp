/*
 * Creates the document, its frame and the frame's views for a template, and reads the fields of
 * the template's document string. CreateNewFrame hands the document and the view factory to the
 * frame through a CCreateContext, so that LoadFrame can build views already tied to the document.
 * CSingleDocTemplate owns its single document and frame: OpenDocumentFile creates both on the
 * first call and opens or starts the document, while RemoveDocument and the destructor release
 * them.
 */
#include "framework/DocTemplate.h"

#include "framework/App.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/Ids.h"
#include "framework/StrUtil.h"


// ---- CDocTemplate ---------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                           ViewFactory newView)
    : m_nIDResource(resourceId),
      m_strDocStrings(LoadStr(resourceId)),
      m_newDocument(std::move(newDocument)),
      m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView))
{
}

BOOL CDocTemplate::GetDocString(std::wstring& text, DocStringIndex index) const
{
    // Skips index separators: for "App\nDoc\nUntitled" and fileNewName (2), two finds put start on
    // 'U', the last find gives npos, and text becomes "Untitled".
    size_t start = 0;
    for (int field = 0; field < index; ++field) {
        start = m_strDocStrings.find(L'\n', start);
        // Fewer fields than index gives empty text and FALSE; a field after the last '\n' that is
        // empty still gives TRUE.
        if (start == std::wstring::npos) {
            text.clear();
            return FALSE;
        }
        ++start;
    }
    size_t end = m_strDocStrings.find(L'\n', start);
    text = m_strDocStrings.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    return TRUE;
}

void CDocTemplate::FillFileDialog(FileDialogRequest& request) const
{
    std::wstring name;
    std::wstring ext;
    GetDocString(name, filterName);
    GetDocString(ext, filterExt);
    request.filter.clear();
    if (!name.empty() && !ext.empty())
        request.filter = name + L"|*" + ext + L"|";
    request.filter += AfxGetFrameworkString(AFX_IDS_ALLFILTER) + L"|*.*||";
    // The default extension goes without its leading dot: ".s2r" becomes "s2r".
    request.defaultExt = !ext.empty() && ext[0] == L'.' ? ext.substr(1) : ext;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CDocument* document = m_newDocument ? m_newDocument() : nullptr;
    // The back-pointer lets the document reach FillFileDialog and RemoveDocument later.
    if (document != nullptr)
        document->m_pDocTemplate = this;
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document)
{
    CFrameWnd* frame = m_newFrame ? m_newFrame() : nullptr;
    if (frame == nullptr)
        return nullptr;
    CCreateContext context;
    context.m_pCurrentDoc = document;
    context.m_newView = m_newView;
    context.m_pNewDocTemplate = this;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, &context)) {
        // A frame whose window could not be loaded is deleted here, so callers only ever see a
        // working frame or null.
        delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::SetDefaultTitle(CDocument* document) const
{
    std::wstring title;
    // A missing or empty field falls back to the application's name, and to an empty title when
    // there is no application object.
    if (!GetDocString(title, fileNewName) || title.empty()) {
        CWinApp* app = AfxGetApp();
        title = app != nullptr ? app->m_strAppName : L"";
    }
    document->SetTitle(title.c_str());
}

// ---- CSingleDocTemplate ---------------------------------------------------------

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                                       ViewFactory newView)
    : CDocTemplate(resourceId, std::move(newDocument), std::move(newFrame), std::move(newView))
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // OnCloseDocument ends in RemoveDocument, which already resets m_pOnlyDoc; the resets below
    // release whatever is left, the frame last.
    if (m_pOnlyDoc != nullptr)
        m_pOnlyDoc->OnCloseDocument();  // destroys the frame window, then RemoveDocument
    m_pOnlyDoc.reset();
    m_pFrame.reset();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const wchar_t* path, BOOL addToMru, BOOL makeVisible)
{
    BOOL created = FALSE;
    if (m_pOnlyDoc == nullptr) {
        // The document exists before its frame: the frame's views attach to it.
        m_pOnlyDoc.reset(CreateNewDocument());
        if (m_pOnlyDoc == nullptr)
            return nullptr;
        // The document must exist first, because CreateNewFrame passes it to the views being
        // created.
        std::unique_ptr<CFrameWnd> frame(CreateNewFrame(m_pOnlyDoc.get()));
        if (frame == nullptr) {
            // A document without a frame is discarded, leaving the template as it was.
            m_pOnlyDoc.reset();
            return nullptr;
        }
        m_pFrame = std::move(frame);
        created = TRUE;
    }
    CDocument* document = m_pOnlyDoc.get();
    BOOL opened;
    // A null path starts a new document titled from the document string.
    if (path == nullptr) {
        SetDefaultTitle(document);
        opened = document->OnNewDocument();
    } else {
        opened = document->OnOpenDocument(path);
        // The path name changes only after a successful open, so a failed open keeps the old one.
        if (opened)
            document->SetPathName(path, addToMru);
    }
    if (!opened) {
        // Only objects made by this call are torn down; an existing document stays, without an
        // update.
        if (created) {
            // The window goes before the object is deleted.
            m_pFrame->DestroyWindow();
            m_pFrame.reset();
            m_pOnlyDoc.reset();
        }
        return nullptr;
    }
    CWinApp* app = AfxGetApp();
    // Only a newly created frame becomes the main window, and only when none is set yet.
    if (created && app != nullptr && app->m_pMainWnd == nullptr)
        app->m_pMainWnd = m_pFrame.get();
    // The frame object can outlive its window, so the initial update is skipped when no window
    // remains.
    if (m_pFrame != nullptr && m_pFrame->IsWindow())
        m_pFrame->InitialUpdateFrame(document, makeVisible);
    return document;
}

void CSingleDocTemplate::RemoveDocument(CDocument* document)
{
    // Resetting deletes the document; pointers to other documents are ignored.
    if (document != nullptr && document == m_pOnlyDoc.get())
        m_pOnlyDoc.reset();
}
