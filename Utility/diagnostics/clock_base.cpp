/*
 * Keeps one ClockBase in four atomic words guarded by a sequence counter. A store packs the base,
 * waits for an even sequence and claims it by making it odd, writes the words, then publishes the
 * sequence + 2. A load copies the words between two equal even readings of the sequence and
 * retries otherwise, so a copy never mixes two captures. The atomics have static storage and start
 * at zero, so a load before any store gives frequency 0.
 */
#include "Utility/diagnostics/clock_base.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace orv::utility {

namespace {

// A sequence lock over four 64-bit words: the SYSTEMTIME (two words), the
// frequency and the counter. Odd sequence values mean a store is in progress.
constexpr int kWords = 4;
// The time must fill exactly the first two words for Pack and Unpack to fit.
static_assert(sizeof(SYSTEMTIME) == 2 * sizeof(uint64_t));

std::atomic<uint64_t> g_sequence{0};
std::atomic<uint64_t> g_words[kWords];

void Pack(const ClockBase& base, uint64_t (&words)[kWords]) {
  std::memcpy(words, &base.time, sizeof base.time);
  std::memcpy(&words[2], &base.frequency, sizeof base.frequency);
  std::memcpy(&words[3], &base.counter, sizeof base.counter);
}

ClockBase Unpack(const uint64_t (&words)[kWords]) {
  ClockBase base;
  std::memcpy(&base.time, words, sizeof base.time);
  std::memcpy(&base.frequency, &words[2], sizeof base.frequency);
  std::memcpy(&base.counter, &words[3], sizeof base.counter);
  return base;
}

}  // namespace

void StoreClockBase(const ClockBase& base) {
  uint64_t words[kWords];
  Pack(base, words);
  uint64_t sequence = g_sequence.load(std::memory_order_relaxed);
  for (;;) {
    // The claim succeeds only from an even value. A failed or odd attempt reloads and tries again,
    // so concurrent stores take turns.
    if ((sequence & 1) == 0 &&
        g_sequence.compare_exchange_weak(sequence, sequence + 1, std::memory_order_acquire)) {
      break;
    }
    sequence = g_sequence.load(std::memory_order_relaxed);
  }
  // Placed between the claim and the word stores, so the words are not written before the sequence
  // turns odd.
  std::atomic_thread_fence(std::memory_order_release);
  for (int i = 0; i < kWords; ++i) g_words[i].store(words[i], std::memory_order_relaxed);
  // `sequence` still holds the even value that was claimed, so + 2 ends the odd phase with the
  // next even value.
  g_sequence.store(sequence + 2, std::memory_order_release);
}

ClockBase LoadClockBase() {
  uint64_t words[kWords];
  for (;;) {
    uint64_t before = g_sequence.load(std::memory_order_acquire);
    // Spins while a store is in progress.
    if (before & 1) continue;
    for (int i = 0; i < kWords; ++i) words[i] = g_words[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // A changed sequence means a store overlapped the copy, so the words are read again.
    if (g_sequence.load(std::memory_order_relaxed) == before) break;
  }
  return Unpack(words);
}

}  // namespace orv::utility
