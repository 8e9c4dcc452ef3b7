// Template buttons that delegates draw inside cells from a four-frame strip (normal, hover,
// pressed, disabled), the proxy style that paints them, and the group record that puts
// buttons (and, in tables, progress bars) into one column.
#pragma once

#include <QImage>
#include <QList>
#include <QModelIndex>
#include <QProxyStyle>
#include <QPushButton>
#include <memory>

struct QDelegateStyleWidgetPrivate;
struct QLVStyleButtonPrivate;
struct CDelegateButtonGroupPrivate;

class QDelegateStyleWidget : public QProxyStyle {
    Q_OBJECT
public:
    QDelegateStyleWidget();
    ~QDelegateStyleWidget() override;

    void drawControl(
        ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;
    virtual void drawButton(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    virtual void drawButtonBackground(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    virtual void drawButtonLabel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;

    void setCurrentImage(const QImage &strip);
    QImage currentImage() const;
    void setTile(bool tile);
    void setButtonRect(const QRect &rect);
    QRect buttonRect() const;
    // 0 normal, 1 mouse over, 2 pressed, 3 disabled.
    static int frameForState(QStyle::State state);

private:
    std::unique_ptr<QDelegateStyleWidgetPrivate> d;
};

class QLVStyleButton : public QPushButton {
    Q_OBJECT
public:
    explicit QLVStyleButton(QWidget *parent = nullptr);
    ~QLVStyleButton() override;

    void setIndex(int index);
    int index() const;
    // The selected strip falls back to the normal one when its file is missing or empty.
    bool setImages(const QString &normalPath, const QString &selectedPath, bool tile);
    void setSelectedLook(bool selected);
    void setOffset(int x, int y);
    QPoint offset() const;
    void setUseOffset(bool on);
    bool useOffset() const;
    void setVisibleInCells(bool on);
    bool isVisibleInCells() const;
    bool followsHover() const;
    void setPressState(int state);
    int pressState() const;

signals:
    void emitClickIndex(const QModelIndex &index);

private:
    std::unique_ptr<QLVStyleButtonPrivate> d;
};

class CDelegateButtonGroup {
public:
    explicit CDelegateButtonGroup(int column);
    ~CDelegateButtonGroup();
    CDelegateButtonGroup(const CDelegateButtonGroup &) = delete;
    CDelegateButtonGroup &operator=(const CDelegateButtonGroup &) = delete;

    void addButton(QLVStyleButton *button);
    // A progress bar (or any other control) drawn by the per-row table form.
    void addControl(QWidget *control);
    void setShowOnHoverOnly(bool on);
    void setAlignment(Qt::Alignment alignment);
    void setSpacing(int spacing);
    void setHidden(bool hidden);

    int column() const;
    Qt::Alignment alignment() const;
    int spacing() const;
    int totalWidth() const;
    bool showOnHoverOnly() const;
    bool isHidden() const;
    int count() const;
    // The control at i when it is a button, else null.
    QLVStyleButton *button(int i) const;
    QWidget *control(int i) const;

private:
    std::unique_ptr<CDelegateButtonGroupPrivate> d;
};
