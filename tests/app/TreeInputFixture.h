// The key tree driven with the real keyboard and mouse: the window shown and in
// front, points on the screen for an item's label and expand button, and input
// played at a user's pace with the panes idle afterwards.
#pragma once

#include "tests/app/PaneIdle.h"
#include "tests/app/RealInput.h"
#include "tests/app/TreeCommandsFixture.h"

namespace treecommandstest {

class TreeInputTest : public TreeCommandsTest {
protected:
    // The window shown and in front at the key (the scratch key when none), the
    // tree focused, the panes idle.
    bool OpenShown(const std::wstring& start = std::wstring())
    {
        if (Open(start) == nullptr)
            return false;
        SetWindowPos(*m_frame, nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
        ShowWindow(*m_frame, SW_SHOW);
        SetForegroundWindow(*m_frame);
        SetFocus(m_tree->m_hWnd);
        PumpLikeLoop();
        return testsupport::WaitForPanesIdle(m_frame);
    }

    // The middle of the item's label on the screen.
    POINT LabelPoint(HTREEITEM item) const
    {
        const RECT rect = LabelRect(item);
        return testsupport::ScreenPoint(m_tree->m_hWnd,
                                        POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }

    // The item's expand button on the screen.
    POINT ButtonPoint(HTREEITEM item) const
    {
        const RECT rect = LabelRect(item);
        const int y = (rect.top + rect.bottom) / 2;
        for (int x = rect.left - 1; x >= 0; --x) {
            TVHITTESTINFO hit = {{x, y}};
            m_tree->SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.hItem == item && (hit.flags & TVHT_ONITEMBUTTON) != 0)
                return testsupport::ScreenPoint(m_tree->m_hWnd, POINT{x, y});
        }
        ADD_FAILURE() << "no expand button";
        return POINT{};
    }

    // Plays the input; TRUE once it was played whole and the panes are idle.
    bool Play(testsupport::RealInput& input)
    {
        const bool played = input.Play();
        EXPECT_TRUE(played) << input.Failure();
        return played && testsupport::WaitForPanesIdle(m_frame);
    }

private:
    RECT LabelRect(HTREEITEM item) const
    {
        RECT rect = {};
        memcpy(&rect, &item, sizeof(item));  // the rectangle carries the item in
        m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
};

}  // namespace treecommandstest
