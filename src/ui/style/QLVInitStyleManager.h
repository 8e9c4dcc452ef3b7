// The style registry: skin functions registered under (style type, tag) and run on a widget
// by InitStyle, plus the application's four default colours. One per process.
#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>

class QWidget;

using StyleFunction = void (*)(QWidget *);

// Style types: the kind of control a skin function expects.
enum StyleType {
    StyleLabel = 1,
    StyleImageButton = 2,
    StyleCheckBox = 3,
    StyleRadioButton = 4,
    StyleDropDownList = 11,
    StyleLineEdit = 12,
    StyleDialog = 23
};

struct StyleColorSet {
    QColor titleText { 0, 0, 0 };
    QColor second { 0, 0, 0 };
    QColor third { 0, 0, 0 };
    QColor link { 0, 0, 255 };
};

// The skin functions of one style type, by tag.
class QLVBaseControlStyle : public QObject {
public:
    explicit QLVBaseControlStyle(int type);
    // Replaces an existing entry with a warning.
    void addStyle(const QString &tag, StyleFunction function);
    StyleFunction style(const QString &tag) const;

private:
    int m_type;
    QMap<QString, StyleFunction> m_functions;
};

class QLVInitStyleManager : public QObject {
public:
    static QLVInitStyleManager *instance();

    // An empty tag stands for "Common", on registration and on every lookup.
    void registerStyle(int type, StyleFunction function, const QString &tag = QString());
    StyleFunction findStyle(int type, const QString &tag) const;
    // Runs the function registered for (type, tag) on the widget; false with a warning naming
    // the caller's note when there is none.
    static bool InitStyle(QWidget *widget, int type, const QString &tag = QString(), const QString &note = QString());

    StyleColorSet defaultColors() const;
    void setDefaultColors(const StyleColorSet &colors);

private:
    QLVInitStyleManager() = default;
    ~QLVInitStyleManager() override;

    QMap<int, QLVBaseControlStyle *> m_types;
    StyleColorSet m_colors;
};
