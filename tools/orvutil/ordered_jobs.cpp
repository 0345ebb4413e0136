/*
 * Runs per-item work on a pool of threads and hands results back in item order. Workers take
 * indices from a shared atomic counter, mark each finished item in a flag array under a mutex, and
 * wake the calling thread through a condition variable. The calling thread waits for items 0, 1,
 * ... in turn and emits each one. Between timed waits it redraws a progress bar. The bar counts
 * rchar from /proc/self/io, which covers every byte the process reads, not only the items'.
 */
#include "tools/orvutil/ordered_jobs.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvutil {
namespace {

// 64 MiB: 64 << 20 is 67108864 bytes.
constexpr long long kProgressThreshold = 64LL << 20;

// Bytes this process has read so far (rchar of /proc/self/io), or -1.
long long BytesRead() {
  // -1 when the file cannot be read or has no rchar line; that keeps the bar hidden.
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

class ProgressBar {
 public:
  ProgressBar(const std::string& label, long long total)
      : label_(label), total_(total), start_(BytesRead()) {
    // The bar needs a total of at least the threshold, a readable start count and a terminal on
    // standard error. This also guarantees total_ is not zero when Draw divides by it.
    shown_ = total >= kProgressThreshold && start_ >= 0 && isatty(STDERR_FILENO);
  }
  ~ProgressBar() {
    // Overwrites the last drawn bar with spaces and returns to the line start, so later output
    // begins on a clean line.
    if (drawn_) {
      std::cerr << "\r" << std::string(label_.size() + 40, ' ') << "\r" << std::flush;
    }
  }
  void Draw() {
    if (!shown_) return;
    long long read = std::max(0LL, BytesRead() - start_);
    // 25 slots of 4% each: 96 MiB read of 128 MiB gives 75% and 18 '#'.
    int percent = static_cast<int>(std::min(100LL, read * 100 / total_));
    int filled = percent / 4;
    std::cerr << "\r" << label_ << " [" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(25 - filled), ' ') << "] " << percent << "% "
              << (read >> 20) << " MiB" << std::flush;
    drawn_ = true;
  }

 private:
  std::string label_;
  long long total_;
  long long start_;
  bool shown_ = false;
  bool drawn_ = false;
};

}  // namespace

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the CPUs in the affinity mask. If that call fails, hardware_concurrency is used, and
  // its 0 for "unknown" becomes 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunOrdered(size_t count, int jobs, long long total_bytes, const std::string& label,
                const std::function<void(size_t)>& work,
                const std::function<void(size_t)>& emit) {
  if (count == 0) return;
  // jobs below 1 means one thread, and there are never more threads than items: 3 items at -j 8
  // run on 3 threads.
  size_t threads = std::min(count, static_cast<size_t>(std::max(1, jobs)));
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
  for (size_t i = 0; i < count; ++i) done[i] = false;
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;

  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      // next++ hands each index to exactly one thread; a thread stops once the counter passes
      // count.
      for (size_t i = next++; i < count; i = next++) {
        work(i);
        {
          // Setting the flag under the mutex means the calling thread cannot check it, miss the
          // notify and then sleep through it.
          std::lock_guard<std::mutex> lock(mutex);
          done[i] = true;
        }
        finished.notify_one();
      }
    });
  }

  ProgressBar bar(label, total_bytes);
  for (size_t i = 0; i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      while (!done[i]) {
        // The 200 ms timeout lets the bar be redrawn while an item runs long. The lock is released
        // during Draw so workers are not held up by terminal output.
        finished.wait_for(lock, std::chrono::milliseconds(200));
        if (!done[i]) {
          lock.unlock();
          bar.Draw();
          lock.lock();
        }
      }
    }
    // emit runs on the calling thread without the lock, while workers go on with later items.
    emit(i);
  }
  // Every item is done by now, so each worker has left its loop and join returns.
  for (std::thread& worker : workers) worker.join();
}

}  // namespace orvutil
