/*
 * Loads one owner's rows through a background file job and serves them to the view as a flat list
 * model. A load's result lands in m_original_data, and update_table() copies it to m_data, the
 * list that the model methods read, inside a model reset. Failures take two routes: a refused lock
 * leaves the rows and ticks alone and asks for the retry dialog, while the other failures go
 * through show_none(), which empties the list. Ticks are kept as a set of codes, so selection is
 * worked out by looking up field 0 of a row.
 */
#include "record/qr_recycle_view.h"

#include "core/console.h"
#include "core/error_log.h"
#include "data/file_problem.h"
#include "data/qr_code_file.h"
#include "record/record_config.h"
#include "record/record_console.h"

#include <utility>

namespace {

const QString kLoadError = QStringLiteral("Fehler beim Lesen/Schreiben der qrcodes.csv: %s");

}  // namespace

QRRecycleView::QRRecycleView(const std::optional<QString> &owner_uuid, QObject *parent)
    : QAbstractListModel(parent), m_job(new FileJob(this)), m_owner_uuid(owner_uuid)
{
    load_qr_data();
}

// Only empties the list; the caller has to start the load for the new owner. Clearing the rows
// before update_table() also drops the old owner's ticks, since no code is listed any more. A load
// problem already on show stays until the next load settles it.
void QRRecycleView::set_owner_uuid(const std::optional<QString> &owner)
{
    if (owner == m_owner_uuid)
        return;
    m_owner_uuid = owner;
    m_code_to_show.clear();
    set_loaded(false);
    m_original_data.clear();
    update_table();
}

void QRRecycleView::load_qr_data()
{
    QString path;
    try {
        path = record_config::read_config().path_qrcodes;
    } catch (const std::exception &e) {
        show_none(QString::fromUtf8(e.what()), file_problem::no_path(QStringLiteral("QR-Code-Datei")));
        return;
    }
    // The job works on its own copies of path and owner, so the background read touches no member.
    // The copy also lets the callback see that the owner has changed since the load began.
    const std::optional<QString> owner = m_owner_uuid;
    m_job->run([path, owner] { return qr_code_file::owner_rows(qr_code_file::read(path), owner); },
               [this, path, owner](FileJob::Outcome<qr_code_file::OwnerRows> outcome) {
                   if (owner != m_owner_uuid)
                       return;  // another resident's list came meanwhile
                   qr_code_file::OwnerRows found;
                   try {
                       found = outcome.take();
                   } catch (const LockError &e) {
                       // The cards shown stay; with none, the line says why.
                       if (m_data.isEmpty())
                           set_load_problem(file_problem::text(e, path));
                       // The name must match an invokable method without parameters, as retry()
                       // looks it up by this string. m_code_to_show is still set here, so a
                       // successful retry also reveals the code.
                       show_retry_dialog(QStringLiteral("load_qr_data"));
                       return;
                   } catch (const std::exception &e) {
                       show_none(QString::fromUtf8(e.what()), file_problem::text(e, path));
                       return;
                   }
                   // An owner without codes is not an error: has_header is then true and rows is
                   // empty, which ends in loaded with no card.
                   if (!found.has_header) {
                       show_none(QStringLiteral("%1: Die Datei hat keine Kopfzeile.").arg(path),
                                 file_problem::no_header(path));
                       return;
                   }
                   set_load_problem(QString());
                   if (found.short_rows > 0)
                       error_log::error(kLoadError, QStringLiteral("%1: %2 Zeile(n) ohne Besitzer-Feld übergangen")
                                                            .arg(path)
                                                            .arg(found.short_rows));
                   m_original_data = std::move(found.rows);
                   console::line(record_console::repr(m_original_data));
                   update_table();
                   // Set after the rows are in place, so whoever reacts to loaded turning true
                   // finds the new list.
                   set_loaded(true);
                   const QString code = std::exchange(m_code_to_show, QString());
                   // With no code to show, i starts at the list's size and the loop does not run;
                   // otherwise an empty code would match a row whose field 0 is empty. The index
                   // is taken from m_data after the reset, so it fits the rows the view now holds.
                   for (qsizetype i = code.isEmpty() ? m_data.size() : 0; i < m_data.size(); ++i) {
                       if (m_data[i].value(0) == code) {
                           emit rowRevealRequested(int(i));
                           break;
                       }
                   }
               });
}

void QRRecycleView::show_none(const QString &problem, const QString &line)
{
    error_log::error(kLoadError, problem);
    m_original_data.clear();
    update_table();
    set_load_problem(line);
    set_loaded(false);
}

void QRRecycleView::set_load_problem(const QString &text)
{
    if (text == m_load_problem)
        return;
    m_load_problem = text;
    emit loadProblemChanged();
}

void QRRecycleView::set_loaded(bool loaded)
{
    if (loaded == m_loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void QRRecycleView::load_qr_data_showing(const QString &code)
{
    m_code_to_show = code;
    load_qr_data();
}

// Ticks of codes no longer listed are dropped within the same reset, so the view rereads rows and
// ticks together. With A and B ticked and rows A and C loaded, only A stays ticked.
void QRRecycleView::update_table()
{
    beginResetModel();
    m_data = m_original_data;
    QSet<QString> still_listed;
    for (const csv::Row &row : std::as_const(m_data)) {
        const QString code = row.value(0);
        if (m_ticked.contains(code))
            still_listed.insert(code);
    }
    m_ticked = still_listed;
    endResetModel();

    QStringList shown;
    for (const csv::Row &row : std::as_const(m_data))
        shown.append(QStringLiteral("{'text': %1}").arg(record_console::repr(card_text(row))));
    console::line(QStringLiteral("Update Table"));
    console::line(u'[' + shown.join(QLatin1String(", ")) + u']');
    if (!shown.isEmpty())
        console::line(QStringLiteral("Letztes Element in data: ") + shown.last());
}

void QRRecycleView::show_retry_dialog(const QString &method_name) { emit retryDialogRequested(method_name); }

void QRRecycleView::retry(const QString &method_name)
{
    // The direct connection runs the method before this call returns. A name that the meta-object
    // does not know runs nothing.
    QMetaObject::invokeMethod(this, method_name.toUtf8().constData(), Qt::DirectConnection);
}

QStringList QRRecycleView::selected_codes() const
{
    QStringList codes;
    for (const csv::Row &row : m_data) {
        // A code that stands in two rows is returned twice.
        if (m_ticked.contains(row.value(0)))
            codes.append(row.value(0));
    }
    return codes;
}

QString QRRecycleView::card_text(const csv::Row &row) { return row.join(QLatin1String(", ")); }

int QRRecycleView::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent counts zero.
    return parent.isValid() ? 0 : int(m_data.size());
}

QVariant QRRecycleView::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const csv::Row &row = m_data.at(index.row());
    switch (role) {
    case FieldsRole: return row;
    case Qt::DisplayRole:
    case TextRole: return card_text(row);
    case CodeRole: return row.value(0);
    case SelectedRole: return m_ticked.contains(row.value(0));
    default: return QVariant();
    }
}

bool QRRecycleView::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != SelectedRole
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const QString code = m_data.at(index.row()).value(0);
    // Setting the tick to its present state succeeds without a dataChanged signal.
    if (value.toBool() == m_ticked.contains(code))
        return true;
    if (value.toBool())
        m_ticked.insert(code);
    else
        m_ticked.remove(code);
    // Every row of that code shows the change.
    for (qsizetype i = 0; i < m_data.size(); ++i) {
        if (m_data[i].value(0) == code)
            emit dataChanged(this->index(int(i)), this->index(int(i)), {SelectedRole});
    }
    return true;
}

Qt::ItemFlags QRRecycleView::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QHash<int, QByteArray> QRRecycleView::roleNames() const
{
    // This replaces the base class's role names, so QML reaches the card text as "text" and has no
    // "display" role.
    return {{FieldsRole, "fields"}, {TextRole, "text"}, {CodeRole, "code"}, {SelectedRole, "selected"}};
}
