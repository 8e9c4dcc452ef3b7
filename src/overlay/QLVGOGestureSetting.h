// The values the overlay editor works on: an item as fractions of the canvas with a rotation
// (QLVGOGestureSetting), the editing controller's copy with its handle state (GestureData) and
// the record the data source hands in and takes back (GestureItem).
#pragma once

#include <QList>
#include <QMetaType>

// The handles of an item, in the codes the controller and the drawing share.
enum GestureHandle {
    HandleNone = 0,
    HandleTopLeft = 1,
    HandleBottomLeft = 2,
    HandleLeft = 3,
    HandleTopRight = 4,
    HandleBottomRight = 5,
    HandleRight = 6,
    HandleTop = 7,
    HandleBottom = 8,
    HandleBody = 9,
    HandleRotate = 10,
};

// Where the rotate handle sits, 15 pixels (half a handle plus a handle) from its reference point.
enum RotateHandlePosition {
    RotateInsideRight = 0, // right of the centre, inside the item
    RotateLeft = 1,
    RotateAbove = 2, // the watermark dialog's choice
    RotateRight = 3,
    RotateBelow = 4,
};

// One item: its unrotated rectangle with the top-left at (x, y), x and width in canvas widths,
// y and height in canvas heights, turned clockwise by rotation whole degrees about its centre.
// Never clamped to the canvas. Items are told apart by itemId alone; a null id is no item.
class QLVGOGestureSetting {
public:
    QLVGOGestureSetting() = default;
    QLVGOGestureSetting(const QLVGOGestureSetting &) = default;
    QLVGOGestureSetting &operator=(const QLVGOGestureSetting &) = default;
    virtual ~QLVGOGestureSetting() = default;

    // A text item is locked while (nearly) empty, and its scales follow its size when resized.
    bool textItem = false;
    bool carriedFlag = false; // handed on between records, never read
    int carriedValue1 = 0;
    int carriedValue2 = 0;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    int rotation = 0;
    bool halfTurned = false; // toggled when a drag turns the item over through its anchor corner
    bool mirrored = false; // toggled when a drag pulls an edge through the opposite edge
    double scaleX = 100.0; // percent, text items
    double scaleY = 100.0;
    bool locked = false; // selectable, not draggable; the arrow keys still move it
    bool rotatable = true;
    bool noEdgeHandles = false;
    const void *itemId = nullptr;
    int carriedValue3 = 0;
    bool highlighted = false; // every handle drawn filled
};

// The controller's working copy: the item and which of its handles is active.
class GestureData : public QLVGOGestureSetting {
public:
    static constexpr int kHandleSize = 10; // edge of a handle's hit square, in pixels

    GestureData() = default;
    explicit GestureData(const QLVGOGestureSetting &value)
        : QLVGOGestureSetting(value)
    {
    }
    // Copies take everything but the handle size, which is always kHandleSize.
    GestureData(const GestureData &other);
    GestureData &operator=(const GestureData &other);

    // Back to the defaults; the rotate handle's place stays.
    void reset();
    QLVGOGestureSetting setting() const { return *this; }
    // Takes the item's values and keeps the handle state.
    void setSetting(const QLVGOGestureSetting &value) { QLVGOGestureSetting::operator=(value); }

    int carriedValue4 = 0;
    int carriedValue5 = 0;
    int activeHandle = HandleNone; // under the pointer or being dragged; drawn filled
    int handleSize = kHandleSize;
    int rotateHandlePosition = RotateInsideRight;
};

// The record exchanged with the data source.
struct GestureItem {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double scaleX = 100.0;
    double scaleY = 100.0;
    const void *itemId = nullptr;
    int unused1 = 0;
    int rotation = 0;
    bool mirrored = false;
    int unused2 = 0;
    bool textItem = false;
    bool halfTurned = false;
    bool rotatable = true;
    bool noEdgeHandles = false;
    bool carriedFlag = false;
    int carriedValue1 = 0;
    int carriedValue2 = 0;
    int carriedValue3 = 0;
    bool highlighted = false;
};

// Below this a text item's width or height counts as empty, and the item is locked.
constexpr double kEmptyTextItemSize = 0.00001;

// A record becomes an item: locked is computed, not carried.
QLVGOGestureSetting gestureSettingFromItem(const GestureItem &item);
// An item becomes a record, its rotation brought into range: a negative one gains 360 once,
// any other is taken modulo 360.
GestureItem gestureItemFromSetting(const QLVGOGestureSetting &setting);
int normalisedRotation(int rotation);

Q_DECLARE_METATYPE(QLVGOGestureSetting)
Q_DECLARE_METATYPE(GestureItem)
Q_DECLARE_METATYPE(QList<GestureItem>)
