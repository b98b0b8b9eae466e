// The one form in which file, folder and archive-entry names are shown: in the
// report, the list box, the folder label and every message.
#pragma once

#include <string>

namespace brenvik {

// NAME (raw bytes, or a path of them) with every control byte made visible, so
// that no name can break a report line in two or forge one:
//   line feed "\n", carriage return "\r", tab "\t", every other byte below $20
//   and $7F as "\x" and two upper-case hex digits ("\x1B", "\x7F").
// A backslash is doubled only where the shown text would otherwise read as one
// of these escapes: before a control byte, another backslash or one of the
// letters n, r, t, x. Read left to right, "\\" is then a backslash and "\n",
// "\r", "\t", "\xHH" are the control bytes; any other backslash stands for
// itself. So a name without control bytes and without such a backslash shows
// byte for byte as it is (bytes from $80 on too), and no two names look alike.
// Where the backslash is the path separator (Windows, whose names hold no
// control bytes) it always stands for itself.
std::string ShownName(const std::string& name);

// One name of an Atari path ("DIR/SUB/NAME.EXT") in the same form, where "/"
// separates the names and "#" and digits at a name's end number a name met
// again in its directory ("DOS.SYS#2"): so the name's own "/" shows as
// "\x2F", and its own "#" as "\x23" where only digits follow it to its end
// ("A#1" shows as "A\x231"). The backslash is doubled as in ShownName,
// before these escapes too. A backslash is never a separator here.
std::string ShownPathComponent(const std::string& name);

}  // namespace brenvik
