#pragma once

// The pieces every tab of the welfare page is made of: the tab's own layout, its buttons, a pane
// of a heading over a table, and the learner list its dialogs choose from.

#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;
class QVBoxLayout;
class QWidget;

namespace quellora {
class UnreadNotice;
}

namespace quellora::welfare {

// The separator of the totals in a tab's summary line.
inline constexpr char16_t kSummarySeparator[] = u"   •   ";

// A tab's vertical layout (margins 12, spacing 10).
QVBoxLayout *makeTabColumn(QWidget *tab);
// The summary line over a tab, in the tab's tone, named for tests.
QLabel *makeTabSummary(const char *tone, const QString &objectName, QWidget *tab);
// The summary's totals, three blanks and a bullet apart.
QString joinSummary(const QStringList &totals);
// The tab's main action takes the plain button look; the others the secondary one unless a
// class is named.
QPushButton *mainButton(const QString &text, QWidget *parent);
QPushButton *sideButton(const QString &text, QWidget *parent, const char *styleClass = "SecondaryButton");
// A pane of the splitter: the heading over the table, no margins.
QWidget *makeTablePane(const QString &heading, QTableWidget *table, QWidget *parent);
// A splitter created horizontal; the page's resize rule turns it.
QSplitter *makeSplitter(QWidget *parent);

// What a form's save says over the form when it refuses, so the form stays open with what was
// typed: a check that failed ("Validation"), or a writer's refusal under the action's own
// title. Both answer false, for save to return; writeOrSay answers true when the writer wrote.
bool sayInvalid(QWidget *form, const QString &text);
bool writeOrSay(QWidget *form, const QString &failureTitle, const std::function<bool(QString *error)> &write);

// The summary line shows its figures only while every register of the tab was read: while the
// tab's notice names one that was not, it is hidden, so no figure stands for records nobody read
// (no "0 routes" for routes unread). True when it is shown, for the caller to give it its text.
bool summaryShown(QLabel *summary, const UnreadNotice *notice);

// A drop-down named for tests, with one item a record and the record's id as its data.
QComboBox *makeFormCombo(const QString &objectName, QWidget *parent);
// An amount field with two decimals, named for tests.
QDoubleSpinBox *makeAmountSpin(const QString &objectName, double minimum, double maximum, double value,
                               QWidget *parent);
// Selects the item whose data is the id; false (and nothing changed) when none has it.
bool selectItemWithData(QComboBox *box, int id);

} // namespace quellora::welfare
