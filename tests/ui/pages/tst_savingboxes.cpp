// Every number box that saves is a checked one. A plain spin box drops the key that would take
// its figure past the maximum (and a minus sign where the minimum is 0), so a form built with one
// posts a figure other than the one typed without its check ever seeing it. The demonstration
// school is opened page by page as the principal, each saving form is opened through its own
// button as the desk opens it, and its number boxes, the editors of its table cells included,
// are looked at; so are the boxes on the pages themselves. Then each of those boxes is given a
// figure above its maximum and Save is pressed: nothing may be written.

#include "DeskForms.h"
#include "ui/widgets/FormGuards.h"

#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <functional>
#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

bool isNumberBox(const QObject *box) {
    return qobject_cast<const QSpinBox *>(box) || qobject_cast<const QDoubleSpinBox *>(box);
}

bool isCheckedBox(const QObject *box) {
    return dynamic_cast<const CheckedSpinBox *>(box) || dynamic_cast<const CheckedDoubleSpinBox *>(box);
}

// "name (class)" of each plain number box under root that a person can type into; counts the
// number boxes there.
QStringList plainBoxesUnder(const QWidget *root, int *boxes = nullptr) {
    QStringList plain;
    for (const QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>()) {
        if (!isNumberBox(box) || !box->isVisibleTo(root) || box->isReadOnly()) continue;
        if (boxes) ++*boxes;
        if (!isCheckedBox(box))
            plain << u"%1 (%2)"_s.arg(box->objectName(), QString::fromLatin1(box->metaObject()->className()));
    }
    return plain;
}

// A figure just above what box takes.
QString aboveTheMaximum(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return QString::number(qint64(whole->maximum()) + 1);
    return QString::number(std::floor(qobject_cast<const QDoubleSpinBox *>(box)->maximum()) + 1, 'f', 0);
}

// Number boxes on a page that save nothing: the target of an analysis and the number of
// questions a paper is drafted with.
const QStringList kSettingBoxes = {u"examTargetSpin"_s, u"examCountSpin"_s};

} // namespace

class SavingBoxesTest : public DeskFormTest {
    Q_OBJECT

private slots:

    void formsSaveThroughCheckedBoxes_data() { addSavingFormRows(); }
    void formsSaveThroughCheckedBoxes() {
        int boxes = 0;
        QStringList plain;
        const QStringList forms = openForm([&](QDialog *dialog) {
            editFirstRows(dialog);
            plain += plainBoxesUnder(dialog, &boxes);
        });
        QVERIFY2(boxes > 0, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                    toldTitles(m_fixture->prompts))));
        QCOMPARE(plain, QStringList());
    }

    // Each number box of each form and cell, one at a time, given a figure above its maximum, with
    // Save then clicked: the form refuses it by its range, stays open, and the school's file holds
    // nothing new.
    void formsSaveNothingOutOfRange_data() { formsSaveThroughCheckedBoxes_data(); }
    void formsSaveNothingOutOfRange() {
        int boxes = 0;
        QStringList faults;
        const QStringList forms = openForm([&](QDialog *dialog) {
            editFirstRows(dialog);
            for (QAbstractSpinBox *box : dialog->findChildren<QAbstractSpinBox *>()) {
                if (!isNumberBox(box) || !box->isVisibleTo(dialog) || box->isReadOnly() || !box->isEnabled())
                    continue;
                ++boxes;
                auto *line = box->findChild<QLineEdit *>();
                const QString was = line->text();
                const QString outside = aboveTheMaximum(box);
                const QString name = box->objectName().isEmpty() ? box->accessibleName() : box->objectName();
                typeIntoBox(box, outside);
                const qint64 changes = totalChanges();
                const qsizetype told = m_fixture->prompts.messages.size();
                if (!clickSave(dialog) && !clickDefault(dialog)) {
                    faults << u"%1: no Save"_s.arg(name);
                    return;
                }
                if (!dialog->isVisible() || dialog->result() == QDialog::Accepted)
                    faults << u"%1: the form closed on %2"_s.arg(name, outside);
                if (totalChanges() != changes) faults << u"%1: %2 wrote to the file"_s.arg(name, outside);
                const QString title = m_fixture->prompts.messages.size() > told
                                          ? m_fixture->prompts.messages.last().title
                                          : QString();
                if (title != u"Figure Out of Range"_s) faults << u"%1: told \"%2\""_s.arg(name, title);
                if (!dialog->isVisible()) return;
                line->setText(was);
            }
        });
        QVERIFY2(boxes > 0, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                    toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    // The boxes on the pages themselves, on every tab, save through their forms' checks too; only
    // the settings of an analysis or a draft are plain.
    void pagesHoldNoPlainSavingBox() {
        QStringList plain;
        for (const PageEntry &entry : pageTable()) {
            Page *shown = openPage(entry.index, -1);
            QTabWidget *tabs = shown->findChild<QTabWidget *>();
            for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
                if (tabs) {
                    shown->selectTab(tab);
                    shown->refreshPage();
                    QApplication::processEvents();
                }
                for (const QString &box : plainBoxesUnder(shown))
                    if (!kSettingBoxes.contains(box.section(u' ', 0, 0)))
                        plain << u"page %1 tab %2: %3"_s.arg(entry.index).arg(tab).arg(box);
            }
        }
        plain.removeDuplicates();
        QCOMPARE(plain, QStringList());
    }
};

QTEST_MAIN(SavingBoxesTest)
#include "tst_savingboxes.moc"
