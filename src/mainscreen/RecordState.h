// Where a recording of the main screen stands; the numbers are the ones getRecordState() reports.
#pragma once

enum class RecordState { Idle = 0, Recording = 1, Paused = 2 };
