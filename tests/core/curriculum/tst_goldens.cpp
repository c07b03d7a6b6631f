/*
 * Flattens live catalogue objects and grading functions into key and text entries, then gives each
 * list to goldenDifferences together with the path of its golden file. The small helpers at the
 * top fix how a number, a record or a list is written, so a change to one of them changes the
 * dumps that use it. Grading scales are reached through functions that take a score, so addBands
 * recovers their bounds by probing. The dumps are built while the data rows are made, and one test
 * body checks them.
 */
#include "core/curriculum/CbcRubric.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/TranslationTables.h"
#include "support/Golden.h"

#include <QTest>

#include <cmath>
#include <functional>

using namespace quellora;
using namespace quellora::test;

// The catalogues whose texts are stored with records (curriculum names, grade levels,
// subjects, grade codes and descriptions) or shown to people (translations), each pinned
// whole by a golden dump in golden/. See support/Golden.h for regenerating after an intended
// change.

namespace {

// QUELLORA_TESTS_DIR has to be a string literal, because the compiler joins it to the rest of the
// path inside QStringLiteral.
QString goldenPath(const char *name) {
    return QStringLiteral(QUELLORA_TESTS_DIR "/core/curriculum/golden/") + QLatin1String(name);
}

// Ten significant digits without trailing zeros: 8 prints as "8" and 3.7 as "3.7", so binary noise
// far down the fraction stays out of the dump.
QString number(double value) {
    return QString::number(value, 'g', 10);
}

QString joined(const QStringList &fields) {
    return fields.join(QStringLiteral(" | "));
}

// The index is part of the key, so a reordered list shows as changed values and a longer one as
// new keys. An empty list adds no entry.
void addList(GoldenEntries &entries, const QString &name, const QStringList &list) {
    for (qsizetype i = 0; i < list.size(); ++i)
        entries.append({QStringLiteral("%1[%2]").arg(name).arg(i), list.at(i)});
}

GoldenEntries curriculaDump() {
    GoldenEntries entries;
    for (const CurriculumDefinition &c : CurriculumRegistry::instance()->curricula()) {
        // Holds c by reference and puts its id in front of the field name, so the same field of
        // two curricula gets two different keys.
        const auto add = [&](const char *field, const QString &value) {
            entries.append({c.id + u'.' + QLatin1String(field), value});
        };
        add("name", c.name);
        add("shortName", c.shortName);
        add("region", c.region);
        add("flag", c.flag);
        add("description", c.description);
        add("gradingScaleName", c.gradingScaleName);
        add("admissionNoLabel", c.admissionNoLabel);
        add("streamLabel", c.streamLabel);
        add("termLabel", c.termLabel);
        add("currencyCode", c.currencyCode);
        add("languageCode", c.languageCode);
        add("maxPoints", number(c.maxPoints));
        addList(entries, c.id + QStringLiteral(".gradeLevels"), c.gradeLevels);
        addList(entries, c.id + QStringLiteral(".learningAreas"), c.learningAreas);
        addList(entries, c.id + QStringLiteral(".streamNames"), c.streamNames);
        addList(entries, c.id + QStringLiteral(".coreCompetencies"), c.coreCompetencies);
        for (qsizetype i = 0; i < c.rubricBands.size(); ++i) {
            const RubricBand &band = c.rubricBands.at(i);
            entries.append(
                {QStringLiteral("%1.rubricBands[%2]").arg(c.id).arg(i),
                 joined({band.code, band.scoreRange, band.label, number(band.points), band.colour})});
        }
    }
    // The fixed CBC lists that screens use beside the catalogue.
    addList(entries, QStringLiteral("cbc.coreCompetencies"), cbcCoreCompetencies());
    addList(entries, QStringLiteral("cbc.gradeLevels"), cbcGradeLevels());
    addList(entries, QStringLiteral("cbc.learningAreas"), cbcLearningAreas());
    addList(entries, QStringLiteral("seniorSchoolPathways"), seniorSchoolPathways());
    addList(entries, QStringLiteral("defaultCurriculumNames"), defaultCurriculumNames());
    addList(entries, QStringLiteral("defaultStreamNames"), defaultStreamNames());
    // These functions take descriptive text instead of a catalogue id, so the sample texts pin
    // which list such a wording leads to.
    for (const QString &text : {QStringLiteral("Kenyan 8-4-4 System"),
                                QStringLiteral("British Cambridge / IGCSE"), QStringLiteral("Kenyan CBC")}) {
        addList(entries, QStringLiteral("gradeLevelsForCurriculumText(%1)").arg(text),
                gradeLevelsForCurriculumText(text));
        addList(entries, QStringLiteral("learningAreasForCurriculumText(%1)").arg(text),
                learningAreasForCurriculumText(text));
    }
    return entries;
}

// The bands of a grading function, highest first, each with the lowest score that reaches
// it: scores are walked in quarter points and every change of band is narrowed down to its
// exact boundary, so a moved boundary shows even where no other test looks.
void addBands(GoldenEntries &entries, const QString &name, const std::function<QString(double)> &band) {
    QList<GoldenEntry> ascending;
    QString current = band(0);
    double from = 0;
    // Score 0 is already in current, so the walk starts at 0.25 and ends at 400 quarters, which is
    // 100. It relies on at most one change of band within a quarter point.
    for (int quarter = 1; quarter <= 400; ++quarter) {
        const double score = quarter / 4.0;
        const QString next = band(score);
        if (next == current) continue;
        // Throughout the search band(high) is next and band(low) is not, so high closes in on the
        // bound from above. The gap of 0.25 is halved 28 times before it drops below 1e-9.
        double low = score - 0.25, high = score;
        while (high - low > 1e-9) {
            const double middle = (low + high) / 2;
            (band(middle) == next ? high : low) = middle;
        }
        ascending.append({number(from), current});
        // Rounding to six decimals removes what the search leaves over: a high of 80.0000000005 is
        // written as 80.
        from = std::round(high * 1e6) / 1e6;
        current = next;
    }
    ascending.append({number(from), current});
    // Bands were found from the lowest up, so i runs backwards while n numbers them from the top:
    // band[0] is the one reached last.
    for (qsizetype i = ascending.size() - 1, n = 0; i >= 0; --i, ++n)
        entries.append({QStringLiteral("%1.band[%2]").arg(name).arg(n),
                        QStringLiteral("from %1 | %2").arg(ascending.at(i).key, ascending.at(i).value)});
}

GoldenEntries gradingScalesDump() {
    GoldenEntries entries;
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    for (const CurriculumDefinition &c : registry->curricula()) {
        // The whole grade goes into the compared text, so a change of label, colour or pass flag
        // starts a new band even where the code stays the same.
        addBands(entries, c.id, [&](double score) {
            const GradeResult grade = registry->gradeForScore(c.id, score);
            return joined({grade.code, grade.label, grade.descriptor, number(grade.points), grade.colour,
                           grade.passed ? QStringLiteral("pass") : QStringLiteral("fail")});
        });
    }
    addBands(entries, QStringLiteral("cbcRubric"), [](double score) {
        const CbcRubricLevel level = cbcRubricForScore(score);
        return joined(
            {level.code, level.label, level.descriptor, QString::number(level.points), level.colour});
    });
    return entries;
}

GoldenEntries translationsDump() {
    TranslationTables tables;
    fillTranslationTables(tables);
    GoldenEntries entries;
    for (auto language = tables.cbegin(); language != tables.cend(); ++language) {
        // The language stands in front of the caption because the same caption occurs in several
        // tables, as in "fr: Overview" and "sw: Overview".
        for (auto entry = language->cbegin(); entry != language->cend(); ++entry)
            entries.append({language.key() + QStringLiteral(": ") + entry.key(), entry.value()});
    }
    return entries;
}

} // namespace

class GoldensTest : public QObject {
    Q_OBJECT

private slots:
    void tablesMatchTheirGoldens_data() {
        QTest::addColumn<QString>("golden");
        QTest::addColumn<GoldenEntries>("dump");
        QTest::newRow("curricula") << goldenPath("curricula.txt") << curriculaDump();
        QTest::newRow("grading scales") << goldenPath("grading_scales.txt") << gradingScalesDump();
        QTest::newRow("translations") << goldenPath("translations.txt") << translationsDump();
    }

    void tablesMatchTheirGoldens() {
        QFETCH(QString, golden);
        QFETCH(GoldenEntries, dump);
        // Stops a dump that has shrunk to almost nothing before it is compared with its golden.
        QVERIFY(dump.size() > 40);
        const QString differences = goldenDifferences(golden, dump);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }
};

QTEST_GUILESS_MAIN(GoldensTest)
#include "tst_goldens.moc"
