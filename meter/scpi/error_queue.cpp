#include "scpi/error_queue.h"

// Standard
#include <algorithm>
#include <utility>

namespace scpi {

// Room for at least the overflow entry itself.
CErrorQueue::CErrorQueue(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

void CErrorQueue::Push(Error error) {
    if (error.code == NO_ERROR) return;
    if (m_errors.size() < m_capacity) {
        m_errors.push_back(std::move(error));
        return;
    }
    // Full: the newest entry tells of the loss, once.
    m_errors.back() = Error{QUEUE_OVERFLOW, {}};
}

Error CErrorQueue::Next() {
    if (m_errors.empty()) return Error{NO_ERROR, {}};
    Error oldest = std::move(m_errors.front());
    m_errors.pop_front();
    return oldest;
}

void CErrorQueue::Clear() { m_errors.clear(); }

std::size_t CErrorQueue::Size() const { return m_errors.size(); }

}  // namespace scpi
