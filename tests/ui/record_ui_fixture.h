#pragma once
// What the record screen's window tests share: the register and QR code
// files they start from, the window with Anna's record, and the hand's
// clicks, wheel turns and drags.

#include "core/file_job.h"
#include "core/locked_file.h"
#include "main/login_app.h"
#include "data/database_file.h"
#include "record/datensatz_screen.h"
#include "record/qr_card.h"
#include "shell/icons.h"
#include "support/accessibility.h"
#include "support/config_ini.h"
#include "support/lock_holder_process.h"
#include "support/log_watch.h"
#include "support/record_screen_ui.h"
#include "support/sample_resident.h"
#include "support/scratch_dir.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(DashboardPlugin)

using namespace std::chrono_literals;

inline const QByteArray kConfig = config_ini("http://127.0.0.1:9", "db.csv", "qr.csv", "[USER]\n");
inline const QString kBen = "8a1d2c3b-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
inline const QString kBensCode = "ffffffff-7d1f-4e3a-8b6c-000000000000";
inline const QByteArray kBenRow = kBen.toUtf8() + ";Herr;Ben;Meier;Am Hang;3;Quorndel;04712\r\n";

inline QByteArray codes_of_anna(int count)
{
    QByteArray out = kQrHeader;
    for (int n = 0; n < count; ++n)
        out += (annas_code(n) + ';' + kAnna + ";2024-07-29T08:15:30.123Z;"
                + (n == 2 ? "2026-11-03T09:14:22.481Z;verwendet;" : "kein Aktualisierungsdatum;gültig;")
                + (n == 1 ? "Müller, Hans" : "Anwohner persönlich") + "\r\n")
                       .toUtf8();
    // Another resident's code never shows beside her.
    out += (kBensCode + ';' + kBen + ";t;u;s;p\r\n").toUtf8();
    return out;
}

inline database_file::Record ben()
{
    return {{"UUID", kBen},       {"Anrede", "Herr"}, {"Vorname", "Ben"},     {"Nachname", "Meier"},
            {"Strasse", "Am Hang"}, {"Hausnummer", "3"}, {"Ort", "Quorndel"}, {"Postleitzahl", "04712"}};
}

// A register with more fields than a short window has room for.
inline const QStringList kManyFields = {"Anrede",   "Vorname", "Nachname", "Strasse", "Hausnummer", "Ort",
                                        "Postleitzahl", "Ortsteil", "Etage", "Wohnung", "Telefon", "Mobil",
                                        "E-Mail", "Geburtsdatum", "Kontakt", "Bemerkung"};

// Anna in such a register: each field's value its name's first letters.
inline database_file::Record anna_with_many_fields()
{
    database_file::Record record{{"UUID", kAnna}};
    for (const QString &name : kManyFields)
        record.append({name, name.left(3)});
    return record;
}

inline QByteArray register_with_many_fields()
{
    QStringList values{kAnna};
    for (const QString &name : kManyFields)
        values.append(name.left(3));
    return ("UUID;" + kManyFields.join(';') + "\r\n" + values.join(';') + "\r\n").toUtf8();
}

// The pieces of a shown text that a line never breaks, as Unicode line
// breaking finds them (the text layout breaks by the same rules).
inline QStringList unbreakable_pieces(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = lines.toNextBoundary(); end != -1; end = lines.toNextBoundary()) {
        if (end > start)
            pieces.append(text.mid(start, end - start).trimmed());
        start = end;
    }
    return pieces;
}

// `inner`'s rectangle lies within `outer`'s, both in scene coordinates.
inline bool lies_within(QQuickItem *inner, QQuickItem *outer)
{
    const QRectF a = inner->mapRectToScene(QRectF(0, 0, inner->width(), inner->height()));
    const QRectF b = outer->mapRectToScene(QRectF(0, 0, outer->width(), outer->height()));
    return a.left() >= b.left() - 0.5 && a.top() >= b.top() - 0.5 && a.right() <= b.right() + 0.5
           && a.bottom() <= b.bottom() + 0.5;
}

// What every test here starts from, and the helpers they share.
struct RecordUiFixture {
    void initTestCase();
    void init();
    void cleanup();

    void show_anna(const database_file::Record &record = anna());
    void wheel(QQuickItem *over, int steps);
    void drag_handle(QQuickItem *bar, qreal to);
    QQuickItem *item(const QString &name) const;
    QList<QQuickItem *> cards_in_sight() const;
    void click(QQuickItem *item);
    void click_at(QPointF scene_pos);

    std::unique_ptr<ScratchDir> m_dir;
    RecordScreenWindow m_ui;
    QQuickWindow *m_window = nullptr;
    DatensatzScreen *m_screen = nullptr;
    QElapsedTimer m_clock;  // the time stamps of the wheel's events
};

inline void RecordUiFixture::initTestCase()
{
    LogWatch::instance();
    QQuickStyle::setStyle("Material");
    Icons::load_font();
    LockedFile::set_lock_wait(200ms);
    m_clock.start();
}

inline void RecordUiFixture::init()
{
    fail_on_any_warning();  // QML's warnings too, from the window's start on
    m_dir = std::make_unique<ScratchDir>();
    m_dir->link_res();
    write_bytes(m_dir->file("config.ini"), kConfig);
    write_bytes(m_dir->file("db.csv"), kRegisterHeader + kAnnaRow);
    write_bytes(m_dir->file("qr.csv"), codes_of_anna(3));

    m_ui.open();
    if (QTest::currentTestFailed())
        return;
    m_window = m_ui.window();
    m_screen = m_ui.screen();
    LogWatch::instance().mark();
}

inline void RecordUiFixture::cleanup()
{
    m_ui.close();
    m_dir.reset();
}

inline void RecordUiFixture::show_anna(const database_file::Record &record)
{
    // What the overview's double click does.
    QVERIFY(QMetaObject::invokeMethod(m_screen, "update_details", Q_ARG(database_file::Record, record)));
    QVERIFY(FileJob::wait_for_all());  // the codes' load
    SharedScreenManager::instance()->set_current("datensatz_screen");
    QTRY_VERIFY(item("detail_label_0") && item("detail_label_0")->isVisible());
    QTest::qWait(300);  // the slide, 250 ms
    QTRY_COMPARE(item("top_bar")->mapToScene({0, 0}).x(), 0.0);
}

inline QQuickItem *RecordUiFixture::item(const QString &name) const
{
    return items_named(m_window->contentItem(), name).value(0);
}

inline QList<QQuickItem *> RecordUiFixture::cards_in_sight() const
{
    QList<QQuickItem *> cards;
    for (QQuickItem *each : items_under(item("qr_list"))) {
        if (each->isVisible() && each->objectName().startsWith("qr_card_") && each->property("card").isValid())
            cards.append(each);
    }
    return cards;
}

inline void RecordUiFixture::click(QQuickItem *target)
{
    QVERIFY(target);
    click_at(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
}

inline void RecordUiFixture::click_at(QPointF scene_pos)
{
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, scene_pos.toPoint());
}

// `steps` notches of the mouse wheel over the middle of `over`, downwards
// when positive.
inline void RecordUiFixture::wheel(QQuickItem *over, int steps)
{
    const QPointF pos = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    for (int i = 0; i < qAbs(steps); ++i) {
        QWheelEvent event(pos, m_window->mapToGlobal(pos), QPoint(), QPoint(0, steps > 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setTimestamp(quint64(m_clock.elapsed()));
        QGuiApplication::sendEvent(m_window, &event);
        QTest::qWait(20);  // a hand turns the wheel notch by notch
    }
}

// Drags a vertical scroll bar's handle to the top (`to` 0) or the bottom
// (1) in steps, as a hand does.
inline void RecordUiFixture::drag_handle(QQuickItem *bar, qreal to)
{
    const qreal x = bar->width() / 2;
    const qreal size = bar->property("size").toReal();
    const qreal y = (bar->property("position").toReal() + size / 2) * bar->height();
    const qreal by = (to * (1 - size) + size / 2) * bar->height() - y;
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, bar->mapToScene({x, y}).toPoint());
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(m_window, bar->mapToScene({x, y + step * by / 10}).toPoint());
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, bar->mapToScene({x, y + by}).toPoint());
}
