#pragma once

// What every document test does around its cases: the PDF tools checked once, before each case
// a fresh school (on the test's pinned moment, when it has one) with its money settings loaded,
// and after each the default locale a case may have changed put back. A test program that
// derives from it lists this header among its sources, so its slots are generated.

#include "support/DocumentFixtures.h"
#include "support/PdfProbe.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QTest>

namespace quellora::test {

class DocumentTestCase : public QObject {
    Q_OBJECT

protected:
    explicit DocumentTestCase(const QDateTime &moment = QDateTime()) : m_school(moment) {}

private:
    DocumentSchool m_school;
    // The runner's pinned locale, which grouped amounts are written in.
    QLocale m_locale;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_locale = QLocale();
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
    }

    void init() { QVERIFY(m_school.open()); }

    void cleanup() {
        m_school.close();
        QLocale::setDefault(m_locale);
    }
};

} // namespace quellora::test
