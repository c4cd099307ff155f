// Installer engine: the file names of the links and of the Start-menu folder, made from the
// language's wide texts so that every character of the language can stand in them, and the kind
// of link a target gets.
#pragma once

#include <string>

#include "platform/w_base.h"

// What stands in a link's or folder's name for a character Windows does not allow there.
inline constexpr W_WChar INST_NAME_STAND_IN = u'_';

// A name Windows can make from the text: every character it refuses in names (\ / : * ? " < > |
// and the control characters) becomes INST_NAME_STAND_IN, and so does every dot or blank at the
// end (which Windows would drop); a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, before the
// first dot, in any letter case) gets INST_NAME_STAND_IN in front. So the name is always one
// component of its folder. Empty for a null or empty text.
std::u16string INST_SafeFileName(const W_WChar* text);

// 1 for a web address a link may lead to: http:// or https:// (in any letter case) with something
// after it, and no blank, control character or quote anywhere. 0 otherwise.
int INST_IsWebAddress(const char* text);

// The file name of the link called `name` that leads to `target`: "<name>.url", an Internet
// shortcut, for a web address (the shortcut file Windows itself makes for one), else "<name>.lnk",
// a shell link; the name made safe as INST_SafeFileName makes it. Empty for an empty name.
std::u16string INST_LinkFileName(const W_WChar* name, const char* target);
