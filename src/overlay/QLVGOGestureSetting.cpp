/*
 * Converts overlay items between the exchanged record and the editing form, and copies the
 * editor's working data. An incoming record gets its lock computed from its size; on the way back
 * the lock is dropped and the rotation normalised. The other shared fields are copied one by one,
 * so a new one must be added to both conversions or it falls back to its default.
 */
#include "overlay/QLVGOGestureSetting.h"

#include <cmath>

GestureData::GestureData(const GestureData &other)
    : QLVGOGestureSetting(other)
    , carriedValue4(other.carriedValue4)
    , carriedValue5(other.carriedValue5)
    , activeHandle(other.activeHandle)
    , rotateHandlePosition(other.rotateHandlePosition)
{
}

GestureData &GestureData::operator=(const GestureData &other)
{
    QLVGOGestureSetting::operator=(other);
    carriedValue4 = other.carriedValue4;
    carriedValue5 = other.carriedValue5;
    activeHandle = other.activeHandle;
    // An existing object may hold another size, so it is set again here; the copy constructor gets
    // it from the member's default.
    handleSize = kHandleSize;
    rotateHandlePosition = other.rotateHandlePosition;
    return *this;
}

void GestureData::reset()
{
    // Saved first, because assigning a default object puts RotateInsideRight in its place.
    const int keptPosition = rotateHandlePosition;
    *this = GestureData();
    rotateHandlePosition = keptPosition;
}

int normalisedRotation(int rotation)
{
    // -30 becomes 330 and 725 becomes 5, but -400 only reaches -40, so the result is within 0 to
    // 359 only for input from -360 up.
    return rotation < 0 ? rotation + 360 : rotation % 360;
}

QLVGOGestureSetting gestureSettingFromItem(const GestureItem &item)
{
    QLVGOGestureSetting setting;
    setting.x = item.x;
    setting.y = item.y;
    setting.width = item.width;
    setting.height = item.height;
    setting.scaleX = item.scaleX;
    setting.scaleY = item.scaleY;
    setting.itemId = item.itemId;
    setting.rotation = item.rotation;
    setting.mirrored = item.mirrored;
    setting.textItem = item.textItem;
    setting.halfTurned = item.halfTurned;
    setting.rotatable = item.rotatable;
    setting.noEdgeHandles = item.noEdgeHandles;
    setting.carriedFlag = item.carriedFlag;
    setting.carriedValue1 = item.carriedValue1;
    setting.carriedValue2 = item.carriedValue2;
    setting.carriedValue3 = item.carriedValue3;
    setting.highlighted = item.highlighted;
    // One side under the limit is enough. An image is not locked, however small.
    setting.locked
        = item.textItem && (std::fabs(item.height) < kEmptyTextItemSize || std::fabs(item.width) < kEmptyTextItemSize);
    return setting;
}

GestureItem gestureItemFromSetting(const QLVGOGestureSetting &setting)
{
    GestureItem item;
    item.x = setting.x;
    item.y = setting.y;
    item.width = setting.width;
    item.height = setting.height;
    item.scaleX = setting.scaleX;
    item.scaleY = setting.scaleY;
    item.itemId = setting.itemId;
    item.rotation = normalisedRotation(setting.rotation);
    item.mirrored = setting.mirrored;
    item.textItem = setting.textItem;
    item.halfTurned = setting.halfTurned;
    item.rotatable = setting.rotatable;
    item.noEdgeHandles = setting.noEdgeHandles;
    item.carriedFlag = setting.carriedFlag;
    item.carriedValue1 = setting.carriedValue1;
    item.carriedValue2 = setting.carriedValue2;
    item.carriedValue3 = setting.carriedValue3;
    item.highlighted = setting.highlighted;
    return item;
}
