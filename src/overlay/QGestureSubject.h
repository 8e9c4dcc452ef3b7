// The watermark dialog's overlay items: the text watermark and the image watermark, read from
// the dialog's working records and written straight back into them when the user drags,
// resizes or turns one. Tiled watermarks cover the frame and have no item.
#pragma once

#include "overlay/QBaseGestureSubject.h"

class WatermarkImageSetting;
class WatermarkTextSetting;

class QGestureSubject : public QBaseGestureSubject {
    Q_OBJECT
public:
    explicit QGestureSubject(QObject *parent = nullptr);

    void setCanvasSize(int width, int height);
    // Not owned: the dialog's working copies, read and written directly.
    void setTextSetting(WatermarkTextSetting *setting);
    void setImageSetting(WatermarkImageSetting *setting);

    // The item built from a record (a default one, with a null id, without the record), and
    // whether it is shown on the overlay.
    GestureItem textItem() const;
    GestureItem imageItem() const;
    bool textItemExists() const;
    bool imageItemExists() const;

    int canvasWidth() override;
    int canvasHeight() override;
    bool gestureItems(QList<GestureItem> &items) override;
    bool allGestureItems(QList<GestureItem> &items) override;
    bool currentItemChanged(GestureItem item) override;
    bool reservedOperation() override;
    bool updateItem(GestureItem item) override;
    bool deleteSelectedItems() override;
    bool operateEnd() override;

signals:
    // The argument is true for the text item.
    void emitSelectItem(bool bTextType);
    void emitOperateItem(bool bTextType);
    void emitOperateEnd(bool bTextType);

public slots:
    void OnBlockSelectChange(bool bTextType);
    void OnUpdateItemGeometry(bool bTextType);
    void OnUpdateItemRotate(bool bTextType);

private:
    // Puts the record's position where its nine-grid alignment says; free positions stay.
    void applyAlignment(bool bTextType);
    double widthFraction(double pixels) const;
    double heightFraction(double pixels) const;

    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
    WatermarkTextSetting *m_textSetting = nullptr;
    WatermarkImageSetting *m_imageSetting = nullptr;
};
