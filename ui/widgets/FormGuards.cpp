#include "ui/widgets/FormGuards.h"

#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/UnreadRecords.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quellora {

namespace {

const char *const kGuardName = "quelloraWheelGuard";
const char *const kDisabledGuardName = "quelloraDisabledFieldGuard";
const char *const kEnterGuardName = "quelloraEnterGuard";
const char *const kEnterPressesDefault = "quelloraEnterPressesDefault";

// The box's range as the message of a refusal names it: "100.00 to 5,000,000.00", with the
// box's prefix (a currency) and decimals.
QString figureRangeText(const QAbstractSpinBox *box) {
    QLocale locale = box->locale();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString prefix, low, high;
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) {
        prefix = whole->prefix();
        low = locale.toString(whole->minimum());
        high = locale.toString(whole->maximum());
    } else if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box)) {
        prefix = decimal->prefix();
        low = locale.toString(decimal->minimum(), 'f', decimal->decimals());
        high = locale.toString(decimal->maximum(), 'f', decimal->decimals());
    }
    return QStringLiteral("%1%2 to %1%3").arg(prefix, low, high);
}

// The combo box or spin box a widget is, or is part of (the line edit inside a spin box).
QWidget *valueBoxOf(QObject *object) {
    for (QObject *at = object; at && at->isWidgetType(); at = at->parent()) {
        if (qobject_cast<QComboBox *>(at) || qobject_cast<QAbstractSpinBox *>(at))
            return static_cast<QWidget *>(at);
        if (static_cast<QWidget *>(at)->isWindow()) break;
    }
    return nullptr;
}

// The wheel must not give a box the focus either, or the first turn would arm it.
void holdStill(QWidget *box) {
    if (box->focusPolicy() == Qt::WheelFocus) box->setFocusPolicy(Qt::StrongFocus);
}

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Polish) {
            if (qobject_cast<QComboBox *>(watched) || qobject_cast<QAbstractSpinBox *>(watched))
                holdStill(static_cast<QWidget *>(watched));
            return false;
        }
        if (event->type() != QEvent::Wheel) return false;
        QWidget *box = valueBoxOf(watched);
        if (!box || box->hasFocus() || box->isAncestorOf(QApplication::focusWidget())) return false;
        // The page or form that scrolls gets the turn of the wheel the box was not meant to take.
        for (QWidget *parent = box->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(parent)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                return true;
            }
            if (parent->isWindow()) break;
        }
        // Unaccepted, a turn of the wheel goes on to the box's parents.
        event->ignore();
        return true;
    }
};

// The field a press landed on when that field takes no keys now: a greyed box (or a part of
// one), never a button, which takes no typing.
QWidget *disabledFieldAt(QObject *object) {
    if (!object->isWidgetType()) return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (widget->isEnabled() || qobject_cast<QAbstractButton *>(widget)) return nullptr;
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (at->isEnabled()) break;
        if (at->focusPolicy() & Qt::ClickFocus) return at;
        if (at->isWindow()) break;
    }
    return nullptr;
}

// A click on a greyed field leaves the keyboard with whichever field had it before, so the
// keys typed next, meant for the greyed field, would change that one (an admission number typed
// into a subject box chooses another subject by its first letters). The click takes the focus
// from the window's fields instead: the keys typed next go nowhere.
class DisabledFieldGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return false;
        QWidget *field = disabledFieldAt(watched);
        if (!field) return false;
        if (QWidget *focus = field->window()->focusWidget()) focus->clearFocus();
        return false;
    }
};

// The program's own dialogs: QDialog itself, this program's classes, and the one-line input
// dialog, a form of one field whose OK writes what it holds (a payslip marked paid with the
// reference it offered). Qt's boxes (a question, a file chooser) keep their keys: a question's
// Enter answers with the button that changes nothing, a chooser's takes the file typed.
QDialog *guardedDialog(QObject *object) {
    auto *dialog = qobject_cast<QDialog *>(object);
    if (!dialog || dialog->property(kEnterPressesDefault).toBool()) return nullptr;
    const char *name = dialog->metaObject()->className();
    return qstrcmp(name, "QDialog") == 0 || qstrcmp(name, "QInputDialog") == 0 ||
                   qstrncmp(name, "quellora::", 10) == 0
               ? dialog
               : nullptr;
}

// No button of the dialog is its default, nor becomes it by taking the focus. A button box makes
// its first accepting button the default as it is shown, and a dialog with none makes its first
// auto-default button the default; both would take Enter typed in any field. Buttons of another
// window the dialog holds (a question asked over it) are that window's.
void clearDefaultButtons(QDialog *dialog) {
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->window() == dialog) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
}

// Enter reaches the dialog itself only when the field that had it did not take it (a line, a
// number box, a list): it moves on as Tab does. A button that has the focus is pressed, as a
// person at the keys means it.
// Whether a button leaves the form without saving: the Cancel of a button box or of a form's
// footer.
bool discardsForm(QWidget *widget) {
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (!button) return false;
    if (button->property("role").toString() == QLatin1String("modalCancel")) return true;
    const auto *box = qobject_cast<const QDialogButtonBox *>(button->parentWidget());
    return box && box->buttonRole(button) == QDialogButtonBox::RejectRole;
}

class EnterGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Polish) {
            // Tab leaves a multi-line box as it leaves every other field: keys alone could not
            // otherwise get past notes or details to Save.
            if (auto *plain = qobject_cast<QPlainTextEdit *>(watched))
                plain->setTabChangesFocus(true);
            else if (auto *rich = qobject_cast<QTextEdit *>(watched))
                rich->setTabChangesFocus(true);
            return false;
        }
        if (event->type() == QEvent::Show) {
            // Sent once the dialog's children are shown, so after the button box chose its default.
            if (QDialog *dialog = guardedDialog(watched)) clearDefaultButtons(dialog);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        QDialog *dialog = guardedDialog(watched);
        if (!dialog) return false;
        key->accept();
        QWidget *focus = dialog->focusWidget();
        if (auto *button = qobject_cast<QAbstractButton *>(focus);
            button && !button->isCheckable() && button->isEnabled()) {
            button->click();
            return true;
        }
        if (focus) {
            const bool back = key->modifiers() & Qt::ShiftModifier;
            // Enter from a field never lands on Cancel, where the next Enter would throw the form
            // away: it moves on past it, as far as the next field or Save.
            for (int step = 0; step < 4; ++step) {
                QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                              back ? Qt::ShiftModifier : Qt::NoModifier);
                QCoreApplication::sendEvent(dialog, &tab);
                if (!discardsForm(dialog->focusWidget())) break;
            }
            // Sent to the dialog, the Tab passes no scroll area on its way: the field it reached
            // is brought into view as a Tab typed in the field brings it.
            bringIntoView(dialog->focusWidget());
        }
        return true;
    }
};

// The name a form gives a box: its own accessible name where it has one (a box sharing its row
// with others, as a paper's mark, out-of and weight do), else the label of its row (or of the
// row the box is part of); without the marks that end a label.
QString fieldName(QAbstractSpinBox *box, QWidget *form) {
    QString name = box->accessibleName();
    const QList<QFormLayout *> layouts = form->findChildren<QFormLayout *>();
    for (QWidget *at = box; at && at != form && name.isEmpty(); at = at->parentWidget())
        for (const QFormLayout *layout : layouts)
            if (const auto *label = qobject_cast<const QLabel *>(layout->labelForField(at))) {
                name = label->text();
                break;
            }
    while (!name.isEmpty() && (name.back() == u':' || name.back() == u'*' || name.back().isSpace()))
        name.chop(1);
    return name;
}

// What the box shows, without its prefix and suffix.
QString shownFigure(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) return whole->cleanText();
    if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box)) return decimal->cleanText();
    return box->text().trimmed();
}

// What a number box takes: its decimals and range.
struct FigureRule {
    int decimals = 0;
    double minimum = 0;
    double maximum = 0;
    QString prefix, suffix;
};

std::optional<FigureRule> ruleOf(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return FigureRule{0, double(whole->minimum()), double(whole->maximum()), whole->prefix(),
                          whole->suffix()};
    if (const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box))
        return FigureRule{decimal->decimals(), decimal->minimum(), decimal->maximum(), decimal->prefix(),
                          decimal->suffix()};
    return std::nullopt;
}

// text as a box shows it (its prefix and suffix around the figure) read by the box's rule.
FigureReading readBoxText(const QAbstractSpinBox *box, QString text) {
    const std::optional<FigureRule> rule = ruleOf(box);
    if (!rule) {
        // Not a number box (a date): its own validation is the rule.
        int position = 0;
        return {std::nullopt, box->validate(text, position) == QValidator::Acceptable
                                  ? FigureFault::None
                                  : FigureFault::OutOfRange};
    }
    if (!rule->prefix.isEmpty() && text.startsWith(rule->prefix)) text.remove(0, rule->prefix.size());
    if (!rule->suffix.isEmpty() && text.endsWith(rule->suffix)) text.chop(rule->suffix.size());
    FigureReading reading = readFigureText(text, box->locale(), rule->decimals);
    if (reading.value && !(*reading.value >= rule->minimum && *reading.value <= rule->maximum))
        reading = {std::nullopt, FigureFault::OutOfRange};
    return reading;
}

const char *const kFigureKind = "quelloraFigureKind";

// How a refusal speaks of what the box takes: an amount of money or a figure, as the box was named;
// unnamed, an amount where it takes cents.
QString figureWord(const QAbstractSpinBox *box) {
    const QVariant named = box->property(kFigureKind);
    const auto *decimal = qobject_cast<const QDoubleSpinBox *>(box);
    const bool amount =
        named.isValid() ? named.toInt() == int(FigureKind::Amount) : decimal && decimal->decimals() == 2;
    return amount ? QStringLiteral("amount") : QStringLiteral("figure");
}

// The group separator as a refusal names it.
QString separatorName(const QLocale &locale) {
    const QString group = locale.groupSeparator();
    if (group == u",") return QStringLiteral("a comma");
    if (group == u".") return QStringLiteral("a full stop");
    if (group.trimmed().isEmpty()) return QStringLiteral("a space");
    return QStringLiteral("\"%1\"").arg(group);
}

// "YYYY-MM-DD" for "yyyy-MM-dd": a display format as a person reads it.
QString formatAsWritten(QString format) {
    format.replace(QLatin1String("yyyy"), QLatin1String("YYYY"));
    format.replace(QLatin1String("dd"), QLatin1String("DD"));
    format.replace(QLatin1String("HH"), QLatin1String("hh"));
    return format;
}

// The whole text as a date in the box's format, or an invalid one. A box that shows no date
// holds a time of its own day: read as a date and time, a bare time falls on 1900-01-01, before
// every such box's range, and no typed time would ever be taken.
QDateTime typedDateTime(const QDateTimeEdit *box, const QString &text) {
    // An hour of one digit ("7:45") is an hour as written at any gate; the format's "HH" asks for
    // two.
    QString format = box->displayFormat();
    format.replace(QLatin1String("HH"), QLatin1String("H"));
    if (!(box->displayedSections() & QDateTimeEdit::DateSections_Mask)) {
        const QTime time = QTime::fromString(text.trimmed(), format);
        return time.isValid() ? QDateTime(box->date(), time, box->timeSpec()) : QDateTime();
    }
    const QDateTime read = QDateTime::fromString(text.trimmed(), format);
    // In the box's own time spec: read as local time, the box took it for another and moved it by
    // the zone's offset at every reading, a day back each time east of Greenwich.
    return read.isValid() ? QDateTime(read.date(), read.time(), box->timeSpec()) : read;
}

// The refusal of a date or time box's text: none in the box's format, or one outside its range.
std::pair<QString, QString> dateRefusalOf(const QDateTimeEdit *box, const QString &name) {
    const QString typed = box->text().trimmed();
    const QString format = box->displayFormat();
    const QDateTime read = typedDateTime(box, typed);
    const QString nothing = QStringLiteral(" Nothing was saved.");
    if (read.isValid())
        return {QStringLiteral("Date Out of Range"),
                QStringLiteral("%1 takes a date from %2 to %3: \"%4\" is outside that range.")
                        .arg(name, box->minimumDateTime().toString(format),
                             box->maximumDateTime().toString(format), typed) +
                    nothing};
    const QDateTime example(Clock::currentDate(), QTime(8, 0));
    const QString what = box->displayedSections() & QDateTimeEdit::DateSections_Mask ? QStringLiteral("date")
                                                                                     : QStringLiteral("time");
    return {what == u"date" ? QStringLiteral("Date Not Accepted") : QStringLiteral("Time Not Accepted"),
            QStringLiteral("%1 takes a %2 written %3, as in %4: \"%5\" is no such %2: %6.")
                    .arg(name, what, formatAsWritten(format), example.toString(format), typed,
                         whyNoSuchDate(typed, format)) +
                nothing};
}

// The title and sentence of a refusal of the box's text; the box is named named, when it has one.
std::pair<QString, QString> refusalOf(const QAbstractSpinBox *box, FigureFault fault, const QString &named) {
    const QString name = named.isEmpty() ? QStringLiteral("This box") : named;
    if (const auto *date = qobject_cast<const QDateTimeEdit *>(box)) return dateRefusalOf(date, name);
    const QString typed = shownFigure(box);
    const QString nothing = QStringLiteral(" Nothing was saved.");
    const QString notAccepted = QStringLiteral("Figure Not Accepted");
    const std::optional<FigureRule> rule = ruleOf(box);
    switch (fault) {
    case FigureFault::NotDigits:
        return {notAccepted,
                QStringLiteral("Type the %1 in digits only: \"%2\" in %3 holds a letter, space or "
                               "sign that is no part of a figure.")
                        .arg(figureWord(box), typed, named.isEmpty() ? QStringLiteral("this box") : named) +
                    nothing};
    case FigureFault::DecimalPoints:
        return {
            notAccepted,
            QStringLiteral("%1 takes one decimal point at most: \"%2\" has more than one.").arg(name, typed) +
                nothing};
    case FigureFault::LooseSeparator: {
        QLocale locale = box->locale();
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        return {notAccepted, QStringLiteral("%1 takes %2 only between groups of three digits, as in %3: "
                                            "\"%4\" has one elsewhere.")
                                     .arg(name, separatorName(locale), locale.toString(1000000), typed) +
                                 nothing};
    }
    case FigureFault::TooManyDecimals:
        if (rule && rule->decimals > 0)
            return {notAccepted, QStringLiteral("%1 takes at most %2 decimal place%3: \"%4\" has more.")
                                         .arg(name, QString::number(rule->decimals),
                                              rule->decimals == 1 ? QString() : QStringLiteral("s"), typed) +
                                     nothing};
        return {notAccepted,
                QStringLiteral("%1 takes whole numbers only: \"%2\" has a decimal part.").arg(name, typed) +
                    nothing};
    case FigureFault::None:
    case FigureFault::Empty:
    case FigureFault::NoDigits:
    case FigureFault::OutOfRange:
        break;
    }
    return {QStringLiteral("Figure Out of Range"),
            QStringLiteral("%1 takes a figure from %2; %3")
                    .arg(name, figureRangeText(box),
                         typed.isEmpty() ? QStringLiteral("the box is empty.")
                                         : QStringLiteral("\"%1\" is outside that range.").arg(typed)) +
                nothing};
}

} // namespace

QString whyNoSuchDate(const QString &text, const QString &format) {
    // The format as a pattern of its parts, in the order written; an hour may have one digit.
    struct Part {
        QLatin1StringView token;
        QLatin1StringView digits;
        char name;
    };
    static const Part kParts[] = {{QLatin1StringView("yyyy"), QLatin1StringView("(\\d{4})"), 'y'},
                                  {QLatin1StringView("MM"), QLatin1StringView("(\\d{2})"), 'M'},
                                  {QLatin1StringView("dd"), QLatin1StringView("(\\d{2})"), 'd'},
                                  {QLatin1StringView("HH"), QLatin1StringView("(\\d{1,2})"), 'H'},
                                  {QLatin1StringView("H"), QLatin1StringView("(\\d{1,2})"), 'H'},
                                  {QLatin1StringView("mm"), QLatin1StringView("(\\d{2})"), 'm'},
                                  {QLatin1StringView("ss"), QLatin1StringView("(\\d{2})"), 's'}};
    QString pattern = QStringLiteral("^");
    QList<char> order;
    for (qsizetype at = 0; at < format.size();) {
        const Part *found = nullptr;
        for (const Part &part : kParts)
            if (QStringView(format).sliced(at).startsWith(part.token)) {
                found = &part;
                break;
            }
        if (found) {
            pattern += found->digits;
            order.append(found->name);
            at += found->token.size();
        } else {
            pattern += format.at(at).isSpace() ? QStringLiteral("\\s+")
                                               : QRegularExpression::escape(QString(format.at(at)));
            ++at;
        }
    }
    const QRegularExpressionMatch match =
        QRegularExpression(pattern + QLatin1Char('$')).match(text.trimmed());
    if (!match.hasMatch()) return QStringLiteral("it is not written that way");
    QHash<char, int> value;
    for (qsizetype i = 0; i < order.size(); ++i)
        value.insert(order.at(i), match.captured(int(i) + 1).toInt());
    const auto twoDigits = [](int figure) {
        return QStringLiteral("%1").arg(figure, 2, 10, QLatin1Char('0'));
    };
    if (value.contains('y') && value.value('y') < 1) return QStringLiteral("there is no year 0000");
    if (value.contains('M') && (value.value('M') < 1 || value.value('M') > 12))
        return QStringLiteral("there is no month %1").arg(twoDigits(value.value('M')));
    if (value.contains('d')) {
        const int day = value.value('d');
        const QDate first(value.value('y', 2000), value.value('M', 1), 1);
        if (day < 1) return QStringLiteral("there is no day 00");
        if (day > first.daysInMonth()) {
            const QString month = QLocale::c().toString(
                first, value.contains('y') ? QStringLiteral("MMMM yyyy") : QStringLiteral("MMMM"));
            return QStringLiteral("%1 has no day %2").arg(month, QString::number(day));
        }
    }
    if (value.value('H') > 23) return QStringLiteral("there is no hour %1").arg(twoDigits(value.value('H')));
    if (value.value('m') > 59)
        return QStringLiteral("there is no minute %1").arg(twoDigits(value.value('m')));
    if (value.value('s') > 59)
        return QStringLiteral("there is no second %1").arg(twoDigits(value.value('s')));
    return QStringLiteral("it is not written that way");
}

FigureReading readShownFigure(const QAbstractSpinBox *box) {
    return readBoxText(box, box->text());
}

std::optional<double> figureShown(const QAbstractSpinBox *box) {
    const FigureReading reading = readShownFigure(box);
    return reading.fault == FigureFault::None ? reading.value : std::nullopt;
}

void onShownFigureChange(QAbstractSpinBox *box, QObject *context, const std::function<void()> &changed) {
    if (auto *line = box->findChild<QLineEdit *>())
        QObject::connect(line, &QLineEdit::textChanged, context, changed);
}

void stopFollowingShownFigure(QAbstractSpinBox *box, QObject *context) {
    if (auto *line = box->findChild<QLineEdit *>())
        QObject::disconnect(line, &QLineEdit::textChanged, context, nullptr);
}

namespace {

// The text with every digit of another script, and every full-width letter, sign and blank, as
// the plain character it stands for, one for one, so the cursor stays where it was. Read alike
// either way, but a font without full-width forms draws "５００" as empty boxes, and the box
// must show the figure it reads.
void plainFigureCharacters(QString &text) {
    for (QChar &ch : text) {
        const char16_t code = ch.unicode();
        if (code < 0x80) continue;
        if (code >= 0xFF01 && code <= 0xFF5E)
            ch = QChar(char16_t(code - 0xFEE0));
        else if (code == 0x3000)
            ch = QChar(u' ');
        else if (ch.isDigit())
            ch = QChar(char16_t(u'0' + ch.digitValue()));
    }
}

} // namespace

template <typename Box> QValidator::State TypedFigureBox<Box>::validate(QString &input, int &) const {
    plainFigureCharacters(input);
    // What the box cannot take as its value is still on its way to one as far as the keys go: it
    // stays on screen, and the check refuses it at Save.
    return readBoxText(this, input).fault == FigureFault::None ? QValidator::Acceptable
                                                               : QValidator::Intermediate;
}

template <typename Box> void TypedFigureBox<Box>::fixup(QString &) const {}

template <typename Box>
typename TypedFigureBox<Box>::Value TypedFigureBox<Box>::valueFromText(const QString &text) const {
    const FigureReading reading = readBoxText(this, text);
    if (!reading.value) return this->value();
    if constexpr (std::is_same_v<Value, int>)
        return int(std::llround(*reading.value));
    else
        return *reading.value;
}

template <typename Box> QString TypedFigureBox<Box>::textFromValue(Value value) const {
    if (m_noFigure && value == this->value()) return {};
    return Box::textFromValue(value);
}

template <typename Box> QSize TypedFigureBox<Box>::sizeHint() const {
    const bool noFigure = std::exchange(m_noFigure, false);
    const QSize size = Box::sizeHint();
    m_noFigure = noFigure;
    return size;
}

template <typename Box> QSize TypedFigureBox<Box>::minimumSizeHint() const {
    const bool noFigure = std::exchange(m_noFigure, false);
    const QSize size = Box::minimumSizeHint();
    m_noFigure = noFigure;
    return size;
}

template <typename Box> void TypedFigureBox<Box>::showNoFigure() {
    // Emptied again (a preset hiding a paper), the box keeps the example it gave.
    if (m_noFigure) return;
    QLocale locale = this->locale();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString example;
    if constexpr (std::is_same_v<Value, int>)
        example = locale.toString(this->value());
    else
        example = locale.toString(this->value(), 'f', this->decimals());
    this->lineEdit()->setPlaceholderText(QStringLiteral("e.g. %1").arg(example));
    if (!m_followsNoFigure) {
        m_followsNoFigure = true;
        // Deleting what was typed empties the box again, rather than bringing its last figure back
        // when it loses the focus.
        QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this, [this] {
            m_noFigure = readBoxText(this, this->lineEdit()->text()).fault == FigureFault::Empty;
        });
        // A value that changes while no figure is shown was set by the program or stepped to by
        // the arrow keys: it is shown.
        QObject::connect(this, &Box::valueChanged, this, [this] {
            if (!m_noFigure) return;
            m_noFigure = false;
            this->setValue(this->value());
        });
    }
    // Held at its maximum while empty, so that the program setting any other figure (a nought, a
    // minimum) is told by the change. The box writes its text again, now without the figure.
    m_noFigure = true;
    const QSignalBlocker quiet(this);
    this->setValue(this->maximum());
}

template <typename Box> QAbstractSpinBox::StepEnabled TypedFigureBox<Box>::stepEnabled() const {
    // Either way from nothing, whatever figure the empty box holds.
    if (m_noFigure) return QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return Box::stepEnabled();
}

template <typename Box> void TypedFigureBox<Box>::stepBy(int steps) {
    if (m_noFigure) {
        // The arrow keys step from the box's minimum, not from the maximum an empty box holds.
        m_noFigure = false;
        const QSignalBlocker quiet(this);
        Box::setValue(this->minimum());
    }
    Box::stepBy(steps);
}

template <typename Box> void TypedFigureBox<Box>::focusOutEvent(QFocusEvent *event) {
    const bool typedOutside = !showsFigureInRange(this);
    const QString typed = this->lineEdit()->text();
    Box::focusOutEvent(event);
    // The box has put its last value back; what was typed stays on screen for the check to refuse.
    if (typedOutside && this->lineEdit()->text() != typed) this->lineEdit()->setText(typed);
}

template <typename Box> void TypedFigureBox<Box>::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !showsFigureInRange(this)) {
        // Left on screen as typed for the check at Save; the form moves on to its next field.
        event->ignore();
        return;
    }
    Box::keyPressEvent(event);
}

template class TypedFigureBox<QSpinBox>;
template class TypedFigureBox<QDoubleSpinBox>;

template <typename Box> TypedDateBox<Box>::TypedDateBox(QWidget *parent) : Box(parent) {
    // The plain box moves the cursor to the section it thinks the text has at every move; the
    // text here is edited as a line, so the cursor stays where the person put it.
    QObject::disconnect(this->lineEdit(), &QLineEdit::cursorPositionChanged, this, nullptr);
}

template <typename Box>
TypedDateBox<Box>::TypedDateBox(const QDateTime &value, QWidget *parent) : TypedDateBox(parent) {
    this->setDateTime(value);
}

template <typename Box> QValidator::State TypedDateBox<Box>::validate(QString &input, int &) const {
    // Anything else is on its way to a date as far as the keys go; the check refuses it at Save.
    const QDateTime typed = typedDateTime(this, input);
    return typed.isValid() && typed >= this->minimumDateTime() && typed <= this->maximumDateTime()
               ? QValidator::Acceptable
               : QValidator::Intermediate;
}

template <typename Box> void TypedDateBox<Box>::fixup(QString &) const {}

template <typename Box> void TypedDateBox<Box>::showNoDate() {
    if (m_noDate) return;
    m_noDate = true;
    const auto shown = [this] {
        if (!m_noDate) return;
        m_noDate = false;
        // A date typed whole stays as typed; one picked or set is written out.
        if (this->lineEdit()->text().isEmpty()) this->lineEdit()->setText(textFromDateTime(this->dateTime()));
    };
    // Typed: the text is the person's own from the first key.
    QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this, [this] { m_noDate = false; });
    QObject::connect(this, &Box::dateTimeChanged, this, shown);
    // A day picked that is the day the box holds changes no date, yet it is a choice.
    if (this->calendarPopup() && this->calendarWidget())
        QObject::connect(this->calendarWidget(), &QCalendarWidget::clicked, this, shown);
    this->lineEdit()->clear();
}

template <typename Box> QString TypedDateBox<Box>::textFromDateTime(const QDateTime &value) const {
    return m_noDate ? QString() : Box::textFromDateTime(value);
}

template <typename Box> QDateTime TypedDateBox<Box>::dateTimeFromText(const QString &text) const {
    const QDateTime typed = typedDateTime(this, text);
    return typed.isValid() ? typed : this->dateTime();
}

template <typename Box> void TypedDateBox<Box>::focusInEvent(QFocusEvent *event) {
    // The plain box writes its last date over the text as it takes the focus: a refusal that gives
    // the box the focus back must leave what was typed on screen to be mended.
    const QString typed = this->lineEdit()->text();
    Box::focusInEvent(event);
    if (this->lineEdit()->text() != typed) this->lineEdit()->setText(typed);
    // Reached by the keys, typing replaces the whole date, as a person writing one expects; a
    // click puts the cursor where it falls.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        this->lineEdit()->selectAll();
}

template <typename Box> void TypedDateBox<Box>::focusOutEvent(QFocusEvent *event) {
    int position = 0;
    QString typed = this->lineEdit()->text();
    const bool noDate = validate(typed, position) != QValidator::Acceptable;
    Box::focusOutEvent(event);
    // The box has put its last date back; what was typed stays on screen for the check to refuse.
    if (noDate && this->lineEdit()->text() != typed) this->lineEdit()->setText(typed);
}

template <typename Box> void TypedDateBox<Box>::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!showsFigureInRange(this)) {
            // Left on screen as typed for the check at Save; the form moves on to its next field.
            event->ignore();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // A step changes the part of the date the cursor is in, once the text is a date.
        if (!showsFigureInRange(this)) return;
        const QString before = this->lineEdit()->text().left(this->lineEdit()->cursorPosition());
        int section = 0;
        for (qsizetype at = 1; at < before.size(); ++at)
            if (!before.at(at).isDigit() && before.at(at - 1).isDigit()) ++section;
        this->setCurrentSectionIndex(std::min(section, this->sectionCount() - 1));
        Box::keyPressEvent(event);
        return;
    }
    default:
        break;
    }
    // Every other key edits the text as a line edit does, skipping the section editing.
    QAbstractSpinBox::keyPressEvent(event);
}

template class TypedDateBox<QDateEdit>;
template class TypedDateBox<QDateTimeEdit>;
template class TypedDateBox<QTimeEdit>;

QDateEdit *makeDateBox(const QDate &date, const char *name, QWidget *parent) {
    auto *box = new CheckedDateEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    box->setDate(date);
    return box;
}

void startEmpty(QAbstractSpinBox *box) {
    if (auto *whole = dynamic_cast<CheckedSpinBox *>(box))
        whole->showNoFigure();
    else if (auto *decimal = dynamic_cast<CheckedDoubleSpinBox *>(box))
        decimal->showNoFigure();
}

void setFigureKind(QAbstractSpinBox *box, FigureKind kind) {
    box->setProperty(kFigureKind, int(kind));
}

bool showsFigureInRange(const QAbstractSpinBox *box) {
    return readShownFigure(box).fault == FigureFault::None;
}

bool checkTypedFigure(QAbstractSpinBox *box, QWidget *form) {
    const FigureFault fault = readShownFigure(box).fault;
    if (fault == FigureFault::None) {
        // A box that follows the keys only at the end of an edit holds its last value until then.
        box->interpretText();
        return true;
    }
    if (!form) form = box->window();
    const auto [title, text] = refusalOf(box, fault, fieldName(box, form));
    Prompts::instance()->warning(form, title, text);
    box->setFocus(Qt::OtherFocusReason);
    bringIntoView(box);
    return false;
}

namespace {

const char *const kChoiceName = "quelloraChoiceName";

bool unchosen(const QWidget *box) {
    if (const auto *list = qobject_cast<const QComboBox *>(box))
        return (!list->isEditable() && list->currentIndex() < 0) || list->currentText().trimmed().isEmpty();
    if (const auto *tick = qobject_cast<const QCheckBox *>(box))
        return tick->checkState() == Qt::PartiallyChecked;
    if (const auto *date = qobject_cast<const QAbstractSpinBox *>(box))
        return date->text().trimmed().isEmpty();
    return false;
}

bool isUnchosenChoice(const QWidget *box) {
    return !box->property(kChoiceName).toString().isEmpty() && unchosen(box);
}

} // namespace

bool checkTypedFigures(QWidget *form) {
    if (!form) return true;
    for (QAbstractSpinBox *box : form->findChildren<QAbstractSpinBox *>()) {
        if (!box->isVisibleTo(form) || !box->isEnabled() || box->isReadOnly()) continue;
        // A choice nobody made yet is named by checkChoicesMade, not refused as a mistyped date.
        if (isUnchosenChoice(box)) continue;
        if (!checkTypedFigure(box, form)) return false;
    }
    return true;
}

void takeOnlyListedChoices(QComboBox *box, const QString &placeholder) {
    box->setEditable(false);
    box->setPlaceholderText(placeholder);
    box->setCurrentIndex(-1);
}

bool checkListChosen(QComboBox *box, const QString &title, const QString &text, QWidget *form) {
    if (box->currentIndex() >= 0 && !box->currentText().trimmed().isEmpty()) return true;
    Prompts::instance()->warning(form ? form : box->window(), title, text);
    box->setFocus(Qt::OtherFocusReason);
    bringIntoView(box);
    return false;
}

void typeClassWhole(QComboBox *box) {
    box->setCompleter(nullptr);
}

void startUnchosen(QComboBox *box, const QString &name) {
    box->setProperty(kChoiceName, name);
    if (!box->isEditable()) {
        takeOnlyListedChoices(box, QStringLiteral("— Choose —"));
        return;
    }
    // A list that also takes a typed entry starts with none chosen and nothing typed.
    box->setCurrentIndex(-1);
    box->clearEditText();
    box->lineEdit()->setPlaceholderText(QStringLiteral("— Choose or type —"));
}

void startUnchosen(QAbstractSpinBox *dateBox, const QString &name) {
    dateBox->setProperty(kChoiceName, name);
    if (auto *day = dynamic_cast<CheckedDateEdit *>(dateBox))
        day->showNoDate();
    else if (auto *moment = dynamic_cast<CheckedDateTimeEdit *>(dateBox))
        moment->showNoDate();
    else if (auto *time = dynamic_cast<CheckedTimeEdit *>(dateBox))
        time->showNoDate();
}

void startUnchosen(QCheckBox *tick, const QString &name) {
    tick->setProperty(kChoiceName, name);
    tick->setTristate(true);
    tick->setCheckState(Qt::PartiallyChecked);
    // Its first click makes it ticked or clear, and from then on it is either.
    QObject::connect(tick, &QCheckBox::stateChanged, tick, [tick](int state) {
        if (state != Qt::PartiallyChecked) tick->setTristate(false);
    });
}

bool checkChoicesMade(QWidget *form) {
    if (!form) return true;
    for (QWidget *box : form->findChildren<QWidget *>()) {
        if (!isUnchosenChoice(box) || !box->isVisibleTo(form) || !box->isEnabled()) continue;
        const QString name = box->property(kChoiceName).toString();
        const QString nothing = QStringLiteral(" Nothing was saved.");
        Prompts::instance()->warning(
            form, QStringLiteral("Choice Not Made"),
            qobject_cast<QCheckBox *>(box)
                ? QStringLiteral("Tick \"%1\" or clear it: nobody has chosen yet.").arg(name) + nothing
                : QStringLiteral("Choose the %1: nothing is chosen there yet.").arg(name) + nothing);
        box->setFocus(Qt::OtherFocusReason);
        bringIntoView(box);
        return false;
    }
    return true;
}

namespace {

// The school's classes as a class box reads them; none, said so over the form, when unread.
std::optional<QList<LearnerClass>> schoolClassesFor(QWidget *over) {
    const Fetched<QList<ClassStreamRecord>> read =
        DatabaseManager::instance()->fetchClassStreams(QString(), QString());
    if (unreadWarned(over, read, QStringLiteral("class list"))) return std::nullopt;
    QList<LearnerClass> classes;
    for (const ClassStreamRecord &each : read.value())
        classes.append({each.grade_level, each.stream_name});
    return classes;
}

QString classChoices(const QList<LearnerClass> &offered) {
    QStringList choices;
    for (const LearnerClass &each : offered)
        choices << classText(each);
    return QStringLiteral(": choose one of %1.").arg(choices.join(QStringLiteral(", ")));
}

} // namespace

std::optional<LearnerClass> checkSchoolClass(QComboBox *grade, QComboBox *stream, const QString &title,
                                             const QString &gradeName, QWidget *form) {
    QWidget *over = form ? form : grade->window();
    const std::optional<QList<LearnerClass>> read = schoolClassesFor(over);
    if (!read) return std::nullopt;
    const QList<LearnerClass> &classes = *read;
    const auto refuse = [&](QComboBox *box, const QString &text) {
        Prompts::instance()->warning(over, title, text);
        box->setFocus(Qt::OtherFocusReason);
        bringIntoView(box);
        return std::nullopt;
    };
    const QString typedGrade = grade->currentText().trimmed();
    const QString nothing = QStringLiteral(" Nothing was saved.");
    if (typedGrade.isEmpty())
        return refuse(grade,
                      QStringLiteral("Choose the %1 from the school's classes.").arg(gradeName) + nothing);
    const QString named = schoolGradeNamedBy(typedGrade, classes);
    if (named.isEmpty()) {
        QStringList grades;
        for (const LearnerClass &each : classes)
            if (!grades.contains(each.grade)) grades << each.grade;
        return refuse(grade, QStringLiteral("%1 \"%2\" is not a grade of the school's classes: choose one "
                                            "from the list (%3), or set up its class first.")
                                     .arg(gradeName, typedGrade, grades.join(QStringLiteral(", "))) +
                                 nothing);
    }
    if (!stream) return LearnerClass{named, QString()};
    // A class typed whole in the grade box ("7 West", "G9S"), or a grade and the stream beside it,
    // is read as an import reads a class cell: one of the school's classes, never a grade with an
    // empty stream the school does not hold, nor the first of two a stream letter names.
    const QString typedStream = stream->currentText().trimmed();
    const QList<LearnerClass> found = typedStream.isEmpty() ? classesNamedBy(typedGrade, classes)
                                                            : classesNamedBy(named, typedStream, classes);
    if (found.size() == 1) return found.first();
    QList<LearnerClass> offered = found;
    if (offered.isEmpty())
        for (const LearnerClass &each : classes)
            if (each.grade == named) offered.append(each);
    const QString among = classChoices(offered);
    if (typedStream.isEmpty())
        return refuse(
            grade,
            QStringLiteral("%1 \"%2\" names no single class of the school").arg(gradeName, typedGrade) +
                among + nothing);
    return refuse(stream,
                  (found.isEmpty()
                       ? QStringLiteral("Class Stream / Section \"%1\" is not a stream of %2")
                       : QStringLiteral("Class Stream / Section \"%1\" names more than one stream of %2"))
                          .arg(typedStream, named) +
                      among + nothing);
}

std::optional<LearnerClass> checkClassNamed(QComboBox *box, const QString &title, const QString &name,
                                            QWidget *form) {
    QWidget *over = form ? form : box->window();
    const std::optional<QList<LearnerClass>> classes = schoolClassesFor(over);
    if (!classes) return std::nullopt;
    const QString typed = box->currentText().trimmed();
    const QList<LearnerClass> found = classesNamedBy(typed, *classes);
    if (found.size() == 1) return found.first();
    // Named none: every class of the school is a choice.
    const QList<LearnerClass> &offered = found.isEmpty() ? *classes : found;
    Prompts::instance()->warning(
        over, title,
        QStringLiteral("%1 \"%2\" names %3 class of the school")
                .arg(name, typed, found.isEmpty() ? QStringLiteral("no") : QStringLiteral("more than one")) +
            (offered.isEmpty() ? QStringLiteral(", which holds no class yet.") : classChoices(offered)) +
            QStringLiteral(" Nothing was saved."));
    box->setFocus(Qt::OtherFocusReason);
    bringIntoView(box);
    return std::nullopt;
}

void keepWheelForScrolling(QApplication *app) {
    if (!app || app->findChild<QObject *>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly)) return;
    auto *guard = new WheelGuard(app);
    guard->setObjectName(QLatin1String(kGuardName));
    app->installEventFilter(guard);
    // Boxes already made were polished before the guard was there.
    for (QWidget *widget : QApplication::allWidgets())
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)) holdStill(widget);
}

void keepKeysFromDisabledFields(QApplication *app) {
    if (!app || app->findChild<QObject *>(QLatin1String(kDisabledGuardName), Qt::FindDirectChildrenOnly))
        return;
    auto *guard = new DisabledFieldGuard(app);
    guard->setObjectName(QLatin1String(kDisabledGuardName));
    app->installEventFilter(guard);
}

void keepEnterFromSaving(QApplication *app) {
    if (!app || app->findChild<QObject *>(QLatin1String(kEnterGuardName), Qt::FindDirectChildrenOnly)) return;
    auto *guard = new EnterGuard(app);
    guard->setObjectName(QLatin1String(kEnterGuardName));
    app->installEventFilter(guard);
}

void letEnterPressDefault(QDialog *dialog) {
    dialog->setProperty(kEnterPressesDefault, true);
}

// The room kept around a field brought into view.
constexpr int kViewMargin = 8;

void bringIntoView(QWidget *field) {
    if (!field) return;
    QWidget *inner = field;
    for (QWidget *parent = field->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent); area && area->widget()) {
            // The whole field, never only its text cursor (what the area's own look at a
            // field keeps in view), so the row a key reaches is read whole.
            const QRect shown(inner->mapTo(area->widget(), QPoint(0, 0)), inner->size());
            const QSize room = area->viewport()->size();
            area->ensureVisible(shown.center().x(), shown.center().y(),
                                std::min(shown.width() / 2 + kViewMargin, room.width() / 2),
                                std::min(shown.height() / 2 + kViewMargin, room.height() / 2));
            inner = area;
        }
        if (parent->isWindow()) break;
    }
}

} // namespace quellora
