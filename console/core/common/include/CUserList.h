#pragma once
// A list owned by value and guarded by a mutex: the hand-over between the
// link's reader thread and the GUI thread. Every operation takes the lock.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>

#include "MessageBox.h"

template <typename T>
class CUserList {
public:
    CUserList() = default;
    CUserList(const CUserList&) = delete;
    CUserList& operator=(const CUserList&) = delete;
    virtual ~CUserList() { RemoveAll(); }

    // Appends at the tail; when memory runs out the failure is shown and
    // the answer is false.
    bool Add(const T& item) {
        try {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(item);
            return true;
        } catch (const std::bad_alloc& e) {
            ShowMessage(std::string(e.what()).substr(0, 300));
            return false;
        }
    }

    // One Add per element in order; answers n.
    int Add(const T* items, int n) {
        for (int i = 0; i < n; ++i) Add(items[i]);
        return n;
    }

    // Moves the head into out; false (out untouched) when the list is empty.
    bool GetFirst(T& out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_items.empty()) return false;
        out = m_items.front();
        m_items.pop_front();
        return true;
    }

    // Moves up to n elements from the head into out; answers how many.
    int GetData(T* out, int n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int count = std::max(0, std::min(n, static_cast<int>(m_items.size())));
        for (int i = 0; i < count; ++i) {
            out[i] = m_items.front();
            m_items.pop_front();
        }
        return count;
    }

    int GetCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_items.size());
    }

    void RemoveAll() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<T> m_items;
};
