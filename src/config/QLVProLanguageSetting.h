// The interface languages offered ("/Language/Language.xml" beside the program), the configured
// language code ("/Language/LanguageConfig.dat") and the selected language.
#pragma once

#include <QList>
#include <QString>

struct LanguageInfo {
    QString file; // "Language_File"
    QString type; // "Language_Type": the English name, as in the language table
    QString name; // "Language_Name": the name offered to the user
};

// Lookups in the language table; the first matching row wins.
QString languageCodeForIndex(int index); // "en" when no row has the index
int languageIndexForCode(const QString &code); // 0 when no row has the code
int languageIndexForName(const QString &name); // 0 when no row has the English name

class QLVProLanguageSetting {
public:
    // Reads both files beside the program.
    QLVProLanguageSetting();
    virtual ~QLVProLanguageSetting();

    virtual void setLanguageIndex(int index);
    virtual void setLanguage(const QString &displayName);
    virtual int languageIndex() const;
    virtual QString currentLanguageCode() const;

    // Replaces the entries with those of the list file, which is shipped and never written:
    // empty when it is missing; a damaged one gives the entries before the fault, or the
    // program's own languages when none reads.
    void readLanguageList(const QString &path);
    // Sets the configured index from the code in the file; unchanged when it is missing, and
    // when it cannot be read or names no language (then a line says so).
    void readLanguageConfig(const QString &path);

    int indexOfLanguageName(const QString &displayName) const;
    QString configuredLanguageCode() const;
    LanguageInfo languageInfo(const QString &displayName) const;
    const QList<LanguageInfo> &entries() const { return m_entries; }

private:
    const LanguageInfo *findEntry(const QString &displayName) const;

    QList<LanguageInfo> m_entries;
    int m_configuredIndex = 0;
    int m_currentIndex = 0;
};
