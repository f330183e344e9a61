/*
 * Registers the embedded icon font and looks up an icon's character by name in a table.
 */
#include "shell/icons.h"

#include "mdi_icons.h"

#include <QFontDatabase>

Icons::Icons(QObject *parent) : QObject(parent) {}

QString Icons::load_font()
{
    // The static runs the registration on the first call only; a font that fails to load leaves
    // the family empty for good.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/mdi.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

QString Icons::family() const { return load_font(); }

QString Icons::glyph(const QString &name) const
{
    const QByteArray wanted = name.toUtf8();
    for (const MdiIcon &icon : kMdiIcons) {
        if (wanted == icon.name) {
            // Converted from UCS-4, because a code above U+FFFF takes two UTF-16 units.
            const char32_t code = icon.code;
            return QString::fromUcs4(&code, 1);
        }
    }
    return QString();
}
