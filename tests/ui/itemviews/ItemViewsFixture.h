// Records, a details model with texts and images, and test images shared by the item-view tests.
#pragma once

#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QBaseDetailsModel.h"

#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

namespace fixture {

// Column 0 carries the check and the name, column 1 the user text, column 2 the image.
class TextModel : public QBaseDetailsModel {
public:
    explicit TextModel(QObject *parent = nullptr)
        : QBaseDetailsModel(parent)
    {
        setHeaderLabels({ "Name", "Kind", "Image" });
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const IBaseChunk *record = index.isValid() ? static_cast<IBaseChunk *>(index.internalPointer()) : nullptr;
        if (record && role == Qt::DisplayRole)
            return index.column() == 0 ? record->name() : (index.column() == 1 ? record->userText1() : QString());
        if (record && role == Qt::DecorationRole)
            return record->image();
        return QBaseDetailsModel::data(index, role);
    }
};

struct Records {
    std::vector<std::unique_ptr<IBaseChunk>> owned;
    QBaseDetailsModel::Records list;

    IBaseChunk *add(const QString &name, const QString &text = QString())
    {
        owned.push_back(std::make_unique<IBaseChunk>());
        IBaseChunk *record = owned.back().get();
        record->setName(name);
        record->setUserText1(text);
        list.push_back(record);
        return record;
    }
};

inline QImage solid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A four-frame strip with one plain colour per frame.
inline QImage strip(int width, int height, const QList<QColor> &frames)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter painter(&image);
    for (int i = 0; i < 4; ++i)
        painter.fillRect(i * width / 4, 0, width / 4, height, frames.value(i));
    return image;
}

inline QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

} // namespace fixture
