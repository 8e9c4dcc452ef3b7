// A time the program promises, checked on a busy machine: the bound is late by what the machine
// kept the program and the test waiting for a processor.
#pragma once

#include "common/BusyLoops.h"

#include <QString>

namespace testsupport {

// What a busy machine kept the program's GUI thread and this test waiting for a processor since
// it was made, in milliseconds, as the kernel counts it: a bound the program promises is late by
// that much at most. Read it while the program runs (its last reading stands once it has ended).
class ProcessorWait {
public:
    explicit ProcessorWait(qint64 pid)
        : m_schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid))
        , m_programBefore(testsupport::readyWaitMsIn(m_schedstat))
        , m_program(m_programBefore)
        , m_ownBefore(testsupport::ownReadyWaitMs())
    {
    }
    double ms()
    {
        m_program = qMax(m_program, testsupport::readyWaitMsIn(m_schedstat));
        return m_program - m_programBefore + testsupport::ownReadyWaitMs() - m_ownBefore;
    }

private:
    const QString m_schedstat;
    const double m_programBefore;
    double m_program;
    const double m_ownBefore;
};

} // namespace testsupport
