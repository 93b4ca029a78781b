#include "valuelist/ValueReader.h"

#include <algorithm>

// One run of value indices [first, first + size) and what was read of it.
struct CValueReader::Chunk {
    enum State : int { Unclaimed = 0, Claimed = 1, Done = 2 };
    std::atomic<int> state{Unclaimed};
    std::vector<CValueRecord> records;
    // The chunk stopped before its end: a value could not be read (lError), or the
    // key has fewer values than when it was counted. The list ends after records.
    bool bCutShort = false;
    LONG lError = ERROR_SUCCESS;
};

CValueReader::CValueReader(const std::wstring& keyPath, Helpers helpers) : m_reg(keyPath), m_helperPolicy(helpers)
{
    m_bOpened = m_reg.EnsureOpen(KEY_QUERY_VALUE) && m_reg.m_hKey != nullptr;
    if (!m_bOpened || helpers == Helpers::Never)
        return;
    DWORD valueCount = 0;
    if (RegQueryInfoKeyW(m_reg.m_hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        valueCount <= kChunkValues)
        return;
    const size_t chunkCount = (valueCount + kChunkValues - 1) / kChunkValues;
    m_chunks.reserve(chunkCount);
    for (size_t i = 0; i < chunkCount; ++i)
        m_chunks.push_back(std::make_unique<Chunk>());
}

CValueReader::~CValueReader()
{
    m_stop = true;
    // Helpers never send messages: a plain wait cannot deadlock against them.
    for (const auto& helper : m_helpers)
        ::WaitForSingleObject(helper->Handle(), INFINITE);
}

void CValueReader::StartHelpers()
{
    SYSTEM_INFO system = {};
    ::GetSystemInfo(&system);
    // The caller takes the values meanwhile and reads too, so it keeps a processor.
    const size_t count = std::min<size_t>({static_cast<size_t>(kMaxHelpers), m_chunks.size() - 1,
                                           std::max<size_t>(system.dwNumberOfProcessors, 2) - 1});
    for (size_t i = 0; i < count; ++i) {
        CWinThread* thread = AfxBeginThread(HelperProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        if (thread == nullptr)
            return;  // the caller reads what the helpers do not
        thread->m_bAutoDelete = FALSE;
        m_helpers.emplace_back(thread);
        thread->ResumeThread();
    }
}

UINT __cdecl CValueReader::HelperProc(LPVOID param)
{
    static_cast<CValueReader*>(param)->HelpUntilDone();
    return 0;
}

void CValueReader::HelpUntilDone()
{
    for (size_t i = 0; i < m_chunks.size() && !m_stop; ++i) {
        Chunk& chunk = *m_chunks[i];
        int expected = Chunk::Unclaimed;
        if (!chunk.state.compare_exchange_strong(expected, Chunk::Claimed))
            continue;
        ReadChunk(chunk, static_cast<DWORD>(i * kChunkValues));
        chunk.state = Chunk::Done;
        m_chunkDone.SetEvent();
    }
}

void CValueReader::ReadChunk(Chunk& chunk, DWORD first)
{
    // A reader of its own (buffers, index) on the shared handle, which it must not
    // close: a reader without a parent key leaves its handle alone.
    CRegReader reader;
    reader.m_hKey = m_reg.m_hKey;
    reader.m_nValueIndex = first;
    chunk.records.reserve(kChunkValues);
    for (DWORD i = 0; i < kChunkValues; ++i) {
        if (m_stop || !reader.NextValue()) {
            chunk.bCutShort = true;
            chunk.lError = m_stop ? ERROR_SUCCESS : reader.m_lError;
            break;
        }
        chunk.records.push_back({reader.ValueName(), reader.GetValueText(), reader.m_dwType});
    }
    reader.m_hKey = nullptr;
}

CValueReader::Chunk& CValueReader::CurrentChunk()
{
    Chunk& chunk = *m_chunks[m_nChunk];
    int expected = Chunk::Unclaimed;
    if (chunk.state.compare_exchange_strong(expected, Chunk::Claimed)) {
        // The first chunk, or caught up with the helpers: read it here.
        LARGE_INTEGER start = {};
        ::QueryPerformanceCounter(&start);
        ReadChunk(chunk, static_cast<DWORD>(m_nChunk * kChunkValues));
        chunk.state = Chunk::Done;
        if (m_nChunk == 0 && !chunk.bCutShort) {
            LARGE_INTEGER end = {};
            LARGE_INTEGER frequency = {};
            ::QueryPerformanceCounter(&end);
            ::QueryPerformanceFrequency(&frequency);
            const double microseconds =
                static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
            if (m_helperPolicy == Helpers::Always || microseconds > kSlowCallMicroseconds * kChunkValues)
                StartHelpers();
        }
        return chunk;
    }
    while (chunk.state != Chunk::Done)
        m_chunkDone.Lock();
    return chunk;
}

BOOL CValueReader::Next(CValueRecord& record)
{
    if (m_bEnded || !m_bOpened)
        return FALSE;
    if (m_chunks.empty() || m_bSequentialTail)
        return NextSequential(record);
    while (m_nChunk < m_chunks.size()) {
        Chunk& chunk = CurrentChunk();
        if (m_nInChunk < chunk.records.size()) {
            record = std::move(chunk.records[m_nInChunk++]);
            return TRUE;
        }
        if (chunk.bCutShort) {
            m_bEnded = TRUE;
            m_lError = chunk.lError;
            return FALSE;
        }
        // Taken whole: its memory goes at once.
        std::vector<CValueRecord>().swap(chunk.records);
        ++m_nChunk;
        m_nInChunk = 0;
    }
    // Values added since the count follow the counted ones.
    m_bSequentialTail = TRUE;
    m_reg.m_nValueIndex = static_cast<DWORD>(m_chunks.size() * kChunkValues);
    return NextSequential(record);
}

BOOL CValueReader::NextSequential(CValueRecord& record)
{
    const BOOL more = m_reg.NextValue();
    if (!more) {
        m_bEnded = TRUE;
        m_lError = m_reg.m_lError;
        return FALSE;
    }
    record.strName = m_reg.ValueName();
    record.strText = m_reg.GetValueText();
    record.dwType = m_reg.m_dwType;
    return TRUE;
}
