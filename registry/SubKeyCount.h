// CSubKeyCount: a running count of every key below a key, made by a worker thread
// that reports to a window (the key properties page). The object owns the thread:
// destroying it, or Stop, ends the walk at its next key and waits for the thread,
// handling the messages it sends meanwhile, so that the thread never outlives the
// window it reports to as long as the window's owner stops it before going.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

class CWinThread;

class CSubKeyCount {
public:
    // Every progress message goes out when the running total is a multiple of this,
    // tested after each subkey's subtree has been counted.
    static constexpr int kProgressInterval = 4321;

    // The messages sent (never posted) to the window:
    //   progress: wParam the running total, lParam the UTF-16 name of the subkey
    //             just counted with its subtree (valid only during the call);
    //   final:    wParam the total, lParam 0.
    // A start key that cannot be listed ends the thread without any message.
    // Null when the thread could not start.
    static std::unique_ptr<CSubKeyCount> Start(HWND window, UINT message, const wchar_t* path);

    ~CSubKeyCount();
    CSubKeyCount(const CSubKeyCount&) = delete;
    CSubKeyCount& operator=(const CSubKeyCount&) = delete;

    // Asks the walk to end at its next key; returns at once.
    void RequestStop();
    // Waits for the thread's end, handling the messages other threads send to this
    // thread's windows; TRUE when it has ended.
    BOOL Wait(DWORD timeout);
    // RequestStop, then Wait.
    BOOL Stop(DWORD timeout = INFINITE);

private:
    CSubKeyCount(std::shared_ptr<std::atomic<bool>> stop, std::unique_ptr<CWinThread> thread);

    std::shared_ptr<std::atomic<bool>> m_stop;
    std::unique_ptr<CWinThread> m_thread;
};
