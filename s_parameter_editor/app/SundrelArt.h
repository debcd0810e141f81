#pragma once
// The editor's window icon, drawn by the program: a two-port between its
// two connections, with the wave it passes on.

#include <wx/iconbndl.h>

wxIcon MakeSundrelIcon(int size);
// The big (32 px) and the small (16 px) icon together.
wxIconBundle SundrelIcons();
