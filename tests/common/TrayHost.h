// A system tray for tests of tray icons: trayer, which speaks the X11 tray protocol. When the
// desktop has no tray yet, one is started here and stopped by its process id when the host goes.
#pragma once

#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QtTest>

class TrayHost {
public:
    TrayHost()
    {
        if (panelWindow() != 0 || !testsupport::toolExists(QStringLiteral("trayer")))
            return;
        m_process.start(QStringLiteral("trayer"),
            { "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24", "--transparent",
                "false" });
        if (!m_process.waitForStarted(5000))
            return;
        const QDeadlineTimer deadline(testsupport::kDesktopAnswerMs);
        while (panelWindow() == 0 && !deadline.hasExpired())
            QTest::qWait(50);
    }
    ~TrayHost()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

    bool isUp() const { return panelWindow() != 0; }

    // The tray's panel window (class "trayer"), 0 when there is none.
    static WId panelWindow()
    {
        const QString tree = QString::fromUtf8(testsupport::runTool(QStringLiteral("xwininfo"), { "-root", "-tree" }));
        const QRegularExpression panel(QStringLiteral("^\\s*(0x[0-9a-f]+) \"panel\": \\(\"panel\" \"trayer\"\\)"),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = panel.match(tree);
        return match.hasMatch() ? WId(match.captured(1).toULongLong(nullptr, 16)) : 0;
    }

    // Windows the tray has embedded (descendants of its panel of more than one pixel), as
    // rectangles on the screen.
    static QList<QRect> embeddedIcons()
    {
        QList<QRect> icons;
        const WId panel = panelWindow();
        if (panel == 0)
            return icons;
        const QString tree = QString::fromUtf8(
            testsupport::runTool(QStringLiteral("xwininfo"), { "-tree", "-id", QString::number(panel) }));
        // "     0x1e00007 "name": ("class" "Class")  24x24+0+0  +1896+0"
        const QRegularExpression child(
            QStringLiteral("^\\s+0x[0-9a-f]+ .*\\s(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)\\s*$"),
            QRegularExpression::MultilineOption);
        auto it = child.globalMatch(tree);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QRect rect(
                m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
            if (rect.width() > 1 && rect.height() > 1)
                icons << rect;
        }
        return icons;
    }

private:
    QProcess m_process;
};
