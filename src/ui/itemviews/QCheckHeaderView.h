// The horizontal header of table lists: sections drawn from skin pixmaps with a separator and
// sort images, and a check-all box in one section that follows and sets the rows' checks.
#pragma once

#include <QHeaderView>
#include <memory>

class QLVCheckBox;
struct QCheckHeaderViewPrivate;

class QCheckHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit QCheckHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~QCheckHeaderView() override;

    void setCheckBoxVisible(bool visible);
    void setTextColor(const QColor &color);
    QColor textColor() const;

    void setCheckOffset(int x, int y);
    int checkSection() const;
    QLVCheckBox *checkBox() const;
    int pressedSection() const;

signals:
    void checkChange(bool checkAll);

public slots:
    void OnStateChanged(int state);
    void OnClickCheckBox();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    std::unique_ptr<QCheckHeaderViewPrivate> d;
};
