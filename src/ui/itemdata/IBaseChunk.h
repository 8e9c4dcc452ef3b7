// One row of any list of the program (library, format catalogue, tasks, pickers): a property
// store plus the typed fields the list models, sort proxies and delegates read.
#pragma once

#include "ui/itemdata/QDataStorage.h"

#include <QString>
#include <map>
#include <memory>
#include <mutex>

class QObject;

// Per-row display state of a control drawn in a cell (push button or progress bar).
struct CellControlState {
    enum Kind { PushButton = 0, ProgressBar = 1 };
    bool hidden = false;
    double value = 0.0;
    bool hoverOnly = false;
    bool enabled = true;
    QString toolTip;
    int kind = PushButton;
};

class CellControlStates {
public:
    // A fresh entry with the defaults and the kind; nothing for a null control.
    void registerCellControl(const QObject *control, int kind);
    // The entry of a registered control, else null (never creates one).
    CellControlState *cellControlState(const QObject *control) const;

private:
    std::map<const QObject *, std::unique_ptr<CellControlState>> m_states;
};

class IBaseChunk : public QDataStorage {
public:
    explicit IBaseChunk(bool withMutex = false);
    ~IBaseChunk() override;
    IBaseChunk(const IBaseChunk &) = delete;
    IBaseChunk &operator=(const IBaseChunk &) = delete;

    virtual void setCheckState(int state);
    virtual int checkState() const;
    virtual void setCheckable(bool on);
    virtual bool isCheckable() const;
    virtual void setName(const QString &name);
    virtual QString name() const;
    virtual void setItemType(int type);
    virtual int itemType() const;
    virtual void setSubType(int type);
    virtual int subType() const;
    virtual void setDate(const QString &date);
    virtual QString date() const;
    virtual void setUserText1(const QString &text);
    virtual QString userText1() const;
    virtual void setUserText2(const QString &text);
    virtual QString userText2() const;
    virtual void setSecondFlag(bool on);
    virtual bool secondFlag() const;
    virtual void setFilterKey(const QString &key);
    virtual QString filterKey() const;
    virtual void setUserText3(const QString &text);
    virtual QString userText3() const;
    // An image file path, or an in-memory image's reference from ChunkImageRegistry ("0x<id>").
    virtual void setImage(const QString &image);
    virtual QString image() const;
    virtual void setUserText4(const QString &text);
    virtual QString userText4() const;
    virtual void setUserInt(int value);
    virtual int userInt() const;
    virtual void setAttachedObject(void *object);
    virtual void *attachedObject() const;
    virtual void setHighlighted(bool on);
    virtual bool isHighlighted() const;
    virtual void setUserNumber(double value);
    virtual double userNumber() const;
    virtual void setUserFlag(bool on);
    virtual bool userFlag() const;
    virtual void setTitle(const QString &title);
    virtual QString title() const;
    virtual void setSubImage(const QString &image);
    virtual QString subImage() const;
    // Resets item type, sub-type and the reserved integer, and empties the name.
    virtual void clear();
    virtual bool isValid() const;

    bool isColumnEnabled(int column) const;
    // For the record's owner: the delegates draw the controls of a disabled column disabled.
    void setColumnEnabled(int column, bool enabled);
    CellControlStates *controlStates();
    // The record's own mutex when it was made with one; no operation here locks it.
    std::mutex *mutex() const { return m_mutex.get(); }

private:
    int m_itemType = 0;
    int m_subType = 0;
    int m_reserved = 0;
    bool m_checkable = true;
    bool m_secondFlag = true;
    QString m_image;
    QString m_userText4;
    int m_userInt = 0;
    QString m_userText2;
    QString m_userText1;
    QString m_name;
    QString m_filterKey;
    QString m_title;
    QString m_subImage;
    quint32 m_columnMask = 0xffffffffu;
    std::unique_ptr<std::mutex> m_mutex;
    void *m_attachedObject = nullptr;
    bool m_highlighted = false;
    QString m_userText3;
    bool m_userFlag = true;
    double m_userNumber = 0.0;
    std::unique_ptr<CellControlStates> m_controlStates;
};
