// Runs one piece of work per item on several threads and hands the results
// back in item order, drawing a progress bar of the bytes read meanwhile.
#ifndef ORV_TOOLS_ORVUTIL_ORDERED_JOBS_H_
#define ORV_TOOLS_ORVUTIL_ORDERED_JOBS_H_

#include <cstddef>
#include <functional>
#include <string>

namespace orvutil {

// The processors this process may run on (at least 1).
int UsableProcessors();

// Calls `work(i)` for every i below `count` on `jobs` threads (at most
// `count`), and `emit(i)` on the calling thread for i = 0, 1, ... as soon as
// work(i) has finished, so output keeps the items' order. `work` must touch
// only what belongs to item i. While the job runs, and when standard error is
// a terminal and `total_bytes` is at least 64 MiB, a bar on standard error
// shows the bytes this process has read against `total_bytes`.
void RunOrdered(size_t count, int jobs, long long total_bytes, const std::string& label,
                const std::function<void(size_t)>& work,
                const std::function<void(size_t)>& emit);

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_ORDERED_JOBS_H_
