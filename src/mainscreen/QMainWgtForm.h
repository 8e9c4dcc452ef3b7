// The main screen's form: its own buttons and mode list made, styled, placed and translated,
// and the mode icons the list shows.
#pragma once

#include <QImage>
#include <QtGlobal>

class QMainWgt;

// The widgets are the screen's children and stay its members (its other parts reach them there);
// this object only makes and lays them out. It makes no connection of its own: every button
// reports to the screen's slots, so the exit's disconnect from the screen covers them.
class QMainWgtForm {
    Q_DISABLE_COPY(QMainWgtForm)

public:
    // The row of source panels under the mode list: the panels are made at these sizes and the
    // form places them by the same ones.
    static constexpr int kPanelRowHeight = 132;
    static constexpr int kNarrowPanelWidth = 160;
    static constexpr int kAudioPanelWidth = 330;

    // Makes the buttons and the mode list, not yet styled or connected.
    explicit QMainWgtForm(QMainWgt &screen);

    // Images, tool tips and clicks of the buttons; the task button is made here.
    void initButtons();
    // The mode list's look, items and icons.
    void initModeCombo();
    // The icon the mode list shows for that mode, null for no mode.
    QImage *modeIcon(int mode);
    void retranslateUi();
    // Places the screen's children and the windows that stand beside it.
    void relayout();
    // The watermark button's image says whether a watermark is set.
    void updateWatermarkButton();

private:
    void buildForm();
    void placeButtons();

    QMainWgt &m_screen;
    QImage m_pModeIcons[6]; // in the mode list's order
};
