// Intrusive queues guarded by a mutex of their own.
#include <mutex>
#include <new>

#include "platform/threads/plat_threads.h"

namespace {

// Holds the queue's mutex for a scope; a queue without one is used unguarded.
class QueueGuard {
 public:
  // The mutex pointer is null in a zeroed queue, such as one PlatDestroyQueue has finished with.
  // The pointer is kept here so that the destructor unlocks the same mutex.
  explicit QueueGuard(PlatQueue* queue) : mutex_(static_cast<std::mutex*>(queue->mutex)) {
    if (mutex_) mutex_->lock();
  }
  ~QueueGuard() {
    if (mutex_) mutex_->unlock();
  }
  QueueGuard(const QueueGuard&) = delete;
  QueueGuard& operator=(const QueueGuard&) = delete;

 private:
  std::mutex* mutex_;
};

}  // namespace

PlatError PlatCreateQueue(PlatQueue* queue) {
  *queue = PlatQueue{};
  auto* mutex = new (std::nothrow) std::mutex;
  if (mutex == nullptr) return kPlatErrNoMemory;
  queue->mutex = mutex;
  return kPlatErrNone;
}

void PlatDestroyQueue(PlatQueue* queue) {
  auto* mutex = static_cast<std::mutex*>(queue->mutex);
  if (mutex != nullptr) {
    // Waits for a user still inside the queue before the mutex goes.
    mutex->lock();
    // Unlocked first because destroying a locked mutex is undefined.
    mutex->unlock();
    delete mutex;
  }
  *queue = PlatQueue{};
}

// Overwrites the item's link, so the item must not be in a queue already. The link lives inside
// the item, so nothing is allocated and appending cannot fail.
void PlatQueueAppend(PlatQueue* queue, PlatQueueLink* item) {
  QueueGuard guard(queue);
  item->next = nullptr;
  item->queue = queue;
  if (queue->tail != nullptr) {
    queue->tail->next = item;
  } else {
    queue->head = item;
  }
  queue->tail = item;
  ++queue->count;
}

PlatQueueLink* PlatQueuePopFirst(PlatQueue* queue) {
  QueueGuard guard(queue);
  PlatQueueLink* item = queue->head;
  if (item == nullptr) return nullptr;
  queue->head = item->next;
  // Taking the last item must clear the tail too, or the next append would link onto an item that
  // has left.
  if (queue->head == nullptr) queue->tail = nullptr;
  --queue->count;
  item->next = nullptr;
  item->queue = nullptr;
  return item;
}

PlatQueueLink* PlatQueueRemove(PlatQueue* queue, PlatQueueLink* item) {
  QueueGuard guard(queue);
  PlatQueueLink* previous = nullptr;
  // previous trails one item behind. Removing B from A, B, C points A at C; removing C moves the
  // tail back to B; removing a lone item leaves head and tail null.
  for (PlatQueueLink* at = queue->head; at != nullptr; previous = at, at = at->next) {
    if (at != item) continue;
    if (previous != nullptr) {
      previous->next = at->next;
    } else {
      queue->head = at->next;
    }
    if (queue->tail == at) queue->tail = previous;
    --queue->count;
    item->next = nullptr;
    item->queue = nullptr;
    return item;
  }
  return nullptr;
}
