// Row bands: one full-screen blend is a few million pixels, which one core works through at memory
// speed only in part; a few cores together come much nearer it. The helpers wait on a condition
// between jobs, take bands from a shared counter while a job runs, and the caller takes bands
// too and returns when the last helper has left the job, so a job's rows are all written when
// the call returns and no helper touches them afterwards.
#include "platform/row_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kit_phase.h"

namespace kit {
namespace {

// Below this a job is quicker done alone than handed round.
constexpr long long kSmallestShared = 256 * 1024;  // pixels
constexpr int kBandsPerThread = 4;                 // so that a slow thread holds up little

struct Crew {
  std::mutex mutex;
  std::condition_variable wake, left;
  std::vector<std::thread> helpers;
  bool ending = false;
  unsigned long job = 0;  // counts the jobs handed out
  int inJob = 0;          // helpers not yet done with the current job
  // The current job; written only while no helper is in a job.
  const std::function<void(int, int)>* work = nullptr;
  int rows = 0, bandRows = 1, bands = 0;
  std::atomic<int> nextBand{0};
};

// Made at the first large job, on the main thread; ended with the kit. Should a process end
// without ending the kit, the helpers stay parked on the crew, which stays reachable.
Crew* crew = nullptr;

void TakeBands(Crew& c) {
  for (int band = c.nextBand.fetch_add(1); band < c.bands; band = c.nextBand.fetch_add(1)) {
    const int first = band * c.bandRows;
    (*c.work)(first, std::min(c.rows, first + c.bandRows));
  }
}

void HelperLoop(Crew& c) {
  unsigned long done = 0;
  std::unique_lock lock(c.mutex);
  for (;;) {
    c.wake.wait(lock, [&] { return c.ending || c.job != done; });
    if (c.ending) return;
    done = c.job;
    lock.unlock();
    TakeBands(c);
    lock.lock();
    if (--c.inJob == 0) c.left.notify_one();
  }
}

int HelperCount() {
  // The main thread works too; three helpers reach most of the memory's speed, and more would
  // only take other threads' cores on a busy machine.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 0, 3);
}

Crew* RunningCrew() {
  if (crew != nullptr) return crew;
  if (HelperCount() == 0) return nullptr;
  crew = new Crew;
  for (int i = HelperCount(); i > 0; --i) crew->helpers.emplace_back(HelperLoop, std::ref(*crew));
  return crew;
}

const bool registered = (RegisterShutdownStep(&StopRowBandHelpers), true);

}  // namespace

void ForEachRowBand(int rows, int pixelsPerRow,
                    const std::function<void(int first, int end)>& work) {
  if (rows <= 0) return;
  Crew* c =
      static_cast<long long>(rows) * pixelsPerRow >= kSmallestShared ? RunningCrew() : nullptr;
  if (c == nullptr) {
    work(0, rows);
    return;
  }
  const int threads = static_cast<int>(c->helpers.size()) + 1;
  {
    std::lock_guard lock(c->mutex);
    c->work = &work;
    c->rows = rows;
    c->bandRows = std::max(1, rows / (threads * kBandsPerThread));
    c->bands = (rows + c->bandRows - 1) / c->bandRows;
    c->nextBand.store(0);
    c->inJob = static_cast<int>(c->helpers.size());
    ++c->job;
  }
  c->wake.notify_all();
  TakeBands(*c);
  std::unique_lock lock(c->mutex);
  c->left.wait(lock, [&] { return c->inJob == 0; });
  c->work = nullptr;
}

void StopRowBandHelpers() {
  if (crew == nullptr) return;
  {
    std::lock_guard lock(crew->mutex);
    crew->ending = true;
  }
  crew->wake.notify_all();
  for (std::thread& helper : crew->helpers) helper.join();
  delete crew;
  crew = nullptr;
}

}  // namespace kit
