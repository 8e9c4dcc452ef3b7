// Time of one redraw of the watermark editor's preview (background cleared, a tiled text and a
// tiled image watermark drawn) on the normal 530 x 298 canvas and on a 1920 x 1080 full-screen
// canvas, while the watermarks stand still and while a drag changes their size on every tick
// (nothing cached can be reused). A drag must stay well within the preview's 50 ms tick.
// Usage: bench_watermark_preview [redraws per case]
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/WatermarkSetting.h"
#include "overlay/ui/QImageWatermarkWgt.h"
#include "overlay/ui/QTextWatermarkWgt.h"
#include "overlay/ui/QWatermarkViewWgt.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVTextEdit.h"

#include <QApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QImage logoPicture()
{
    QImage logo(160, 90, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(80, 45, 45);
    gradient.setColorAt(0, QColor(255, 120, 0, 255));
    gradient.setColorAt(1, QColor(255, 40, 0, 0));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(80, 45), 78, 44);
    return logo;
}

void report(const char *name, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * (times.size() - 1) + 0.5))]; };
    std::printf("%-34s median %7.3f ms   p99 %7.3f ms   worst %7.3f ms   (%zu redraws)\n", name, at(0.5), at(0.99),
        times.back(), times.size());
}

// Redraws as the preview's tick does; with drag, the sizes change before each redraw.
std::vector<double> measure(
    QWatermarkViewWgt &view, WatermarkTextSetting &text, WatermarkImageSetting &image, int redraws, bool drag)
{
    std::vector<double> times;
    qint64 last = 0;
    QObject::connect(&view, &QWatermarkViewWgt::emitCanvasRedrawn, [&](qint64 ns) { last = ns; });
    const double baseText = text.dScaleX;
    const double baseImage = image.dScale;
    for (int i = 0; i < redraws; ++i) {
        if (drag) {
            const double step = 1.0 + 0.002 * (i % 200);
            text.dScaleX = text.dScaleY = baseText * step;
            image.dScale = baseImage * step;
        }
        view.OnNeedUpdate();
        view.OnUpdateWatermark();
        times.push_back(last / 1e6);
    }
    text.dScaleX = text.dScaleY = baseText;
    image.dScale = baseImage;
    QObject::disconnect(&view, &QWatermarkViewWgt::emitCanvasRedrawn, nullptr, nullptr);
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int redraws = argc > 1 ? std::max(20, atoi(argv[1])) : 400;
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));

    // Handing the settings object over loads it: the recording's size is set afterwards.
    auto *settings = new QProjectSetting;
    CSettingHolder::instance()->setProjectSetting(settings);
    settings->eRecordMode = RecordModeScreen;
    settings->record.szRec = QSize(1920, 1080);
    setCurrentRecordScreenRect(0, 0, 1919, 1079);

    QTemporaryDir dir;
    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    if (!dir.isValid() || !logoPicture().save(logoPath)) {
        std::fprintf(stderr, "cannot write the logo picture\n");
        return 1;
    }
    QTextWatermarkWgt textPage;
    QImageWatermarkWgt imagePage;
    WatermarkTextSetting &text = *textPage.textSetting();
    WatermarkImageSetting &image = *imagePage.imageSetting();
    imagePage.setCanvasSize(530, 298);
    imagePage.choosePicture(logoPath);
    imagePage.m_tiling.tiled->setChecked(true);
    image.setting.alpha = 200;
    image.setting.angle = 10;
    textPage.m_tiling.tiled->setChecked(true);
    text.nAngle = -20;
    text.setting.alpha = 128;
    text.colorText = Qt::white;

    QWatermarkViewWgt view;
    view.setTextSetting(&text);
    view.setImageSetting(&image);
    // Set the text last: the page measures it with the font it chose.
    textPage.m_teText->textEdit()->setPlainText(QStringLiteral("Lumivane Vidorra"));

    std::printf("preview redraw: clear, tiled text and tiled image watermark\n");
    report("normal 530x298, still", measure(view, text, image, redraws, false));
    report("normal 530x298, dragged", measure(view, text, image, redraws, true));
    view.setFullScreen(true);
    const QSize full = view.canvasSize();
    std::printf("full-screen canvas %dx%d at scale %.4f\n", full.width(), full.height(), view.rendererScale());
    report("full screen, still", measure(view, text, image, redraws / 4, false));
    report("full screen, dragged", measure(view, text, image, redraws / 4, true));
    return 0;
}
