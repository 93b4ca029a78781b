// A process-wide function that tests can replace (message boxes, shell launches,
// file dialogs...). An empty handler means "use the system's own".
#pragma once

#include <mutex>
#include <utility>

template <typename Handler>
class CReplaceableHandler {
public:
    // Installs a handler and returns the previous one.
    Handler Set(Handler handler)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Handler previous = std::move(m_handler);
        m_handler = std::move(handler);
        return previous;
    }
    // A copy, so that the call runs without the lock held.
    Handler Get() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_handler;
    }

private:
    mutable std::mutex m_lock;
    Handler m_handler;
};
