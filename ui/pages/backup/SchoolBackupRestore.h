#pragma once

#include "core/database/Fetched.h"

#include <QString>

#include <functional>

class QWidget;

namespace quellora {

// The file chooser's filter for a school backup.
QString schoolBackupFilter();

// What the file's clear header says about it, so the person sees which school and session
// would replace the open one before agreeing; a failure, naming the file, when it could not be read.
Fetched<QString> backupHeaderSummary(const QString &path);

// Asks for a backup's password with hidden echo; false when cancelled.
bool askBackupPassword(QWidget *parent, const QString &title, const QString &label, QString *password);

// What the progress window of a restore says while it runs.
QString restoringLabel();

// Writes an encrypted backup of the open school at path, its copying and sealing off the window's
// thread with a progress window and its Cancel; error receives why not.
bool createBackupShowingProgress(QWidget *parent, const QString &path, const QString &password,
                                 QString *error);

// Whether the signed-in person may restore a backup (a head, as the school's file holds their
// account now); when not, says why and answers false, before any file is chosen or password typed.
bool mayRestoreSchoolBackup(QWidget *parent);

// The school's restore from a backup file the person chooses, wherever it is asked for: the
// file, what its header says with a Yes/No, its password, then the restore with its safety copy
// and its check of the school image. Any cancel, a No or a refused restore leaves the open school
// as it was. afterRestore runs once the school was replaced, before the person is told.
// True when the open school was replaced.
bool restoreChosenSchoolBackup(QWidget *parent, const std::function<void()> &afterRestore = {});

} // namespace quellora
