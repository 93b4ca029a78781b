// CMainFrame: the program's one main window. From top to bottom: a rebar with the
// toolbar band and the address band, two nested static splitters (the key tree left
// of the value list, above the search results pane) and a status bar. It keeps the
// window's place, the pane proportions and the bars' visibility in the settings,
// switches the search pane on and off, and gives the other parts of the program
// access to the panes and the address bar.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "document/LocationDisplay.h"
#include "document/RecentStrings.h"
#include "document/RegistrySearch.h"
#include "framework/FrameWnd.h"
#include "framework/Splitter.h"
#include "framework/StatusBar.h"
#include "framework/StringArray.h"
#include "framework/ToolBar.h"

class CAddressContainer;
class CVisitedKeys;
class CLeftView;
class CRegFindView;
class CVestuView;

class CMainFrame : public CFrameWnd, public ILocationDisplay, public IRegistrySearch {
public:
    // The value every layout setting is read with: getting it back means "not stored".
    static constexpr int kNotStored = 12345;
    // The proportions used when none is stored: high 16 bits a whole, low 16 bits
    // the part of it (the tree takes 2/5 of the width, the upper row 2/3 of the height).
    static constexpr int kDefaultLeftPaneWidth = 0x50002;
    static constexpr int kDefaultLeftPaneHeight = 0x30002;
    // Above this combo box height the large button images are used.
    static constexpr int kLargeIconComboHeight = 27;
    // The smallest window and pane the layout keeps, read or saved: below that the
    // panes show nothing a user can read or grab.
    static constexpr int kMinWindowWidth = 320;
    static constexpr int kMinWindowHeight = 240;
    static constexpr int kMinPaneSize = 32;
    // No usable window is wider or taller than the system's coordinates reach.
    static constexpr int kMaxWindowExtent = 32767;

    CMainFrame();
    ~CMainFrame() override;

    // The panes; each is returned only when its splitter holds a pane of that class.
    // The search pane is null while it is hidden.
    CRegFindView* GetSearchView() const;
    CLeftView* GetLeftView() const;
    CVestuView* GetListView() const;

    // Shows a path in the address bar (nothing without one).
    void SetAddressText(const wchar_t* text);
    // The document's new location goes to the address field.
    void ShowLocation(const wchar_t* path) override { SetAddressText(path); }

    // The bar exists, its window exists and is visible.
    BOOL IsToolbarVisible() const;
    BOOL IsAddressBarVisible() const;
    // The focus window is the address combo box or lies inside it.
    BOOL IsAddressBarFocused() const;
    // Shows or hides the bar's window and its rebar band (nothing without the bar).
    void ShowToolbar(BOOL show);
    void ShowAddressBar(BOOL show);

    // (Re)builds the toolbar, the address bar and their rebar bands, keeping the
    // bars' visibility and the typed address text. FALSE when a bar could not be
    // built (the window still works without it).
    BOOL CreateBars();
    // Hides a shown search pane or shows a hidden one.
    void ToggleSearchPane();
    BOOL IsSearchPaneShown() const { return m_bSearchPane; }
    // Fits the address band's height to the combo box.
    void UpdateAddressBandHeight();

    // Moves the focus to the next or previous usable place (tree, value list,
    // search pane, address bar); FALSE when there was nowhere to go.
    BOOL FocusNextPane();
    BOOL FocusPrevPane();

    // Recent-file items show one prompt for every entry; bookmarks their target.
    void GetMessageString(UINT id, std::wstring& text) const override;
    // While the search pane is hidden the inner splitter takes the client area.
    void RecalcLayout(BOOL notify = TRUE) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The help page of a pane, a bar or a dialog of this window (MainFrameHelp.cpp).
    std::wstring GetHelpTopic(HWND window) const override;

    CAddressContainer* GetAddressBar() const { return m_pAddressBar.get(); }
    CToolBar* GetToolBar() const { return m_pToolBar.get(); }
    CStatusBar& GetStatusBar() { return m_wndStatusBar; }
    CReBar& GetReBar() { return m_wndReBar; }

    int m_nComboHeight = 0;        // the address combo box's height when the bars were last built
    CRecentLocations m_recentGoTo; // the texts typed into the address bar
    int m_bSaveLayout = 1;         // "MainWindow"/"SaveWindowLayoutOnExit"
    int m_nLeftPaneWidth = kNotStored;   // tree width proportion (whole << 16 | part)
    int m_nLeftPaneHeight = kNotStored;  // upper row height proportion (whole << 16 | part)
    bool m_bSearchPane = true;     // the search results pane is shown
    CSplitterWnd m_wndOuterSplitter;  // 2 x 1: the inner splitter above the search pane
    CSplitterWnd m_wndInnerSplitter;  // 1 x 2: the key tree, the value list
    CReBar m_wndReBar;
    std::unique_ptr<CToolBar> m_pToolBar;
    std::unique_ptr<CAddressContainer> m_pAddressBar;
    CStatusBar m_wndStatusBar;
    CStringArray m_bookmarkPaths;  // targets of the bookmark menu items

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    int OnCreate(CREATESTRUCTW* cs) override;
    BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context) override;
    void OnClose() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const CCommandMap& GetCommandMap() const override;

private:
    void OnSettingChange();
    LRESULT OnRegKeyChange(WPARAM wParam, LPARAM lParam);
    void SaveLayout();
    // Where the focus goes next; the targets of one table row, first usable wins.
    enum class Place { Tree, List, Search, Address };
    BOOL IsUsable(Place place) const;
    Place CurrentPlace() const;
    BOOL MoveFocus(std::initializer_list<Place> targets);
    void FocusPlace(Place place);
    // The place has the focus: the address bar, or the pane that is the active view
    // while the address bar does not have the focus.
    BOOL IsCurrentPlace(Place place) const;
    // The state of a focus command: round mark and disabled at the current place,
    // else enabled when the place can take the focus.
    void UpdateFocusCommand(CCmdUI* cmdUI, Place place, BOOL usable) const;
    void DestroyBars(BOOL& toolbarWasVisible, BOOL& addressWasVisible, std::wstring& addressText);
    BOOL AddBands();

    void OnRefreshTitle();
    void OnViewSearchPane();
    void OnUpdateViewSearchPane(CCmdUI* cmdUI);
    void OnFocusNextPane();
    void OnFocusPrevPane();

    // Frame commands (MainFrameCommands.cpp).
    void OnFocusLeftPane();
    void OnUpdateFocusLeftPane(CCmdUI* cmdUI);
    void OnFocusRightPane();
    void OnUpdateFocusRightPane(CCmdUI* cmdUI);
    void OnFocusSearchPane();
    void OnUpdateFocusSearchPane(CCmdUI* cmdUI);
    void OnFocusAddressBar();
    void OnUpdateFocusAddressBar(CCmdUI* cmdUI);
    void OnGoBack();
    void OnUpdateGoBack(CCmdUI* cmdUI);
    void OnGoForward();
    void OnUpdateGoForward(CCmdUI* cmdUI);
    void OnRefresh();
    void OnOptions();
    void OnViewAddressBar();
    void OnUpdateViewAddressBar(CCmdUI* cmdUI);
    void OnOpenInRegedit();
    // A hive file chosen in the open dialog is loaded under the root the current key
    // chooses, and the document goes to it.
    void OnLoadHive();
    // The current key and its subtree saved into a hive file chosen in the save dialog.
    void OnSaveAsHive();
    void OnVisitWebSite();
    void OnFeedback();
    // Opens a page of the maker in the browser; a launch that fails is reported.
    void OpenMakersPage(const wchar_t* address);
    void OnUpdateUnloadHive(CCmdUI* cmdUI);
    void OnBookmark(UINT id);
    // Search commands: find shows the search pane when hidden and opens the find
    // dialog; cancel stops the pane's worker. Find (and the invalid-CLSID scan, with
    // the same update handler) is offered while no worker runs, cancel while one does.
    void OnFind();
    // The document's offer of a search (an unregistered GUID): the pane is shown and
    // its find dialog opens with the text and the location.
    void StartRegistrySearch(const wchar_t* text, const wchar_t* location) override;
    void OnCancelSearch();
    // Shows the search pane when hidden and starts the invalid-CLSID scan in it.
    void OnListInvalidClsids();
    void OnUpdateSearchIdle(CCmdUI* cmdUI);
    void OnUpdateCancelSearch(CCmdUI* cmdUI);
    BOOL IsSearchRunning() const;

    // Go-to dialog and the bookmarks menu (MainFrameBookmarks.cpp).
    void OnGoToKey();
    void OnOrganizeBookmarks();
    // Enables Organize when the bookmarks key exists and rebuilds the menu after it.
    void OnUpdateOrganizeBookmarks(CCmdUI* cmdUI);
    // Replaces every item after the menu's Organize item by the registry editor's
    // favourites and the program's bookmarks, with ids from ID_BOOKMARK_FIRST.
    void RebuildBookmarksMenu(CCmdUI* cmdUI);
    // Fills the menu from the folder at path (subfolders first, then bookmarks, each
    // numbered) and, with addOrganize, ends a non-empty folder with its Organize item.
    // With a string id the folder becomes a submenu under that text instead.
    // The number of entries appended.
    int AddBookmarksToMenu(HMENU menu, const std::wstring& path, UINT& nextId, BOOL addOrganize, UINT stringId);
    // The folder's own entries, a level of one walk: depth is the folder's below the
    // first, and the walk goes no deeper than keys nest, and into each folder with
    // subfolders once, whatever registry links lead to it again.
    int AddBookmarkFolder(HMENU menu, const std::wstring& path, UINT& nextId, BOOL addOrganize,
                          CVisitedKeys& visited, size_t depth);
    // Appends one item and records its target; beyond the last id the item is
    // dropped with a note in the status bar. Non-zero when appended.
    BOOL AddBookmarkItem(HMENU menu, UINT& nextId, const std::wstring& text, const std::wstring& target);

    // Address bar (MainFrameAddress.cpp).
    void OnAddressDropDown();
    void OnAddressSelEndOk();
    void OnAddressKillFocus();
    void OnAddressGo();

    // The keys that the main menu shows beside table 101's: clipboard, address bar
    // and search pane keys (and Enter, unused), and Tab / Shift+Tab. Translated by
    // PreTranslateMessage; tables loaded from resources need no cleanup.
    HACCEL m_hPaneKeys = nullptr;
    HACCEL m_hTabKeys = nullptr;
    // The frame's tables, then the pane keys, then Tab; TRUE when one took the key.
    BOOL TranslateKeys(MSG* msg);
    // The last key that went down was an Alt key that ran a command.
    BOOL m_bAltKeyRan = FALSE;

    // The upper row's height proportion of the last layout with the search pane
    // shown, saved in its place while the pane is hidden.
    int m_nShownPaneHeight = 0;
};
