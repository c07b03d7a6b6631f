#pragma once

#include "core/academics/AcademicRecords.h"

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPrinter;
class QTableView;

namespace quellora {

class BroadsheetTableModel;
struct BroadsheetHeading;

// The ranked results of one class as a coloured broadsheet with four summary cards, printed
// on A4 landscape through a print preview and exported as CSV. Printing and export use the
// results of the last refresh.
class BroadsheetDialog : public QDialog {
    Q_OBJECT

public:
    explicit BroadsheetDialog(QWidget *parent = nullptr);

    void refresh();
    void printBroadsheet();
    void renderBroadsheet(QPrinter *printer);
    void exportCsv();

    const ClassResults &results() const { return m_results; }
    // The printed broadsheet of the current results on any paged device (the preview's printer,
    // a PDF file); the number of pages printed, none when the last refresh could not read the
    // school's name or year.
    int printTo(QPagedPaintDevice *device) const;
    // The CSV file of the current results.
    QByteArray broadsheetCsv() const;

    static QWidget *makeLabeledField(const QString &label, QWidget *field, QWidget *parent);
    // A figure's card in its tone of the theme ("neutral", "blue", "green", "violet").
    static QFrame *makeKpiCard(QWidget *parent, const QString &title, QLabel **valueLabel, const char *tone);

private:
    BroadsheetHeading printHeading() const;
    // The exam types the year's marks hold, keeping the one chosen when the year holds it.
    void loadExamTypes(const QString &year);
    // What the sheet says in place of its figures when none of the learners shown has a mark.
    QString noMarksText() const;

    QComboBox *m_grade = nullptr;
    QComboBox *m_stream = nullptr;
    QComboBox *m_term = nullptr;
    QLineEdit *m_year = nullptr;
    QComboBox *m_examType = nullptr;
    QLabel *m_totalCandidates = nullptr;
    QLabel *m_classMean = nullptr;
    QLabel *m_topCandidate = nullptr;
    QLabel *m_bestArea = nullptr;
    QLabel *m_noMarks = nullptr;
    QTableView *m_table = nullptr;
    BroadsheetTableModel *m_model = nullptr;
    ClassResults m_results;
    // The signed-in user's scope: a teacher is offered and shown their own classes only.
    TeacherScope m_scope;
    // The school's name and year of the last refresh, and why they could not be read then.
    QString m_schoolName;
    QString m_academicYear;
    QString m_unreadSettings;
};

} // namespace quellora
