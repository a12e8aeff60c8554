// The steps of the program's start-up, one function each, in the order main calls them. They
// run on the main thread, which is the user interface thread for the program's whole life.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QTranslator;
class QWidget;
class Settings;

// Answers --help/-h and --version/-v on standard output before anything else happens (no
// display, no database): returns the exit code (0) when one of them is among the arguments,
// -1 otherwise. Any other argument is left to the toolkit.
int AnswerInformationOptions(int argc, const char* const* argv);

// Raises the calling thread to time-critical priority (where the platform allows it).
void RaiseMainThreadPriority();

// Toolkit options that must be set before the application object exists: high-DPI scaling,
// scale factors rounded to whole numbers, desktop OpenGL for every surface, and windows without
// OpenGL until the OpenGL video surface is made (see WMain).
void SetToolkitOptions();

// Adds ":/font/fn.ttf", ":/font/fb.ttf" and ":/font/ft.ttf" in that order; returns how many
// were accepted by the font database (3 when the resources are compiled in).
int AddResourceFonts();

// High-resolution pixmaps, application name and version, window icon ":/skin/icon" (no icon
// when the resource is missing).
void SetIdentity();

// Installs the application palette and the style sheet built from the build's colours.
void InstallTheme();

// The database failure message: a modal dialog "<div>DbErr.</div>" with one "Close APP"
// button (both looked up in "QObject"). Blocks until it closes; returns the run's result, 0.
int ShowDatabaseFailure();

// The language list split at every "&", empty parts kept.
QStringList SplitLanguages(const QString& languages);

// The row the language dialog preselects: the last row equal to `defaultLanguage`; row 1 when
// none is equal (even when that row does not exist, as the toolkit then selects nothing).
int PreselectedLanguageRow(const QStringList& languages, const QString& defaultLanguage);

// Asks for the interface language: a single-entry list returns that entry without a dialog;
// otherwise a modal dialog "<app name> Language" lists the entries and returns the current
// row's text however the dialog was closed (empty when no row is current).
// An empty `defaultLanguage` means the system locale's English language name.
QString ChooseLanguage(const QString& languages, const QString& defaultLanguage);

// When `settings` holds no language yet, asks for one with the build's list and default
// language and stores the answer.
void EnsureLanguage(Settings& settings);

// Loads the catalogue of `language` (":/qm/<language>.qm", else ":/qm/<language>") into a new
// translator and installs it on the application whether or not the load worked. The caller
// owns the translator and removes it before destroying it.
QTranslator* InstallCatalogue(const QString& language);

// Whether the installed catalogues translate "direction" (context "QObject") to exactly
// "ltr". A missing catalogue or entry means right to left.
bool CatalogueIsLeftToRight();

// Everything main does once the application object exists: fonts, identity, theme, database
// (its failure message ends the run), settings, language, help site, catalogue, direction, the
// main window and the event loop; then the teardown. `createMainWindow` builds and shows the
// main window (the composition root lives above this library); the window is destroyed as soon
// as the event loop returns, before the translator. Returns the process exit code.
int RunPlayer(QApplication& app, const std::function<QWidget*()>& createMainWindow);
