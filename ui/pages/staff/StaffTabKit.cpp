#include "ui/pages/staff/StaffTabKit.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quellora::staff {

StaffTabHead makeStaffTabHead(QWidget *tab, const QString &title, const QString &summaryName) {
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *heading = new QLabel(title, tab);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    setStyleInk(heading, "title");
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800;"));
    layout->addWidget(heading);

    // Rich text: the totals carry their figures in bold, and nothing typed by a user goes in.
    auto *summary = new QLabel(tab);
    summary->setObjectName(summaryName);
    summary->setTextFormat(Qt::RichText);
    summary->setWordWrap(true);
    setStyleInk(summary, "tabNote");
    summary->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 500;"));
    layout->addWidget(summary);
    return {layout, summary};
}

QLineEdit *makeTabSearch(QWidget *tab, const QString &objectName, const QString &placeholder) {
    auto *search = new QLineEdit(tab);
    search->setObjectName(objectName);
    search->setMinimumWidth(180);
    search->setClearButtonEnabled(true);
    search->setPlaceholderText(placeholder);
    return search;
}

QComboBox *makeTabFilter(QWidget *tab, const QString &objectName) {
    auto *filter = new QComboBox(tab);
    filter->setObjectName(objectName);
    filter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filter->setMinimumContentsLength(10);
    return filter;
}

namespace {

// The catalogue's short names by curriculum id. The stores hand rows over with the id they
// normalise to, so a cell costs a lookup rather than a search of the catalogue.
const QHash<QString, QString> &curriculumShortNames() {
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> byId;
        for (const CurriculumDefinition &entry : CurriculumRegistry::instance()->curricula())
            byId.insert(entry.id, entry.shortName);
        return byId;
    }();
    return names;
}

} // namespace

QString curriculumShortName(const QString &curriculumId, const QString &gradeLevel) {
    const auto found = curriculumShortNames().constFind(curriculumId);
    if (found != curriculumShortNames().cend()) return *found;
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    return registry->findCurriculum(registry->normalizeCurriculumId(curriculumId, gradeLevel)).shortName;
}

} // namespace quellora::staff
