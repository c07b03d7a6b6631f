#include "ui/pages/timetable/TimetableCards.h"

#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include <QList>
#include <QStyle>

#include <initializer_list>

#include <array>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// Room enough for the symbol and the start of the text after it.
constexpr int kNarrowestText = 28;
// A subject shrinks no further than this to show whole on its card: still read at a glance.
constexpr int kSmallestSubjectPixels = 8;

struct SubjectGroup {
    QList<QLatin1String> keywords;
    const char *tone;
    const char16_t *icon;
};

// Tested in this order, keyword by keyword: "Physical Education" is a science ("phys" before
// "pe") and "Creative Arts" a humanity ("cre" before "art").
const std::array<SubjectGroup, 6> &subjectGroups() {
    static const std::array<SubjectGroup, 6> groups = {{
        {{"math"_L1}, "maths", u"📐"},
        {{"scien"_L1, "bio"_L1, "chem"_L1, "phys"_L1}, "science", u"🔬"},
        {{"eng"_L1, "kisw"_L1, "fren"_L1, "lang"_L1, "lugha"_L1}, "language", u"📖"},
        {{"relig"_L1, "cre"_L1, "ire"_L1, "social"_L1, "geog"_L1, "hist"_L1}, "humanities", u"🌍"},
        {{"tech"_L1, "comp"_L1, "agri"_L1, "busn"_L1, "nutri"_L1}, "technical", u"💻"},
        {{"art"_L1, "sport"_L1, "music"_L1, "pe"_L1, "craft"_L1}, "arts", u"🎨"},
    }};
    return groups;
}

// A card's text in a label of the given kind, styled by its role.
template <class Label = QLabel, class... Extra>
Label *cardLabel(const QString &text, const char *role, QWidget *parent, Extra... extra) {
    auto *label = new Label(text, extra..., parent);
    // Subjects, names and rooms are record text: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(role));
    setStyleRole(label, role);
    return label;
}

// A card's text that shows whole in the room the card leaves it, smaller where it must be.
FittedWrapLabel *fittedLabel(const QString &text, const char *role, QWidget *parent) {
    return cardLabel<FittedWrapLabel>(text, role, parent, kSmallestSubjectPixels);
}

// A one-line card text that gives way to its neighbours, its whole text in its tooltip.
QLabel *elidedLabel(const QString &text, const QString &whole, const char *role, QWidget *parent) {
    QLabel *label = cardLabel<ElidedLabel>(text, role, parent);
    label->setMinimumWidth(kNarrowestText);
    label->setToolTip(Qt::convertFromPlainText(whole));
    return label;
}

// A break's cell: its caption is the program's own text, so it may carry markup; the small
// line under it takes the note ink of the theme the grid is drawn in.
// A break's symbol in the bundled icon font, which every desk has: emoji drew as empty boxes.
QString breakGlyph(char16_t codePoint) {
    return QStringLiteral("<span style=\"font-family: '%1';\">%2</span>")
        .arg(iconFontFamily().toHtmlEscaped(), iconGlyph(codePoint));
}

QFrame *makeBreakCell(const char *role, const QString &caption, const char *noteInk, QWidget *parent) {
    auto *cell = new QFrame(parent);
    setStyleRole(cell, role);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption.arg(themeColour(noteInk).name()), cell);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    const QByteArray textRole = QByteArray(role) + QByteArrayLiteral("Text");
    setStyleRole(label, textRole.constData());
    layout->addWidget(label);
    return cell;
}

} // namespace

SubjectLook subjectLook(const QString &subject) {
    const QString lower = subject.toLower();
    const auto &groups = subjectGroups();
    for (size_t index = 0; index < groups.size(); ++index)
        for (const QLatin1String keyword : groups[index].keywords)
            if (lower.contains(keyword))
                return {int(index) + 1, groups[index].tone, QString::fromUtf16(groups[index].icon)};
    return {1, groups[0].tone, QString::fromUtf16(groups[0].icon)};
}

TimetableSlotCard::TimetableSlotCard(const QString &subject, const QString &secondLine, const QString &room,
                                     bool showGrade, bool live, QWidget *parent)
    : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 7, 8, 7);
    layout->setSpacing(3);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    // A period's card is a fixed 94 pixels high and, on a laptop, little more than a hundred wide:
    // a subject such as "Religious Education (CRE/IRE/HRE)" takes three lines at its own size,
    // which the card has no room for. The subject takes what the card leaves and shrinks until it
    // shows whole there, and so does the teacher or grade under it; the room badge keeps to one
    // line and ends in "…" beside the live badge, whole in its tooltip.
    m_title = fittedLabel(QString(), "lessonSubject", this);
    top->addWidget(m_title, 1);
    m_icon = cardLabel(QString(), "lessonIcon", this);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addLayout(top, 1);

    m_secondLine = fittedLabel(QString(), "lessonSecondLine", this);
    layout->addWidget(m_secondLine);

    m_bottom = new QHBoxLayout;
    m_bottom->setSpacing(4);
    m_bottom->addStretch(1);
    layout->addLayout(m_bottom);
    showLesson(subject, secondLine, room, showGrade, live);
}

void TimetableSlotCard::showLesson(const QString &subject, const QString &secondLine, const QString &room,
                                   bool showGrade, bool live) {
    const SubjectLook look = subjectLook(subject);
    if (property("tone").toString() != QLatin1String(look.tone)) {
        setStyleRole(this, "lessonCard", look.tone);
        // The card's ground and the subject's and room's inks follow the tone; a card not yet
        // styled takes it when it is first shown.
        if (testAttribute(Qt::WA_WState_Polished))
            for (QWidget *toned : std::initializer_list<QWidget *>{this, m_title, m_room})
                if (toned) {
                    toned->style()->unpolish(toned);
                    toned->style()->polish(toned);
                }
    }
    m_title->setText(subject);
    m_icon->setText(look.icon);
    m_secondLine->setText((showGrade ? QStringLiteral("🏫 %1") : QStringLiteral("👤 %1")).arg(secondLine));

    // The badges come and go rather than hide: a card shows the same children as one built anew.
    if (room.isEmpty()) {
        delete m_room;
        m_room = nullptr;
    } else {
        const QString text = QStringLiteral("📍 %1").arg(room);
        if (!m_room) {
            m_room = elidedLabel(text, room, "lessonRoom", this);
            m_bottom->insertWidget(0, m_room);
            // Shown with the card, not when the event loop next runs.
            if (isVisible()) m_room->show();
        } else if (m_room->text() != text) {
            m_room->setText(text);
            m_room->setToolTip(Qt::convertFromPlainText(room));
        }
    }
    if (!live) {
        delete m_live;
        m_live = nullptr;
    } else if (!m_live) {
        m_live = cardLabel(QStringLiteral("● LIVE NOW"), "lessonLive", this);
        m_live->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_bottom->insertWidget(m_room ? 1 : 0, m_live);
        if (isVisible()) m_live->show();
    }
}

TimetableEmptyCard::TimetableEmptyCard(QWidget *parent) : QFrame(parent) {
    setStyleRole(this, "freePeriodCard");
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    QLabel *label = cardLabel(QStringLiteral("+ Free Period"), "freePeriodText", this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

QFrame *makeTeaBreakCell(QWidget *parent) {
    return makeBreakCell(
        "teaBreakCell",
        breakGlyph(0xF0F4) +
            QStringLiteral("<br><b>TEA</b><br><span style='font-size:9px; color:%1;'>30 min</span>"),
        "tea-break-note", parent);
}

QFrame *makeLunchBreakCell(QWidget *parent) {
    return makeBreakCell(
        "lunchBreakCell",
        breakGlyph(0xF2E7) +
            QStringLiteral("<br><b>LUNCH</b><br><span style='font-size:9px; color:%1;'>&amp; Clubs</span>"),
        "lunch-break-note", parent);
}

} // namespace quellora
