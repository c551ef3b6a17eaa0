#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <future>
#include <mutex>
#include <vector>

namespace vpk {

// Runs work(slot, i) for every i in [0, count) on the calling thread and one
// helper thread, each with a slot of its own from makeSlot() (buffers, open
// files). finished(i) runs on the calling thread, once per finished item, so
// progress callbacks stay on the caller's thread. The first exception, from
// work or from finished, stops both threads and is rethrown here.
template <typename MakeSlot, typename Work, typename Finished>
void forEachOnTwoThreads(size_t count, MakeSlot makeSlot, Work work, Finished finished)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex; // guards error and done
    std::exception_ptr error;
    std::vector<size_t> done; // finished, not yet reported

    // Does the next item not taken yet; false when none is left or on error.
    auto workOne = [&](auto &slot) -> bool {
        if (stop)
            return false;
        const size_t i = next++;
        if (i >= count)
            return false;
        try {
            work(slot, i);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!error)
                error = std::current_exception();
            stop = true;
            return false;
        }
        std::lock_guard lock(mutex);
        done.push_back(i);
        return true;
    };
    auto report = [&] {
        std::vector<size_t> batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(done);
        }
        for (size_t i : batch)
            finished(i);
    };

    auto helper = std::async(std::launch::async, [&] {
        auto slot = makeSlot();
        while (workOne(slot)) {
        }
    });
    try {
        auto slot = makeSlot();
        while (workOne(slot))
            report();
        helper.wait();
        if (error)
            std::rethrow_exception(error);
        report();
    } catch (...) {
        stop = true; // a throwing callback ends the helper too
        helper.wait();
        throw;
    }
}

} // namespace vpk
