// The recording mode chosen on the main screen, shared by the recording object, the scheduler
// and the settings.
#pragma once

enum Record_Mode : int {
    RecordModeScreen = 0,
    RecordModeAudio = 1,
    RecordModeWebcam = 2,
    RecordModeGame = 3,
    RecordModeWindow = 4,
    RecordModeScreenshot = 5,
};
