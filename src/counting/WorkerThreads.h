// Running one piece of work on several threads at once: the reading of documents and the steps of the
// count after it share this, so that every step uses the same number of threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace lexomira {

// Runs work(0) ... work(threads - 1) at once, work(0) on the calling thread, and returns when all have
// returned. The first exception any of them throws is thrown again then. When the system gives no
// further thread, the calling thread runs the pieces that got none, one after the other.
template <typename Work> void runOnThreads(std::size_t threads, const Work& work)
{
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto run = [&](std::size_t piece) {
        try {
            work(piece);
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    std::size_t started = 1;
    try {
        workers.reserve(threads > 1 ? threads - 1 : 0);
        for (; started < threads; ++started)
            workers.emplace_back(run, started);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    run(0);
    for (std::size_t piece = started; piece < threads; ++piece)
        run(piece);
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Splits [0, count) into `parts` consecutive slices of nearly equal size; slice `part` is
// [sliceStart(count, parts, part), sliceStart(count, parts, part + 1)).
inline std::size_t sliceStart(std::size_t count, std::size_t parts, std::size_t part)
{
    return parts == 0 ? 0 : count / parts * part + std::min(part, count % parts);
}

} // namespace lexomira
