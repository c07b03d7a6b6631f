#pragma once

// What every document test does around its cases: the PDF tools checked once, and before each
// case a fresh school on the pinned day with its money settings loaded; after each, the
// default locale a case may have changed is put back.

#include "core/curriculum/LocalizationManager.h"
#include "core/finance/FinanceFixture.h"
#include "support/PdfProbe.h"

#include <QLocale>
#include <QObject>
#include <QTest>

#include <memory>

namespace quellora::test {

class DocumentTestCase : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<FinanceSchool> m_school;

private:
    // The runner's pinned locale, which grouped amounts are written in.
    QLocale m_locale;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_locale = QLocale();
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
    }

    void init() {
        m_school = std::make_unique<FinanceSchool>();
        QVERIFY(m_school->ok());
        LocalizationManager::instance()->loadLocaleSettings();
    }

    void cleanup() {
        m_school.reset();
        QLocale::setDefault(m_locale);
    }
};

} // namespace quellora::test
