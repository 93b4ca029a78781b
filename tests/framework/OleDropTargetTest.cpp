// The framework's drop target: events reach the window object's handlers in client
// coordinates, the effect is limited to what the source allows, and a cursor resting
// in a border strip scrolls after the delay and then once per interval.
#include "framework/OleDropTarget.h"

#include "framework/OleDataObject.h"
#include "framework/OleDataSource.h"
#include "framework/Wnd.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Hands back the effect the test chose for enter and over, records every point, counts leaves and
// the drop effect, and records scroll codes and times only for calls that are told to scroll.
class RecordingClient : public CDropTargetClient {
public:
    DWORD OnDragEnter(COleDataObject*, DWORD, POINT point) override
    {
        m_points.push_back(point);
        return m_effect;
    }
    DWORD OnDragOver(COleDataObject*, DWORD, POINT point) override
    {
        m_points.push_back(point);
        return m_effect;
    }
    void OnDragLeave() override { ++m_leaves; }
    BOOL OnDrop(COleDataObject* data, DWORD effect, POINT) override
    {
        m_dropEffect = effect;
        return data->GetIDataObject() != nullptr;
    }
    BOOL OnScroll(UINT code, UINT, BOOL doScroll) override
    {
        if (doScroll) {
            m_scrollCodes.push_back(code);
            m_scrollTicks.push_back(GetTickCount());
        }
        return TRUE;
    }

    DWORD m_effect = DROPEFFECT_MOVE;
    std::vector<POINT> m_points;
    int m_leaves = 0;
    // This value matches none of the expected effects, so a drop that never reached the client
    // shows up in the check.
    DWORD m_dropEffect = 0xFFFF;
    std::vector<UINT> m_scrollCodes;
    std::vector<DWORD> m_scrollTicks;
};

class OleDropTargetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This popup has no frame, so its client area is the full 200 by 200, and points 0 to 199
        // fall inside it.
        m_window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 100, 200, 200, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_window);
        ASSERT_TRUE(m_target.Register(m_window, &m_client));
        m_data = new COleDataSource;
    }
    void TearDown() override
    {
        m_target.Revoke();
        // The test owns the data source and releases it here; the drag calls only borrow it.
        if (m_data != nullptr)
            m_data->Release();
        DestroyWindow(m_window);
    }
    // A client point as the screen point the system hands over.
    POINTL Screen(int x, int y) const
    {
        // The drag methods take screen points, the way the system hands them over; the client
        // should get these points back as the client coordinates given here.
        POINT at = {x, y};
        ClientToScreen(m_window, &at);
        return POINTL{at.x, at.y};
    }

    HWND m_window = nullptr;
    RecordingClient m_client;
    COleDropTarget m_target;
    COleDataSource* m_data = nullptr;
};

TEST_F(OleDropTargetTest, EventsComeInClientPointsAndTheEffectStaysWithinWhatTheSourceAllows)
{
    struct Case {
        DWORD wanted, allowed, result;
    };
    // Each result is the client's wanted effect masked by what the source allows; for example,
    // MOVE wanted when only COPY is allowed gives NONE.
    const Case cases[] = {
        {DROPEFFECT_MOVE, DROPEFFECT_MOVE | DROPEFFECT_COPY, DROPEFFECT_MOVE},
        {DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_NONE},
        {DROPEFFECT_COPY, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {DROPEFFECT_NONE, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        m_client.m_effect = c.wanted;
        // The effect is read and written by each call, so it is reset to the allowed set before
        // every call.
        DWORD effect = c.allowed;
        ASSERT_EQ(S_OK, m_target.DragEnter(m_data, MK_LBUTTON, Screen(100, 100), &effect));
        EXPECT_EQ(c.result, effect);
        effect = c.allowed;
        ASSERT_EQ(S_OK, m_target.DragOver(MK_LBUTTON, Screen(101, 99), &effect));
        EXPECT_EQ(c.result, effect);
        effect = c.allowed;
        ASSERT_EQ(S_OK, m_target.Drop(m_data, 0, Screen(101, 99), &effect));
        EXPECT_EQ(c.result, effect);
        EXPECT_EQ(c.result, m_client.m_dropEffect);
    }
    // The first two points come from the first case's enter and over, converted back from screen
    // to client coordinates.
    ASSERT_GE(m_client.m_points.size(), 2u);
    EXPECT_EQ(100, m_client.m_points[0].x);
    EXPECT_EQ(100, m_client.m_points[0].y);
    EXPECT_EQ(101, m_client.m_points[1].x);
    EXPECT_EQ(99, m_client.m_points[1].y);

    // A drag that leaves reaches the client once; one that never entered does not.
    DWORD effect = DROPEFFECT_MOVE;
    // The count of 1 also shows that a drop does not reach OnDragLeave; the second DragLeave finds
    // no drag in progress.
    m_target.DragEnter(m_data, MK_LBUTTON, Screen(50, 50), &effect);
    m_target.DragLeave();
    m_target.DragLeave();
    EXPECT_EQ(1, m_client.m_leaves);
}

TEST_F(OleDropTargetTest, TheBorderScrollsAfterTheDelayAndThenOncePerInterval)
{
    // Short delay and interval values keep the test quick; the inset is left at the target's own
    // value.
    m_target.m_nScrollDelay = 200;
    m_target.m_nScrollInterval = 300;
    const int inset = m_target.m_nScrollInset;
    struct Case {
        POINT at;
        WORD code;
    };
    // The low byte is the horizontal code and the high byte the vertical one, with 0xFF for no
    // scroll that way and 0xFFFF for no scroll at all; for example, (100,0) is in the top strip
    // and gives SB_LINEUP high and 0xFF low.
    const Case codes[] = {
        {{100, 100}, 0xFFFF},
        {{100, 0}, MAKEWORD(0xFF, SB_LINEUP)},
        {{100, 199}, MAKEWORD(0xFF, SB_LINEDOWN)},
        {{0, 100}, MAKEWORD(SB_LINEUP, 0xFF)},
        {{199, 199}, MAKEWORD(SB_LINEDOWN, SB_LINEDOWN)},
        {{100, inset}, 0xFFFF},
        {{300, 100}, 0xFFFF},
    };
    for (const Case& c : codes)
        EXPECT_EQ(c.code, m_target.GetScrollCode(c.at)) << c.at.x << "," << c.at.y;

    DWORD effect = DROPEFFECT_MOVE;
    const DWORD entered = GetTickCount();
    // Entering in the bottom strip starts the scroll delay timer.
    m_target.DragEnter(m_data, MK_LBUTTON, Screen(100, 199), &effect);
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            DWORD over = DROPEFFECT_MOVE;
            m_target.DragOver(MK_LBUTTON, Screen(100, 199), &over);
            // While the cursor rests in the strip, the scroll flag is added to the client's MOVE.
            EXPECT_EQ(DROPEFFECT_MOVE | DROPEFFECT_SCROLL, over);
            return m_client.m_scrollCodes.size() >= 2;
        },
        5000));
    // SB_LINEDOWN is 1, so a bottom-strip scroll is 0x01FF: line down vertically and nothing
    // horizontally.
    EXPECT_EQ((std::vector<UINT>{0x01FF, 0x01FF}), m_client.m_scrollCodes);
    // These are unsigned tick differences: the first scroll comes at least the 200 ms delay after
    // entry, and the second at least the 300 ms interval after the first.
    EXPECT_GE(m_client.m_scrollTicks[0] - entered, 200u);
    EXPECT_GE(m_client.m_scrollTicks[1] - m_client.m_scrollTicks[0], 300u);
    m_target.DragLeave();
}

// A registration asked for "soon" happens when the window's messages are next
// dispatched, not before; a target revoked or gone by then is never registered.
TEST(OleDropTargetSoonTest, RegistersWhenTheWindowsMessagesAreDispatched)
{
    // These are the three things that can happen between asking for a registration and the next
    // dispatch.
    enum class Before { Nothing, Revoke, Destroy };
    for (const Before before : {Before::Nothing, Before::Revoke, Before::Destroy}) {
        CWnd window;
        ASSERT_TRUE(window.CreateEx(0, CWnd::RegisterWndClass(0), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        RecordingClient client;
        auto target = std::make_unique<COleDropTarget>();
        ASSERT_TRUE(target->RegisterSoon(window.m_hWnd, &client));
        // RegisterSoon succeeds, but nothing is registered until messages are dispatched.
        EXPECT_FALSE(target->IsRegistered());
        if (before == Before::Revoke)
            target->Revoke();
        else if (before == Before::Destroy)
            target.reset();
        // Dispatching the window's pending messages is when the deferred registration happens.
        testsupport::DrainMessages();

        // The system's own record: a second registration of the window fails while
        // the first stands.
        COleDropTarget other;
        // A second target serves as a probe: the system refuses it only if another target already
        // holds the window.
        const HRESULT second = RegisterDragDrop(window.m_hWnd, &other);
        if (before == Before::Nothing) {
            EXPECT_TRUE(target->IsRegistered());
            EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, second);
            target->Revoke();
        } else {
            // S_OK shows the deferred registration never happened after a revoke or destroy, so
            // the probe is the one that has to be revoked.
            EXPECT_EQ(S_OK, second) << static_cast<int>(before);
            RevokeDragDrop(window.m_hWnd);
        }
        window.DestroyWindow();
    }
}

}  // namespace
