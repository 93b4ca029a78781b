// CCmdTarget: an object that handles commands. Each class lists its handlers in a
// CCommandMap (one static table per class, chained to its base class's table):
//
//   const CCommandMap& CMyView::GetCommandMap() const
//   {
//       static const CCommandMap map = CCommandMap(&CView::GetCommandMap())
//           .On(ID_EDIT_COPY, &CMyView::OnEditCopy)
//           .OnUpdate(ID_EDIT_COPY, &CMyView::OnUpdateEditCopy)
//           .OnRange(ID_BOOKMARK_FIRST, ID_BOOKMARK_LAST, &CMyView::OnBookmark)
//           .OnNotifyReflect(NM_CLICK, &CMyView::OnClick);
//       return map;
//   }
//
// Notification handlers are void T::handler(NMHDR* header, LRESULT* result); *result
// (0 unless the handler sets it) is the answer the control gets. OnNotify entries take
// WM_NOTIFY from the child control with that id (a dialog's tree, a frame's toolbar);
// OnNotifyReflect entries take the notifications that the window itself sent to its
// parent and got handed back (a view over a common control, see CtrlView.h).
//
// Windows that route commands further (view -> document, frame -> active view,
// frame, application) override OnCmdMsg and call the next target themselves.
#pragma once

#include <windows.h>

#include <functional>
#include <type_traits>
#include <vector>

class CCmdUI;
class CCmdTarget;

// The code OnCmdMsg is called with: a command (menu item, accelerator, button click),
// the update of a command's state, or else a control's notification code.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCommandMap {
public:
    explicit CCommandMap(const CCommandMap* base = nullptr) : m_pBase(base) {}

    // void T::handler()
    template <class T>
    CCommandMap& On(UINT id, void (T::*handler)())
    {
        return Add<T>(id, id, CN_COMMAND,
                      [handler](CCmdTarget& t, UINT, CCmdUI*) { (static_cast<T&>(t).*handler)(); });
    }
    // void T::handler(UINT id), for the commands first..last
    template <class T>
    CCommandMap& OnRange(UINT first, UINT last, void (T::*handler)(UINT))
    {
        return Add<T>(first, last, CN_COMMAND,
                      [handler](CCmdTarget& t, UINT id, CCmdUI*) { (static_cast<T&>(t).*handler)(id); });
    }
    // void T::handler(), for a notification code of the control with this id
    template <class T>
    CCommandMap& OnControl(UINT id, int code, void (T::*handler)())
    {
        return Add<T>(id, id, code,
                      [handler](CCmdTarget& t, UINT, CCmdUI*) { (static_cast<T&>(t).*handler)(); });
    }
    // void T::handler(CCmdUI*): sets the command's enabled, checked or text state
    template <class T>
    CCommandMap& OnUpdate(UINT id, void (T::*handler)(CCmdUI*))
    {
        return OnUpdateRange(id, id, handler);
    }
    template <class T>
    CCommandMap& OnUpdateRange(UINT first, UINT last, void (T::*handler)(CCmdUI*))
    {
        return Add<T>(first, last, CN_UPDATE_COMMAND_UI,
                      [handler](CCmdTarget& t, UINT, CCmdUI* ui) { (static_cast<T&>(t).*handler)(ui); });
    }

    // void T::handler(NMHDR*, LRESULT*), for a WM_NOTIFY with this code from the child control id
    template <class T>
    CCommandMap& OnNotify(UINT id, UINT code, void (T::*handler)(NMHDR*, LRESULT*))
    {
        return AddNotify<T>(id, code, false, handler);
    }
    // void T::handler(NMHDR*, LRESULT*), for a notification with this code that the
    // window sent to its parent and got back
    template <class T>
    CCommandMap& OnNotifyReflect(UINT code, void (T::*handler)(NMHDR*, LRESULT*))
    {
        return AddNotify<T>(0, code, true, handler);
    }

    // Runs the handler of (id, code) found in this map or its bases, the most derived
    // first; with probe set only looks. TRUE when there is one.
    BOOL Dispatch(CCmdTarget& target, UINT id, int code, CCmdUI* cmdUI, BOOL probe) const;
    // Runs the notification handler for the header's code (and, unless reflected, its
    // idFrom), the most derived first. TRUE when there is one.
    BOOL DispatchNotify(CCmdTarget& target, NMHDR* header, BOOL reflected, LRESULT* result) const;

private:
    using Handler = std::function<void(CCmdTarget&, UINT, CCmdUI*)>;
    using NotifyHandler = std::function<void(CCmdTarget&, NMHDR*, LRESULT*)>;
    struct Entry {
        UINT first;
        UINT last;
        int code;
        Handler call;
    };
    struct NotifyEntry {
        UINT id;  // the sending control's id; unused when reflected
        UINT code;
        bool reflected;
        NotifyHandler call;
    };

    template <class T>
    CCommandMap& Add(UINT first, UINT last, int code, Handler call)
    {
        static_assert(std::is_base_of_v<CCmdTarget, T>, "command handlers belong to a CCmdTarget");
        m_entries.push_back(Entry{first, last, code, std::move(call)});
        return *this;
    }

    template <class T>
    CCommandMap& AddNotify(UINT id, UINT code, bool reflected, void (T::*handler)(NMHDR*, LRESULT*))
    {
        static_assert(std::is_base_of_v<CCmdTarget, T>, "notification handlers belong to a CCmdTarget");
        NotifyHandler call = [handler](CCmdTarget& t, NMHDR* header, LRESULT* result) {
            (static_cast<T&>(t).*handler)(header, result);
        };
        m_notifyEntries.push_back(NotifyEntry{id, code, reflected, std::move(call)});
        return *this;
    }

    const CCommandMap* m_pBase;
    std::vector<Entry> m_entries;
    std::vector<NotifyEntry> m_notifyEntries;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;

    // Offers a command to this target. code CN_COMMAND or a control notification
    // code runs the matching handler; CN_UPDATE_COMMAND_UI runs the update handler
    // with cmdUI. With probe set nothing runs: the result only tells whether a
    // handler exists. TRUE when a handler was found.
    virtual BOOL OnCmdMsg(UINT id, int code, CCmdUI* cmdUI, BOOL probe = FALSE);
    // Offers a notification to this target's notification handlers (see the top of
    // this file); reflected: the target's own window sent it. *result is set to 0
    // first. TRUE when a handler ran.
    virtual BOOL OnNotifyMsg(NMHDR* header, BOOL reflected, LRESULT* result);

protected:
    // The class's handlers; the base version is empty.
    virtual const CCommandMap& GetCommandMap() const;
};

// Handles WM_COMMAND for a window whose routing starts at target. A command from a
// menu or an accelerator is dropped when its update handler disables it. TRUE when
// the command was handled or dropped; FALSE leaves it to the default handling.
BOOL AfxRouteCommandMessage(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
