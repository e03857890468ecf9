// The shell's "open" verb, the read-only slice of the registry the player asks about, and libraries
// loaded by name from the program's own directory.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <vector>

// ---- Shell
// ----------------------------------------------------------------------------------------------

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Opens a file the way the shell's "open" verb does, never through a command interpreter: a native
// program (a regular file with an execute bit that starts with ELF magic or "#!") runs with the
// parameters split by the Windows command-line rules, in the directory given or else the current
// directory; any other existing file, and a web address, is handed to xdg-open as its one argument.
// Answers above 32 when the start worked; SE_ERR_FNF for a missing file; SE_ERR_NOASSOC for what
// cannot run here (Windows programs, shortcuts, desktop entries). Every launch is logged ("launch");
// the headless backend starts nothing unless SetShellLaunchesRunForTesting(true).
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand);

// Whether the Windows path names a native program as ShellExecuteA would run it.
bool IsNativeProgram(LPCSTR path);

// The scheme of a web address in lower case ("http"), or empty when the text has none.
std::string WebAddressScheme(const std::string& address);

// Splits a command-line text into arguments by the Windows rules: blanks separate, double quotes group,
// 2n backslashes before a quote give n and open or close the group, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& text);
// Quotes one argument so that SplitCommandLine gives it back whole.
std::string QuoteCommandLineArgument(const std::string& argument);

// The host path of a program found on PATH (empty when none).
std::string FindProgramOnPath(const std::string& name);

void SetShellLaunchesRunForTesting(bool run);

// ---- Registry (read-only)
// -----------------------------------------------------------------------------------

#define HKEY_CLASSES_ROOT (HKEY(0x80000000u))

// Only keys that exist open: ".htm" (the web-page file type) and its "open" command, both present only
// when the desktop names a handler for text/html. Nothing is ever created or written.
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result);
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result);
// The default value of the key (or of its sub-key) with its terminator; *size becomes the size needed,
// and a buffer too small for it gets ERROR_MORE_DATA.
LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);
LONG RegCloseKey(HKEY key);

// Test hook: the answer of the desktop's text/html handler query (an empty text means none); cleared by
// ResetRegistryForTesting, after which the query runs again.
void SetWebPageHandlerForTesting(const std::string& handler);
void ResetRegistryForTesting();

// ---- Libraries
// -------------------------------------------------------------------------------------------

// Loads a shared library by its full path ("x.dll" means "x.so"); only libraries in the program's own
// directory are taken
// (any other path fails with ERROR_MOD_NOT_FOUND), so nothing is loaded from the current directory or
// a publication's directory. Null on failure.
HMODULE LoadLibraryA(LPCSTR fileName);
// The address of an exported symbol, or null.
void* GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// Test hook: the directory that counts as the program's own for LoadLibraryA (empty: the real one).
void SetProgramDirectoryForTesting(const std::string& hostDirectory);
