#pragma once

#include <QString>

#include <cstdio>
#include <functional>

class QApplication;
class QDialog;
class QWidget;

namespace quellora {

// Pictures of the finished program for its documentation and store pages: a throw-away
// demonstration school in the given folder, every page of the real window, a compact and a dark
// variant, four page tabs and three dialogs, each saved as PNG and named on a line of its own.
// The database at databasePath is already open; it and the sample backup are removed at the end.
// The exit code is 0: a picture that could not be saved changes nothing.
int runScreenshotCapture(QApplication &app, const QString &folder, const QString &databasePath,
                         std::FILE *out = stdout);

// One dialog shown, laid out at the given size, saved under fileName in the capture's folder
// and hidden again. Only while a capture runs.
void captureDialogScreenshot(QDialog *dialog, int width, int height, const QString &fileName);

// An earlier capture that was stopped leaves its database behind, with its accounts: the seed
// would then sign nobody in and every page but the dashboard would wait on its access warning.
// Removes the database file and its write-ahead log and shared-memory files.
void removeCaptureDatabase(const QString &databasePath);

// Called with each picture's path and the window or dialog in it, right after it was saved, so a
// test can look at what was on screen. Empty (the default) calls nothing.
using ScreenshotHook = std::function<void(const QString &path, QWidget *shown)>;
void setScreenshotHook(ScreenshotHook hook);

} // namespace quellora
