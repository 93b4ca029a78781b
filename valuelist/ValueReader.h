// CValueReader: the values of one key, in the registry's order, as the value list
// shows them (name, type, display text).
//
// Each value costs one registry call, a round trip to the system's registry
// server. Mostly such a call takes a few microseconds; but on a virtual machine
// whose processors sleep while idle it can take ten times as long, and then the
// waits, not the work, make up the time a large key takes to list. So the caller
// reads the first chunk of value indices itself and times it: when the calls were
// slow, helper threads read the following chunks, several at once, while the
// caller takes the values in order as they arrive (reading a chunk itself when it
// catches up with them). The calls are the same as one thread would make; only
// their waits overlap. When the calls are fast, helpers would only compete with
// the caller for the processors, and none is started. A key of at most one chunk
// is read by the caller alone in any case.
//
// The helpers use the reader's key handle and buffers of their own, touch no
// window, and end before the reader goes.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/Thread.h"
#include "registry/EzReg.h"

struct CValueRecord {
    std::wstring strName;
    std::wstring strText;  // the display text of the data
    DWORD dwType = REG_NONE;
};

class CValueReader {
public:
    // Values per chunk; the most helper threads a key gets; the average time of a
    // call on the first chunk from which helpers read the rest.
    static constexpr DWORD kChunkValues = 128;
    static constexpr int kMaxHelpers = 4;
    static constexpr double kSlowCallMicroseconds = 20;

    // When helpers read the chunks after the first: when the calls on the first were
    // slow, or always (for a key of more than one chunk), or never (a reader that is
    // itself a worker, whose waits already overlap another thread's work).
    enum class Helpers { WhenSlow, Always, Never };

    explicit CValueReader(const std::wstring& keyPath, Helpers helpers = Helpers::WhenSlow);
    ~CValueReader();
    CValueReader(const CValueReader&) = delete;
    CValueReader& operator=(const CValueReader&) = delete;

    // The next value into record. FALSE at the end of the list, and at the first
    // value that cannot be read (the values before it are all given; Error tells
    // this from the end), and for a key that cannot be opened.
    BOOL Next(CValueRecord& record);
    // The code of the enumeration that stopped the list early; ERROR_SUCCESS when
    // the list was read to its end or has not ended yet.
    LONG Error() const { return m_lError; }
    // FALSE when the key could not be opened for its values (the list is then empty).
    BOOL WasOpened() const { return m_bOpened; }
    // Helper threads started so far.
    size_t HelperCount() const { return m_helpers.size(); }

private:
    struct Chunk;

    static UINT __cdecl HelperProc(LPVOID param);
    void StartHelpers();
    // Claims and reads chunks until none is left or the reader stops.
    void HelpUntilDone();
    // Reads the chunk's values into it (any thread).
    void ReadChunk(Chunk& chunk, DWORD first);
    // The chunk at m_nChunk, read by this thread or waited for.
    Chunk& CurrentChunk();
    BOOL NextSequential(CValueRecord& record);

    CEzReg m_reg;
    Helpers m_helperPolicy;
    BOOL m_bOpened = FALSE;
    BOOL m_bEnded = FALSE;
    LONG m_lError = ERROR_SUCCESS;
    // Reading by chunks: the chunks, the one being taken, and the place in it.
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    size_t m_nChunk = 0;
    size_t m_nInChunk = 0;
    BOOL m_bSequentialTail = FALSE;  // past the chunks: values added since the count
    std::atomic<bool> m_stop{false};
    CEvent m_chunkDone;  // auto-reset: a helper finished a chunk
    std::vector<std::unique_ptr<CWinThread>> m_helpers;
};
