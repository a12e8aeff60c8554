// FrameObserver — the process's observer of playback pictures.
#include "media/frame_observer.h"

#include <atomic>

namespace {

std::atomic<FrameObserver*> observer{nullptr};

}  // namespace

void SetFrameObserver(FrameObserver* o)
{
    observer.store(o, std::memory_order_release);
}

FrameObserver* TheFrameObserver()
{
    return observer.load(std::memory_order_acquire);
}
