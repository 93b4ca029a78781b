// The document template: makes the program's document, its frame and the frame's
// views, in that order, and opens files into the document.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/FileDialog.h"

class CDocument;
class CFrameWnd;
class CView;

// Makes an object of class T for a template: NewObject<CMyDoc>.
template <class T>
T* NewObject()
{
    return new T();
}

class CDocTemplate {
public:
    // The fields of the document string (the string with the template's resource id),
    // separated by '\n'.
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,      // "Shortcut to Registry Key (*.s2r)"
        filterExt,       // ".s2r"
        regFileTypeId,   // the file type's key name under CLASSES_ROOT
        regFileTypeName,
    };
    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CFrameWnd*()>;
    using ViewFactory = std::function<CView*()>;

    // resourceId names the frame's menu, accelerators and icon and the document string.
    CDocTemplate(UINT resourceId, DocumentFactory newDocument, FrameFactory newFrame, ViewFactory newView);
    virtual ~CDocTemplate() = default;
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    UINT GetResourceId() const { return m_nIDResource; }
    // The field of the document string; FALSE when the string has no such field.
    BOOL GetDocString(std::wstring& text, DocStringIndex index) const;
    // Sets the filter (this template's files, then all files) and the default
    // extension of a file dialog for this template's documents.
    void FillFileDialog(FileDialogRequest& request) const;

    // Opens the file into the document, or with no path starts a new document; the
    // views then get their initial update. Null on failure (reported to the user).
    virtual CDocument* OpenDocumentFile(const wchar_t* path, BOOL addToMru = TRUE, BOOL makeVisible = TRUE) = 0;
    // Deletes a document of this template once it has closed.
    virtual void RemoveDocument(CDocument* document) = 0;

protected:
    CDocument* CreateNewDocument();
    // Creates the frame window for the document, and with it the views. Null on failure.
    CFrameWnd* CreateNewFrame(CDocument* document);
    void SetDefaultTitle(CDocument* document) const;

    UINT m_nIDResource;
    std::wstring m_strDocStrings;  // loaded from the string table at construction

private:
    DocumentFactory m_newDocument;
    FrameFactory m_newFrame;
    ViewFactory m_newView;
};

// The template of a program with one document in one frame.
class CSingleDocTemplate : public CDocTemplate {
public:
    CSingleDocTemplate(UINT resourceId, DocumentFactory newDocument, FrameFactory newFrame, ViewFactory newView);
    ~CSingleDocTemplate() override;

    // The first call creates the document, then the frame and its views, and makes
    // the frame the application's main window (when there is none yet) before the
    // views' initial update; later calls reuse them. When opening fails the existing
    // document keeps its path name and its views get no update.
    CDocument* OpenDocumentFile(const wchar_t* path, BOOL addToMru = TRUE, BOOL makeVisible = TRUE) override;
    void RemoveDocument(CDocument* document) override;

    CDocument* GetDocument() const { return m_pOnlyDoc.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.get(); }

private:
    std::unique_ptr<CDocument> m_pOnlyDoc;
    // Kept after its window is gone: the window closes from inside the frame's own
    // messages, so the object is deleted only when replaced or with the template.
    std::unique_ptr<CFrameWnd> m_pFrame;
};
