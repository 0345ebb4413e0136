/*
 * Routes GetLocalTime and the performance counter through one atomically swappable ClockSource. By
 * default that source reads CLOCK_REALTIME into local calendar fields and CLOCK_MONOTONIC into
 * nanoseconds. The test seam stores another source, and each call loads the current pointer, so a
 * swap takes effect on the next call.
 */
#include "platform/core/clock.h"
#include "platform/core/clock_internal.h"

#include <atomic>
#include <ctime>

namespace {

void SystemLocalTime(SYSTEMTIME* out) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  out->wYear = static_cast<WORD>(local.tm_year + 1900);
  out->wMonth = static_cast<WORD>(local.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  out->wDay = static_cast<WORD>(local.tm_mday);
  out->wHour = static_cast<WORD>(local.tm_hour);
  out->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second shows as the last second of its minute.
  out->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // Nanoseconds are cut down to whole milliseconds: 999,999,999 ns gives 999.
  out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

bool SystemCounter(long long* value) {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
  *value = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  return true;
}

bool SystemFrequency(long long* value) {
  *value = 1000000000LL;
  return true;
}

const orv::platform::ClockSource kSystemClock = {SystemLocalTime, SystemCounter, SystemFrequency};
// Starts on the system source, so the calls work with no setup.
std::atomic<const orv::platform::ClockSource*> g_clock{&kSystemClock};

}  // namespace

void GetLocalTime(SYSTEMTIME* time) {
  // The acquire load pairs with the release store in SetClockSourceForTesting, so a swapped-in
  // source is seen fully initialised.
  if (time != nullptr) g_clock.load(std::memory_order_acquire)->local_time(time);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  long long value = 0;
  // On failure the caller's counter is not written.
  if (counter == nullptr || !g_clock.load(std::memory_order_acquire)->counter(&value)) {
    return FALSE;
  }
  counter->QuadPart = value;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  long long value = 0;
  if (frequency == nullptr || !g_clock.load(std::memory_order_acquire)->frequency(&value)) {
    return FALSE;
  }
  frequency->QuadPart = value;
  return TRUE;
}

namespace orv::platform {
void SetClockSourceForTesting(const ClockSource* source) {
  // Null puts back the system source rather than storing a null that later calls would
  // dereference.
  g_clock.store(source != nullptr ? source : &kSystemClock, std::memory_order_release);
}
}  // namespace orv::platform
