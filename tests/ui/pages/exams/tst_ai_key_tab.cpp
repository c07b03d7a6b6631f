// The exam studio's AI key tab, offscreen through scripted prompts: the account list, what the
// groups show and who may change them, saves landing in the settings rows, refusals and keys
// that cannot be encrypted, both status lines with their masks, no key in any log line, and the
// tab's look in both themes.

#include "core/database/AcademicFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "core/security/MachineKey.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "support/TestFiles.h"
#include "support/UnreadableColumn.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/exams/AiKeyConfigTab.h"
#include "ui/pages/exams/ExamStudioPage.h"
#include "ui/pages/exams/QuestionPaperBuilderTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSchoolKey = u"sk-school-4fQ8r2Lm9Xv1Tb7Kp3Wn"_s; // 30 characters
const QString kShortKey = u"sk-short-42"_s;
const QString kPersonalKey = u"pk-amina-Zr81xQm2Vt5Lp0Wc7Nb4"_s;
const QString kBuiltIn = u"the built-in curriculum question bank (no key set)"_s;
const QString kBullets = QString(8, QChar(0x2022));

QStringList &capturedLog() {
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message) {
    capturedLog() << message;
}

// Every log line of a test is kept, so a test can show that no key reached one.
class KeyFixture : public PageFixture {
public:
    KeyFixture() {
        capturedLog().clear();
        m_previous = qInstallMessageHandler(captureMessage);
        m_ok = m_scratch.ok();
    }
    ~KeyFixture() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous = nullptr;
};

QStringList linesWithKeys(const QStringList &keys) {
    QStringList found;
    for (const QString &line : std::as_const(capturedLog()))
        for (const QString &key : keys)
            if (line.contains(key)) found << line;
    return found;
}

bool setStaffStatus(const QString &staffNo, const QString &status) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(u"UPDATE staff SET status = ? WHERE staff_no = ?"_s);
    query.addBindValue(status);
    query.addBindValue(staffNo);
    return query.exec();
}

} // namespace

class AiKeyTabTest : public PageTest<KeyFixture> {
    Q_OBJECT

private:
    template <typename T> static T *field(const QWidget *tab, const char *name) {
        return tab->findChild<T *>(QString::fromLatin1(name));
    }
    static QStringList accounts(const QComboBox *box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i) + u'=' + box->itemData(i).toString();
        return items;
    }
    static void signIn(const QString &role, const QString &username) {
        // As the school's accounts hold them: a head's save asks the file.
        DatabaseManager::instance()->setCurrentUser(onTheAccounts(userWith(role, username, u"Somebody"_s)));
    }
    // The account a staff row's login stands for: what is kept for it is filed under its id.
    static int addLogin(const QString &username) {
        return onTheAccounts(userWith(u"Teacher"_s, username, u"Somebody"_s)).id;
    }
    std::unique_ptr<AiKeyConfigTab> makeTab() {
        auto tab = std::make_unique<AiKeyConfigTab>();
        tab->refresh();
        return tab;
    }
    static void chooseAccount(AiKeyConfigTab *tab, const QString &account) {
        QComboBox *box = field<QComboBox>(tab, "aiAccountCombo");
        box->setCurrentIndex(box->findData(account));
    }
    void press(const QWidget *tab, const QString &text) {
        QAbstractButton *button = buttonWithText(tab, text);
        QVERIFY2(button, qPrintable(text));
        button->click();
    }
    void fillSchool(AiKeyConfigTab *tab, const QString &provider, const QString &key, const QString &model,
                    bool share) {
        field<QComboBox>(tab, "aiSchoolProvider")->setCurrentText(provider);
        field<QLineEdit>(tab, "aiSchoolKey")->setText(key);
        field<QLineEdit>(tab, "aiSchoolModel")->setText(model);
        field<QCheckBox>(tab, "aiSchoolShare")->setChecked(share);
    }
    QStringList aiSettings() const {
        return queryRows(
            m_fixture->db(),
            u"SELECT key, value FROM school_settings WHERE key LIKE 'ai\\_%' ESCAPE '\\' ORDER BY key"_s);
    }
    QStringList messages() const {
        QStringList lines;
        for (const ScriptedPrompts::Message &m : std::as_const(m_fixture->prompts.messages))
            lines << m.kind + u'|' + m.title + u'|' + m.text;
        return lines;
    }

private slots:
    // The signed-in user first, then every staff login by staff number, inactive ones too;
    // a login that differs from the signed-in name only in case stands twice and reads the
    // same personal settings. The school group is a principal's or administrator's; the
    // personal group is the chosen account's owner's, or theirs.
    void accountList_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("leadership");
        QTest::newRow("teacher") << u"Teacher"_s << false;
        QTest::newRow("principal") << u"Principal"_s << true;
    }
    void accountList() {
        QFETCH(QString, role);
        QFETCH(bool, leadership);
        QVERIFY(addStaff(u"STF-01"_s, u"Amina Otieno"_s, u"amina"_s) > 0);
        QVERIFY(addStaff(u"STF-02"_s, u"No Login"_s) > 0);
        QVERIFY(addStaff(u"STF-03"_s, u"Kiprono Left"_s, u"kip"_s) > 0);
        QVERIFY(addStaff(u"STF-04"_s, u"Mary Wanjiru"_s, u"mary.w"_s) > 0);
        QVERIFY(setStaffStatus(u"STF-03"_s, u"Inactive"_s));
        signIn(role, u"Mary.W"_s);
        QString error;
        QVERIFY2(ExamAnalyzerEngine::instance()->savePersonalAiSettings(
                     u"Mary.W"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true, &error),
                 qPrintable(error));
        auto tab = makeTab();
        QCOMPARE(accounts(field<QComboBox>(tab.get(), "aiAccountCombo")),
                 (QStringList{u"Me (@Mary.W)=Mary.W"_s, u"Amina Otieno (@amina)=amina"_s,
                              u"Kiprono Left (@kip)=kip"_s, u"Mary Wanjiru (@mary.w)=mary.w"_s}));
        QCOMPARE(field<QGroupBox>(tab.get(), "aiSchoolGroup")->isEnabled(), leadership);

        const auto personal = [&] {
            return QStringList{field<QComboBox>(tab.get(), "aiPersonalProvider")->currentText(),
                               field<QLineEdit>(tab.get(), "aiPersonalKey")->text(),
                               field<QLineEdit>(tab.get(), "aiPersonalModel")->text(),
                               field<QCheckBox>(tab.get(), "aiPersonalPrefer")->isChecked() ? u"1"_s : u"0"_s,
                               buttonWithText(tab.get(), u"Save Personal Key"_s)->isEnabled()
                                   ? u"may change"_s
                                   : u"locked"_s};
        };
        const QStringList mine{u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, u"1"_s, u"may change"_s};
        QCOMPARE(personal(), mine);
        QCOMPARE(field<QLineEdit>(tab.get(), "aiPersonalKey")->echoMode(), QLineEdit::Password);
        chooseAccount(tab.get(), u"mary.w"_s);
        QCOMPARE(personal(), mine);
        chooseAccount(tab.get(), u"amina"_s);
        QCOMPARE(personal(), (QStringList{u"Google Gemini"_s, QString(), u"gemini-2.5-pro"_s, u"0"_s,
                                          leadership ? u"may change"_s : u"locked"_s}));
        QVERIFY(field<QComboBox>(tab.get(), "aiAccountCombo")->isEnabled());
        // The status line stays the signed-in user's whatever account is chosen, named as stored.
        QVERIFY(field<QLabel>(tab.get(), "aiStatusLabel")
                    ->text()
                    .startsWith(u"Active for @Mary.W: your personal key"_s));

        // A refresh keeps the account chosen.
        tab->refresh();
        QCOMPARE(field<QComboBox>(tab.get(), "aiAccountCombo")->currentData().toString(), u"amina"_s);
    }

    // A key field is filled only for a user who may change that key: a teacher's tab holds
    // neither the school key nor another account's personal key, only their own.
    void keysShownOnlyToWhoMayChangeThem_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("schoolKey");
        QTest::addColumn<QString>("personalKey");
        const QString ownKey = u"pk-mary-Qa19xTm4Vs6Lr2Wd8Nc0"_s;
        QTest::newRow("principal, own account") << u"Principal"_s << u"mary"_s << kSchoolKey << ownKey;
        QTest::newRow("principal, another account")
            << u"Principal"_s << u"amina"_s << kSchoolKey << kPersonalKey;
        QTest::newRow("teacher, own account") << u"Teacher"_s << u"mary"_s << QString() << ownKey;
        QTest::newRow("teacher, another account") << u"Teacher"_s << u"amina"_s << QString() << QString();
        // "MARY" is another person's account, whatever "mary" it reads like.
        QTest::newRow("teacher, an account alike but for case")
            << u"Teacher"_s << u"MARY"_s << QString() << QString();
    }
    void keysShownOnlyToWhoMayChangeThem() {
        QFETCH(QString, role);
        QFETCH(QString, account);
        QFETCH(QString, schoolKey);
        QFETCH(QString, personalKey);
        QVERIFY(addStaff(u"STF-01"_s, u"Amina Otieno"_s, u"amina"_s) > 0);
        QVERIFY(addLogin(u"amina"_s) > 0);
        QVERIFY(addLogin(u"mary"_s) > 0);
        QVERIFY(addStaff(u"STF-02"_s, u"Mary Alike"_s, u"MARY"_s) > 0);
        QVERIFY(addLogin(u"MARY"_s) > 0);
        signIn(u"Principal"_s, u"head"_s);
        ExamAnalyzerEngine *engine = ExamAnalyzerEngine::instance();
        QVERIFY(engine->savePersonalAiSettings(u"MARY"_s, u"OpenAI"_s, u"pk-MARY-Zz81"_s, u"gpt-4o"_s, true));
        QString error;
        QVERIFY2(engine->saveSchoolAiSettings(u"OpenAI"_s, kSchoolKey, u"gpt-4o"_s, true, &error),
                 qPrintable(error));
        QVERIFY2(
            engine->savePersonalAiSettings(u"amina"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true, &error),
            qPrintable(error));
        QVERIFY2(engine->savePersonalAiSettings(u"mary"_s, u"OpenAI"_s, u"pk-mary-Qa19xTm4Vs6Lr2Wd8Nc0"_s,
                                                u"gpt-4o"_s, true, &error),
                 qPrintable(error));
        signIn(role, u"mary"_s);
        auto tab = makeTab();
        chooseAccount(tab.get(), account);
        QCOMPARE(field<QComboBox>(tab.get(), "aiAccountCombo")->currentData().toString(), account);
        QCOMPARE(field<QLineEdit>(tab.get(), "aiSchoolKey")->text(), schoolKey);
        QCOMPARE(field<QLineEdit>(tab.get(), "aiPersonalKey")->text(), personalKey);
        QCOMPARE(buttonWithText(tab.get(), u"Save Personal Key"_s)->isEnabled(),
                 role == "Principal"_L1 || account == "mary"_L1);
        // Coming back to the own account shows its key again.
        chooseAccount(tab.get(), u"mary"_s);
        QCOMPARE(field<QLineEdit>(tab.get(), "aiPersonalKey")->text(), u"pk-mary-Qa19xTm4Vs6Lr2Wd8Nc0"_s);
    }

    // Nobody signed in and no staff login: an empty list, the personal group showing the
    // settings of "admin", the status naming "admin" and the built-in bank, and nothing that
    // may be changed.
    void nobodySignedIn() {
        QVERIFY(addStaff(u"STF-01"_s, u"No Login"_s) > 0);
        auto tab = makeTab();
        QCOMPARE(field<QComboBox>(tab.get(), "aiAccountCombo")->count(), 0);
        QCOMPARE(field<QLineEdit>(tab.get(), "aiPersonalModel")->text(), u"gemini-2.5-pro"_s);
        QCOMPARE(field<QLabel>(tab.get(), "aiStatusLabel")->text(),
                 u"Active for @admin: %1 \u00b7 Built-in Curriculum Question Generator \u00b7 "
                 "curriculum-question-bank \u00b7 key LUGKPSY-GPHOL"_s.arg(kBuiltIn));
        QVERIFY(!field<QGroupBox>(tab.get(), "aiSchoolGroup")->isEnabled());
        QVERIFY(!buttonWithText(tab.get(), u"Save Personal Key"_s)->isEnabled());
    }

    // Settings that could not be read are not shown as their defaults for a principal to save
    // over the school's own (sharing ticked on again, the model reset): the tab says so once,
    // its fields stay empty and closed, and both status lines name the settings not read.
    void unreadSettingsAreNotOffered() {
        signIn(u"Principal"_s, u"head"_s);
        QVERIFY(DatabaseManager::instance()->setSetting(u"ai_allow_teachers_universal"_s, u"0"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"ai_universal_model"_s, u"gpt-4o"_s));
        ExamStudioPage page;
        page.selectTab(2);
        AiKeyConfigTab *tab = page.aiKeys();
        m_fixture->prompts.messages.clear();
        {
            UnreadableColumn settings(m_fixture->db(), u"school_settings"_s, u"value"_s,
                                      u"key LIKE 'ai\\_%' ESCAPE '\\'"_s);
            QVERIFY(settings.ok());
            tab->refresh();
            page.builder()->refresh();
        }
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Records Not Read"_s);
        QVERIFY(!field<QGroupBox>(tab, "aiSchoolGroup")->isEnabled());
        QVERIFY(!buttonWithText(tab, u"Save Personal Key"_s)->isEnabled());
        QVERIFY(!field<QCheckBox>(tab, "aiSchoolShare")->isChecked());
        QCOMPARE(field<QLineEdit>(tab, "aiSchoolModel")->text(), QString());
        const QString unread =
            u"The AI settings could not be read (the school's records could not be read or "
            "updated). Please try again."_s;
        QCOMPARE(field<QComboBox>(tab, "aiSchoolProvider")->currentText(), QString());
        // Said in the danger tone: a failure is no green "active" band.
        for (QLabel *line :
             {field<QLabel>(tab, "aiStatusLabel"), field<QLabel>(page.builder(), "examAiLine")}) {
            QCOMPARE(line->text(), unread);
            QCOMPARE(line->property("tone").toString(), u"danger"_s);
        }
        tab->refresh();
        QCOMPARE(field<QLabel>(tab, "aiStatusLabel")->property("tone").toString(), QString());
        QVERIFY(field<QGroupBox>(tab, "aiSchoolGroup")->isEnabled());
        QCOMPARE(field<QLineEdit>(tab, "aiSchoolModel")->text(), u"gpt-4o"_s);
        QVERIFY(!field<QCheckBox>(tab, "aiSchoolShare")->isChecked());
    }

    // A principal's saves land in the settings rows (trimmed, the keys encrypted) with their
    // "Saved" boxes; a provider typed outside the list comes back after a refresh; both status
    // lines follow, with a long key masked to its ends and a short one to bullets.
    void savesLandInTheSettings() {
        signIn(u"Principal"_s, u"head"_s);
        QVERIFY(addStaff(u"STF-01"_s, u"Amina Otieno"_s, u"Amina"_s) > 0);
        const int amina = addLogin(u"amina"_s);
        QVERIFY(amina > 0);
        ExamStudioPage page;
        // The builder was opened before: the saved key reaches its line too.
        page.builder();
        page.selectTab(2);
        AiKeyConfigTab *tab = page.aiKeys();
        tab->refresh();
        fillSchool(tab, u"  Campus Proxy  "_s, kSchoolKey, u" gpt-4o "_s, true);
        press(tab, u"Save School Key"_s);
        chooseAccount(tab, u"Amina"_s);
        field<QComboBox>(tab, "aiPersonalProvider")->setCurrentText(u"Anthropic Claude"_s);
        field<QLineEdit>(tab, "aiPersonalKey")->setText(kPersonalKey);
        field<QLineEdit>(tab, "aiPersonalModel")->setText(u"claude-3-5-sonnet-latest"_s);
        field<QCheckBox>(tab, "aiPersonalPrefer")->setChecked(true);
        press(tab, u"Save Personal Key"_s);
        QCOMPARE(messages(), (QStringList{u"information|Saved|School-wide AI key saved."_s,
                                          u"information|Saved|Personal AI key saved for @Amina."_s}));

        QStringList rows = aiSettings();
        for (QString &row : rows)
            if (row.contains(u"_key"_s))
                row = row.section(u'|', 0, 0) + u"|"_s + row.section(u'|', 1).left(7);
        QCOMPARE(rows,
                 (QStringList{u"ai_account_key_%1|enc:v1:"_s.arg(amina),
                              u"ai_account_model_%1|claude-3-5-sonnet-latest"_s.arg(amina),
                              u"ai_account_prefer_personal_%1|1"_s.arg(amina),
                              u"ai_account_provider_%1|Anthropic Claude"_s.arg(amina),
                              u"ai_allow_teachers_universal|1"_s, u"ai_universal_api_key|enc:v1:"_s,
                              u"ai_universal_model|gpt-4o"_s, u"ai_universal_provider|Campus Proxy"_s}));
        QCOMPARE(queryRows(m_fixture->db(),
                           u"SELECT action FROM audit_logs WHERE action LIKE 'AI\\_%' ESCAPE '\\' "
                           "ORDER BY id"_s),
                 (QStringList{u"AI_CONFIG"_s, u"AI_TEACHER_KEY"_s}));

        const QString masked = kSchoolKey.left(6) + kBullets + kSchoolKey.right(4);
        QCOMPARE(
            field<QLabel>(tab, "aiStatusLabel")->text(),
            u"Active for @head: the school-wide key \u00b7 Campus Proxy \u00b7 gpt-4o \u00b7 key %1"_s.arg(
                masked));
        QCOMPARE(field<QLabel>(page.builder(), "examAiLine")->text(),
                 u"AI assistance is using the school-wide key \u2014 Campus Proxy, model gpt-4o."_s);

        page.refreshExamCombos();
        QCOMPARE(field<QComboBox>(tab, "aiSchoolProvider")->currentText(), u"Campus Proxy"_s);
        QCOMPARE(field<QLineEdit>(tab, "aiSchoolKey")->text(), kSchoolKey);

        // A short key shows as bullets only; sharing cleared, the built-in bank serves a
        // principal without a personal key, on both lines.
        fillSchool(tab, u"OpenAI"_s, kShortKey, u"gpt-4o"_s, true);
        press(tab, u"Save School Key"_s);
        QVERIFY(field<QLabel>(tab, "aiStatusLabel")->text().endsWith(u"key "_s + kBullets));
        fillSchool(tab, u"OpenAI"_s, kShortKey, u"gpt-4o"_s, false);
        press(tab, u"Save School Key"_s);
        QVERIFY(field<QLabel>(tab, "aiStatusLabel")->text().startsWith(u"Active for @head: "_s + kBuiltIn));
        QVERIFY(field<QLabel>(page.builder(), "examAiLine")
                    ->text()
                    .startsWith(u"AI assistance is using "_s + kBuiltIn));
        QCOMPARE(linesWithKeys({kSchoolKey, kShortKey, kPersonalKey}), QStringList());
    }

    // A save the rules refuse, or whose key cannot be encrypted here, says why in a warning,
    // shows no "Saved" box and writes nothing.
    void refusedSavesSayWhy_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("unencryptable");
        QTest::addColumn<QString>("message");
        QTest::newRow("teacher, school key")
            << u"Teacher"_s << u"Save School Key"_s << false
            << u"warning|%1|%2"_s.arg(AccessPolicy::refusalTitle(), AccessPolicy::schoolAiKeyRefusal());
        QTest::newRow("teacher, another's key")
            << u"Teacher"_s << u"Save Personal Key"_s << false
            << u"warning|%1|%2"_s.arg(AccessPolicy::refusalTitle(), AccessPolicy::personalAiKeyRefusal());
        QTest::newRow("principal, no key file")
            << u"Principal"_s << u"Save School Key"_s << true
            << u"warning|Not Saved|School AI settings not saved: The secret could not be encrypted on this "
               "workstation, so it was not saved."_s;
        QTest::newRow("principal, no key file, personal")
            << u"Principal"_s << u"Save Personal Key"_s << true
            << u"warning|Not Saved|Personal AI settings for amina not saved: The secret could not be "
               u"encrypted "
               "on this workstation, so it was not saved."_s;
    }
    void refusedSavesSayWhy() {
        QFETCH(QString, role);
        QFETCH(QString, action);
        QFETCH(bool, unencryptable);
        QFETCH(QString, message);
        QVERIFY(addStaff(u"STF-01"_s, u"Amina Otieno"_s, u"amina"_s) > 0);
        QVERIFY(addLogin(u"amina"_s) > 0);
        signIn(role, u"mary"_s);
        auto tab = makeTab();
        chooseAccount(tab.get(), u"amina"_s);
        fillSchool(tab.get(), u"OpenAI"_s, kSchoolKey, u"gpt-4o"_s, true);
        field<QLineEdit>(tab.get(), "aiPersonalKey")->setText(kPersonalKey);
        QTemporaryDir keys;
        if (unencryptable) {
            const QString blocker = keys.filePath(u"blocker"_s);
            QVERIFY(writeFileBytes(blocker, "a file, not a folder"));
            setWorkstationKeySource(blocker + u"/keys"_s, QByteArrayLiteral("machine-a"));
        }
        // The slot checks again: a disabled button is no guard against a direct call.
        if (action == u"Save School Key"_s)
            tab->onSaveUniversalAiKey();
        else
            tab->onSavePersonalAiKey();
        if (unencryptable) resetWorkstationKeySource();
        QCOMPARE(messages(), QStringList{message});
        QCOMPARE(aiSettings(), QStringList());
        QCOMPARE(linesWithKeys({kSchoolKey, kPersonalKey}), QStringList());
    }

    // Keys saved at one workstation read as none at another: the tab says where they were saved,
    // in the empty key fields and in the status line, rather than fall back without a word.
    void keysSavedAtAnotherWorkstationAreSaidSo() {
        QTemporaryDir keys;
        QVERIFY(keys.isValid());
        const auto restoreKey = qScopeGuard([] { resetWorkstationKeySource(); });
        setWorkstationKeySource(keys.filePath(u"desk-one"_s), QByteArrayLiteral("machine-a"));
        signIn(u"Principal"_s, u"head"_s);
        ExamAnalyzerEngine *engine = ExamAnalyzerEngine::instance();
        QVERIFY(engine->saveSchoolAiSettings(u"OpenAI"_s, kSchoolKey, u"gpt-4o"_s, true));
        QVERIFY(engine->savePersonalAiSettings(u"head"_s, u"OpenAI"_s, kPersonalKey, u"gpt-4o"_s, true));
        const QString elsewhere =
            u"Saved at another workstation, where it is used: paste it again to use it here"_s;
        {
            auto tab = makeTab();
            QVERIFY(field<QLineEdit>(tab.get(), "aiPersonalKey")->placeholderText() != elsewhere);
        }
        setWorkstationKeySource(keys.filePath(u"desk-two"_s), QByteArrayLiteral("machine-b"));
        auto tab = makeTab();
        for (const char *name : {"aiSchoolKey", "aiPersonalKey"}) {
            QCOMPARE(field<QLineEdit>(tab.get(), name)->text(), QString());
            QCOMPARE(field<QLineEdit>(tab.get(), name)->placeholderText(), elsewhere);
        }
        QVERIFY2(
            field<QLabel>(tab.get(), "aiStatusLabel")
                ->text()
                .endsWith(u"The personal AI key of @head was saved at another workstation and can be read "
                          "only there. Save it again here to use it at this desk. The school's AI key was "
                          "saved at another workstation and can be read only there. Save it again here to "
                          "use it at this desk."_s),
            qPrintable(field<QLabel>(tab.get(), "aiStatusLabel")->text()));
    }

    // The tab, light and dark, in the room a 1366 x 768 screen leaves the page, for a
    // principal and for a teacher whose school group is locked: every text reads, and the page
    // is not held taller than that.
    void looksInBothThemes_data() {
        QTest::addColumn<QString>("role");
        QTest::newRow("principal") << u"Principal"_s;
        QTest::newRow("teacher") << u"Teacher"_s;
    }
    void looksInBothThemes() {
        QFETCH(QString, role);
        signIn(u"Principal"_s, u"head"_s);
        QVERIFY(addStaff(u"STF-01"_s, u"Amina Otieno"_s, u"amina"_s) > 0);
        QVERIFY(
            ExamAnalyzerEngine::instance()->saveSchoolAiSettings(u"OpenAI"_s, kSchoolKey, u"gpt-4o"_s, true));
        signIn(role, u"amina"_s);
        ExamStudioPage page;
        page.resize(pageSizeOn({1366, 768}));
        page.selectTab(2);
        QCOMPARE(faultsInBothThemes(&page, u"exam-ai-keys-"_s + role.toLower()), QString());
        QCOMPARE(page.size(), pageSizeOn({1366, 768}));
        QTRY_VERIFY(!field<QLabel>(page.aiKeys(), "aiStatusLabel")->text().isEmpty());
    }
};

QTEST_MAIN(AiKeyTabTest)
#include "tst_ai_key_tab.moc"
