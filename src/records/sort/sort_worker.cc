#include "records/sort/sort_worker.h"

#include <cstdint>
#include <system_error>
#include <utility>

namespace kelvador {

SortWorker::~SortWorker() {
  if (!running()) return;
  Stop();
  Join();
}

bool SortWorker::Start(std::function<void(Chunk)> sort, std::function<void()> spill) {
  sort_ = std::move(sort);
  spill_ = std::move(spill);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void SortWorker::Join() {
  if (running()) thread_.join();
}

void SortWorker::Run() {
  for (;;) {
    Chunk chunk;
    switch (handover_.WaitForWork(&chunk)) {
      case SortHandover::Work::kSort:
        sort_(std::move(chunk));
        break;
      case SortHandover::Work::kSpill:
        spill_();
        handover_.SpillDone();
        break;
      case SortHandover::Work::kPrepare:
        if (MappedBuffer empty = pool_.AllocateChunk(SIZE_MAX)) {
          handover_.PutBuffer(std::move(empty));
        } else {
          handover_.StopPreparing();  // no memory ahead: the fetch loop maps its own
        }
        break;
      case SortHandover::Work::kStop:
        return;
    }
  }
}

}  // namespace kelvador
