# Files kept out of their library's batches (see VIDORRA_UNITY_BUILD): each defines a file-local
# name (anonymous namespace or static) that another file of the same library defines too, so the
# two cannot share a unit. One file of each clashing set stays in the batches. A new clash shows as
# "redefinition of '{anonymous}::...'" in a Unity/unity_N_cxx.cxx unit; add the file here (or
# rename the name), and run scripts/check-batches.sh, which finds clashes whatever the batches.

# onServerInfo/onSinkInfo/onSourceInfo, as in PulseAudioDevices.cpp.
vidorra_compile_apart(platform PulseAudioCapture.cpp)
# runner(), as in PowerControl.cpp.
vidorra_compile_apart(platform SystemdUserTimers.cpp)
# FrameFree, as in PlayerVideo.cpp.
vidorra_compile_apart(engine PictureEffects.cpp)
# kCommon, as in QBaseCommonAppConfigure.cpp.
vidorra_compile_apart(config QProjectSetting.cpp)
# kValueLimit, kNameLimit, kVendorLimit, kNames, writtenName(), as in CApeTag.cpp, CAsfTag.cpp and
# CTagStream.cpp.
vidorra_compile_apart(edit CId3v2Tag.cpp CMp4Tag.cpp CRiffInfoTag.cpp VorbisComment.cpp)
# kItem, addElement(), utf8(), as in QReadFormatConfigFile.cpp.
vidorra_compile_apart(format QFEFormatStores.cpp QLVFormatManager.cpp)
# kWatermarkPreview, as in QRecordCameraObject.cpp.
vidorra_compile_apart(record QRecordObject.cpp)
# kDefaultCheckX, as in QBaseIconListDelegate.cpp.
vidorra_compile_apart(ui itemviews/QLVBaseStyleDelegate.cpp)
# kFontPixels, as in QFormatSetWgt.cpp; showFirstEntry(), as in QAudioSetWidget.cpp.
vidorra_compile_apart(format_ui QFormatSettingPages.cpp QFormatType.cpp QFormatWidget.cpp QVideoSetWidget.cpp)
# kPageBackground, kLeft, kRightMargin, kSliderLeft, as in QImageWatermarkWgt.cpp.
vidorra_compile_apart(overlay_ui QTextWatermarkWgt.cpp WatermarkPageRows.cpp)
# kOp823Value, kAsyncSeekValue, kWaveRateOffset, as in LVPlayerManager.cpp.
vidorra_compile_apart(media_ui QBasePlayWidget.cpp QBasePlayWidgetPlayback.cpp)
# kRowHeight, kDialogSize, kTrimBarHeight, kEdge, as in QHistoryPlayControlWgt.cpp; kFilePath,
# kMediaType, as in QHistoryModelEx.cpp; productTitle() in both list files.
vidorra_compile_apart(library_ui QAudioID3TagDlg.cpp QHistoryDlgEx.cpp QHistoryListWgtEx.cpp
    QHistoryListWgtExExport.cpp QImageControlWgt.cpp)
# kPageColor, as in QCameraPropertyPages.cpp; kButtonBand, as in QCameraPreviewWgt.cpp.
vidorra_compile_apart(webcam QCameraSettingWgt.cpp QProSettingDlg.cpp)
# kRowHeight, productTitle(), as in QRecordTaskListDlg.cpp.
vidorra_compile_apart(schedule_ui QTaskEditDialog.cpp)
# settings(), as in QSettingsDlg.cpp.
vidorra_compile_apart(preferences QGeneralSettingWgt.cpp QHotkeySettingWgt.cpp QMouseSettingWgt.cpp
    QOutputPathSettingWgt.cpp)
# settings(), as in QMainWgt.cpp; kWidth, kColumnWidth, kPanelColor, kCardColor, as in
# QRecordingAutoStopWgt.cpp and QCameraDeviceWgt.cpp.
vidorra_compile_apart(mainscreen QMainWgtAutoStop.cpp QMainWgtModes.cpp QMainWgtRecording.cpp
    QMainWgtWebcam.cpp QReciprocalDlg.cpp SelectRecordAreaWgt.cpp SelectRecordInputWgt.cpp)
# kOkRightInset, as in QShowCloseDlg.cpp.
vidorra_compile_apart(app QRecorderMessage.cpp)
