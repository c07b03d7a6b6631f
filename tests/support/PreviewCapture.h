#pragma once

// Answers a document's print preview the way the dialog would, without showing it: each paint
// request is handed a PDF printer with the dialog's page layout, and what was asked of the
// dialog (its size and orientation) is kept for the test to check.

#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSize>
#include <QStringList>

namespace quellora::test {

struct PreviewCapture {
    QSize dialogSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // One PDF per paint request, in the order they were made.
    QStringList files;

    // Scripts prompts so the next preview dialog gets requests paint requests, each written
    // to its own file in folder.
    void answer(ScriptedPrompts &prompts, const QString &folder, int requests = 1) {
        prompts.onDialog = [this, folder, requests](QDialog *dialog) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog);
            if (!preview) return int(QDialog::Rejected);
            dialogSize = preview->size();
            orientation = preview->printer()->pageLayout().orientation();
            for (int i = 1; i <= requests; ++i) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setPageLayout(preview->printer()->pageLayout());
                const QString file =
                    QDir(folder).filePath(QStringLiteral("preview%1.pdf").arg(files.size() + 1));
                printer.setOutputFileName(file);
                emit preview->paintRequested(&printer);
                files << file;
            }
            return int(QDialog::Accepted);
        };
    }
};

} // namespace quellora::test
