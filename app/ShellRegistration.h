// Registration of the program with the shell: the shortcut file type (its type key,
// open command, icon and the ".s2r" extension) and the "reg:" URL scheme, written
// at every start so that moving the program re-points them.
//
// Everything goes to the current user's classes (CURRENT_USER\Software\Classes),
// never to the machine's: a program started elevated from a folder that a standard
// user can write must not become the handler of every user of the machine.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "framework/Handles.h"

class CDocTemplate;

class CShellRegistration {
public:
    // The classes key below CURRENT_USER that the registration writes under.
    static constexpr const wchar_t* kUserClassesKey = L"Software\\Classes";

    // classesSubPath: the classes key below CURRENT_USER; tests pass a scratch key.
    explicit CShellRegistration(const wchar_t* classesSubPath = kUserClassesKey);
    CShellRegistration(const CShellRegistration&) = delete;
    CShellRegistration& operator=(const CShellRegistration&) = delete;

    // Registers typeId (skipped when empty) with extension pointing at it (skipped
    // when empty), then "reg". When a default icon or the extension's default value
    // was newly written, tells the shell once that file associations changed.
    // Returns whether it did.
    BOOL RegisterAll(const std::wstring& typeId, const std::wstring& extension);

    // Writes the type key typeId: its name "Registry Shortcut", the open command
    // with the quoted program path and "%1", the three empty values that make it a
    // URL scheme with the shortcut overlay and a hidden extension, and the program
    // as its default icon. TRUE when the default icon was written by this call.
    BOOL RegisterShellType(const wchar_t* typeId);

    // Writes text as the default value of the classes key's subKey unless it already
    // holds it (case ignored). TRUE when this call wrote it.
    BOOL SetClassesRootDefault(const wchar_t* subKey, const wchar_t* text);

    // Tells the shell that file associations changed; tests replace it to count calls.
    std::function<void()> m_notifyShell;

private:
    CRegKey m_classes;
};

// Registers the template's file type (the document string's file type id and filter
// extension) and the "reg" scheme. Returns whether the shell was notified.
BOOL RegisterDocumentTypes(const CDocTemplate& docTemplate, CShellRegistration& registration);
