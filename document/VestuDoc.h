// Layer document/: the document, its view update hints and recent lists. It uses
// registry/ and below, and never names a window of the layers above.
//
// CVestuDoc: the program's one document. It holds the current registry key as an
// internal key path (registry/RegKeyPath.h), moves it on request, keeps the
// back/forward history of up to 32 keys across runs, and keeps the window title,
// the address bar and the document's name in line with it. Its file form is the
// registry shortcut file (".s2r"): one archived string holding the key path.
// The document is never modified, so closing the program never asks to save it.
#pragma once

#include <windows.h>

#include <string>

#include "document/RecentStrings.h"
#include "document/ValueLinks.h"
#include "framework/Document.h"

class CArchive;
class CCmdUI;
class CRegItemList;
class CView;

class CVestuDoc : public CDocument {
public:
    // Starts from the first command-line argument as typed, when there is one.
    CVestuDoc();
    // Starts from firstArgument as if it were the first command-line argument; null
    // means there is none (the saved history position or the computer level).
    explicit CVestuDoc(const wchar_t* firstArgument);
    // Saves the history and its position.
    ~CVestuDoc() override;

    // Reads or writes the document as a shortcut file: one string, the current key
    // path (a key path, TAB and value name when read opens at the key).
    void Serialize(CArchive& ar) override;

    // Moves to the key that text names: a name relative to the current key first,
    // else any path text the parser accepts (after its last TAB, a value name, is
    // dropped); null text re-reads the current path (the start text and a shortcut
    // file's text are parsed, a path reached by a move is taken as it is). The path
    // then climbs to its closest existing key, every view but sender gets
    // HINT_PATH_CHANGED, the title and address bar follow, and with addToHistory a
    // non-empty path becomes the newest history entry. A text that neither resolves
    // nor parses changes nothing.
    void NavigateTo(CView* sender, const wchar_t* text, BOOL addToHistory);
    // Moves to an internal key path as it is: no relative lookup and no parsing (the
    // tree's item paths are exact; a key name such as USERS below the current key
    // must not capture them). Climbs, tells the panes and records it like NavigateTo.
    void NavigateToKeyPath(CView* sender, const wchar_t* path, BOOL addToHistory);
    // One entry older (back) or newer in the history; nothing at either end.
    void GoBack();
    void GoForward();
    BOOL CanNavigateHistory(BOOL back) const;
    // To the current key's parent, when it has one.
    void GoToParent();

    // The current key; "" is the computer level. Valid until the next change.
    const wchar_t* GetPath() const { return m_strPath.c_str(); }
    // The current path up to its last backslash, or null when there is none or it is
    // the first character. Valid until the next call.
    const wchar_t* GetParentPath();
    BOOL HasParent();
    // The predefined handle of the current path's root; null at the computer level.
    HKEY GetRootKey() const;

    // The key tree renamed the current key: history entries at or below the old path
    // move under newPath, which becomes the current path (no hint); the title is
    // refreshed later through ID_REFRESH_TITLE. view is not used.
    void OnKeyRenamed(CView* view, const wchar_t* newPath);

    // Window title "<app> <suffix> <path> ", the address bar text, and the document's
    // name from the current key's leaf (for the shortcut file name Save As proposes).
    void UpdateTitle();
    // Posts ID_REFRESH_TITLE to the main window, so the title follows once the
    // message loop reaches it.
    void PostUpdateTitle();

    // Tries name as an existing key relative to the current one: a child, then (under a
    // ProgID or CLSID-like key) a CLASSES_ROOT key, then a sibling. TRUE when found,
    // with the full path in out (when out is given) in normal form: no empty component,
    // no trailing backslash.
    BOOL ResolveRelativeKey(const wchar_t* name, std::wstring* out);
    // FALSE when ResolveRelativeKey can find no name at the current key, whatever the
    // name: the key has no subkey and its parent none but the key (two registry
    // queries, where testing names costs one or two each).
    BOOL MayResolveRelativeKeys() const;

    // The history (entry 0 the newest) and the position of the current key in it.
    const CRecentStrings& GetHistory() const { return m_history; }
    int GetHistoryIndex() const { return m_nHistoryIndex; }
    const std::wstring& GetTitleSuffix() const { return m_strTitleSuffix; }

    // Item lists dropped or pasted on a key (VestuDocDrop.cpp): sets the list's move
    // flag, checks the target (a refusal is shown with OK and no icon), asks "Move"
    // or "Copy" with the list's description and the key (unless ask is FALSE: the
    // tree's paste), and pastes. TRUE when every item was pasted; a paste where some
    // failed says how many, then what happened where that is known, and reports the
    // failed write only where it is not.
    BOOL DropItems(CRegItemList& list, const wchar_t* targetKey, BOOL move, BOOL ask = TRUE);

    // Value editing (VestuDocEdit.cpp). Both show the value editor and write what
    // it returns; a failed write is reported to the user.
    // Edits the value of the key; TRUE when the registry was changed, with the
    // name, display text and type that were written. A value that cannot be read
    // opens as an empty REG_SZ; a type the editor cannot handle only offers to
    // contact the author. A change of the name's letter case alone keeps the value.
    BOOL EditValue(const wchar_t* keyPath, const wchar_t* valueName, std::wstring& outName,
                   std::wstring& outText, DWORD& outType);
    // Creates a value in the key (null: the current key; nothing at the computer
    // level) under a proposed free name, and tells the views HINT_VALUE_ADDED.
    void NewValue(const wchar_t* keyPath);

    // Offers the new-bookmark dialog for the current key (VestuDocBookmarks.cpp);
    // nothing at the computer level.
    void NewBookmark();
    // The document's commands (VestuDocCommands.cpp).
    // The key that the commands on the current key act on: the one the active pane
    // gives (ICommandKeyPane: the key tree's selected key, which the document may be
    // unable to stand at), else the current key. FALSE when that pane refuses them
    // for its key (see ICommandKeyPane::GetCommandKey).
    BOOL GetCommandKey(std::wstring& path, BOOL refuse);
    // Goes to the first existing definition key of the braced GUID that text begins
    // with (FindGuidDefinition); when there is none, offers a search for it, which
    // the main window starts (IRegistrySearch). Nothing for any other text.
    void GoToDefinition(const wchar_t* text);
    // The key corresponding to the key at path (the current key when none) under
    // another root (0 CLASSES_ROOT, 1 CURRENT_CONFIG, 2 CURRENT_USER, 3 LOCAL_MACHINE),
    // or its closest existing parent. The tests say whether that root has one.
    void GoToCorrespondingKey(int root);
    void GoToCorrespondingKey(int root, const std::wstring& path);
    BOOL CanGoToClassesKey(const std::wstring& path);
    BOOL CanGoToConfigKey(const std::wstring& path);
    BOOL CanGoToMachineKey(const std::wstring& path);
    BOOL CanGoToUserKey(const std::wstring& path);
    // Keeps text for the find dialog and asks the main window to open it (ID_FIND).
    void SearchFor(const wchar_t* text);
    std::wstring GetSearchText() const { return m_strSearchText; }
    // Opens a web search for the query (trimmed; "" searches for the current path).
    // Runs of two blanks become one; " -", blanks and tabs become '+'; the rest is
    // percent-encoded as UTF-8, so a '+' of the text is sent as %2B.
    void WebSearch(const wchar_t* query);
    // A web search for "HKEY_" and the key path, and '+' and the value name when
    // there is one.
    void WebSearchItem(const wchar_t* keyPath, const wchar_t* valueName);
    // The query part of the web-search address for a text (see WebSearch).
    static std::wstring MakeWebQuery(const std::wstring& text);
    // Makes the Administrators group the owner of the key (path; "" the current key)
    // and its subtree, in a worker of its own; a failure is shown in a box with the
    // failed call's reason. Returns at once.
    void TakeOwnership(const wchar_t* path);

    // The text handed to the find dialog.
    std::wstring m_strSearchText;

protected:
    const CCommandMap& GetCommandMap() const override;

private:
    // The current key is a ProgID or a class id, below which names are tried as classes.
    BOOL IsBelowClassKey() const;
    // m_strSubPath from the key's path.
    void RefreshSubPath(const std::wstring& path);
    void LaunchWebSearch(const std::wstring& encodedQuery);
    void OnWebSearch();
    void OnSearchForName();
    void OnSearchForData();
    void OnUpdateGoToParent(CCmdUI* cmdUI);
    // The corresponding-key commands, for the command key.
    void OnGoToCorrespondingKey(int root);
    void OnUpdateGoToCorrespondingKey(CCmdUI* cmdUI, int root);
    void OnGoToMachineKey();
    void OnUpdateGoToMachineKey(CCmdUI* cmdUI);
    void OnGoToUserKey();
    void OnUpdateGoToUserKey(CCmdUI* cmdUI);
    void OnGoToClassesKey();
    void OnUpdateGoToClassesKey(CCmdUI* cmdUI);
    void OnGoToConfigKey();
    void OnUpdateGoToConfigKey(CCmdUI* cmdUI);
    void OnPermissions();
    void OnUpdatePermissions(CCmdUI* cmdUI);
    void OnTakeOwnership();
    // Create Shortcut (the framework's Save As) for the command key.
    void OnCreateShortcut();
    // The document's name from the key's leaf, so that Save As proposes it.
    void SetNameFromKey(const std::wstring& path);

    // Loads the history and chooses the start text.
    void Start(const wchar_t* firstArgument);
    void MoveTo(CView* sender, const std::wstring& path, BOOL addToHistory);
    void ClimbToExistingKey();
    void RecordInHistory();

    std::wstring m_strTitleSuffix;
    CRecentStrings m_history;
    int m_nHistoryIndex = 0;
    unsigned m_nMoves = 0;  // counts the moves, so that a move can tell it was overtaken
    std::wstring m_strPath;
    // m_strPath is an exact internal key path (set by every move); FALSE while it
    // still holds the start text or a shortcut file's text, which are parsed first.
    BOOL m_bPathIsKeyPath = FALSE;
    std::wstring m_strParentPath;
    // The key a shortcut being saved names when it is not the current key (empty
    // otherwise): the key tree's selected key that the document cannot stand at.
    std::wstring m_strShortcutKey;

protected:
    // Scratch of the corresponding-key commands.
    std::wstring m_strSubPath;
};
