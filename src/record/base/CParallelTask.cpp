/*
 * Runs a job in slices on worker threads made by the first run, with the caller taking the last
 * slice. Each worker sleeps on its start event, runs its slice and sets its done event, which run
 * waits for. Reuse has to be chosen before the first run, because a worker that finds it off after
 * its job ends for good.
 */
#include "record/base/CParallelTask.h"

#include <QDebug>

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The Windows priority scale (-15 idle .. 15 time critical, 2 highest) in nice levels.
int niceForPriority(int priority)
{
    // Priority 2 becomes nice -10; 15 would be -75 and is held at -20.
    return std::clamp(-priority * 5, -20, 19);
}

} // namespace

CParallelTask::CParallelTask(int slices, int priority)
    : m_priority(priority)
    , m_slices(std::clamp(slices, 1, kMaxSlices))
    , m_workers(m_slices - 1)
{
}

CParallelTask::~CParallelTask()
{
    // Both flags change before the start events are set: a woken worker then skips the job and
    // leaves its loop, so the join returns.
    m_stop = true;
    m_reuseThreads = false;
    for (auto &task : m_tasks) {
        task->startEvent->set();
        if (task->thread.joinable())
            task->thread.join();
    }
}

std::pair<int, int> CParallelTask::sliceRange(int total, int index, int count)
{
    if (total <= 0 || count <= 0 || index < 0 || index >= count)
        return { 0, 0 };
    // Neighbouring slices compute their shared bound alike, so no item is lost or doubled: 10
    // items in 4 slices split at 2, 5 and 7. The product is 64-bit because total * index can
    // overflow an int.
    const auto first = static_cast<int>(static_cast<long long>(total) * index / count);
    const auto end = static_cast<int>(static_cast<long long>(total) * (index + 1) / count);
    return { first, end };
}

void CParallelTask::startWorkers(ParallelTaskFunction function, void *user)
{
    m_readyEvent = std::make_unique<CPTEvent>();
    for (int j = 0; j < m_workers; ++j) {
        m_startEvents.push_back(std::make_unique<CPTEvent>());
        m_doneEvents.push_back(std::make_unique<CPTEvent>());
        auto task = std::make_unique<CTaskInfo>();
        task->index = j;
        task->count = m_workers + 1;
        task->startEvent = m_startEvents.back().get();
        task->doneEvent = m_doneEvents.back().get();
        task->pool = this;
        task->function = function;
        task->user = user;
        task->thread = std::thread(&CParallelTask::workerMain, task.get());
        m_tasks.push_back(std::move(task));
        // Each worker is running before the next one is made.
        m_readyEvent->wait();
        m_readyEvent->reset();
    }
}

void CParallelTask::workerMain(CTaskInfo *info)
{
    CParallelTask *pool = info->pool;
    if (pool->m_priority != 0) {
        // On Linux, PRIO_PROCESS with a thread id changes that thread alone. Negative nice levels
        // usually need a privilege, so failure is only logged.
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        if (setpriority(PRIO_PROCESS, tid, niceForPriority(pool->m_priority)) != 0)
            qDebug() << "Setting the priority of a pool thread failed.";
    }
    pool->m_readyEvent->set();
    do {
        info->startEvent->wait();
        // Reset before the job, not after done is set, or the next run's start could be wiped out.
        info->startEvent->reset();
        if (!pool->m_stop)
            info->function(info->user, info->index, info->count);
        info->doneEvent->set();
    } while (pool->m_reuseThreads);
}

bool CParallelTask::run(ParallelTaskFunction function, void *user)
{
    if (m_tasks.empty()) {
        if (m_workers > 0)
            startWorkers(function, user);
    } else if (m_reuseThreads) {
        for (auto &task : m_tasks) {
            task->function = function;
            task->user = user;
        }
    } else {
        return false;
    }
    m_stop = false;
    for (auto &task : m_tasks)
        task->startEvent->set();
    function(user, m_workers, m_workers + 1);
    for (auto &task : m_tasks) {
        task->doneEvent->wait();
        task->doneEvent->reset();
    }
    return true;
}
