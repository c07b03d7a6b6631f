#include "ui/pages/staff/StaffTabKit.h"

#include "ui/widgets/StyleKit.h"

#include <QLabel>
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

} // namespace quellora::staff
