#pragma once
// The overview's resident list: the database file's rows in memory, shown
// as the seven search texts select them (all of them newest first while
// every text is empty), with the list's single selection and its row menu
// ("Bearbeiten"). RVView.qml draws it, each row a Card.

#include "core/csv_table.h"
#include "core/file_job.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

class EditEntryPopup;

class RV : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the overview screen")
    Q_PROPERTY(QStringList columns READ columns CONSTANT)
    Q_PROPERTY(QStringList headers READ headers NOTIFY headersChanged)
    Q_PROPERTY(QStringList search_texts READ search_texts NOTIFY searchTextsChanged)
    // Row of original_data of the selected resident; -1 while none is.
    Q_PROPERTY(int selected_card READ selected_card NOTIFY selectedCardChanged)
    Q_PROPERTY(QStringList menu_items READ menu_items CONSTANT)
    // The list's file operations (load, hand-over) as background file jobs.
    Q_PROPERTY(FileJob *job READ job CONSTANT)
    // Why the last load could not read the database file, or what its header
    // lacks, as one sentence for the screen (data/file_problem.h); empty
    // while the file was read whole.
    Q_PROPERTY(QString load_problem READ load_problem NOTIFY loadProblemChanged)

public:
    enum Role { FieldsRole = Qt::UserRole + 1 };

    // The outcome of a rewrite after an edit.
    struct SaveResult {
        enum class Outcome { Saved, Locked, Failed };
        Outcome outcome = Outcome::Failed;
        QString error_text;
        bool saved() const { return outcome == Outcome::Saved; }
    };

    // Starts loading the database file. A failure to write a missing
    // config.ini reaches the caller.
    explicit RV(QObject *parent = nullptr);

    FileJob *job() const { return m_job; }

    // The seven searchable and editable columns, in this order.
    static QStringList column_names();
    QStringList columns() const { return column_names(); }
    QStringList headers() const { return m_headers; }
    // The rows as last loaded, in file order, plus added and edited ones.
    const CsvTable &original_data() const { return m_original; }
    QStringList search_texts() const { return m_search; }
    QStringList menu_items() const { return {QStringLiteral("Bearbeiten")}; }
    QString load_problem() const { return m_load_problem; }

    // Reads the database file in the background, then shows what the search
    // texts select. Another workstation's lock held past the bounded wait is
    // logged and said in the window's snackbar. A load that fails keeps the
    // rows and says why in load_problem.
    void load_csv_data();
    // Shows every row of original_data, newest first.
    Q_INVOKABLE void update_table();
    // Shows what the search texts select: the rows, in file order, in which
    // every non-empty search text occurs in its column (case-insensitive);
    // every row newest first while all texts are empty.
    Q_INVOKABLE void filter_table();
    // A search field's new text; filters when it changed.
    Q_INVOKABLE void set_search_text(int column, const QString &text);

    // Writes one edited row (the UUID first) into the database file in place
    // of the row with its UUID, as a job of `job`, and tells `done` how it
    // went; the list in memory is left as it is. A failure to write a
    // missing config.ini reaches the caller.
    void save_to_csv(const QStringList &updated_entry, FileJob *job, std::function<void(SaveResult)> done);
    // The add dialog's new row, at the end of original_data.
    void append_to_original_data(const QStringList &new_entry);
    // An edited row in place of the row of original_data with its UUID.
    void replace_in_original_data(const QStringList &updated_entry);

    // Says in the window's snackbar, in the file-locked dialog's words, that
    // another workstation held the database file past the bounded wait.
    static void tell_file_in_use();

    // The row menu's action: "Bearbeiten" opens the edit dialog for the
    // selected resident's stored row (a right press selects its row first).
    Q_INVOKABLE void menu_callback(const QString &text_item);

    int selected_card() const { return m_selected; }
    // A left or right press on a shown row, or the keyboard moving to it,
    // makes it the selected one.
    Q_INVOKABLE void select_row(int shown_row);
    // Where the selected resident is shown, or -1 (none, or searched out).
    Q_INVOKABLE int selected_row() const;
    // Whether the shown row is the selected resident's.
    bool is_selected_row(int shown_row) const;
    // The row of original_data shown at `shown_row`, or -1.
    int source_row(int shown_row) const;
    // The fields of the shown row.
    QStringList entry(int shown_row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void headersChanged();
    void searchTextsChanged();
    void selectedCardChanged();
    void loadProblemChanged();
    // "Bearbeiten" found the resident: the view shows this dialog.
    void editEntryOpened(EditEntryPopup *popup);
    void menuCloseRequested();

private:
    std::vector<int> newest_first() const;
    // The rows filter_table shows; throws when the header lacks a column.
    std::vector<int> searched_rows() const;
    // The same, or every row newest first when the search cannot run.
    std::vector<int> searched_or_all() const;
    void show_rows(std::vector<int> rows);
    void keep_selection_after_load(const QString &selected_uuid);
    void set_load_problem(const QString &text);

    FileJob *m_job;
    QStringList m_headers;
    CsvTable m_original;
    std::vector<int> m_shown;  // rows of m_original in display order
    QStringList m_search;
    int m_selected = -1;
    QString m_load_problem;
};
