#pragma once

// The frame every page test runs in: the application identity that places the database, the
// light theme start-up applies, and a fresh fixture (school file, signed-in user, scripted
// prompts) around each test function so no test sees what another left behind.

#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QStringList>
#include <QTest>

#include <memory>

namespace quellora::test {

// A fresh school file with every prompt scripted; whoever the test signed in is signed out
// again at the end. A page's fixture adds its own settings and sets m_ok.
class PageFixture {
public:
    PageFixture() = default;
    ~PageFixture() { DatabaseManager::instance()->setCurrentUser(UserRecord()); }
    PageFixture(const PageFixture &) = delete;
    PageFixture &operator=(const PageFixture &) = delete;

    bool ok() const { return m_ok; }
    QSqlDatabase db() const { return m_scratch.db(); }
    QString folder() const { return m_scratch.folder(); }

    ScriptedPrompts prompts;

protected:
    ScratchDatabase m_scratch;
    bool m_ok = false;
};

class PageTestBase : public QObject {
    Q_OBJECT

protected:
    // May fail with QVERIFY; a failure here skips the test function.
    virtual void setUpFixture() = 0;
    virtual void tearDownFixture() = 0;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
    }
    void init() { setUpFixture(); }
    void cleanup() { tearDownFixture(); }
};

template <typename Fixture> class PageTest : public PageTestBase {
protected:
    void setUpFixture() override {
        m_fixture = std::make_unique<Fixture>();
        QVERIFY(m_fixture->ok());
    }
    void tearDownFixture() override { m_fixture.reset(); }

    std::unique_ptr<Fixture> m_fixture;
};

inline QAbstractButton *buttonWithText(const QWidget *parent, const QString &text) {
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>())
        if (button->text() == text) return button;
    return nullptr;
}

// Each row of a table as its cells' texts joined by "|", top to bottom.
inline QStringList rowTexts(const QAbstractItemModel *model) {
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Of the buttons listed by text with the style class each must carry, those that are missing
// ("<text>: missing") or carry another class ("<text>: <class>"); empty when all are as listed.
inline QStringList buttonClassMismatches(const QWidget *parent,
                                         const QList<QPair<QString, QString>> &buttons) {
    QStringList mismatches;
    for (const auto &[text, styleClass] : buttons) {
        const QAbstractButton *button = buttonWithText(parent, text);
        const QString actual = button ? button->property("class").toString() : QString();
        if (!button)
            mismatches << text + QStringLiteral(": missing");
        else if (actual != styleClass)
            mismatches << text + QStringLiteral(": ") + actual;
    }
    return mismatches;
}

// The screens a register is looked at on, in both themes: a row for each ("1366x768 dark"),
// with the columns "screen" (QSize) and "dark" (bool).
inline void addScreenAndThemeRows() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("dark");
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)})
        for (const bool dark : {false, true})
            QTest::addRow("%dx%d %s", screen.width(), screen.height(), dark ? "dark" : "light")
                << screen << dark;
}

// The room a page has in the main window on such a screen: less the side menu, the window's
// frame, menu and status bars.
inline QSize pageSizeOn(const QSize &screen) {
    return {screen.width() - 244, screen.height() - 128};
}

// Keeps a picture as <name>.png when QUELLORA_SCREENSHOT_DIR names a folder; false only when
// it could not be kept there.
inline bool keepPicture(const QImage &image, const QString &name) {
    const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return true;
    return QDir().mkpath(folder) && image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace quellora::test
