#include "engine/scene/parallel_job.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Corvendale::Engine {
namespace {

// Threads that wait for one job at a time. A job is open while batches may still be taken; the caller closes it once
// it has found none left, and then waits only for the workers that joined it.
class JobWorkers {
 public:
  JobWorkers() {
    // Leaves cores for the frame loop's other work, the video decoder and the background tasks.
    const std::size_t count = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Where the system gives no more threads (a per-user limit, say), the job runs on those it has, or on the caller
      // alone; those started must stay, since a half-built pool could not tell them to stop.
      try {
        threads.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }

  ~JobWorkers() {
    {
      const std::scoped_lock lock(mutex);
      stopping = true;
    }
    wake.notify_all();
  }

  std::size_t Count() const { return threads.size(); }

  void Run(std::size_t count, std::size_t batch, Detail::BatchFunction run, void* context) {
    const std::scoped_lock one(jobs);  // one job at a time, whoever calls
    {
      const std::scoped_lock lock(mutex);
      job = {run, context, count, batch, (count + batch - 1) / batch};
      next.store(0, std::memory_order_relaxed);
      open = true;
      ++generation;
    }
    wake.notify_all();
    RunBatches();
    std::unique_lock lock(mutex);
    open = false;
    done.wait(lock, [this] { return inside == 0; });
  }

 private:
  struct Job {
    Detail::BatchFunction run = nullptr;
    void* context = nullptr;
    std::size_t count = 0;
    std::size_t batch = 1;
    std::size_t batches = 0;
  };

  void Work() {
    std::uint64_t seen = 0;
    while (true) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || (open && generation != seen); });
        if (stopping) return;
        seen = generation;
        ++inside;
      }
      RunBatches();
      bool last = false;
      {
        const std::scoped_lock lock(mutex);
        last = --inside == 0 && !open;
      }
      if (last) done.notify_one();
    }
  }

  // The job's fields do not change while anyone is inside it.
  void RunBatches() noexcept {
    for (std::size_t index = next.fetch_add(1, std::memory_order_relaxed); index < job.batches;
         index = next.fetch_add(1, std::memory_order_relaxed)) {
      const std::size_t begin = index * job.batch;
      job.run(job.context, begin, std::min(job.count, begin + job.batch));
    }
  }

  std::mutex jobs;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  Job job;  // written under `mutex` while nobody is inside
  std::atomic<std::size_t> next = 0;
  std::uint64_t generation = 0;
  bool open = false;
  bool stopping = false;
  std::size_t inside = 0;             // workers in the current job
  std::vector<std::jthread> threads;  // last, so that they are joined before the rest goes
};

JobWorkers& Workers() {
  static JobWorkers workers;
  return workers;
}

}  // namespace

std::size_t JobWorkerCount() { return Workers().Count(); }

void Detail::RunParallel(std::size_t count, std::size_t batch, BatchFunction run, void* context) {
  Workers().Run(count, batch, run, context);
}

}  // namespace Corvendale::Engine
