// Links, files and plain activations handed to the running window: which page opens and
// which action follows, and what is only raised.

#include "MainWindowTestBase.h"
#include "ui/pages/backup/BackupAndPeriodPage.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

// Hands payload strings to MainWindow::handleExternalActivation and checks the page left on screen
// together with the dialog and message titles the fixture recorded. The first table sends one
// payload to a minimised window; the second sends several links while a dialog is open and looks
// again after it closes. Rows that name a file pass through materialise first, which turns the
// payload into a path inside one temporary folder shared by the rows. Both tests sign in before
// they build the window, since the expected outcome depends on the role.
class MainWindowActivationTest : public MainWindowTestBase {
    Q_OBJECT

protected:
    // Without a valid folder QTemporaryDir::filePath returns an empty string, and the rows that
    // expect nothing to happen would pass without a file ever being tried.
    void afterFixtureReady() override { QVERIFY(m_files.isValid()); }

private slots:
    // A payload naming a file is made under the test's folder: "file:<name>" an existing file,
    // "dir:<name>" a folder, "link:<name>" a link to a character device, "missing:<name>" nothing.
    void linkTable_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("answer"); // "", "refused", "payment", "page action" or "inspected"
        const QString principal = QStringLiteral("Principal");
        const QString none, refused = QStringLiteral("refused"), payment = QStringLiteral("payment"),
                            action = QStringLiteral("page action");
        QTest::newRow("enrol") << principal << QStringLiteral("quellora://students/new") << 1 << action;
        QTest::newRow("enrol anywhere in the text")
            << principal << QStringLiteral("quellora://open?next=Students/New") << 1 << action;
        // The scheme and the path are both matched without regard to case, so this must end on
        // page 3 with the payment dialog, as the lower-case link would.
        QTest::newRow("payment in capitals")
            << QStringLiteral("Bursar") << QStringLiteral("QUELLORA://Finance/Payment") << 3 << payment;
        // A refusal leaves the window on page 0 and shows one "Access Restricted" title; the
        // payment dialog must not follow.
        QTest::newRow("payment refused")
            << QStringLiteral("Teacher") << QStringLiteral("quellora://finance/payment") << 0 << refused;
        // The store's own tab of the finance page opens; the payment itself is refused.
        QTest::newRow("payment refused to the store")
            << QStringLiteral("Storekeeper") << QStringLiteral("quellora://finance/payment") << 3 << refused;
        QTest::newRow("payment with nobody signed in")
            << QString() << QStringLiteral("quellora://finance/payment") << 0 << refused;
        // The link holds both "attendance" and "studio". Page 5 rather than page 4 shows that
        // attendance is matched first, so swapping the two checks would break this row.
        QTest::newRow("attendance before studio")
            << principal << QStringLiteral("quellora://attendance/studio") << 5 << none;
        QTest::newRow("studio") << principal << QStringLiteral("quellora://studio") << 4 << none;
        QTest::newRow("backup") << principal << QStringLiteral("quellora://backup") << 15 << none;
        QTest::newRow("scheme alone") << principal << QStringLiteral("quellora://") << 0 << none;
        QTest::newRow("unknown path") << principal << QStringLiteral("quellora://library") << 0 << none;
        QTest::newRow("activate") << principal << QStringLiteral("ACTIVATE") << 0 << none;
        QTest::newRow("activate in lower case") << principal << QStringLiteral("activate") << 0 << none;
        // The path alone would ask for a payment, so staying on page 0 without a title proves that
        // the scheme is checked too.
        QTest::newRow("other scheme")
            << principal << QStringLiteral("https://example.org/finance/payment") << 0 << none;
        QTest::newRow("package in capitals")
            << principal << QStringLiteral("file:TERM2.QLACLOSE") << 15 << action;
        // A backup handed over is only inspected: it becomes the page's selected file, silently.
        QTest::newRow("backup file") << principal << QStringLiteral("file:school.qlabackup") << 15
                                     << QStringLiteral("inspected");
        QTest::newRow("backup refused")
            << QStringLiteral("Teacher") << QStringLiteral("file:school.qlabackup") << 0 << refused;
        // The path looks like a backup, but materialise creates nothing there, so the window has
        // to notice the absence and stay silent.
        QTest::newRow("missing file") << principal << QStringLiteral("missing:gone.qlabackup") << 0 << none;
        QTest::newRow("folder named like a backup")
            << principal << QStringLiteral("dir:folder.qlabackup") << 0 << none;
        // The name ends like a backup, yet /dev/zero never reaches an end of file: code that read
        // the target whole would not come back.
        QTest::newRow("link to a device") << principal << QStringLiteral("link:zero.qlabackup") << 0 << none;
        QTest::newRow("other file") << principal << QStringLiteral("file:notes.txt") << 0 << none;
        // 1 << 20 gives 1,048,576 characters. There is no colon among them, so materialise hands
        // the text on unchanged.
        QTest::newRow("a megabyte of text") << principal << QString(1 << 20, u'x') << 0 << none;
    }

    // Runs one payload against a fresh window. The file has to exist before the activation, and
    // the same path string is later compared with the page's selected backup.
    void linkTable() {
        QFETCH(QString, role);
        QFETCH(QString, payload);
        QFETCH(int, page);
        QFETCH(QString, answer);
        const QString target = materialise(payload);
        MainWindowFixture::signIn(role);
        MainWindow window;
        // Starting minimised gives the two visibility checks something to prove: the window must
        // come up for each row, including refused and unknown payloads.
        window.showMinimized();
        window.handleExternalActivation(target);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.findChild<QStackedWidget *>(QStringLiteral("pageStack"))->currentIndex(), page);
        if (answer == QLatin1String("page action"))
            QVERIFY2(m_fixture->onePageActionRan(), qPrintable(m_fixture->deskTitles().join(u',')));
        else if (answer == QLatin1String("refused"))
            QCOMPARE(m_fixture->deskTitles(), QStringList{QStringLiteral("Access Restricted")});
        else if (answer == QLatin1String("inspected")) {
            // An empty title list means that neither a dialog nor a message appeared; the selected
            // path is then the sole trace of the handover.
            QCOMPARE(m_fixture->deskTitles(), QStringList());
            QCOMPARE(window.findChild<BackupAndPeriodPage *>()->selectedBackupPath(), target);
        } else if (answer == QLatin1String("payment"))
            QCOMPARE(m_fixture->deskTitles(), QStringList{QStringLiteral("Record Student Fee Payment")});
        else
            QCOMPARE(m_fixture->deskTitles(), QStringList());
    }

    // Links that arrive while a dialog is open wait for it to close: then only the latest is
    // acted on, once, so a stream of links never stacks page dialogs on the one being filled in.
    void linksWaitForAnOpenDialog_data() {
        QTest::addColumn<QString>(
            "dialog"); // "prompts": run through the prompts; "modal": a shown modal window
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("enrolments"); // enrolment dialogs opened once the dialog closed
        const QString enrol = QStringLiteral("quellora://students/new");
        // Six copies of one link must end in a single enrolment dialog.
        const QStringList sixEnrolments(6, enrol);
        // Each of the four link lists runs once per kind of dialog, which makes eight rows.
        for (const QString &dialog : {QStringLiteral("prompts"), QStringLiteral("modal")}) {
            const QByteArray name = dialog.toLatin1();
            QTest::addRow("%s: six enrolments", name.constData()) << dialog << sixEnrolments << 1 << 1;
            // The enrolment link comes first and is overtaken, so its dialog must not open at all:
            // page 4, no enrolment.
            QTest::addRow("%s: latest page wins", name.constData())
                << dialog
                << QStringList{enrol, QStringLiteral("quellora://attendance"),
                               QStringLiteral("quellora://studio")}
                << 4 << 0;
            QTest::addRow("%s: enrolment after pages", name.constData())
                << dialog << QStringList{QStringLiteral("quellora://backup"), enrol} << 1 << 1;
            // ACTIVATE comes last but names no page, so it must not replace the held studio link;
            // the window still ends on page 4.
            QTest::addRow("%s: activation keeps the link", name.constData())
                << dialog << QStringList{QStringLiteral("quellora://studio"), QStringLiteral("ACTIVATE")} << 4
                << 0;
        }
    }

    // Opens a dialog by one of two routes, delivers the links while it is open, and checks that
    // nothing moved until it closed.
    void linksWaitForAnOpenDialog() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, links);
        QFETCH(int, page);
        QFETCH(int, enrolments);
        MainWindowFixture::signIn(QStringLiteral("Principal"));
        MainWindow window;
        window.show();
        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        QCOMPARE(stack->currentIndex(), 0);

        // Declared after the window, so it is destroyed first and detaches itself; in the other
        // order the parent would delete an object on the stack.
        QDialog form(&window);
        form.setWindowTitle(QStringLiteral("Form Being Filled"));
        // No page has index -1, so the later comparison with 0 also fails if the links were never
        // delivered.
        int pageWhileOpen = -1;
        QStringList titlesWhileOpen;
        const auto deliver = [&] {
            for (const QString &link : std::as_const(links))
                window.handleExternalActivation(link);
            // Taken inside the delivery, while the dialog is still up; afterwards the held link
            // may already have been followed.
            pageWhileOpen = stack->currentIndex();
            titlesWhileOpen = m_fixture->deskTitles();
        };
        QStringList titles;
        if (dialog == QLatin1String("prompts")) {
            // An enrolment dialog may reach this same hook later. The pointer test keeps the links
            // from being delivered a second time.
            m_fixture->prompts.onDialog = [&](QDialog *shown) {
                if (shown == &form) deliver();
                return int(QDialog::Rejected);
            };
            Prompts::instance()->exec(&form);
            // The prompts record the form's title before they call the hook, so it already belongs
            // to the titles expected while the form is open.
            titles << form.windowTitle();
        } else {
            // show() returns at once, unlike exec, so the test itself delivers the links and then
            // rejects the form. This route bypasses the prompts and adds no title.
            form.setModal(true);
            form.show();
            QCOMPARE(QApplication::activeModalWidget(), &form);
            deliver();
            form.reject();
        }
        QCOMPARE(pageWhileOpen, 0);
        QCOMPARE(titlesWhileOpen, titles);

        // The held link is followed after the dialog closes, once events run, so the page is
        // polled. The expected pages are 1 and 4, never the starting page 0, so the wait cannot
        // succeed early.
        QTRY_COMPARE(stack->currentIndex(), page);
        // Nothing more follows: the held link was taken once.
        QTest::qWait(200);
        QCOMPARE(stack->currentIndex(), page);
        for (int i = 0; i < enrolments; ++i)
            titles << QStringLiteral("New Learner Onboarding & Admission Wizard");
        QCOMPARE(m_fixture->deskTitles(), titles);
    }

private:
    // Splits at the first colon: "file:TERM2.QLACLOSE" gives the kind "file" and a path ending in
    // TERM2.QLACLOSE. Links and plain words come back untouched.
    QString materialise(const QString &payload) {
        const qsizetype colon = payload.indexOf(u':');
        // The scheme is compared without case because one row begins with "QUELLORA:", which would
        // otherwise be cut up as a kind and turned into a path.
        if (colon < 0 || payload.startsWith(QLatin1String("quellora:"), Qt::CaseInsensitive) ||
            payload.startsWith(QLatin1String("https:")))
            return payload;
        const QString kind = payload.left(colon);
        const QString path = m_files.filePath(payload.mid(colon + 1));
        if (kind == QLatin1String("file")) {
            QFile file(path);
            // Each file gets the same eight bytes whatever its extension, so the file rows differ
            // by name and role and not by content. WriteOnly truncates, so reusing a name leaves
            // the same file.
            if (file.open(QIODevice::WriteOnly)) file.write("QLAVAULT");
        } else if (kind == QLatin1String("dir")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("link")) {
            QFile::link(QStringLiteral("/dev/zero"), path);
        }
        // The kind "missing" matches no branch above and arrives here with a path at which nothing
        // was made.
        return path;
    }

    // Lives as long as the test object and removes its folder when destroyed, so files made for
    // one row are still there for the next.
    QTemporaryDir m_files;
};

QUELLORA_MAINWINDOW_TEST_MAIN(MainWindowActivationTest)
#include "tst_mainwindow_activation.moc"
