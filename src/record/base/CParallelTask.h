// A small worker pool that runs one job in up to four slices at once: the workers take every slice
// but the last, which the calling thread runs itself before it waits for the workers.
#pragma once

#include "record/base/CPTEvent.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class CParallelTask;

// The job: called once per slice with its index (0 .. count - 1) and the slice count.
using ParallelTaskFunction = void (*)(void *user, int index, int count);

// The record of one worker.
struct CTaskInfo {
    int index = -1;
    int count = 1;
    std::thread thread;
    ParallelTaskFunction function = nullptr;
    void *user = nullptr;
    CPTEvent *startEvent = nullptr;
    CPTEvent *doneEvent = nullptr;
    CParallelTask *pool = nullptr;
};

class CParallelTask {
public:
    static constexpr int kMaxSlices = 4;

    // slices is capped at kMaxSlices (and raised to 1). A non-zero priority is applied to each
    // worker thread as in the Windows scale (2 highest, -2 lowest), five nice levels a step.
    CParallelTask(int slices, int priority);
    ~CParallelTask();
    CParallelTask(const CParallelTask &) = delete;
    CParallelTask &operator=(const CParallelTask &) = delete;

    void setReuseThreads(bool reuse) { m_reuseThreads = reuse; }
    // Runs the job over every slice and returns when all are done. False, without running it, when
    // the workers of an earlier run exist and reuse is off.
    bool run(ParallelTaskFunction function, void *user);

    int slices() const { return m_slices; }
    int workers() const { return m_workers; }

    // The half-open range [first, end) of total items that slice index of count takes: the slices
    // cover every item exactly once, the larger ones last.
    static std::pair<int, int> sliceRange(int total, int index, int count);

private:
    void startWorkers(ParallelTaskFunction function, void *user);
    static void workerMain(CTaskInfo *info);

    int m_priority;
    int m_slices;
    int m_workers;
    std::atomic<bool> m_reuseThreads { false };
    std::atomic<bool> m_stop { true };
    std::vector<std::unique_ptr<CTaskInfo>> m_tasks;
    std::vector<std::unique_ptr<CPTEvent>> m_startEvents;
    std::vector<std::unique_ptr<CPTEvent>> m_doneEvents;
    std::unique_ptr<CPTEvent> m_readyEvent;
};
