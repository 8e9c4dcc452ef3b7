// The product names, frame metrics and application font that frames, message boxes and the
// per-user folders read.
#pragma once

#include <QFont>
#include <QMargins>
#include <QString>

class CAppInfo {
public:
    static CAppInfo *instance();

    void setCompanyName(const QString &name);
    QString fullProductName() const;
    void setFullProductName(const QString &name);
    QString productName() const;
    void setProductName(const QString &name);
    QString extraName() const;
    void setExtraName(const QString &name);
    QMargins margins() const;
    void setMargins(int value);
    int titleBarHeight() const;
    int buttonBarHeight() const;
    void setBarHeights(int titleBar, int buttonBar);
    QFont font() const;
    void setFont(const QFont &font);

private:
    CAppInfo() = default;
    friend void destroyAppInfo();

    struct AppInfoData {
        QString companyName;
        QString fullProductName;
        QString productName;
        QString extraName;
        int titleBarHeight = 30;
        int buttonBarHeight = 50;
        QMargins margins { 0, 0, 0, 0 };
        QFont font;
    };
    AppInfoData m_data;
};

void destroyAppInfo();

// The identity this program runs under: "Lumivane", "Lumivane Vidorra", "Vidorra".
void initAppIdentity();
