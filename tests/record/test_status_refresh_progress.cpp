// The record screen's manual status refresh as it runs: the progress, one
// request after the other, the skip while the worker runs a pass, the locks
// of another process, and the screen's wiring of it.

#include "status_refresh_fixture.h"

class TestStatusRefreshProgress : public QObject, public StatusRefreshFixture {
    Q_OBJECT

private slots:
    // Qt Test calls only slots that the test class itself declares, so the fixture's methods are
    // passed on by hand. The qualified name is needed, or the slot would call itself.
    void initTestCase() { StatusRefreshFixture::initTestCase(); }
    void init() { StatusRefreshFixture::init(); }
    void cleanup() { StatusRefreshFixture::cleanup(); }
    void progress_and_one_request_after_the_other();
    void skipped_while_the_worker_runs_a_pass();
    void locked_by_another_process_data();
    void locked_by_another_process();
    void screen_wiring();
};

void TestStatusRefreshProgress::progress_and_one_request_after_the_other()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB) + row(kC));
    QVERIFY(m_service->mark_used(kC.toStdString()));
    // A slow first answer: the second request waits for it.
    script({{kA, {200, attributes(R"("Status":"gültig")"), 300}}});

    StatusRefresh refresh;
    Watch watch(refresh);
    QCOMPARE(refresh.done(), 0);
    QCOMPARE(refresh.total(), 0);
    QStringList progress;  // "done/total, codes asked by then"
    // Notes the number of lookups sent at the moment of each signal. With A's answer held back,
    // "1/3 1" shows that B was not asked before A was done.
    connect(&refresh, &StatusRefresh::progressChanged, this, [&] {
        progress.append(QString("%1/%2 %3").arg(refresh.done()).arg(refresh.total()).arg(asked().size()));
    });
    QList<bool> busy;
    connect(&refresh, &StatusRefresh::busyChanged, this, [&] { busy.append(refresh.busy()); });

    refresh.refresh_qr_status();
    // busy() is true as soon as the call returns, and that is what turns the second call into
    // nothing.
    QVERIFY(refresh.busy());
    refresh.refresh_qr_status();  // nothing while one runs
    QTRY_COMPARE_WITH_TIMEOUT(watch.finished.size(), 1, 60000);
    QVERIFY(FileJob::wait_for_all());

    // The total is known before the first lookup goes out, hence "0/3 0"; after that each answer
    // adds one.
    QCOMPARE(progress, (QStringList{"0/3 0", "1/3 1", "2/3 2", "3/3 3"}));
    QCOMPARE(busy, (QList<bool>{true, false}));
    QCOMPARE(asked(), (QStringList{kA, kB, kC}));
    QCOMPARE(watch.finished.size(), 1);

    // The next refresh counts afresh.
    progress.clear();
    run(refresh, watch);
    QCOMPARE(watch.finished.size(), 2);
    // asked() still holds the three lookups of the first run, so its numbers go on from 3. The
    // "0/0" is the reset of the old 3/3; the first run did not signal it, as its counts were 0/0
    // already.
    QCOMPARE(progress, (QStringList{"0/0 3", "0/3 3", "1/3 4", "2/3 5", "3/3 6"}));
}

void TestStatusRefreshProgress::skipped_while_the_worker_runs_a_pass()
{
    write_bytes(qr_file(), kHeader + row(kA) + row(kB));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    // The worker's pass waits for B's answer until the stand-in stops.
    script({{kB, {200, attributes(R"("Status":"gültig")"), 600000}}});

    m_worker_thread = std::make_unique<QThread>();
    auto *worker = new service::StatusWorker(1h, 10s);
    // Works only for an object without a parent, which is why the worker is made with a plain new;
    // deleteLater on finished frees it.
    worker->moveToThread(m_worker_thread.get());
    QThread *thread = m_worker_thread.get();
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // Direct, so quit() is called at once in the thread that emits. Either passFinished or ended
    // stops the thread, whichever way the pass ends.
    connect(worker, &service::StatusWorker::passFinished, worker, [thread] { thread->quit(); },
            Qt::DirectConnection);
    connect(worker, &service::StatusWorker::ended, worker, [thread] { thread->quit(); }, Qt::DirectConnection);
    thread->start();
    // Queued, so the pass runs in the worker's thread and not in the test's.
    QMetaObject::invokeMethod(worker, &service::StatusWorker::update_qrcodes, Qt::QueuedConnection);
    // With B asked and not answered, the pass is certain to be under way while the refresh is
    // tried.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), (QStringList{kA, kB}), 20000);
    QVERIFY(service::is_updating());

    const QByteArray before = read_bytes(qr_file());
    StatusRefresh refresh;
    Watch watch(refresh);
    QSignalSpy busy(&refresh, &StatusRefresh::busyChanged);
    StdoutCapture out;
    refresh.refresh_qr_status();
    QVERIFY(FileJob::wait_for_all());
    // One line and none of the usual start lines. A skipped refresh still emits finished, so
    // whoever waits for its end gets it, but busy never changes.
    QCOMPARE(out.lines(), QStringList{kSkipped});
    QCOMPARE(watch.finished.size(), 1);
    QCOMPARE(watch.dialogs.size(), 0);
    QCOMPARE(busy.size(), 0);
    QCOMPARE(asked(), (QStringList{kA, kB}));  // the refresh asked nothing
    QCOMPARE(read_bytes(qr_file()), before);

    // Once the pass is over, the refresh runs again.
    m_service->stop();
    QVERIFY(m_worker_thread->wait(60000));
    // Only after wait(), as a QThread must not be destroyed while it runs.
    m_worker_thread.reset();
    QVERIFY(!service::is_updating());
    start_service();
    run(refresh, watch);
    QCOMPARE(watch.finished.size(), 2);
    // One change to busy and one back, both from this run; the skipped one added none.
    QCOMPARE(busy.size(), 2);
}

void TestStatusRefreshProgress::locked_by_another_process_data()
{
    QTest::addColumn<bool>("at_rewrite");  // locked after the read, else before it

    QTest::newRow("at the read") << false;
    QTest::newRow("at the rewrite") << true;
}

void TestStatusRefreshProgress::locked_by_another_process()
{
    QFETCH(bool, at_rewrite);

    const QByteArray file = kHeader + row(kA) + row(kB);
    write_bytes(qr_file(), file);
    // A used code gives the rewrite something to change, so an unchanged file at the end shows
    // that the lock kept it out.
    QVERIFY(m_service->mark_used(kA.toStdString()));
    if (at_rewrite)  // B's answer held until the stand-in stops (and then a failure)
        script({{kB, {200, attributes(R"("Status":"gültig")"), 600000}}});

    StatusRefresh refresh;
    Watch watch(refresh);
    StdoutCapture out;
    std::unique_ptr<LockHolderProcess> other;
    if (!at_rewrite) {
        // Held before the refresh starts, so that its first read meets the lock.
        other = std::make_unique<LockHolderProcess>(qr_file());
        QVERIFY(other->locked());
        refresh.refresh_qr_status();
    } else {
        refresh.refresh_qr_status();
        QTRY_COMPARE_WITH_TIMEOUT(asked(), (QStringList{kA, kB}), 20000);
        // The order matters: the file has been read by now, and the lock must be held before
        // stop() lets the run go on to its rewrite.
        other = std::make_unique<LockHolderProcess>(qr_file());
        QVERIFY(other->locked());
        m_service->stop();
    }
    QTRY_COMPARE_WITH_TIMEOUT(watch.finished.size(), 1, 60000);
    QVERIFY(FileJob::wait_for_all());
    const QStringList lines = out.lines();
    other.reset();

    QCOMPARE(watch.locked.size(), 1);
    QVERIFY(!refresh.busy());
    QCOMPARE(read_bytes(qr_file()), file);
    if (at_rewrite) {
        // The failed lookup is still reported, on the console and in the dialog, though A's new
        // status could not be written.
        QVERIFY2(matches(lines, {kStart, kStart, failed(kB), kDone}), qPrintable(lines.join('\n')));
        QVERIFY2(dialog_matches(watch.dialog_texts(), {{failed(kB)}}), qPrintable(watch.dialog_texts().join('\n')));
    } else {
        // With no rows read there is nothing to look up, so the service was not asked and no error
        // dialog opens.
        QCOMPARE(lines, (QStringList{kStart, kStart, kDone}));
        QCOMPARE(watch.dialogs.size(), 0);
        QCOMPARE(asked(), QStringList());
    }
}

void TestStatusRefreshProgress::screen_wiring()
{
    write_bytes(m_dir->file("db.csv"), "UUID;Anrede\r\n" + kOwner.toUtf8() + ";Frau\r\n");
    // kD's lookup fails, which gives the screen an error dialog to show, while A's row is still
    // updated.
    write_bytes(qr_file(), kHeader + row(kA) + row(kD));
    QVERIFY(m_service->mark_used(kA.toStdString()));
    auto *screen = new DatensatzScreen();
    SharedScreenManager::instance()->add_screen(screen);
    screen->update_details({{"UUID", kOwner}, {"Anrede", "Frau"}});
    QVERIFY(FileJob::wait_for_all());
    QRRecycleView *list = screen->qr_rv();
    QCOMPARE(list->rowCount(), 2);
    // The fifth field of a row is its Status.
    QCOMPARE(list->index(0).data(QRRecycleView::FieldsRole).toStringList().value(4), QString("gültig"));
    QSignalSpy dialogs(screen, &DatensatzScreen::errorDialogRequested);
    QSignalSpy retry(list, &QRRecycleView::retryDialogRequested);
    QSignalSpy finished(screen->refresh(), &StatusRefresh::finished);
    m_service->clear_requests();

    // The refresh's dialog is the screen's; its end reloads the list.
    screen->refresh_qr_status();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY(FileJob::wait_for_all());
    QCOMPARE(dialogs.size(), 1);
    QVERIFY2(matches(dialogs[0][0].toString().split('\n'), {failed(kD)}), qPrintable(dialogs[0][0].toString()));
    // The test does not reload the list itself: the new text shows that the end of the refresh
    // did.
    QCOMPARE(list->index(0).data(QRRecycleView::FieldsRole).toStringList().value(4), QString("verwendet"));
    QCOMPARE(retry.size(), 0);

    // Another process's lock opens the list's retry dialog.
    {
        // Lives to the end of this block, so the lock is held for the whole second refresh and its
        // reload.
        LockHolderProcess other(qr_file());
        QVERIFY(other.locked());
        screen->refresh_qr_status();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
        QVERIFY(FileJob::wait_for_all());
    }
    QVERIFY(retry.size() >= 1);  // the list's own reload may meet the lock too
    for (const QList<QVariant> &args : retry)
        QCOMPARE(args.at(0).toString(), QString("load_qr_data"));
    // Still the one from the first refresh: a lock goes to the retry dialog and not to the error
    // dialog.
    QCOMPARE(dialogs.size(), 1);
}

QTEST_MAIN(TestStatusRefreshProgress)
#include "test_status_refresh_progress.moc"
