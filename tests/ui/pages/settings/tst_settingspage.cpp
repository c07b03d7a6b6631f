// The settings page offscreen: loading from the stored values (and writing nothing while it
// does), the profile and campus saves with their audit entries, a save the database refuses,
// the logo preview on files that are not images, the colour pickers, the language, curricula
// and currency card, and the column switch.

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "support/AuditChain.h"
#include "support/OtherConnection.h"
#include "support/RefusedWrites.h"
#include "support/TextCases.h"
#include "support/UnreadableColumn.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/widgets/MultiSelectComboBox.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>

#include <sys/stat.h>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Index i here and in kProfileFields name the same setting, for example index 8 is nemis_code and
// nemisCode. The profile test types and checks by index, so a key added, removed or moved here
// needs the same change at the same place in kProfileFields.
const QStringList kProfileKeys = {u"school_name"_s,          u"school_motto"_s,        u"school_slogan"_s,
                                  u"school_mission"_s,       u"school_vision"_s,       u"school_logo_path"_s,
                                  u"school_primary_color"_s, u"school_accent_color"_s, u"nemis_code"_s,
                                  u"school_phone"_s,         u"school_email"_s,        u"school_address"_s,
                                  u"principal_name"_s,       u"academic_year"_s,       u"current_term"_s};

// The field of each profile key, in the same order.
const QStringList kProfileFields = {
    u"schoolName"_s,  u"schoolMotto"_s,   u"schoolSlogan"_s,  u"schoolMission"_s, u"schoolVision"_s,
    u"logoPath"_s,    u"primaryColor"_s,  u"accentColor"_s,   u"nemisCode"_s,     u"schoolPhone"_s,
    u"schoolEmail"_s, u"schoolAddress"_s, u"principalName"_s, u"academicYear"_s,  u"currentTerm"_s};

// A fresh school for the page tests: the head is signed in only when the scratch folder is ready,
// and the two singletons are read again so that a language or currency one test put in force does
// not carry over into the next.
class SettingsFixture : public PageFixture {
public:
    SettingsFixture() {
        m_ok = m_scratch.ok();
        // The school's settings are a head's.
        if (m_ok) signInHead();
        // The language, currency and curricula are the process's; they follow the fresh file.
        LocalizationManager::instance()->loadLocaleSettings();
        CurriculumRegistry::instance()->loadCurriculumSettings();
    }
    // The action goes into the SQL text as it stands, so pass a plain word without quotes. Tests
    // use the count to prove that a save wrote exactly one entry and a refused save none.
    int auditCount(const QString &action) const {
        return scalar(db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = '%1'"_s.arg(action)).toInt();
    }
    // The whole table as one string, one row a line. The sort by key fixes the row order, so two
    // dumps differ only if a key or a value differs; a default written for a missing key shows up
    // as an extra line.
    QString settingsDump() const {
        return queryRows(db(), u"SELECT key, value FROM school_settings ORDER BY key"_s).join(u'\n');
    }
};

// Searches all the page's descendants by object name and gives null when no line edit has it. The
// callers use the result at once, so the names in this file must match the object names the page
// sets.
QLineEdit *field(const QWidget *page, const QString &name) {
    return page->findChild<QLineEdit *>(name);
}

// The page on a 1366x768 laptop screen, its settings read.
bool showOnALaptop(SettingsPage &page) {
    // The size is set before the page is shown so that the first layout is already the laptop one.
    // The settings are read once the window is exposed, and the pending events are run last, so
    // that callers measure and grab a settled layout.
    page.resize(pageSizeOn(QSize(1366, 768)));
    page.show();
    if (!QTest::qWaitForWindowExposed(&page)) return false;
    page.refreshSettings();
    QApplication::processEvents();
    return true;
}

// What the preview shows when there is no usable logo. The scaled icon goes through a QPixmap and
// back, then to ARGB32, the same way previewOf() gets its image; without that, a change of format
// or rounding alone could make equal pictures compare unequal.
QImage builtInIcon() {
    const QImage icon = QImage(u":/assets/icons/png/quellora-128.png"_s)
                            .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(icon).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The label's picture in the same format as builtInIcon(), so the two can be compared with ==
// pixel by pixel.
QImage previewOf(const SettingsPage &page) {
    return page.findChild<QLabel *>(u"logoPreview"_s)
        ->pixmap()
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Notes the interface language in force when each information box is shown.
class LanguageAtMessage : public ScriptedPrompts {
public:
    // One entry for each information box, in the order shown, so entry i belongs to the i-th such
    // box.
    QStringList languages;
    void showInformation(QWidget *parent, const QString &title, const QString &text,
                         Qt::TextFormat format) override {
        // Read before the base class handles the box, so the entry is the language at the moment
        // the page asked for it, not one set later.
        languages << LocalizationManager::instance()->currentLanguage();
        ScriptedPrompts::showInformation(parent, title, text, format);
    }
};

class TestSettingsPage : public PageTest<SettingsFixture> {
    Q_OBJECT

public:
    // A write the other program's lock refuses is seen quickly.
    TestSettingsPage() { DatabaseManager::setBusyTimeout(200); }

private slots:
    void loadsDefaultsAndWritesNothing() {
        // The dump and the three spies come before the page is built, so a write or a change
        // signal from its constructor is caught as well as one from the refresh. Filling a combo
        // box emits its change signal, and a language change is stored at once, so loading could
        // easily write.
        const QString before = m_fixture->settingsDump();
        QSignalSpy languages(LocalizationManager::instance(), &LocalizationManager::languageChanged);
        QSignalSpy currencies(LocalizationManager::instance(), &LocalizationManager::currencyChanged);
        QSignalSpy curricula(LocalizationManager::instance(), &LocalizationManager::curriculumChanged);
        SettingsPage page;
        page.refreshSettings();
        for (const QString &name : {u"schoolName"_s, u"schoolMotto"_s, u"schoolSlogan"_s, u"schoolMission"_s,
                                    u"schoolVision"_s, u"logoPath"_s, u"nemisCode"_s, u"schoolPhone"_s,
                                    u"schoolEmail"_s, u"schoolAddress"_s, u"principalName"_s})
            QVERIFY2(field(&page, name)->text().isEmpty(), qPrintable(name));
        QCOMPARE(field(&page, u"primaryColor"_s)->text(), u"#1e3a8a"_s);
        QCOMPARE(field(&page, u"accentColor"_s)->text(), u"#d97706"_s);
        // The default year is the current one, so it is taken from the clock instead of being
        // written out, which would fail next year.
        QCOMPARE(field(&page, u"academicYear"_s)->text(), QString::number(Clock::currentDate().year()));
        QCOMPARE(field(&page, u"currentTerm"_s)->text(), u"Term 1"_s);
        QCOMPARE(field(&page, u"campusName"_s)->text(), u"Main Campus"_s);
        QCOMPARE(previewOf(page), builtInIcon());
        QCOMPARE(page.findChild<QComboBox *>(u"languageCombo"_s)->currentData().toString(), u"en"_s);
        QCOMPARE(page.findChild<QComboBox *>(u"currencyCombo"_s)->currentData().toString(),
                 LocalizationManager::instance()->currencyCode());
        QCOMPARE(page.findChild<MultiSelectComboBox *>(u"curriculaSelect"_s)->selectedData(),
                 CurriculumRegistry::instance()->selectedCurriculumIds());
        QCOMPARE(m_fixture->settingsDump(), before);
        QCOMPARE(languages.size() + currencies.size() + curricula.size(), 0);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    void savesTheProfileInOneStep() {
        SettingsPage page;
        // Each field gets its own number inside spaces, so the test shows both that values are
        // trimmed and that no two keys are swapped: field 3 gets "  value 3  " and school_mission
        // must hold "value 3". The colours go through the same way, as "value 6" and "value 7".
        for (qsizetype i = 0; i < kProfileFields.size(); ++i)
            field(&page, kProfileFields.at(i))->setText(u"  value %1  "_s.arg(i));
        field(&page, u"academicYear"_s)->clear();
        page.onSaveSchoolProfile();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"information"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Settings Saved"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"School profile, logo, mission/vision, and colors have been saved."_s);
        for (qsizetype i = 0; i < kProfileKeys.size(); ++i) {
            const QString expected =
                kProfileKeys.at(i) == u"academic_year"_s ? QString() : u"value %1"_s.arg(i);
            // A key with no row reads as "<missing>", so the empty string expected for
            // academic_year proves that the cleared year was stored as empty, not skipped.
            QCOMPARE(storedSetting(kProfileKeys.at(i)), expected);
            // The reload shows what was stored, an emptied year included.
            QCOMPARE(field(&page, kProfileFields.at(i))->text(), expected);
        }
        // Comparing the full list checks three things at once: there is a single entry for the
        // whole profile rather than one per key, it names the signed-in head, and its details are
        // worded as expected.
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT actor, action, details FROM audit_logs WHERE action = "
                                            "'SETTINGS_UPDATE'"_s),
                 QStringList{u"head|SETTINGS_UPDATE|Updated school profile, branding, and colors."_s});
        QVERIFY(auditChainIntact());
    }

    void refusedSaveIsReportedAndLeavesNothing_data() {
        // The two rows fail at different points. With the file locked, no write gets in at all;
        // with the trigger, the settings are written first and the audit entry then aborts, so an
        // unchanged table proves that the settings were rolled back with it.
        QTest::addColumn<bool>("entryRefused");
        QTest::newRow("another program holds the file") << false;
        QTest::newRow("the audit entry is refused after the settings") << true;
    }
    void refusedSaveIsReportedAndLeavesNothing() {
        QFETCH(bool, entryRefused);
        SettingsPage page;
        field(&page, u"schoolName"_s)->setText(u"Highridge Academy"_s);
        field(&page, u"campusName"_s)->setText(u"Westlands Branch"_s);
        if (entryRefused)
            QVERIFY(exec(m_fixture->db(), u"CREATE TRIGGER refuse_entries BEFORE INSERT ON audit_logs BEGIN "
                                          "SELECT RAISE(ABORT, 'audit log is read-only'); END"_s));
        // Taken before the lock below, because an exclusive transaction on the other connection
        // can keep this one from reading too.
        const QString before = m_fixture->settingsDump();
        OtherConnection other(DatabaseManager::instance()->databasePath());
        QVERIFY(other.ok());
        if (!entryRefused) QVERIFY(other.exec(u"BEGIN EXCLUSIVE"_s));
        page.onSaveSchoolProfile();
        page.onSaveCampusSettings();
        // The lock has to go before the checks, which read the settings and the audit log through
        // the fixture's own connection.
        if (!entryRefused) QVERIFY(other.exec(u"ROLLBACK"_s));

        QCOMPARE(m_fixture->prompts.messages.size(), 2);
        for (const auto &message : m_fixture->prompts.messages) {
            QCOMPARE(message.kind, u"warning"_s);
            QCOMPARE(message.title, u"Settings Not Saved"_s);
        }
        QVERIFY(
            m_fixture->prompts.messages.at(0).text.startsWith(u"The school profile could not be saved: "_s));
        QVERIFY(m_fixture->prompts.messages.at(1).text.startsWith(u"The campus name could not be saved: "_s));
        // Holds for both rows: neither the profile nor the campus name may be stored without its
        // audit entry.
        QCOMPARE(m_fixture->settingsDump(), before);
        QCOMPARE(m_fixture->auditCount(u"SETTINGS_UPDATE"_s), 0);
        // What was typed is still there to save again.
        QCOMPARE(field(&page, u"schoolName"_s)->text(), u"Highridge Academy"_s);
        QCOMPARE(field(&page, u"campusName"_s)->text(), u"Westlands Branch"_s);
    }

    // Settings that could not be read fill no field with a default that the next save would store
    // over the school's own: the fields stay empty, the desk is told, and both saves refuse and
    // store nothing; read again, the page shows the school's values.
    void unreadSettingsFillNoFieldAndSaveNothing() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Both values differ from the defaults, so the last checks can tell the school's own "Term
        // 3" from the "Term 1" that a missing key would give.
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Highridge Academy"_s));
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 3"_s));
        SettingsPage page;
        // Dumped while the value column can still be read, since settingsDump() reads that same
        // column.
        const QString before = m_fixture->settingsDump();
        {
            // The page was built while the settings were readable, so the failing refresh has to
            // empty fields that were already filled, not merely leave them alone.
            UnreadableColumn settings(m_fixture->db(), u"school_settings"_s, u"value"_s);
            QVERIFY(settings.ok());
            page.refreshSettings();
            // The column is whole again before the saves below. They must still refuse, so the
            // refusal rests on the page's last read having failed, not on the state of the file at
            // the time of the save.
            QVERIFY(settings.putBack());
        }
        for (const QString &name :
             {u"schoolName"_s, u"primaryColor"_s, u"academicYear"_s, u"currentTerm"_s, u"campusName"_s})
            QVERIFY2(field(&page, name)->text().isEmpty(), qPrintable(name));
        page.onSaveSchoolProfile();
        page.onSaveCampusSettings();
        const auto &messages = m_fixture->prompts.messages;
        // At least one message from the failed refresh and one from each of the two saves. The
        // refresh may report more than once, so only the lower bound is fixed, while the loop
        // holds each message to the same title and opening words.
        QVERIFY(messages.size() >= 3);
        for (const auto &message : messages) {
            QCOMPARE(message.kind, u"warning"_s);
            QCOMPARE(message.title, u"Records Not Read"_s);
            QVERIFY2(message.text.startsWith(u"The school settings could not be read"_s),
                     qPrintable(message.text));
        }
        QCOMPARE(m_fixture->settingsDump(), before);
        QCOMPARE(m_fixture->auditCount(u"SETTINGS_UPDATE"_s), 0);

        // A read that succeeds ends the refusal and fills the fields again from the file.
        page.refreshSettings();
        QCOMPARE(field(&page, u"schoolName"_s)->text(), u"Highridge Academy"_s);
        QCOMPARE(field(&page, u"currentTerm"_s)->text(), u"Term 3"_s);
    }

    void savesTheCampus_data() {
        // Spaces alone are trimmed to nothing, and an empty campus name is stored as the default
        // "Main Campus". That differs from the profile's fields, where an emptied academic year is
        // stored empty.
        addTextCases({"typed", "stored"}, {{"a branch", {u"  Westlands Branch "_s, u"Westlands Branch"_s}},
                                           {"empty", {u"   "_s, u"Main Campus"_s}}});
    }
    void savesTheCampus() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        SettingsPage page;
        field(&page, u"campusName"_s)->setText(typed);
        page.onSaveCampusSettings();
        QCOMPARE(storedSetting(u"campus_name"_s), stored);
        // The field shows the stored form after the save: the trimmed name, or the default in
        // place of the spaces.
        QCOMPARE(field(&page, u"campusName"_s)->text(), stored);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Campus Settings Saved"_s);
        QCOMPARE(m_fixture->auditCount(u"SETTINGS_UPDATE"_s), 1);
    }

    // Defaults stand in for a key that has no row, not for one stored empty. Each of these three
    // would otherwise show a default (the current year, "Term 1" and "#1e3a8a"), so an empty field
    // proves the two cases are kept apart.
    void storedEmptyValuesStayEmpty() {
        for (const QString &key : {u"academic_year"_s, u"current_term"_s, u"school_primary_color"_s})
            QVERIFY(DatabaseManager::instance()->setSetting(key, QString(u""_s)));
        SettingsPage page;
        QCOMPARE(field(&page, u"academicYear"_s)->text(), QString());
        QCOMPARE(field(&page, u"currentTerm"_s)->text(), QString());
        QCOMPARE(field(&page, u"primaryColor"_s)->text(), QString());
    }

    void logoPreviewShowsOnlyImages_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("showsImage");
        QTest::newRow("picture") << u"picture"_s << true;
        QTest::newRow("missing file") << u"missing"_s << false;
        QTest::newRow("pipe") << u"fifo"_s << false;
        QTest::newRow("folder") << u"folder"_s << false;
        QTest::newRow("200 MB file") << u"huge"_s << false;
        QTest::newRow("corrupt image") << u"corrupt"_s << false;
    }
    void logoPreviewShowsOnlyImages() {
        QFETCH(QString, kind);
        QFETCH(bool, showsImage);
        const QString path = m_fixture->folder() + u"/logo-"_s + kind + u".png"_s;
        if (kind == u"picture"_s) {
            QImage red(32, 32, QImage::Format_ARGB32);
            red.fill(Qt::red);
            QVERIFY(red.save(path));
        } else if (kind == u"fifo"_s) {
            // Opening a pipe for reading waits until something opens it for writing, and nothing
            // here does. A page that opened the path without first checking what kind of file it
            // is would hang the test instead of failing it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == u"folder"_s) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind != u"missing"_s) {
            // Only "huge" and "corrupt" get here. Both have a .png name and start as a PNG does,
            // so neither the name nor the first bytes are enough to reject them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\nnot really a picture");
            if (kind == u"huge"_s) QVERIFY(file.resize(200LL * 1024 * 1024)); // sparse: no disk used
        }

        // Chosen in the file chooser, and loaded after it was saved.
        SettingsPage page;
        // The queued name is the file chooser's answer, so it has to be there before
        // onBrowseLogo() asks for one.
        m_fixture->prompts.fileNames.enqueue(path);
        page.onBrowseLogo();
        QCOMPARE(field(&page, u"logoPath"_s)->text(), path);
        // For the five kinds that are not pictures the preview must equal the built-in icon; for
        // the real one it must differ. The path stays in the field either way, and no message is
        // shown.
        QCOMPARE(previewOf(page) != builtInIcon(), showsImage);
        // The picture is 32 by 32, so its last pixel is (31, 31). Red at (32, 32), near the middle
        // of a 64 by 64 preview, shows that a small logo is scaled up to fill it.
        if (showsImage) QCOMPARE(previewOf(page).pixelColor(32, 32), QColor(Qt::red));
        // Choosing a file only fills the field and the preview. The path reaches the database with
        // the profile save, which is why the next step stores it directly.
        QCOMPARE(storedSetting(u"school_logo_path"_s), u"<missing>"_s);

        QVERIFY(DatabaseManager::instance()->setSetting(u"school_logo_path"_s, path));
        page.refreshSettings();
        QCOMPARE(field(&page, u"logoPath"_s)->text(), path);
        QCOMPARE(previewOf(page) != builtInIcon(), showsImage);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    void picksBrandColours() {
        SettingsPage page;
        auto *primary = field(&page, u"primaryColor"_s);
        auto *accent = field(&page, u"accentColor"_s);
        QColor offered;
        // Plays the person at each dialog. The colour on offer is noted before a new one is set,
        // so it is the one the page opened the dialog with. The primary dialog is accepted with a
        // new colour, the accent one cancelled.
        m_fixture->prompts.onDialog = [&offered](QDialog *dialog) {
            auto *colours = qobject_cast<QColorDialog *>(dialog);
            if (!colours) return int(QDialog::Rejected);
            offered = colours->currentColor();
            if (dialog->windowTitle() == u"Choose School Accent Brand Color"_s) return int(QDialog::Rejected);
            colours->setCurrentColor(QColor(0x12, 0xAB, 0xEF));
            return int(QDialog::Accepted);
        };
        page.onPickPrimaryColor();
        // The dialog opens on the colour already in the field, here the default, and the accepted
        // colour comes back in lower case: 0x12, 0xAB, 0xEF becomes "#12abef".
        QCOMPARE(offered, QColor(u"#1e3a8a"_s));
        QCOMPARE(primary->text(), u"#12abef"_s);
        page.onPickAccentColor();
        QCOMPARE(offered, QColor(u"#d97706"_s));
        // A cancelled dialog leaves the field as it was.
        QCOMPARE(accent->text(), u"#d97706"_s);
        QCOMPARE(m_fixture->prompts.dialogTitles, (QStringList{u"Choose School Primary Brand Color"_s,
                                                               u"Choose School Accent Brand Color"_s}));
        // Nothing is stored until the profile is saved.
        QCOMPARE(storedSetting(u"school_primary_color"_s), u"<missing>"_s);
        page.onSaveSchoolProfile();
        QCOMPARE(storedSetting(u"school_primary_color"_s), u"#12abef"_s);
    }

    // A brand colour as light or as dark as the card it sits on still shows its square: the
    // swatch's edge stands apart from the card in either theme.
    void swatchShowsOnItsCard_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("colour");
        QTest::newRow("white on the light theme") << false << u"#ffffff"_s;
        QTest::newRow("black on the dark theme") << true << u"#000000"_s;
        // Here the colour itself already stands apart from the card, so the row mainly checks that
        // the edge still differs from the inside.
        QTest::newRow("white on the dark theme") << true << u"#ffffff"_s;
    }
    void swatchShowsOnItsCard() {
        QFETCH(bool, dark);
        QFETCH(QString, colour);
        // Set before the page is built, so the page takes its colours from this theme from the
        // start.
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_primary_color"_s, colour));
        SettingsPage page;
        QVERIFY(showOnALaptop(page));
        auto *primary = field(&page, u"primaryColor"_s);
        QCOMPARE(primary->text(), colour);
        // The swatch is the square button beside the field.
        QPushButton *swatch = nullptr;
        // The swatch is recognised by its 24 by 24 size among the buttons under the field's
        // parent. Changing its size, or giving another button there the same one, means changing
        // this search.
        for (QPushButton *button : primary->parentWidget()->findChildren<QPushButton *>())
            if (button->size() == QSize(24, 24)) swatch = button;
        QVERIFY(swatch);
        // The identity card is taller than a laptop screen: bring the swatch into view.
        for (QScrollArea *scroll : page.findChildren<QScrollArea *>())
            if (scroll->isAncestorOf(swatch)) scroll->ensureWidgetVisible(swatch, 0, 40);
        QApplication::processEvents();
        const QImage picture = page.grab().toImage();
        // Worked out after the scrolling and the pending events, because the swatch's place on the
        // page moves with both.
        const QPoint corner = swatch->mapTo(&page, QPoint(0, 0));
        // All three samples lie on the swatch's middle row, y = 12: four pixels to its left is the
        // card, x = 0 is its left edge and x = 12 its centre. Widget coordinates serve as image
        // pixels, which holds at a device pixel ratio of 1.
        const QColor card = picture.pixelColor(corner + QPoint(-4, 12));
        const QColor edge = picture.pixelColor(corner + QPoint(0, 12));
        const QColor inside = picture.pixelColor(corner + QPoint(12, 12));
        QCOMPARE(inside, QColor(colour));
        // The sum of the three channel differences, from 0 for equal colours to 765 for black
        // against white. The checks ask for more than 60: white against #ebebeb differs by 20 in
        // each channel, 60 in all, and would not pass.
        const auto apart = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        // Either the edge or the fill may set the swatch off from the card. With a white fill on a
        // light card the fill cannot, so the edge has to.
        QVERIFY2(apart(edge, card) > 60 || apart(inside, card) > 60,
                 qPrintable(u"card %1, edge %2"_s.arg(card.name(), edge.name())));
        QVERIFY2(apart(edge, inside) > 60,
                 qPrintable(u"edge %1, inside %2"_s.arg(edge.name(), inside.name())));
        // The theme belongs to the application, not the page, so the light one is put back for the
        // tests that follow.
        applyLightTheme(qApp);
    }

    // A stored value longer than its field reads from its beginning, whole in its tooltip.
    void longValuesReadFromTheirStart() {
        const QString motto = u"Excellence, Integrity & Competency in Every Learner"_s;
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_motto"_s, motto));
        SettingsPage page;
        QVERIFY(showOnALaptop(page));
        QLineEdit *mottoField = field(&page, u"schoolMotto"_s);
        QCOMPARE(mottoField->text(), motto);
        // QLineEdit leaves the cursor at the end after setText() and scrolls to keep it in view,
        // so a long value would show its tail. A cursor at 0 is what makes the beginning show.
        QCOMPARE(mottoField->cursorPosition(), 0);
        QCOMPARE(mottoField->toolTip(), motto);
    }

    // The demonstration school's values show whole in their fields on a laptop screen.
    void typicalValuesShowWholeAt1366_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("value");
        QTest::newRow("motto") << u"school_motto"_s << u"schoolMotto"_s
                               << u"Excellence, Integrity & Competency"_s;
        QTest::newRow("postal address")
            << u"school_address"_s << u"schoolAddress"_s << u"P.O. Box 40912-00100, Nairobi"_s;
        QTest::newRow("email") << u"school_email"_s << u"schoolEmail"_s << u"office@viruvuvi.example"_s;
        QTest::newRow("phone") << u"school_phone"_s << u"schoolPhone"_s << u"+254700100200"_s;
        QTest::newRow("primary colour") << u"school_primary_color"_s << u"primaryColor"_s << u"#1e3a8a"_s;
        // Six wide capitals take more room than the default colour's mixed digits and letters, so
        // this row is the stricter test of a colour field's width.
        QTest::newRow("accent colour, wide letters")
            << u"school_accent_color"_s << u"accentColor"_s << u"#DDDDDD"_s;
    }
    void typicalValuesShowWholeAt1366() {
        QFETCH(QString, key);
        QFETCH(QString, fieldName);
        QFETCH(QString, value);
        QVERIFY(DatabaseManager::instance()->setSetting(key, value));
        SettingsPage page;
        QVERIFY(showOnALaptop(page));
        QLineEdit *edit = field(&page, fieldName);
        QCOMPARE(edit->text(), value);
        const int needed = edit->fontMetrics().horizontalAdvance(value);
        // The room for text: inside the frame and the sheet's padding, less the two pixels a
        // line edit keeps on each side of its text.
        QStyleOptionFrame option;
        // Filled by hand because QLineEdit's own initStyleOption() is protected. The frame width
        // and the sunken state have to be set as the widget sets them, or the style would work out
        // a different contents rectangle.
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QMargins margins = edit->textMargins();
        // The 4 is two pixels on each side. With a 200 pixel contents rectangle and no text
        // margins the room is 196: a value 196 wide passes, one of 197 fails.
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
                         margins.left() - margins.right() - 4;
        QVERIFY2(needed <= room, qPrintable(u"%1 px of text in %2 px"_s.arg(needed).arg(room)));
        // Nor does any card run past the page's edge, which has no sideways scrolling.
        const auto *scroll = page.findChild<QScrollArea *>(u"settingsScroll"_s);
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(u"%1 px of cards in %2 px"_s.arg(scroll->widget()->width())
                                .arg(scroll->viewport()->width())));
    }

    void languageAppliesAtOnce() {
        SettingsPage page;
        QSignalSpy languages(LocalizationManager::instance(), &LocalizationManager::languageChanged);
        auto *combo = page.findChild<QComboBox *>(u"languageCombo"_s);
        // Changing the box is enough; no save is called. The currency and the curricula, by
        // contrast, wait for onSaveLocalizationSettings().
        combo->setCurrentIndex(combo->findData(u"fr"_s));
        QCOMPARE(languages.size(), 1);
        QCOMPARE(languages.first().first().toString(), u"fr"_s);
        QCOMPARE(storedSetting(u"language"_s), u"fr"_s);
        QCOMPARE(LocalizationManager::instance()->currentLanguage(), u"fr"_s);
    }

    // A language the file refused is not put in force, and the box goes back to the one that is.
    void aRefusedLanguageStaysAsItWas() {
        SettingsPage page;
        auto *combo = page.findChild<QComboBox *>(u"languageCombo"_s);
        const QString before = m_fixture->settingsDump();
        const QString inForce = LocalizationManager::instance()->currentLanguage();
        // The triggers go in after the page is built, so only the choice made below meets them.
        for (const QString &trigger : refusingSetting(u"language"_s))
            QVERIFY(exec(m_fixture->db(), trigger));
        QSignalSpy languages(LocalizationManager::instance(), &LocalizationManager::languageChanged);
        combo->setCurrentIndex(combo->findData(u"fr"_s));
        // Exactly one message: putting the box back must not count as a new choice, which would
        // try to store again and report again.
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Settings Not Saved"_s);
        QVERIFY2(m_fixture->prompts.messages.first().text.startsWith(
                     u"The display language could not be saved: "_s),
                 qPrintable(m_fixture->prompts.messages.first().text));
        QCOMPARE(languages.size(), 0);
        QCOMPARE(LocalizationManager::instance()->currentLanguage(), inForce);
        QCOMPARE(combo->currentData().toString(), inForce);
        QCOMPARE(m_fixture->settingsDump(), before);
    }

    void curriculaMoveTheCurrencyAndApplyTogether() {
        SettingsPage page;
        auto *curricula = page.findChild<MultiSelectComboBox *>(u"curriculaSelect"_s);
        auto *currency = page.findChild<QComboBox *>(u"currencyCombo"_s);
        auto *symbol = field(&page, u"currencySymbol"_s);
        auto *language = page.findChild<QComboBox *>(u"languageCombo"_s);
        const QString before = m_fixture->settingsDump();

        // Checked in the opposite order: the currency follows the first in catalogue order.
        curricula->setSelectedData({u"waec_west_africa"_s, u"british_cambridge"_s});
        const CurriculumDefinition british =
            CurriculumRegistry::instance()->findCurriculum(u"british_cambridge"_s);
        QCOMPARE(currency->currentData().toString(), british.currencyCode);
        QString catalogueSymbol;
        // The symbol is looked up in the catalogue, so the test follows a change there and checks
        // only that the field agrees with it.
        for (const CurrencyOption &option : LocalizationManager::supportedCurrencies())
            if (option.code == british.currencyCode) catalogueSymbol = option.symbol;
        QCOMPARE(symbol->text(), catalogueSymbol);
        // With the British curriculum gone the West African one is first, so the currency moves to
        // NGN. None of these moves is stored, as the dump shows.
        curricula->setSelectedData({u"waec_west_africa"_s});
        QCOMPARE(currency->currentData().toString(), u"NGN"_s);
        QCOMPARE(m_fixture->settingsDump(), before);

        curricula->setSelectedData({u"british_cambridge"_s, u"kenyan_cbc"_s});
        // The order counts: selecting curricula moves the currency, and the symbol follows the
        // currency, so the currency is chosen after the curricula and the symbol typed last. The
        // spaces around it check the trimming.
        currency->setCurrentIndex(currency->findData(u"USD"_s));
        symbol->setText(u" US$ "_s);
        {
            // Without the blocker the choice would be stored there and then, as in
            // languageAppliesAtOnce(), and the save below would not be what puts it in force.
            const QSignalBlocker quiet(language); // the language goes with "Apply Settings" here
            language->setCurrentIndex(language->findData(u"sw"_s));
        }
        QSignalSpy languages(LocalizationManager::instance(), &LocalizationManager::languageChanged);
        QSignalSpy currencies(LocalizationManager::instance(), &LocalizationManager::currencyChanged);
        QSignalSpy curriculumChanges(LocalizationManager::instance(),
                                     &LocalizationManager::curriculumChanged);
        // The confirmation is worded once the new language is in force.
        LanguageAtMessage prompts;
        page.onSaveLocalizationSettings();

        // Selected as British then Kenyan, but stored in catalogue order. The first of that order
        // becomes curriculum_id, the primary curriculum.
        QCOMPARE(storedSetting(u"active_curricula"_s), u"kenyan_cbc,british_cambridge"_s);
        QCOMPARE(storedSetting(u"curriculum_id"_s), u"kenyan_cbc"_s);
        QCOMPARE(storedSetting(u"currency_code"_s), u"USD"_s);
        QCOMPARE(storedSetting(u"currency_symbol"_s), u"US$"_s);
        QCOMPARE(storedSetting(u"language"_s), u"sw"_s);
        QCOMPARE(languages.size(), 1);
        // One save may announce the currency and the curriculum more than once, so only the first
        // signal is checked: it must already carry the final value. The language has to be
        // announced exactly once.
        QVERIFY(currencies.size() >= 1);
        QCOMPARE(currencies.first().at(0).toString(), u"USD"_s);
        QVERIFY(curriculumChanges.size() >= 1);
        QCOMPARE(curriculumChanges.first().first().toString(), u"kenyan_cbc"_s);

        QCOMPARE(prompts.messages.size(), 1);
        const auto message = prompts.messages.first();
        QCOMPARE(message.kind, u"information"_s);
        // The box was shown with Swahili already in force, so the expected title and text below
        // are translated into the language now current.
        QCOMPARE(prompts.languages, QStringList{u"sw"_s});
        QCOMPARE(message.title, LocalizationManager::instance()->translate(u"Settings Applied"_s));
        QCOMPARE(message.text, LocalizationManager::instance()->translate(
                                   u"Curricula, display language, and currency settings updated!"_s));
        // The reload shows the stored state.
        QCOMPARE(curricula->selectedData(), (QStringList{u"kenyan_cbc"_s, u"british_cambridge"_s}));
        QCOMPARE(currency->currentData().toString(), u"USD"_s);
        QCOMPARE(symbol->text(), u"US$"_s);
    }

    // "Apply Settings" is one change: a write refused anywhere (the currency's symbol, the
    // curricula's keys, a default class) stores nothing, says why, and leaves the curricula,
    // language and currency in force as the file holds them.
    void aRefusedWriteAppliesNothing_data() {
        QTest::addColumn<QStringList>("triggers");
        // Each row stops the save at a different write, the last one at the commit. A later
        // refusal leaves more earlier writes to undo, so together the rows show that all of them
        // share one transaction.
        QTest::newRow("the currency's symbol") << refusingSetting(u"currency_symbol"_s);
        QTest::newRow("the last key of the curricula") << refusingSetting(u"curriculum"_s);
        QTest::newRow("the primary curriculum") << refusingSetting(u"curriculum_id"_s);
        QTest::newRow("a default class")
            << QStringList{refusingWrites(u"INSERT"_s, u"classes_and_streams"_s)};
        QTest::newRow("the commit") << refusingCommit(u"school_settings"_s);
    }

    void aRefusedWriteAppliesNothing() {
        QFETCH(QStringList, triggers);
        SettingsPage page;
        // Taken before anything is changed on the page, to be compared at the end with what the
        // managers then hold in memory.
        const QStringList inForce = schoolChoicesInForce();
        for (const QString &trigger : triggers)
            QVERIFY(exec(m_fixture->db(), trigger));
        // Classes and subjects are dumped too, because applying a curriculum also writes default
        // classes; the settings alone could match while such rows were left behind.
        const QString before = m_fixture->settingsDump() +
                               dumpTables(m_fixture->db(), {u"classes_and_streams"_s, u"school_subjects"_s});
        page.findChild<MultiSelectComboBox *>(u"curriculaSelect"_s)
            ->setSelectedData({u"british_cambridge"_s});
        auto *currency = page.findChild<QComboBox *>(u"currencyCombo"_s);
        currency->setCurrentIndex(currency->findData(u"USD"_s));
        field(&page, u"currencySymbol"_s)->setText(u"US$"_s);
        auto *language = page.findChild<QComboBox *>(u"languageCombo"_s);
        {
            const QSignalBlocker quiet(language); // the language goes with "Apply Settings" here
            language->setCurrentIndex(language->findData(u"sw"_s));
        }

        page.onSaveLocalizationSettings();

        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Settings Not Saved"_s);
        QVERIFY2(m_fixture->prompts.messages.first().text.startsWith(
                     u"The curricula, language and currency could not be saved: "_s),
                 qPrintable(m_fixture->prompts.messages.first().text));
        QCOMPARE(m_fixture->settingsDump() +
                     dumpTables(m_fixture->db(), {u"classes_and_streams"_s, u"school_subjects"_s}),
                 before);
        // The file being unchanged is not enough: a manager that switched its values before the
        // write was refused would pass the dump and fail here.
        QCOMPARE(schoolChoicesInForce(), inForce);
    }

    void emptiedSymbolTakesTheCatalogueOne() {
        SettingsPage page;
        auto *currency = page.findChild<QComboBox *>(u"currencyCombo"_s);
        currency->setCurrentIndex(currency->findData(u"KES"_s));
        // Cleared after the currency is chosen, since choosing one fills the symbol in. An empty
        // symbol is then stored as the catalogue's own, "KSh" for KES.
        field(&page, u"currencySymbol"_s)->clear();
        page.onSaveLocalizationSettings();
        QCOMPARE(storedSetting(u"currency_symbol"_s), u"KSh"_s);
    }

    void applyWithoutCurriculumStoresNothing() {
        SettingsPage page;
        page.findChild<MultiSelectComboBox *>(u"curriculaSelect"_s)->setSelectedData({});
        const QString before = m_fixture->settingsDump();
        QSignalSpy currencies(LocalizationManager::instance(), &LocalizationManager::currencyChanged);
        QSignalSpy curricula(LocalizationManager::instance(), &LocalizationManager::curriculumChanged);
        // The empty selection is refused before any write: the person is asked to choose a
        // curriculum, and the language and currency are not saved on their own either.
        page.onSaveLocalizationSettings();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Select Curriculum"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text,
                 u"Please select at least one curriculum offered at your school."_s);
        QCOMPARE(m_fixture->settingsDump(), before);
        QCOMPARE(currencies.size() + curricula.size(), 0);
    }

    // The wizard stores on its own; only an accepted run shows its values (and drops unsaved edits).
    void setupWizardReloadsOnlyWhenAccepted() {
        SettingsPage page;
        field(&page, u"schoolName"_s)->setText(u"typed, not saved"_s);
        // No wizard runs here, so the test stores its value itself. It is in the file for both
        // results, and only whether the page reads again decides what the field shows.
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Stored By Wizard"_s));
        // Rejected has to come first: the typed name must survive it, and the accepted run then
        // replaces that name. The other way round there would be no unsaved text left to keep.
        for (const int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
            m_fixture->prompts.onDialog = [result](QDialog *) { return result; };
            page.onLaunchSetupWizard();
            QCOMPARE(field(&page, u"schoolName"_s)->text(),
                     result == QDialog::Accepted ? u"Stored By Wizard"_s : u"typed, not saved"_s);
        }
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 2);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    void columnsSwitchAt960() {
        SettingsPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *columns =
            page.findChild<QScrollArea *>(u"settingsScroll"_s)->widget()->findChild<QBoxLayout *>();
        QVERIFY(columns);
        // Tries both sides of the limit and crosses it in both directions, since a switch that
        // only worked while shrinking would pass a single sweep. At 960 the columns are side by
        // side, at 959 they are stacked.
        const QList<std::pair<int, QBoxLayout::Direction>> steps = {
            {960, QBoxLayout::LeftToRight}, {959, QBoxLayout::TopToBottom},  {700, QBoxLayout::TopToBottom},
            {960, QBoxLayout::LeftToRight}, {1366, QBoxLayout::LeftToRight}, {959, QBoxLayout::TopToBottom}};
        for (const auto &[width, direction] : steps) {
            page.resize(width, 700);
            QCoreApplication::processEvents();
            // A minimum width above the one asked for would keep the page wider and the direction
            // would be checked at the wrong size, so the width is confirmed first.
            QCOMPARE(page.width(), width);
            QCOMPARE(columns->direction(), direction);
        }
    }

    void readableInBothThemes() {
        SettingsPage page;
        page.resize(pageSizeOn(QSize(1366, 768)));
        // The result describes what was found, and an empty string means nothing was; on failure
        // the text itself is printed.
        QString faults = faultsInBothThemes(&page, u"settings-1366x768"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        // At 900 the page is below the 960 limit, so the same page is checked again in its other
        // arrangement.
        page.resize(900, 640); // stacked
        faults = faultsInBothThemes(&page, u"settings-900x640"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }
};

} // namespace

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
