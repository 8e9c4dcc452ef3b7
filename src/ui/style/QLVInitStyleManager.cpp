/*
 * Keeps a two-level table of skin functions, first by control type and then by tag, and applies
 * one to a widget on request. Registration creates the inner table when a type is first seen;
 * InitStyle looks the function up and calls it on the widget. A default colour set is kept beside
 * the table and handed out by value.
 */
#include "ui/style/QLVInitStyleManager.h"

#include <QMessageLogger>

namespace {

// Used for both storing and looking up, so an empty tag and "Common" name the same entry.
QString effectiveTag(const QString &tag)
{
    return tag.isEmpty() ? QStringLiteral("Common") : tag;
}

} // namespace

QLVBaseControlStyle::QLVBaseControlStyle(int type)
    : m_type(type)
{
}

void QLVBaseControlStyle::addStyle(const QString &tag, StyleFunction function)
{
    if (m_functions.contains(tag))
        QMessageLogger().warning("QLVBaseControlStyle::addStyle: type(%d),tagName(%s) Style is exit! will cover old!",
            m_type, tag.toLocal8Bit().constData());
    // The later registration wins, after the warning above.
    m_functions.insert(tag, function);
}

StyleFunction QLVBaseControlStyle::style(const QString &tag) const
{
    return m_functions.value(tag, nullptr);
}

QLVInitStyleManager *QLVInitStyleManager::instance()
{
    // Lives until the process ends; never destroyed before.
    static QLVInitStyleManager *manager = new QLVInitStyleManager;
    return manager;
}

QLVInitStyleManager::~QLVInitStyleManager()
{
    qDeleteAll(m_types);
}

void QLVInitStyleManager::registerStyle(int type, StyleFunction function, const QString &tag)
{
    QLVBaseControlStyle *table = m_types.value(type, nullptr);
    if (!table) {
        // The manager owns the table; its destructor deletes it.
        table = new QLVBaseControlStyle(type);
        m_types.insert(type, table);
    }
    table->addStyle(effectiveTag(tag), function);
}

StyleFunction QLVInitStyleManager::findStyle(int type, const QString &tag) const
{
    const QLVBaseControlStyle *table = m_types.value(type, nullptr);
    // An unknown tag gives null, with no fallback to "Common".
    return table ? table->style(effectiveTag(tag)) : nullptr;
}

bool QLVInitStyleManager::InitStyle(QWidget *widget, int type, const QString &tag, const QString &note)
{
    if (!widget) {
        QMessageLogger().warning("QLVInitStyleManager::InitStyle: wgt is empty!");
        return false;
    }
    QLVInitStyleManager *manager = instance();
    if (!manager)
        return false;
    const QString name = effectiveTag(tag);
    // A function registered as null counts as missing and ends in the warning below.
    if (StyleFunction function = manager->findStyle(type, name)) {
        function(widget);
        return true;
    }
    QMessageLogger().warning(
        "Warning!!!QLVInitStyleManager::InitStyle:type(%d)tagName(%s) StyleFun not configured!note(%s)", type,
        name.toLocal8Bit().constData(), note.toLocal8Bit().constData());
    return false;
}

StyleColorSet QLVInitStyleManager::defaultColors() const
{
    return m_colors;
}

void QLVInitStyleManager::setDefaultColors(const StyleColorSet &colors)
{
    m_colors = colors;
}
