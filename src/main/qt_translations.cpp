#include "main/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The texts of Qt's save-file dialog that Qt's German catalogue of this
// Qt version lacks; every other text is left to the catalogues.
class DialogTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *source, const char * /*disambiguation*/,
                      int /*n*/) const override
    {
        if (qstrcmp(context, "FileDialog") == 0 && qstrcmp(source, "File name") == 0)
            return QStringLiteral("Dateiname");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

bool install_qt_translations(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool all = true;
    // qtbase: standard buttons and the widget dialogs; qtdeclarative: the
    // Qt Quick dialogs.
    for (const char *catalogue : {"qtbase_de", "qtdeclarative_de"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(catalogue), folder)) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
            all = false;
        }
    }
    // Installed last, so asked first.
    QCoreApplication::installTranslator(new DialogTexts(&app));
    return all;
}
