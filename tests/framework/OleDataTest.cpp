// The OLE data source and reader: cached and on-request formats, what a plain
// clipboard reader sees of a source on the clipboard, and blocks that a giver keeps.
#include "framework/OleDataObject.h"
#include "framework/OleDataSource.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Copies the bytes into a movable global block of exactly their size; the caller owns and frees
// it.
HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

std::string Content(HGLOBAL block)
{
    // Takes as many bytes as GlobalSize reports, which can be more than were written to a block
    // made elsewhere; the clipboard check therefore compares only a prefix.
    std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// A registered name maps to the same id everywhere in the session, so the source and the reader
// agree on these formats.
const CLIPFORMAT g_cfCached = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"TolvarenTest Cached"));
const CLIPFORMAT g_cfLater = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"TolvarenTest Later"));
const CLIPFORMAT g_cfRefused = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"TolvarenTest Refused"));

// Renders g_cfLater on request and counts the requests; refuses g_cfRefused.
class CCountingSource : public COleDataSource {
public:
    explicit CCountingSource(int* renders) : m_renders(renders) {}

protected:
    BOOL OnRenderGlobalData(const FORMATETC* format, HGLOBAL* block) override
    {
        // A non-null block means the caller wants it filled in place; this source refuses that, as
        // it refuses every format but g_cfLater.
        if (format->cfFormat != g_cfLater || *block != nullptr)
            return FALSE;
        // The counter belongs to the test, so it can still be read after the reader has released
        // the source.
        ++*m_renders;
        *block = Block("rendered " + std::to_string(*m_renders));
        return TRUE;
    }

private:
    int* m_renders;
};

}  // namespace

TEST(OleData, CachedFormatsStayAndOnRequestFormatsRenderEachTime)
{
    int renders = 0;
    // The new source starts with one reference, and Attach with FALSE takes it over, so the test
    // never calls Release itself.
    CCountingSource* source = new CCountingSource(&renders);
    source->CacheGlobalData(g_cfCached, Block("cached"));
    source->DelayRenderData(g_cfLater);
    // The refused format is announced but the render declines it, so reading it gives null.
    source->DelayRenderData(g_cfRefused);
    COleDataObject data;
    data.Attach(source, FALSE);  // the reader takes over the creator's reference

    EXPECT_TRUE(data.IsDataAvailable(g_cfCached));
    EXPECT_TRUE(data.IsDataAvailable(g_cfLater));
    EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));
    // Each read returns a fresh block that the caller frees, and the cached content is still there
    // on the second read.
    for (int i = 0; i < 2; ++i) {
        HGLOBAL cached = data.GetGlobalData(g_cfCached);
        EXPECT_EQ(Content(cached), "cached");
        GlobalFree(cached);
    }
    // Each request calls the render again, so the counter gives "rendered 1" and then "rendered
    // 2".
    HGLOBAL first = data.GetGlobalData(g_cfLater);
    HGLOBAL second = data.GetGlobalData(g_cfLater);
    EXPECT_EQ(Content(first), "rendered 1");
    EXPECT_EQ(Content(second), "rendered 2");
    GlobalFree(first);
    GlobalFree(second);
    EXPECT_EQ(data.GetGlobalData(g_cfRefused), nullptr);
    EXPECT_EQ(data.GetGlobalData(CF_TEXT), nullptr);

    // A caller's block of the right size is filled in place.
    FORMATETC request = {g_cfCached, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM small = {};
    small.tymed = TYMED_HGLOBAL;
    small.hGlobal = Block("abc");
    // "cached" is 6 bytes, so the 3-byte block is too small and the call fails, while the 6-byte
    // block fits exactly.
    EXPECT_EQ(data.GetIDataObject()->GetDataHere(&request, &small), STG_E_MEDIUMFULL);
    ReleaseStgMedium(&small);
    STGMEDIUM fits = {};
    fits.tymed = TYMED_HGLOBAL;
    fits.hGlobal = Block("xxxxxx");
    EXPECT_EQ(data.GetIDataObject()->GetDataHere(&request, &fits), S_OK);
    EXPECT_EQ(Content(fits.hGlobal), "cached");
    ReleaseStgMedium(&fits);
}

TEST(OleData, ASourceOnTheClipboardServesPlainReadersAndTheOleReader)
{
    int renders = 0;
    CCountingSource* source = new CCountingSource(&renders);
    const std::wstring text = L"text for everyone";
    // The extra 2 zeroed bytes make the terminator, because the copy leaves it out.
    HGLOBAL textBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * text.size() + 2);
    std::memcpy(GlobalLock(textBlock), text.c_str(), 2 * text.size());
    GlobalUnlock(textBlock);
    source->CacheGlobalData(CF_UNICODETEXT, textBlock);
    source->DelayRenderData(g_cfLater);
    ASSERT_TRUE(source->SetClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    // The plain clipboard calls see the cached text with no OLE reader involved.
    HANDLE plain = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(plain))), text);
    GlobalUnlock(plain);
    CloseClipboard();

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    // The delayed format is rendered on demand through the clipboard; this is the first render, so
    // the counter is 1.
    HGLOBAL later = data.GetGlobalData(g_cfLater);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(Content(later).substr(0, 10), "rendered 1");
    GlobalFree(later);
    // The reader lets go of the clipboard object before the flush.
    data.Release();

    // Flushed, the data stays on the clipboard without the source.
    COleDataSource::FlushClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    CloseClipboard();
}
