// The few system functions that only a user's action needs: the file dialogs and a drop's file
// list. Their libraries load when one of them is first called instead of at every start. As
// imports, comdlg32 and shell32 (and what they import in turn: the print spooler, the shell's
// helpers) loaded and initialised before the window could show, a good part of the start-up
// time; the dialog and the drop take the cost once, when the user asks for them.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

namespace korvane {

// GetOpenFileNameW and GetSaveFileNameW; FALSE (no file chosen) when comdlg32 cannot be loaded.
BOOL get_open_file_name(OPENFILENAMEW* request);
BOOL get_save_file_name(OPENFILENAMEW* request);

// DragQueryFileW; 0 (no files, no characters) when shell32 cannot be loaded.
UINT drag_query_file(HDROP drop, UINT index, wchar_t* path, UINT capacity);

}  // namespace korvane
