// Layer app/: the application, the main frame and its bars. It may use every
// layer below.
//
// CVestuApp: the Tolvaren application object, and the start-up decisions it makes
// from the command line.
#pragma once

#include <windows.h>

#include <string>

#include "framework/App.h"
#include "framework/Handles.h"

class CVestuApp : public CWinApp {
public:
    // The application name comes from the string table (IDS_APP_TITLE).
    CVestuApp();
    ~CVestuApp() override;

    // Sets up the log, OLE, the settings key, the options, the recent files and the
    // document template, registers the shell types, carries out the command line and
    // shows the main window. FALSE when the command line could not be carried out.
    BOOL InitInstance() override;

protected:
    const CCommandMap& GetCommandMap() const override;
    // ID_APP_ABOUT: the about box.
    void OnAppAbout();

private:
    // The argument vector the log file name points into; kept for the whole run.
    CLocalMem m_arguments;
    bool m_bOleInitialized = false;
};

// What the start-up makes of the log switch.
struct LogSwitchScan {
    BOOL logging = FALSE;
    const wchar_t* fileName = nullptr;  // points into the scanned argument vector
};

// Scans arguments 1 to argc - 1. A switch ('/' or '-') whose word is "log" (case
// ignored) turns logging on; other switches are ignored; the first argument that is
// not a switch after logging is on names the log file. When argument 1 is a
// "tolvaren:" or "reg:" URL, which browsers and other programs pass on, nothing
// after it is honoured, so a crafted URL cannot turn on the log and overwrite a file.
LogSwitchScan ScanLogSwitch(int argc, const wchar_t* const* argv);

// Sets the log state from the scan of the arguments and starts the log when the
// switch was given (a missing or unwritable file is reported there and turns it off).
// argv must outlive the log: the file name points into it.
void StartLogFromCommandLine(int argc, const wchar_t* const* argv);

// TRUE when text begins with one of the program's URL schemes (case ignored).
BOOL IsRegistryUrl(const wchar_t* text);

// TRUE when name, or else name with its environment variables expanded, or else
// (for a name that begins with a double quote) the part inside the quotes, is an
// existing file. Folders do not count: they cannot be read as shortcut files.
BOOL IsExistingFile(const std::wstring& name);

// Turns the parsed command line into the start-up's shell command: with logging a
// new document whatever the line holds; otherwise an existing file named by the
// first argument is opened as a shortcut file, and anything else (a registry path,
// a URL, a folder) starts a new document, which takes it as its start text.
void ChooseShellCommand(CCommandLineInfo& info, BOOL logging);
