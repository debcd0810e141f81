#pragma once
// Menu command numbers on the toolkit. The toolkit takes window and menu
// ids below 0x7FFF only, while the console's menu commands are numbered
// from 0x8000 on: a menu item is appended, found and handled under
// WxMenuId(command). Numbers below 0x7FFF stay as they are, so mapping an
// id twice changes nothing.

constexpr int WxMenuId(int command) { return command >= 0x7FFF ? command - 0x8000 + 20000 : command; }
